#include <gtest/gtest.h>

#include "frame/game_status.h"
#include "frame/sound_table.h"
#include "play_fixture/play_fixture.h"
#include "stage/information.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

using namespace playtest;

class ScoreTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    MakeStage();
    calls_.Clear();
  }
  // Kinds of the live notices, oldest first.
  std::vector<int> Notices() {
    std::vector<int> kinds;
    for (Information* n : LiveTasks<Information>(Stage().informationPool)) kinds.push_back(n->kind);
    return kinds;
  }
  int Plays(int effect) { return static_cast<int>(calls_.SoundCalls("PlaySoundHandle", EffectHandle(effect)).size()); }
};

TEST_F(ScoreTest, AddScoreCarriesWholeHundredMillionsIntoBothPairs) {
  g_gameStatus.scoreLow = 99999999;
  g_gameStatus.stageScoreLow = 50000000;
  AddScore(1);
  EXPECT_EQ(g_gameStatus.scoreHigh, 1);
  EXPECT_EQ(g_gameStatus.scoreLow, 0);
  EXPECT_EQ(g_gameStatus.stageScoreHigh, 0);
  EXPECT_EQ(g_gameStatus.stageScoreLow, 50000001);
  AddScore(250000000);
  EXPECT_EQ(g_gameStatus.scoreHigh, 3);
  EXPECT_EQ(g_gameStatus.scoreLow, 50000000);
}

TEST_F(ScoreTest, AddPowerConvertsTheWholeAmountAboveTheTop) {
  struct Case {
    std::int32_t power, amount, powerAfter, points;
    bool notice;
  };
  const Case cases[] = {
      {250, 8, 256, 8000, true}, {256, 1, 256, 1000, false}, {248, 8, 256, 0, true},
      {100, 50, 150, 0, false},  {0, 300, 256, 300000, true},
  };
  for (const Case& c : cases) {
    MakeStage();
    g_gameStatus.power = c.power;
    AddPower(c.amount);
    EXPECT_EQ(g_gameStatus.power, c.powerAfter) << c.power << " + " << c.amount;
    EXPECT_EQ(g_gameStatus.scoreLow, c.points) << c.power << " + " << c.amount;
    EXPECT_EQ(Notices(), c.notice ? std::vector<int>{notice::FullPower} : std::vector<int>{})
        << c.power << " + " << c.amount;
  }
}

TEST_F(ScoreTest, AddBombTurnsIntoPointsWhenTheStockIsFull) {
  g_gameStatus.bombs = 8;
  AddBomb(true);
  EXPECT_EQ(g_gameStatus.bombs, 8);
  EXPECT_EQ(g_gameStatus.scoreLow, 1000000);
  EXPECT_EQ(Plays(se::kItem_Bomb), 0);
  g_gameStatus.bombs = 3;
  AddBomb(true);
  AddBomb(false);
  EXPECT_EQ(g_gameStatus.bombs, 5);
  EXPECT_EQ(Plays(se::kItem_Bomb), 1);
}

TEST_F(ScoreTest, AddLifeWithFullLivesGivesThreeBombsOrTheirPoints) {
  g_gameStatus.lives = 9;
  g_gameStatus.bombs = 7;
  AddLife();
  EXPECT_EQ(g_gameStatus.lives, 9);
  EXPECT_EQ(g_gameStatus.bombs, 8);
  EXPECT_EQ(g_gameStatus.scoreLow, 2000000);
  EXPECT_EQ(Plays(se::kItem_Bomb), 3);
  EXPECT_TRUE(Notices().empty());

  g_gameStatus.lives = 4;
  AddLife();
  EXPECT_EQ(g_gameStatus.lives, 5);
  EXPECT_EQ(Plays(se::kItem_Extend), 1);
  EXPECT_EQ(Notices(), std::vector<int>{notice::Extend});
}

TEST_F(ScoreTest, OneExtendPerFrameAndNoneAfterTheSixth) {
  g_gameStatus.lives = 2;
  g_gameStatus.gamePointItems = 149;
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 0);
  g_gameStatus.gamePointItems = 310;  // past two thresholds at once
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 1);
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 2);
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 2);
  EXPECT_EQ(g_gameStatus.lives, 4);

  g_gameStatus.gamePointItems = 100000;
  for (int i = 0; i < 10; ++i) CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 6);
}

TEST_F(ScoreTest, NextExtendThresholdNeverReadsPastTheTable) {
  const std::pair<int, int> cases[] = {{0, 150}, {4, 1200}, {5, 9999}, {6, 9999}, {7, 9999}, {-3, 150}};
  for (auto [given, shown] : cases) EXPECT_EQ(NextExtendThreshold(given), shown) << given;
}

TEST_F(ScoreTest, GrazeFillingTheGaugeSnapsToTheMaximumWithNoticeAndSoundOnce) {
  Scene_Stage& stage = Stage();
  g_gameStatus.difficulty = 0;  // gain 2000
  stage.exGauge = 9000;
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, kExGaugeMax);
  EXPECT_EQ(Notices(), std::vector<int>{notice::ExGaugeFull});
  EXPECT_EQ(Plays(se::kExCharged), 1);
  stage.exGauge = 10000;
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, kExGaugeMax);
  EXPECT_EQ(Plays(se::kExCharged), 1);
  stage.exGauge = 5000;
  g_gameStatus.difficulty = 4;
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, 5800);
  stage.exGauge = -150;  // spent: grazes add nothing
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, -150);
}

TEST_F(ScoreTest, FullGaugeLastsOneHundredTwentyFramesAndASpentOneClimbsBack) {
  Scene_Stage& stage = Stage();
  stage.exGauge = kExGaugeMax;
  for (int i = 0; i < 120; ++i) StepExGauge();
  EXPECT_EQ(stage.exGauge, 10000);
  StepExGauge();
  EXPECT_LT(stage.exGauge, 10000);
  stage.exGauge = 10;
  StepExGauge();
  EXPECT_EQ(stage.exGauge, 0);
  stage.exGauge = kExGaugeSpent;
  for (int i = 0; i < 299; ++i) StepExGauge();
  EXPECT_EQ(stage.exGauge, -1);
  StepExGauge();
  EXPECT_EQ(stage.exGauge, 0);
  AddExGauge(20000);
  EXPECT_EQ(stage.exGauge, kExGaugeMax);
}

TEST_F(ScoreTest, FieldTestsAreStrictAtTheEdges) {
  EXPECT_FALSE(IsInField(0.0f, 225.0f, 0.0f));
  EXPECT_TRUE(IsInField(0.5f, 225.0f, 0.0f));
  EXPECT_TRUE(IsInField(-10.0f, 225.0f, -32.0f));
  EXPECT_FALSE(IsInField(180.0f, 450.0f, 0.0f));
  EXPECT_TRUE(IsNotLeavingField(-5.0f, 100.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(IsNotLeavingField(-5.0f, 100.0f, -1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(IsNotLeavingField(-5.0f, 100.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(IsNotLeavingField(100.0f, 451.0f, 0.0f, 0.5f, 0.0f));
  EXPECT_FALSE(IsNotLeavingField(361.0f, 100.0f, 0.5f, 0.0f, 0.0f));
}

TEST_F(ScoreTest, PlayerRelationsFollowTheShip) {
  Stage().ship->x = 100.0f;
  Stage().ship->y = 300.0f;
  EXPECT_FLOAT_EQ(AngleToPlayer(100.0f, 200.0f), 0.0f);  // straight down
  EXPECT_NEAR(AngleToPlayer(0.0f, 300.0f), 1.5707963f, 1e-6);
  EXPECT_FLOAT_EQ(DistanceToPlayer(103.0f, 304.0f), 5.0f);
}

// A damaged replay can restore any stock; play starts from one the game can hold.
TEST_F(ScoreTest, RestoredStockIsClamped) {
  GameStatus status = g_gameStatus;
  status.lives = 40000;
  status.bombs = 12;
  status.power = -5;
  status.extendsGiven = 99;
  ClampStageStock(status);
  EXPECT_EQ(status.lives, 9);
  EXPECT_EQ(status.bombs, 8);
  EXPECT_EQ(status.power, 0);
  EXPECT_EQ(status.extendsGiven, 6);
  status.power = 900;
  status.extendsGiven = -1;
  ClampStageStock(status);
  EXPECT_EQ(status.power, 256);
  EXPECT_EQ(status.extendsGiven, 0);
}

}  // namespace

namespace {

TEST(ScorePairTest, AScoreAtItsCeilingStaysThere) {
  std::int32_t low = 99999000;
  std::int32_t high = INT32_MAX;
  AddToScorePair(low, high, 2000);
  EXPECT_EQ(high, INT32_MAX);
  EXPECT_EQ(low, 99999999);
  low = 99999000;
  high = 5;
  AddToScorePair(low, high, 2000);
  EXPECT_EQ(high, 6);
  EXPECT_EQ(low, 1000);
}

}  // namespace
