// The whole story played by the input bot through the real scenes from the
// built run data on the null renderer, each stage's replay saved: what the
// story soak and the golden replays' recorder share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/soak_bot.h"
#include "common/test_env.h"
#include "menus/scene_ending.h"
#include "menus/scene_replay.h"
#include "menus/scene_result.h"

namespace soak {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kMenuFrameCap = 40000;

// A stage played, where its replay is and what it gave.
struct PlayedStage {
  int stage = 0;
  int slot = 0;
  bool story = false;
  RunResult run;
};

// Lines the scenes write when something goes wrong.
const char* const kTroubleLines[] = {txt::StageLogWriteFailed, txt::ReplayRefused,    txt::LogEndingStoryFailed,
                                     txt::LogCreditFailed,     txt::LogResultSaveFailed, txt::ReplayBadVersion,
                                     txt::ReplayBadMode,       txt::ReplayBadName,       txt::ReplayBadDifficulty,
                                     txt::ReplayBadCharacter,  txt::ReplayBadStage,      txt::LogSceneInitializeFailed};

// Patches the seed a run was given into a story stage's start record in the
// game folder `game`: the scene wrote the clock's seed there before the run
// was seeded.
inline void PatchStartSeed(const fs::path& game, int stage, std::uint32_t seed) {
  const fs::path path = game / "dat" / ("stage" + std::to_string(stage) + "_ini");
  std::string start = qmtest::ReadFile(path);
  ASSERT_EQ(start.size(), 44u);
  for (int i = 0; i < 4; ++i) start[40 + i] = static_cast<char>((seed >> (8 * i)) & 0xFF);
  qmtest::WriteFile(path, start);
}

class StoryBotTest : public SoakTest {
 protected:
  StoryBotTest() : SoakTest("stage3.dat") {}

  // No practice record to beat: a practice's end goes straight to its menu.
  void PrepareScores() override {
    for (auto& character : g_scoreData.practice)
      for (auto& level : character)
        for (ScoreEntry& entry : level) entry.scoreHigh = 99;
  }

  // Runs a menu scene until it asks for the next one; `input` gives the pad
  // for each frame. Returns the id asked for, 0 when the cap was reached.
  static int RunMenu(Scene_Base& scene, const std::function<int(int)>& input) {
    EXPECT_TRUE(scene.Initialize(false));
    int next = 0;
    for (int frame = 0; frame < kMenuFrameCap && next == 0; ++frame) {
      KitInjectPadState(input(frame));
      next = scene.Step();
    }
    EXPECT_TRUE(scene.Finalize());
    return next;
  }

  // Holds decide and the ex-shot button every other frame: the ending runs
  // fast, the result takes a name of A's.
  static int Hurry(int frame) { return frame % 2 == 1 ? kShotButton | kExButton : 0; }

  // The replay scene after a story or practice game: the play is saved into
  // `slot` under the name "A", then the scene is left.
  static int SaveReplay(int slot, bool story) {
    std::vector<int> taps;
    if (story) taps.push_back(kShotButton);  // "yes" to the question
    for (int i = 1; i < slot; ++i) taps.push_back(kDown);
    // The slot, the glyph A, the jump to the end glyph, decide.
    for (int key : {kShotButton, kShotButton, kSlowButton, kShotButton}) taps.push_back(key);
    auto scene = std::make_unique<Scene_Replay>();
    const int next = RunMenu(*scene, [&](int frame) {
      if (frame < 60 || frame % 2 == 0) return 0;  // past the fade-in; a release between presses
      const std::size_t tap = static_cast<std::size_t>((frame - 60) / 2);
      return tap < taps.size() ? taps[tap] : kBombButton;  // then cancel until it leaves
    });
    EXPECT_EQ(scene->saved, 1) << "slot " << slot;
    return next;
  }

  void PatchStartSeed(int stage, std::uint32_t seed) { soak::PatchStartSeed(dir_, stage, seed); }

  void StartGame(std::uint16_t mode, int difficulty, int character, int stage) {
    soak::StartGame(mode, difficulty, character, stage);
  }

  // A story game from stage 1, each stage started with the largest stock a
  // stage may start with, as far as the bot gets; its replay is saved into
  // slot 1.
  std::vector<PlayedStage> PlayStory(int difficulty, int character, std::uint32_t seed) {
    std::vector<PlayedStage> played;
    StartGame(kPlayStory, difficulty, character, 1);
    int next = kSceneStage;
    for (int stage = 1; stage <= 3 && next == kSceneStage; ++stage) {
      SCOPED_TRACE(testing::Message() << "story stage " << stage);
      EXPECT_EQ(g_gameStatus.stage, stage);
      // The stage's start record keeps the stock, so its playback starts so too.
      g_gameStatus.lives = 9;
      g_gameStatus.bombs = 8;
      PlayedStage p{stage, 1, true, RunStage(true, seed + stage, kStageFrameCap)};
      next = p.run.next;
      PatchStartSeed(stage, seed + stage);
      if (p.run.trace.empty()) {
        ADD_FAILURE() << "no frame played";
        return played;
      }
      if (next == 0) ADD_FAILURE() << "the stage neither ended nor ran out of lives; last " << p.run.trace.back();
      EXPECT_TRUE(next == (stage < 3 ? kSceneStage : kSceneEnding) || next == kSceneResult) << next;
      EXPECT_EQ(p.run.stageCleared, next != kSceneResult);
      if (p.run.stageCleared) {
        EXPECT_GT(p.run.tallyFrame, 0);
        EXPECT_GT(p.run.bossFrames, 0);
        EXPECT_GT(p.run.talkFrames, 0);
      }
      played.push_back(p);
    }
    if (next == kSceneEnding) {
      EXPECT_EQ(g_gameStatus.stage, 4);
      auto ending = std::make_unique<Scene_Ending>();
      next = RunMenu(*ending, Hurry);
      EXPECT_EQ(next, kSceneResult) << "after the ending";
    }
    if (next == kSceneResult) {
      auto result = std::make_unique<Scene_Result>();
      next = RunMenu(*result, Hurry);
      EXPECT_EQ(next, kSceneReplay) << "after the result";
    }
    if (next == kSceneReplay) {
      EXPECT_EQ(SaveReplay(1, true), kSceneTitle);
    }
    return played;
  }

  // A practice game of one stage from the default stock, saved into `slot`.
  PlayedStage PlayPractice(int difficulty, int character, int stage, int slot, std::uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "practice stage " << stage);
    StartGame(kPlayPractice, difficulty, character, stage);
    g_gameStatus.bombs = 3;  // as the title's stage page gives
    PlayedStage p{stage, slot, false, RunStage(true, seed, kStageFrameCap)};
    EXPECT_EQ(p.run.next, kSceneReplay) << "the practice's end menu leads to the replay scene";
    if (p.run.next == kSceneReplay) {
      EXPECT_EQ(SaveReplay(slot, false), kSceneTitle);
    }
    return p;
  }

  // The story on `difficulty` with `character` as far as the bot gets (saved
  // into slot 1), then in practice each stage it did not reach (stage s into
  // slot s). The seeds and the ex-shot button differ by level and character.
  std::vector<PlayedStage> PlayEveryStage(int difficulty, int character) {
    const std::uint32_t seed = 5000u + 100u * static_cast<std::uint32_t>(difficulty) + 10u * character;
    g_config.exShotBtn = static_cast<std::uint8_t>((difficulty + character) % 3);
    std::vector<PlayedStage> played = PlayStory(difficulty, character, seed);
    for (int stage = static_cast<int>(played.size()) + 1; stage <= 3; ++stage)
      played.push_back(PlayPractice(difficulty, character, stage, stage, seed + 10 + stage));
    return played;
  }

  // Plays a saved stage back, drawn or not, and compares it with the run
  // that made it (which was not drawn).
  void PlayBack(const PlayedStage& p, bool drawn) {
    SCOPED_TRACE(testing::Message() << (p.story ? "story" : "practice") << (drawn ? " drawn" : "")
                                    << " playback of stage " << p.stage);
    int presents = 0;
    const RunResult replayed = PlayBackStage(p.stage, p.slot, drawn, kStageFrameCap, &presents);
    EXPECT_EQ(presents, drawn ? static_cast<int>(replayed.trace.size()) : 0);
    EXPECT_EQ(replayed.next, kSceneReplay);
    ExpectSameRun(p.run, replayed);
    if (replayed.trace.empty() || p.run.trace.empty()) return;
    if (p.run.stageCleared) {
      // Playback leaves at the stage's end, a story stage right after the
      // tally's count-up, which the bot closed by hand a little later: the
      // playback's last frame is a frame of the run.
      EXPECT_EQ(replayed.lastState, StageState::ReplayClear);
      EXPECT_EQ(replayed.tallyFrame, p.run.tallyFrame);
      ASSERT_LE(replayed.trace.size(), p.run.trace.size());
      EXPECT_EQ(replayed.trace.back(), p.run.trace[replayed.trace.size() - 1]);
    } else {
      EXPECT_EQ(replayed.lastState, StageState::ReplayOver);
      EXPECT_EQ(replayed.trace.back(), p.run.trace.back());
    }
  }

  void ExpectQuietLog() {
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    for (const char* line : kTroubleLines) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      EXPECT_EQ(log.find(text), std::string::npos) << "log line: " << text;
    }
  }

  static std::string Kinds(const std::vector<int>& kinds) {
    std::ostringstream out;
    for (int k : kinds) out << ' ' << k;
    return out.str();
  }
};

}  // namespace soak
