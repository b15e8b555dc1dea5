// The soak tests' input bot and play-scene runner: the real play scene from
// the built run data on the null renderer, at full speed, with a simple bot
// at the pad (or the replay file's inputs in playback), and a trace of what
// every frame of play left behind, which a playback must repeat.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/bot_input.h"
#include "common/test_env.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/pad_input.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace soak {

// Longer than a stage with every boss running out its clocks (stage 3's
// Vessa alone may take some 31000 frames that way).
inline constexpr int kStageFrameCap = 70000;

// What a frame of play left behind; a played-back frame must match it.
struct FrameTrace {
  std::int32_t scriptFrame, scoreLow, scoreHigh, power, lives, bombs, exGauge;
  float shipX, shipY;
  int eshots;
  bool operator==(const FrameTrace&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FrameTrace& t) {
  return out << "{script " << t.scriptFrame << ", score " << t.scoreHigh << ":" << t.scoreLow << ", power "
             << t.power << ", lives " << t.lives << ", bombs " << t.bombs << ", ex " << t.exGauge << ", ship ("
             << t.shipX << ", " << t.shipY << "), bullets " << t.eshots << "}";
}

struct RunResult {
  int next = 0;  // the scene id Update asked for; 0 when the cap was reached
  std::vector<FrameTrace> trace;
  StageState lastState = StageState::Play;
  bool stageCleared = false;  // the stage's end was reached (story or practice)
  int tallyFrame = -1;  // first frame with a tally
  int bossFrames = 0;   // frames with a boss present
  int talkFrames = 0;   // frames with the talk running
  int bombsUsed = 0;
  std::vector<int> enemyKinds;  // every enemy kind seen alive, in order of first sight
  std::vector<int> bossKinds;   // the same for bosses
};


inline void Remember(std::vector<int>* seen, int kind) {
  for (int k : *seen)
    if (k == kind) return;
  seen->push_back(kind);
}

// "HardKestra" for level 3 with character 0.
inline std::string LevelName(int difficulty, int character) {
  static const char* const kLevels[] = {"Easy", "Simple", "Normal", "Hard", "Lunatic"};
  return std::string(kLevels[difficulty]) + (character == 0 ? "Kestra" : "Sabel");
}

// The same as the name of a test of every level with both characters.
inline std::string LevelParamName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
  return LevelName(std::get<0>(info.param), std::get<1>(info.param));
}

// Runs one play scene until Update asks for another scene or `frameCap`
// frames have passed; `bot` feeds the pad in recorded play, nothing does in
// playback. A recorded run is seeded with `seed` rather than the clock, so
// that a failure can be repeated. When the practice end menu comes up, the
// bot picks its second row: on to the replay scene.
inline RunResult RunStage(bool bot, std::uint32_t seed, int frameCap) {
  RunResult result;
  auto scene = std::make_unique<Scene_Stage>();
  CurrentStage = scene.get();
  EXPECT_TRUE(scene->Initialize(false));
  if (bot) {
    // Seeding is the last step of the stage's start: the run is the one the
    // clock would have given for this seed.
    g_gameStatus.seed = seed;
    SeedRandom(seed);
  }
  int lastBombs = g_gameStatus.bombs;
  int menuFrames = 0;
  for (int frame = 0; frame < frameCap && result.next == 0; ++frame) {
    const bool practiceMenu =
        scene->state == StageState::PracticeClear || scene->state == StageState::PracticeOver;
    if (practiceMenu) {
      static constexpr int kToReplay[] = {0, kDown, 0, kShotButton};
      KitInjectPadState(kToReplay[std::min(menuFrames++, 3)]);
      result.next = scene->Step();
      continue;
    }
    KitInjectPadState(bot ? BotInput(*scene, frame) : 0);
    result.next = scene->Step();
    if (scene->tally && result.tallyFrame < 0) result.tallyFrame = frame;
    result.bossFrames += scene->bossPresent ? 1 : 0;
    result.talkFrames += scene->talk.active ? 1 : 0;
    if (g_gameStatus.bombs < lastBombs) ++result.bombsUsed;
    lastBombs = g_gameStatus.bombs;
    int eshots = 0;
    for (EShot* shot : LiveTasks<EShot>(scene->eshotPool)) {
      (void)shot;
      ++eshots;
    }
    for (Enemy* enemy : LiveTasks<Enemy>(scene->enemyPool)) Remember(&result.enemyKinds, enemy->kind);
    for (Boss* boss : LiveTasks<Boss>(scene->bossPool)) Remember(&result.bossKinds, boss->kind);
    result.trace.push_back({scene->scriptFrame, g_gameStatus.scoreLow, g_gameStatus.scoreHigh,
                            g_gameStatus.power, g_gameStatus.lives, g_gameStatus.bombs, scene->exGauge,
                            scene->ship ? scene->ship->x : -1.0f, scene->ship ? scene->ship->y : -1.0f,
                            eshots});
  }
  result.lastState = scene->state;
  // A story stage marks its clear; a practice one shows it by its end menu.
  result.stageCleared = scene->stageCleared != 0 || scene->state == StageState::PracticeClear;
  EXPECT_TRUE(scene->Finalize());
  scene.reset();
  CurrentStage = nullptr;
  return result;
}

// Plays back the replay in `slot` of `stage`. Drawn, the kit's calls are
// recorded, which counts as seen, so every frame is drawn and shown;
// undrawn, nothing is, as in every headless run. `presents` gets the frames
// shown.
inline RunResult PlayBackStage(int stage, int slot, bool drawn, int frameCap, int* presents) {
  g_gameStatus.playMode = kPlayReplay;
  g_gameStatus.replaySlot = static_cast<std::uint16_t>(slot);
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
  if (drawn) KitSetCallRecorder([](const KitCall&) {});
  const int before = KitPresentCount();
  RunResult run = RunStage(false, 0, frameCap);
  *presents = KitPresentCount() - before;
  KitSetCallRecorder(nullptr);
  return run;
}

// A playback matches the recorded run frame by frame, as far as both go.
inline void ExpectSameRun(const RunResult& played, const RunResult& replayed) {
  if (replayed.trace.empty()) {
    ADD_FAILURE() << "no frame played back";
    return;
  }
  const std::size_t common = std::min(replayed.trace.size(), played.trace.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (replayed.trace[i] != played.trace[i]) {
      ADD_FAILURE() << "playback departs from the run in frame " << i + 1 << ": " << replayed.trace[i]
                    << " played back, " << played.trace[i] << " played";
      return;
    }
  }
}

// A soak runs the real scenes from a copy of the built run data on the null
// kit, at full speed; a message box fails it. `needed` is the data file whose
// absence means the data was not built.
class SoakTest : public qmtest::NullKitTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  explicit SoakTest(const char* needed) : needed_(needed) {}

  void PrepareFolder() override {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(QM_RUN_DIR) / "dat" / needed_))
        << "the game data is not built in " << QM_RUN_DIR << " (build target gamedata)";
    qmtest::CopyRunData(dir_);
  }

  void SetUp() override {
    // Play leaves the game's records as the soak's story ended them.
    saved_ = {g_gameStatus, g_config, g_padInput, g_scoreData, g_spellData};
    qmtest::NullKitTest::SetUp();
    if (HasFatalFailure()) return;
    KitSetMessageBoxResponder([](const std::string& text, const std::string&, unsigned int) {
      ADD_FAILURE() << "message box: " << text;
      return 1;
    });
    g_config = Config{};
    g_padInput = PadInput{};
    g_scoreData.Reset();
    PrepareScores();
    g_spellData.Reset();
    ASSERT_TRUE(LoadPlayResources());
  }

  void TearDown() override {
    UnloadPlayResources();
    KitSetMessageBoxResponder(nullptr);
    qmtest::NullKitTest::TearDown();
    g_gameStatus = saved_.status;
    g_config = saved_.config;
    g_padInput = saved_.pad;
    g_scoreData = saved_.scores;
    g_spellData = saved_.spells;
  }

  // Changes the fresh score table before play, when a soak needs to.
  virtual void PrepareScores() {}

 private:
  const char* needed_;
  struct Records {
    GameStatus status;
    Config config;
    PadInput pad;
    ScoreData scores;
    SpellData spells;
  } saved_{};
};

}  // namespace soak
