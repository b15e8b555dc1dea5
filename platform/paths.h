// The current folder and the longest path the game and the kit work with.
#pragma once

#include <cstddef>
#include <string>

// Longest path built or accepted; a longer one fails rather than being cut.
inline constexpr std::size_t kMaxPathBytes = 4096;

// The current folder in the host's form ("/" separated), or empty when it
// can't be read.
std::string CurrentFolder();
// The same in the game's form ("\" separated), as GetCurrentDirectoryA gives it.
std::string CurrentGameFolder();
// A host path from the root: as it is when it starts there, else under the
// current folder.
std::string AbsoluteHostPath(const std::string& hostPath);
