// Texts that more than one part of the frame shows (CP932 bytes).
#pragma once

inline constexpr const char* kWindowTitle = "Quellmoor ~The phantom called Vessa Brindlemoor~";
// エラー
inline constexpr const char* kErrorCaption = "\x83\x47\x83\x89\x81\x5b";
