#include "frame/safe_file.h"

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size) {
  return ReplaceHostFile(HostPath(gamePath), data, size);
}
