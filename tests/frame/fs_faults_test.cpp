// The file-system hooks themselves: every thread of the program makes the
// calls they stand in front of (the kit's workers, the sound thread) while a
// test sets and clears them.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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
    std::lock_guard<std::mutex> lock(qmtest::HookLock());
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

}  // namespace
