#include "fs_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

namespace qmtest {

FileSystemHooks& Hooks() {
  static FileSystemHooks hooks;
  return hooks;
}

std::string PathOfDescriptor(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace qmtest

namespace {

template <typename Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

thread_local bool inHook = false;

// The hook's errno, or 0 to make the real call. What a hook itself does
// goes straight to the system.
template <typename Hook, typename... Args>
int Consult(const Hook& hook, Args&&... args) {
  if (!hook || inHook) return 0;
  inHook = true;
  const int error = hook(std::forward<Args>(args)...);
  inHook = false;
  return error;
}

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
  static auto* real = Real<int(int, int)>("flock");
  if (const int error = Consult(qmtest::Hooks().flock, fd, operation)) return Fail(error);
  return real(fd, operation);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static auto* real = Real<int(const char*, const char*)>("rename");
  if (const int error = Consult(qmtest::Hooks().rename, from, to, 0u)) return Fail(error);
  return real(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
  static auto* real = Real<int(int, const char*, int, const char*, unsigned)>("renameat2");
  if (const int error = Consult(qmtest::Hooks().rename, from, to, flags)) return Fail(error);
  return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
  static auto* real = Real<int(const char*, const char*)>("link");
  if (const int error = Consult(qmtest::Hooks().link, from, to)) return Fail(error);
  return real(from, to);
}
