/*
 * Tests the two sister bosses, Pirella and Quilla: which boss a stage script's boss record brings,
 * the whole fight on each of five levels, talks and exit, the timed-out card's payment, fade-in
 * drawing, and each attack routine's bullet counts, graphics and exact float values. Most tests
 * place a boss in the stage's boss pool, set its fields directly, call one routine or step frames,
 * then read the shots left in the enemy-shot pool. Cases run in loops inside one test, so each
 * case empties the pools it filled before the next begins. Expected floats are rebuilt with
 * explicit rounding helpers, so a reordered product or sum shows up as an inequality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemies/bosses/boss_pirella.h"
#include "enemies/bosses/boss_quilla.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "stage/eshot.h"
#include "stage/item.h"
#include "stage/my_bomb.h"
#include "stage/stage_script.h"
#include "stage2_boss_fixture.h"
#include "common/exact.h"
#include "common/test_env.h"
#include "frame/resources.h"
#include "texts.h"

namespace {

using SistersTest = Stage2BossFixture;

// Collects a pool's live enemy shots in pool order: a negative graphic keeps every shot, otherwise
// only shots with that graphic. The tests compare the two counts to show that all shots share one
// graphic.
std::vector<EShot*> Bullets(TaskPool* pool, int graphic = -1) {
  std::vector<EShot*> out;
  for (EShot* b : LiveTasks<EShot>(pool))
    if (graphic < 0 || b->graphic == graphic) out.push_back(b);
  return out;
}

// Character 0 gets Pirella and any other value Quilla, the same pairing the tests set in
// g_gameStatus.character.
Boss_SisterBase* MakeSister(TaskPool* pool, int character) {
  if (character == 0) return new (pool) Boss_Pirella();
  return new (pool) Boss_Quilla();
}

TEST_F(SistersTest, BossIdsThreeAndFourBringTheSisterOfThePlayerCharacterAndSixZaroveksSecondForm) {
  struct Case {
    int id, character, kind;
  };
  // Ids 3 and 4 each give the sister matching the current character, for both characters; id 6 is
  // checked only with character 0.
  for (const Case& c : {Case{3, 0, kBossPirella}, Case{4, 0, kBossPirella}, Case{3, 1, kBossQuilla},
                        Case{4, 1, kBossQuilla}, Case{6, 0, kBossZarovek2}}) {
    // The trace packs id and character, e.g. 31 for id 3 with character 1.
    SCOPED_TRACE(c.id * 10 + c.character);
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    StageScriptRecord record;
    record.kind = script_kind::kBoss;
    record.id = c.id;
    (new (stage_->stageLoaderPool) StageLoader(record))->Execute();
    ASSERT_NE(LiveBoss(), nullptr);
    EXPECT_EQ(LiveBoss()->kind, c.kind);
    // LiveBoss returns the pool's first live boss, so the boss must be removed before the next
    // case executes its record.
    DeleteAllTasks(stage_->bossPool);
  }
}

// The whole fight with every talk ended at once and every attack losing its
// life on its first frame: the same frames on every level, the lives by level.
TEST_F(SistersTest, TimelineOfTheFightOnEveryLevel) {
  const std::string unknown = qmtest::Cp932("？？？");
  for (int character : {0, 1}) {
    const std::string name = qmtest::Cp932(character == 0 ? "ピレラ・ブリンドルムーア" : "クイラ・ブリンドルムーア");
    // Pirella's card id is 4 and Quilla's is 5.
    const int card = character == 0 ? 4 : 5;
    for (int d = 0; d < 5; ++d) {
      // The trace packs character and level, e.g. 13 for Quilla on level 3.
      SCOPED_TRACE(character * 10 + d);
      SetDifficulty(d);
      g_gameStatus.character = static_cast<std::uint16_t>(character);
      Boss* boss = MakeSister(stage_->bossPool, character);
      // The fight runs through phase 10, and she enters holding two stars, one of which each talk
      // advance spends.
      EXPECT_EQ(boss->lastPhase, 10);
      EXPECT_EQ(boss->stars, 2);
      const FightLog log = RunLoggedFight();
      EXPECT_EQ(log.phaseStarts, (std::vector<int>{1, 2, 123, 124, 185, 186, 262, 353, 354, 414}));
      // The non-spell has 40 s and life 11500 + 1200·d, e.g. 16300 on level 4; the card has 45 s
      // and life 1000·(d + 13), 13000 on level 0 and 17000 on level 4.
      EXPECT_EQ(log.attacks, (std::vector<AttackSeen>{{5, kNoCard, 40, 11500 + 1200 * d}, {8, card, 45, 1000 * (d + 13)}}));
      // Both talks were moved on through EndAttack: no stars are left for the attacks.
      EXPECT_EQ(log.starsInAttacks, (std::vector<int>{0, -1}));
      EXPECT_EQ(log.talks, (std::vector<TalkSeen>{{1, unknown, false}, {123, name, false}, {374, name, true}}));
      EXPECT_EQ(log.music, (std::vector<EventSeen>{{124, "StopSound 3"}, {124, "SetSoundLoopPoint 4"}}));
      // The music title, then the card captured on its first frame: trunc(8,000,000 · (2699 · 0.0005 + 0.5)).
      EXPECT_EQ(log.notices, (std::vector<EventSeen>{{124, "notice 110/3"}, {354, "notice 2/14796000"}}));
      // The run continues past the last phase start while she leaves the field.
      EXPECT_GT(log.lastFrame, 414);
      EXPECT_EQ(stage_->boss, nullptr);
      EXPECT_EQ(stage_->bossPresent, 0);
      // The card's end leaves an extra life where she stood.
      int lives = 0;
      // Items of kind 3 are counted as extra lives.
      for (Item* item : LiveTasks<Item>(stage_->itemPool)) lives += item->kind == 3;
      EXPECT_EQ(lives, 1);
      // Items, bombs and spell data are cleared so the next level starts with the field and card
      // history that SetUp left.
      DeleteAllTasks(stage_->itemPool);
      DeleteAllTasks(stage_->myBombPool);
      g_spellData.Reset();
    }
  }
}

TEST_F(SistersTest, TalkAdvancesSendThirtyFrameClearingWaves) {
  new (stage_->bossPool) Boss_Pirella();
  // One step from a fresh Pirella moves the first talk on.
  Step();
  const auto bombs = Live<MyBomb>(stage_->myBombPool);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(bombs[0]->type, 4);
  EXPECT_EQ(bombs[0]->duration, 30);
  // The advance spent one of her two stars.
  EXPECT_EQ(LiveBoss()->stars, 1);
}

TEST_F(SistersTest, TheClosingTalkRunsFastAndSheLeavesWithoutWaitingForIt) {
  new (stage_->bossPool) Boss_Quilla();
  // Phase 9 is the closing talk.
  ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 9; }));
  // The talk stays active and fast for 59 steps, and she stays in phase 9.
  for (int t = 1; t < 60; ++t) Step();  // the talk is left running
  EXPECT_EQ(stage_->talk.active, 1);
  EXPECT_EQ(stage_->talk.fast, 1);
  EXPECT_EQ(LiveBoss()->phase, 9);
  Step();
  // On the 60th step she moves to phase 10 while talk.active is still 1.
  EXPECT_EQ(LiveBoss()->phase, 10);
  // Up and away; gone once her lagging companion is above y = -60 too.
  auto* boss = static_cast<Boss_SisterBase*>(LiveBoss());
  // Frame 0 cannot be recorded, which is fine because she starts well above -60 only later.
  int bossAbove = 0;  // the frame from which she was above -60
  int frame = 0;
  float companionY = 0.0f;
  for (; frame < 500 && LiveBoss() != nullptr; ++frame) {
    if (bossAbove == 0 && boss->y < -60.0f) bossAbove = frame;
    // The companion's y is read before each step, so the last value is where it stood on the step
    // that removed her.
    companionY = boss->companion.y;
    Step();
  }
  EXPECT_EQ(LiveBoss(), nullptr);
  // frame - 1 is the last frame she was still live; it must come after she first passed -60.
  EXPECT_GT(frame - 1, bossAbove) << "she waits for her companion";
  EXPECT_LT(companionY, -60.0f + 1.6f);  // its last step takes it past
  EXPECT_EQ(stage_->bossPresent, 0);
}

// A non-spell hold takes the ship's side: Pirella from where she was before
// the move put her on the way-point, Quilla from the way-point.
TEST_F(SistersTest, FacingAtTheStartOfAHoldIsTakenBeforeOrAfterTheMove) {
  for (int character : {0, 1}) {
    SCOPED_TRACE(character);
    auto* boss = MakeSister(stage_->bossPool, character);
    ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 5; }));
    // A large hp keeps Act from ending the non-spell.
    boss->hp = 100000;
    boss->waypoints[2] = {150.0f, 80.0f};
    boss->waypointIndex = 2;
    boss->waypointToggle = 0;
    boss->moving = 0;
    // She stands at x 140 with the ship at 145 and the way-point at 150. From 140 the ship is to
    // her right (Pirella, facing 1); from 150 it is to her left (Quilla, facing 0).
    boss->x = 140.0f;
    stage_->ship->x = 145.0f;
    // Facing 7 is neither answer, so a kept 7 shows that Act never set it.
    boss->facing = 7;
    boss->Act();
    EXPECT_EQ(boss->moveMode, kMoveHold);
    EXPECT_EQ(boss->x, 150.0f);
    EXPECT_EQ(boss->facing, character == 0 ? 1 : 0);
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(SistersTest, PirellaCardGlidesTowardTheShipsSideOnLowerLevelsAndAwayOnUpper) {
  struct Case {
    int d, current;
    float shipX;
    int column;  // of the next way-point: 0 left, 1 middle, 2 right
  };
  const Case cases[] = {
      {0, 1, 300.0f, 2}, {0, 4, 20.0f, 0},  {2, 1, 300.0f, 2}, {3, 1, 300.0f, 0},
      {4, 4, 20.0f, 2},  {0, 1, 180.0f, 0},  // level with her counts as left
      {0, 0, 300.0f, 1}, {4, 5, 20.0f, 1},  // from a side back to the middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 100 + c.current * 10 + c.column);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Pirella();
    // There are two rows of three columns at x 100, 180 and 260, so i % 3 is the column and the
    // middle column is level with her x of 180.
    for (int i = 0; i < 6; ++i) boss->waypoints[i] = {100.0f + 80.0f * static_cast<float>(i % 3), 95.0f};
    boss->phase = 8;
    // Phase 8 is the card; hp 1000 keeps her alive through the single Act.
    boss->timeLimit = 2700;
    boss->hp = 1000;
    boss->x = 180.0f;
    boss->waypointIndex = c.current;
    boss->waypointToggle = 1;
    boss->moving = 0;
    stage_->ship->x = c.shipX;
    boss->Act();
    EXPECT_EQ(boss->moveMode, kMoveDecelerate);
    EXPECT_EQ(boss->waypointIndex % 3, c.column);
    DeleteAllTasks(stage_->bossPool);
    // Act may fire during the card, so shots are cleared as well.
    DeleteAllTasks(stage_->eshotPool);
  }
}

TEST_F(SistersTest, CardTimedOutPaysHalfTheBaseWithoutCrash) {
  for (int hp : {5, 0}) {
    SCOPED_TRACE(hp);
    g_gameStatus.scoreLow = g_gameStatus.scoreHigh = 0;
    auto* boss = new (stage_->bossPool) Boss_Pirella();
    // Phase 7 at timer 90 is one step before the card: the following step must enter phase 8.
    ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 7 && b.phaseTimer == 90; }));
    Step();
    ASSERT_EQ(boss->phase, 8);
    boss->hp = hp;
    // A timer equal to the limit makes the next step time the card out.
    boss->phaseTimer = boss->timeLimit;
    // Older notices are removed so that the only notice left is the timeout's.
    DeleteAllTasks(stage_->informationPool);
    // The recorded kit calls are cleared so that Plays counts only this step's sounds.
    calls_.clear();
    const std::int64_t before = Score();
    Step();
    EXPECT_EQ(boss->phase, 9);
    const auto notices = Live<Information>(stage_->informationPool);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->kind, 4);
    EXPECT_EQ(notices[0]->param, 1498500);  // trunc(3,000,000 · 0.4995)
    // The score rises by exactly the amount the notice shows, for hp 5 and for hp 0.
    EXPECT_EQ(Score() - before, 1498500);
    EXPECT_EQ(Plays(se::kCrash1), 0);
    EXPECT_EQ(g_gameStatus.stageCardsTimedOut, 1);
    // The counter is reset so the second case also expects 1.
    g_gameStatus.stageCardsTimedOut = 0;
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(SistersTest, QuillaEndsHerNonSpellWithASecondWaveThatReachesShotProofEnemies) {
  for (int character : {0, 1}) {
    SCOPED_TRACE(character);
    MakeSister(stage_->bossPool, character);
    // This is the first frame of the non-spell.
    ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 5 && b.phaseTimer == 0; }));
    // Bombs left by the talks are removed so only the non-spell's ending waves are counted.
    DeleteAllTasks(stage_->myBombPool);
    // Negative hp ends the non-spell on the next step.
    LiveBoss()->hp = -1;
    Step();
    std::vector<int> types;
    for (MyBomb* bomb : LiveTasks<MyBomb>(stage_->myBombPool)) types.push_back(bomb->type);
    // Pirella leaves two type-4 waves, and Quilla leaves a type-5 wave between two type-4 waves.
    EXPECT_EQ(types, character == 0 ? (std::vector<int>{4, 4}) : (std::vector<int>{4, 5, 4}));
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(SistersTest, SheFadesInThroughSwayingRowsAfterTheSilhouetteTalk) {
  UseFakeImages();
  for (int character : {0, 1}) {
    SCOPED_TRACE(character);
    auto* boss = MakeSister(stage_->bossPool, character);
    const int body = FakeImages::Handle(character == 0 ? img::kSisterFirst + 30 : img::kSisterFirst + 18);
    const int small = FakeImages::Handle(img::kSisterSmallFirst + (character == 0 ? 2 : 1));
    // Counts DrawImageRect calls through one handle, i.e. how many strips of that image were
    // drawn.
    const auto rows = [&](int handle) {
      int n = 0;
      for (const KitCall& c : calls_) n += c.handle == handle && std::strcmp(c.name, "DrawImageRect") == 0;
      return n;
    };
    calls_.clear();
    boss->Draw();  // phase 0: the silhouette is only a voice
    EXPECT_EQ(rows(body) + rows(small), 0);
    // At phase 2, frame 60, she is partly faded in.
    ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 2 && b.phaseTimer == 60; }));
    calls_.clear();
    boss->Draw();
    // The body is drawn as 96 strips and the small image as 24.
    EXPECT_EQ(rows(body), 96);
    EXPECT_EQ(rows(small), 24);
    std::vector<int> alphas;
    // Mode-1 SetBlendMode calls carry the alpha as their second int: sin(π/4) ≈ 0.7071, times 255
    // ≈ 180.3.
    for (const KitCall& c : calls_)
      if (std::strcmp(c.name, "SetBlendMode") == 0 && c.ints[0] == 1) alphas.push_back(c.ints[1]);
    EXPECT_EQ(alphas, (std::vector<int>{180, 180}));  // trunc(255 · sin(60π/240))
    DeleteAllTasks(stage_->bossPool);
  }
}

// ---- attack routines: (level, frame) -> bullets ----

TEST_F(SistersTest, PirellaWavesAndFans) {
  struct Case {
    // reach is the first shot's expected i0 under pattern 24; 0 skips that check for the fan
    // cases.
    int d, t, age, shots, graphic, reach;
  };
  // Waves appear at some frames with age 0, and fans appear at frames 1 or 6 with a nonzero age.
  // On level 4, age 410 still fires but 411 gives nothing.
  const Case cases[] = {
      {0, 5, 0, 50, 202, 60},    {0, 105, 0, 50, 201, 70},  {0, 6, 40, 24, 113, 0},
      {2, 140, 0, 60, 201, 115}, {3, 180, 0, 70, 201, 150}, {3, 1, 195, 60, 113, 0},
      {4, 149, 0, 80, 202, 120}, {4, 1, 410, 60, 113, 0},   {4, 1, 411, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.t);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Pirella();
    boss->phaseTimer = c.t;
    boss->age = c.age;
    boss->AttackWavesAndFans();
    const auto all = Bullets(stage_->eshotPool);
    EXPECT_EQ(static_cast<int>(all.size()), c.shots);
    EXPECT_EQ(static_cast<int>(Bullets(stage_->eshotPool, c.graphic).size()), c.shots);
    if (c.reach != 0) {
      EXPECT_EQ(all[0]->pattern, 24);
      EXPECT_EQ(all[0]->i0, c.reach);
    }
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->bossPool);
  }
  // One shot's parameters: d 0, second wave (σ = +1), k = 3, at t = 105.
  SetDifficulty(0);
  auto* boss = new (stage_->bossPool) Boss_Pirella();
  boss->phaseTimer = 105;
  boss->AttackWavesAndFans();
  // Index 3 is shot k = 3 of the wave.
  const EShot* shot = Bullets(stage_->eshotPool)[3];
  // 0.02·105 = 2.1, plus 3 gives 5.1, times 0.1256636 ≈ 0.6409.
  EXPECT_EQ(shot->f0, 1.0f * 0.1256636f * (0.02f * 105.0f + 3.0f));
  // 0.10053088·6 ≈ 0.6032, taken from 1.570795 gives ≈ 0.9676.
  EXPECT_EQ(shot->f1, 1.0f * (1.570795f - 0.10053088f * 6.0f));
  EXPECT_EQ(shot->f2, 2.0f);
  EXPECT_EQ(shot->i1, 70);
}

// The fans' steps 0.698131111111111 and 0.5235983333333333 are printed longer
// than a float: each is a double and α + j·step rounds the product once.
TEST_F(SistersTest, PirellaFanStepsAreDoubles) {
  struct Case {
    int d, age, directions, rows;
    double step;
    float speed, speedStep;
  };
  const Case cases[] = {
      {2, 40, 9, 4, 0.698131111111111, 2.0f, 0.5f},
      {3, 40, 12, 5, 0.5235983333333333, 2.0f, 0.5f},
      {4, 30, 12, 5, 0.5235983333333333, 2.4f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Pirella();
    boss->phaseTimer = 1;  // no wave
    boss->age = c.age;
    boss->AttackWavesAndFans();
    const auto fan = Bullets(stage_->eshotPool, 113);
    ASSERT_EQ(static_cast<int>(fan.size()), c.directions * c.rows);
    // Atan2f takes dx first and dy second, so the aim angle is measured from +y, matching sin for
    // vx and cos for vy.
    const float alpha = Atan2f(stage_->ship->x - boss->x, stage_->ship->y - boss->y);
    for (int j = 0; j < c.directions; ++j) {
      const double angle = f32::Add(alpha, f32::Mul(j, c.step));
      for (int n = 0; n < c.rows; ++n) {
        // Row speed, e.g. level 4 row 4: 2.4 + 4·0.6 = 4.8.
        const float speed = c.speed + static_cast<float>(n) * c.speedStep;
        // The fan is stored direction by direction, with that direction's rows next to each other.
        const EShot* b = fan[j * c.rows + n];
        EXPECT_EQ(b->vx, f32::Mul(speed, std::sin(angle))) << j << " " << n;
        EXPECT_EQ(b->vy, f32::Mul(speed, std::cos(angle))) << j << " " << n;
      }
    }
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(SistersTest, PirellaStreamPairsFireDuringHoldsOnly) {
  struct Case {
    int d, u, current;
    bool holding;
    int shots, graphic;
  };
  // On level 0 a hold fires at moveTime 1 and 31 but not at 2. Way-point 4 gives graphic 208 where
  // way-point 0 gives 207, and a move that is not a hold fires nothing.
  const Case cases[] = {
      {0, 1, 0, true, 2, 207},  {0, 2, 0, true, 0, 0},   {0, 31, 0, true, 2, 207}, {0, 1, 4, true, 2, 208},
      {4, 11, 0, true, 4, 301}, {3, 1, 1, true, 2, 302}, {0, 1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.u * 10 + c.current);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Pirella();
    boss->y = 95.0f;  // the ship far below: no companion fan
    boss->moveMode = c.holding ? kMoveHold : kMoveDecelerate;
    boss->moveTime = c.u;
    boss->waypointIndex = c.current;
    boss->AttackStreams();
    const auto shots = Bullets(stage_->eshotPool);
    EXPECT_EQ(static_cast<int>(shots.size()), c.shots);
    EXPECT_EQ(static_cast<int>(Bullets(stage_->eshotPool, c.graphic).size()), c.shots);
    if (c.shots > 0) {
      EXPECT_EQ(shots[0]->pattern, 7);
      EXPECT_EQ(shots[0]->f0, -shots[1]->f0);  // the pair curves apart
    }
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(SistersTest, PirellaCompanionFansFireOnceTheGaugePassesTheShipsHeightBelowHer) {
  struct Case {
    int d;
    float below;
    int firstFanCall, shots, graphic, pattern;
  };
  const Case cases[] = {
      {0, 100.0f, 51, 3, 401, 13}, {2, 100.0f, 26, 5, 213, 13}, {3, 100.0f, 13, 5, 401, 13},
      {4, 0.5f, 1, 9, 401, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Pirella();
    boss->y = 100.0f;
    boss->moveMode = kMoveDecelerate;  // no pairs
    // The ship stands `below` pixels under her.
    stage_->ship->y = 100.0f + c.below;
    int call = 0;
    // AttackStreams is called until the first shot appears; 200 calls bounds a run that never
    // fires.
    while (Bullets(stage_->eshotPool).empty() && call < 200) {
      ++call;
      boss->AttackStreams();
    }
    // The first fan comes on call 51, 26, 13 or 1 by level, with level 4's ship only half a pixel
    // below her.
    EXPECT_EQ(call, c.firstFanCall);
    // Firing empties the gauge.
    EXPECT_EQ(boss->fanGauge, 0.0f);
    const auto fan = Bullets(stage_->eshotPool, c.graphic);
    ASSERT_EQ(static_cast<int>(fan.size()), c.shots);
    EXPECT_EQ(fan[0]->pattern, c.pattern);
    if (c.pattern == 22) {
      EXPECT_EQ(fan[0]->i0, 402);
    }
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(SistersTest, QuillaSpawnerFans) {
  struct Case {
    int d, t, shots;
  };
  // Level 0 fires at t 1 and 181 but not 2; level 3 fires nothing at 150; the count grows with
  // level, from 4 to 8.
  const Case cases[] = {{0, 1, 4}, {0, 2, 0}, {0, 181, 4}, {1, 1, 6}, {2, 151, 6}, {3, 150, 0}, {4, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.t);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Quilla();
    boss->phaseTimer = c.t;
    boss->AttackSpawnerFans();
    const auto shots = Bullets(stage_->eshotPool, 501);
    ASSERT_EQ(static_cast<int>(shots.size()), c.shots);
    // Every shot is graphic 501 with pattern 28.
    for (const EShot* s : shots) EXPECT_EQ(s->pattern, 28);
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->bossPool);
  }
}

// The oscillating rings as written, from t = 3 on: ringSwing +=
// sin(π·0.005·t)·(0.001·0.25/π)/0.005 and ringAngle += A·π·cos(π·ringSwing),
// with the sine and cosine products rounded once.
struct QuillaRing {
  float swing, angle;
  // Up to frame 2 the swing is reset to the level's start and the angle is untouched. Later frames
  // add to both, the angle using the swing already updated this frame, so the two lines cannot
  // swap.
  void Step(int d, int t) {
    static constexpr float kSwing[5] = {0.0013f, 0.002f, 0.012f, 0.007f, 0.004f};
    static constexpr float kTurn[5] = {0.018f, 0.025f, 0.04f, 0.04f, 0.042f};
    constexpr float pi = 3.14159f;
    if (t <= 2) {
      swing = kSwing[d];
      return;
    }
    // The sine's argument is rounded as a float product before it is widened to double.
    const double sine = std::sin(static_cast<double>(pi * 0.005f * static_cast<float>(t)));
    swing += qmtest::ProductOnce(sine, 0.001f * 0.25f / pi) / 0.005f;
    angle += qmtest::ProductOnce(kTurn[d] * pi, std::cos(static_cast<double>(pi * swing)));
  }
};

// Shot i of a ring at angle φ = ringAngle + 6.28318·i/n leaves
// (x − 32 + 5·sin φ, y − 16 + 5·cos φ) with velocity V·(sin φ, cos φ).
void ExpectQuillaRing(const std::vector<EShot*>& shots, float x, float y, float ringAngle, int d) {
  // Speed V by level.
  static constexpr float kSpeed[5] = {2.5f, 2.7f, 2.5f, 3.4f, 3.6f};
  const int n = static_cast<int>(shots.size());
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    // With n = 4, the shots sit at quarter turns: ringAngle, + 1.5708, + 3.1416, + 4.7124.
    const float phi = ringAngle + 6.28318f * static_cast<float>(i) / static_cast<float>(n);
    const double s = std::sin(static_cast<double>(phi));
    const double c = std::cos(static_cast<double>(phi));
    // Each shot leaves 5 pixels out along its direction, from a point offset by (-32, -16) from
    // the boss.
    EXPECT_EQ(shots[i]->x, x - 32.0f + qmtest::ProductOnce(5.0f, s));
    EXPECT_EQ(shots[i]->y, y - 16.0f + qmtest::ProductOnce(5.0f, c));
    EXPECT_EQ(shots[i]->vx, qmtest::ProductOnce(kSpeed[d], s));
    EXPECT_EQ(shots[i]->vy, qmtest::ProductOnce(kSpeed[d], c));
  }
}

TEST_F(SistersTest, QuillaOscillatingRings) {
  struct Case {
    int d, t, shots;
    std::vector<int> graphics, patterns;
  };
  const std::vector<Case> cases = {
      {0, 2, 0, {}, {}},
      {0, 3, 0, {}, {}},
      {0, 4, 4, {202, 201, 202, 201}, {0, 3, 0, 3}},
      {1, 5, 4, {202, 201, 202, 201}, {0, 3, 0, 3}},
      {2, 3, 3, {221, 222, 223}, {0, 3, 0}},
      {4, 7, 5, {222, 223, 221, 222, 223}, {0, 3, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.t);
    SetDifficulty(c.d);
    auto* boss = new (stage_->bossPool) Boss_Quilla();
    boss->x = 200.0f;
    boss->y = 100.0f;
    boss->ringAngle = 0.5f;
    // The model starts from the boss's own initial swing and the same angle of 0.5.
    QuillaRing expected{boss->ringSwing, 0.5f};
    boss->phaseTimer = c.t;
    boss->AttackOscillatingRings();
    // The model is stepped after the routine with the same level and frame, and is compared with
    // the sums the routine left.
    expected.Step(c.d, c.t);
    std::vector<int> graphics, patterns;
    for (const EShot* s : Bullets(stage_->eshotPool)) {
      graphics.push_back(s->graphic);
      patterns.push_back(s->pattern);
    }
    EXPECT_EQ(graphics, c.graphics);
    EXPECT_EQ(patterns, c.patterns);
    EXPECT_EQ(boss->ringSwing, expected.swing);
    EXPECT_EQ(boss->ringAngle, expected.angle);
    if (c.t <= 2) {
      EXPECT_EQ(boss->ringAngle, 0.5f) << "the first two frames only set the swing";
    }
    // When no shots are fired, the check loops zero times.
    ExpectQuillaRing(Bullets(stage_->eshotPool), 200.0f, 100.0f, expected.angle, c.d);
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->bossPool);
  }
}

// The swing and the angle are running sums: a frame that rounds one unit
// apart carries on for the rest of the card. 400 frames from the
// declaration's values reach frames where a sine or cosine rounded on its
// own would part from these sums on each level.
TEST_F(SistersTest, QuillaRingSwingAndAngleFollowTheirSumsFrameByFrame) {
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    auto* boss = new (stage_->bossPool) Boss_Quilla();
    boss->x = 190.0f;
    boss->y = 110.0f;
    boss->ringAngle = 0.5f;
    // Frames 1 and 2 overwrite this swing with the level's start value in both the boss and the
    // model.
    boss->ringSwing = 0.01f;
    QuillaRing expected{0.01f, 0.5f};
    for (int t = 1; t <= 400; ++t) {
      SCOPED_TRACE(t);
      boss->phaseTimer = t;
      boss->AttackOscillatingRings();
      expected.Step(d, t);
      // ASSERT stops the level at the first divergence, since every later frame would differ too.
      ASSERT_EQ(boss->ringSwing, expected.swing);
      ASSERT_EQ(boss->ringAngle, expected.angle);
      ExpectQuillaRing(Bullets(stage_->eshotPool), 190.0f, 110.0f, expected.angle, d);
      // Shots are cleared each frame so that each check sees only that frame's ring.
      DeleteAllTasks(stage_->eshotPool);
    }
    DeleteAllTasks(stage_->bossPool);
  }
}

}  // namespace
