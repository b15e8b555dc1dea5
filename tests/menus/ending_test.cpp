#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/fs_faults.h"
#include "frame/sound_table.h"
#include "menu_fixture.h"
#include "menus/scene_ending.h"
#include "menus/scene_result.h"
#include "texts.h"

using namespace menutest;

namespace {

// Code page 932 "あ": two bytes a character, as the ending types them.
const std::string kA2 = qmtest::Cp932("あ");

std::string Chars(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kA2;
  return s;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

class EndingTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    // Step 1 of the first character: five story lines (2 characters; 3 and a
    // '_'; 1; 1; 1 as the step's last) beside four credit lines (heading, a
    // small line, a line, the last line). Step 2 opens with a long line.
    WriteStory(1, Lines({Chars(2), Chars(3) + "_", Chars(1), Chars(1), Chars(1), Chars(20)}));
    WriteStory(2, Lines({"second"}));
    WriteCredits(Lines({"Heading", "_small", "line", "last", "next"}));
  }
  void TearDown() override {
    g_soundTable.bgm[bgm::kEnding].handle = 0;
    MenuSceneTest::TearDown();
  }
  void WriteStory(int n, const std::string& text) {
    qmtest::WriteFile(dir_ / "dat" / ("ending_story" + std::to_string(n) + ".dat"), text);
  }
  void WriteCredits(const std::string& text) { qmtest::WriteFile(dir_ / "dat" / "ending_credit.dat", text); }
  // Initialises and skips the opening picture.
  void StartAtStep1() {
    ASSERT_TRUE(ending_.Initialize(false));
    ASSERT_EQ(ending_.step, 0);
    ending_.NextStep();
    ASSERT_EQ(ending_.step, 1);
  }
  std::string Log() { return qmtest::ReadFile(dir_ / "Log.txt"); }
  Scene_Ending ending_;
};

// The ending's text opened while a cause that passes stands in the way: read
// once it passed; when it outlasts the moment, not read, and the log says why.
TEST_F(EndingTest, TextIsReadOnceThePassingCauseIsGone) {
  struct Text {
    char slots[ending::kMaxLines][ending::kSlotBytes];
  };
  const auto text = std::make_unique<Text>();
  for (const int error : {EWOULDBLOCK, EMFILE, ENFILE, ENOMEM, EINTR}) {
    SCOPED_TRACE(std::strerror(error));
    qmtest::Faults faults;
    qmtest::RefuseReadingNamed("ending_credit.dat", error, 1);
    EXPECT_TRUE(LoadEndingText("dat\\ending_credit.dat", text->slots));
    EXPECT_STREQ(text->slots[0], "Heading");
  }
  {
    qmtest::Faults faults;
    qmtest::RefuseReadingNamed("ending_credit.dat", ENOMEM, -1);
    EXPECT_FALSE(LoadEndingText("dat\\ending_credit.dat", text->slots));
  }
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("ending_credit.dat") + txt::LogCantReadNow + txt::LogNoMemoryLeft), std::string::npos)
      << log;
}

TEST_F(EndingTest, StoryAndCreditTimingsOfAStep) {
  StartAtStep1();
  EXPECT_EQ(ending_.kind, ending::kKindStoryCredits);
  EXPECT_EQ(ending_.storyFirst, 0);
  EXPECT_EQ(ending_.storyLineCount, 5);
  EXPECT_EQ(ending_.creditLineCount, 4);
  std::vector<int> lineAt, creditAt;
  int doneAt = 0, nextStepAt = 0;
  bool creditsDoneAtFade = false;
  int visibleAt30 = -1, visibleAt31 = -1;
  for (int t = 1; nextStepAt == 0 && t < 1000; ++t) {
    const int line = ending_.currentLine;
    const int credit = ending_.creditLine;
    Frame(ending_, 0);
    if (ending_.step != 1) {
      nextStepAt = t;
      break;
    }
    if (ending_.currentLine != line) lineAt.push_back(t);
    if (ending_.creditLine != credit) creditAt.push_back(t);
    if (doneAt == 0 && ending_.fadeOut != 0) {
      doneAt = t;
      creditsDoneAtFade = ending_.creditsDone;
    }
    if (doneAt != 0 && t == doneAt + 30) visibleAt30 = ending_.StoryVisible();
    if (doneAt != 0 && t == doneAt + 31) visibleAt31 = ending_.StoryVisible();
  }
  // Typing: 2 characters done on frame 9, pause 90; 3 characters and a '_',
  // pause 10; 1 character, pause 90 (twice); the last line, pause 150. Each
  // pause's remainder carries into the next line's typing.
  EXPECT_EQ(lineAt, (std::vector<int>{100, 122, 218, 314, 470}));
  // Credits: 40 frames to the heading, 120 after it, 105 after the small line,
  // 80 after a line, 120 after the last.
  EXPECT_EQ(creditAt, (std::vector<int>{41, 161, 266, 346, 466}));
  // The end fade starts with both done, on the story's last frame, and the
  // next step begins 60 frames later.
  EXPECT_EQ(doneAt, 470);
  EXPECT_TRUE(creditsDoneAtFade);
  EXPECT_EQ(nextStepAt, 530);
  EXPECT_EQ(visibleAt30, 1);
  EXPECT_EQ(visibleAt31, 0);
  EXPECT_EQ(ending_.step, 2);
  EXPECT_EQ(ending_.storyFirst, 5);
  EXPECT_EQ(ending_.creditFirst, 4);
}

TEST_F(EndingTest, HoldingTheExShotButtonRunsEveryTimer21TimesFaster) {
  ASSERT_TRUE(ending_.Initialize(false));
  // The 480-frame opening picture.
  int frames = 0;
  while (ending_.step == 0) {
    Frame(ending_, kX);
    ++frames;
  }
  EXPECT_EQ(frames, 23);  // 21 · 23 = 483

  // Step 1 typed, credited and faded in a few frames.
  frames = 0;
  bool faded = false;
  while (ending_.step == 1) {
    Frame(ending_, kX);
    ++frames;
    if (ending_.fadeOut != 0 && !faded) {
      faded = true;
      EXPECT_EQ(ending_.fadeOut, 60);
      Frame(ending_, kX);
      EXPECT_EQ(ending_.fadeOut, 39);
      Frame(ending_, kX);
      EXPECT_EQ(ending_.fadeOut, 18);
      Frame(ending_, kX);
      frames += 3;
    }
  }
  EXPECT_TRUE(faded);
  EXPECT_EQ(ending_.step, 2);
  EXPECT_LT(frames, 40);

  // Step 2's long first line: 7 characters a held frame, 1 every 3 frames
  // as soon as the button is let go.
  Frame(ending_, kX);
  EXPECT_EQ(ending_.typedChars, 7);
  Frame(ending_, kX);
  EXPECT_EQ(ending_.typedChars, 14);
  Idle(ending_, 2);
  EXPECT_EQ(ending_.typedChars, 14);
  Idle(ending_, 1);
  EXPECT_EQ(ending_.typedChars, 15);
}

TEST_F(EndingTest, TheSecondCharacterReadsStoryTwoWithItsOwnStepTable) {
  g_gameStatus.character = 1;
  StartAtStep1();
  EXPECT_STREQ(ending_.storyText[0], "second");
  EXPECT_EQ(ending_.storyLineCount, 4);
  // Step 16 is story only: no credits to wait for.
  while (ending_.step < 16) ending_.NextStep();
  EXPECT_EQ(ending_.kind, ending::kKindStoryOnly);
  EXPECT_EQ(ending_.storyLineCount, 5);
  EXPECT_EQ(ending_.creditLineCount, 0);
  EXPECT_TRUE(ending_.creditsDone);
  EXPECT_EQ(ending_.storyFirst, 61);
  EXPECT_EQ(ending_.creditFirst, 46);
}

TEST_F(EndingTest, MusicStartsOnTheThirdFrameAndStopsWithTheScene) {
  std::filesystem::create_directories(dir_ / "audio");
  std::filesystem::copy_file(std::filesystem::path(QM_RUN_DIR) / "audio" / "ending.wav", dir_ / "audio" / "ending.wav");
  const int music = LoadSoundFile("audio\\ending.wav", 3, -1);
  ASSERT_GE(music, 0);
  g_soundTable.bgm[bgm::kEnding].handle = music;
  ASSERT_TRUE(ending_.Initialize(false));
  Idle(ending_, 2);
  EXPECT_EQ(IsSoundPlaying(music), 0);
  Idle(ending_, 1);
  EXPECT_EQ(IsSoundPlaying(music), 1);
  EXPECT_TRUE(ending_.Finalize());
  EXPECT_EQ(IsSoundPlaying(music), 0);
}

TEST_F(EndingTest, MissingFilesFailTheSceneWithTheirLogLine) {
  std::filesystem::remove(dir_ / "dat" / "ending_credit.dat");
  EXPECT_FALSE(ending_.Initialize(false));
  EXPECT_NE(Log().find(txt::LogEndingStoryLoaded), std::string::npos);
  EXPECT_NE(Log().find(txt::LogCreditFailed), std::string::npos);
  g_gameStatus.character = 1;
  std::filesystem::remove(dir_ / "dat" / "ending_story2.dat");
  EXPECT_FALSE(ending_.Initialize(false));
  EXPECT_NE(Log().find(txt::LogEndingStoryFailed), std::string::npos);
}

TEST_F(EndingTest, LinesStayInTheirSlots) {
  // A 70-character line and one that an ASCII byte puts off the character
  // boundary: each is cut within its own slot, and the next line keeps the next slot.
  std::string offBoundary = "x";
  offBoundary += Chars(70);
  WriteStory(1, Lines({Chars(70), offBoundary, "third"}));
  std::memset(ending_.storyText, 'z', sizeof ending_.storyText);
  ASSERT_TRUE(ending_.LoadStory("dat\\ending_story1.dat"));
  EXPECT_EQ(std::string(ending_.storyText[0]), Chars(63));
  offBoundary.resize(1 + 2 * 62);
  EXPECT_EQ(std::string(ending_.storyText[1]), offBoundary);
  EXPECT_STREQ(ending_.storyText[2], "third");
  // Slots past the file hold nothing from before.
  for (int i = 3; i < ending::kMaxLines; ++i) EXPECT_STREQ(ending_.storyText[i], "") << i;
  // Lines past the slots read as empty.
  EXPECT_STREQ(ending_.StoryLine(ending::kMaxLines), "");
  EXPECT_STREQ(ending_.CreditLine(-1), "");

  // A file of 105 lines fills the 100 slots.
  std::vector<std::string> many;
  for (int i = 0; i < 105; ++i) many.push_back(std::to_string(i));
  WriteCredits(Lines(many));
  ASSERT_TRUE(ending_.LoadCredit());
  EXPECT_STREQ(ending_.creditText[99], "99");
}

TEST_F(EndingTest, AShortFilePlaysThroughOnEmptyLines) {
  WriteStory(1, Lines({Chars(1)}));
  WriteCredits(Lines({"only"}));
  ASSERT_TRUE(ending_.Initialize(false));
  int r = 0;
  int frames = 0;
  while (r == 0 && frames < 20000) {
    r = Frame(ending_, kX);
    ++frames;
  }
  EXPECT_EQ(r, kSceneResult);
  EXPECT_EQ(ending_.step, 19);
  EXPECT_EQ(ending_.pendingFrames, 120);
  EXPECT_TRUE(ending_.Finalize());
  EXPECT_NE(Log().find(txt::LogEndingFinished), std::string::npos);
}

// A clock that moves only when the loop waits; between frames it sets the
// pad for the next one: decide and the ex-shot button on every other frame.
class ScriptedPlatform : public FramePlatform {
 public:
  std::int32_t now = 1000;
  int frames = 0;
  std::int32_t Now() override { return now; }
  void Wait(std::int32_t ms) override { now += ms; }
  int PumpMessages() override {
    ++frames;
    KitInjectPadState(frames % 2 == 1 ? kA | kX : 0);
    return frames > 40000 ? 1 : 0;
  }
};

class EndingLoopTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    qmtest::CopyRunData(dir_);
    SetFramePlatform(&platform_);
    ClearSceneFactories();
  }
  void TearDown() override {
    ClearSceneFactories();
    SetFramePlatform(nullptr);
    MenuSceneTest::TearDown();
  }
  ScriptedPlatform platform_;
};

TEST_F(EndingLoopTest, ClearingStageThreeRunsTheEndingThenTheResult) {
  // What the play scene leaves after the third stage of a story game.
  g_gameStatus.playMode = kPlayStory;
  g_gameStatus.character = 0;
  g_gameStatus.difficulty = 2;
  g_gameStatus.scoreHigh = 0;
  g_gameStatus.scoreLow = 2000000;
  g_gameStatus.stage = 3;
  g_gameStatus.NextStage();
  ASSERT_EQ(g_gameStatus.stage, 4);
  KitInjectPadState(0);
  // As the program's scene list has them (the program isn't linked into tests).
  RegisterScene<Scene_Result>(kSceneResult);
  RegisterScene<Scene_Ending>(kSceneEnding);
  // The replay scene isn't in the list: the loop ends there as for an unknown id.
  EXPECT_EQ(RunSceneLoop(kSceneEnding), -1);
  EXPECT_LT(platform_.frames, 40000);

  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  for (const char* line : {txt::LogEndingEntered, txt::LogEndingStoryLoaded, txt::LogCreditLoaded,
                           txt::LogEndingReady, txt::LogEndingFinished})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // The name: eight A's, decided on the blank glyph.
  ScoreData saved;
  ASSERT_TRUE(saved.Load());
  const ScoreEntry& entry = saved.ranking[0][2][0];
  EXPECT_EQ(entry.scoreLow, 2000000);
  EXPECT_EQ(entry.stage, 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(entry.name[i], 1u) << i;
  EXPECT_EQ(saved.ranking[0][2][1].scoreLow, 1000000);
}

}  // namespace
