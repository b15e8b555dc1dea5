// A save's temporary file is held locked from just after it is made until it
// is renamed into place. These tests put other processes' doings into the
// moment between making and holding it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "fs_faults.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;

class SaveHoldTest : public qmtest::TempDirTest {
 protected:
  // Runs `body` in a child process, which a save waiting for ever would
  // never leave but by its alarm; its exit code.
  static int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(60);
      _exit(body());
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the save never ended: status " << status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // True the first time the save tries to lock the file behind `fd`.
  static bool FirstTry(int fd) {
    static std::set<ino_t> seen;
    struct stat info{};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && seen.insert(info.st_ino).second;
  }

  // Locks the file behind `fd` through a descriptor of its own, kept for the
  // rest of the process, as another process that opened it would.
  static int HoldElsewhere(int fd) {
    const int other = open(qmtest::PathOfDescriptor(fd).c_str(), O_RDONLY | O_CLOEXEC);
    return other >= 0 && flock(other, LOCK_EX | LOCK_NB) == 0 ? 0 : EIO;
  }

  static std::vector<std::string> TemporaryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : qmtest::FileNames(folder))
      if (name.ends_with(".tmp")) names.push_back(name);
    return names;
  }
};

// Another process that opens the fresh file and locks it first (its name can
// be guessed) holds the save up for a moment only: the name counts as taken
// and the next one is used. Until the save holds its file and sets its mode,
// no other user could have opened it.
TEST_F(SaveHoldTest, AFileAnotherProcessHoldsIsPassedOverAndNoOtherUserCanOpenItFirst) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing a file" : "a new file");
    fs::remove_all(dir_ / "dat");
    fs::create_directories(dir_ / "dat");
    const fs::path target = dir_ / "dat" / "score.dat";
    if (existing) {
      qmtest::WriteFile(target, "old");
      fs::permissions(target, fs::perms(0640));
    }
    const fs::path report = dir_ / "modes.txt";
    const int code = InChild([&report] {
      umask(022);
      std::ofstream modes(report);
      qmtest::Hooks().flock = [&modes, files = 0](int fd, int) mutable {
        if (!FirstTry(fd)) return 0;
        struct stat info{};
        fstat(fd, &info);
        modes << std::oct << (info.st_mode & 0777) << "\n" << std::flush;
        return ++files == 1 ? HoldElsewhere(fd) : 0;
      };
      return ReplaceHostFile("dat/score.dat", "new", 3) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(qmtest::ReadFile(target), "new");
    EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), existing ? 0640u : 0644u);
    // The file made first, and the one that took its place, as the save held them.
    EXPECT_EQ(qmtest::ReadFile(report), "600\n600\n");
    EXPECT_TRUE(TemporaryNames(dir_ / "dat").empty());
  }
}

// A save whose every new file is held by another process gives up within its
// bound, leaving the old file and no temporary one.
TEST_F(SaveHoldTest, ASaveWhoseEveryFileIsHeldGivesUpAndKeepsTheOldFile) {
  fs::create_directories(dir_ / "dat");
  qmtest::WriteFile(dir_ / "dat" / "score.dat", "old");
  const int code = InChild([] {
    qmtest::Hooks().flock = [](int fd, int) { return FirstTry(fd) ? HoldElsewhere(fd) : 0; };
    return ReplaceHostFile("dat/score.dat", "new", 3) ? 0 : 1;
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / "score.dat"), "old");
  EXPECT_TRUE(TemporaryNames(dir_ / "dat").empty());
  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  EXPECT_NE(log.find("dat/score.dat is not saved: another process holds its new files.\n"), std::string::npos) << log;
}

// A file that took the save's temporary name before the save held it (a
// start-up removed the save's own, another copy made one) is not the save's:
// it is neither written nor renamed into place nor removed, and the save
// goes on under the next name.
TEST_F(SaveHoldTest, AFileThatTookTheNameBeforeTheSaveHeldItIsLeftAlone) {
  fs::create_directories(dir_ / "dat");
  qmtest::WriteFile(dir_ / "dat" / "score.dat", "old");
  const fs::path taken = dir_ / "dat" / "taken.txt";
  const int code = InChild([&taken] {
    qmtest::Hooks().flock = [&taken, done = false](int fd, int) mutable {
      if (done) return 0;
      done = true;
      const std::string path = qmtest::PathOfDescriptor(fd);
      std::remove(path.c_str());
      qmtest::WriteFile(path, "another copy's");
      std::ofstream(taken) << path;
      return 0;
    };
    return ReplaceHostFile("dat/score.dat", "new", 3) ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / "score.dat"), "new");
  const std::string other = qmtest::ReadFile(taken);
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(qmtest::ReadFile(other), "another copy's");
  EXPECT_EQ(TemporaryNames(dir_ / "dat"), std::vector<std::string>{fs::path(other).filename().string()});
}

}  // namespace
