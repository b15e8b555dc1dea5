/*
 * Turns numbers, lower-case names and text into calls to the platform kit's image, clip and blend
 * functions, and draws the screen effects the scenes share. LayoutNumber only works out where each
 * digit goes. DrawNumber draws from those placements, and DrawNumberCentered lays a two-part score
 * out through DrawNumber. The effects that change the blend mode set it back to mode 0 at 255
 * before they return, except DrawScreenFade when keepBlend is set.
 */
#include "frame/draw_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/geometry.h"
#include "frame/numeric.h"
#include "platform/kit.h"

namespace {

// With p the step wrapped into 0..1535 (t = -1 becomes 1535), the channel rises 0..255 over p
// 0..255, holds 255 up to 767, falls back over 768..1023 and stays 0 after that; green and blue
// read the same curve 512 and 1024 steps on.
int HueChannel(std::int64_t t) {
  std::int64_t p = t % 1536;
  if (p < 0) p += 1536;
  if (p < 256) return static_cast<int>(p);
  if (p < 768) return 255;
  if (p < 1024) return static_cast<int>(1023 - p);
  return 0;
}

}  // namespace

int HueRed(int t) { return HueChannel(t); }
int HueGreen(int t) { return HueChannel(static_cast<std::int64_t>(t) + 512); }
int HueBlue(int t) { return HueChannel(static_cast<std::int64_t>(t) + 1024); }

int CountDigits(int v) {
  if (v / 10 != 0) return 2;
  return v != 0 ? 1 : 0;
}

// Figures are taken from the top down by dividing by a power of ten that starts at 10^(count-1);
// the % 10 drops anything higher, so 1234 with count 2 lays out 3 and 4.
int LayoutNumber(bool showLeadingZeros, std::int32_t value, int count, int x, int y, int advance,
                 float scale, int height, bool shiftForZeros, DigitPlacement out[kMaxDigits]) {
  if (count <= 0) return 0;
  if (value < 0) value = 0;
  count = std::min(count, kMaxDigits);

  int figures[kMaxDigits];
  std::int64_t power = 1;
  for (int k = 1; k < count; ++k) power *= 10;
  std::int64_t rest = value;
  for (int k = 0; k < count; ++k) {
    figures[k] = static_cast<int>((rest / power) % 10);
    rest %= power;
    power /= 10;
  }
  int leadingZeros = 0;
  while (leadingZeros < count - 1 && figures[leadingZeros] == 0) ++leadingZeros;

  const bool unscaled = std::fabs(scale - 1.0f) < 0.01f;
  const int width = unscaled ? advance : TruncToInt(static_cast<float>(advance) * scale);
  const int tall = unscaled ? height : TruncToInt(scale * static_cast<float>(height));
  const int significant = std::max(count - leadingZeros, 1);
  const int shift = width / 2;

  int drawn = 0;
  bool started = showLeadingZeros;
  for (int k = 0; k < count; ++k) {
    // The k < count - 1 test keeps the last figure, so 0 still draws one digit. Unscaled slots
    // count k, so a skipped zero leaves its slot empty, and shiftForZeros halves that gap: 42 with
    // count 4 and advance 16 puts the 4 at x + 32 - 16 = x + 16.
    if (!started && figures[k] == 0 && k < count - 1) {
      if (shiftForZeros) x -= shift;
      continue;
    }
    started = true;
    DigitPlacement& place = out[drawn];
    place.digit = figures[k];
    if (unscaled) {
      place.left = x + k * advance;
      place.top = y;
    } else {
      // Stretched digits are pushed apart around the middle of the significant figures: advance
      // 16, scale 1.5 and two figures give width 24 and spreads of -8 and 0.
      const float spread = (static_cast<float>(drawn) - 0.5f * static_cast<float>(significant)) *
                           static_cast<float>(width - advance);
      place.left = TruncToInt(static_cast<float>(x + k * advance) + spread);
      place.top = y + height / 2 - tall / 2;
    }
    place.right = place.left + width;
    place.bottom = unscaled ? y + height : y + height / 2 + tall / 2;
    ++drawn;
  }
  return drawn;
}

void DrawNumber(const std::int32_t* digits, bool showLeadingZeros, std::int32_t value, int count,
                int x, int y, int advance, float scale, int height, bool shiftForZeros) {
  if (!digits) return;
  DigitPlacement places[kMaxDigits];
  const int drawn = LayoutNumber(showLeadingZeros, value, count, x, y, advance, scale, height,
                                 shiftForZeros, places);
  const bool unscaled = std::fabs(scale - 1.0f) < 0.01f;
  for (int i = 0; i < drawn; ++i) {
    const DigitPlacement& p = places[i];
    if (unscaled) DrawImage(p.left, p.top, digits[p.digit], 1);
    else DrawImageStretched(p.left, p.top, p.right, p.bottom, digits[p.digit], 1);
  }
}

void DrawNumberCentered(const std::int32_t* digits, std::int32_t low, std::int32_t high, int x,
                        int y, int advance, bool centred) {
  if (high < 0 || low < 0) {
    high = 0;
    low = 0;
  }
  if (!centred) {
    // High takes two slots from x without its leading zero, then low fills eight slots with zeros,
    // so high 1 and low 23 read as 1 and 00000023. Low alone starts at that same slot, with its
    // zeros left out.
    if (high > 0) {
      DrawNumber(digits, false, high, 2, x, y, advance, 1.0f, 0, false);
      DrawNumber(digits, true, low, 8, x + 2 * advance, y, advance, 1.0f, 0, false);
    } else {
      DrawNumber(digits, false, low, 8, x + 2 * advance, y, advance, 1.0f, 0, false);
    }
    return;
  }
  if (high > 0) {
    // A one-digit high moves both parts half an advance left.
    const int s = (2 - CountDigits(high)) * advance / 2;
    DrawNumber(digits, false, high, 2, x - s, y, advance, 1.0f, 0, false);
    DrawNumber(digits, true, low, 8, x - s + 2 * advance, y, advance, 1.0f, 0, false);
  } else {
    // Low starts one advance right of x, and each skipped leading zero pulls it back half an
    // advance, so any count of figures stays centred on x + 5 * advance.
    DrawNumber(digits, false, low, 8, x + advance, y, advance, 1.0f, 0, true);
  }
}

void DrawAlphabet(std::string_view text, int x, int y, const std::int32_t* glyphs) {
  if (!glyphs) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int code = static_cast<unsigned char>(text[i]) - 0x60;
    // Only the glyph table's codes have pictures; anything else is left blank.
    if (code < 0 || code >= 56) continue;
    DrawImage(x + 16 * static_cast<int>(i), y, glyphs[code], 1);
  }
}

void DrawGradientString(const char* text, int font, int x, int y, int height, int clipRight,
                        int clipBottom, unsigned int edgeColour, int r1, int g1, int b1, int r2,
                        int g2, int b2, int bands) {
  if (!text || bands <= 0) return;
  const int stepR = (r2 - r1) / bands;
  const int stepG = (g2 - g1) / bands;
  const int stepB = (b2 - b1) / bands;
  const int band = height / bands;
  for (int i = 0; i < bands; ++i) {
    // The whole text is drawn once per band, each clip running from its band's top to the bottom;
    // later bands overdraw the rows below, so each band shows its own colour.
    if (i < bands - 1) SetClipRect(x, y + i * band, clipRight, y + height);
    else SetClipRect(x, y + (bands - 1) * band, clipRight, y + bands * band);
    DrawTextWithFont(x, y, text, PackColour(r1 + i * stepR, g1 + i * stepG, b1 + i * stepB), font,
                     edgeColour, 0);
  }
  SetClipRect(0, 0, clipRight, clipBottom);
}

void DrawFadeBand(int image, int position, float gain) {
  for (int i = 0; i < 320; ++i) {
    // Position 100 and gain 2 give column 0 weight 200, column 50 weight 100 and every column from
    // 100 on weight 0, so the picture shows up to column position.
    const int weight = std::clamp(TruncToInt(static_cast<float>(position - i) * gain), 0, 255);
    SetBlendMode(2, weight);
    DrawImageRect(320 + i, 376, i, 0, 1, 64, image, 1, 0);
  }
  SetBlendMode(0, 255);
}

void DrawWaveLines(int image, int width, int rows, int frame, int x, int y, float amplitude,
                   float timeFrequency, float rowFrequency) {
  const float b = Sinf(static_cast<float>(frame) * timeFrequency) * amplitude;
  for (int i = 0; i < rows; ++i) {
    const int offset = TruncToInt(Sinf(static_cast<float>(i) * rowFrequency) * b);
    DrawImageRect(x + offset, y + i, 0, i, width, 1, image, 1, 0);
  }
}

void DrawFanEffect(int image, int solidRows, bool bottomUp, float slide, float fade, float alpha) {
  const int n = solidRows;
  const int firstRow = bottomUp ? 180 - n : n;
  if (n > 0) {
    SetBlendMode(1, TruncToInt(alpha * 255.0f));
    if (bottomUp) DrawImageRect(20, 280 - n, 0, 180 - n, 240, n, image, 1, 0);
    else DrawImageRect(20, 100, 0, 0, 240, n, image, 1, 0);
  }
  const int sign = bottomUp ? 1 : -1;
  for (int j = 0; j < 180 - n; ++j) {
    const float a = (1.0f - static_cast<float>(j) * fade) * alpha;
    // Rows stop once alpha * (1 - j * fade) is negative: fade 0.01 shows at most 101 fading rows.
    if (a < 0.0f) break;
    SetBlendMode(1, TruncToInt(a * 255.0f));
    const int row = bottomUp ? firstRow - 1 - j : firstRow + j;
    if (row < 0 || row > 179) continue;
    // The drift grows with j squared, to the right when bottomUp and to the left otherwise: slide
    // 0.5 moves row j = 4 by 4 pixels.
    const int dx = sign * TruncToInt(0.5f * slide * static_cast<float>(j * j));
    DrawImageRect(20 + dx, 100 + row, 0, row, 240, 1, image, 1, 0);
  }
  SetBlendMode(0, 255);
}

void DrawScreenFade(int alpha, bool keepBlend) {
  SetBlendMode(1, alpha);
  DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(0, 0, 0), 1);
  if (!keepBlend) SetBlendMode(0, 255);
}
