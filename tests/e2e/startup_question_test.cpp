// The start-up question in a real window: the program asks before its own
// window exists, the box takes the player's keys or a click, and the answer
// decides full screen or window. A quit (Ctrl-C, a kill) while any box waits
// ends the program as closing its window would. Needs an X display, the built
// program and its data, and xdotool; skips when any is missing.
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <ostream>
#include <sstream>
#include <stop_token>
#include <thread>
#include <tuple>
#include <vector>

#include "common/test_env.h"
#include "e2e/window_driver.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/message_box.h"

using namespace std::chrono_literals;

namespace {

struct Answer {
  const char* name;
  std::vector<std::string> keys;
  int clickedButton;  // -1: none
  bool fullScreen;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

class BoxEndToEnd : public e2e::GameWindowTest {
 protected:
  static std::string Line(const std::string& cmd) {
    std::string out = e2e::RunCapture(cmd + " 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // "W H" of the window found last.
  std::string WindowSize() const {
    const std::string out = Line("xdotool getwindowgeometry --shell " + std::to_string(window_));
    const auto value = [&out](const std::string& key) {
      const auto at = out.find(key + "=");
      if (at == std::string::npos) return std::string("?");
      const auto from = at + key.size() + 1;
      return out.substr(from, out.find('\n', from) - from);
    };
    return value("WIDTH") + " " + value("HEIGHT");
  }
  // The box over the game's own window: the newer of the program's two windows.
  bool FindBoxBesideTheGameWindow(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<long> windows;
    while (windows.size() < 2 && std::chrono::steady_clock::now() < deadline) {
      windows.clear();
      std::istringstream ids(e2e::RunCapture("xdotool search --pid " + std::to_string(child_) + " 2>/dev/null"));
      for (long id = 0; ids >> id;) windows.push_back(id);
      std::this_thread::sleep_for(200ms);
    }
    if (windows.size() != 2) return false;
    window_ = *std::max_element(windows.begin(), windows.end());
    return true;
  }
  // The message's line on standard error, as a terminal shows it.
  std::string ErrorLine(const char* caption, const char* text) const {
    std::string line = "[";
    line += kit::Cp932ToUtf8(caption, std::strlen(caption));
    line += "] ";
    line += kit::Cp932ToUtf8(text, std::strlen(text));
    line += '\n';
    return line;
  }
};

class StartupQuestionEndToEnd : public BoxEndToEnd, public ::testing::WithParamInterface<Answer> {};

TEST_P(StartupQuestionEndToEnd, TheQuestionIsAnsweredInItsWindow) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;
  const Answer& answer = GetParam();

  PrepareRunFolder(std::string("e2e_question_") + answer.name);
  // Screen type 0 asks on every start.
  qmtest::WriteFile(dir_ / "config.ini",
                    "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=0\r\nwindowSize=2\r\nskipFrame=false\r\n"
                    "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\n"
                    "button4=X\r\nbutton5=E\r\n");
  Launch();

  ASSERT_TRUE(FindWindow(60s)) << "no box shown" << RunState();
  std::this_thread::sleep_for(500ms);  // mapped and drawn
  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  EXPECT_EQ(e2e::CountOf(Log(), titleEntered), 0) << "the game went on before the answer";
  for (const std::string& key : answer.keys) Tap(key);
  if (answer.clickedButton >= 0) {
    const kit::MessageBoxView view(txt::FullScreenQuestion, MB_YESNO | MB_ICONQUESTION);
    const kit::MessageBoxView::Rect& button = view.Buttons().at(static_cast<std::size_t>(answer.clickedButton));
    e2e::RunCapture("xdotool mousemove --sync --window " + std::to_string(window_) + " " +
                    std::to_string(button.x + button.w / 2) + " " + std::to_string(button.y + button.h / 2) +
                    " click 1 2>/dev/null");
  }

  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log() << RunState();
  window_ = 0;
  ASSERT_TRUE(FindWindow(30s)) << "no window of the game found" << RunState();
  std::this_thread::sleep_for(500ms);
  if (answer.fullScreen) {
    EXPECT_EQ(WindowSize(), Line("xdotool getdisplaygeometry")) << "not full screen";
  } else {
    EXPECT_EQ(WindowSize(), "640 480");
  }

  int status = 0;
  ASSERT_TRUE(QuitFromTitle(&status, 60s)) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // A terminal user reads the question too.
  const std::string err = qmtest::ReadFile(dir_ / "stderr.txt");
  EXPECT_NE(err.find(ErrorLine(txt::StartOptionsCaption, txt::FullScreenQuestion)), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupQuestionEndToEnd,
                         ::testing::Values(Answer{"yes_by_enter", {"Return"}, -1, true},
                                           Answer{"no_by_arrow_and_z", {"Right", "z"}, -1, false},
                                           Answer{"no_by_mouse", {}, 1, false}),
                         [](const ::testing::TestParamInfo<Answer>& info) { return info.param.name; });

}  // namespace

namespace {

// A fatal box over the game's own window: a missing caution picture is
// reported after the window was made; the box waits for its key, then the
// run ends with its exit code.
TEST_F(BoxEndToEnd, AFatalBoxOverTheGameWindowWaitsForItsKey) {
  if (const std::string why = MissingForWindowRun("dat/caution.png"); !why.empty()) GTEST_SKIP() << why;
  PrepareRunFolder("e2e_fatal_box");
  std::filesystem::remove(dir_ / "dat" / "caution.png");
  Launch();

  ASSERT_TRUE(FindBoxBesideTheGameWindow(60s)) << "no box beside the game's window" << RunState();
  std::this_thread::sleep_for(1s);
  int status = 0;
  ASSERT_FALSE(Reaped(&status)) << "the run ended without waiting for the box";

  Tap("Return");
  ASSERT_TRUE(EndsWithin(&status, 30s)) << "the box did not take its key";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 255);  // -1
  const std::string err = qmtest::ReadFile(dir_ / "stderr.txt");
  EXPECT_NE(err.find(ErrorLine(txt::ErrorCaption, txt::ImagesFailed)), std::string::npos) << err;
}

// A quit while a box waits: the program ends within moments, as closing its
// window would end it, writes nothing after the box that it had not written
// before it, and leaves no process behind. With the fonts hidden the box is
// SDL's, shown by a process of its own.
enum class At { kQuestion, kNotice, kFatalBox };
struct Quit {
  const char* name;
  At at;
  int signal;
  bool sdlBox;
};

void PrintTo(const Quit& quit, std::ostream* out) { *out << quit.name; }

// Every file of the run folder with its size, but the program's own output.
std::string Listing(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string line = std::filesystem::relative(entry.path(), dir).string();
    if (line == "stdout.txt" || line == "stderr.txt") continue;
    if (entry.is_regular_file()) {
      line += ' ';
      line += std::to_string(entry.file_size());
    } else {
      line += '/';
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A process by its id and its start, so that a reused id is not taken for it.
struct Process {
  pid_t pid;
  std::string start;
  bool operator==(const Process&) const = default;
};

// The process's state letter, parent and start from /proc; false once it is gone.
bool ReadStat(pid_t pid, char* state, pid_t* parent, std::string* start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const auto close = stat.rfind(')');  // the command name may hold anything
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  if (f.size() < 20) return false;
  *state = f[0].front();
  *parent = static_cast<pid_t>(std::stol(f[1]));
  *start = f[19];
  return true;
}

// Every descendant of `root` now.
std::vector<Process> Descendants(pid_t root) {
  std::vector<std::pair<pid_t, Process>> all;  // parent, process
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    Process p{static_cast<pid_t>(std::stol(name)), {}};
    if (ReadStat(p.pid, &state, &parent, &p.start)) all.push_back({parent, p});
  }
  std::vector<Process> found;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const auto& [of, p] : all) {
      if (of != parent) continue;
      found.push_back(p);
      parents.push_back(p.pid);
    }
  }
  return found;
}

// Still there and not just an ended process waiting to be reaped.
bool Runs(const Process& p) {
  char state = 0;
  pid_t parent = 0;
  std::string start;
  return ReadStat(p.pid, &state, &parent, &start) && start == p.start && state != 'Z';
}

// The ids of those of `processes` that still run `limit` from now.
std::string StillRunning(const std::vector<Process>& processes, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::string ids;
    for (const Process& p : processes) {
      if (!Runs(p)) continue;
      ids += ' ';
      ids += std::to_string(p.pid);
    }
    if (ids.empty() || std::chrono::steady_clock::now() >= deadline) return ids;
    std::this_thread::sleep_for(50ms);
  }
}

// A run still waiting this long after its box came up hangs. With the
// address checker, its leak scan at exit alone takes seconds on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kHangLimit{15};
#else
constexpr std::chrono::seconds kHangLimit{5};
#endif

class SdlBoxEndToEnd : public BoxEndToEnd {
 protected:
  // A box left behind by a failing run would stay on the display for the tests after.
  void TearDown() override {
    BoxEndToEnd::TearDown();
    for (const std::vector<Process>* processes : {&box_, &seen_}) {
      for (const Process& p : *processes)
        if (Runs(p)) kill(p.pid, SIGKILL);
    }
  }
  // SDL's box: the program's processes, once the same ones have waited half a
  // second (SDL also starts short-lived ones that fail); empty when none came.
  std::vector<Process> WaitForSdlBox(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto since = std::chrono::steady_clock::now();
    box_.clear();
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (Reaped(&status)) break;
      const std::vector<Process> now = Descendants(child_);
      if (now.empty() || now != box_) {
        box_ = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since >= 500ms) {
        return box_;
      }
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }
  // Waits for SDL's handlers of both quit signals, set up as the library
  // starts; the data loads after that.
  bool WaitForSdlStart(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const unsigned long long both = 1ull << (SIGINT - 1) | 1ull << (SIGTERM - 1);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in("/proc/" + std::to_string(child_) + "/status");
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & both) == both) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // A fatal box's line on standard error, written just before the box shows.
  bool BoxLineWritten() const {
    std::string start = ErrorLine(txt::ErrorCaption, "");
    start.pop_back();
    return qmtest::ReadFile(dir_ / "stderr.txt").find(start) != std::string::npos;
  }
  bool WaitForBoxLine(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!BoxLineWritten()) {
      int status = 0;
      if (std::chrono::steady_clock::now() >= deadline || Reaped(&status)) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // Waits for the program's end without reaping it, so that its id and
  // process group are not yet free for another, noting every process it made
  // on the way; false when it still runs after `limit`.
  bool EndsUnreapedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const Process& p : Descendants(child_))
        if (std::find(seen_.begin(), seen_.end(), p) == seen_.end()) seen_.push_back(p);
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child_)
        return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
  }
  // A fatal box comes up, then the run ends soon after it and leaves no
  // process behind; it is not reaped yet.
  void EndsSoonAfterTheBox() {
    ASSERT_TRUE(WaitForBoxLine(60s)) << "no box" << RunState();
    const bool ended = EndsUnreapedWithin(kHangLimit);
    EXPECT_EQ(StillRunning(seen_, 2s), "") << "a process of the run outlived it";
    ASSERT_TRUE(ended) << "still waiting " << kHangLimit.count() << " s after the box came up" << RunState();
  }
  // The same, and the run ended as the fatal box's quit ends it.
  void EndsSoonAfterTheBoxWithItsCode() {
    ASSERT_NO_FATAL_FAILURE(EndsSoonAfterTheBox());
    int status = 0;
    ASSERT_TRUE(Reaped(&status));
    ASSERT_TRUE(WIFEXITED(status)) << "not ended as its own program" << RunState();
    EXPECT_EQ(WEXITSTATUS(status), 255);
  }

  std::vector<Process> seen_;  // every process of the run noted so far

 private:
  std::vector<Process> box_;
};

class QuitAtABox : public SdlBoxEndToEnd, public ::testing::WithParamInterface<Quit> {};

TEST_P(QuitAtABox, EndsTheProgramAtOnceWritingNothingMore) {
  if (const std::string why = MissingForWindowRun("dat/caution.png"); !why.empty()) GTEST_SKIP() << why;
  const Quit& quit = GetParam();
  PrepareRunFolder(std::string("e2e_quit_") + quit.name);
  switch (quit.at) {
    case At::kQuestion:  // a first start: the question, then the file would be written
      std::filesystem::remove(dir_ / "config.ini");
      break;
    case At::kNotice:  // a value out of range: the file is repaired, then the notice shows
      qmtest::WriteFile(dir_ / "config.ini",
                        "[config]\r\nSE=0\r\nBGM=12\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=false\r\n"
                        "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\n"
                        "button4=X\r\nbutton5=E\r\n");
      break;
    case At::kFatalBox:  // reported after the game's window was made
      // With the fonts hidden the first box after the window is the fonts' own.
      if (!quit.sdlBox) std::filesystem::remove(dir_ / "dat" / "caution.png");
      break;
  }
  if (quit.sdlBox) HideFonts();
  Launch();

  if (quit.sdlBox) {
    ASSERT_FALSE(WaitForSdlBox(60s).empty()) << "SDL's box never showed (it needs the X server's core fonts)"
                                             << RunState();
  } else {
    const bool shown = quit.at == At::kFatalBox ? FindBoxBesideTheGameWindow(60s) : FindWindow(60s);
    ASSERT_TRUE(shown) << "no box shown" << RunState();
    std::this_thread::sleep_for(500ms);  // mapped and waiting
  }
  int status = 0;
  ASSERT_FALSE(Reaped(&status)) << "the run ended without waiting for the box" << RunState();
  const std::string before = Listing(dir_);
  const std::vector<Process> run = Descendants(child_);

  // Ctrl-C reaches the whole job, a kill the program alone.
  ASSERT_EQ(kill(quit.signal == SIGINT ? -child_ : child_, quit.signal), 0);
  const bool ended = EndsWithin(&status, 5s);
  EXPECT_EQ(StillRunning(run, 2s), "") << "a process of the run outlived the signal";
  ASSERT_TRUE(ended) << "still waiting 5 s after the signal" << RunState();
  ASSERT_TRUE(WIFEXITED(status)) << "not ended as its own program" << RunState();
  // The exit code the run has at that point: a fatal box's own, else that of a
  // window closed before any scene.
  EXPECT_EQ(WEXITSTATUS(status), quit.at == At::kFatalBox ? 255 : 0);
  EXPECT_EQ(Listing(dir_), before) << "written after the box";
  if (quit.at == At::kQuestion) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config.ini"));
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitAtABox,
                         ::testing::Values(Quit{"question_sigint", At::kQuestion, SIGINT, false},
                                           Quit{"question_sigterm", At::kQuestion, SIGTERM, false},
                                           Quit{"notice_sigint", At::kNotice, SIGINT, false},
                                           Quit{"notice_sigterm", At::kNotice, SIGTERM, false},
                                           Quit{"fatal_box_sigint", At::kFatalBox, SIGINT, false},
                                           Quit{"fatal_box_sigterm", At::kFatalBox, SIGTERM, false},
                                           // before SDL has started, and after it took both signals
                                           Quit{"sdl_question_sigint", At::kQuestion, SIGINT, true},
                                           Quit{"sdl_question_sigterm", At::kQuestion, SIGTERM, true},
                                           Quit{"sdl_fatal_box_sigint", At::kFatalBox, SIGINT, true},
                                           Quit{"sdl_fatal_box_sigterm", At::kFatalBox, SIGTERM, true}),
                         [](const ::testing::TestParamInfo<Quit>& info) { return info.param.name; });

// Killed outright while SDL's box waits, the program takes the box along.
TEST_F(SdlBoxEndToEnd, TheBoxEndsWithAKilledProgram) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;
  PrepareRunFolder("e2e_kill_at_sdl_box");
  HideFonts();
  Launch();
  const std::vector<Process> box = WaitForSdlBox(60s);
  ASSERT_FALSE(box.empty()) << "SDL's box never showed (it needs the X server's core fonts)" << RunState();

  ASSERT_EQ(kill(child_, SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(EndsWithin(&status, 5s)) << RunState();
  EXPECT_EQ(StillRunning(box, 2s), "") << "the box's process outlived the program";
}

// A stream of quit signals to the whole job as SDL's "fonts failed" box comes
// up: started while the data loads (the box finds the quit SDL queued, and
// the stream goes on), or once the box's line is written (some reach the
// box's process as it starts). Every try ends at once and leaves nothing
// behind.
enum class StreamFrom { kLoading, kBoxLine };
using Stream = std::tuple<int, StreamFrom, int>;  // signal, start, try

class QuitStreamAtSdlBox : public SdlBoxEndToEnd, public ::testing::WithParamInterface<Stream> {};

TEST_P(QuitStreamAtSdlBox, EveryTryEndsAtOnceLeavingNothing) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;
  const auto [signal, from, attempt] = GetParam();
  PrepareRunFolder("e2e_quit_stream_" + std::to_string(signal) + "_" + std::to_string(attempt));
  HideFonts();
  Launch();
  // Sent earlier, the signal would end the program with its default action.
  ASSERT_TRUE(WaitForSdlStart(60s)) << "SDL never started" << RunState();
  if (from == StreamFrom::kBoxLine) {
    ASSERT_TRUE(WaitForBoxLine(60s)) << "no box" << RunState();
  }

  {
    // Stopped before the program is reaped, while its group is still its own.
    const pid_t job = child_;
    std::jthread stream([job, signal](std::stop_token stop) {
      while (!stop.stop_requested()) {
        kill(-job, signal);
        std::this_thread::sleep_for(200us);
      }
    });
    // No exit code is asked: a late signal of the stream may end the program
    // by its default action once its own handlers are gone.
    EndsSoonAfterTheBox();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tries, QuitStreamAtSdlBox,
    ::testing::Combine(::testing::Values(SIGTERM, SIGINT), ::testing::Values(StreamFrom::kLoading, StreamFrom::kBoxLine),
                       ::testing::Range(1, 4)),
    [](const ::testing::TestParamInfo<Stream>& info) {
      return std::string(std::get<0>(info.param) == SIGTERM ? "sigterm" : "sigint") +
             (std::get<1>(info.param) == StreamFrom::kLoading ? "_from_loading_" : "_from_box_line_") +
             std::to_string(std::get<2>(info.param));
    });

// One quit while the data still loads, after SDL has taken the signals: SDL
// queues it as its quit event, which its own box never reads. The fatal box
// that comes later takes it and ends at once.
TEST_F(SdlBoxEndToEnd, AQuitWhileTheDataLoadsEndsTheBoxThatFollows) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;
  PrepareRunFolder("e2e_quit_while_loading");
  HideFonts();
  Launch();
  ASSERT_TRUE(WaitForSdlStart(60s)) << "SDL never started" << RunState();
  // The caution picture fades in for most of a second before any table loads.
  ASSERT_FALSE(BoxLineWritten()) << "the box came before the signal could be sent" << RunState();
  ASSERT_EQ(kill(child_, SIGTERM), 0);
  EndsSoonAfterTheBoxWithItsCode();
}

// Quit signals to the whole job in the first instant of the box's process,
// before the game's hooks have set it up, every time SDL makes one: the game
// takes them as its quit, the process they reached ends, and so does the run.
TEST_F(SdlBoxEndToEnd, QuitSignalsAsTheBoxProcessStartsEndTheRun) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;
  PrepareRunFolder("e2e_quit_at_box_fork");
  HideFonts();
  Preload(QM_QUIT_AT_FORK);
  Launch();
  EndsSoonAfterTheBoxWithItsCode();
}

// The same in this process, where the kit's side shows: the box ends with 0,
// the window then reads as closed, and SDL's framebuffer hint is as it was.
TEST(KitBoxInThisProcess, ASignalEndsTheBoxWithZeroAndLeavesTheHintAsItWas) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
  // Test programs run headless unless told otherwise; this box wants the display.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("QM_HEADLESS");
  for (const char* before : {static_cast<const char*>(nullptr), "1"}) {
    SCOPED_TRACE(before ? before : "no hint");
    if (before) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, before);
    } else {
      SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    std::atomic<bool> sent{false}, answered{false};
    // One signal, once SDL's handler has taken SIGTERM from the default: sent
    // earlier it would end this process. A box that ignores it would wait
    // for ever, so the test ends itself.
    std::thread quitter([&sent, &answered] {
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while (!sent && std::chrono::steady_clock::now() < deadline) {
        struct sigaction now {};
        sigaction(SIGTERM, nullptr, &now);
        if (now.sa_handler != SIG_DFL) {
          std::this_thread::sleep_for(300ms);  // the box shown and waiting
          kill(getpid(), SIGTERM);
          sent = true;
        }
        std::this_thread::sleep_for(20ms);
      }
      for (int i = 0; sent && !answered && i < 100; ++i) std::this_thread::sleep_for(100ms);
      if (sent && !answered) {
        std::fputs("the box still waits 10 s after the signal\n", stderr);
        std::_Exit(1);
      }
    });
    const int answer = MessageBoxA(nullptr, "quit", "", MB_YESNO | MB_ICONQUESTION);
    answered = true;
    quitter.join();
    ASSERT_TRUE(sent) << "the box never started SDL's events";
    EXPECT_EQ(answer, 0);
    EXPECT_NE(PumpWindowMessages(), 0);
    const char* after = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (before) {
      EXPECT_STREQ(after, before);
    } else {
      EXPECT_EQ(after, nullptr) << after;
    }
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("QM_HEADLESS", "1", 1);
}

}  // namespace
