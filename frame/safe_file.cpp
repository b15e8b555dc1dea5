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
  // Through a link to its target, with the new file beside that target.
  const std::string target = SaveTargetPath(HostPath(gamePath));
  if (!IsReplaceableFile(target)) return false;
  const std::string tempPath = UniqueTempPath(target);
  std::FILE* file = OpenRegularFile(tempPath, "wbx");
  if (file == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::remove(tempPath.c_str());
    return false;
  }
  return CommitHostTempFile(tempPath, target);
}
