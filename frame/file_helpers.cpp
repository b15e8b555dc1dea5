/*
 * Builds paths beside the game folder, lists the files the game saves, and reads and copies the
 * game's files with bounded reads. ReadWholeFile and AppendFileToStream, given a FILE*, close it
 * on every path once it is open, so their path overloads hand OpenGameFileToRead's result straight
 * in, null included. The path lists are built once, on first use, and keep a fixed order.
 */
#include "frame/file_helpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/kit.h"
#include "platform/paths.h"

bool MakeFullPath(std::string* out, std::string_view name) {
  if (!out) return false;
  out->clear();
  const std::string folder = CurrentGameFolder();
  // The separator counts too: folder and name must fit kMaxPathBytes with one byte to spare.
  if (folder.empty() || folder.size() + 1 + name.size() > kMaxPathBytes) return false;
  out->reserve(folder.size() + 1 + name.size());
  *out += folder;
  out->push_back('\\');
  out->append(name);
  return true;
}

std::FILE* OpenGameFileToRead(const std::string& gamePath) {
  std::FILE* file = OpenGameFile(gamePath.c_str(), "rb");
  if (file == nullptr && IsPassingError(errno)) {
    // errno is kept across the log call and put back, so the caller sees the open's cause whatever
    // logging does to it.
    const int error = errno;
    LogCantReadNow(gamePath, error, ".\n");
    errno = error;
  }
  return file;
}

bool AppendFileToStream(std::FILE* out, const char* path, std::int32_t byteCount) {
  if (!out || !path) return false;
  return AppendFileToStream(out, OpenGameFileToRead(path), byteCount);
}

bool AppendFileToStream(std::FILE* out, std::FILE* in, std::int32_t byteCount) {
  if (!in) return false;
  if (!out) {
    std::fclose(in);
    return false;
  }
  // A negative byteCount copies nothing and fails; in is still closed below.
  bool ok = byteCount >= 0;
  std::size_t left = ok ? static_cast<std::size_t>(byteCount) : 0;
  char chunk[16384];
  while (ok && left > 0) {
    const std::size_t want = std::min(left, sizeof chunk);
    const std::size_t got = std::fread(chunk, 1, want, in);
    // Only what was read is written; a short read is a failure.
    if (got > 0 && std::fwrite(chunk, 1, got, out) != got) ok = false;
    if (got < want) ok = false;
    left -= got;
  }
  std::fclose(in);
  return ok;
}

namespace {

std::string Numbered(const char* format, int n) {
  char buffer[64];
  // %1d is only a minimum width, so stage 12 gives stage12; %02d gives slot 3 as 03.
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

}  // namespace

std::string StageStartRecordPath(int stage) { return Numbered("dat\\stage%1d_ini", stage); }
std::string StageLogPath(int stage) { return Numbered("dat\\stage%1d_pry", stage); }
std::string ReplayFilePath(int slot) { return Numbered("rpy\\velmor_replay%02d.rpy", slot); }

const std::vector<std::string>& StageFilePaths() {
  // Built once on first call, in the order stage 0 start record, stage 0 log, stage 1 start record
  // and so on: 20 paths.
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> all;
    for (int n = 0; n <= 9; ++n) {
      all.push_back(StageStartRecordPath(n));
      all.push_back(StageLogPath(n));
    }
    return all;
  }();
  return paths;
}

const std::vector<std::string>& SavedFilePaths() {
  static const std::vector<std::string> paths = [] {
    // Four fixed files, the 15 replay slots, then the 20 stage files: 39 paths.
    std::vector<std::string> all = {kConfigFile, kScoreFile, kSpellResultFile, kSaveReplayLogPath};
    for (int slot = 1; slot <= kReplaySlots; ++slot) all.push_back(ReplayFilePath(slot));
    all.insert(all.end(), StageFilePaths().begin(), StageFilePaths().end());
    return all;
  }();
  return paths;
}

bool ReadWholeFile(const std::string& path, std::string* out, std::size_t maxBytes, bool* tooLong) {
  return ReadWholeFile(OpenGameFileToRead(path), out, maxBytes, tooLong);
}

bool ReadWholeFile(std::FILE* in, std::string* out, std::size_t maxBytes, bool* tooLong) {
  out->clear();
  *tooLong = false;
  if (!in) return false;
  struct stat info{};
  // A known size above maxBytes fails before anything is read; a size that fits only reserves the
  // buffer.
  if (fstat(fileno(in), &info) == 0 && info.st_size > 0) {
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
      *tooLong = true;
    } else {
      out->reserve(static_cast<std::size_t>(info.st_size));
    }
  }
  // Bounded by what is read, too: the file may grow while it is read.
  char chunk[16384];
  std::size_t got;
  // Each read asks for no more than the bytes left before maxBytes + 1, so with maxBytes 10 at
  // most 11 bytes are ever held.
  while (!*tooLong && (got = std::fread(chunk, 1, std::min(sizeof chunk, maxBytes + 1 - out->size()), in)) > 0) {
    out->append(chunk, got);
    *tooLong = out->size() > maxBytes;
  }
  const bool ok = !*tooLong && std::ferror(in) == 0;
  std::fclose(in);
  // Swapping with an empty string gives the buffer back, which clear would keep.
  if (*tooLong) std::string().swap(*out);
  return ok;
}

int GetDateNumber() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Year, month and day sit in their own decimal places, so a later date gives a larger number.
  return now.wYear * 10000 + now.wMonth * 100 + now.wDay;
}

bool ReadLine(std::FILE* file, std::string* line, std::size_t maxBytes) {
  line->clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    // Bytes past maxBytes are still read, to find the line end, but not kept.
    if (line->size() < maxBytes) line->push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

std::uint16_t GetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
