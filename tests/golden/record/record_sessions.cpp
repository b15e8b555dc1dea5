// Records the golden sessions anew into $QM_GOLDEN_OUT/sessions, each played
// from a fresh game folder as the test plays it. Run it only through
// tools/record_golden.sh, and only when an issue asks for the scenes around
// play to change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "golden/session_digest.h"
#include "golden/session_run.h"

namespace {

namespace fs = std::filesystem;

class RecordSession : public qmtest::TempDirTest {};

TEST_F(RecordSession, Every) {
  const char* out = std::getenv("QM_GOLDEN_OUT");
  ASSERT_TRUE(out != nullptr) << "QM_GOLDEN_OUT names the folder to write into";
  const fs::path folder = fs::path(out) / "sessions";
  fs::create_directories(folder);
  const fs::path game = dir_;
  // QM_SESSION names the one session to record, when only one is wanted.
  const char* only = std::getenv("QM_SESSION");
  for (const golden::Session& session : golden::Sessions()) {
    if (only != nullptr && session.name != only) continue;
    SCOPED_TRACE(session.name);
    const fs::path fresh = game / session.name;
    fs::create_directories(fresh);
    qmtest::CopyRunData(fresh);
    fs::current_path(fresh);
    std::string error;
    const std::vector<std::string> lines = golden::PlaySession(session, &error);
    fs::current_path(game);
    ASSERT_TRUE(error.empty()) << error << "; nothing is written";
    golden::WriteSessionFile(folder / golden::SessionFileName(session), session.name, lines);
  }
}

}  // namespace
