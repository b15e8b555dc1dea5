// The real program in a real window: start it, reach the title, quit with the
// keys a player uses. Needs an X display (test.sh runs ctest under xvfb-run),
// the built program and its data, and xdotool; skips when any is missing.
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "e2e/window_driver.h"

using namespace std::chrono_literals;

namespace {

class TitleEndToEnd : public e2e::GameWindowTest {};

TEST_F(TitleEndToEnd, StartReachTitleAndQuitWithPlayerKeys) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;

  PrepareRunFolder("e2e_title");
  Launch();

  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log() << RunState();
  ASSERT_TRUE(FindWindow(30s)) << "no window of the program found" << RunState();

  int status = 0;
  ASSERT_TRUE(QuitFromTitle(&status, 60s)) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string text = Log();
  const std::string sceneInit = QM_LOG_TEXT(LogSceneInitialize);
  const std::string sceneRun = QM_LOG_TEXT(LogSceneRun);
  const std::string sceneFinish = QM_LOG_TEXT(LogSceneFinalize);
  const std::string sceneDone = QM_LOG_TEXT(LogSceneCompleted);
  for (const std::string& line :
       {sceneInit, sceneRun, titleEntered, sceneFinish, QM_LOG_TEXT(LogTitleFinished), sceneDone})
    EXPECT_NE(text.find(line), std::string::npos) << "missing log line";
  // The scene loop's lines come in their order for the title's pass.
  const auto init = text.find(sceneInit);
  const auto run = text.find(sceneRun);
  const auto finish = text.find(sceneFinish);
  const auto done = text.find(sceneDone);
  EXPECT_LT(init, run);
  EXPECT_LT(run, finish);
  EXPECT_LT(finish, done);
}

}  // namespace
