// Golden sessions: the scenes around play, as a player goes through them
// from a fresh game folder, held to a digest recorded once (what each step
// drew and played, the files the game wrote, its log). A change that alters
// a screen between plays, what a play leaves in the score file or a replay,
// or the start-up's question fails here, naming the step and the frame and
// call or the file and byte. The digests are written only by
// tools/record_golden.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "golden/session_digest.h"
#include "golden/session_run.h"

namespace {

namespace fs = std::filesystem;

class GoldenSession : public qmtest::TempDirTest, public testing::WithParamInterface<std::string> {};

TEST_P(GoldenSession, PlaysAsRecorded) {
  ASSERT_TRUE(fs::exists(fs::path(QM_RUN_DIR) / "dat" / "stage3.dat"))
      << "the game data is not built in " << QM_RUN_DIR << " (build target gamedata)";
  const fs::path file = golden::SessionFolder() / (GetParam() + ".txt");
  const std::vector<std::string> recorded = golden::ReadSessionFile(file);
  ASSERT_FALSE(recorded.empty()) << "no digest of session " << GetParam() << " in " << file;
  qmtest::CopyRunData(dir_);
  for (const golden::Session& session : golden::Sessions()) {
    if (session.name != GetParam()) continue;
    std::string error;
    const std::vector<std::string> played = golden::PlaySession(session, &error);
    EXPECT_TRUE(error.empty()) << error;
    const std::string difference = golden::FirstSessionDifference(session.name, recorded, played);
    EXPECT_TRUE(difference.empty()) << difference;
    return;
  }
  FAIL() << "no session " << GetParam();
}

std::vector<std::string> SessionNames() {
  std::vector<std::string> names;
  for (const golden::Session& s : golden::Sessions()) names.push_back(s.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Sessions, GoldenSession, testing::ValuesIn(SessionNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
