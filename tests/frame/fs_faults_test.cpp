// The file-system hooks themselves: every thread of the program makes the
// calls they stand in front of (the kit's workers, the sound thread) while a
// test sets and clears them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/test_env.h"
#include "fs_faults.h"

namespace {

// A hook runs only while it is set, never beside another, and what it calls
// itself reaches the system.
TEST(FileSystemHooksTest, HooksChangedWhileOtherThreadsMakeTheCallsRunOnlyWhileSetAndOneAtATime) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&stop] {
      while (!stop) {
        std::rename("/nonexistent/a", "/nonexistent/b");
        flock(-1, LOCK_EX);
        link("/nonexistent/a", "/nonexistent/c");
      }
    });
  }
  // Plain counters: the hooks' lock orders every use of them.
  int calls = 0, late = 0, beside = 0, inner = 0;
  bool set = false;
  int running = 0;
  const auto hook = [&] {
    ++calls;
    if (!set) ++late;
    if (++running > 1) ++beside;
    // Straight to the system: it fails with its own errno, not the hook's.
    if (std::rename("/nonexistent/x", "/nonexistent/y") != 0 && errno == ENOENT) ++inner;
    --running;
    return 0;
  };
  // Marks the hooks set or not; the calls so far.
  const auto mark = [&set, &calls](bool on) {
    std::lock_guard<qmtest::HookMutex> lock(qmtest::HookLock());
    set = on;
    return calls;
  };
  while (mark(true) < 2000) {
    {
      qmtest::Faults faults;
      faults->rename = [&hook](const std::string&, const std::string&, unsigned) { return hook(); };
      faults->flock = [&hook](int, int) { return hook(); };
      faults->link = [&hook](const std::string&, const std::string&) { return hook(); };
      std::this_thread::yield();
    }
    mark(false);
  }
  stop = true;
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(beside, 0);
  EXPECT_EQ(inner, calls);
}

// A fork while other threads take and give back the hooks' lock: no child
// starts with it held, so each child's own calls go through and it ends.
TEST(FileSystemHooksTest, ChildrenForkedWhileOtherThreadsMakeTheCallsNeverWaitForTheLock) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  qmtest::Faults faults;
  faults->rename = [](const std::string&, const std::string&, unsigned) { return 0; };
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&stop] {
      while (!stop) {
        std::rename("/nonexistent/a", "/nonexistent/b");
        flock(-1, LOCK_EX);
      }
    });
  }
  int hung = 0, failed = 0;
  for (int i = 0; i < 300 && hung == 0; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only system calls and the hooks' atomic lock here.
      const bool through = flock(-1, LOCK_EX) != 0 && errno == EBADF;
      _exit(through ? 0 : 1);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (done == 0) {
      ++hung;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++failed;
    }
  }
  stop = true;
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(hung, 0) << "a child waited for a lock another thread held at the fork";
  EXPECT_EQ(failed, 0);
}

// The lease holder gives its lease back on a break alone: a stream of SIGIO
// sent to it and to its group (as a terminal or a supervisor may send one)
// leaves the lease held, and the next open still breaks it.
class LeaseHolderTest : public qmtest::TempDirTest {};

TEST_F(LeaseHolderTest, ALeaseIsGivenBackOnItsBreakAloneNotOnAStreamOfSignals) {
  const std::string path = (dir_ / "held").string();
  qmtest::WriteFile(path, "held");
  qmtest::LeaseHolder lease(path);
  if (lease.Refused() != 0) GTEST_SKIP() << "no lease here: " << std::strerror(lease.Refused());
  for (int i = 0; i < 50; ++i) {
    lease.Signal(SIGIO);
    lease.SignalGroup(SIGIO);
  }
  // Time for a holder that took them for a break to give the lease back.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int error = errno;
  if (fd >= 0) close(fd);
  EXPECT_EQ(fd, -1) << "the lease was given back before any break";
  EXPECT_EQ(error, EWOULDBLOCK);
  EXPECT_TRUE(lease.GaveBack());
}

}  // namespace
