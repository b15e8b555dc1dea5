#include "frame/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace {

// The exact result, rounded once: products and sums of these operands are
// exact in 113 bits, so one conversion to float is the single rounding.
float Once(__float128 exact) { return static_cast<float>(exact); }

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

TEST(F32Arithmetic, EachOperationRoundsItsExactResultOnce) {
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<float> fa(-1000.0f, 1000.0f);
  std::uniform_real_distribution<double> db(-10.0, 10.0);
  for (int i = 0; i < 200000; ++i) {
    const float a = fa(gen);
    const double b = db(gen);
    const __float128 qa = a, qb = b;
    ASSERT_EQ(Bits(f32::Mul(a, b)), Bits(Once(qa * qb))) << a << " * " << b;
    ASSERT_EQ(Bits(f32::Add(a, b)), Bits(Once(qa + qb))) << a << " + " << b;
    ASSERT_EQ(Bits(f32::Sub(a, b)), Bits(Once(qa - qb))) << a << " - " << b;
    if (b != 0.0) {
      ASSERT_EQ(Bits(f32::Div(a, b)), Bits(Once(qa / qb))) << a << " / " << b;
    }
  }
}

// The cases a double in between gets wrong: the double nearest the exact
// result is halfway between two floats.
TEST(F32Arithmetic, HalfwayDoublesRoundByTheRemainder) {
  // 1 + 2^-24 is halfway between 1 and the next float; a little above it.
  const double above = 1.0 + 0x1p-24 + 0x1p-52;
  const double below = 1.0 + 0x1p-24 - 0x1p-53;
  EXPECT_EQ(f32::Add(1.0, 0x1p-24 + 0x1p-70), 1.0f + 0x1p-23f);  // double rounding would give 1
  EXPECT_EQ(f32::Add(1.0, 0x1p-24 - 0x1p-70), 1.0f);
  EXPECT_EQ(f32::Add(1.0, 0x1p-24), 1.0f);  // a true tie goes to even
  EXPECT_EQ(f32::Mul(above, 1.0), 1.0f + 0x1p-23f);
  EXPECT_EQ(f32::Mul(below, 1.0), 1.0f);
  EXPECT_EQ(f32::Mul(3.0f, 0.1), Once(static_cast<__float128>(3.0f) * static_cast<__float128>(0.1)));
}

// A chain rounds after each step; a whole chain in double rounds once and
// can land one unit away.
TEST(F32Arithmetic, ChainsRoundAfterEachStep) {
  const float d = 5.0f;
  const float stepwise = f32::Div(f32::Div(f32::Mul(d, 3.14159), 60.0), 180.0);
  float expected = Once(static_cast<__float128>(d) * static_cast<__float128>(3.14159));
  expected = expected / 60.0f;
  expected = expected / 180.0f;
  EXPECT_EQ(Bits(stepwise), Bits(expected));
}

}  // namespace
