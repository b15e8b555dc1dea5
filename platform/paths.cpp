/*
 * Finds the current folder in the host's and the game's separator forms, and roots relative host
 * paths there.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

std::string CurrentFolder() {
  std::vector<char> buffer(kMaxPathBytes);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a too-small buffer is retried, doubling from kMaxPathBytes with 2 MiB the last size
    // tried; any other failure gives an empty string.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string AbsoluteHostPath(const std::string& hostPath) {
  return !hostPath.empty() && hostPath.front() == '/' ? hostPath : CurrentFolder() + "/" + hostPath;
}

std::string CurrentGameFolder() {
  std::string folder = CurrentFolder();
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder;
}
