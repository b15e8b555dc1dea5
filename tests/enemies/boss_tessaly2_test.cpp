#include "enemies/bosses/boss_tessaly2.h"

#include <gtest/gtest.h>

#include <cstring>

#include "boss_fight_runner.h"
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
    EXPECT_EQ(g_gameStatus.stageCardsEnded, 3 * (d + 1));
    g_spellData.Reset();
  }
}

TEST_F(Tessaly2Test, OpensTheTalkUnderHerNameAndShowsTheMusicTitle) {
  new (stage_->bossPool) Boss_Tessaly2();
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 0 && b.phaseTimer == 60; }));
  UpdateTasks(stage_->bossPool);
  EXPECT_EQ(LiveBoss()->phase, 1);
  EXPECT_EQ(stage_->talk.active, 1);
  EXPECT_STREQ(stage_->talk.nameB, txt::TessalyName);
  EXPECT_LE(std::strlen(stage_->talk.nameB), 30u);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 3; }));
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
      if (declaration == 10 && d >= 3) {
        // Card 2 walks between its start and where the ship stood.
        EXPECT_EQ(boss->waypointIndex, 0);
        EXPECT_EQ(boss->waypoints[1].x, stage_->ship->x);
        EXPECT_EQ(boss->waypoints[1].y, stage_->ship->y);
        continue;
      }
      EXPECT_EQ(boss->waypointIndex, 2);
      for (int i : {0, 1, 3, 4}) {
        const float rx = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
        const float ry = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
        EXPECT_FLOAT_EQ(boss->waypoints[i].x, 40.0f + 70.0f * static_cast<float>(i) + 10.0f * rx) << i;
        EXPECT_FLOAT_EQ(boss->waypoints[i].y, 90.0f + 35.0f * ry) << i;
      }
    }
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Tessaly2Test, CardTwoOnHardMovesTheOtherWayPointToTheShipDuringEachHold) {
  g_gameStatus.difficulty = 3;
  new (stage_->bossPool) Boss_Tessaly2();
  ASSERT_TRUE(RunUntil([](Boss& b) {
    if (b.attackRunning && b.phase < 11) b.hp = -1;
    return b.phase == 11 && b.moveMode == kMoveHold && b.moveTime == 49;
  }));
  Boss* boss = LiveBoss();
  stage_->ship->x = 77.0f;
  stage_->ship->y = 333.0f;
  DeleteAllTasks(stage_->particlePool);
  Frame();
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
  Frame();
  Frame();
  EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
  EXPECT_EQ(stage_->bossPresent, 0);
}

}  // namespace
