#include "frame/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/kit.h"

namespace {

// fsync through a fresh descriptor, so the temporary file is on the disk before
// it takes the target's name.
bool SyncHostFile(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncParentDirectory(const std::string& hostPath) {
  std::string::size_type slash = hostPath.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash == 0 ? 1 : slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string TempPathFor(const std::string& gamePath) { return gamePath + ".tmp"; }

void DiscardTempFile(const std::string& tempGamePath) {
  std::remove(HostPath(tempGamePath).c_str());
}

bool CommitTempFile(const std::string& tempGamePath, const std::string& gamePath) {
  const std::string tempHost = HostPath(tempGamePath);
  const std::string targetHost = HostPath(gamePath);
  if (!SyncHostFile(tempHost) || std::rename(tempHost.c_str(), targetHost.c_str()) != 0) {
    std::remove(tempHost.c_str());
    return false;
  }
  SyncParentDirectory(targetHost);
  return true;
}

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size) {
  const std::string tempPath = TempPathFor(gamePath);
  const std::string tempHost = HostPath(tempPath);
  std::FILE* file = std::fopen(tempHost.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::remove(tempHost.c_str());
    return false;
  }
  return CommitTempFile(tempPath, gamePath);
}
