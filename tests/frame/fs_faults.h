// Faults put into the file system calls the game makes, in this test program
// alone: each hook is empty until a test sets it, and Faults clears them all
// when it goes. A hook runs just before the real call; a non-zero result is
// the errno the call then fails with, without making it.
#pragma once

#include <functional>
#include <string>

namespace qmtest {

struct FileSystemHooks {
  std::function<int(int fd, int operation)> flock;
  // rename, and renameat2 with its flags (0 for rename).
  std::function<int(const std::string& from, const std::string& to, unsigned flags)> rename;
  std::function<int(const std::string& from, const std::string& to)> link;
};

FileSystemHooks& Hooks();

// Clears every hook when it goes out of scope.
struct Faults {
  Faults() = default;
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;
  ~Faults() { Hooks() = {}; }
  FileSystemHooks* operator->() { return &Hooks(); }
};

// The path an open descriptor stands for, as the system names it.
std::string PathOfDescriptor(int fd);

}  // namespace qmtest
