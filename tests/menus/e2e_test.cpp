// The real program in a real window: start it, reach the title, quit with the
// keys a player uses. Needs an X display (test.sh runs ctest under xvfb-run),
// the built program and its data, and xdotool; skips when any is missing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/test_env.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Log lines the scene loop and the title write, as the CP932 bytes Log.txt holds.
const char kTitleEntered[] =
    "\x83^\x83" "C\x83g\x83\x8B\x89\xE6\x96\xCA\x82\xD6\x91J\x88\xDA\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";  // タイトル画面へ遷移しました。
const char kTitleLeft[] =
    "\x83^\x83" "C\x83g\x83\x8B\x89\xE6\x96\xCA\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";  // タイトル画面を終了しました。
const char kSceneInit[] =
    "\x83V\x81[\x83\x93\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xDC\x82\xB7\x81" "B";  // シーンの初期化を実行します。
const char kSceneRun[] =
    "\x83V\x81[\x83\x93\x82\xCC\x93\xE0\x97" "e\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xDC\x82\xB7\x81" "B";  // シーンの内容を実行します。
const char kSceneFinish[] =
    "\x83V\x81[\x83\x93\x82\xCC\x8FI\x97\xB9\x8F\x88\x97\x9D\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xDC\x82\xB7\x81" "B";  // シーンの終了処理を実行します。
const char kSceneDone[] =
    "\x83V\x81[\x83\x93\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x8A\xAE\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";  // シーンが正しく完了しました。

bool HaveTool(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string RunCapture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Presses and releases one key with a hold long enough for several frames, so
// the once-per-frame pad read sees it.
void TapKey(long window, const char* key) {
  const std::string w = std::to_string(window);
  std::system(("xdotool windowfocus --sync " + w + " >/dev/null 2>&1").c_str());
  std::system((std::string("xdotool keydown ") + key + " >/dev/null 2>&1").c_str());
  std::this_thread::sleep_for(120ms);
  std::system((std::string("xdotool keyup ") + key + " >/dev/null 2>&1").c_str());
}

class TitleEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // Polls for the child's end; true with its status once it has ended.
  bool Reaped(int* status) {
    if (child_ <= 0) return false;
    const pid_t r = waitpid(child_, status, WNOHANG);
    if (r == child_) {
      child_ = -1;
      return true;
    }
    return false;
  }
  pid_t child_ = -1;
  fs::path dir_;
};

TEST_F(TitleEndToEnd, StartReachTitleAndQuitWithPlayerKeys) {
  const char* display = std::getenv("DISPLAY");
  const fs::path program = fs::path(QM_RUN_DIR) / "quellmoor";
  if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
  if (!fs::exists(program)) GTEST_SKIP() << "program not built: " << program;
  if (!fs::exists(fs::path(QM_RUN_DIR) / "dat")) GTEST_SKIP() << "run data not built";
  if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool missing";

  dir_ = qmtest::MakeTempDir("e2e_title");
  qmtest::CopyRunData(dir_);
  // A complete configuration: a window of 640 x 480 and no start-up question.
  qmtest::WriteFile(dir_ / "config.ini",
                    "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=false\r\n"
                    "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\n"
                    "button4=X\r\nbutton5=E\r\n");

  child_ = fork();
  ASSERT_GE(child_, 0);
  if (child_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    // The test environment asks for headless runs; this one wants the window.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("QM_HEADLESS");
    unsetenv("QUELLMOOR_RENDERER");
    std::freopen("stdout.txt", "w", stdout);
    std::freopen("stderr.txt", "w", stderr);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  int status = 0;
  const fs::path log = dir_ / "Log.txt";
  auto deadline = std::chrono::steady_clock::now() + 120s;
  bool atTitle = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Reaped(&status)) break;
    if (fs::exists(log) && qmtest::ReadFile(log).find(kTitleEntered) != std::string::npos) {
      atTitle = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(atTitle) << "the title was not reached; log:\n"
                       << (fs::exists(log) ? qmtest::ReadFile(log) : std::string("(none)"));

  long window = 0;
  deadline = std::chrono::steady_clock::now() + 30s;
  while (window == 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string ids = RunCapture("xdotool search --pid " + std::to_string(child_) + " 2>/dev/null");
    window = std::strtol(ids.c_str(), nullptr, 10);
    if (window == 0) std::this_thread::sleep_for(200ms);
  }
  ASSERT_NE(window, 0) << "no window of the program found";

  // Z ends the intro; then C (cancel) moves to the quit item and C again
  // quits. Cancel is repeated, since a cancel on a later page only steps back.
  TapKey(window, "z");
  std::this_thread::sleep_for(300ms);
  bool ended = false;
  deadline = std::chrono::steady_clock::now() + 60s;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    TapKey(window, "c");
    for (int i = 0; i < 10 && !ended; ++i) {
      ended = Reaped(&status);
      if (!ended) std::this_thread::sleep_for(100ms);
    }
  }
  ASSERT_TRUE(ended) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string text = qmtest::ReadFile(log);
  for (const char* line : {kSceneInit, kSceneRun, kTitleEntered, kSceneFinish, kTitleLeft, kSceneDone})
    EXPECT_NE(text.find(line), std::string::npos) << "missing log line";
  // The scene loop's lines come in their order for the title's pass.
  const auto init = text.find(kSceneInit);
  const auto run = text.find(kSceneRun);
  const auto finish = text.find(kSceneFinish);
  const auto done = text.find(kSceneDone);
  EXPECT_LT(init, run);
  EXPECT_LT(run, finish);
  EXPECT_LT(finish, done);
}

}  // namespace
