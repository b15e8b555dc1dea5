/*
 * Tests Boss_Tessaly1 and its Companion under BossFightFixture. They cover the companion's capped
 * step and its three target rules, the fight's attacks on every level, card 0's scattered way
 * points and walk, the wait for the companion before leaving, and card 0's ring and wave. Each
 * boss is built by placement new into stage_->bossPool, which also makes it stage_->boss. Tests
 * advance with Frame or RunUntil and end an attack early by setting hp to -1. Expected floats are
 * rebuilt with the same float operations in the same order, so EXPECT_EQ can compare them exactly.
 */
#include "enemies/bosses/boss_tessaly1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "boss_fight_runner.h"
#include "common/exact.h"
#include "stage/eshot.h"
#include "stage/item.h"

namespace {

using Tessaly1Test = BossFightFixture;

// x += clamp(0.03·(target x − x), −2, 2), and 1.6 for y: the difference, the
// product of floats and the sum each rounded once. At the first case 0.03 as a
// double, the step in double, the lerp x·0.97 + 0.03·target and the product
// spread over the difference all land elsewhere. Each cap is met from just
// either side of it.
TEST(Companion, StepsThreePercentOfTheWayCappedAtTwoAcrossAndOnePointSixDown) {
  struct Case {
    float x, y, targetX, targetY;
    float stepX, stepY;  // NaN: the uncapped 3 %
  };
  // Because NaN never equals itself, the loop finds this marker with std::isnan rather than by
  // comparing.
  constexpr float kOwn = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.16f, 3.19f, -21.28f, -45.52f, kOwn, kOwn},
      {117.38f, 54.72f, 160.96f, 102.24f, kOwn, kOwn},
      {117.38f, 54.72f, 184.05f, 108.06f, 2.0f, 1.6f},     // 3 % just above each cap: 2.0001, 1.6002
      {117.38f, 54.72f, 184.03f, 108.04f, kOwn, kOwn},     // and just below: 1.9995, 1.5996
      {117.38f, 54.72f, 50.71f, 1.38f, -2.0f, -1.6f},
      {117.38f, 54.72f, 50.73f, 1.40f, kOwn, kOwn},
      {200.0f, 100.0f, -200.0f, 400.0f, -2.0f, 1.6f},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.targetX << ", " << c.targetY);
    Companion companion(c.x, c.y);
    companion.targetX = c.targetX;
    companion.targetY = c.targetY;
    companion.Step();
    // The expected step is the float difference times 0.03f, rounded once each. For example,
    // 0.03·(160.96 − 117.38) ≈ 1.307, which is under the cap of 2 and is kept as it stands.
    const float stepX = std::isnan(c.stepX) ? 0.03f * (c.targetX - c.x) : c.stepX;
    const float stepY = std::isnan(c.stepY) ? 0.03f * (c.targetY - c.y) : c.stepY;
    // An uncapped case must really fall inside its cap, or the expectation built above would not
    // describe the code's result. These checks keep the case table honest.
    if (std::isnan(c.stepX)) {
      EXPECT_LT(std::fabs(stepX), 2.0f);
    }
    if (std::isnan(c.stepY)) {
      EXPECT_LT(std::fabs(stepY), 1.6f);
    }
    // On failure, the bits are printed, since values one rounding apart look alike in decimal.
    EXPECT_EQ(companion.x, c.x + stepX) << qmtest::Hex(companion.x);
    EXPECT_EQ(companion.y, c.y + stepY) << qmtest::Hex(companion.y);
  }
}

// Follow and aside bob by 1.5·sin(0.05t) under the boss, rounded once;
// wobble circles by 80·sin(0.05t) and 50·cos(0.03t). At these frames a sine
// rounded on its own first would move the target.
TEST_F(Tessaly1Test, CompanionTargetsTakeEachSineProductInOneRounding) {
  enum Rule { kFollow, kAside, kWobble };
  struct Case {
    Rule rule;
    int t;
  };
  const Case cases[] = {{kFollow, 17}, {kAside, 218}, {kFollow, 673}, {kWobble, 17}, {kWobble, 400}};
  // The boss sits at (150, 80), so Follow's x target is 120 (30 to its left), Aside's is 270 (120
  // to its right), and both bob around y 60 (20 above it).
  auto* boss = new (stage_->bossPool) Boss_Tessaly1();
  boss->x = 150.0f;
  boss->y = 80.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << " t " << c.t);
    boss->phaseTimer = c.t;
    const float t = static_cast<float>(c.t);
    // The sine is taken in double from the float argument 0.05f·t and kept in double, so its
    // product with the amplitude is not first rounded to float.
    const double sine = std::sin(static_cast<double>(0.05f * t));
    switch (c.rule) {
      case kFollow:
        boss->companion.Follow(*boss);
        EXPECT_EQ(boss->companion.targetX, 120.0f);
        EXPECT_EQ(boss->companion.targetY, 60.0f + qmtest::ProductOnce(1.5f, sine));
        break;
      case kAside:
        boss->companion.Aside(*boss);
        EXPECT_EQ(boss->companion.targetX, 270.0f);
        EXPECT_EQ(boss->companion.targetY, 60.0f + qmtest::ProductOnce(1.5f, sine));
        break;
      case kWobble:
        boss->companion.Wobble(*boss);
        EXPECT_EQ(boss->companion.targetX, 150.0f + qmtest::ProductOnce(80.0f, sine));
        EXPECT_EQ(boss->companion.targetY, 80.0f + qmtest::ProductOnce(50.0f, std::cos(static_cast<double>(0.03f * t))));
        break;
    }
  }
}

TEST_F(Tessaly1Test, FightsOneAttackAndCardZeroThenLeaves) {
  // One fresh fight per level. The last field of the first attack grows by 500 a level, from 7000
  // at d = 0 to 9000 at d = 4, and the card's by 2000, from 10000 to 18000.
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    Boss* boss = new (stage_->bossPool) Boss_Tessaly1();
    EXPECT_EQ(stage_->boss, boss);
    EXPECT_EQ(boss->stars, 2);
    EXPECT_EQ(boss->lastPhase, 6);
    const std::vector<AttackSeen> expected = {
        {1, kNoCard, 20, 500 * (d + 14)},
        {4, 0, 45, 2000 * (d + 5)},
    };
    EXPECT_EQ(RunFight(), expected);
    // After the fight, the pool is empty and the stage no longer points at a boss or marks one
    // present.
    EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
    EXPECT_EQ(stage_->boss, nullptr);
    EXPECT_EQ(stage_->bossPresent, 0);
    // Spell records are reset, so the next level's fight starts from cleared counters.
    g_spellData.Reset();
  }
}

TEST_F(Tessaly1Test, CardZeroDeclarationScattersTheWayPointsWithTwentyDraws) {
  new (stage_->bossPool) Boss_Tessaly1();
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 1; }));
  LiveBoss()->hp = -1;
  // Phase 3 at phaseTimer 90 is the frame before card 0 starts. The camera flag is raised and the
  // generator is seeded just before that frame, so its draws can be replayed.
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 3 && b.phaseTimer == 90; }));
  stage_->cameraWaiting = 1;
  SeedRandom(4242);
  Frame();
  Boss* boss = LiveBoss();
  ASSERT_EQ(boss->phase, 4);
  EXPECT_EQ(boss->spellId, 0);
  // Starting the card clears the camera flag.
  EXPECT_EQ(stage_->cameraWaiting, 0);
  EXPECT_EQ(boss->waypointIndex, 5);
  SeedRandom(4242);
  // The boss starts at way point 5, which is not scattered. Each of the other ten takes two draws,
  // x then y, around x = 60 + 24·i (60 to 300) and y = 90.
  for (int i = 0; i < 11; ++i) {
    if (i == 5) continue;
    const float rx = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
    const float ry = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
    EXPECT_EQ(boss->waypoints[i].x, 60.0f + 24.0f * static_cast<float>(i) + 10.0f * rx) << i;
    EXPECT_EQ(boss->waypoints[i].y, 90.0f + 35.0f * ry) << i;
  }
  // The draw that follows the frame equals the 21st draw from the same seed. So the declaration
  // frame took exactly 20 draws and no others.
  const int next = RandomUpTo(1000000);
  SeedRandom(4242);
  for (int n = 0; n < 20; ++n) RandomUpTo(100);
  EXPECT_EQ(RandomUpTo(1000000), next);
}

TEST_F(Tessaly1Test, CardZeroWalkHoldsFirstThenStepsTowardTheShip) {
  new (stage_->bossPool) Boss_Tessaly1();
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 1; }));
  LiveBoss()->hp = -1;
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 4; }));
  // Card 0's first frame holds at way point 5 for 60 frames.
  Frame();
  Boss* boss = LiveBoss();
  EXPECT_EQ(boss->moveMode, kMoveHold);
  EXPECT_EQ(boss->waypointIndex, 5);
  EXPECT_EQ(boss->moveFrames, 60);
  // With the ship to the right, the next step goes to way point 6 and decelerates. With the ship
  // at x 0, it goes back to 5.
  stage_->ship->x = boss->x + 100.0f;
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.moveMode != kMoveHold; }));
  EXPECT_EQ(boss->waypointIndex, 6);
  EXPECT_EQ(boss->moveMode, kMoveDecelerate);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.moveMode == kMoveHold; }));
  stage_->ship->x = 0.0f;
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.moveMode != kMoveHold; }));
  EXPECT_EQ(boss->waypointIndex, 5);
}

TEST_F(Tessaly1Test, DropsABombAndLeavesOnlyWhenItsCompanionIsAboveTheFieldToo) {
  auto* boss = new (stage_->bossPool) Boss_Tessaly1();
  // Every attack is ended at once until phase 6, the leaving phase.
  ASSERT_TRUE(RunUntil([](Boss& b) {
    if (b.attackRunning) b.hp = -1;
    return b.phase == 6;
  }));
  bool bomb = false;
  // The drop is looked for among live items as kind 2.
  for (Item* item : LiveTasks<Item>(stage_->itemPool)) bomb = bomb || item->kind == 2;
  EXPECT_TRUE(bomb) << "the drop of phase 5";
  // The companion's capped drift lags behind the boss, which waits for it.
  int waited = 0;
  // Frames are counted where the boss is already above y −60 yet still registered. More than one
  // such frame shows that it waited for its companion.
  while (LiveBoss() != nullptr) {
    if (boss->y < -60.0f) {
      ++waited;
      EXPECT_EQ(stage_->boss, boss);
    }
    Frame();
  }
  EXPECT_GT(waited, 1);
  EXPECT_EQ(stage_->boss, nullptr);
  EXPECT_EQ(stage_->bossPresent, 0);
}

// θ = 0.03·a + 0.06·(RandomUpTo(100) − 50)/50 and each shot's
// f2 = −0.05 + j·(RandomUpTo(100) − 50)/50, read left to right.
TEST_F(Tessaly1Test, CardZeroRingTakesItsScaledDrawsInTheWrittenOrder) {
  // Level 0 fires 3 ring shots with a jitter of 0.005, and level 4 fires 6 with 0.02. Age 77 gives
  // a base angle of 0.03·77 = 2.31.
  for (int d : {0, 4}) {
    SCOPED_TRACE(d);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    const int ringShots = d == 0 ? 3 : 6;
    const float jitter = d == 0 ? 0.005f : 0.02f;
    auto* boss = new (stage_->bossPool) Boss_Tessaly1();
    boss->x = 180.0f;
    boss->y = 80.0f;
    boss->age = 77;
    boss->phaseTimer = d == 0 ? 12 : 4;  // a ring frame with no fan or wave
    // The seed comes from the helper and is reused below to replay the same draws.
    const std::uint32_t seed = SeedWhereScaledDrawOrderShows(0.06f);
    boss->AttackRingsAndFans();
    const auto ring = Live<EShot>(stage_->eshotPool);
    ASSERT_EQ(ring.size(), static_cast<size_t>(ringShots));
    SeedRandom(seed);
    // The angle's draw is scaled by 0.06 before it is divided by 50, matching the order the code
    // writes. The other order can round differently at this seed.
    const float base = 0.06f * static_cast<float>(RandomUpTo(100) - 50);
    float theta = 0.03f * 77.0f + base / 50.0f;
    for (int i = 0; i < ringShots; ++i) {
      SCOPED_TRACE(i);
      const float spread = jitter * static_cast<float>(RandomUpTo(100) - 50);
      EXPECT_EQ(ring[i]->f0, theta);
      EXPECT_EQ(ring[i]->f2, -0.05f + spread / 50.0f);
      // The ring angle grows one float sum at a time, as the code adds it.
      theta += 6.28318f / static_cast<float>(ringShots);
    }
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }
}

TEST_F(Tessaly1Test, CardZeroWaveHasSlowTwinsFromHardOn) {
  for (int d : {2, 3}) {
    SCOPED_TRACE(d);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(d);
    auto* boss = new (stage_->bossPool) Boss_Tessaly1();
    boss->x = 180.0f;
    boss->y = 80.0f;
    // At phaseTimer 145 only the wave fires. It has five shots of graphic 1001 on every level and,
    // from level 3, five twins of graphic 1000 at the same x with 0.6 of their velocity.
    boss->phaseTimer = 145;  // the wave's frame of the 240-frame cycle, nothing else fires
    boss->AttackRingsAndFans();
    std::vector<EShot*> fast, slow;
    for (EShot* b : LiveTasks<EShot>(stage_->eshotPool)) (b->graphic == 1001 ? fast : slow).push_back(b);
    ASSERT_EQ(fast.size(), 5u);
    if (d == 2) {
      EXPECT_TRUE(slow.empty());
    } else {
      ASSERT_EQ(slow.size(), 5u);
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slow[i]->graphic, 1000);
        EXPECT_EQ(slow[i]->x, fast[i]->x);
        EXPECT_EQ(slow[i]->vx, fast[i]->vx * 0.6f);
        EXPECT_EQ(slow[i]->vy, fast[i]->vy * 0.6f);
      }
    }
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }
}

}  // namespace
