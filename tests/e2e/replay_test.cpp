// The real program in a real window plays a replay back: the run folder holds
// a practice replay of stage 1 (cut short so that it ends after some seconds)
// and a damaged one; "Replay" is chosen on the title with the player's keys,
// the cursor's slot is played, the playback ends by itself and comes back to
// the replay list, cancel leads to the title and the program quits from
// there. Needs an X display (test.sh runs ctest under xvfb-run), the built
// program and its data, and xdotool; skips when any is missing.
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "common/test_env.h"
#include "menus/replay_test_bytes.h"
#include "e2e/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The start of stage 1 (its titles and first wave) and then its end, at the
// frame `endAt` of the script clock.
std::string ShortStageOne(const std::string& script, int endAt) {
  constexpr std::size_t kRecord = 28;
  std::string out;
  for (std::size_t at = 0; at + kRecord <= script.size(); at += kRecord) {
    const std::uint32_t kind = replaytest::U32(script, at);
    if (kind == 0xFFFFFFFFu) break;  // the script's stop record
    if (static_cast<std::int32_t>(replaytest::U32(script, at + 4)) < endAt) out += script.substr(at, kRecord);
  }
  return out + replaytest::ScriptRecord(4, endAt, 1);
}

// A practice replay of stage 1: the shot held while the ship sweeps left and
// right in runs of a second, longer than the stage lasts.
std::string PracticeReplay() {
  replaytest::HeaderSpec h;
  h.mode = 1;
  h.stage = 1;
  constexpr int kRuns = 12;
  std::string bytes = replaytest::ReplayBytes(h, {kRuns});
  constexpr std::size_t kFirstEntry = 100 + 16 + 28;
  for (int i = 0; i < kRuns; ++i) {
    const std::size_t at = kFirstEntry + 4 * static_cast<std::size_t>(i);
    const bool left = i % 2 == 0;
    bytes[at] = static_cast<char>(16 | (left ? 4 : 8));  // shot, and left or right
    bytes[at + 1] = static_cast<char>(left ? 27 : 227);
    bytes[at + 2] = static_cast<char>(127);
    bytes[at + 3] = static_cast<char>(60);
  }
  return bytes;
}

class ReplayEndToEnd : public e2e::GameWindowTest {};

TEST_F(ReplayEndToEnd, PracticeReplayChosenFromTheTitlePlaysBackAndReturnsToTheList) {
  if (const std::string why = MissingForWindowRun("dat/stage1.dat"); !why.empty()) GTEST_SKIP() << why;

  PrepareRunFolder("e2e_replay");
  const fs::path script = dir_ / "dat" / "stage1.dat";
  qmtest::WriteFile(script, ShortStageOne(qmtest::ReadFile(script), 420));
  // Slot 1 is damaged (an unknown play mode) and cannot be chosen: the list
  // starts on slot 4.
  replaytest::HeaderSpec damaged;
  damaged.mode = 2;
  qmtest::WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", replaytest::ReplayBytes(damaged, {3, 4}));
  qmtest::WriteFile(dir_ / "rpy" / "velmor_replay04.rpy", PracticeReplay());
  Launch();

  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  const std::string titleLeft = QM_LOG_TEXT(LogTitleFinished);
  const std::string replayEntered = QM_LOG_TEXT(ReplaySceneEntered);
  const std::string replayReady = QM_LOG_TEXT(ReplaySceneReady);
  const std::string replayLeft = QM_LOG_TEXT(ReplaySceneLeft);
  const std::string stageEntered = QM_LOG_TEXT(StageEntered);
  const std::string stageLeft = QM_LOG_TEXT(StageLeft);
  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log() << RunState();
  ASSERT_TRUE(FindWindow(30s)) << "no window of the program found" << RunState();

  // Z ends the intro; two down to "Replay", Z.
  Taps({"z", "Down", "Down", "z"});
  ASSERT_TRUE(WaitForLog(replayReady, 1, 60s)) << "the replay list was not reached; log:\n" << Log();
  EXPECT_EQ(e2e::CountOf(Log(), QM_LOG_TEXT(ReplayBadMode)), 1) << "the damaged slot was not read as damaged";

  // Z plays the slot under the cursor; from then on no key is pressed.
  Tap("z");
  ASSERT_TRUE(WaitForLog(stageEntered, 1, 60s)) << "the playback did not start; log:\n" << Log();
  ASSERT_TRUE(WaitForLog(replayReady, 2, 120s)) << "the playback did not come back to the list; log:\n" << Log();
  EXPECT_EQ(Log().find(QM_LOG_TEXT(ReplayRefused)), std::string::npos) << "the replay was refused";
  EXPECT_EQ(Log().find(QM_LOG_TEXT(ReplayNoneFound)), std::string::npos);

  // In the list, cancel goes straight back to the title.
  Tap("c");
  ASSERT_TRUE(WaitForLog(titleEntered, 2, 60s)) << "the title was not reached again; log:\n" << Log();

  int status = 0;
  ASSERT_TRUE(QuitFromTitle(&status, 60s)) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The passes through the scenes, in their order: title, list, playback,
  // list, title.
  const std::string log = Log();
  const auto title1 = log.find(titleEntered);
  const auto titleOut1 = log.find(titleLeft);
  const auto list1 = log.find(replayEntered);
  const auto listOut1 = log.find(replayLeft);
  const auto stageIn = log.find(stageEntered);
  const auto stageOut = log.find(stageLeft);
  const auto list2 = log.find(replayEntered, list1 + 1);
  const auto listOut2 = log.find(replayLeft, listOut1 + 1);
  const auto title2 = log.find(titleEntered, title1 + 1);
  for (auto at : {titleOut1, list1, listOut1, stageIn, stageOut, list2, listOut2, title2})
    ASSERT_NE(at, std::string::npos) << "missing log line; log:\n" << log;
  EXPECT_LT(title1, titleOut1);
  EXPECT_LT(titleOut1, list1);
  EXPECT_LT(list1, listOut1);
  EXPECT_LT(listOut1, stageIn);
  EXPECT_LT(stageIn, stageOut);
  EXPECT_LT(stageOut, list2);
  EXPECT_LT(list2, listOut2);
  EXPECT_LT(listOut2, title2);
  // One playback, ended by the stage: no second play scene, and the list read
  // the slots again.
  EXPECT_EQ(e2e::CountOf(log, stageEntered), 1);
  EXPECT_EQ(e2e::CountOf(log, QM_LOG_TEXT(ReplayBadMode)), 2);
}

}  // namespace
