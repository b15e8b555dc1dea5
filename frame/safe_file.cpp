#include "frame/safe_file.h"

#include <cstdio>

#include "frame/file_helpers.h"

std::string TempPathFor(const std::string& gamePath) { return UniqueTempPath(gamePath); }

void DiscardTempFile(const std::string& tempGamePath) {
  std::remove(HostPath(tempGamePath).c_str());
}

bool CommitTempFile(const std::string& tempGamePath, const std::string& gamePath) {
  std::string contents;
  const bool ok = ReadWholeFile(tempGamePath, &contents) && WriteFileReplacing(gamePath, contents.data(), contents.size());
  DiscardTempFile(tempGamePath);
  return ok;
}

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size) {
  return ReplaceHostFile(HostPath(gamePath), data, size);
}
