// Stage 1 played whole by a simple input bot on every level with both
// characters: the real play scene from the built run data on the null
// renderer, at full speed. The scene must end the stage or run out of lives
// and ask for the scene that follows, without a message box or a log line of
// trouble; and the recorded inputs, played back through a replay file, must
// repeat the run frame for frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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
#include "stage/eshot.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace fs = std::filesystem;

namespace {

// Pad bits with the default button assignment.
constexpr int kDown = 1, kLeft = 2, kRight = 4, kUp = 8;
constexpr int kShotButton = 16, kSlowButton = 32, kBombButton = 64, kExButton = 128;

// Longer than the stage with both bosses running out their clocks.
constexpr int kFrameCap = 45000;

// What a frame of play left behind; a played-back frame must match it.
struct FrameTrace {
  std::int32_t scriptFrame, scoreLow, scoreHigh, power, lives, bombs, exGauge;
  float shipX, shipY;
  int eshots;
  bool operator==(const FrameTrace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FrameTrace& t) {
  return out << "{script " << t.scriptFrame << ", score " << t.scoreHigh << ":" << t.scoreLow << ", power "
             << t.power << ", lives " << t.lives << ", bombs " << t.bombs << ", ex " << t.exGauge << ", ship ("
             << t.shipX << ", " << t.shipY << "), bullets " << t.eshots << "}";
}

struct RunResult {
  int next = 0;  // the scene id Update asked for; 0 when the cap was reached
  std::vector<FrameTrace> trace;
  StageState lastState = StageState::Play;
  bool stageCleared = false;
  int tallyFrame = -1;      // first frame with a tally
  int bossFrames = 0;       // frames with a boss present
  int talkFrames = 0;       // frames with the talk running
  int bombsUsed = 0;
};

// Dodges the nearest bullet, sweeps the bottom of the field otherwise, holds
// shot (letting go now and then, which also fires the ex shot and closes the
// tally), focuses near bullets, presses the ex-shot button and bombs when a
// bullet is about to hit.
int BotInput(const Scene_Stage& stage, int frame) {
  int held = kShotButton;
  if (frame % 47 < 2) held = 0;
  if (frame % 300 == 150) held |= kExButton;
  const MyShip* ship = stage.ship;
  if (!ship) return held;
  float nearX = 0.0f, nearY = 0.0f, nearest = 1e9f;
  for (EShot* shot : LiveTasks<EShot>(stage.eshotPool)) {
    const float dx = shot->x - ship->x, dy = shot->y - ship->y;
    const float d = dx * dx + dy * dy;
    if (d < nearest) {
      nearest = d;
      nearX = dx;
      nearY = dy;
    }
  }
  if (nearest < 80.0f * 80.0f) {
    held |= kSlowButton;
    held |= nearX > 0.0f ? kLeft : kRight;
    if (nearY < 0.0f && ship->y < 430.0f) held |= kDown;
    if (nearY > 0.0f && ship->y > 300.0f) held |= kUp;
    if (nearest < 14.0f * 14.0f && g_gameStatus.bombs > 0) held |= kBombButton;
    return held;
  }
  const float targetX = 180.0f + 130.0f * static_cast<float>(std::sin(frame / 150.0));
  if (ship->x < targetX - 6.0f) held |= kRight;
  if (ship->x > targetX + 6.0f) held |= kLeft;
  if (ship->y < 380.0f) held |= kDown;
  if (ship->y > 420.0f) held |= kUp;
  if ((frame / 400) % 3 == 1) held |= kSlowButton;
  return held;
}

void PutLe32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutLe16(std::string* out, std::uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

class StageSoak : public qmtest::NullKitTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void PrepareFolder() override {
    ASSERT_TRUE(fs::exists(fs::path(QM_RUN_DIR) / "dat" / "stage1.dat"))
        << "the game data is not built in " << QM_RUN_DIR << " (build target gamedata)";
    qmtest::CopyRunData(dir_);
  }

  void SetUp() override {
    qmtest::NullKitTest::SetUp();
    if (HasFatalFailure()) return;
    KitSetMessageBoxResponder([](const std::string& text, const std::string&, unsigned int) {
      ADD_FAILURE() << "message box: " << text;
      return 1;
    });
    g_config = Config{};
    g_padInput = PadInput{};
    g_scoreData.Reset();
    g_spellData.Reset();
    g_fontTable.SetName(txt::GothicFontName);
    ASSERT_TRUE(g_imageTable.Load());
    ASSERT_TRUE(LoadSounds());
    ASSERT_TRUE(LoadModels());
    ASSERT_TRUE(CreateFonts());
    SetCreateAsRenderTarget(1);
    OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
    SetCreateAsRenderTarget(0);
    KitInjectPadAnalog(std::make_pair(0, 0));
  }

  void TearDown() override {
    KitInjectPadState(std::nullopt);
    KitInjectPadAnalog(std::nullopt);
    KitSetMessageBoxResponder(nullptr);
    CurrentStage = nullptr;
    g_imageTable = ImageTable{};
    g_fontTable = FontTable{};
    g_modelTable = ModelTable{};
    g_soundTable = SoundTable{};
    OffscreenTarget = -1;
    qmtest::NullKitTest::TearDown();
  }

  // Runs one play scene until Update asks for another scene; `bot` feeds the
  // pad in recorded play, nothing does in playback. A recorded run is seeded
  // with `seed` rather than the clock, so that a failure can be repeated.
  RunResult Run(bool bot, std::uint32_t seed = 0) {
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
    for (int frame = 0; frame < kFrameCap && result.next == 0; ++frame) {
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
      result.trace.push_back({scene->scriptFrame, g_gameStatus.scoreLow, g_gameStatus.scoreHigh,
                              g_gameStatus.power, g_gameStatus.lives, g_gameStatus.bombs, scene->exGauge,
                              scene->ship ? scene->ship->x : -1.0f, scene->ship ? scene->ship->y : -1.0f,
                              eshots});
    }
    result.lastState = scene->state;
    result.stageCleared = scene->stageCleared != 0;
    EXPECT_TRUE(scene->Finalize());
    scene.reset();
    CurrentStage = nullptr;
    return result;
  }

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
    g_gameStatus.playMode = kPlayStory;
    g_gameStatus.difficulty = static_cast<std::uint16_t>(difficulty);
    g_gameStatus.character = static_cast<std::uint16_t>(character);
    g_gameStatus.replaySlot = 0;
    g_gameStatus.Reset(true);
    g_gameStatus.stage = 1;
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
    if (replayed.trace.empty()) {
      ADD_FAILURE() << "no frame played back";
      return played;
    }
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
    const std::size_t common = std::min(replayed.trace.size(), played.trace.size());
    for (std::size_t i = 0; i < common; ++i) {
      if (replayed.trace[i] != played.trace[i]) {
        ADD_FAILURE() << "playback departs from the run in frame " << i + 1 << ": " << replayed.trace[i]
                      << " played back, " << played.trace[i] << " played";
        break;
      }
    }
    ExpectQuietLog();
    return played;
  }
};

TEST_P(StageSoak, BotPlaysStageOneAndItsReplayRepeatsTheRun) {
  const auto [difficulty, character] = GetParam();
  PlayAndReplay(difficulty, character, 1000u + 10u * difficulty + character, 3, 3);
}

std::string LevelName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
  static const char* const kLevels[] = {"Easy", "Simple", "Normal", "Hard", "Lunatic"};
  return std::string(kLevels[std::get<0>(info.param)]) + (std::get<1>(info.param) == 0 ? "Kestra" : "Sabel");
}

INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, StageSoak,
                         testing::Combine(testing::Range(0, 5), testing::Range(0, 2)), LevelName);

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
                         testing::Combine(testing::Values(0), testing::Range(0, 2)), LevelName);

}  // namespace
