// Faults put into the file system calls the game makes, in this test program
// alone: each hook is empty until a test sets it, and Faults clears them all
// when it goes. A hook runs just before the real call; a non-zero result is
// the errno the call then fails with, without making it.
//
// Every thread of the program makes these calls while a test sets and clears
// hooks: one lock guards the hooks, and a hook runs holding it, so a hook
// never runs beside another or after it was cleared (its test's locals may
// be gone by then). What a hook itself calls goes straight to the system.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qmtest {

// One atomic flag: taking and giving it back are lone atomic operations,
// which a forked child of this many-threaded program may make.
class HookMutex {
 public:
  void lock() noexcept {
    while (taken_.test_and_set(std::memory_order_acquire)) sched_yield();  // only with other threads about
  }
  void unlock() noexcept { taken_.clear(std::memory_order_release); }

 private:
  std::atomic_flag taken_ = ATOMIC_FLAG_INIT;
};

HookMutex& HookLock();
// True on a thread while it runs a hook.
bool& InHook();

template <typename Signature>
class Hook;

template <typename... Args>
class Hook<int(Args...)> {
 public:
  Hook() = default;
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  Hook& operator=(std::function<int(Args...)> hook) {
    std::lock_guard<HookMutex> lock(HookLock());
    hook_ = std::move(hook);
    return *this;
  }

  // The hook's errno for this call, 0 when none is set.
  template <typename... CallArgs>
  int Consult(CallArgs&&... args) const {
    bool& inHook = InHook();
    if (inHook) return 0;
    std::lock_guard<HookMutex> lock(HookLock());
    if (!hook_) return 0;
    inHook = true;
    const int error = hook_(std::forward<CallArgs>(args)...);
    inHook = false;
    return error;
  }

 private:
  std::function<int(Args...)> hook_;
};

struct FileSystemHooks {
  Hook<int(int fd, int operation)> flock;
  // rename, and renameat2 with its flags (0 for rename).
  Hook<int(const std::string& from, const std::string& to, unsigned flags)> rename;
  Hook<int(const std::string& from, const std::string& to)> link;
  Hook<int(const std::string& path, int flags)> open;
  Hook<int(const std::string& path)> lstat;

  void Clear() {
    flock = nullptr;
    rename = nullptr;
    link = nullptr;
    open = nullptr;
    lstat = nullptr;
  }
};

FileSystemHooks& Hooks();

// Clears every hook when it goes out of scope.
struct Faults {
  Faults() = default;
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;
  ~Faults() { Hooks().Clear(); }
  FileSystemHooks* operator->() { return &Hooks(); }
};

// Sets the open hook so that opening any of the files numbered `inodes` for
// reading fails as for a user without read permission (a file of mode 0200,
// another user's of 0222): the tests run as root, which reads everything.
void RefuseReading(std::vector<ino_t> inodes);

// Sets the open hook so that opening a file named `name` (its last part) for
// reading fails with `error` `times` times (every time when negative), once
// the first `after` such opens went through.
void RefuseReadingNamed(std::string name, int error, int times, int after = 0);
// Checks that `read` still reads the file named `name` when its open is
// refused once for each passing cause, and fails while it is refused with
// `lasting` every time.
void ExpectReadOnceEachPassingCausePasses(const std::string& name, const std::function<bool()>& read, int lasting);

// Sets the open hook so that opening any file in the game's folder `folder`
// ("dat") for writing fails as on a full disk (ENOSPC); reading still works.
void FillDiskUnder(const std::string& folder);

// The path an open descriptor stands for, as the system names it.
std::string PathOfDescriptor(int fd);

// Another process that holds a write lease on the file at `path`, as a file
// server's oplock or delegation holds one for a client: an open of the file
// by anyone else breaks it, and the holder gives it back `giveBackMs` after
// the break's signal; a SIGIO that is no break leaves it held. It ends then,
// or after 30 s without a signal.
class LeaseHolder {
 public:
  explicit LeaseHolder(const std::string& path, int giveBackMs = 5);
  ~LeaseHolder();
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  // 0 while the lease is held; else why the system refused it (EINVAL where
  // the file system takes no leases, EAGAIN where the file is open elsewhere).
  int Refused() const { return refused_; }
  // Waits for the holder to end: whether the lease was broken and given back.
  bool GaveBack();
  // Sends `signal` to the holder, or to its process group (its own).
  void Signal(int signal) const {
    if (pid_ > 0) kill(pid_, signal);
  }
  void SignalGroup(int signal) const {
    if (pid_ > 0) kill(-pid_, signal);
  }

 private:
  pid_t pid_ = -1;
  int fromHolder_ = -1;
  int refused_ = 0;
};

}  // namespace qmtest
