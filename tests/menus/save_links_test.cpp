// Every save of the game through a symbolic link follows one rule: the link
// stays a link and its target gets the new contents. A save killed part-way
// keeps the old contents, and the next start-up leaves no temporary file
// beside the link or beside its target (the stage files' links it deletes
// first). A link that can't be saved through is refused with a log line and
// changes nothing. (The replay save's log is no save: as Log.txt, it is never
// written through a link.)
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"
#include "frame/startup.h"
#include "menus/scene_replay.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/input_log.h"
#include "stage/scene_stage.h"

namespace {

namespace fs = std::filesystem;

const char kQuietConfig[] =
    "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=false\r\nshotWithSlow=false\r\n"
    "exShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\nbutton4=X\r\nbutton5=E\r\n";

// What the link at `path` says, or empty when no link is there.
std::string LinkText(const fs::path& path) {
  std::error_code none;
  return fs::read_symlink(path, none).string();
}

void AppendI32(std::string* out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// The files a replay of a story game over in stage 1 is made from; `v` entries.
void WriteStoryStage1(int v) {
  qmtest::WriteFile("dat/stage1_ini", std::string(44, static_cast<char>(v)));
  std::string log(16, '\xFF');
  for (std::int32_t field : {v, 100 * v, 0}) AppendI32(&log, field);
  for (int i = 0; i < v; ++i) log += std::string{static_cast<char>(i), 127, 127, 1};
  qmtest::WriteFile("dat/stage1_pry", log);
  g_gameStatus.playMode = kPlayStory;
  g_gameStatus.stage = 1;
  g_gameStatus.scoreLow = v;
}

bool SaveReplay() {
  auto scene = std::make_unique<Scene_Replay>();
  return scene->GatherStageData() && scene->SaveReplay(0);
}

// One save of the game, as play makes it. `prepare` writes what the save reads
// (before a file-size limit is set); `v` makes one save's contents differ from
// another's.
struct Save {
  const char* name;
  const char* path;  // host form, in the game folder
  int killLimit;     // a file-size limit that ends the save part-way
  std::function<void(int v)> prepare;
  std::function<bool(int v)> save;
};

const std::vector<Save>& Saves() {
  static const std::vector<Save> saves = {
      {"score", "dat/score.dat", 100, [](int) {},
       [](int v) {
         ScoreData data;
         data.ranking[0][0][0].scoreLow = v;
         return data.Save();
       }},
      {"spell results", "dat/spellresult.dat", 100, [](int) {},
       [](int v) {
         SpellData data;
         data.attempts[3] = static_cast<std::uint32_t>(v);
         return data.SaveResults();
       }},
      {"stage start record", "dat/stage1_ini", 16, [](int) {},
       [](int v) {
         StageStartRecord record;
         record.seed = static_cast<std::uint32_t>(v);
         return WriteStageStartRecord(StageStartRecordPath(1), record);
       }},
      {"stage log", "dat/stage1_pry", 16, [](int) {},
       [](int v) {
         auto stage = std::make_unique<Scene_Stage>();
         g_gameStatus.playMode = kPlayPractice;
         g_gameStatus.stage = 1;
         g_gameStatus.stageScoreLow = v;
         g_gameStatus.logPosition = v;
         return stage->WriteStageLog();
       }},
      // The first line of the save's log gets through the limit, the replay doesn't.
      {"replay slot", "rpy/velmor_replay01.rpy", 60, WriteStoryStage1, [](int) { return SaveReplay(); }},
      {"configuration", "config.ini", 16, [](int) {},
       [](int v) {
         Config config;
         config.screenType = 2;
         config.windowSize = 2;
         config.se = v;
         return config.Save();
       }},
  };
  return saves;
}

class SaveLinkTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    savedStatus_ = g_gameStatus;
    savedConfig_ = g_config;
  }
  void TearDown() override {
    fs::current_path(dir_);
    g_gameStatus = savedStatus_;
    g_config = savedConfig_;
    TempDirTest::TearDown();
  }

  // A fresh game folder (named `name`, made current) with its data folders and
  // a configuration that start-up takes as it is.
  void EnterNewGameFolder(const std::string& name) {
    const fs::path game = dir_ / name / "game";
    fs::current_path(dir_);
    fs::remove_all(dir_ / name);
    fs::create_directories(game / "dat");
    fs::create_directories(game / "rpy");
    fs::current_path(game);
    qmtest::WriteFile("config.ini", kQuietConfig);
    g_gameStatus.Reset(true);
  }

  // What the save writes as `v` where no link is in the way.
  std::string Contents(const Save& s, int v) {
    EnterNewGameFolder(std::string("plain") + std::to_string(v));
    s.prepare(v);
    s.save(v);
    return qmtest::ReadFile(s.path);
  }

  // A game folder whose saved file is a link, relative to its folder, to a
  // file outside the game folder that holds `before`.
  void EnterLinkedGameFolder(const Save& s, const std::string& before) {
    EnterNewGameFolder("linked");
    fs::remove(s.path);
    fs::create_directories(Kept().parent_path());
    qmtest::WriteFile(Kept(), before);
    fs::create_symlink(fs::relative(Kept(), fs::absolute(s.path).parent_path()), s.path);
  }
  fs::path Kept() const { return dir_ / "linked" / "kept" / "target"; }

  // The temporary files and notes in the game's folders and beside the target.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const fs::path& folder : {fs::path("."), fs::path("dat"), fs::path("rpy"), Kept().parent_path()}) {
      for (const std::string& name : qmtest::FileNames(folder))
        if (name.ends_with(".tmp")) found.push_back((folder / name).string());
    }
    return found;
  }

  // The save in a child that a file-size limit ends part-way, as a crash or a
  // kill would.
  void KillPartWay(const Save& s, int v) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(s.killLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
      s.save(v);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not stopped: " << status;
  }

  // The game's start-up in a child, under the null renderer, every box
  // answered; it ends at the missing caution picture.
  static void StartUp() {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(120);
      KitSetNullRenderer(true);
      KitSetMessageBoxResponder(
          [](const std::string&, const std::string&, unsigned int flags) { return (flags & 0x0Fu) == MB_YESNO ? IDNO : IDOK; });
      WinMain(nullptr, nullptr, nullptr, 1);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start-up crashed: " << status;
  }

 private:
  GameStatus savedStatus_;
  Config savedConfig_;
};

TEST_F(SaveLinkTest, EverySaveWritesThroughALinkToItsTarget) {
  for (const Save& s : Saves()) {
    SCOPED_TRACE(s.name);
    const std::string before = Contents(s, 1);
    const std::string after = Contents(s, 2);
    ASSERT_NE(before, after);
    EnterLinkedGameFolder(s, before);
    const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(Kept(), mine);
    const std::string link = LinkText(s.path);
    s.prepare(2);
    EXPECT_TRUE(s.save(2));
    EXPECT_TRUE(fs::is_symlink(s.path));
    EXPECT_EQ(LinkText(s.path), link);
    EXPECT_EQ(fs::status(Kept()).permissions(), mine);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    // A replay carries the day it was saved: a run across midnight matches
    // the plain save made after it.
    const std::string saved = qmtest::ReadFile(Kept());
    if (saved != after) {
      EXPECT_EQ(saved, Contents(s, 2));
    }
  }
}

// A folder that takes no note (a read-only game folder) leaves only the file
// beside the target; since root writes in any folder, the notes are taken
// away after the kill instead.
TEST_F(SaveLinkTest, ASaveKilledThroughALinkKeepsTheOldContentsAndTheNextStartLeavesNoTemporaryFile) {
  for (const bool notes : {true, false}) {
    for (const Save& s : Saves()) {
      SCOPED_TRACE(std::string(s.name) + (notes ? "" : ", no note"));
      const std::string before = Contents(s, 1);
      EnterLinkedGameFolder(s, before);
      s.prepare(2);
      KillPartWay(s, 2);
      EXPECT_NE(Leftovers(), std::vector<std::string>{}) << "the kill came after the save";
      std::vector<std::string> besideTarget;
      for (const std::string& found : Leftovers()) {
        if (found.starts_with(Kept().parent_path().string() + "/")) {
          besideTarget.push_back(found);
        } else if (!notes && fs::is_symlink(found)) {
          fs::remove(found);
        }
      }
      // Every row reaches the temporary file beside the target.
      EXPECT_NE(besideTarget, std::vector<std::string>{});
      StartUp();
      EXPECT_EQ(qmtest::ReadFile(Kept()), before);
      EXPECT_EQ(Leftovers(), std::vector<std::string>{});
      // Start-up deletes the stage files, links and all.
      const bool stageFile = std::string(s.path).starts_with("dat/stage");
      EXPECT_TRUE(fs::is_symlink(s.path) || (stageFile && !fs::exists(fs::symlink_status(s.path))));
    }
  }
}

TEST_F(SaveLinkTest, ALinkThatCantBeSavedThroughIsRefusedWithALogLineAndChangesNothing) {
  struct Fault {
    const char* what;
    // What the link leads to, made at `kept`; `own` is a file of the save's kind.
    std::function<void(const fs::path& kept, const std::string& own)> make;
  };
  const Fault faults[] = {
      {"a folder", [](const fs::path& kept, const std::string&) { fs::create_directory(kept); }},
      {"a file in a folder that is not there",
       [](const fs::path& kept, const std::string&) {
         fs::remove(kept);
         fs::create_symlink("missing/target", kept);
       }},
      {"links that go round",
       [](const fs::path& kept, const std::string&) {
         fs::create_symlink("round", kept);
         fs::create_symlink("target", kept.parent_path() / "round");
       }},
      // One of another kind would be moved aside whole by the saves that read first.
      {"a read-only file of its kind",
       [](const fs::path& kept, const std::string& own) {
         qmtest::WriteFile(kept, own);
         fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
  };
  for (const Fault& fault : faults) {
    for (const Save& s : Saves()) {
      SCOPED_TRACE(std::string(s.name) + " to " + fault.what);
      const std::string own = Contents(s, 1);
      EnterLinkedGameFolder(s, "");
      fs::remove(Kept());
      fault.make(Kept(), own);
      const std::string link = LinkText(s.path);
      const std::vector<std::string> keptNames = qmtest::FileNames(Kept().parent_path());
      std::error_code noFile;  // links that go round can't be followed
      const bool file = fs::is_regular_file(Kept(), noFile);
      const std::string kept = file ? qmtest::ReadFile(Kept()) : "";
      s.prepare(2);
      s.save(2);
      EXPECT_EQ(LinkText(s.path), link);
      EXPECT_EQ(qmtest::FileNames(Kept().parent_path()), keptNames);
      if (file) {
        EXPECT_EQ(qmtest::ReadFile(Kept()), kept);
      }
      EXPECT_EQ(Leftovers(), std::vector<std::string>{});
      // The log says which file was not saved.
      const std::string log = qmtest::ReadFile("Log.txt");
      bool said = false;
      std::istringstream lines(log);
      for (std::string line; std::getline(lines, line);) {
        said = said || (line.find(fs::path(s.path).filename().string() + " ") != std::string::npos &&
                        line.find(" is not saved: ") != std::string::npos);
      }
      EXPECT_TRUE(said) << log;
    }
  }
}

}  // namespace
