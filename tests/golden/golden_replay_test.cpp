// Golden replays: the whole story on every level with both characters, as
// the input bot played it with an earlier build (the stages it did not reach
// in practice), kept in tests/golden/data as replay files with a digest of
// their playback. Each stage is picked in the replay list and played back,
// and must repeat its digest line for line: a change that alters play, or on
// the drawn level what is drawn or heard, fails here. The files are written
// only by tools/record_golden.sh, when an issue asks for play to change.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/soak_bot.h"
#include "golden/golden_playback.h"

namespace {

namespace fs = std::filesystem;

// Names the first line and field where a playback leaves its digest.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& played) {
  for (std::size_t i = 0; i < expected.size() || i < played.size(); ++i) {
    if (i >= played.size()) return "the playback ended before the line: " + expected[i];
    if (i >= expected.size()) return "the playback went on past the recorded end with: " + played[i];
    if (expected[i] == played[i]) continue;
    const auto want = golden::SplitLine(expected[i]);
    const auto got = golden::SplitLine(played[i]);
    std::ostringstream out;
    const std::string at = i == 0 ? "frames 1 to " : "frames after the line before, to ";
    out << "first difference in " << at << (want.empty() ? std::string("?") : want[0].first + " " + want[0].second);
    for (std::size_t k = 0; k < want.size() || k < got.size(); ++k) {
      if (k < want.size() && k < got.size() && want[k] == got[k]) continue;
      out << ", field " << (k < want.size() ? want[k].first : got[k].first) << ": recorded "
          << (k < want.size() ? want[k].second : "(none)") << ", played back "
          << (k < got.size() ? got[k].second : "(none)");
      if (k < want.size() && want[k].first == "frames")
        out << " (a frame since the line before differs, though the line's own frame agrees)";
      break;
    }
    out << "\nrecorded:    " << expected[i] << "\nplayed back: " << played[i];
    return out.str();
  }
  return {};
}

class GoldenReplay : public soak::SoakTest {
 protected:
  GoldenReplay() : SoakTest("stage3.dat") {}
};

TEST_P(GoldenReplay, EveryStagePlaysBackAsRecorded) {
  const auto [difficulty, character] = GetParam();
  const std::string level = soak::LevelName(difficulty, character);
  const std::vector<golden::Section> sections = golden::ReadDigestFile(golden::DataFolder() / (level + ".txt"));
  ASSERT_FALSE(sections.empty()) << "no digest of " << level << " in " << golden::DataFolder();
  const std::vector<std::vector<std::string>> played = golden::PlayBackAll(golden::DataFolder(), dir_, sections);
  for (std::size_t i = 0; i < sections.size() && i < played.size(); ++i) {
    const golden::Section& s = sections[i];
    const std::string difference = FirstDifference(s.lines, played[i]);
    EXPECT_TRUE(difference.empty()) << s.file << ", stage " << (s.stage == 0 ? "of the practice" : std::to_string(s.stage))
                                    << (s.drawn ? " (drawn)" : "") << ": " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, GoldenReplay,
                         testing::Combine(testing::Range(0, 5), testing::Range(0, 2)), soak::LevelParamName);

}  // namespace
