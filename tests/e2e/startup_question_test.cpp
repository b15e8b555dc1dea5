// The start-up question in a real window: the program asks before its own
// window exists, the box takes the player's keys, and the answer decides
// full screen or window. Needs an X display, the built program and its data,
// and xdotool; skips when any is missing.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <ostream>
#include <thread>
#include <vector>

#include "common/test_env.h"
#include "e2e/window_driver.h"
#include "platform/kit_internal.h"

using namespace std::chrono_literals;

namespace {

struct Answer {
  const char* name;
  std::vector<std::string> keys;
  bool fullScreen;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

class StartupQuestionEndToEnd : public e2e::GameWindowTest, public ::testing::WithParamInterface<Answer> {
 protected:
  static std::string Run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r")) {
      char buf[128];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // "W H" of the window found last.
  std::string WindowSize() const {
    const std::string out = Run("xdotool getwindowgeometry --shell " + std::to_string(window_));
    const auto value = [&out](const std::string& key) {
      const auto at = out.find(key + "=");
      if (at == std::string::npos) return std::string("?");
      const auto from = at + key.size() + 1;
      return out.substr(from, out.find('\n', from) - from);
    };
    return value("WIDTH") + " " + value("HEIGHT");
  }
};

TEST_P(StartupQuestionEndToEnd, TheQuestionIsAnsweredWithTheKeyboard) {
  if (const std::string why = MissingForWindowRun("dat"); !why.empty()) GTEST_SKIP() << why;
  const Answer& answer = GetParam();

  PrepareRunFolder(std::string("e2e_question_") + answer.name);
  // Screen type 0 asks on every start.
  qmtest::WriteFile(dir_ / "config.ini",
                    "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=0\r\nwindowSize=2\r\nskipFrame=false\r\n"
                    "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\n"
                    "button4=X\r\nbutton5=E\r\n");
  Launch();

  ASSERT_TRUE(FindWindow(60s)) << "no box shown";
  std::this_thread::sleep_for(500ms);  // mapped and drawn
  const std::string titleEntered = QM_LOG_TEXT(LogTitleEntered);
  EXPECT_EQ(e2e::CountOf(Log(), titleEntered), 0) << "the game went on before the answer";
  for (const std::string& key : answer.keys) Tap(key);

  ASSERT_TRUE(WaitForLog(titleEntered, 1, 120s)) << "the title was not reached; log:\n" << Log();
  window_ = 0;
  ASSERT_TRUE(FindWindow(30s)) << "no window of the game found";
  std::this_thread::sleep_for(500ms);
  if (answer.fullScreen) {
    EXPECT_EQ(WindowSize(), Run("xdotool getdisplaygeometry")) << "not full screen";
  } else {
    EXPECT_EQ(WindowSize(), "640 480");
  }

  int status = 0;
  ASSERT_TRUE(QuitFromTitle(&status, 60s)) << "the program did not quit";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // A terminal user reads the question too.
  const std::string err = qmtest::ReadFile(dir_ / "stderr.txt");
  const std::string question = kit::Cp932ToUtf8(txt::FullScreenQuestion, std::strlen(txt::FullScreenQuestion));
  const std::string caption = kit::Cp932ToUtf8(txt::StartOptionsCaption, std::strlen(txt::StartOptionsCaption));
  EXPECT_NE(err.find("[" + caption + "] " + question + "\n"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupQuestionEndToEnd,
                         ::testing::Values(Answer{"yes_by_enter", {"Return"}, true},
                                           Answer{"no_by_arrow_and_z", {"Right", "z"}, false}),
                         [](const ::testing::TestParamInfo<Answer>& info) { return info.param.name; });

}  // namespace
