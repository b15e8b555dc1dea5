// Full paths beside the game, copying part of a file into another, and the
// local date that score entries and replays are stamped with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The current directory, "\" and `name` (a game path). False, leaving *out
// empty, when the current directory can't be read or the path would be longer
// than kMaxPathBytes (platform/paths.h).
bool MakeFullPath(std::string* out, std::string_view name);
// Copies the first byteCount bytes of file `path` to `out`. False when out is
// null, the file can't be opened, it holds fewer bytes (what it held is still
// written) or the write fails.
bool AppendFileToStream(std::FILE* out, const char* path, std::int32_t byteCount);
// Local date as yyyymmdd.
int GetDateNumber();
