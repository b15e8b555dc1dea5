// The real program in a real window plays stage 1: from the title a story
// game is chosen with the player's keys (Normal, Sabel), the stage plays for
// some seconds with shot held and the ship moving, the pause menu leads back
// to the title, and the program quits from there. Needs an X display (test.sh
// runs ctest under xvfb-run), the built program and its data, and xdotool;
// skips when any is missing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/test_env.h"
#include "texts.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A log text without its line end, as it stands inside a line of Log.txt.
std::string LogText(const char* text, std::size_t length) {
  std::string s(text, length);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
#define QM_LOG_TEXT(name) LogText(txt::name, txt::Length(txt::name))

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

void Xdotool(const std::string& args) { std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

class StageEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& key : held_) Xdotool("keyup " + key);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  bool Reaped(int* status) {
    if (child_ <= 0) return false;
    if (waitpid(child_, status, WNOHANG) == child_) {
      child_ = -1;
      return true;
    }
    return false;
  }

  std::string Log() const {
    const fs::path log = dir_ / "Log.txt";
    return fs::exists(log) ? qmtest::ReadFile(log) : std::string();
  }

  // Waits until the log holds `text` `count` times; false when the program
  // ended or the time ran out first.
  bool WaitForLog(const std::string& text, int count, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (Reaped(&status)) return false;
      const std::string log = Log();
      int found = 0;
      for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
      if (found >= count) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  void Focus() { Xdotool("windowfocus --sync " + std::to_string(window_)); }
  // Holds a key long enough for several frames, so the once-per-frame pad read
  // sees it, then lets go and leaves the menus time to move.
  void Tap(const std::string& key) {
    Focus();
    Xdotool("keydown " + key);
    std::this_thread::sleep_for(120ms);
    Xdotool("keyup " + key);
    std::this_thread::sleep_for(250ms);
  }
  void Down(const std::string& key) {
    Focus();
    Xdotool("keydown " + key);
    held_.push_back(key);
  }
  void Up(const std::string& key) {
    Xdotool("keyup " + key);
    std::erase(held_, key);
  }

  pid_t child_ = -1;
  long window_ = 0;
  fs::path dir_;
  std::vector<std::string> held_;
};

TEST_F(StageEndToEnd, StoryGameFromTheTitlePlaysStageOneAndPausesBackToTheTitle) {
  const char* display = std::getenv("DISPLAY");
  const fs::path program = fs::path(QM_RUN_DIR) / "quellmoor";
  if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
  if (!fs::exists(program)) GTEST_SKIP() << "program not built: " << program;
  if (!fs::exists(fs::path(QM_RUN_DIR) / "dat" / "stage1.dat")) GTEST_SKIP() << "run data not built";
  if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool missing";

  dir_ = qmtest::MakeTempDir("e2e_stage");
  qmtest::CopyRunData(dir_);
  // A window of 640 x 480, no start-up question; pause is button 5 (Esc).
  qmtest::WriteFile(dir_ / "config.ini",
                    "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=false\r\n"
                    "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\n"
                    "button4=X\r\nbutton5=E\r\n");

  child_ = fork();
  ASSERT_GE(child_, 0);
  if (child_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("QM_HEADLESS");
    unsetenv("QUELLMOOR_RENDERER");
    std::freopen("stdout.txt", "w", stdout);
    std::freopen("stderr.txt", "w", stderr);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  const std::string titleLeft = QM_LOG_TEXT(LogTitleFinished);
  const std::string stageEntered = QM_LOG_TEXT(StageEntered);
  const std::string stageLeft = QM_LOG_TEXT(StageLeft);
  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log();

  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (window_ == 0 && std::chrono::steady_clock::now() < deadline) {
    window_ = std::strtol(RunCapture("xdotool search --pid " + std::to_string(child_) + " 2>/dev/null").c_str(),
                          nullptr, 10);
    if (window_ == 0) std::this_thread::sleep_for(200ms);
  }
  ASSERT_NE(window_, 0) << "no window of the program found";

  // Z ends the intro; Z on "story"; two down to Normal, Z; right to Sabel, Z.
  Tap("z");
  for (const char* key : {"z", "Down", "Down", "z", "Right", "z"}) Tap(key);
  ASSERT_TRUE(WaitForLog(stageEntered, 1, 60s)) << "the play scene was not entered; log:\n" << Log();

  // Some seconds of play: shot held, the ship weaving left and right.
  Down("z");
  for (int i = 0; i < 4; ++i) {
    const char* way = i % 2 == 0 ? "Left" : "Right";
    Down(way);
    std::this_thread::sleep_for(700ms);
    Up(way);
  }
  Up("z");
  int status = 0;
  ASSERT_FALSE(Reaped(&status)) << "the program ended during play; log:\n" << Log();
  EXPECT_EQ(Log().find(stageLeft), std::string::npos) << "the stage ended by itself";

  // Pause (Esc); down twice to "タイトルに戻る", Z; the question starts on
  // "いいえ": down to "はい", Z.
  for (const char* key : {"Escape", "Down", "Down", "z", "Down", "z"}) Tap(key);
  ASSERT_TRUE(WaitForLog(titleEntered, 2, 60s)) << "the title was not reached again; log:\n" << Log();

  // Z ends the intro, then cancel moves to the quit item and quits.
  Tap("z");
  bool ended = false;
  const auto quitBy = std::chrono::steady_clock::now() + 60s;
  while (!ended && std::chrono::steady_clock::now() < quitBy) {
    Tap("c");
    for (int i = 0; i < 10 && !ended; ++i) {
      ended = Reaped(&status);
      if (!ended) std::this_thread::sleep_for(100ms);
    }
  }
  ASSERT_TRUE(ended) << "the program did not quit";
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

}  // namespace
