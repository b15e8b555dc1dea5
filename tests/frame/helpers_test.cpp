#include "frame/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/test_env.h"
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

TEST(Hue, ChannelsFollowTheCycle) {
  struct Case {
    int t, r, g, b;
  };
  const Case cases[] = {
      {0, 0, 255, 0},      {128, 128, 255, 0},  {255, 255, 255, 0}, {256, 255, 255, 0},
      {512, 255, 0, 0},    {767, 255, 0, 255},  {768, 255, 0, 255}, {1000, 23, 0, 255},
      {1023, 0, 0, 255},   {1024, 0, 0, 255}, {1535, 0, 255, 0},  {1536, 0, 255, 0},
      {1536 * 7 + 100, 100, 255, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HueRed(c.t), c.r) << c.t;
    EXPECT_EQ(HueGreen(c.t), c.g) << c.t;
    EXPECT_EQ(HueBlue(c.t), c.b) << c.t;
  }
}

TEST(CountDigits, Table) {
  EXPECT_EQ(CountDigits(0), 0);
  EXPECT_EQ(CountDigits(7), 1);
  EXPECT_EQ(CountDigits(10), 2);
  EXPECT_EQ(CountDigits(99), 2);
  EXPECT_EQ(CountDigits(123), 2);
  EXPECT_EQ(CountDigits(-5), 1);
}

TEST(GetDateNumber, IsTheLocalDate) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(GetDateNumber(), now.wYear * 10000 + now.wMonth * 100 + now.wDay);
}

struct Placed {
  int digit, left, top, right, bottom;
  bool operator==(const Placed&) const = default;
};

std::vector<Placed> Layout(bool zeros, int value, int count, int x, int y, int advance, float scale,
                           int height, bool shift) {
  DigitPlacement places[kMaxDigits];
  const int n = LayoutNumber(zeros, value, count, x, y, advance, scale, height, shift, places);
  std::vector<Placed> out;
  for (int i = 0; i < n; ++i)
    out.push_back({places[i].digit, places[i].left, places[i].top, places[i].right, places[i].bottom});
  return out;
}

TEST(DrawNumber, LayoutOfDigits) {
  using V = std::vector<Placed>;
  // Only the lowest digits are shown.
  EXPECT_EQ(Layout(false, 1234, 3, 0, 0, 16, 1.0f, 16, false),
            (V{{2, 0, 0, 16, 16}, {3, 16, 0, 32, 16}, {4, 32, 0, 48, 16}}));
  // A short number with the shift stays centred on the block: 5 in 4 digits at x + 24.
  EXPECT_EQ(Layout(false, 5, 4, 0, 0, 16, 1.0f, 16, true), (V{{5, 24, 0, 40, 16}}));
  // Without the shift, skipped zeros leave gaps.
  EXPECT_EQ(Layout(false, 5, 4, 0, 0, 16, 1.0f, 16, false), (V{{5, 48, 0, 64, 16}}));
  EXPECT_EQ(Layout(true, 5, 3, 10, 20, 8, 1.0f, 12, true),
            (V{{0, 10, 20, 18, 32}, {0, 18, 20, 26, 32}, {5, 26, 20, 34, 32}}));
  // The last digit is always drawn; negative values count as 0; a zero inside stays.
  EXPECT_EQ(Layout(false, 0, 3, 0, 0, 10, 1.0f, 10, false), (V{{0, 20, 0, 30, 10}}));
  EXPECT_EQ(Layout(false, -42, 2, 0, 0, 10, 1.0f, 10, false), (V{{0, 10, 0, 20, 10}}));
  EXPECT_EQ(Layout(false, 105, 3, 0, 0, 10, 1.0f, 10, false),
            (V{{1, 0, 0, 10, 10}, {0, 10, 0, 20, 10}, {5, 20, 0, 30, 10}}));
  // An i32 has ten digits at most.
  EXPECT_EQ(Layout(false, 2147483647, 12, 0, 0, 1, 1.0f, 1, false).size(), 10u);
}

TEST(DrawNumber, ScaledDigitsSpreadAroundTheSignificantOnes) {
  using V = std::vector<Placed>;
  // 12 in 4 digits, advance 16, scale 1.5, height 20, shift: w 24, h 30, two
  // zeros shift by 12 each (x 76); m = 2, so the digits sit at 76 + 32 - 8 and
  // 76 + 48 + 0, centred vertically on y + 10.
  EXPECT_EQ(Layout(false, 12, 4, 100, 50, 16, 1.5f, 20, true),
            (V{{1, 100, 45, 124, 75}, {2, 124, 45, 148, 75}}));
  // Scale within 0.01 of 1 counts as unscaled.
  EXPECT_EQ(Layout(false, 7, 1, 3, 4, 16, 1.005f, 16, false), (V{{7, 3, 4, 19, 20}}));
}

}  // namespace
