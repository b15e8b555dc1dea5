// Fonts: the game's font name maps to an installed gothic; CP932 text draws
// pixels, measures its width, and honours blend, brightness, clip and edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// "ＭＳ ゴシック" in CP932.
const char kGameFont[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
// "ダミー" in CP932.
const char kDummy[] = "\x83\x5f\x83\x7e\x81\x5b";

class GfxTextTest : public qmtest::TempDirTest {
 protected:
  // Start picks the null or the real renderer before the library starts, so it must run first in
  // each test; an ASSERT failure here returns only from Start, not from the test.
  void Start(bool null) {
    KitSetNullRenderer(null);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(StartLibrary(), 0);
  }
  // The library is shut down before the null-renderer flag is cleared, so the next test starts
  // with the real renderer whatever this one chose.
  void TearDown() override {
    ShutdownLibrary();
    KitSetNullRenderer(false);
    TempDirTest::TearDown();
  }
  // Pixels of the back buffer's 200 x 40 corner whose red channel is above `level`.
  int LitPixels(int level = 40, int channelShift = 16) {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(kBackBuffer, 0, 0, 200, 40, &px));
    int lit = 0;
    for (std::uint32_t p : px)
      if (static_cast<int>((p >> channelShift) & 255) > level) ++lit;
    return lit;
  }
};

TEST_F(GfxTextTest, Cp932TextDrawsAndMeasures) {
  Start(false);
  const int font = CreateFontToHandle(kGameFont, 16, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(font, 0);
  // A name that is not the game's font still yields a usable handle, which the 72-pixel width
  // below relies on.
  const int other = CreateFontToHandle("Anything", 24, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(other, 0);
  // A fixed-pitch gothic: full-width glyphs one em wide, ASCII half of it.
  EXPECT_EQ(MeasureTextWidth(kDummy, 6, font, 0), 48);
  // Three ASCII glyphs at half of 16 pixels: 3 × 8 = 24.
  EXPECT_EQ(MeasureTextWidth("ABC", 3, font, 0), 24);
  // The length argument, not the terminator, bounds the text: only "AB" is measured, giving 2 × 8
  // = 16.
  EXPECT_EQ(MeasureTextWidth("ABCD", 2, font, 0), 16);
  // At size 24 the same three full-width glyphs measure 3 × 24 = 72.
  EXPECT_EQ(MeasureTextWidth(kDummy, 6, other, 0), 72);
  EXPECT_EQ(MeasureTextWidth("", 0, font, 0), 0);

  ClearRenderTarget(nullptr);
  ASSERT_EQ(DrawTextWithFont(10, 10, kDummy, PackColour(255, 255, 255), font, 0, 0), 0);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(KitReadPixels(kBackBuffer, 0, 0, 200, 40, &px));
  // The loop below finds the bounding box of every pixel whose red channel is above 40.
  int lit = 0, minX = 999, maxX = -1, minY = 999, maxY = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (((px[y * 200 + x] >> 16) & 255) > 40) {
        ++lit;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_GT(lit, 40);
  // Top-left at (10, 10): ink stays inside the 48 x 16 box the text occupies.
  EXPECT_GE(minX, 10);
  EXPECT_LT(maxX, 10 + 48);
  EXPECT_GE(minY, 10);
  // The two extra rows let ink reach slightly below the 16-pixel em.
  EXPECT_LT(maxY, 10 + 16 + 2);

  EXPECT_EQ(ReleaseFont(other), 0);
  // A second release of the same handle fails, and the dead handle is refused by both measure and
  // draw.
  EXPECT_EQ(ReleaseFont(other), -1);
  EXPECT_EQ(MeasureTextWidth("A", 1, other, 0), -1);
  EXPECT_EQ(DrawTextWithFont(0, 0, "A", 0, other, 0, 0), -1);
}

TEST_F(GfxTextTest, AtlasGrowingWithManyGlyphsKeepsTextAsDrawnBefore) {
  Start(false);
  const int font = CreateFontToHandle(kGameFont, 26, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(font, 0);
  // Each call draws the same two strings and returns the 200 × 64 corner, so the two results can
  // be compared pixel for pixel.
  auto drawReference = [&] {
    ClearRenderTarget(nullptr);
    EXPECT_EQ(DrawTextWithFont(4, 4, kDummy, PackColour(255, 255, 255), font, 0, 0), 0);
    EXPECT_EQ(DrawTextWithFont(4, 34, "Ag8", PackColour(255, 200, 90), font, 0, 0), 0);
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(kBackBuffer, 0, 0, 200, 64, &px));
    return px;
  };
  const std::vector<std::uint32_t> before = drawReference();
  // 750 distinct kanji, 30 to a string: far more than the first atlas holds.
  std::string line;
  // 4 lead bytes × 188 trail bytes give 752 characters; at 60 bytes (30 characters) per draw that
  // makes 25 draws, and the last 2 characters are never drawn.
  for (int lead = 0x89; lead <= 0x8C; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F is not a valid CP932 trail byte.
      if (trail == 0x7F) continue;
      line += static_cast<char>(lead);
      line += static_cast<char>(trail);
      if (line.size() == 60) {
        ClearRenderTarget(nullptr);
        ASSERT_EQ(DrawTextWithFont(0, 0, line.c_str(), PackColour(255, 255, 255), font, 0, 0), 0);
        // Each batch must still leave ink, so glyphs added after the atlas fills are not lost.
        EXPECT_GT(LitPixels(), 100);
        line.clear();
      }
    }
  }
  // Exact equality requires the glyphs cached again after the growth to be drawn exactly as they
  // were before it.
  EXPECT_EQ(drawReference(), before);
}

TEST_F(GfxTextTest, TextHonoursClipBlendBrightnessAndEdge) {
  Start(false);
  const int font = CreateFontToHandle(kGameFont, 20, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(font, 0);
  const unsigned white = PackColour(255, 255, 255);
  ClearRenderTarget(nullptr);
  DrawTextWithFont(10, 10, kDummy, white, font, 0, 0);
  const int full = LitPixels();
  ASSERT_GT(full, 0);

  ClearRenderTarget(nullptr);
  // A 5 × 5 clip lies wholly above and left of text drawn at (10, 10), so not a single red pixel
  // may appear.
  SetClipRect(0, 0, 5, 5);
  DrawTextWithFont(10, 10, kDummy, white, font, 0, 0);
  EXPECT_EQ(LitPixels(0), 0);
  // The full-screen clip is restored so the later checks are not clipped.
  SetClipRect(0, 0, 640, 480);

  ClearRenderTarget(nullptr);
  // Red brightness 0 removes every trace of red while white text still lights the green channel.
  SetDrawBrightness(0, 255, 255);
  DrawTextWithFont(10, 10, kDummy, white, font, 0, 0);
  EXPECT_EQ(LitPixels(0), 0);
  EXPECT_GT(LitPixels(40, 8), 0);
  SetDrawBrightness(255, 255, 255);

  ClearRenderTarget(nullptr);
  // With this blend setting the text must leave no red at all; (0, 255) is the setting restored
  // afterwards.
  SetBlendMode(1, 0);
  DrawTextWithFont(10, 10, kDummy, white, font, 0, 0);
  EXPECT_EQ(LitPixels(0), 0);
  SetBlendMode(0, 255);

  // An edged font puts the edge colour around the glyphs.
  const int edged = CreateFontToHandle(kGameFont, 20, -1, 3, -1, 2, 0, -1);
  ASSERT_GT(edged, 0);
  ClearRenderTarget(nullptr);
  // Red text with a blue edge: the red count finds the glyph bodies and the blue count (shift 0)
  // finds the edge.
  DrawTextWithFont(10, 10, kDummy, PackColour(255, 0, 0), edged, PackColour(0, 0, 255), 0);
  EXPECT_GT(LitPixels(128, 16), 0);
  EXPECT_GT(LitPixels(128, 0), 0);
}

TEST_F(GfxTextTest, NullRendererStillMeasures) {
  // With the null renderer, measuring still gives 48 and drawing still reports 0.
  Start(true);
  const int font = CreateFontToHandle(kGameFont, 16, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(font, 0);
  EXPECT_EQ(MeasureTextWidth(kDummy, 6, font, 0), 48);
  EXPECT_EQ(DrawTextWithFont(0, 0, kDummy, PackColour(1, 1, 1), font, 0, 0), 0);
  EXPECT_EQ(ReleaseFont(font), 0);
}

}  // namespace
