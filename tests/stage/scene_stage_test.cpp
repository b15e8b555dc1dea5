#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/read_only_mount.h"
#include "enemies/bosses/boss.h"
#include "frame/config.h"
#include "frame/fs_faults.h"
#include "frame/game_status.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "menus/drawn_rows.h"
#include "play_fixture/play_fixture.h"
#include "stage/my_ship.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/script_record.h"
#include "stage/tally.h"
#include "texts.h"

namespace {

using namespace playtest;

// A plain object of play for watching the pool walk: it counts its steps,
// may spawn one follower from its first Act, and dies when told.
// A particle of a kind that is drawn in no layer, so the scene's typed walks
// over the particle pool hold only particles.
class Probe : public Particle {
 public:
  explicit Probe(bool spawn, bool dieFirst = false)
      : Particle(0, 0.0f, 0.0f, 0.0f, 0.0f), spawn_(spawn), die_(dieFirst) {}
  void Act() override {
    ++acts;
    if (spawn_) {
      spawn_ = false;
      child = new (pool) Probe(false);
    }
  }
  bool IsAlive() override { return !die_; }
  void Draw() override {}
  int acts = 0;
  Probe* child = nullptr;

 private:
  bool spawn_;
  bool die_;
};
static_assert(FitsNode<Probe, kParticleNodeSize>);

class SceneStageTest : public PlayTest {};

TEST_F(SceneStageTest, ObjectMadeDuringTheWalkIsSteppedInTheSameFrame) {
  Scene_Stage& stage = MakeStage();
  auto* parent = new (stage.particlePool) Probe(true);
  ASSERT_NE(parent, nullptr);
  UpdateTasks(stage.particlePool);
  ASSERT_NE(parent->child, nullptr);
  EXPECT_EQ(parent->acts, 1);
  EXPECT_EQ(parent->child->acts, 1);
  EXPECT_EQ(parent->child->age, 1);
}

TEST_F(SceneStageTest, ObjectThatDiesMidWalkGoesBeforeItsSuccessorIsVisited) {
  Scene_Stage& stage = MakeStage();
  auto* first = new (stage.particlePool) Probe(false);
  new (stage.particlePool) Probe(false, true);
  auto* third = new (stage.particlePool) Probe(false);
  Frame();
  EXPECT_EQ(stage.particlePool->LiveCount(), 2);
  EXPECT_EQ(first->acts, 1);
  EXPECT_EQ(third->acts, 1);
}

TEST_F(SceneStageTest, PoolsFollowTheTableAndTheShipStandsReady) {
  Scene_Stage& stage = MakeStage();
  for (const PoolSpec& spec : kPoolTable) {
    TaskPool* pool = stage.Pool(spec.id);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Capacity(), spec.capacity);
    EXPECT_EQ(pool->ElementSize(), spec.nodeSize);
  }
  ASSERT_NE(stage.ship, nullptr);
  EXPECT_EQ(stage.ship->x, 180.0f);
  EXPECT_EQ(stage.ship->y, 400.0f);
  EXPECT_EQ(stage.myShipPool->LiveCount(), 1);
}

TEST_F(SceneStageTest, PracticeStartsWithSixLivesAndOpensItsStage) {
  g_gameStatus.lives = 2;
  ASSERT_TRUE(StartStage(kPlayPractice, 2));
  EXPECT_EQ(g_gameStatus.lives, 6);
  EXPECT_EQ(g_scoreData.practiceAvailable[1], 1);
  MakeStage(kPlayStory, 1);
  EXPECT_EQ(g_gameStatus.lives, 3);
}

TEST_F(SceneStageTest, PauseFreezesPlayAndRecordsNothing) {
  ASSERT_TRUE(StartStage(kPlayStory, 1));
  Scene_Stage& stage = Stage();
  auto* probe = new (stage.particlePool) Probe(false);
  Frames(10);
  const int script = stage.scriptFrame;
  const int position = g_gameStatus.logPosition;
  const InputLogEntry run = stage.pendingRun;
  Frame(kPadPause);
  EXPECT_EQ(stage.state, StageState::Paused);
  EXPECT_EQ(probe->acts, 10);  // the pause frame moves nothing
  Frames(30, kPadSlow | playtest::kPadLeft);  // held keys of play; no menu decision
  EXPECT_EQ(probe->acts, 10);
  EXPECT_EQ(stage.scriptFrame, script);
  EXPECT_EQ(g_gameStatus.logPosition, position);
  EXPECT_EQ(stage.pendingRun, run);
  Frame(0);
  Frame(kPadPause);
  EXPECT_EQ(stage.state, StageState::Play);
  EXPECT_EQ(probe->acts, 11);
}

// ---- the pause and end menus ----

class StageMenuTest : public SceneStageTest {
 protected:
  // A press for one frame and a frame released, so the next press is new;
  // returns the press frame's result.
  int Tap(int held) {
    const int r = Frame(held);
    Frame(0);
    return r;
  }
  int EffectPlays(int effect) const {
    return static_cast<int>(calls_.SoundCalls("PlaySoundHandle", EffectHandle(effect)).size());
  }
  // Pauses, leaves the pause menu's cursor on its last item and plays on.
  void LeavePauseCursorOnTheLastItem() {
    Tap(kPadPause);
    Tap(playtest::kPadDown);
    Tap(playtest::kPadDown);
    ASSERT_EQ(Stage().menuCursor.cursor, 2);
    Tap(kPadPause);
    ASSERT_EQ(Stage().state, StageState::Play);
  }
};

// A second press of decide on "restart?" or "back to the title?" answers
// "no": the run goes on as it was. Only a move to "yes" throws it away.
TEST_F(StageMenuTest, ConfirmPagesOpenOnNoSoADoublePressKeepsTheRun) {
  struct Case {
    const char* name;
    int item;  // on the pause page
    int page;
    int yes;   // the scene "yes" leads to
  };
  const Case cases[] = {{"restart", 1, menu_page::ConfirmRestart, kSceneStage},
                        {"title", 2, menu_page::ConfirmTitle, kSceneTitle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene_Stage& stage = MakeStage(kPlayPractice, 2);
    g_gameStatus.scoreLow = 123456;
    g_gameStatus.lives = 2;
    Tap(kPadPause);
    for (int i = 0; i < c.item; ++i) Tap(playtest::kPadDown);
    EXPECT_EQ(Tap(kPadShot), 0);
    ASSERT_EQ(stage.menuPage, c.page);
    EXPECT_EQ(stage.confirmCursor.cursor, 0) << "opens on no";
    calls_.Clear();
    EXPECT_EQ(Tap(kPadShot), 0) << "the second press leaves nothing";
    EXPECT_EQ(stage.state, StageState::Paused);
    EXPECT_EQ(stage.menuPage, menu_page::Pause);
    EXPECT_EQ(EffectPlays(se::kCancel), 1);
    EXPECT_EQ(EffectPlays(se::kOK), 0);
    EXPECT_EQ(g_gameStatus.scoreLow, 123456);
    EXPECT_EQ(g_gameStatus.lives, 2);

    // The pause page's cursor stayed on the item: decide opens the page on
    // no again; down and decide answer yes.
    Tap(kPadShot);
    ASSERT_EQ(stage.menuPage, c.page);
    EXPECT_EQ(stage.confirmCursor.cursor, 0);
    Tap(playtest::kPadDown);
    EXPECT_EQ(Tap(kPadShot), c.yes);
    if (c.yes == kSceneStage) {
      EXPECT_EQ(g_gameStatus.scoreLow, 0) << "restarted";
      EXPECT_EQ(g_gameStatus.stage, 2);
    }
  }
}

// Every pause opens on "continue", wherever the cursor was left: one decide
// resumes play.
TEST_F(StageMenuTest, PauseOpensOnContinueEveryTime) {
  Scene_Stage& stage = MakeStage();
  LeavePauseCursorOnTheLastItem();
  Tap(kPadPause);
  ASSERT_EQ(stage.state, StageState::Paused);
  EXPECT_EQ(stage.menuPage, menu_page::Pause);
  EXPECT_EQ(stage.menuCursor.cursor, 0);
  calls_.Clear();
  EXPECT_EQ(Tap(kPadShot), 0);
  EXPECT_EQ(stage.state, StageState::Play);
  EXPECT_EQ(EffectPlays(se::kCancel), 1);
}

// The stage-clear and game-over menus open on "retry", also after a new
// record's name and after the pause cursor was left elsewhere: one decide
// plays the stage again.
TEST_F(StageMenuTest, EndMenusOpenOnRetry) {
  struct Case {
    const char* name;
    bool clear;
    std::int32_t scoreLow;  // the stage-1 record is 1,000,000
    StageState menu;
    int page;
  };
  const Case cases[] = {
      {"clear", true, 500, StageState::PracticeClear, menu_page::Clear},
      {"clear with a record", true, 2000000, StageState::PracticeClearRecord, menu_page::ClearRecord},
      {"game over", false, 500, StageState::PracticeOver, menu_page::Over},
      {"game over with a record", false, 2000000, StageState::PracticeOverRecord, menu_page::OverRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_scoreData.Reset();  // a record named in an earlier case stands no more
    Scene_Stage& stage = MakeStage(kPlayPractice, 1);
    LeavePauseCursorOnTheLastItem();
    g_gameStatus.scoreLow = c.scoreLow;
    if (c.clear) {
      stage.endFrame = 1;
      Frame(0);
    } else {
      stage.OnPlayerOutOfLives();
    }
    ASSERT_EQ(stage.state, c.menu);
    ASSERT_EQ(stage.menuPage, c.page);
    if (c.menu == StageState::PracticeClearRecord || c.menu == StageState::PracticeOverRecord) {
      Tap(kPadSlow);  // to "end"
      Tap(kPadShot);
      ASSERT_EQ(stage.menuPage, c.clear ? menu_page::Clear : menu_page::Over);
    }
    EXPECT_EQ(stage.menuCursor.cursor, 0);
    calls_.Clear();
    EXPECT_EQ(Tap(kPadShot), kSceneStage) << "retry";
    EXPECT_EQ(EffectPlays(se::kOK), 1);
    EXPECT_EQ(g_gameStatus.scoreLow, 0);
    EXPECT_EQ(g_gameStatus.playMode, kPlayPractice);
    EXPECT_EQ(g_gameStatus.stage, 1);
  }
}

// Practice: a clear at exactly the record is a new record, a game over at
// exactly the record is not.
TEST_F(SceneStageTest, PracticeTieCountsForAClearButNotForAGameOver) {
  struct Case {
    std::int32_t scoreLow;
    bool clear;
    StageState expected;
  };
  const Case cases[] = {
      {1000000, true, StageState::PracticeClearRecord}, {999999, true, StageState::PracticeClear},
      {1000000, false, StageState::PracticeOver},       {1000001, false, StageState::PracticeOverRecord},
  };
  for (const Case& c : cases) {
    Scene_Stage& stage = MakeStage(kPlayPractice, 1);
    g_gameStatus.scoreLow = c.scoreLow;
    if (c.clear) {
      stage.endFrame = 1;
      Frame();
    } else {
      stage.OnPlayerOutOfLives();
    }
    EXPECT_EQ(stage.state, c.expected) << c.scoreLow << (c.clear ? " clear" : " over");
    EXPECT_EQ(stage.newRecord != 0, c.expected == StageState::PracticeClearRecord ||
                                        c.expected == StageState::PracticeOverRecord);
  }
}

TEST_F(SceneStageTest, StoryWaitsThirtyFramesForTheEndWhilePracticeShowsItsMenuAtOnce) {
  const std::string script = ScriptRecord(4, 5, 1);
  ASSERT_TRUE(StartStage(kPlayStory, 1, 0, 0, script));
  int frames = 0, result = 0;
  while (result == 0 && frames < 100) {
    result = Frame();
    ++frames;
  }
  EXPECT_EQ(Stage().endFrame, 6 + 30);
  EXPECT_EQ(frames, 36);
  EXPECT_EQ(result, kSceneStage);
  EXPECT_EQ(g_gameStatus.stage, 2);
  EXPECT_EQ(Stage().stageCleared, 1);

  std::filesystem::remove(dir_ / "dat" / "stage1.dat");
  ASSERT_TRUE(StartStage(kPlayPractice, 1, 0, 0, script));
  Frames(5);
  EXPECT_EQ(Stage().state, StageState::Play);
  Frame();
  EXPECT_EQ(Stage().endFrame, 36);
  EXPECT_EQ(Stage().state, StageState::PracticeClear);
}

// Loses the last life in its first step, as the ship does.
class LastLife : public Particle {
 public:
  LastLife() : Particle(0, 0.0f, 0.0f, 0.0f, 0.0f) {}
  void Act() override {
    if (age == 0) CurrentStage->OnPlayerOutOfLives();
  }
  bool IsAlive() override { return true; }
  void Draw() override {}
};

TEST_F(SceneStageTest, StoryGameOverWinsOverTheStageEndInTheSameFrame) {
  Scene_Stage& stage = MakeStage(kPlayStory, 3);
  stage.endFrame = 1;
  new (stage.particlePool) LastLife();
  EXPECT_EQ(Frame(), kSceneResult);
  EXPECT_EQ(stage.state, StageState::StoryOver);
  EXPECT_EQ(g_gameStatus.stage, 3);
  EXPECT_EQ(stage.stageCleared, 0);
}

// ---- where each menu choice leads, and what the game keeps ----

// What a menu choice leaves: the scene asked for (0: none yet), and the game
// status after it. The stage starts from a status no reset could leave:
// score 4321, 1 life, no bomb, power 77, 9 grazes, Hard, second character.
struct FlowCase {
  const char* name;
  int mode;
  int stage;
  enum Event { kPause, kClear, kOver } event;
  std::vector<int> taps;  // menu input, each a press and a release
  int scene;
  StageState state;       // checked while the scene stays
  int nextStage;
  std::int32_t scoreLow;
  int lives;
  int bombs;
  std::int32_t power;
  int grazes;
  int playMode;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class StageFlowTest : public SceneStageTest, public ::testing::WithParamInterface<FlowCase> {};

constexpr int kDn = playtest::kPadDown;
constexpr auto kPause = FlowCase::kPause;
constexpr auto kClear = FlowCase::kClear;
constexpr auto kOver = FlowCase::kOver;
constexpr StageState kGone = StageState::Play;  // not checked once the scene is left

const FlowCase kFlows[] = {
    // Pause page: continue, or cancel, plays on with everything kept.
    {"StoryContinue", kPlayStory, 2, kPause, {kPadShot}, 0, StageState::Play, 2, 4321, 1, 0, 77, 9, kPlayStory},
    {"StoryPauseCancel", kPlayStory, 2, kPause, {kPadBomb}, 0, StageState::Play, 2, 4321, 1, 0, 77, 9, kPlayStory},
    // A story restarts as a new game from stage 1; practice the same stage.
    {"StoryRestart", kPlayStory, 2, kPause, {kDn, kPadShot, kDn, kPadShot}, kSceneStage, kGone, 1, 0, 3, 3, 0, 0, kPlayStory},
    {"StoryRestartStage3", kPlayStory, 3, kPause, {kDn, kPadShot, kDn, kPadShot}, kSceneStage, kGone, 1, 0, 3, 3, 0, 0, kPlayStory},
    {"StoryRestartNo", kPlayStory, 2, kPause, {kDn, kPadShot, kPadShot}, 0, StageState::Paused, 2, 4321, 1, 0, 77, 9, kPlayStory},
    {"StoryRestartCancel", kPlayStory, 2, kPause, {kDn, kPadShot, kDn, kPadBomb}, 0, StageState::Paused, 2, 4321, 1, 0, 77, 9, kPlayStory},
    {"StoryTitle", kPlayStory, 2, kPause, {kDn, kDn, kPadShot, kDn, kPadShot}, kSceneTitle, kGone, 2, 4321, 1, 0, 77, 9, kPlayStory},
    {"PracticeRestart", kPlayPractice, 2, kPause, {kDn, kPadShot, kDn, kPadShot}, kSceneStage, kGone, 2, 0, 3, 3, 0, 0, kPlayPractice},
    {"PracticeTitle", kPlayPractice, 3, kPause, {kDn, kDn, kPadShot, kDn, kPadShot}, kSceneTitle, kGone, 3, 4321, 1, 0, 77, 9, kPlayPractice},
    // A playback is no practice: its restart begins at stage 1.
    {"PlaybackRestart", kPlayReplay, 2, kPause, {kDn, kPadShot, kDn, kPadShot}, kSceneStage, kGone, 1, 0, 3, 3, 0, 0, kPlayReplay},
    {"PlaybackTitle", kPlayReplay, 2, kPause, {kDn, kDn, kPadShot, kDn, kPadShot}, kSceneTitle, kGone, 2, 4321, 1, 0, 77, 9, kPlayReplay},
    {"PlaybackContinue", kPlayReplay, 2, kPause, {kPadShot}, 0, StageState::Play, 2, 4321, 1, 0, 77, 9, kPlayReplay},
    // The end of a stage.
    {"StoryClearNextStage", kPlayStory, 2, kClear, {}, kSceneStage, kGone, 3, 4321, 1, 0, 0, 9, kPlayStory},
    {"StoryClearLastStage", kPlayStory, 3, kClear, {}, kSceneEnding, kGone, 4, 4321, 1, 0, 0, 9, kPlayStory},
    {"PracticeClearRetry", kPlayPractice, 3, kClear, {kPadShot}, kSceneStage, kGone, 3, 0, 3, 3, 0, 0, kPlayPractice},
    {"PracticeClearSaveReplay", kPlayPractice, 2, kClear, {kDn, kPadShot}, kSceneReplay, kGone, 2, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PracticeClearTitle", kPlayPractice, 2, kClear, {kDn, kDn, kPadShot}, kSceneTitle, kGone, 2, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PracticeClearWrapsToTitle", kPlayPractice, 2, kClear, {playtest::kPadUp, kPadShot}, kSceneTitle, kGone, 2, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PracticeClearIgnoresCancel", kPlayPractice, 2, kClear, {kPadBomb, kPadPause}, 0, StageState::PracticeClear, 2, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PlaybackClear", kPlayReplay, 2, kClear, {}, kSceneReplay, kGone, 2, 4321, 1, 0, 77, 9, kPlayNone},
    // Lives run out. A story leaves for the result at once; there is no continue.
    {"StoryOver", kPlayStory, 2, kOver, {}, kSceneResult, kGone, 2, 4321, 1, 0, 77, 9, kPlayStory},
    {"PracticeOverRetry", kPlayPractice, 2, kOver, {kPadShot}, kSceneStage, kGone, 2, 0, 3, 3, 0, 0, kPlayPractice},
    {"PracticeOverSaveReplay", kPlayPractice, 3, kOver, {kDn, kPadShot}, kSceneReplay, kGone, 3, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PracticeOverTitle", kPlayPractice, 2, kOver, {kDn, kDn, kPadShot}, kSceneTitle, kGone, 2, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PracticeOverIgnoresCancelAndPause", kPlayPractice, 2, kOver, {kPadBomb, kPadPause}, 0, StageState::PracticeOver, 2, 4321, 1, 0, 77, 9, kPlayPractice},
    {"PlaybackOver", kPlayReplay, 2, kOver, {}, kSceneReplay, kGone, 2, 4321, 1, 0, 77, 9, kPlayNone},
};

TEST_P(StageFlowTest, MenuChoiceLeadsOnAndKeepsOrResetsTheGame) {
  const FlowCase& c = GetParam();
  Scene_Stage& stage = MakeStage(c.mode, c.stage, 3, 1);
  g_gameStatus.scoreLow = 4321;
  g_gameStatus.lives = 1;
  g_gameStatus.bombs = 0;
  g_gameStatus.power = 77;
  g_gameStatus.gameGrazes = 9;
  int result = 0;
  switch (c.event) {
    case kPause:
      result = Frame(kPadPause);
      ASSERT_EQ(stage.state, StageState::Paused);
      break;
    case kClear:
      stage.endFrame = 1;
      result = Frame();
      break;
    case kOver:
      new (stage.particlePool) LastLife();
      result = Frame();
      break;
  }
  // Every press and release until the scene asks to leave.
  for (int held : c.taps) {
    for (int mask : {held, 0}) {
      if (result == 0) result = Frame(mask);
    }
  }
  if (result == 0) result = Frame();  // a playback's game over leaves one frame later
  EXPECT_EQ(result, c.scene);
  if (c.scene == 0) {
    EXPECT_EQ(stage.state, c.state);
  }
  EXPECT_EQ(g_gameStatus.stage, c.nextStage);
  EXPECT_EQ(g_gameStatus.scoreLow, c.scoreLow);
  EXPECT_EQ(g_gameStatus.scoreHigh, 0);
  EXPECT_EQ(g_gameStatus.lives, c.lives);
  EXPECT_EQ(g_gameStatus.bombs, c.bombs);
  EXPECT_EQ(g_gameStatus.power, c.power);
  EXPECT_EQ(g_gameStatus.gameGrazes, c.grazes);
  EXPECT_EQ(g_gameStatus.playMode, c.playMode);
  EXPECT_EQ(g_gameStatus.difficulty, 3) << "the level goes with every choice";
  EXPECT_EQ(g_gameStatus.character, 1);
}

INSTANTIATE_TEST_SUITE_P(Menus, StageFlowTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// Every row of the pause, confirmation and end pages: the heading and the
// items drawn, the cursor's item white, both directions with the wrap.
struct MenuPageCase {
  const char* name;
  int mode;
  FlowCase::Event event;
  std::vector<int> taps;  // to the page
  int page;
  const char* heading;
  int headingX, headingY;
  std::vector<const char*> items;
  int itemX, itemY;
  bool confirm;  // the confirmation cursor
};

void PrintTo(const MenuPageCase& c, std::ostream* os) { *os << c.name; }

class StageMenuRowsTest : public SceneStageTest, public ::testing::WithParamInterface<MenuPageCase> {};

const MenuPageCase kMenuPages[] = {
    {"Pause", kPlayStory, kPause, {}, menu_page::Pause, txt::StagePauseHeading, 44, 235,
     {txt::StagePauseContinue, txt::StagePauseRestart, txt::StagePauseTitle}, 84, 279, false},
    {"ConfirmRestart", kPlayStory, kPause, {kDn, kPadShot}, menu_page::ConfirmRestart, txt::StageConfirmRestart, 44,
     235, {txt::StageConfirmNo, txt::StageConfirmYes}, 84, 279, true},
    {"ConfirmTitle", kPlayPractice, kPause, {kDn, kDn, kPadShot}, menu_page::ConfirmTitle, txt::StageConfirmTitle, 44,
     235, {txt::StageConfirmNo, txt::StageConfirmYes}, 84, 279, true},
    {"Clear", kPlayPractice, kClear, {}, menu_page::Clear, txt::StageClearHeading, 40, 160,
     {txt::StageRetry, txt::StageSaveReplay, txt::StageToTitle}, 90, 300, false},
    {"Over", kPlayPractice, kOver, {}, menu_page::Over, txt::StageOverHeading, 40, 160,
     {txt::StageRetry, txt::StageSaveReplay, txt::StageToTitle}, 90, 300, false},
};

TEST_P(StageMenuRowsTest, EveryRowInBothDirectionsWrapsAndIsDrawnWhite) {
  const MenuPageCase& c = GetParam();
  Scene_Stage& stage = MakeStage(c.mode, 1);
  if (c.event == kPause) Frame(kPadPause);
  if (c.event == kClear) stage.endFrame = 1;
  if (c.event == kOver) new (stage.particlePool) LastLife();
  if (c.event != kPause) Frame();
  for (int held : c.taps) {
    Frame(held);
    Frame(0);
  }
  ASSERT_EQ(stage.menuPage, c.page);
  const auto press = [&](int mask) {
    Frame(mask);
    calls_.Clear();
    Frame(0);
    EXPECT_EQ(stage.menuPage, c.page);
    return calls_.All();
  };
  // The texts drawn at x, in order.
  const auto textsAt = [](const std::vector<KitCall>& calls, int x, int y = -1) {
    std::vector<std::string> out;
    for (const KitCall& call : calls)
      if (std::string_view(call.name) == "DrawTextWithFont" && call.ints[0] == x && (y < 0 || call.ints[1] == y))
        out.push_back(call.text);
    return out;
  };
  const std::vector<KitCall> drawn = press(0);
  EXPECT_EQ(textsAt(drawn, c.headingX, c.headingY), std::vector<std::string>{c.heading});
  EXPECT_EQ(textsAt(drawn, c.itemX), std::vector<std::string>(c.items.begin(), c.items.end()));
  const int count = static_cast<int>(c.items.size());
  menutest::RowWalk walk{playtest::kPadDown, playtest::kPadUp, 0, {}, {}, count};
  for (int i = 1; i <= count; ++i) walk.forward.push_back(i % count);
  for (int i = count - 1; i >= 0; --i) walk.backward.push_back(i);
  menutest::CheckRowWalk(walk, c.confirm ? stage.confirmCursor : stage.menuCursor, press,
                         [&](const std::vector<KitCall>& calls) {
                           return menutest::WhiteTextRow(calls, c.itemX, c.itemY, 24);
                         });
}

INSTANTIATE_TEST_SUITE_P(Pages, StageMenuRowsTest, ::testing::ValuesIn(kMenuPages),
                         [](const ::testing::TestParamInfo<MenuPageCase>& info) { return std::string(info.param.name); });

// ---- the script clock's stops ----

// Plays a boss's part in the pool walk: present from one scene frame, gone
// from another, as a boss's start and leave set and clear the flag.
class BossStandIn : public Particle {
 public:
  BossStandIn(int from, int to) : Particle(0, 0.0f, 0.0f, 0.0f, 0.0f), from_(from), to_(to) {}
  void Act() override {
    if (CurrentStage->frameNumber == from_) CurrentStage->bossPresent = 1;
    if (CurrentStage->frameNumber == to_) CurrentStage->bossPresent = 0;
  }
  bool IsAlive() override { return true; }
  void Draw() override {}

 private:
  int from_;
  int to_;
};
static_assert(FitsNode<BossStandIn, kParticleNodeSize>);

struct ClockStop {
  const char* name;
  int scriptKind;  // the record that starts the stop at script frame 5; -1 none
};

void PrintTo(const ClockStop& c, std::ostream* os) { *os << c.name; }

class ScriptClockTest : public SceneStageTest, public ::testing::WithParamInterface<ClockStop> {};

// The stop starts in scene frame 6 (the record of script frame 5 runs there,
// or the boss comes) and holds the clock at 5 until the frame it ends in,
// which counts again. The scene's own frame counter never stops.
TEST_P(ScriptClockTest, ClockHoldsFromTheStopsFrameAndRunsAgainInTheFrameItEnds) {
  const ClockStop& c = GetParam();
  constexpr int kStart = 6;
  const std::string script = c.scriptKind >= 0 ? ScriptRecord(c.scriptKind, kStart - 1, 0) : std::string();
  ASSERT_TRUE(StartStage(kPlayStory, 1, 0, 0, script));
  Scene_Stage& stage = Stage();
  int end = 0;
  switch (c.scriptKind) {
    case script_kind::kTalk:
      stage.talk.timer = 7;  // a talk of seven frames, then the end of its codes
      end = kStart + 7;
      break;
    case -1:
      end = 20;
      new (stage.particlePool) BossStandIn(kStart, end);
      break;
    default:
      break;  // the tally: its end is known once it is made
  }
  for (int f = 1; end == 0 || f <= end + 2; ++f) {
    int held = 0;
    if (f == end && c.scriptKind == script_kind::kStageEnd) held = kPadShot;  // closes it
    Frame(held);
    if (f == kStart && c.scriptKind == script_kind::kStageEnd) {
      ASSERT_NE(stage.tally, nullptr);
      end = kStart + stage.tally->countUpLength + 2;  // the first frame that takes the press
    }
    const int expected = f < kStart ? f : f < end ? kStart - 1 : f - (end - kStart);
    ASSERT_EQ(stage.scriptFrame, expected) << "after scene frame " << f << ", stop ends in " << end;
    ASSERT_EQ(stage.frameNumber, f);
  }
  EXPECT_EQ(stage.talk.active, 0);
  EXPECT_EQ(stage.bossPresent, 0);
  EXPECT_EQ(stage.tally, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stops, ScriptClockTest,
                         ::testing::Values(ClockStop{"Talk", script_kind::kTalk}, ClockStop{"Boss", -1},
                                           ClockStop{"Tally", script_kind::kStageEnd}),
                         [](const ::testing::TestParamInfo<ClockStop>& info) { return std::string(info.param.name); });

TEST_F(SceneStageTest, LastStoryStageLeadsToTheEnding) {
  Scene_Stage& stage = MakeStage(kPlayStory, 3);
  stage.endFrame = 1;
  EXPECT_EQ(Frame(), kSceneEnding);
}

TEST_F(SceneStageTest, PlaybackEndsOnTheFrameAfterTheTallyCountUp) {
  Scene_Stage& stage = MakeStage(kPlayReplay, 1);
  stage.BeginStageTally();
  const int length = stage.tally->countUpLength;
  EXPECT_EQ(Frames(length), 0);
  EXPECT_EQ(Frame(), kSceneReplay);
  EXPECT_EQ(stage.state, StageState::ReplayClear);
  EXPECT_EQ(g_gameStatus.playMode, kPlayNone);
}

TEST_F(SceneStageTest, TallyClosesOnlyAfterItsCountUp) {
  Scene_Stage& stage = MakeStage(kPlayStory, 1);
  stage.BeginStageTally();
  const int length = stage.tally->countUpLength;
  for (int i = 0; i < length + 1; ++i) Frame(i % 2 ? kPadShot : 0);
  ASSERT_NE(stage.tally, nullptr);
  Frame(0);
  Frame(kPadShot);
  EXPECT_EQ(stage.tally, nullptr);
  EXPECT_EQ(stage.state, StageState::Tally);
}

// The frame that completes the count-up takes no press yet; the next one does.
TEST_F(SceneStageTest, TallyTakesItsFirstPressTwoFramesPastItsCountUp) {
  for (int late : {0, 1, 2, 3}) {
    Scene_Stage& stage = MakeStage(kPlayStory, 1);
    stage.BeginStageTally();
    const int length = stage.tally->countUpLength;
    Frames(length - 1 + late);
    Frame(kPadShot);  // the counter is now length + late
    EXPECT_EQ(stage.tally == nullptr, late >= 2) << "pressed at " << late << " past the count-up";
  }
}

// An idle start of stage 1 in story mode whose script starts the tally at once.
TEST_F(SceneStageTest, TallyOfAnIdleStoryStart) {
  ASSERT_TRUE(StartStage(kPlayStory, 1, 0, 0, ScriptRecord(4, 0, 0)));
  Scene_Stage& stage = Stage();
  Frame();
  ASSERT_NE(stage.tally, nullptr);
  const StageTally& tally = *stage.tally;
  std::vector<int> bits;
  for (int b = 0; b < StageTally::kAwardCount; ++b)
    if (tally.awardBits & (1u << b)) bits.push_back(b);
  EXPECT_EQ(bits, (std::vector<int>{0, 1, 6, 8, 9, 10, 11, 15}));
  EXPECT_EQ(tally.sum, 64220000);
  EXPECT_EQ(tally.countUpLength, 360);
  EXPECT_EQ(g_gameStatus.scoreLow, 0);
  EXPECT_EQ(g_gameStatus.scoreHigh, 0);
}

TEST_F(SceneStageTest, FinalizeWritesTheStageLogAndStopsTheMusic) {
  ASSERT_TRUE(StartStage(kPlayPractice, 1));
  Frames(3);
  calls_.Clear();
  FinishStage();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "dat" / "stage1_pry"));
  for (const KitCall& call : calls_.Named("StopSound")) EXPECT_GT(call.handle, 0);
}

// A scene the loop abandons (window closed, a failed step) is not finalised
// by its destructor: no stage log, no score file, no closing log line.
TEST_F(SceneStageTest, AbandonedSceneIsNotFinalised) {
  ASSERT_TRUE(StartStage(kPlayPractice, 1));
  Scene_Stage& stage = Stage();
  stage.newRecord = 1;
  Frames(3);
  DropStage();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dat" / "stage1_pry"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dat" / "score.dat"));
}

TEST_F(SceneStageTest, MusicStartsInFrameThree) {
  ASSERT_TRUE(StartStage(kPlayStory, 2));
  Frames(2);
  EXPECT_TRUE(calls_.SoundCalls("SetSoundLoopPoint", BgmHandle(bgm::kStage2_1)).empty());
  Frame();
  const auto loops = calls_.SoundCalls("SetSoundLoopPoint", BgmHandle(bgm::kStage2_1));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0].ints[0], g_soundTable.bgm[bgm::kStage2_1].loopPosition);
}

// ---- spell results that can't be saved ----

// A boss that declares a card (3 unless told) in its first frame, as a card
// is met in play.
class CardBoss : public Boss {
 public:
  explicit CardBoss(int card = 3) : Boss(kBossTessaly1), card_(card) { lastPhase = 99; }
  void Act() override {
    if (phase == 0) StartAttack(45, 5000, card_);
  }
  void Draw() override {}
  void DrawCutIn() override {}
  void DrawSpellBackground() override {}

 private:
  int card_;
};
static_assert(FitsNode<CardBoss, kBossNodeSize>);

constexpr int kCardMet = SpellData::CounterIndex(3, 0, 0);

std::uint32_t AttemptsInFile(const std::filesystem::path& file, int counter = kCardMet) {
  const std::string bytes = qmtest::ReadFile(file);
  if (bytes.size() != SpellData::kResultFileSize) return 0xFFFFFFFFu;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[4 + 4 * counter + i]);
  return v;
}

class UnsavedResultsTest : public SceneStageTest {
 protected:
  // Stage 1 of a story is played while `blocked` (the fault put in place)
  // and its boss declares a card; `lifted` takes the fault away, and the
  // next stage starts.
  void PlayWhileSavesFail(const std::function<void()>& blocked, const std::function<void()>& lifted) {
    const std::filesystem::path file = dir_ / "dat" / "spellresult.dat";
    for (const char* name : {"stage1.dat", "stage2.dat"}) qmtest::WriteFile(dir_ / "dat" / name, "");
    for (const char* name : {"story11.dat", "story21.dat"}) qmtest::WriteFile(dir_ / "dat" / name, "end\n999\n");
    ASSERT_TRUE(g_spellData.SaveResults());  // as the title left it
    blocked();
    ASSERT_TRUE(StartStage(kPlayStory, 1)) << "the stage refused to start";
    new (Stage().bossPool) CardBoss();
    const float x = Stage().ship->x;
    Frames(5, playtest::kPadLeft);
    EXPECT_EQ(Stage().state, StageState::Play);
    EXPECT_LT(Stage().ship->x, x) << "the ship moves";
    EXPECT_EQ(g_spellData.attempts[kCardMet], 1u);
    FinishStage();
    EXPECT_EQ(AttemptsInFile(file), 0u);
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_NE(log.find(txt::SpellResultWriteFailed), std::string::npos) << log;
    lifted();
    ASSERT_TRUE(StartStage(kPlayStory, 2));
    EXPECT_EQ(AttemptsInFile(file), 1u) << "the count made while nothing could be saved";
    FinishStage();
  }
};

// A full disk under the data folder: every file opened there for writing
// fails as the disk refuses it.
TEST_F(UnsavedResultsTest, AFullDiskLetsTheStagePlayAndTheCountsWaitForTheNextSave) {
  qmtest::Faults faults;
  PlayWhileSavesFail([] { qmtest::FillDiskUnder("dat"); }, [&faults] { faults->open = nullptr; });
}

// Counts wait through more than one failed save: each stage start on the
// full disk keeps what play counted before it, and the first save that
// works writes every count made since the last.
TEST_F(UnsavedResultsTest, CountsWaitThroughTwoFailedSavesForTheFirstThatWorks) {
  const std::filesystem::path file = dir_ / "dat" / "spellresult.dat";
  ASSERT_TRUE(g_spellData.SaveResults());  // as the title left it
  qmtest::Faults faults;
  qmtest::FillDiskUnder("dat");
  const int cards[] = {3, 5};  // met in stages 1 and 2
  for (int stage = 1; stage <= 2; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    ASSERT_TRUE(StartStage(kPlayStory, stage)) << "the stage refused to start";
    new (Stage().bossPool) CardBoss(cards[stage - 1]);
    Frames(5);
    FinishStage();
    EXPECT_EQ(AttemptsInFile(file, SpellData::CounterIndex(cards[0], 0, 0)), 0u) << "the disk took a save";
  }
  faults->open = nullptr;
  ASSERT_TRUE(StartStage(kPlayStory, 3));
  EXPECT_EQ(AttemptsInFile(file, SpellData::CounterIndex(cards[0], 0, 0)), 1u)
      << "the count that waited through two failed saves";
  EXPECT_EQ(AttemptsInFile(file, SpellData::CounterIndex(cards[1], 0, 0)), 1u);
  FinishStage();
}

// A result file kept as it is for the run (start-up could not read it)
// takes no save of this run, whatever frees it later: the log says once that
// this run's counts are not saved, and promises no later save.
TEST_F(UnsavedResultsTest, AFileKeptForTheRunIsSaidOnceToTakeNoCountsOfThisRun) {
  const std::filesystem::path file = dir_ / "dat" / "spellresult.dat";
  std::string players(SpellData::kResultFileSize, '\x05');
  players.replace(0, 4, std::string("\xAA\0\0\0", 4));
  qmtest::WriteFile(file, players);
  {
    qmtest::Faults faults;
    faults->open = [](const std::string& path, int) {
      return std::filesystem::path(path).filename() == "spellresult.dat" ? EMFILE : 0;
    };
    g_spellData.LoadResults();
  }
  for (int stage = 1; stage <= 2; ++stage) {
    ASSERT_TRUE(StartStage(kPlayStory, stage)) << "stage " << stage << " refused to start";
    new (Stage().bossPool) CardBoss();
    Frames(5);
    FinishStage();
  }
  EXPECT_TRUE(qmtest::ReadFile(file) == players) << "the player's file was saved over";
  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  const std::string::size_type told = log.find(txt::SpellResultKeptAsItIs);
  ASSERT_NE(told, std::string::npos) << log;
  EXPECT_EQ(log.find(txt::SpellResultKeptAsItIs, told + 1), std::string::npos) << "said twice\n" << log;
  EXPECT_EQ(log.find(txt::SpellResultWriteFailed), std::string::npos) << log;
}

// A read-only data folder, as on read-only media: played in a child that
// has the folder mounted read-only (the tests may run as root, which a
// folder's mode does not stop); the child reports through its exit code.
TEST_F(UnsavedResultsTest, AReadOnlyDataFolderLetsTheStagePlayAndTheCountsWaitForTheNextSave) {
  constexpr int kNoNamespace = 10;
  const qmtest::ReadOnlyMount mount(dir_ / "dat");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    alarm(120);
    PlayWhileSavesFail(
        [&mount] {
          if (!mount.Enter()) _exit(kNoNamespace);
        },
        [&mount] {
          if (!mount.Leave()) ADD_FAILURE() << "the folder stayed read-only";
        });
    std::fflush(nullptr);
    _exit(HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended with status " << status;
  if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
}

}  // namespace
