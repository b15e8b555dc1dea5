#include "frame/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "common/exact.h"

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
// result lies halfway between two floats, and only the sign of what the
// double dropped says which way to go. Each row is such a tie (found with
// quad precision), with both signs of that remainder, of the result and, for
// a quotient, of the divisor; the last rows are true ties, which go to even.
TEST(F32Arithmetic, HalfwayDoublesRoundByTheRemainder) {
  const auto halfway = [](double v) {
    const float f = static_cast<float>(v);
    if (static_cast<double>(f) == v) return false;
    const float other = std::nextafter(f, v > static_cast<double>(f) ? HUGE_VALF : -HUGE_VALF);
    return v == (static_cast<double>(f) + static_cast<double>(other)) / 2.0;
  };
  enum Op { kMul, kDiv, kAdd, kSub };
  struct Case {
    Op op;
    double a, b;
    float expected;
  };
  const Case cases[] = {
      {kMul, 0x1.125372p+0, 0x1.69e3374aa49a8p+0, 0x1.83cb26p+0f},
      {kMul, 0x1.65befcp+0, 0x1.df6c2525fc96p-1, 0x1.4efbbep+0f},
      {kMul, 0x1.d8fefep+0, 0x1.d6b7f78e0522bp-1, 0x1.b2dc06p+0f},
      {kMul, 0x1.d5203ap+0, -0x1.0986924bfe8e7p+0, -0x1.e694f6p+0f},
      {kMul, 0x1.4ad574p+0, -0x1.9d4f8071580b3p-1, -0x1.0b108ep+0f},
      {kDiv, 0x1.497b1ap+2, 0x1.0f3e0f5e08dc5p+2, 0x1.36f73ap+0f},
      {kDiv, 0x1.8840dap+2, 0x1.c05bc052b7f7cp+1, 0x1.bfee62p+0f},
      {kDiv, 0x1.23c9eep+2, 0x1.c2bb178543951p+1, 0x1.4b73d6p+0f},
      {kDiv, 0x1.1a221p+2, -0x1.2e12c3e9ca436p+1, -0x1.de33c4p+0f},
      {kDiv, 0x1.3c314ep+2, -0x1.ad5190e536dd4p+1, -0x1.79165ap+0f},
      {kDiv, 0x1.cf0f9ep+2, -0x1.3d590b6706c26p+2, -0x1.758b76p+0f},
      {kAdd, 1.0, 0x1p-24 + 0x1p-70, 0x1.000002p+0f},
      {kAdd, 0x1.50310cp+6, 0x1.0000000001p-18, 0x1.50310ep+6f},
      {kAdd, 0x1.4a4b7cp+6, -0x1.00000000008p-18, 0x1.4a4b7ap+6f},
      {kAdd, -0x1.08b8b8p+6, 0x1.00000004p-18, -0x1.08b8b6p+6f},
      {kAdd, -0x1.5ae526p+6, 0x1.fffffffffffcp-19, -0x1.5ae526p+6f},
      {kSub, 0x1.50310cp+6, -0x1.0000000001p-18, 0x1.50310ep+6f},
      {kSub, 0x1.b93794p+6, 0x1.000000000002p-18, 0x1.b93792p+6f},
      {kAdd, 1.0, 0x1p-24, 1.0f},
      {kSub, 1.0, -0x1.8p-23, 0x1.000004p+0f},
      {kMul, 1.0 + 0x1p-24, 1.0, 1.0f},
      {kMul, 1.0 + 0x1.8p-23, -1.0, -0x1.000004p+0f},
      {kDiv, 1.0 + 0x1p-24, -1.0, -1.0f},
      {kDiv, 0x1.000003p+1, 2.0, 0x1.000004p+0f},
  };
  for (const Case& c : cases) {
    const char* name = c.op == kMul ? "Mul" : c.op == kDiv ? "Div" : c.op == kAdd ? "Add" : "Sub";
    SCOPED_TRACE(testing::Message() << name << "(" << std::hexfloat << c.a << ", " << c.b << ")");
    float once = 0.0f;
    float helper = 0.0f;
    double inDouble = 0.0;
    switch (c.op) {
      case kMul:
        once = qmtest::ProductOnce(c.a, c.b);
        helper = f32::Mul(c.a, c.b);
        inDouble = c.a * c.b;
        break;
      case kDiv:
        once = qmtest::QuotientOnce(c.a, c.b);
        helper = f32::Div(c.a, c.b);
        inDouble = c.a / c.b;
        break;
      case kAdd:
        once = qmtest::SumOnce(c.a, c.b);
        helper = f32::Add(c.a, c.b);
        inDouble = c.a + c.b;
        break;
      case kSub:
        once = qmtest::SumOnce(c.a, -c.b);
        helper = f32::Sub(c.a, c.b);
        inDouble = c.a - c.b;
        break;
    }
    ASSERT_EQ(Bits(once), Bits(c.expected)) << "the row itself";
    ASSERT_TRUE(halfway(inDouble)) << "the row never reaches the tie";
    EXPECT_EQ(Bits(helper), Bits(c.expected));
  }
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
