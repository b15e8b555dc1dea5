/*
 * Exercises the stage's scoring and stock rules through the PlayTest fixture. A fresh stage is
 * built before each case. The functions under test change g_gameStatus or the stage's ex gauge,
 * and results are read back from those fields, from the live notices in the stage's information
 * pool, and from the sound calls the fixture records. Table-driven cases rebuild the stage for
 * each row so nothing carries over. The last two tests run AddToScorePair on its own, on local
 * pairs and without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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
  // MakeStage runs before the clear, so sound calls made while building the stage are never
  // counted by Plays.
  void SetUp() override {
    PlayTest::SetUp();
    MakeStage();
    calls_.Clear();
  }
  // Kinds of the live notices, oldest first.
  std::vector<int> Notices() {
    // Reads the pool afresh on each call, so it includes notices from earlier calls in the same
    // test as well as the latest one.
    std::vector<int> kinds;
    for (Information* n : LiveTasks<Information>(Stage().informationPool)) kinds.push_back(n->kind);
    return kinds;
  }
  // Counts only PlaySoundHandle calls whose handle is this effect's. Since calls_ accumulates
  // until cleared, the count covers every call since the last Clear.
  int Plays(int effect) { return static_cast<int>(calls_.SoundCalls("PlaySoundHandle", EffectHandle(effect)).size()); }
};

TEST_F(ScoreTest, AddScoreCarriesWholeHundredMillionsIntoBothPairs) {
  // 99999999 + 1 = 100000000, one whole hundred million, so the low part wraps to 0 and 1 moves
  // into scoreHigh.
  g_gameStatus.scoreLow = 99999999;
  // The stage pair gets the same points on its own: 50000000 + 1 stays under the carry, so
  // stageScoreHigh remains 0.
  g_gameStatus.stageScoreLow = 50000000;
  AddScore(1);
  EXPECT_EQ(g_gameStatus.scoreHigh, 1);
  EXPECT_EQ(g_gameStatus.scoreLow, 0);
  EXPECT_EQ(g_gameStatus.stageScoreHigh, 0);
  EXPECT_EQ(g_gameStatus.stageScoreLow, 50000001);
  // 0 + 250000000 carries two hundred millions at once: scoreHigh goes from 1 to 3 and 50000000
  // stays in the low part.
  AddScore(250000000);
  EXPECT_EQ(g_gameStatus.scoreHigh, 3);
  EXPECT_EQ(g_gameStatus.scoreLow, 50000000);
}

TEST_F(ScoreTest, AddPowerConvertsTheWholeAmountAboveTheTop) {
  struct Case {
    std::int32_t power, amount, powerAfter, points;
    bool notice;
  };
  // Power tops out at 256, and passing it turns the whole amount into 1000 points per unit, not
  // just the excess: 250 + 8 = 258 gives 8 × 1000 = 8000 while power stops at 256. Landing exactly
  // on 256 (248 + 8) gives no points. The FullPower notice appears only when power rises to the
  // top from below, not when it is already there.
  const Case cases[] = {
      {250, 8, 256, 8000, true}, {256, 1, 256, 1000, false}, {248, 8, 256, 0, true},
      {100, 50, 150, 0, false},  {0, 300, 256, 300000, true},
      {247, 8, 255, 0, false},  // one below the top
  };
  for (const Case& c : cases) {
    // Each row needs a fresh stage; otherwise power, score and notices from the previous row would
    // carry over.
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
  // With 8 bombs in stock, an extra bomb becomes 1000000 points and plays no bomb sound.
  g_gameStatus.bombs = 8;
  AddBomb(true);
  EXPECT_EQ(g_gameStatus.bombs, 8);
  EXPECT_EQ(g_gameStatus.scoreLow, 1000000);
  EXPECT_EQ(Plays(se::kItem_Bomb), 0);
  // calls_ is not cleared here, so the final count of 1 covers every call so far: none for the
  // converted bomb, one for AddBomb(true) from 3, and none for AddBomb(false), which still adds
  // its bomb.
  g_gameStatus.bombs = 3;
  AddBomb(true);
  AddBomb(false);
  EXPECT_EQ(g_gameStatus.bombs, 5);
  EXPECT_EQ(Plays(se::kItem_Bomb), 1);
}

TEST_F(ScoreTest, StockCapsHoldFromExactlyNineLivesAndEightBombs) {
  struct Case {
    bool life;  // AddLife, else AddBomb(true)
    std::uint16_t lives, bombs, livesAfter, bombsAfter;
    std::int32_t points;
    int extendSounds, bombSounds;
  };
  // Bombs cap at 8 and lives at 9. A stock already above its cap is left as it is rather than
  // lowered: bombs at 9 stay at 9 and the extra bomb still pays 1000000. A life at or above the
  // cap instead adds three bombs, each with its own bomb sound.
  const Case cases[] = {
      {false, 2, 7, 2, 8, 0, 0, 1},        {false, 2, 8, 2, 8, 1000000, 0, 0},
      {false, 2, 9, 2, 9, 1000000, 0, 0},  {true, 8, 0, 9, 0, 0, 1, 0},
      {true, 9, 0, 9, 3, 0, 0, 3},         {true, 10, 0, 10, 3, 0, 0, 3},
  };
  for (const Case& c : cases) {
    MakeStage();
    calls_.Clear();
    g_gameStatus.lives = c.lives;
    g_gameStatus.bombs = c.bombs;
    if (c.life) AddLife();
    else AddBomb(true);
    const std::string what = (c.life ? "life at " : "bomb at ") + std::to_string(c.lives) + "/" + std::to_string(c.bombs);
    EXPECT_EQ(g_gameStatus.lives, c.livesAfter) << what;
    EXPECT_EQ(g_gameStatus.bombs, c.bombsAfter) << what;
    EXPECT_EQ(g_gameStatus.scoreLow, c.points) << what;
    EXPECT_EQ(Plays(se::kItem_Extend), c.extendSounds) << what;
    EXPECT_EQ(Plays(se::kItem_Bomb), c.bombSounds) << what;
  }
}

TEST_F(ScoreTest, AddLifeWithFullLivesGivesThreeBombsOrTheirPoints) {
  // Starting from 7 bombs, the three bombs a full-lives extend grants fill the stock to 8, and the
  // other two pay 1000000 each, 2000000 in all. Three bomb sounds are still expected, and no
  // Extend notice appears.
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
  // The thresholds are 150, 300, 500, 800, 1200, then 9999, so 149 is one short of the first.
  g_gameStatus.gamePointItems = 149;
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 0);
  g_gameStatus.gamePointItems = 310;  // past two thresholds at once
  // Only one extend is given per call even though 310 has passed both 150 and 300, so the second
  // one arrives on the next call.
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 1);
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 2);
  // 310 is below the third threshold (500), so nothing more is given, and lives have risen by
  // exactly two.
  CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 2);
  EXPECT_EQ(g_gameStatus.lives, 4);

  g_gameStatus.gamePointItems = 100000;
  // Even far past every threshold, extendsGiven stops at 6 however many calls follow.
  for (int i = 0; i < 10; ++i) CheckExtend();
  EXPECT_EQ(g_gameStatus.extendsGiven, 6);
}

TEST_F(ScoreTest, EachExtendComesAtExactlyItsPointItemCount) {
  // Indexed by extendsGiven. A count one below the threshold must give nothing, while landing
  // exactly on it or one past it gives one extend and one life.
  const std::int32_t thresholds[] = {150, 300, 500, 800, 1200, 9999};
  for (int given = 0; given < 6; ++given) {
    for (int step : {-1, 0, 1}) {
      MakeStage();
      g_gameStatus.lives = 2;
      g_gameStatus.extendsGiven = given;
      g_gameStatus.gamePointItems = thresholds[given] + step;
      CheckExtend();
      const int extend = step >= 0 ? 1 : 0;
      EXPECT_EQ(g_gameStatus.extendsGiven, given + extend) << g_gameStatus.gamePointItems;
      EXPECT_EQ(g_gameStatus.lives, 2 + extend) << g_gameStatus.gamePointItems;
    }
  }
}

TEST_F(ScoreTest, NextExtendThresholdNeverReadsPastTheTable) {
  // Counts outside 0..5 are clamped to the table's ends: a negative count reads the first entry,
  // and 6 or more read the last entry, 9999.
  const std::pair<int, int> cases[] = {{0, 150}, {4, 1200}, {5, 9999}, {6, 9999}, {7, 9999}, {-3, 150}};
  for (auto [given, shown] : cases) EXPECT_EQ(NextExtendThreshold(given), shown) << given;
}

TEST_F(ScoreTest, GrazeFillingTheGaugeSnapsToTheMaximumWithNoticeAndSoundOnce) {
  Scene_Stage& stage = Stage();
  g_gameStatus.difficulty = 0;  // gain 2000
  // 9000 + 2000 = 11000 passes 10000, so the gauge snaps to kExGaugeMax instead of keeping 11000,
  // with one notice and one charge sound.
  stage.exGauge = 9000;
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, kExGaugeMax);
  EXPECT_EQ(Notices(), std::vector<int>{notice::ExGaugeFull});
  EXPECT_EQ(Plays(se::kExCharged), 1);
  // A gauge already at 10000 counts as full: the graze sets it to the maximum but plays no second
  // sound.
  stage.exGauge = 10000;
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, kExGaugeMax);
  EXPECT_EQ(Plays(se::kExCharged), 1);
  stage.exGauge = 5000;
  // Difficulty 4 gains less per graze, 800, so 5000 becomes 5800.
  g_gameStatus.difficulty = 4;
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, 5800);
  stage.exGauge = -150;  // spent: grazes add nothing
  GrazeExGauge();
  EXPECT_EQ(stage.exGauge, -150);
}

// Difficulty 0: a graze adds 2000, a frame takes 20.
TEST_F(ScoreTest, GaugeLimitsHoldAtExactlyTheirValues) {
  enum Op { kGraze, kAdd, kStep };
  struct Case {
    Op op;
    std::int32_t before, amount, after;
    bool notice;
  };
  // 10000 is the full mark: 7999 + 2000 = 9999 stays as it is, while 8000 + 2000 = 10000 snaps to
  // 12400. AddExGauge caps at 12400 without a notice. StepExGauge moves a negative gauge up by one
  // and a positive one down by 20, clamped at 0 from either side: 21 → 1, 20 → 0, 19 → 0.
  const Case cases[] = {
      // full from 10000 after the graze; the notice only when it was below before
      {kGraze, 7999, 0, 9999, false},   {kGraze, 8000, 0, 12400, true},  {kGraze, 8001, 0, 12400, true},
      {kGraze, 9999, 0, 12400, true},   {kGraze, 10000, 0, 12400, false}, {kGraze, 10001, 0, 12400, false},
      // the top, and no gain while negative
      {kAdd, 12000, 399, 12399, false}, {kAdd, 12000, 400, 12400, false}, {kAdd, 12000, 401, 12400, false},
      {kAdd, -1, 500, -1, false},       {kAdd, 0, 500, 500, false},       {kAdd, 1, 500, 501, false},
      // a spent gauge climbs to 0, a charged one falls to 0 and no further
      {kStep, -1, 0, 0, false},         {kStep, 0, 0, 0, false},          {kStep, 1, 0, 0, false},
      {kStep, 19, 0, 0, false},         {kStep, 20, 0, 0, false},         {kStep, 21, 0, 1, false},
  };
  for (const Case& c : cases) {
    MakeStage();
    calls_.Clear();
    g_gameStatus.difficulty = 0;
    Stage().exGauge = c.before;
    // Only the graze path gives the notice and the sound; the cases expect neither from AddExGauge
    // or StepExGauge.
    if (c.op == kGraze) GrazeExGauge();
    else if (c.op == kAdd) AddExGauge(c.amount);
    else StepExGauge();
    EXPECT_EQ(Stage().exGauge, c.after) << c.op << " from " << c.before << " by " << c.amount;
    EXPECT_EQ(Notices(), c.notice ? std::vector<int>{notice::ExGaugeFull} : std::vector<int>{})
        << c.op << " from " << c.before;
    EXPECT_EQ(Plays(se::kExCharged), c.notice ? 1 : 0) << c.op << " from " << c.before;
  }
}

TEST_F(ScoreTest, FullGaugeLastsOneHundredTwentyFramesAndASpentOneClimbsBack) {
  Scene_Stage& stage = Stage();
  stage.exGauge = kExGaugeMax;
  // Falling 20 a frame, 12400 − 120 × 20 = 10000, so the gauge stays at or above the full mark for
  // exactly 120 frames.
  for (int i = 0; i < 120; ++i) StepExGauge();
  EXPECT_EQ(stage.exGauge, 10000);
  StepExGauge();
  EXPECT_LT(stage.exGauge, 10000);
  stage.exGauge = 10;
  StepExGauge();
  EXPECT_EQ(stage.exGauge, 0);
  // 299 steps leave −1 and the 300th reaches 0, so a spent gauge climbs back one per frame from
  // −300.
  stage.exGauge = kExGaugeSpent;
  for (int i = 0; i < 299; ++i) StepExGauge();
  EXPECT_EQ(stage.exGauge, -1);
  StepExGauge();
  EXPECT_EQ(stage.exGauge, 0);
  // Once the gauge is back at 0 it can gain again, and 20000 is capped at the maximum.
  AddExGauge(20000);
  EXPECT_EQ(stage.exGauge, kExGaugeMax);
}

TEST_F(ScoreTest, FieldTestsAreStrictAtTheEdges) {
  // IsInField(x, y, margin) is strict, so a point on the edge counts as outside. The cases imply a
  // 360 by 450 field whose edges the margin moves inward, or outward when the margin is negative.
  EXPECT_FALSE(IsInField(0.0f, 225.0f, 0.0f));
  EXPECT_TRUE(IsInField(0.5f, 225.0f, 0.0f));
  EXPECT_TRUE(IsInField(-10.0f, 225.0f, -32.0f));
  EXPECT_FALSE(IsInField(180.0f, 450.0f, 0.0f));
  // IsNotLeavingField fails only for a point beyond an edge that keeps moving outward; standing
  // still or moving back in counts as staying.
  EXPECT_TRUE(IsNotLeavingField(-5.0f, 100.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(IsNotLeavingField(-5.0f, 100.0f, -1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(IsNotLeavingField(-5.0f, 100.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(IsNotLeavingField(100.0f, 451.0f, 0.0f, 0.5f, 0.0f));
  EXPECT_FALSE(IsNotLeavingField(361.0f, 100.0f, 0.5f, 0.0f, 0.0f));
}

// Each edge with a margin of 16, at the edge and one float step either side.
TEST_F(ScoreTest, FieldEdgesAreExact) {
  constexpr float kM = 16.0f;
  const auto below = [](float v) { return std::nextafter(v, -1e9f); };
  const auto above = [](float v) { return std::nextafter(v, 1e9f); };
  struct Edge {
    float x, y;
    bool in;
  };
  // With a margin of 16 the open ranges are 16 < x < 344 = 360 − 16 and 16 < y < 434 = 450 − 16.
  // The nextafter helpers give the nearest float on each side of an edge.
  const Edge inField[] = {
      {below(kM), 200.0f, false},    {kM, 200.0f, false},    {above(kM), 200.0f, true},
      {below(344.0f), 200.0f, true}, {344.0f, 200.0f, false}, {above(344.0f), 200.0f, false},
      {100.0f, below(kM), false},    {100.0f, kM, false},    {100.0f, above(kM), true},
      {100.0f, below(434.0f), true}, {100.0f, 434.0f, false}, {100.0f, above(434.0f), false},
  };
  for (const Edge& e : inField) EXPECT_EQ(IsInField(e.x, e.y, kM), e.in) << e.x << ", " << e.y;

  struct Move {
    float x, y, vx, vy;
    bool stays;
  };
  const float out = 1.0f;
  // denorm_min is the smallest positive float, so any outward speed, however small, counts as
  // leaving.
  const float tiny = std::numeric_limits<float>::denorm_min();
  const Move moves[] = {
      // beyond an edge and moving out, at the edge, inside it
      {below(kM), 200.0f, -out, 0.0f, false},     {kM, 200.0f, -out, 0.0f, true},      {above(kM), 200.0f, -out, 0.0f, true},
      {100.0f, below(kM), 0.0f, -out, false},     {100.0f, kM, 0.0f, -out, true},      {100.0f, above(kM), 0.0f, -out, true},
      {above(344.0f), 200.0f, out, 0.0f, false},  {344.0f, 200.0f, out, 0.0f, true},  {below(344.0f), 200.0f, out, 0.0f, true},
      {100.0f, above(434.0f), 0.0f, out, false},  {100.0f, 434.0f, 0.0f, out, true},  {100.0f, below(434.0f), 0.0f, out, true},
      // beyond an edge, the smallest speed out, none, the smallest back
      {0.0f, 200.0f, -tiny, 0.0f, false},         {0.0f, 200.0f, 0.0f, 0.0f, true},    {0.0f, 200.0f, tiny, 0.0f, true},
      {100.0f, 0.0f, 0.0f, -tiny, false},         {100.0f, 0.0f, 0.0f, 0.0f, true},    {100.0f, 0.0f, 0.0f, tiny, true},
      {360.0f, 200.0f, tiny, 0.0f, false},        {360.0f, 200.0f, 0.0f, 0.0f, true},  {360.0f, 200.0f, -tiny, 0.0f, true},
      {100.0f, 450.0f, 0.0f, tiny, false},        {100.0f, 450.0f, 0.0f, 0.0f, true},  {100.0f, 450.0f, 0.0f, -tiny, true},
  };
  for (const Move& m : moves)
    EXPECT_EQ(IsNotLeavingField(m.x, m.y, m.vx, m.vy, kM), m.stays) << m.x << ", " << m.y << " by " << m.vx << ", " << m.vy;
}

TEST_F(ScoreTest, PlayerRelationsFollowTheShip) {
  Stage().ship->x = 100.0f;
  Stage().ship->y = 300.0f;
  EXPECT_FLOAT_EQ(AngleToPlayer(100.0f, 200.0f), 0.0f);  // straight down
  // From (0, 300) the ship lies straight to the right, a quarter turn from straight down. From
  // (103, 304) the distance is the hypotenuse of a 3-4-5 triangle.
  EXPECT_NEAR(AngleToPlayer(0.0f, 300.0f), 1.5707963f, 1e-6);
  EXPECT_FLOAT_EQ(DistanceToPlayer(103.0f, 304.0f), 5.0f);
}

// A damaged replay can restore any stock; play starts from one the game can hold.
TEST_F(ScoreTest, RestoredStockIsClamped) {
  // Works on a copy so g_gameStatus is untouched. Lives are capped at 9 and bombs at 8, power is
  // kept within 0..256, and extendsGiven within 0..6.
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

TEST(ScorePairTest, CarryAndCeilingAtExactlyTheirValues) {
  struct Case {
    std::int32_t low, high, points, lowAfter, highAfter;
  };
  // The low part holds 0..99999999, and each 100000000 carries into high, which stops at
  // INT32_MAX. At the ceiling a carry is refused and low is pinned at 99999999: 99999000 + 999
  // fits exactly, while + 1000 would carry and is pinned instead.
  const Case cases[] = {
      {99999998, 0, 1, 99999999, 0},
      {99999999, 0, 1, 0, 1},
      {99999999, 0, 2, 1, 1},
      {99999000, INT32_MAX - 1, 2000, 1000, INT32_MAX},       // reaches the ceiling
      {99999000, INT32_MAX, 999, 99999999, INT32_MAX},         // at it, no carry
      {99999000, INT32_MAX, 1000, 99999999, INT32_MAX},        // would pass it
  };
  for (const Case& c : cases) {
    std::int32_t low = c.low;
    std::int32_t high = c.high;
    AddToScorePair(low, high, c.points);
    EXPECT_EQ(high, c.highAfter) << c.high << ":" << c.low << " + " << c.points;
    EXPECT_EQ(low, c.lowAfter) << c.high << ":" << c.low << " + " << c.points;
  }
}

TEST(ScorePairTest, AScoreAtItsCeilingStaysThere) {
  std::int32_t low = 99999000;
  std::int32_t high = INT32_MAX;
  // 99999000 + 2000 = 100001000 would carry past INT32_MAX, so low is pinned. The same sum below
  // the ceiling carries to high 6 and leaves 1000.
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
