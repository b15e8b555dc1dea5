// Stage 1 played whole by a simple input bot on every level with both
// characters: the real play scene from the built run data on the null
// renderer, at full speed. The scene must end the stage or run out of lives
// and ask for the scene that follows, without a message box or a log line of
// trouble; and the recorded inputs, played back through a replay file, must
// repeat the run frame for frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>

#include "common/soak_bot.h"
#include "common/test_env.h"

namespace fs = std::filesystem;

namespace {

using namespace soak;

// Longer than the stage with both bosses running out their clocks.
constexpr int kFrameCap = 45000;

void PutLe32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutLe16(std::string* out, std::uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

class StageSoak : public SoakTest {
 protected:
  StageSoak() : SoakTest("stage1.dat") {}

  RunResult Run(bool bot, std::uint32_t seed = 0) { return RunStage(bot, seed, kFrameCap); }

  // The replay file the replay scene would save from this story stage's
  // temporary files, in slot 1; the start record gets the run's own seed.
  void WriteStoryReplay(int difficulty, int character, int endStage, std::uint32_t seed) {
    std::string start = qmtest::ReadFile(dir_ / "dat" / "stage1_ini");
    const std::string log = qmtest::ReadFile(dir_ / "dat" / "stage1_pry");
    ASSERT_EQ(start.size(), 44u);
    start.resize(40);
    PutLe32(&start, seed);
    ASSERT_GE(log.size(), 28u);
    std::uint32_t entries = 0, scoreLow = 0, scoreHigh = 0;
    std::memcpy(&entries, log.data() + 16, 4);
    std::memcpy(&scoreLow, log.data() + 20, 4);
    std::memcpy(&scoreHigh, log.data() + 24, 4);
    ASSERT_EQ(log.size(), 28u + 4u * entries);
    std::string file(64, '\0');
    PutLe32(&file, 1206301);
    PutLe32(&file, 20240101);
    file.push_back(static_cast<char>(g_config.shotWithSlow));
    file.push_back(static_cast<char>(g_config.exShotBtn));
    PutLe16(&file, 0);  // story
    for (int i = 0; i < 8; ++i) PutLe16(&file, 0);
    PutLe16(&file, static_cast<std::uint16_t>(difficulty));
    PutLe16(&file, static_cast<std::uint16_t>(character));
    PutLe16(&file, static_cast<std::uint16_t>(endStage));
    PutLe16(&file, 0);
    for (std::uint32_t v : {scoreLow, 0u, 0u, 0u}) PutLe32(&file, v);
    for (std::uint32_t v : {scoreHigh, 0u, 0u, 0u}) PutLe32(&file, v);
    for (std::uint32_t v : {entries, 0u, 0u}) PutLe32(&file, v);
    file += start + log;
    qmtest::WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", file);
  }

  // Every line of the log is one of the play scene's own entry and exit lines.
  void ExpectQuietLog() {
    std::istringstream log(qmtest::ReadFile(dir_ / "Log.txt"));
    int entered = 0, left = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.find(txt::StageEntered, 0, txt::Length(txt::StageEntered) - 1) != std::string::npos) {
        ++entered;
      } else if (line.find(txt::StageLeft, 0, txt::Length(txt::StageLeft) - 1) != std::string::npos) {
        ++left;
      } else if (!line.empty()) {
        ADD_FAILURE() << "log line: " << line;
      }
    }
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(left, 2);
  }

  // Plays stage 1 of a story game with the bot from the given stock, checks
  // where the scene leads, then plays the recorded stage back from a replay
  // file and compares every frame. Returns the recorded run.
  RunResult PlayAndReplay(int difficulty, int character, std::uint32_t seed, int lives, int bombs) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Each level tries another way to fire the ex shot.
    g_config.exShotBtn = static_cast<std::uint8_t>((difficulty + character) % 3);
    soak::StartGame(kPlayStory, difficulty, character, 1);
    g_gameStatus.lives = static_cast<std::uint16_t>(lives);
    g_gameStatus.bombs = static_cast<std::uint16_t>(bombs);

    const RunResult played = Run(true, seed);
    if (played.next == 0) {
      ADD_FAILURE() << "neither the end of the stage nor the last life within " << kFrameCap
                    << " frames; last " << played.trace.back();
      return played;
    }
    SCOPED_TRACE(testing::Message() << "played " << played.trace.size() << " frames, last "
                                    << played.trace.back() << ", boss frames " << played.bossFrames
                                    << ", talk frames " << played.talkFrames);
    if (played.stageCleared) {
      // Cleared: the tally seen, and the next stage asked for.
      EXPECT_EQ(played.next, kSceneStage);
      EXPECT_EQ(g_gameStatus.stage, 2);
      EXPECT_GT(played.tallyFrame, 0);
    } else {
      // Out of lives: the result scene.
      EXPECT_EQ(played.next, kSceneResult);
      EXPECT_EQ(played.lastState, StageState::StoryOver);
    }
    EXPECT_GT(played.trace.back().scoreLow + played.trace.back().scoreHigh, 0);

    WriteStoryReplay(difficulty, character, played.stageCleared ? 2 : 1, seed);
    g_gameStatus.playMode = kPlayReplay;
    g_gameStatus.replaySlot = 1;
    g_gameStatus.stage = 1;
    const RunResult replayed = Run(false);
    EXPECT_EQ(replayed.next, kSceneReplay);
    if (replayed.trace.empty()) return played;
    if (played.stageCleared) {
      // Playback leaves right after the tally's count-up, which the player
      // closed by hand in the recorded run.
      EXPECT_EQ(replayed.lastState, StageState::ReplayClear);
      EXPECT_EQ(replayed.tallyFrame, played.tallyFrame);
      EXPECT_LE(replayed.trace.size(), played.trace.size());
    } else {
      // Playback sees the last life lost in the same frame and leaves one frame later.
      EXPECT_EQ(replayed.lastState, StageState::ReplayOver);
      EXPECT_EQ(replayed.trace.size(), played.trace.size() + 1);
    }
    ExpectSameRun(played, replayed);
    ExpectQuietLog();
    return played;
  }
};

TEST_P(StageSoak, BotPlaysStageOneAndItsReplayRepeatsTheRun) {
  const auto [difficulty, character] = GetParam();
  PlayAndReplay(difficulty, character, 1000u + 10u * difficulty + character, 3, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, StageSoak,
                         testing::Combine(testing::Range(0, 5), testing::Range(0, 2)), soak::LevelParamName);

// With the most lives and bombs a stage may start with, the bot outlasts both
// bosses: the closing talk, the tally and the way to stage 2 are played and
// played back.
class StageSoakToTheEnd : public StageSoak {};

TEST_P(StageSoakToTheEnd, BotWithFullStockClearsStageOne) {
  const int character = std::get<1>(GetParam());
  const RunResult played = PlayAndReplay(0, character, 77u + character, 9, 8);
  EXPECT_TRUE(played.stageCleared);
  EXPECT_GT(played.bossFrames, 0);
  EXPECT_GT(played.talkFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(EasyBothCharacters, StageSoakToTheEnd,
                         testing::Combine(testing::Values(0), testing::Range(0, 2)), soak::LevelParamName);

// Where nothing can be seen the scene loop leaves the drawing out; since
// drawing never changes play, such a playback repeats the drawn one frame
// for frame, to the same score.
class StageSoakUndrawn : public StageSoak {};

TEST_P(StageSoakUndrawn, PlaybackWithoutDrawingMatchesTheDrawnOne) {
  const auto [difficulty, character] = GetParam();
  PlayAndReplay(difficulty, character, 4242u, 9, 8);
  int drawnPresents = 0, undrawnPresents = 0;
  const RunResult drawn = PlayBackStage(1, 1, true, kFrameCap, &drawnPresents);
  const RunResult undrawn = PlayBackStage(1, 1, false, kFrameCap, &undrawnPresents);
  EXPECT_EQ(drawnPresents, static_cast<int>(drawn.trace.size()));
  EXPECT_EQ(undrawnPresents, 0);
  ASSERT_EQ(undrawn.trace.size(), drawn.trace.size());
  ExpectSameRun(drawn, undrawn);
  EXPECT_EQ(undrawn.trace.back(), drawn.trace.back());
  EXPECT_EQ(undrawn.next, drawn.next);
}

INSTANTIATE_TEST_SUITE_P(Hard, StageSoakUndrawn,
                         testing::Combine(testing::Values(3), testing::Values(0)), soak::LevelParamName);

}  // namespace
