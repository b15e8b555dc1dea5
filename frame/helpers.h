// The local date, full paths and file copying.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Local date as yyyymmdd.
int GetDateNumber();

// Files.
//
// Longest path the game builds; a longer one fails.
constexpr std::size_t kMaxPathBytes = 4096;
// The current directory, "\" and `name` (a game path). False, leaving *out
// empty, when the current directory can't be read or the path is too long.
bool MakeFullPath(std::string* out, std::string_view name);
// Copies the first byteCount bytes of file `path` to `out`. False when out is
// null, the file can't be opened, it holds fewer bytes (what it held is still
// written) or the write fails.
bool AppendFileToStream(std::FILE* out, const char* path, std::int32_t byteCount);
