#include "frame/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/config.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"
#include "fs_faults.h"
#include "platform/kit_test.h"

namespace {

namespace fs = std::filesystem;

using SafeFileTest = qmtest::TempDirTest;

std::string U32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// A whole score file of this version, as the player's or another copy's.
const std::string kWholeScores = U32(8652) + U32(1206301) + std::string(8644, '\x07');

// A damaged file that could not be moved aside is kept from every save for
// the rest of the run: that file, where it is, and not whatever file of
// another folder the same name stands for later.
TEST_F(SafeFileTest, AFileKeptInPlaceIsThatFileAndNoOtherOfTheSameName) {
  const fs::path first = dir_ / "first";
  const fs::path second = dir_ / "second";
  fs::create_directories(first / "dat");
  fs::create_directories(second / "dat");
  qmtest::WriteFile(first / "dat" / "score.dat", "damaged");
  qmtest::WriteFile(first / "dat" / "score.dat.bak", "earlier");
  for (int n = 2; n <= 1000; ++n) qmtest::WriteFile(first / "dat" / ("score.dat.bak" + std::to_string(n)), "earlier");
  fs::current_path(first);
  EXPECT_FALSE(MoveDamagedFileAside("dat\\score.dat"));
  EXPECT_FALSE(WriteFileReplacing("dat\\score.dat", "new", 3));
  EXPECT_EQ(qmtest::ReadFile(first / "dat" / "score.dat"), "damaged");
  fs::current_path(second);
  EXPECT_TRUE(WriteFileReplacing("dat\\score.dat", "new", 3));
  EXPECT_EQ(qmtest::ReadFile(second / "dat" / "score.dat"), "new");
  fs::current_path(first);
  EXPECT_FALSE(WriteFileReplacing("dat\\score.dat", "new", 3));
  EXPECT_FALSE(WriteFileReplacing((fs::current_path() / "dat" / "score.dat").string(), "new", 3));
  EXPECT_EQ(qmtest::ReadFile(first / "dat" / "score.dat"), "damaged");
}

// The score and spell result files are read at start-up and saved much
// later: a link put at the name in between, to someone's document, is kept
// whole aside, and the document is not saved over.
TEST_F(SafeFileTest, ALaterSaveReplacesTheGamesOwnFileAndNoDocumentPutThereSinceItWasRead) {
  struct Case {
    const char* file;
    bool (*save)();
    bool (*load)();
  };
  static ScoreData score;
  static SpellData spells;
  const Case cases[] = {
      {"score.dat", [] { return score.Save(); }, [] { return score.Load(); }},
      {"spellresult.dat", [] { return spells.SaveResults(); }, [] { return spells.LoadResults(); }},
  };
  fs::create_directories(dir_ / "dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path at = dir_ / "dat" / c.file;
    ASSERT_TRUE(c.save());
    const std::string saved = qmtest::ReadFile(at);
    ASSERT_TRUE(c.load());
    qmtest::WriteFile(dir_ / "document.txt", "the player's essay");
    fs::remove(at);
    fs::create_symlink("../document.txt", at);
    EXPECT_TRUE(c.save());
    EXPECT_EQ(qmtest::ReadFile(dir_ / "document.txt"), "the player's essay");
    EXPECT_FALSE(fs::is_symlink(at));
    EXPECT_TRUE(qmtest::ReadFile(at) == saved) << "not the saved record";
    const fs::path aside = dir_ / "dat" / (std::string(c.file) + ".bak");
    ASSERT_TRUE(fs::is_symlink(aside));
    EXPECT_EQ(fs::read_symlink(aside), "../document.txt");
  }
}

// What the loads take is the game's own to the saves too: a file shorter
// than its header, read over the defaults, is replaced in place, with
// nothing set aside.
TEST_F(SafeFileTest, AShortFileTheLoadTakesIsReplacedInPlace) {
  static ScoreData score;
  static SpellData spells;
  struct Case {
    const char* file;
    std::string content;
    bool (*load)();
    bool (*save)();
  };
  const Case cases[] = {
      {"score.dat", "", [] { return score.Load(); }, [] { return score.Save(); }},
      {"score.dat", std::string("\xCC\x21\x00\x00", 4), [] { return score.Load(); }, [] { return score.Save(); }},
      {"spellresult.dat", "", [] { return spells.LoadResults(); }, [] { return spells.SaveResults(); }},
      {"spellresult.dat", std::string("\xAA", 1), [] { return spells.LoadResults(); }, [] { return spells.SaveResults(); }},
  };
  fs::create_directories(dir_ / "dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.content.size()) + " bytes");
    for (const std::string& name : qmtest::FileNames(dir_ / "dat")) fs::remove(dir_ / "dat" / name);
    score.Reset();
    spells.Reset();
    qmtest::WriteFile(dir_ / "dat" / c.file, c.content);
    ASSERT_TRUE(c.load());
    EXPECT_TRUE(c.save());
    EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{c.file});
  }
}

// A file that can't be opened for a cause that passes (another program's
// lease, no descriptor or memory left, an interrupted call) is no damaged
// file: it is tried again for a moment, and when it still fails the caller
// learns the cause, with nothing logged as unreadable. Lasting causes, and
// names with nothing at them or nothing a save replaces, are told as before.
TEST_F(SafeFileTest, OpenToReadTellsACauseThatPassesFromOneThatLasts) {
  fs::create_directories(dir_ / "dat");
  qmtest::WriteFile(dir_ / "dat" / "score.dat", "the player's scores");
  struct Case {
    int error;
    bool unreadable;
    bool notNow;
  };
  const Case cases[] = {
      {ENOENT, false, false},     {ELOOP, false, false},  {EACCES, true, false},
      {EIO, true, false},         {EWOULDBLOCK, false, true}, {EMFILE, false, true},
      {ENFILE, false, true},      {ENOMEM, false, true},  {EINTR, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    qmtest::Faults faults;
    faults->open = [&c](const std::string& path, int) { return fs::path(path).filename() == "score.dat" ? c.error : 0; };
    ReadFailure failure;
    EXPECT_EQ(OpenToRead("dat\\score.dat", &failure), nullptr);
    EXPECT_EQ(failure.unreadable, c.unreadable);
    EXPECT_EQ(failure.notNow, c.notNow ? c.error : 0);
    const std::string log = fs::exists("Log.txt") ? qmtest::ReadFile("Log.txt") : "";
    EXPECT_EQ(log.find(" can't be read (" + std::string(std::strerror(c.error))) != std::string::npos, c.unreadable)
        << log;
  }
  // A cause that passes within the moment: the file is read.
  for (const int error : {EWOULDBLOCK, EMFILE, EINTR}) {
    SCOPED_TRACE(std::strerror(error));
    qmtest::Faults faults;
    int refusals = 0;
    faults->open = [&](const std::string& path, int) {
      return fs::path(path).filename() == "score.dat" && refusals++ < 3 ? error : 0;
    };
    ReadFailure failure;
    std::FILE* file = OpenToRead("dat\\score.dat", &failure);
    ASSERT_NE(file, nullptr);
    char bytes[64] = {};
    EXPECT_EQ(std::string(bytes, std::fread(bytes, 1, sizeof bytes, file)), "the player's scores");
    std::fclose(file);
    EXPECT_FALSE(failure.unreadable);
    EXPECT_EQ(failure.notNow, 0);
  }
  EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{"score.dat"});
}

// Run out of descriptors (as a leak elsewhere, or a low limit, leaves a run),
// a save can't look at what stands at its name, or can't hold what it saw:
// it is refused, says that handles ran out, and moves nothing aside.
TEST_F(SafeFileTest, ASaveWithNoFileHandlesLeftSaysSoAndMovesNothingAside) {
  static ScoreData score;
  static SpellData spells;
  static Config config;
  struct Case {
    const char* name;
    fs::path file;
    bool (*save)();
  };
  const Case cases[] = {
      {"dat\\score.dat", dir_ / "dat" / "score.dat", [] { return score.Save(); }},
      {"dat\\spellresult.dat", dir_ / "dat" / "spellresult.dat", [] { return spells.SaveResults(); }},
      {"config.ini", dir_ / "config.ini", [] { return config.Save(); }},
  };
  fs::create_directories(dir_ / "dat");
  for (const Case& c : cases) {
    ASSERT_TRUE(c.save());
    const std::string saved = qmtest::ReadFile(c.file);
    // None left, or one: the look opens the file but can't hold it.
    for (const int spare : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(spare) + " descriptor spare");
      fs::remove(dir_ / "Log.txt");
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> taken;
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
        for (int i = 0; i < spare && !taken.empty(); ++i) {
          close(taken.back());
          taken.pop_back();
        }
        _exit(c.save() ? 1 : 0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saved, or ended with status " << status;
      EXPECT_TRUE(qmtest::ReadFile(c.file) == saved);
      EXPECT_FALSE(fs::exists(fs::path(c.file).concat(".bak")));
      const std::string log = fs::exists(dir_ / "Log.txt") ? qmtest::ReadFile(dir_ / "Log.txt") : "";
      EXPECT_NE(log.find(std::string(": ") + c.name + " is not saved: no file handles are left (Too many open files).\n"),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("what stands there is not what was read there"), std::string::npos) << log;
    }
  }
}

// A file start-up could not read for a cause that passes (a lease held past
// its tries, no handle left) is kept as it is for the whole run: once the
// cause is gone, a save of the defaults the run holds still does not take
// the player's place, and the log says it is not saved.
TEST_F(SafeFileTest, AFileNotReadAtStartUpIsNotSavedOverOnceItCouldBe) {
  static ScoreData score;
  static SpellData spells;
  static Config config;
  struct File {
    const char* name;
    fs::path at;
    std::string players;  // a whole file of its kind
    bool (*load)();
    bool (*save)();
  };
  const File files[] = {
      {"dat\\score.dat", dir_ / "dat" / "score.dat", kWholeScores, [] { return score.Load(); },
       [] { return score.Save(); }},
      {"dat\\spellresult.dat", dir_ / "dat" / "spellresult.dat", U32(170) + std::string(1360, '\x05'),
       [] { return spells.LoadResults(); }, [] { return spells.SaveResults(); }},
      {"config.ini", dir_ / "config.ini", "[config]\r\nSE=5\r\nBGM=7\r\nscreenType=2\r\nwindowSize=4\r\n",
       [] { return config.Load(); }, [] { return config.Save(); }},
  };
  // The settings read as missing ask their questions.
  struct Answers {
    Answers() {
      KitSetMessageBoxResponder([](const std::string&, const std::string&, unsigned int flags) {
        return (flags & 0x0Fu) == MB_YESNO ? IDNO : IDOK;
      });
    }
    ~Answers() { KitSetMessageBoxResponder(nullptr); }
  } answers;
  for (const bool lease : {true, false}) {
    for (const File& f : files) {
      SCOPED_TRACE(std::string(f.name) + (lease ? " under a lease" : " with no handle left"));
      for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
      fs::create_directories(dir_ / "dat");
      qmtest::WriteFile(f.at, f.players);
      {
        // Given back a second after the load broke it: long past the load's tries.
        std::optional<qmtest::LeaseHolder> holder;
        qmtest::Faults faults;
        if (lease) {
          holder.emplace(f.at.string(), 1000);
          if (const int refused = holder->Refused()) {
            std::printf("[ skipped  ] no lease here: %s\n", std::strerror(refused));
            continue;
          }
        } else {
          faults->open = [&f](const std::string& path, int flags) {
            return (flags & O_ACCMODE) == O_RDONLY && fs::path(path).filename() == f.at.filename() ? EMFILE : 0;
          };
        }
        f.load();
        if (holder) {
          EXPECT_TRUE(holder->GaveBack());
        }
      }
      const std::size_t logged = qmtest::ReadFile(dir_ / "Log.txt").size();
      EXPECT_FALSE(f.save());
      EXPECT_TRUE(qmtest::ReadFile(f.at) == f.players) << "the player's file was saved over";
      for (const std::string& name : qmtest::FileNames(f.at.parent_path()))
        EXPECT_FALSE(name.starts_with(f.at.filename().string() + ".")) << name << " beside it";
      const std::string log = qmtest::ReadFile(dir_ / "Log.txt").substr(logged);
      EXPECT_NE(log.find(std::string(": ") + f.name + " is not saved: it is kept as it is in this run.\n"),
                std::string::npos)
          << log;
    }
  }
}

// The lines of `log` that hold `text`.
int LinesWith(const std::string& log, const std::string& text) {
  int lines = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++lines;
  return lines;
}

// Another program writing at `at`: each time a save opens its new file
// beside it, the next of its files takes the name, `times` times at most.
void RaceSavesAt(const fs::path& at, std::function<std::string(int)> next, int times) {
  qmtest::Hooks().open = [at, next = std::move(next), times, made = 0](const std::string& path, int flags) mutable {
    const std::string name = fs::path(path).filename().string();
    if ((flags & O_CREAT) == 0 || !name.starts_with(at.filename().string() + ".") || !name.ends_with(".tmp") ||
        made == times)
      return 0;
    qmtest::WriteFile(at.string() + ".racing", next(made++));
    std::rename((at.string() + ".racing").c_str(), at.c_str());
    return 0;
  };
}

struct SavedFile {
  const char* name;
  fs::path at;
  std::string own;  // a whole file of its kind, as another copy saves it
  bool (*save)();
};

// Saves of the game's own kinds of file: one that takes what it saves
// whole, and one that keeps the other lines of what it read.
std::vector<SavedFile> ScoreAndSettings(const fs::path& dir) {
  static ScoreData scores;
  static Config settings;
  return {{"dat\\score.dat", dir / "dat" / "score.dat", kWholeScores, [] { return scores.Save(); }},
          {"config.ini", dir / "config.ini", "[config]\r\nSE=5\r\n", [] { return settings.Save(); }}};
}

// Other copies of the game saving at the name on every pass of a save keep
// it looking again until it gives up: that is logged once for the save, not
// once a pass; a save that gets through in the end logs no refusal.
TEST_F(SafeFileTest, ASaveThatLosesToOtherCopiesLogsItsRefusalOnce) {
  fs::create_directories(dir_ / "dat");
  for (const SavedFile& f : ScoreAndSettings(dir_)) {
    for (const int saves : {5, 1 << 30}) {
      const bool givesUp = saves > 5;
      SCOPED_TRACE(std::string(f.name) + (givesUp ? " while other copies never stop" : " after five of theirs"));
      fs::remove(dir_ / "Log.txt");
      qmtest::WriteFile(f.at, f.own);
      qmtest::Faults faults;
      RaceSavesAt(f.at, [&f](int) { return f.own; }, saves);
      EXPECT_EQ(f.save(), !givesUp);
      faults->open = nullptr;
      EXPECT_EQ(qmtest::ReadFile(f.at) == f.own, givesUp);
      const std::string log = fs::exists(dir_ / "Log.txt") ? qmtest::ReadFile(dir_ / "Log.txt") : "";
      EXPECT_EQ(LinesWith(log, f.at.filename().string() + " is not saved: what stands there is not what was read there"),
                givesUp ? 1 : 0)
          << log.substr(0, 2000);
    }
  }
}

// Something that puts file after file of its own at the name while a save
// runs: the first is kept whole aside, the next is left where it is and the
// save gives up with one line.
TEST_F(SafeFileTest, ASaveSetsAsideOneFileNotTheGamesAndLeavesTheNext) {
  fs::create_directories(dir_ / "dat");
  for (const SavedFile& f : ScoreAndSettings(dir_)) {
    SCOPED_TRACE(f.name);
    fs::remove(dir_ / "Log.txt");
    qmtest::WriteFile(f.at, "the player's essay 0");
    qmtest::Faults faults;
    RaceSavesAt(f.at, [](int n) { return "the player's essay " + std::to_string(n + 1); }, 20);
    EXPECT_FALSE(f.save());
    faults->open = nullptr;
    EXPECT_EQ(qmtest::ReadFile(fs::path(f.at).concat(".bak")), "the player's essay 0");
    EXPECT_EQ(qmtest::ReadFile(f.at), "the player's essay 1");
    EXPECT_FALSE(fs::exists(fs::path(f.at).concat(".bak2")));
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_EQ(LinesWith(log, " is kept whole as "), 1) << log.substr(0, 2000);
    EXPECT_EQ(LinesWith(log, std::string(f.name) + " is not saved: "), 1) << log.substr(0, 2000);
    EXPECT_NE(log.find(std::string(f.name) + " is not saved: another file took its place again; it is left as it is.\n"),
              std::string::npos)
        << log.substr(0, 2000);
  }
}

}  // namespace
