// Story chosen from the title reaches play through the scene loop, also
// where nothing in the data folder can be saved.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/read_only_mount.h"
#include "frame/fs_faults.h"
#include "menu_fixture.h"
#include "menus/scene_title.h"
#include "stage/scene_stage.h"
#include "texts.h"

using namespace menutest;

namespace {

constexpr int kPlayFrames = 30;
constexpr int kFrameCap = 3000;

// A clock that moves only when the loop waits. Between frames it taps
// decide (past the intro, Story, the level, the character) and closes the
// window once the play scene has run kPlayFrames frames.
class StoryChooser : public FramePlatform {
 public:
  std::int32_t now = 1000;
  int frames = 0;
  bool played = false;
  std::int32_t Now() override { return now; }
  void Wait(std::int32_t ms) override { now += ms; }
  int PumpMessages() override {
    ++frames;
    played = CurrentStage != nullptr && CurrentStage->frameNumber >= kPlayFrames;
    KitInjectPadState(frames % 20 == 10 ? kA : 0);
    return played || frames > kFrameCap ? 1 : 0;
  }
};

class TitleToPlayTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    qmtest::WriteFile(dir_ / "dat" / "stage1.dat", "");
    qmtest::WriteFile(dir_ / "dat" / "story11.dat", "end\n999\n");
    ClearSceneFactories();
    RegisterScene<Scene_Title>(kSceneTitle);
    RegisterStageScene<Scene_Stage>();
  }
  void TearDown() override {
    ClearSceneFactories();
    SetFramePlatform(nullptr);
    MenuSceneTest::TearDown();
  }

  // The loop from the title in a child that first runs `fault`; the child
  // exits 0 when play ran its frames. (The window closed in play ends the
  // loop with -1 either way.)
  int RunInChild(const std::function<bool()>& fault) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      alarm(120);
      if (!fault()) _exit(kNoFault);
      StoryChooser chooser;
      SetFramePlatform(&chooser);
      RunSceneLoop(kSceneTitle);
      std::fflush(nullptr);
      _exit(chooser.played ? 0 : kNeverPlayed);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended with status " << status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static constexpr int kNoFault = 10, kNeverPlayed = 11;
};

TEST_F(TitleToPlayTest, StoryReachesPlayWhereTheDataFolderTakesNoSave) {
  const qmtest::ReadOnlyMount readOnly(dir_ / "dat");
  const struct {
    const char* what;
    std::function<bool()> fault;
  } cases[] = {
      {"nothing in the way", [] { return true; }},
      {"a full disk",
       [] {
         qmtest::FillDiskUnder("dat");
         return true;
       }},
      {"a read-only data folder", [&readOnly] { return readOnly.Enter(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "Log.txt");
    const int code = RunInChild(c.fault);
    if (code == kNoFault) {
      std::printf("[ skipped  ] %s: no mount namespace can be made here\n", c.what);
      continue;
    }
    EXPECT_EQ(code, 0) << "play was not reached\n" << qmtest::ReadFile(dir_ / "Log.txt");
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_EQ(log.find(txt::LogSceneInitializeFailed), std::string::npos) << log;
    EXPECT_EQ(log.find(txt::SpellResultWriteFailed) != std::string::npos, &c != &cases[0]) << log;
  }
}

}  // namespace
