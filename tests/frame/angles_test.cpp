#include "frame/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/exact.h"
#include "platform/kit.h"

namespace {

// The game's degree conversions use 3.14159, so a right angle is this, not pi/2.
constexpr float GameRadians(float degrees) { return degrees * 3.14159f / 180.0f; }

TEST(NormalizeAngle, WrapsAndQuantisesToHundredthsOfADegree) {
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {
      {4.712389f, GameRadians(-90.0f)},    // 3 pi / 2
      {-3.1415927f, GameRadians(-180.0f)},  // -pi
      {3.1415927f, GameRadians(-180.0f)},   // exactly 180 degrees comes back as -pi
      {-0.001f, GameRadians(-0.05f)},       // -0.0573 degrees: a small negative angle
      {0.00001f, 0.0f},                     // 0.0006 degrees
      {0.5f, GameRadians(28.64f)},          // 28.6479 degrees, cut to hundredths
      {10.0f, GameRadians(-147.05f)},       // 572.958 degrees
      {-10.0f, GameRadians(147.05f)},
      {1.5707964f, GameRadians(90.0f)},     // pi/2 is 90.00015 game degrees
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(NormalizeAngle(c.in), c.out) << c.in;
  // Not the exact pi: the game's own constant.
  EXPECT_NE(NormalizeAngle(4.712389f), -1.5707964f);
}

TEST(NormalizeAngle, StaysInRangeForAnyInput) {
  for (float a = -400.0f; a < 400.0f; a += 0.37f) {
    const float r = NormalizeAngle(a);
    EXPECT_GE(r, GameRadians(-180.0f));
    EXPECT_LT(r, GameRadians(180.0f));
  }
  // Defined for NaN and huge values too (no overflow).
  const float nan = NormalizeAngle(std::nanf(""));
  const float huge = NormalizeAngle(1e30f);
  EXPECT_GE(nan, GameRadians(-180.0f));
  EXPECT_GE(huge, GameRadians(-180.0f));
}

TEST(ApproachAngle, TurnsTheShortWay) {
  struct Case {
    float current, target, step, out;
  };
  const Case cases[] = {
      {3.0f, -3.0f, 0.1f, 3.0f + 0.1f},  // across +-pi: d = -0.283
      {-3.0f, 3.0f, 0.1f, -3.0f - 0.1f},
      {1.0f, 0.5f, 0.1f, 1.0f - 0.1f},
      {0.5f, 1.0f, 0.1f, 0.5f + 0.1f},
      {1.0f, 1.05f, 0.1f, 1.05f},         // within a step: lands on the target
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ApproachAngle(c.current, c.target, c.step), c.out) << c.current << " -> " << c.target;
}

TEST(Vectors, AnglesDistancesAndRotation) {
  EXPECT_FLOAT_EQ(GetAngle(0.0f, 0.0f, 0.0f, 10.0f), 0.0f);  // straight down
  EXPECT_FLOAT_EQ(GetAngle(0.0f, 0.0f, 10.0f, 0.0f), 1.5707964f);
  EXPECT_FLOAT_EQ(GetAngle(5.0f, 5.0f, 5.0f, 0.0f), 3.1415927f);
  EXPECT_FLOAT_EQ(GetDistance(1.0f, 2.0f, 4.0f, 6.0f), 5.0f);
  EXPECT_FLOAT_EQ(GetLength(-3.0f, 4.0f), 5.0f);
  EXPECT_FLOAT_EQ(ClampAbs(5.0f, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(ClampAbs(-5.0f, 2.0f), -2.0f);
  EXPECT_FLOAT_EQ(ClampAbs(1.5f, 2.0f), 1.5f);

  float x = 2.0f, y = 0.0f;
  RotateVector(x, y, 1.5707964f);
  EXPECT_NEAR(x, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(y, 2.0f);

  // 10800 degrees a second is 180 degrees in one frame (with 3.14159).
  x = 1.0f;
  y = 0.0f;
  RotateVectorPerSecond(x, y, 10800.0f);
  EXPECT_FLOAT_EQ(x, -1.0f);
  EXPECT_NEAR(y, std::sin(3.14159), 1e-6);
  EXPECT_GT(y, 0.0f);
}

// The turn per frame is d × 3.14159 / 60 / 180 with 3.14159 a double, and
// every step rounds to a float: the rates Elf1 turns by land one unit away
// from the same chain worked in double and rounded once at its end.
TEST(RotateVectorPerSecond, RoundsTheAngleAfterEachStep) {
  const struct {
    float degrees, x, y;
  } cases[] = {{-5.0f, 1.2f, 0.4f}, {5.0f, -1.2f, 0.4f}, {60.0f, 0.0f, 3.4906559f}, {-60.0f, 0.0f, 3.4906559f}};
  for (const auto& c : cases) {
    const float product = qmtest::ProductOnce(c.degrees, 3.14159);
    const float perFrame = product / 60.0f;
    const float angle = perFrame / 180.0f;
    EXPECT_NE(angle, static_cast<float>(static_cast<double>(c.degrees) * 3.14159 / 60.0 / 180.0)) << c.degrees;

    float x = c.x, y = c.y;
    float ex = c.x, ey = c.y;
    RotateVector(ex, ey, angle);
    RotateVectorPerSecond(x, y, c.degrees);
    EXPECT_EQ(x, ex) << c.degrees;
    EXPECT_EQ(y, ey) << c.degrees;
  }
}

// x' = x·cos a − y·sin a, y' = x·sin a + y·cos a: each product takes the
// library's double whole and rounds once, then the sum rounds.
TEST(RotateVector, EachProductRoundsOnce) {
  const struct {
    float x, y, a;
  } cases[] = {{1.2f, 0.4f, 0.3f}, {-3.0f, 2.5f, -1.1f}, {0.0f, 3.4906559f, 0.0174532f}, {7.25f, -0.5f, 2.9f}};
  int apartFromRoundedFirst = 0;
  for (const auto& c : cases) {
    const double cosA = std::cos(static_cast<double>(c.a));
    const double sinA = std::sin(static_cast<double>(c.a));
    const float xc = qmtest::ProductOnce(c.x, cosA);
    const float ys = qmtest::ProductOnce(c.y, sinA);
    const float xs = qmtest::ProductOnce(c.x, sinA);
    const float yc = qmtest::ProductOnce(c.y, cosA);
    float x = c.x, y = c.y;
    RotateVector(x, y, c.a);
    EXPECT_EQ(x, xc - ys) << c.a;
    EXPECT_EQ(y, xs + yc) << c.a;
    const float cf = static_cast<float>(cosA), sf = static_cast<float>(sinA);
    if (x != c.x * cf - c.y * sf || y != c.x * sf + c.y * cf) ++apartFromRoundedFirst;
  }
  EXPECT_GT(apartFromRoundedFirst, 0) << "no case tells a rounded sine apart";
}

TEST(AngleBetween, HandWorkedCases) {
  EXPECT_FLOAT_EQ(AngleBetween(1.0f, 0.0f, -1.0f, 0.0f), GameRadians(-180.0f));  // opposite
  EXPECT_FLOAT_EQ(AngleBetween(1.0f, 0.0f, 0.0f, 1.0f), GameRadians(90.0f));
  EXPECT_FLOAT_EQ(AngleBetween(3.0f, 4.0f, 3.05f, 4.05f), 0.0f);  // nearly the same vector
  EXPECT_FLOAT_EQ(AngleBetween(1.0f, 0.0f, 5.0f, 0.0f), 0.0f);    // same direction
}

TEST(GetRandSigned, OneDrawGivingHundredthsOfFiftyInRange) {
  SeedRandom(5);
  const int first = RandomUpTo(100);
  const int second = RandomUpTo(100);
  SeedRandom(5);
  EXPECT_FLOAT_EQ(GetRandSigned(), static_cast<float>(first - 50) / 50.0f);
  EXPECT_EQ(RandomUpTo(100), second);  // exactly one draw was taken

  SeedRandom(1);
  std::set<float> seen;
  for (int i = 0; i < 20000; ++i) {
    const float v = GetRandSigned();
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 101u);
}

// k·(d - 50)/50 left to right: the product rounds to a float, then the
// quotient. Dividing first (k·GetRandSigned()) lands one unit away for many
// draws, and a replay of the written order would part from it.
TEST(ScaledDraw, MultipliesBeforeItDividesWithOneDraw) {
  int differs = 0;
  for (float k : {0.06f, 0.07f, 0.5f, 3.14159f, 0.942477f}) {
    for (int seed = 1; seed <= 40; ++seed) {
      SeedRandom(static_cast<std::uint32_t>(seed));
      const int draw = RandomUpTo(100);
      const int next = RandomUpTo(100);
      SeedRandom(static_cast<std::uint32_t>(seed));
      const float v = ScaledDraw(k);
      const float product = k * static_cast<float>(draw - 50);
      EXPECT_EQ(v, product / 50.0f) << k << " " << draw;
      EXPECT_EQ(RandomUpTo(100), next);  // one draw
      if (v != k * (static_cast<float>(draw - 50) / 50.0f)) ++differs;
    }
  }
  EXPECT_GT(differs, 0) << "the two orders never part: the check above cannot see a swap";
}

}  // namespace
