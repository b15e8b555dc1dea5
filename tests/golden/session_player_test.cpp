// How a session's run that does not end well is told: the signal, the exit
// status or the bound that cut it, and the step the player had begun. A
// stand-in player shows each end at once; the real one, that it notes its
// steps as they begin.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "golden/session_run.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A session of `runs` runs of the program, one step each.
golden::Session Runs(int runs) {
  golden::Session s{"s", {}, {}};
  for (int run = 0; run < runs; ++run) {
    golden::SessionStep step{"step " + std::to_string(run), nullptr};
    step.restart = run > 0;
    s.steps.push_back(step);
  }
  return s;
}

struct EndCase {
  const char* name;
  // The stand-in's end, after it has written a digest: $2 is its run, $4 the
  // step note.
  const char* end;
  int runs;
  milliseconds bound;
  const char* error;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const EndCase kEnds[] = {
    {"KilledBySignal", "printf 'the boss' > \"$4\"; ulimit -c 0; kill -SEGV $$", 1, milliseconds(60000),
     "session s, run 1 of 1: the program was killed by signal 11 (SIGSEGV: Segmentation fault) in step the boss"},
    {"ExitStatus", "printf 'the result' > \"$4\"; exit 5", 1, milliseconds(60000),
     "session s, run 1 of 1: the program exited with status 5 in step the result"},
    {"BeforeItsFirstStep", "exit 3", 1, milliseconds(60000),
     "session s, run 1 of 1: the program exited with status 3 before its first step"},
    // Each run well within the bound, the three together not: the bound is
    // the whole session's.
    {"CutAtTheSessionsBound", "printf 'run %s' \"$2\" > \"$4\"; sleep 0.8", 3, milliseconds(2000),
     "session s, run 3 of 3: the program was cut at the session's bound of 2 s in step run 2"},
};

class RunEnd : public qmtest::TempDirTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RunEnd, NamesHowAndWhere) {
  const EndCase& c = GetParam();
  const fs::path player = dir_ / "player.sh";
  qmtest::WriteFile(player, std::string("#!/bin/sh\nprintf 'step a\\n' > \"$3\"\n") + c.end + "\n");
  ASSERT_EQ(chmod(player.c_str(), 0755), 0);
  std::string error;
  golden::PlaySession(Runs(c.runs), &error, {player.string(), c.bound});
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

class RealPlayer : public qmtest::TempDirTest {};

// The real player under a stand-in that kills both once a step is noted: the
// step named is one the real player began, whatever the machine's speed.
TEST_F(RealPlayer, NotesTheStepItBegins) {
  qmtest::CopyRunData(dir_);
  const fs::path player = dir_ / "player.sh";
  qmtest::WriteFile(player, std::string("#!/bin/sh\n\"") + QM_GOLDEN_SESSION_PLAYER +
                                "\" \"$@\" &\n"
                                "while [ ! -s \"$4\" ] && kill -0 $! 2>/dev/null; do sleep 0.01; done\n"
                                "kill -KILL $!; wait; kill -KILL $$\n");
  ASSERT_EQ(chmod(player.c_str(), 0755), 0);
  const golden::Session session = golden::Sessions().front();
  std::string error;
  golden::PlaySession(session, &error, {player.string(), milliseconds(60000)});
  const std::string killed =
      "session " + session.name + ", run 1 of 1: the program was killed by signal 9 (SIGKILL: Killed) in step ";
  ASSERT_EQ(error.substr(0, killed.size()), killed) << error;
  std::vector<std::string> names;
  for (const golden::SessionStep& step : session.steps) names.push_back(step.name);
  EXPECT_NE(std::find(names.begin(), names.end(), error.substr(killed.size())), names.end()) << error;
}

}  // namespace
