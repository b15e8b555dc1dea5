// Golden replays: the whole story on every level with both characters, as
// the input bot played it with an earlier build (the stages it did not reach
// in practice), kept in tests/golden/data as replay files with a digest of
// their playback. Each stage is picked in the replay list and played back,
// and must repeat its digest line for line: a change that alters play, or on
// the drawn levels what is drawn or heard, fails here. The files are written
// only by tools/record_golden.sh, when an issue asks for play to change.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "common/soak_bot.h"
#include "golden/golden_playback.h"

namespace {

namespace fs = std::filesystem;

// The frame a check line was taken after; "?" when it names none.
std::string FrameOf(const std::string& line) {
  const auto fields = golden::SplitLine(line);
  return !fields.empty() && fields[0].first == "f" ? fields[0].second : "?";
}

// Names the first line and field where a playback leaves its digest, and
// (from `pools`) which object of each pool differs there.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& played,
                            const std::string& pools) {
  for (std::size_t i = 0; i < expected.size() || i < played.size(); ++i) {
    if (i >= played.size()) return "the playback ended before the line: " + expected[i];
    if (i >= expected.size()) return "the playback went on past the recorded end with: " + played[i];
    if (expected[i] == played[i]) continue;
    const auto want = golden::SplitLine(expected[i]);
    const auto got = golden::SplitLine(played[i]);
    std::ostringstream out;
    std::string from = "1";
    if (i > 0) {
      const std::string before = FrameOf(expected[i - 1]);
      long long frame = 0;
      const auto read = std::from_chars(before.data(), before.data() + before.size(), frame);
      from = read.ec == std::errc() && read.ptr == before.data() + before.size() ? std::to_string(frame + 1)
                                                                                   : "after " + before;
    }
    out << "first difference in frames " << from << " to " << FrameOf(expected[i]);
    for (std::size_t k = 0; k < want.size() || k < got.size(); ++k) {
      if (k < want.size() && k < got.size() && want[k] == got[k]) continue;
      out << ", field " << (k < want.size() ? want[k].first : got[k].first) << ": recorded "
          << (k < want.size() ? want[k].second : "(none)") << ", played back "
          << (k < got.size() ? got[k].second : "(none)");
      if (k < want.size() && want[k].first == "frames")
        out << " (a frame since the line before differs, though the line's own frame agrees)";
      break;
    }
    if (!pools.empty()) out << "\n" << pools;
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
  std::vector<std::string> pools;
  const std::vector<std::vector<std::string>> played =
      golden::PlayBackAll(golden::DataFolder(), dir_, sections, &pools);
  for (std::size_t i = 0; i < sections.size() && i < played.size(); ++i) {
    const golden::Section& s = sections[i];
    const std::string difference = FirstDifference(s.lines, played[i], i < pools.size() ? pools[i] : "");
    EXPECT_TRUE(difference.empty()) << s.file << ", stage " << (s.stage == 0 ? "of the practice" : std::to_string(s.stage))
                                    << (s.drawn ? " (drawn)" : "") << ": " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, GoldenReplay,
                         testing::Combine(testing::Range(0, 5), testing::Range(0, 2)), soak::LevelParamName);

}  // namespace
