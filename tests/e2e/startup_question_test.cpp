// The start-up question in a real window: the program asks before its own
// window exists, the box takes the player's keys or a click, and the answer
// decides full screen or window. Needs an X display, the built program and its data,
// and xdotool; skips when any is missing.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <ostream>
#include <sstream>
#include <thread>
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

  // The box is the newer of the program's two windows.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::vector<long> windows;
  while (windows.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    windows.clear();
    std::istringstream ids(e2e::RunCapture("xdotool search --pid " + std::to_string(child_) + " 2>/dev/null"));
    for (long id = 0; ids >> id;) windows.push_back(id);
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(windows.size(), 2u) << "no box beside the game's window";
  window_ = *std::max_element(windows.begin(), windows.end());
  std::this_thread::sleep_for(1s);
  int status = 0;
  ASSERT_FALSE(Reaped(&status)) << "the run ended without waiting for the box";

  Tap("Return");
  const auto end = std::chrono::steady_clock::now() + 30s;
  bool ended = false;
  while (!(ended = Reaped(&status)) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(ended) << "the box did not take its key";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 255);  // -1
  const std::string err = qmtest::ReadFile(dir_ / "stderr.txt");
  EXPECT_NE(err.find(ErrorLine(txt::ErrorCaption, txt::ImagesFailed)), std::string::npos) << err;
}

}  // namespace
