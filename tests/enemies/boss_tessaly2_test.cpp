/*
 * Tests Boss_Tessaly2 under BossFightFixture. They cover its five attacks per level, the opening
 * talk and notice, the card declarations' way-point draws, card 2's way point that follows the
 * ship on level 3, the death effects and closing talk, and single attack methods called directly
 * on a boss whose position, timers and way points are set by hand. Bullets are picked out of
 * eshotPool by graphic. Random draws are checked by reseeding and replaying them, and float
 * expectations repeat the code's order of operations so they compare exactly.
 */
#include "enemies/bosses/boss_tessaly2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boss_fight_runner.h"
#include "common/exact.h"
#include "enemies/bosses/attack_objects.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/particle.h"
#include "texts.h"

namespace {

using Tessaly2Test = BossFightFixture;

TEST_F(Tessaly2Test, FightsTwoAttacksAndCardsOneToThree) {
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    Boss* boss = new (stage_->bossPool) Boss_Tessaly2();
    EXPECT_EQ(stage_->boss, boss);
    EXPECT_EQ(boss->stars, 5);
    EXPECT_EQ(boss->lastPhase, 17);
    // Card 2's last field is 20000, 26000 or 32000 on levels 0 to 2, then 12000 from level 3.
    const std::vector<AttackSeen> expected = {
        {3, kNoCard, 20, 7500 + 2000 * d},
        {6, 1, 45, 2400 * (d + 5)},
        {8, kNoCard, 20, 8500 + 1200 * d},
        {11, 2, 45, d <= 2 ? 20000 + 6000 * d : 12000},
        {14, 3, 60, 22000 + 2400 * d},
    };
    EXPECT_EQ(RunFight(), expected);
    EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
    EXPECT_EQ(stage_->boss, nullptr);
    EXPECT_EQ(stage_->bossPresent, 0);
    // This counter is not reset between levels, so three cards a fight add up to 3, 6, 9, 12 and
    // 15.
    EXPECT_EQ(g_gameStatus.stageCardsEnded, 3 * (d + 1));
    g_spellData.Reset();
  }
}

TEST_F(Tessaly2Test, OpensTheTalkUnderHerNameAndShowsTheMusicTitle) {
  new (stage_->bossPool) Boss_Tessaly2();
  // The frame with phaseTimer 60 in phase 0 is the last before the talk opens. One pool update
  // moves the boss into phase 1.
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 0 && b.phaseTimer == 60; }));
  UpdateTasks(stage_->bossPool);
  EXPECT_EQ(LiveBoss()->phase, 1);
  EXPECT_EQ(stage_->talk.active, 1);
  EXPECT_STREQ(stage_->talk.nameB, txt::TessalyName);
  EXPECT_LE(std::strlen(stage_->talk.nameB), 30u);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 3; }));
  // By phase 3, exactly one notice is live, with kind 110 and param 1.
  const auto notices = Live<Information>(stage_->informationPool);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->kind, 110);
  EXPECT_EQ(notices[0]->param, 1);
}

TEST_F(Tessaly2Test, CardDeclarationsDrawEightValuesEvenWhereTheCardNeverWalks) {
  for (int d : {0, 3}) {
    SCOPED_TRACE(d);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    new (stage_->bossPool) Boss_Tessaly2();
    // The declarations sit at phases 5 and 10. Each is reached by ending every running attack, and
    // both are checked at their frame with phaseTimer 90.
    for (int declaration : {5, 10}) {
      ASSERT_TRUE(RunUntil([&](Boss& b) {
        if (b.attackRunning) b.hp = -1;
        return b.phase == declaration && b.phaseTimer == 90;
      }));
      SeedRandom(1234);
      Frame();
      Boss* boss = LiveBoss();
      ASSERT_EQ(boss->phase, declaration + 1);
      SeedRandom(1234);
      // Card 2 from level 3 on has way point 1 set to the ship's position and starts at way point
      // 0, so it skips the scatter check.
      if (declaration == 10 && d >= 3) {
        // Card 2 walks between its start and where the ship stood.
        EXPECT_EQ(boss->waypointIndex, 0);
        EXPECT_EQ(boss->waypoints[1].x, stage_->ship->x);
        EXPECT_EQ(boss->waypoints[1].y, stage_->ship->y);
        continue;
      }
      // The other declarations start at way point 2 and scatter the four others. Each takes an x
      // draw then a y draw, for eight values around x = 40 + 70·i (40 to 320) and y = 90.
      EXPECT_EQ(boss->waypointIndex, 2);
      for (int i : {0, 1, 3, 4}) {
        const float rx = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
        const float ry = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
        EXPECT_EQ(boss->waypoints[i].x, 40.0f + 70.0f * static_cast<float>(i) + 10.0f * rx) << i;
        EXPECT_EQ(boss->waypoints[i].y, 90.0f + 35.0f * ry) << i;
      }
    }
    // Clearing the pool lets the next level start a fresh boss.
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Tessaly2Test, CardTwoOnHardMovesTheOtherWayPointToTheShipDuringEachHold) {
  g_gameStatus.difficulty = 3;
  new (stage_->bossPool) Boss_Tessaly2();
  ASSERT_TRUE(RunUntil([](Boss& b) {
    if (b.attackRunning && b.phase < 11) b.hp = -1;
    // The frame after moveTime 49 of a hold in card 2 is the one where the other way point takes
    // the ship's position.
    return b.phase == 11 && b.moveMode == kMoveHold && b.moveTime == 49;
  }));
  Boss* boss = LiveBoss();
  stage_->ship->x = 77.0f;
  stage_->ship->y = 333.0f;
  // Particles are cleared so that only this frame's marker can be found.
  DeleteAllTasks(stage_->particlePool);
  Frame();
  // The way point the boss is not at is the one moved. The ship's position is set just before the
  // frame.
  const int other = boss->waypointIndex == 0 ? 1 : 0;
  EXPECT_EQ(boss->waypoints[other].x, 77.0f);
  EXPECT_EQ(boss->waypoints[other].y, 333.0f);
  bool marker = false;
  for (Particle* p : LiveTasks<Particle>(stage_->particlePool)) {
    marker = marker || (p->kind == 54 && p->x == 77.0f && p->y == 333.0f);
  }
  EXPECT_TRUE(marker);
}

TEST_F(Tessaly2Test, DiesWithTheChargeAndDeathEffectsThenTalksBeforeLeaving) {
  new (stage_->bossPool) Boss_Tessaly2();
  ASSERT_TRUE(RunUntil([](Boss& b) {
    if (b.attackRunning) b.hp = -1;
    return b.phase == 15;
  }));
  Boss* boss = LiveBoss();
  // Stars show in phase 15 and are hidden from phase 16.
  EXPECT_EQ(boss->showStars, 1);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 16; }));
  EXPECT_EQ(boss->showStars, 0);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 16 && b.phaseTimer == 59; }));
  // The death effect runs every frame of phase 16, t = 1..60: six particles a frame.
  DeleteAllTasks(stage_->particlePool);
  UpdateTasks(stage_->bossPool);
  EXPECT_EQ(stage_->particlePool->LiveCount(), 6);
  EXPECT_EQ(boss->phase, 17);
  EXPECT_EQ(stage_->talk.active, 1) << "the closing talk";
  EXPECT_EQ(stage_->boss, boss);
  // Two more frames close the talk and remove the boss.
  Frame();
  Frame();
  EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
  EXPECT_EQ(stage_->bossPresent, 0);
}

// Bullets of one graphic kind now live.
std::vector<EShot*> OfGraphic(TaskPool* pool, int graphic) {
  // Keeps the order LiveTasks yields, and the tests below index that order.
  std::vector<EShot*> out;
  for (EShot* b : LiveTasks<EShot>(pool))
    if (b->graphic == graphic) out.push_back(b);
  return out;
}

TEST_F(Tessaly2Test, AimedVolleysFireOnlyDuringAHoldAndTheirTimersCarryASoundHandle) {
  const int savedHandle = g_soundTable.se[se::kEShot_Move];
  // A distinct handle is put in the table so the timers' i0 can be matched against it. The old
  // handle is put back at the end.
  g_soundTable.se[se::kEShot_Move] = 4711;
  auto* boss = new (stage_->bossPool) Boss_Tessaly2();
  boss->x = 180.0f;
  boss->y = 80.0f;
  boss->waypoints[1] = {250.0f, 80.0f};
  boss->MoveTo(1, 90, kMoveDecelerate);
  // During the 90-frame decelerating glide, no volley fires.
  for (int u = 1; u <= 90; ++u) {
    boss->UpdateMove();
    boss->AttackAimedVolleys();
  }
  EXPECT_EQ(stage_->eshotPool->LiveCount(), 0) << "nothing while gliding";
  // During a hold, 25 frames give two layers of three timers. The third field runs 80, 105 and 130
  // within each layer.
  boss->MoveTo(1, 90, kMoveHold);
  for (int u = 1; u <= 25; ++u) {
    boss->UpdateMove();
    boss->AttackAimedVolleys();
  }
  // Three timers for each layer: the second layer's at u = 10, the first's at u = 25.
  const auto timers = OfGraphic(stage_->eshotPool, 901);
  ASSERT_EQ(timers.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(timers[k]->pattern, 32);
    EXPECT_EQ(timers[k]->i0, 4711);
    EXPECT_EQ(timers[k]->i1, 80 + 25 * (k % 3));
  }
  g_soundTable.se[se::kEShot_Move] = savedHandle;
}

// Shot B's f1 = θ + jitter·(RandomUpTo(100) − 50)/50 and the stream's
// φ = t + 0.5·(RandomUpTo(100) − 50)/50, each read left to right. The seed
// makes the order show in f1 itself, not only in the scaled draw.
TEST_F(Tessaly2Test, ScaledDrawsFollowTheWrittenOrder) {
  for (int d : {3, 4}) {
    SCOPED_TRACE(d);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    // The jitter is 0.07 on level 3 and 0.14 on level 4. The first volley comes at the tenth or
    // twelfth frame of the hold.
    const float jitter = d == 3 ? 0.07f : 0.14f;
    auto* boss = new (stage_->bossPool) Boss_Tessaly2();
    boss->x = 180.0f;
    boss->y = 80.0f;
    boss->waypoints[0] = {180.0f, 80.0f};
    boss->MoveTo(0, 90, kMoveHold);
    const int firstVolley = d == 3 ? 10 : 12;  // the second layer's w = 25 or 27
    for (int u = 1; u <= firstVolley; ++u) {
      boss->UpdateMove();
      boss->AttackAimedVolleys();
    }
    std::vector<float> thetas;
    // The graphic of the A shots depends on the character, and their f1 values are kept as the
    // volley's θ.
    for (const EShot* a : OfGraphic(stage_->eshotPool, g_gameStatus.character == 0 ? 203 : 202)) thetas.push_back(a->f1);
    ASSERT_EQ(thetas.size(), 5u);
    // The same volley again, from a seed where some θ + term shows the order.
    DeleteAllTasks(stage_->eshotPool);
    // If the helper returns 0, the test stops.
    const std::uint32_t seed = SeedWhereScaledDrawOrderShows(jitter, thetas);
    ASSERT_NE(seed, 0u);
    // With no move update since the last call, the same volley fires again, this time from the
    // chosen seed.
    boss->AttackAimedVolleys();
    const auto a = OfGraphic(stage_->eshotPool, g_gameStatus.character == 0 ? 203 : 202);
    const auto b = OfGraphic(stage_->eshotPool, 102);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    SeedRandom(seed);
    for (int m = 0; m < 5; ++m) {
      EXPECT_EQ(a[m]->f1, thetas[m]) << m;
      // Each B shot scales its draw by the jitter first and then divides by 50, adding the result
      // to its A shot's θ.
      const float product = jitter * static_cast<float>(RandomUpTo(100) - 50);
      EXPECT_EQ(b[m]->f1, thetas[m] + product / 50.0f) << m;
    }
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }

  g_gameStatus.difficulty = 0;
  auto* boss = new (stage_->bossPool) Boss_Tessaly2();
  // phaseTimer 2 fires one stream shot and no row.
  boss->phaseTimer = 2;  // a stream frame (period 15) and no row (period 30)
  const std::uint32_t seed = 41;  // 0.5 scales exactly: both orders agree here
  SeedRandom(seed);
  boss->AttackFallingRows();
  const auto stream = OfGraphic(stage_->eshotPool, 304);
  ASSERT_EQ(stream.size(), 1u);
  SeedRandom(seed);
  const float product = 0.5f * static_cast<float>(RandomUpTo(100) - 50);
  // φ is 2 + (0.5·draw)/50. The velocity takes sin and cos of φ in double and rounds each to
  // float.
  const float phi = 2.0f + product / 50.0f;
  EXPECT_EQ(stream[0]->vx, static_cast<float>(std::sin(static_cast<double>(phi))));
  EXPECT_EQ(stream[0]->vy, static_cast<float>(std::cos(static_cast<double>(phi))));
}

TEST_F(Tessaly2Test, SweepingFansRingHasOneShotMoreThanItsCount) {
  for (int d = 0; d < 5; ++d) {
    // The ring fires N + 1 directions times the row count. That is 13 shots on level 0 and 33·3 =
    // 99 on level 4. Row n moves at the base speed plus n times the step, for example 2.5 and 3.5
    // on level 2.
    static constexpr int kCount[5] = {12, 20, 20, 28, 32};
    static constexpr int kRows[5] = {1, 1, 2, 3, 3};
    static constexpr int kPeriod[5] = {90, 90, 90, 80, 70};
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    static constexpr float kSpeed[5] = {2.2f, 3.0f, 2.5f, 2.0f, 2.2f};
    static constexpr float kSpeedStep[5] = {0.0f, 0.0f, 1.0f, 0.8f, 0.8f};
    auto* boss = new (stage_->bossPool) Boss_Tessaly2();
    boss->companion.x = 137.61f;
    boss->companion.y = 71.93f;
    stage_->ship->x = 203.7f;
    stage_->ship->y = 391.3f;
    // One period plus 50 frames is a frame where the fan fires.
    boss->phaseTimer = kPeriod[d] + 50;
    boss->AttackSweepingFans();
    const auto ring = OfGraphic(stage_->eshotPool, 203);
    ASSERT_EQ(static_cast<int>(ring.size()), (kCount[d] + 1) * kRows[d]) << d;
    // α is aimed from the companion and grows by 6.28318/N after each
    // direction, one float sum at a time (not k·6.28318/N from the aim), so
    // the last direction repeats the first only nearly.
    float alpha = Atan2f(stage_->ship->x - boss->companion.x, stage_->ship->y - boss->companion.y);
    for (int k = 0; k <= kCount[d]; ++k) {
      for (int n = 0; n < kRows[d]; ++n) {
        SCOPED_TRACE(testing::Message() << "d " << d << " k " << k << " row " << n);
        // The shots are stored direction first, then row within each direction.
        const EShot* shot = ring[static_cast<std::size_t>(k * kRows[d] + n)];
        EXPECT_EQ(shot->x, boss->companion.x);
        EXPECT_EQ(shot->y, boss->companion.y);
        EXPECT_TRUE(qmtest::MovesAt(shot, kSpeed[d] + static_cast<float>(n) * kSpeedStep[d], alpha));
      }
      alpha += 6.28318f / static_cast<float>(kCount[d]);
    }
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }
}

TEST_F(Tessaly2Test, BurstingShotsOnTheLowerLevelsReleaseOneChargePerFanShot) {
  // Only levels 0 and 2 are run. Their fans release 11 and 19 charges into enemyPool.
  for (int d : {0, 2}) {
    static constexpr int kFanShots[5] = {11, 13, 19, 13, 15};
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    auto* boss = new (stage_->bossPool) Boss_Tessaly2();
    boss->age = 2;  // off the companion's beat
    boss->phaseTimer = 329;  // c = 29
    boss->AttackBurstingShots();
    // The live count in enemyPool is the number of charges released, one per fan shot.
    EXPECT_EQ(stage_->enemyPool->LiveCount(), kFanShots[d]) << d;
    DeleteAllTasks(stage_->enemyPool);
    delete boss;
  }
}

}  // namespace
