// Records the golden replays anew: the input bot plays the story on every
// level with both characters (in practice the stages it does not reach) and
// saves each play as a replay; then, in a fresh game folder as the test does,
// each is played back through the replay list. The replay files and their
// digests go into $QM_GOLDEN_OUT. Run it only through tools/record_golden.sh,
// and only when an issue asks for play to change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/story_bot.h"
#include "golden/golden_playback.h"

namespace {

namespace fs = std::filesystem;

fs::path OutFolder() {
  const char* out = std::getenv("QM_GOLDEN_OUT");
  return out ? fs::path(out) : fs::path();
}

// What the bot played of a level, in the order it is played back: the
// sections of its digest, still without lines.
fs::path PlanPath(const std::string& level) { return OutFolder() / (level + ".plan"); }

// The day every recording plays on: a replay keeps the date it was saved,
// and a recording that changes no play must change no byte.
constexpr SYSTEMTIME kRecordingDay{2026, 1, 4, 1, 12, 0, 0, 0};

class RecordPlay : public soak::StoryBotTest {
 protected:
  void SetUp() override {
    soak::StoryBotTest::SetUp();
    KitSetLocalTime(kRecordingDay);
  }
  void TearDown() override {
    KitSetLocalTime(std::nullopt);
    soak::StoryBotTest::TearDown();
  }
};

TEST_P(RecordPlay, Level) {
  ASSERT_FALSE(OutFolder().empty()) << "QM_GOLDEN_OUT names the folder to write into";
  const auto [difficulty, character] = GetParam();
  const std::string level = soak::LevelName(difficulty, character);
  const std::vector<soak::PlayedStage> played = PlayEveryStage(difficulty, character);
  ExpectQuietLog();
  ASSERT_FALSE(HasFailure()) << "the bot's play went wrong; nothing is written";
  std::vector<golden::Section> sections;
  std::set<int> slots;
  for (const soak::PlayedStage& p : played) {
    golden::Section s;
    s.file = golden::ReplayFileName(level, p.slot);
    s.slot = p.slot;
    s.stage = p.story ? p.stage : 0;
    s.drawn = golden::IsDrawnLevel(difficulty, character);
    sections.push_back(s);
    if (slots.insert(p.slot).second)
      fs::copy_file(golden::SlotPath(dir_, p.slot), OutFolder() / s.file, fs::copy_options::overwrite_existing);
  }
  golden::WriteDigestFile(PlanPath(level), level, sections);
}

class RecordDigest : public soak::SoakTest {
 protected:
  RecordDigest() : SoakTest("stage3.dat") {}
};

TEST_P(RecordDigest, Level) {
  const auto [difficulty, character] = GetParam();
  const std::string level = soak::LevelName(difficulty, character);
  std::vector<golden::Section> sections = golden::ReadDigestFile(PlanPath(level));
  ASSERT_FALSE(sections.empty()) << "the bot's play of " << level << " was not recorded";
  const std::vector<std::vector<std::string>> digests = golden::PlayBackAll(OutFolder(), dir_, sections);
  ASSERT_FALSE(HasFailure()) << "a playback went wrong; nothing is written";
  for (std::size_t i = 0; i < sections.size(); ++i) sections[i].lines = digests[i];
  golden::WriteDigestFile(OutFolder() / (level + ".txt"), level, sections);
  fs::remove(PlanPath(level));
}

// The plays first, then their playbacks, each in a fresh fixture.
INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, RecordPlay,
                         testing::Combine(testing::Range(0, 5), testing::Range(0, 2)), soak::LevelParamName);
INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, RecordDigest,
                         testing::Combine(testing::Range(0, 5), testing::Range(0, 2)), soak::LevelParamName);

}  // namespace
