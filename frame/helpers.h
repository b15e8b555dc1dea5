// Small helpers used all over the game: vector and angle arithmetic in the
// game's convention (angles from the downward screen axis toward +x), a signed
// random factor, the hue cycle, number and text drawing, screen effects and
// the local date. Full paths and file copying are in frame/file_helpers.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/numeric.h"

// Maths: f32 quantities, double-precision library functions.
float GetAngle(float x1, float y1, float x2, float y2);     // direction from point 1 to point 2
float GetDistance(float x1, float y1, float x2, float y2);
float GetLength(float x, float y);
float GetRandSigned();                                      // -1.00, -0.98, ..., 1.00 (one draw)
void RotateVector(float& x, float& y, float angle);
void RotateVectorPerSecond(float& x, float& y, float degreesPerSecond);  // at 60 frames a second
// Wraps to -pi <= result < pi in steps of 1/100 degree (degrees use 3.14159).
float NormalizeAngle(float angle);
// Turns `current` by `step` toward `target` the short way; lands on target
// when closer than a step. The result is not wrapped.
float ApproachAngle(float current, float target, float step);
float ClampAbs(float value, float limit);
// Angle between two vectors, 0 when they are (nearly) the same.
float AngleBetween(float x1, float y1, float x2, float y2);

// A colour cycle of 1536 steps through red, yellow, green, cyan, blue and
// magenta; each channel 0..255.
int HueRed(int t);
int HueGreen(int t);
int HueBlue(int t);

// Local date as yyyymmdd.
int GetDateNumber();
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
