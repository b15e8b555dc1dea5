// Code page 932 byte rules shared by the kit, the archive layer, the frame and
// the tools. Header-only so the tools can use it without linking the kit.
#pragma once

#include <cstddef>
#include <string_view>

namespace cp932 {

// First byte of a two-byte character. The byte after it belongs to the same
// character whatever its value (it may look like '\' or a letter).
constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// How many bytes of `text` to keep so that at most `maxBytes` remain and no
// character is cut in half; a lead byte whose second byte is missing from
// `text` is dropped with it.
constexpr std::size_t CutOnBoundary(std::string_view text, std::size_t maxBytes) {
  std::size_t kept = 0;
  while (kept < text.size()) {
    const std::size_t width = IsLeadByte(static_cast<unsigned char>(text[kept])) ? 2 : 1;
    if (kept + width > text.size() || kept + width > maxBytes) break;
    kept += width;
  }
  return kept;
}

}  // namespace cp932
