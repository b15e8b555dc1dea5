#include "frame/draw_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/test_env.h"
#include "frame/geometry.h"
#include "platform/kit.h"

namespace {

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

// A scene's screen-sized image on the real GL path, read back.
class ScreenFadeTest : public qmtest::GlTargetTest {
 protected:
  ScreenFadeTest() {
    targetWidth_ = kScreenWidth;
    targetHeight_ = kScreenHeight;
  }
};

TEST_F(ScreenFadeTest, DarkensTheWholeScreenAndLeavesBlendingOff) {
  DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(255, 255, 255), 1);
  DrawScreenFade(64);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{kScreenWidth - 1, kScreenHeight - 1}}) {
    const int red = static_cast<int>((Pixel(x, y) >> 16) & 255);
    EXPECT_NEAR(red, 191, 1) << x << ", " << y;  // white at alpha 64 of black
  }
  // What is drawn next is opaque again.
  DrawRectangle(0, 0, 4, 4, PackColour(0, 0, 255), 1);
  EXPECT_EQ(Pixel(1, 1) & 0xFFFFFFu, 0x0000FFu);
}

}  // namespace
