/*
 * Puts faults set by a test in front of flock, rename, renameat2, link, open and lstat by defining
 * those symbols in the test program. Each wrapper finds the next definition of its symbol with
 * dlsym(RTLD_NEXT) and asks its hook for an errno; when the hook gives one, the wrapper sets errno
 * and returns -1 without making the real call. The hooks, their lock and each thread's in-hook
 * flag are reached through accessors. Helpers set the open hook for common faults, and LeaseHolder
 * forks a child that holds a write lease and reports back through a pipe. Fork handlers hold the
 * hook lock across each fork() so that no child starts with it taken by another thread.
 */
#include "fs_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qmtest {

HookMutex& HookLock() {
  // Never destroyed: threads may make the calls while the program ends.
  static auto* lock = new HookMutex;
  return *lock;
}

bool& InHook() {
  // One flag per thread: a hook running on one thread leaves the calls of other threads still
  // consulting their hooks.
  thread_local bool inHook = false;
  return inHook;
}

FileSystemHooks& Hooks() {
  static auto* hooks = new FileSystemHooks;
  return *hooks;
}

void RefuseReading(std::vector<ino_t> inodes) {
  Hooks().open = [inodes = std::move(inodes)](const std::string& path, int flags) {
    struct stat info{};
    // Only opens for reading alone are refused; a path that stat cannot reach gets 0, so the real
    // open reports its own error.
    if ((flags & O_ACCMODE) != O_RDONLY || stat(path.c_str(), &info) != 0) return 0;
    for (const ino_t inode : inodes)
      if (info.st_ino == inode) return EACCES;
    return 0;
  };
}

void RefuseReadingNamed(std::string name, int error, int times, int after) {
  // `seen` counts the matching opens. With after 2 and times 1, opens 0 and 1 pass, open 2 fails
  // and every later one passes; with times -1, every open from number 2 on fails.
  Hooks().open = [name = std::move(name), error, times, after, seen = 0](const std::string& path, int flags) mutable {
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if ((flags & O_ACCMODE) != O_RDONLY || base != name) return 0;
    const int nth = seen++;
    return nth >= after && (times < 0 || nth < after + times) ? error : 0;
  };
}

void ExpectReadOnceEachPassingCausePasses(const std::string& name, const std::function<bool()>& read, int lasting) {
  // A fresh Faults in each round clears the hook at the round's end, so each cause refuses exactly
  // one open.
  for (const int error : {EWOULDBLOCK, EMFILE, ENFILE, ENOMEM, EINTR}) {
    SCOPED_TRACE(std::strerror(error));
    Faults faults;
    RefuseReadingNamed(name, error, 1);
    EXPECT_TRUE(read());
  }
  Faults faults;
  RefuseReadingNamed(name, lasting, -1);
  EXPECT_FALSE(read());
}

void FillDiskUnder(const std::string& folder) {
  Hooks().open = [inFolder = "/" + folder + "/"](const std::string& path, int flags) {
    // Matches a relative path that starts with the folder ("dat/score.dat") or any path holding
    // "/dat/" ("/tmp/x/dat/score.dat"), but not "mydat/x". Write-only and read-write opens both
    // fail.
    const bool inside = path.rfind(inFolder.substr(1), 0) == 0 || path.find(inFolder) != std::string::npos;
    return inside && (flags & O_ACCMODE) != O_RDONLY ? ENOSPC : 0;
  };
}

std::string PathOfDescriptor(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink writes no terminating NUL, so the string is built from the returned length; a failed
  // or empty read gives an empty string.
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

LeaseHolder::LeaseHolder(const std::string& path, int giveBackMs) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    refused_ = errno;
    return;
  }
  // The name and the signal set are made before the fork, so the child allocates nothing.
  const char* name = path.c_str();
  sigset_t breaks;
  sigemptyset(&breaks);
  sigaddset(&breaks, SIGIO);
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on: the test program has threads.
    // A group of its own, so that signals meant for the holder's group
    // reach no test.
    setpgid(0, 0);
    // Blocked, a SIGIO stays pending for sigtimedwait instead of taking its default action, which
    // would end the child.
    sigprocmask(SIG_BLOCK, &breaks, nullptr);
    // A raw system call, so the child enters neither the open wrapper below nor its hook.
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, name, O_RDONLY | O_CLOEXEC));
    // 0 when the lease is taken, else the errno of the open or of F_SETLEASE; the constructor
    // waits for it.
    int refused = fd < 0 ? errno : fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 0 : errno;
    (void)!write(pipeEnds[1], &refused, sizeof refused);
    if (refused != 0) _exit(1);
    // A SIGIO sent by anyone else is no break: under a break the lease
    // already reads as what it is to become.
    const timespec wait{30, 0};
    bool broken = false;
    while (!broken && sigtimedwait(&breaks, nullptr, &wait) == SIGIO) broken = fcntl(fd, F_GETLEASE) != F_WRLCK;
    // For example, 5 ms gives {0, 5000000} and 1500 ms gives {1, 500000000}.
    const timespec pause{giveBackMs / 1000, (giveBackMs % 1000) * 1000000L};
    if (broken) nanosleep(&pause, nullptr);
    // 1 only after a break and a successful release; after 30 s without a break it is 0.
    const char gaveBack = broken && fcntl(fd, F_SETLEASE, F_UNLCK) == 0 ? 1 : 0;
    (void)!write(pipeEnds[1], &gaveBack, 1);
    _exit(0);
  }
  // With the write end closed here, a read returns end-of-file instead of blocking forever if the
  // child dies without writing.
  close(pipeEnds[1]);
  fromHolder_ = pipeEnds[0];
  if (pid_ < 0) {
    refused_ = errno;
    return;
  }
  // A short read, as when the child died first, counts as EIO.
  if (read(fromHolder_, &refused_, sizeof refused_) != static_cast<ssize_t>(sizeof refused_)) refused_ = EIO;
}

bool LeaseHolder::GaveBack() {
  char gaveBack = 0;
  // Blocks until the child writes its second byte or ends; after a refusal the child sent no
  // second byte, so nothing is read.
  const bool told = refused_ == 0 && fromHolder_ >= 0 && read(fromHolder_, &gaveBack, 1) == 1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  // Reaped: the destructor must not kill or wait for this pid again.
  pid_ = -1;
  return told && gaveBack == 1;
}

LeaseHolder::~LeaseHolder() {
  // A holder still running, because GaveBack was never called, is killed and reaped.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fromHolder_ >= 0) close(fromHolder_);
}

}  // namespace qmtest

namespace {

template <typename Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

int Fail(int error) {
  errno = error;
  return -1;
}

// A fork never copies the lock held by another thread: a child would wait
// for it forever. (A hook that forks already holds it.)
void TakeLockForFork() {
  // A hook that forks runs under Consult, which already holds the lock; locking again would spin
  // forever.
  if (!qmtest::InHook()) qmtest::HookLock().lock();
}
void DropLockAfterFork() {
  if (!qmtest::InHook()) qmtest::HookLock().unlock();
}
// Registered during static initialisation; the handler for the parent and the one for the child
// each release what the prepare handler took.
[[maybe_unused]] const int kForkHandlers = pthread_atfork(TakeLockForFork, DropLockAfterFork, DropLockAfterFork);

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
  static auto* real = Real<int(int, int)>("flock");
  if (const int error = qmtest::Hooks().flock.Consult(fd, operation)) return Fail(error);
  return real(fd, operation);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static auto* real = Real<int(const char*, const char*)>("rename");
  if (const int error = qmtest::Hooks().rename.Consult(from, to, 0u)) return Fail(error);
  return real(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
  static auto* real = Real<int(int, const char*, int, const char*, unsigned)>("renameat2");
  if (const int error = qmtest::Hooks().rename.Consult(from, to, flags)) return Fail(error);
  return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
  static auto* real = Real<int(const char*, const char*)>("link");
  if (const int error = qmtest::Hooks().link.Consult(from, to)) return Fail(error);
  return real(from, to);
}

// The mode argument exists only with O_CREAT or O_TMPFILE, and reading an argument that was never
// passed is undefined. O_TMPFILE shares bits with O_DIRECTORY, so it is compared as a whole.
extern "C" int open(const char* path, int flags, ...) {
  static auto* real = Real<int(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (const int error = qmtest::Hooks().open.Consult(path, flags)) return Fail(error);
  return real(path, flags, mode);
}

extern "C" int lstat(const char* path, struct stat* info) noexcept {
  static auto* real = Real<int(const char*, struct stat*)>("lstat");
  if (const int error = qmtest::Hooks().lstat.Consult(path)) return Fail(error);
  return real(path, info);
}
