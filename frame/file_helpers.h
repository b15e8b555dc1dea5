// Full paths beside the game, copying part of a file into another, the
// local date that score entries and replays are stamped with, and reading the
// game's text lines and little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The current directory, "\" and `name` (a game path). False, leaving *out
// empty, when the current directory can't be read or the path would be longer
// than kMaxPathBytes (platform/paths.h).
bool MakeFullPath(std::string* out, std::string_view name);
// Opens the game's plain file `gamePath` to read it (OpenGameFile: a passing
// cause is tried again for a moment). When one outlasted the tries, the log
// says so and why. Null, errno set, when it can't be opened.
std::FILE* OpenGameFileToRead(const std::string& gamePath);
// Copies the first byteCount bytes of file `path` to `out`. False when out is
// null, the file can't be opened, it holds fewer bytes (what it held is still
// written) or the write fails.
bool AppendFileToStream(std::FILE* out, const char* path, std::int32_t byteCount);
// The same from the file open as `in` (null reads as one not opened), which it closes.
bool AppendFileToStream(std::FILE* out, std::FILE* in, std::int32_t byteCount);
// The whole of the game's plain file `path` in *out. False when it can't be
// opened or read, or holds more than maxBytes: *tooLong is then set and *out
// left empty, and no more than maxBytes + 1 bytes were read.
bool ReadWholeFile(const std::string& path, std::string* out, std::size_t maxBytes, bool* tooLong);
// The same from the file open as `in` (null reads as one not opened), which it closes.
bool ReadWholeFile(std::FILE* in, std::string* out, std::size_t maxBytes, bool* tooLong);
// Game paths of the files the game saves, each through a save (safe_file.h)
// but the replay save's log, which is begun afresh as Log.txt is.
inline constexpr const char* kConfigFile = "config.ini";
inline constexpr const char* kScoreFile = "dat\\score.dat";
inline constexpr const char* kSpellResultFile = "dat\\spellresult.dat";
inline constexpr const char* kSaveReplayLogPath = "dat\\saveReplayLog.txt";
inline constexpr int kReplaySlots = 15;
std::string StageStartRecordPath(int stage);  // "dat\stageN_ini"
std::string StageLogPath(int stage);          // "dat\stageN_pry", N 0 to 9
std::string ReplayFilePath(int slot);         // "rpy\velmor_replayNN.rpy"
// The temporary stage files, stage 0 to 9, each stage's start record first.
const std::vector<std::string>& StageFilePaths();
// All of the above: the only files whose leftovers the game ever removes.
const std::vector<std::string>& SavedFilePaths();

// Local date as yyyymmdd.
int GetDateNumber();

// Reads the next line of a text file without its line end ("\n", or "\r\n"
// as a file read in text mode gives it), keeping at most maxBytes of it; the
// rest of a longer line is skipped. False at the end of the file when nothing
// was left to read.
bool ReadLine(std::FILE* file, std::string* line, std::size_t maxBytes);

// Little-endian fields of the game's binary files.
std::uint16_t GetLe16(const std::uint8_t* bytes);
std::uint32_t GetLe32(const std::uint8_t* bytes);
void PutLe16(std::uint8_t* bytes, std::uint16_t value);
void PutLe32(std::uint8_t* bytes, std::uint32_t value);
