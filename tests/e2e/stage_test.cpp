// The real program in a real window plays stage 1: from the title a story
// game is chosen with the player's keys (Normal, Sabel), the stage plays for
// some seconds with shot held and the ship moving, the pause menu leads back
// to the title, and the program quits from there. Needs an X display (test.sh
// runs ctest under xvfb-run), the built program and its data, and xdotool;
// skips when any is missing.
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/test_env.h"
#include "e2e/window_driver.h"
#include "frame/score_data.h"

using namespace std::chrono_literals;

namespace {

class StageEndToEnd : public e2e::GameWindowTest {};

TEST_F(StageEndToEnd, StoryGameFromTheTitlePlaysStageOneAndPausesBackToTheTitle) {
  if (const std::string why = MissingForWindowRun("dat/stage1.dat"); !why.empty()) GTEST_SKIP() << why;

  PrepareRunFolder("e2e_stage");
  Launch();

  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  const std::string titleLeft = QM_LOG_TEXT(LogTitleFinished);
  const std::string stageEntered = QM_LOG_TEXT(StageEntered);
  const std::string stageLeft = QM_LOG_TEXT(StageLeft);
  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log() << RunState();

  ASSERT_TRUE(FindWindow(30s)) << "no window of the program found" << RunState();

  // Z ends the intro; Z on "story"; two down to Normal, Z; right to Sabel, Z.
  Tap("z");
  Taps({"z", "Down", "Down", "z", "Right", "z"});
  ASSERT_TRUE(WaitForLog(stageEntered, 1, 60s)) << "the play scene was not entered; log:\n" << Log();

  // Some seconds of play.
  PlayWeaving(4, 700ms);
  int status = 0;
  ASSERT_FALSE(Reaped(&status)) << "the program ended during play; log:\n" << Log();
  EXPECT_EQ(Log().find(stageLeft), std::string::npos) << "the stage ended by itself";

  PauseBackToTitle();
  ASSERT_TRUE(WaitForLog(titleEntered, 2, 60s)) << "the title was not reached again; log:\n" << Log();

  ASSERT_TRUE(QuitFromTitle(&status, 60s)) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The passes through the scenes, in their order.
  const std::string log = Log();
  const auto title1 = log.find(titleEntered);
  const auto stageIn = log.find(stageEntered);
  const auto stageOut = log.find(stageLeft);
  const auto title2 = log.find(titleEntered, title1 + 1);
  const auto titleOut = log.rfind(titleLeft);
  ASSERT_NE(stageIn, std::string::npos);
  ASSERT_NE(stageOut, std::string::npos);
  ASSERT_NE(title2, std::string::npos);
  EXPECT_LT(title1, stageIn);
  EXPECT_LT(stageIn, stageOut);
  EXPECT_LT(stageOut, title2);
  EXPECT_LT(title2, titleOut);
  // One stage only: the pause menu, not the end of the stage, left it.
  EXPECT_EQ(log.find(stageEntered, stageIn + 1), std::string::npos);
}

TEST_F(StageEndToEnd, PracticeOfStageTwoFromTheTitleStartsTheStageAndPausesBackToTheTitle) {
  if (const std::string why = MissingForWindowRun("dat/stage2.dat"); !why.empty()) GTEST_SKIP() << why;

  PrepareRunFolder("e2e_stage2");
  // A score file in which stage 2 has been reached, so the practice page offers it.
  ScoreData scores;
  scores.practiceAvailable[1] = 1;
  const ScoreData::Bytes bytes = scores.ToBytes();
  qmtest::WriteFile(dir_ / "dat" / "score.dat", std::string(bytes.begin(), bytes.end()));
  // Without stage 1's script only stage 2 can start: a wrong choice would fail the scene.
  std::filesystem::remove(dir_ / "dat" / "stage1.dat");
  Launch();

  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  const std::string stageEntered = QM_LOG_TEXT(StageEntered);
  const std::string stageLeft = QM_LOG_TEXT(StageLeft);
  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log() << RunState();
  ASSERT_TRUE(FindWindow(30s)) << "no window of the program found" << RunState();

  // Z ends the intro; down to "practice", Z; Easy, Z; Kestra, Z; down to stage 2, Z.
  Tap("z");
  Taps({"Down", "z", "z", "z", "Down", "z"});
  ASSERT_TRUE(WaitForLog(stageEntered, 1, 60s)) << "the play scene was not entered; log:\n" << Log();

  // Past the stage's title and into its first fairies.
  PlayWeaving(10, 600ms);
  int status = 0;
  ASSERT_FALSE(Reaped(&status)) << "the program ended during stage 2; log:\n" << Log();
  EXPECT_EQ(Log().find(stageLeft), std::string::npos) << "the stage ended by itself";

  PauseBackToTitle();
  ASSERT_TRUE(WaitForLog(titleEntered, 2, 60s)) << "the title was not reached again; log:\n" << Log();
  ASSERT_TRUE(QuitFromTitle(&status, 60s)) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(e2e::CountOf(Log(), stageEntered), 1);
  EXPECT_EQ(e2e::CountOf(Log(), stageLeft), 1);
}

}  // namespace
