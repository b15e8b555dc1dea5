// Drawing pieces shared by the scenes: the hue cycle, numbers and name
// glyphs from pictures, gradient text, the screen effects and the screen fade.
#pragma once

#include <cstdint>
#include <string_view>

// A colour cycle of 1536 steps through red, yellow, green, cyan, blue and
// magenta; each channel 0..255.
int HueRed(int t);
int HueGreen(int t);
int HueBlue(int t);

// 2 when v has a tens digit, 1 when it is a non-zero single digit, else 0.
int CountDigits(int v);

// Drawing. `digits` are 10 image handles, digit d at digits[d]; `glyphs` the
// 56 name-glyph handles, code c at glyphs[c].
//
// Draws the lowest `count` decimal digits of value (clamped to >= 0). Leading
// zeros are skipped unless showLeadingZeros; a skipped zero leaves a gap, or
// with shiftForZeros moves the rest half an advance left. A scale other than 1
// stretches each digit and spreads them around the middle of the significant ones.
void DrawNumber(const std::int32_t* digits, bool showLeadingZeros, std::int32_t value, int count,
                int x, int y, int advance, float scale, int height, bool shiftForZeros);
// Where DrawNumber puts each digit it draws: scale 1 draws the image at
// (left, top); other scales stretch it to the rectangle. Returns the count.
struct DigitPlacement {
  int digit;
  int left, top, right, bottom;
};
constexpr int kMaxDigits = 10;  // an i32 has no more
int LayoutNumber(bool showLeadingZeros, std::int32_t value, int count, int x, int y, int advance,
                 float scale, int height, bool shiftForZeros, DigitPlacement out[kMaxDigits]);
// A score given as high x 100,000,000 + low.
void DrawNumberCentered(const std::int32_t* digits, std::int32_t low, std::int32_t high, int x,
                        int y, int advance, bool centred);
// Lower-case words with the name glyphs ('a' is glyph 1), 16 pixels apart.
void DrawAlphabet(std::string_view text, int x, int y, const std::int32_t* glyphs);
// Draws the text in `bands` horizontal bands whose colour runs from colour 1
// toward colour 2.
void DrawGradientString(const char* text, int font, int x, int y, int height, int clipRight,
                        int clipBottom, unsigned int edgeColour, int r1, int g1, int b1, int r2,
                        int g2, int b2, int bands);
// A 320 x 64 picture shown column by column from its left edge as position grows.
void DrawFadeBand(int image, int position, float gain);
// Rows of a picture shifted sideways by a sine wave.
void DrawWaveLines(int image, int width, int rows, int frame, int x, int y, float amplitude,
                   float timeFrequency, float rowFrequency);
// A 240 x 180 picture at (20, 100): its first `solidRows` rows solid, the
// others sliding away and fading out.
void DrawFanEffect(int image, int solidRows, bool bottomUp, float slide, float fade, float alpha);
// A black filled rectangle over the whole screen at this alpha (0..255, clamped
// by the kit), for fades in and out; drawn last, it leaves blending off unless
// keepBlend (the record viewer's fade-in leaves its blend for the copy to the window).
void DrawScreenFade(int alpha, bool keepBlend = false);
