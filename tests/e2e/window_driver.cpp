/*
 * Runs the built game as a child process for window tests and watches it from outside. Launch
 * forks into the folder that PrepareRunFolder made, so dir_ must be set first, and HideFonts or
 * Preload only count when called before Launch. Reaped is the one place that collects the child:
 * it clears child_ and keeps the exit status for RunState. FindWindow must find window_ before the
 * key helpers, because Focus targets it. TearDown lets go of every key that Down recorded in
 * held_, kills a child that still runs and deletes the folder.
 */
#include "e2e/window_driver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/test_env.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {

namespace {

// `command -v` exits with status 0 only when the name resolves, and its output is thrown away.
bool HaveTool(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// xdotool's exit status is not checked, so a key or focus command that fails goes unnoticed here.
void Xdotool(const std::string& args) { std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

fs::path Program() { return fs::path(QM_RUN_DIR) / "quellmoor"; }

}  // namespace

// Reads the pipe in chunks of up to 255 characters until end of file; gives an empty string when
// popen fails, and the command's exit status is not looked at.
std::string RunCapture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::string LogText(const char* text, std::size_t length) {
  std::string s(text, length);
  // Removes only one trailing newline, so the text matches a log line no matter what follows it.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

int CountOf(const std::string& log, const std::string& text) {
  int found = 0;
  // The next search starts at at + 1, so overlapping matches count: "aa" in "aaa" gives 2.
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
  return found;
}

void GameWindowTest::TearDown() {
  // Keys are let go first, so a key left down by a failed test does not stay pressed on the
  // display for later tests.
  for (const std::string& key : held_) Xdotool("keyup " + key);
  if (child_ > 0) {
    // SIGKILL goes to the child alone, not to its process group; waitpid then collects it.
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  std::error_code ec;
  // The error_code form makes a failed removal quiet instead of throwing inside TearDown.
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string GameWindowTest::MissingForWindowRun(const fs::path& needed) {
  const char* display = std::getenv("DISPLAY");
  // The checks run in this order, and the first thing missing is the reason given.
  if (!display || !*display) return "no DISPLAY";
  if (!fs::exists(Program())) return "program not built: " + Program().string();
  if (!fs::exists(fs::path(QM_RUN_DIR) / needed)) return "run data not built";
  if (!HaveTool("xdotool")) return "xdotool missing";
  return {};
}

void GameWindowTest::PrepareRunFolder(const std::string& tag) {
  dir_ = qmtest::MakeTempDir(tag);
  qmtest::CopyRunData(dir_);
  // Each line ends in CR LF.
  qmtest::WriteFile(dir_ / "config.ini",
                    "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=false\r\n"
                    "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\n"
                    "button4=X\r\nbutton5=E\r\n");
}

void GameWindowTest::HideFonts() {
  fontConfig_ = dir_ / "no-fonts.conf";
  // Launch passes this file through FONTCONFIG_FILE only when fontConfig_ is set, so the call must
  // come before Launch.
  qmtest::WriteFile(fontConfig_, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
}

void GameWindowTest::Launch() {
  const std::string program = Program().string();
  // A program built with the address checker wants its runtime loaded before
  // a preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Appended to any ASAN_OPTIONS already set; the child uses it only when a preload is given.
  const std::string asanOptions = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  child_ = fork();
  ASSERT_GE(child_, 0);
  if (child_ == 0) {
    // Exit codes 126 (no chdir) and 127 (exec failed) set these startup failures apart in
    // RunState's exit status.
    if (chdir(dir_.c_str()) != 0) _exit(126);
    setpgid(0, 0);  // a job of its own, as a shell starts it
    // The test environment asks for headless runs; this one wants the window.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("QM_HEADLESS");
    unsetenv("QUELLMOOR_RENDERER");
    if (!fontConfig_.empty()) setenv("FONTCONFIG_FILE", fontConfig_.c_str(), 1);
    if (!preload_.empty()) {
      setenv("LD_PRELOAD", preload_.c_str(), 1);
      setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    }
    // The paths are relative, so both files land in the run folder after the chdir.
    std::freopen("stdout.txt", "w", stdout);
    std::freopen("stderr.txt", "w", stderr);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Parent and child both call setpgid, so the group exists whichever one runs first.
  setpgid(child_, child_);  // either side may come first
}

bool GameWindowTest::Reaped(int* status) {
  if (child_ <= 0) return false;
  // WNOHANG returns at once. After the child is collected, child_ becomes -1, so TearDown does not
  // kill a reused pid, and the status stays for RunState. `status` must not be null.
  if (waitpid(child_, status, WNOHANG) == child_) {
    child_ = -1;
    ended_ = true;
    endStatus_ = *status;
    return true;
  }
  return false;
}

bool GameWindowTest::EndsWithin(int* status, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Checks every 50 ms; the last wait can run up to one sleep past the limit.
  while (!Reaped(status)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string GameWindowTest::RunState() {
  int status = 0;
  // Collects a child that has just ended, so the message gives its real state.
  Reaped(&status);
  std::string state = "\n";
  if (!ended_) {
    state += "the program still runs";
  } else if (WIFEXITED(endStatus_)) {
    state += "the program ended with exit status " + std::to_string(WEXITSTATUS(endStatus_));
  } else if (WIFSIGNALED(endStatus_)) {
    state += "the program was ended by signal " + std::to_string(WTERMSIG(endStatus_));
  }
  const fs::path err = dir_ / "stderr.txt";
  std::string text = fs::exists(err) ? qmtest::ReadFile(err) : std::string();
  constexpr std::size_t kTail = 4000;
  // Only the last 4000 characters are kept, with "..." in front, so the failure message stays
  // short.
  if (text.size() > kTail) text = "..." + text.substr(text.size() - kTail);
  return state + "; its standard error:\n" + text;
}

std::string GameWindowTest::Log() const {
  const fs::path log = dir_ / "Log.txt";
  return fs::exists(log) ? qmtest::ReadFile(log) : std::string();
}

bool GameWindowTest::WaitForLog(const std::string& text, int count, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // A program that has ended makes this return false at once, even when its log already holds
    // the text.
    if (Reaped(&status)) return false;
    // The whole Log.txt is read again on every 100 ms check.
    if (CountOf(Log(), text) >= count) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

bool GameWindowTest::FindWindow(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (window_ == 0 && std::chrono::steady_clock::now() < deadline) {
    // strtol reads only the first window id when xdotool prints several, and gives 0 for empty
    // output. A window_ that is already set skips the search.
    window_ = std::strtol(RunCapture("xdotool search --pid " + std::to_string(child_) + " 2>/dev/null").c_str(),
                          nullptr, 10);
    if (window_ == 0) std::this_thread::sleep_for(200ms);
  }
  return window_ != 0;
}

// --sync waits until the window really has focus, so the keys that follow reach it.
void GameWindowTest::Focus() { Xdotool("windowfocus --sync " + std::to_string(window_)); }

void GameWindowTest::Tap(const std::string& key) {
  Focus();
  Xdotool("keydown " + key);
  std::this_thread::sleep_for(120ms);
  Xdotool("keyup " + key);
  std::this_thread::sleep_for(250ms);
}

void GameWindowTest::Taps(std::initializer_list<const char*> keys) {
  for (const char* key : keys) Tap(key);
}

void GameWindowTest::PlayWeaving(int turns, std::chrono::milliseconds each) {
  Down("z");
  for (int i = 0; i < turns; ++i) {
    // Even turns steer Left and odd turns Right; z stays held for the whole weave.
    const char* way = i % 2 == 0 ? "Left" : "Right";
    Down(way);
    std::this_thread::sleep_for(each);
    Up(way);
  }
  Up("z");
}

void GameWindowTest::PauseBackToTitle() { Taps({"Escape", "Down", "Down", "z", "Down", "z"}); }

void GameWindowTest::Down(const std::string& key) {
  Focus();
  Xdotool("keydown " + key);
  // Recorded so that TearDown can let the key go if the test stops before Up.
  held_.push_back(key);
}

void GameWindowTest::Up(const std::string& key) {
  Xdotool("keyup " + key);
  // std::erase removes every matching entry, so a key held twice is cleared at once.
  std::erase(held_, key);
}

bool GameWindowTest::QuitFromTitle(int* status, std::chrono::seconds limit) {
  Tap("z");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The deadline is checked only between rounds: one Tap of about 370 ms plus up to 1 s of
  // polling, so the wait can run past the limit by one round.
  while (std::chrono::steady_clock::now() < deadline) {
    Tap("c");
    for (int i = 0; i < 10; ++i) {
      if (Reaped(status)) return true;
      std::this_thread::sleep_for(100ms);
    }
  }
  return false;
}

}  // namespace e2e
