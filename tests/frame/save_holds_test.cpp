// A save's temporary file is held locked from just after it is made until it
// is renamed into place. These tests put other processes' doings into the
// moment between making and holding it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
  // The hooks go first: they use what the fixture holds.
  void TearDown() override {
    qmtest::Hooks().Clear();
    for (const int fd : held_) close(fd);
    TempDirTest::TearDown();
  }

  // True the first time the save tries to lock the file behind `fd` (since
  // `seen_` was last cleared: a removed file's number comes round again).
  bool FirstTry(int fd) {
    struct stat info{};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && seen_.insert(info.st_ino).second;
  }

  // Locks the file behind `fd` through a descriptor of its own, kept to the
  // end of the test, as another process that opened it would.
  int HoldElsewhere(int fd) {
    const int other = open(qmtest::PathOfDescriptor(fd).c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0) return EIO;
    held_.push_back(other);
    return flock(other, LOCK_EX | LOCK_NB) == 0 ? 0 : EIO;
  }

  static std::vector<std::string> TemporaryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : qmtest::FileNames(folder))
      if (name.ends_with(".tmp")) names.push_back(name);
    return names;
  }

  std::set<ino_t> seen_;

 private:
  std::vector<int> held_;

 protected:
  // Last, so that it clears the hooks before the members they use go.
  qmtest::Faults faults_;
};

// Another process that opens the fresh file and locks it first (its name can
// be guessed) holds the save up for a moment only: the name counts as taken
// and the next one is used. Until the save holds its file and sets its mode,
// no other user could have opened it.
TEST_F(SaveHoldTest, AFileAnotherProcessHoldsIsPassedOverAndNoOtherUserCanOpenItFirst) {
  const mode_t umaskBefore = umask(022);
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing a file" : "a new file");
    fs::remove_all(dir_ / "dat");
    fs::create_directories(dir_ / "dat");
    const fs::path target = dir_ / "dat" / "score.dat";
    if (existing) {
      qmtest::WriteFile(target, "old");
      fs::permissions(target, fs::perms(0640));
    }
    seen_.clear();
    std::ostringstream modes;
    int files = 0;
    qmtest::Faults faults;  // cleared before the locals it uses go
    faults->flock = [this, &modes, &files](int fd, int) {
      if (!FirstTry(fd)) return 0;
      struct stat info{};
      fstat(fd, &info);
      modes << std::oct << (info.st_mode & 0777) << "\n";
      return ++files == 1 ? HoldElsewhere(fd) : 0;
    };
    EXPECT_TRUE(ReplaceHostFile("dat/score.dat", "new", 3));
    faults->flock = nullptr;
    EXPECT_EQ(qmtest::ReadFile(target), "new");
    EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), existing ? 0640u : 0644u);
    // The file made first, and the one that took its place, as the save held them.
    EXPECT_EQ(modes.str(), "600\n600\n");
    EXPECT_TRUE(TemporaryNames(dir_ / "dat").empty());
  }
  umask(umaskBefore);
}

// A save whose every new file is held by another process gives up within its
// bound, leaving the old file and no temporary one.
TEST_F(SaveHoldTest, ASaveWhoseEveryFileIsHeldGivesUpAndKeepsTheOldFile) {
  fs::create_directories(dir_ / "dat");
  qmtest::WriteFile(dir_ / "dat" / "score.dat", "old");
  faults_->flock = [this](int fd, int) { return FirstTry(fd) ? HoldElsewhere(fd) : 0; };
  EXPECT_FALSE(ReplaceHostFile("dat/score.dat", "new", 3));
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
  std::string taken;
  qmtest::Faults faults;  // cleared before `taken` goes
  faults->flock = [&taken](int fd, int) {
    if (!taken.empty()) return 0;
    taken = qmtest::PathOfDescriptor(fd);
    std::remove(taken.c_str());
    qmtest::WriteFile(taken, "another copy's");
    return 0;
  };
  EXPECT_TRUE(ReplaceHostFile("dat/score.dat", "new", 3));
  EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / "score.dat"), "new");
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(qmtest::ReadFile(taken), "another copy's");
  EXPECT_EQ(TemporaryNames(dir_ / "dat"), std::vector<std::string>{fs::path(taken).filename().string()});
}

}  // namespace
