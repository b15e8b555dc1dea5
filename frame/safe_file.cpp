#include "frame/safe_file.h"

#include <cstdio>

#include "platform/kit.h"

std::string TempPathFor(const std::string& gamePath) { return UniqueTempPath(gamePath); }

void DiscardTempFile(const std::string& tempGamePath) {
  std::remove(HostPath(tempGamePath).c_str());
}

bool CommitTempFile(const std::string& tempGamePath, const std::string& gamePath) {
  return CommitHostTempFile(HostPath(tempGamePath), HostPath(gamePath));
}

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size) {
  const std::string tempPath = TempPathFor(gamePath);
  std::FILE* file = OpenGameFile(tempPath.c_str(), "wbx");
  if (file == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    DiscardTempFile(tempPath);
    return false;
  }
  return CommitTempFile(tempPath, gamePath);
}
