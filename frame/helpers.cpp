/*
 * Gives the local date as one number, builds a path in the current directory, and copies a set
 * number of bytes from a game file onto an open stream.
 */
#include "frame/helpers.h"

#include <algorithm>
#include <vector>

#include "platform/kit.h"

int GetDateNumber() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Each field gets its own decimal places, so a larger number is a later date.
  return now.wYear * 10000 + now.wMonth * 100 + now.wDay;
}

bool MakeFullPath(std::string* out, std::string_view name) {
  if (!out) return false;
  out->clear();
  std::vector<char> buffer(260);
  unsigned int length = GetCurrentDirectoryA(static_cast<unsigned int>(buffer.size()), buffer.data());
  if (length >= buffer.size()) {  // the size it needs, terminator included
    if (length > kMaxPathBytes) return false;
    buffer.resize(length);
    // The directory can change between the two calls, so a second too-small answer fails instead
    // of looping.
    length = GetCurrentDirectoryA(static_cast<unsigned int>(buffer.size()), buffer.data());
    if (length >= buffer.size()) return false;
  }
  if (length == 0) return false;
  // The joined path, with its one separator byte, must fit in kMaxPathBytes; out is left empty on
  // every failure.
  if (static_cast<std::size_t>(length) + 1 + name.size() > kMaxPathBytes) return false;
  out->assign(buffer.data(), length);
  out->push_back('\\');
  out->append(name);
  return true;
}

bool AppendFileToStream(std::FILE* out, const char* path, std::int32_t byteCount) {
  if (!out || !path) return false;
  std::FILE* in = OpenGameFile(path, "rb");
  if (!in) return false;
  // A negative count fails without reading. A count of zero copies nothing and succeeds once the
  // file opens.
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
