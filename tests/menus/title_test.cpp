#include <string>
#include <vector>

#include "menu_fixture.h"
#include "menus/scene_title.h"

using namespace menutest;
namespace fs = std::filesystem;

namespace {

class TitleTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    ASSERT_TRUE(title_.Initialize(false));
  }
  // Ends the intro with the decide button and lets the press go.
  void SkipIntro() {
    Frame(title_, kA);
    ASSERT_TRUE(title_.menuLive);
    Frame(title_, 0);
  }
  Scene_Title title_;
};

TEST_F(TitleTest, DecideDuringIntroEndsItWithoutChoosing) {
  Idle(title_, 9);
  EXPECT_FALSE(title_.menuLive);
  Frame(title_, kA);
  EXPECT_TRUE(title_.menuLive);
  EXPECT_EQ(title_.page, Scene_Title::kPageMain);
  EXPECT_EQ(title_.slide, 0);
  EXPECT_EQ(title_.pendingSceneId, 0);
  // Held on: not a new press, so still nothing chosen.
  Frame(title_, kA);
  EXPECT_EQ(title_.page, Scene_Title::kPageMain);
  // A new press chooses the story item.
  Frame(title_, 0);
  Frame(title_, kA);
  EXPECT_EQ(title_.page, Scene_Title::kPageDifficulty);
}

TEST_F(TitleTest, IntroEndsByItselfAfterFrame300AndIgnoresInputBefore) {
  // Cancel and moves during the intro do nothing.
  for (int f = 1; f <= 300; ++f) Frame(title_, (f % 2) ? (kC | kDown) : 0);
  EXPECT_FALSE(title_.menuLive);
  EXPECT_EQ(title_.mainCursor.cursor, 0);
  EXPECT_EQ(title_.pendingSceneId, 0);
  Frame(title_, 0);
  EXPECT_TRUE(title_.menuLive);
}

struct Script {
  const char* name;
  std::vector<int> taps;      // after the intro; each tap is a press and a release
  std::uint8_t stageFlags[3]; // practice flags of the score file
  int page;
  int pendingId;
  int playMode;               // -1: not checked
  int difficulty;             // -1: not checked
  int character;
  int stage;
  int mainCursor;
};

TEST_F(TitleTest, ScriptsLeavePageCursorAndStatus) {
  const Script scripts[] = {
    Script{"StoryHardSecondCharacter", {kA, kDown, kDown, kDown, kA, kRight, kA}, {1, 0, 0}, 3, 2, 0, 3, 1, 1, -1},
    Script{"StoryEasyFirstCharacter", {kA, kA, kA}, {1, 0, 0}, 3, 2, 0, 0, 0, 1, -1},
    Script{"PracticeStage2", {kDown, kA, kUp, kA, kA, kDown, kA}, {1, 1, 0}, 4, 2, 1, 4, 0, 2, -1},
    // Only stage 1 reached: down wraps back onto the one enabled row.
    Script{"PracticeOnlyStage1", {kDown, kA, kA, kRight, kA, kDown, kA}, {1, 0, 0}, 4, 2, 1, 0, 1, 1, -1},
    // A score file that claims no stage at all still offers stage 1.
    Script{"PracticeNoFlagsStillStage1", {kDown, kA, kA, kA, kDown, kA}, {0, 0, 0}, 4, 2, 1, 0, 0, 1, -1},
    Script{"Replays", {kDown, kDown, kA}, {1, 0, 0}, 1, 3, 5, -1, -1, -1, 2},
    Script{"Records", {kDown, kDown, kDown, kA}, {1, 0, 0}, 1, 4, 5, -1, -1, -1, 3},
    Script{"OptionsPage", {kUp, kUp, kA}, {1, 0, 0}, 5, 0, 0, -1, -1, -1, 4},
    Script{"QuitItem", {kUp, kA}, {1, 0, 0}, 1, -2, 0, -1, -1, -1, 5},
    Script{"FirstCancelMovesToQuit", {kC}, {1, 0, 0}, 1, 0, 0, -1, -1, -1, 5},
    Script{"SecondCancelQuits", {kC, kC}, {1, 0, 0}, 1, -2, 0, -1, -1, -1, 5},
    Script{"CancelBackFromDifficulty", {kA, kC}, {1, 0, 0}, 1, 0, 0, -1, -1, -1, 0},
    Script{"CancelBackFromCharacter", {kA, kDown, kA, kC}, {1, 0, 0}, 2, 0, 0, 1, -1, -1, -1},
    Script{"CancelBackFromStage", {kDown, kA, kA, kA, kC}, {1, 1, 1}, 3, 0, 1, 0, 0, -1, -1},
    Script{"CancelOnOptionsBackToMain", {kUp, kUp, kA, kC}, {1, 0, 0}, 1, 0, 0, -1, -1, -1, 4},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    g_padInput = PadInput{};
    g_scoreData.Reset();
    for (int k = 0; k < 3; ++k) g_scoreData.practiceAvailable[k] = s.stageFlags[k];
    Scene_Title title;
    ASSERT_TRUE(title.Initialize(false));
    Frame(title, kA);  // ends the intro
    Frame(title, 0);
    for (int m : s.taps) {
      Tap(title, m);
      Idle(title, 12);  // lets each cross-fade finish
    }
    EXPECT_EQ(title.page, s.page);
    EXPECT_EQ(title.pendingSceneId, s.pendingId);
    if (s.playMode >= 0) {
      EXPECT_EQ(g_gameStatus.playMode, s.playMode);
    }
    if (s.difficulty >= 0) {
      EXPECT_EQ(g_gameStatus.difficulty, s.difficulty);
    }
    if (s.character >= 0) {
      EXPECT_EQ(g_gameStatus.character, s.character);
    }
    if (s.stage >= 0) {
      EXPECT_EQ(g_gameStatus.stage, s.stage);
    }
    if (s.mainCursor >= 0) {
      EXPECT_EQ(title.mainCursor.cursor, s.mainCursor);
    }
  }
}

TEST_F(TitleTest, CrossFadeLastsTenFramesExceptIntoTheStagePage) {
  SkipIntro();
  Frame(title_, kA);  // story -> difficulty page
  std::vector<int> seen;
  seen.push_back(title_.slide);
  while (title_.slide != 0) {
    Frame(title_, 0);
    seen.push_back(title_.slide);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
  EXPECT_EQ(title_.previousPage, Scene_Title::kPageMain);

  g_scoreData.practiceAvailable[1] = 1;
  Tap(title_, kC);  // back to the main menu
  Idle(title_, 12);
  Taps(title_, {kDown, kA});  // practice
  Idle(title_, 12);
  Tap(title_, kA);  // difficulty
  Idle(title_, 12);
  Frame(title_, kA);  // character -> stage page, no cross-fade
  EXPECT_EQ(title_.page, Scene_Title::kPageStage);
  EXPECT_EQ(title_.previousPage, Scene_Title::kPageCharacter);
  EXPECT_EQ(title_.slide, 0);
  EXPECT_EQ(title_.stageCursor.enabled[0], 1);
  EXPECT_EQ(title_.stageCursor.enabled[1], 1);
  EXPECT_EQ(title_.stageCursor.enabled[2], 0);
  Frame(title_, 0);
  Frame(title_, kC);  // going back does cross-fade
  EXPECT_EQ(title_.page, Scene_Title::kPageCharacter);
  EXPECT_EQ(title_.slide, 2);
}

TEST_F(TitleTest, StagePageAlwaysOffersStageOne) {
  g_scoreData.practiceAvailable[0] = 0;
  g_scoreData.practiceAvailable[1] = 0;
  g_scoreData.practiceAvailable[2] = 1;
  SkipIntro();
  Taps(title_, {kDown, kA});
  Idle(title_, 12);
  Tap(title_, kA);
  Idle(title_, 12);
  Tap(title_, kA);
  ASSERT_EQ(title_.page, Scene_Title::kPageStage);
  EXPECT_EQ(title_.stageCursor.enabled[0], 1);
  EXPECT_EQ(title_.stageCursor.enabled[1], 0);
  EXPECT_EQ(title_.stageCursor.enabled[2], 1);
  Tap(title_, kDown);
  EXPECT_EQ(title_.stageCursor.cursor, 2);
  g_gameStatus.bombs = 0;
  Tap(title_, kA);
  EXPECT_EQ(g_gameStatus.stage, 3);
  EXPECT_EQ(g_gameStatus.bombs, 3);
  EXPECT_EQ(title_.pendingSceneId, kSceneStage);
}

TEST_F(TitleTest, ExitWaitsNinetyFramesAndFreezesThePages) {
  SkipIntro();
  Taps(title_, {kDown, kDown, kDown});
  ASSERT_EQ(Frame(title_, kA), 0);  // play records
  ASSERT_EQ(title_.pendingSceneId, kSceneRecord);
  EXPECT_EQ(g_gameStatus.playMode, kPlayNone);
  int frames = 0;
  int r = 0;
  while (r == 0 && frames < 200) {
    // Input during the exit is ignored.
    r = Frame(title_, frames % 2 ? kC | kUp : 0);
    ++frames;
  }
  EXPECT_EQ(r, kSceneRecord);
  EXPECT_EQ(frames, 90);
  EXPECT_EQ(title_.pendingFrames, 90);
  EXPECT_EQ(title_.mainCursor.cursor, 3);
  EXPECT_EQ(title_.page, Scene_Title::kPageMain);
  EXPECT_TRUE(title_.Finalize());
}

TEST_F(TitleTest, InitializeResetsTheGameAndClearsStageFiles) {
  g_gameStatus.scoreLow = 1234;
  g_gameStatus.playMode = kPlayReplay;
  g_gameStatus.difficulty = 4;
  g_gameStatus.character = 1;
  g_gameStatus.replaySlot = 7;
  g_gameStatus.seed = 99;
  g_gameStatus.lives = 0;
  g_gameStatus.stage = 3;
  g_spellData.attempts[5] = 3;
  for (int n = 1; n <= 3; ++n) {
    qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(n) + "_ini"), "x");
    qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(n) + "_pry"), "x");
  }
  Scene_Title again;
  ASSERT_TRUE(again.Initialize(true));
  EXPECT_EQ(again.frameSkip, 1);
  EXPECT_EQ(g_gameStatus.scoreLow, 0);
  EXPECT_EQ(g_gameStatus.playMode, kPlayStory);
  EXPECT_EQ(g_gameStatus.difficulty, 2);
  EXPECT_EQ(g_gameStatus.character, 0);
  EXPECT_EQ(g_gameStatus.replaySlot, 0);
  EXPECT_EQ(g_gameStatus.seed, 0u);
  EXPECT_EQ(g_gameStatus.lives, 3);
  EXPECT_EQ(g_gameStatus.stage, 1);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_FALSE(fs::exists(dir_ / "dat" / ("stage" + std::to_string(n) + "_ini")));
    EXPECT_FALSE(fs::exists(dir_ / "dat" / ("stage" + std::to_string(n) + "_pry")));
  }
  // The spell results in memory reach the file.
  const std::string results = qmtest::ReadFile(dir_ / "dat" / "spellresult.dat");
  ASSERT_EQ(results.size(), 1364u);
  EXPECT_EQ(static_cast<unsigned char>(results[4 + 5 * 4]), 3);

  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  // "タイトル画面へ遷移しました。"
  EXPECT_NE(log.find("\x83^\x83" "C\x83g\x83\x8B\x89\xE6\x96\xCA\x82\xD6\x91J\x88\xDA\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\n"),
            std::string::npos);
  ASSERT_TRUE(again.Finalize());
  // "タイトル画面を終了しました。"
  EXPECT_NE(qmtest::ReadFile(dir_ / "Log.txt")
                .find("\x83^\x83" "C\x83g\x83\x8B\x89\xE6\x96\xCA\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\n"),
            std::string::npos);
}

// After the reset has removed every stage file, the title saves the spell
// results and then removes stages 1 to 3 again. The second removal is seen
// with the results file as a link into a stage file's name: the save makes
// that file, and only a removal after the save takes it. The game's other
// files in dat (scripts, dialogue, scores) are never touched.
TEST_F(TitleTest, AfterTheResultsSaveStageFilesOneToThreeGoAndNothingElse) {
  const std::vector<std::string> kept = {"stage1.dat", "stage2.dat", "stage3.dat", "story11.dat", "score.dat"};
  for (const std::string& name : kept) qmtest::WriteFile(dir_ / "dat" / name, "x");
  for (int n = 0; n <= 9; ++n) {
    for (const char* kind : {"_ini", "_pry"}) {
      const std::string name = "stage" + std::to_string(n) + kind;
      SCOPED_TRACE(name);
      fs::remove(dir_ / "dat" / "spellresult.dat");
      fs::create_symlink(name, dir_ / "dat" / "spellresult.dat");
      Scene_Title again;
      ASSERT_TRUE(again.Initialize(false));
      if (n >= 1 && n <= 3) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "dat" / name)));
      } else {
        EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / name).size(), 1364u);  // the results, saved through the link
      }
      EXPECT_TRUE(fs::is_symlink(dir_ / "dat" / "spellresult.dat"));
      for (const std::string& other : kept) EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / other), "x") << other;
      ASSERT_TRUE(again.Finalize());
    }
  }
}

TEST_F(TitleTest, EveryPageDrawsThroughItsFades) {
  // Drawing with the tables empty must be harmless on every page and fade.
  g_scoreData.practiceAvailable[1] = 1;
  g_scoreData.practice[0][2][0].scoreHigh = 1;
  g_scoreData.practice[0][2][1].scoreLow = -5;
  Idle(title_, 90);
  SkipIntro();
  for (int m : {kDown, kA, kA, kA, kDown, kC, kC, kC, kUp, kUp, kUp, kA, kDown, kDown, kDown, kA, kDown, kUp, kA})
    Tap(title_, m);
  EXPECT_EQ(title_.page, Scene_Title::kPageOptions);
  Idle(title_, 12);
}

}  // namespace
