// Vector and angle arithmetic in the game's convention (angles from the
// downward screen axis toward +x). Replays repeat only while these give the
// same bits everywhere: f32 quantities, the double-precision library
// functions, float-to-int through TruncToInt, and degrees with 3.14159.
#pragma once

#include <cmath>

#include "frame/numeric.h"

// k·sin a and k·cos a as written (dir(a)·s is (MulSin(s, a), MulCos(s, a))):
// the float times the library's double, rounded once, not the sine rounded to
// a float first and then multiplied.
inline float MulSin(float k, float a) { return f32::Mul(k, SinD(a)); }
inline float MulCos(float k, float a) { return f32::Mul(k, CosD(a)); }

float GetAngle(float x1, float y1, float x2, float y2);     // direction from point 1 to point 2
float GetDistance(float x1, float y1, float x2, float y2);
float GetLength(float x, float y);
float GetRandSigned();                                      // -1.00, -0.98, ..., 1.00 (one draw)
// scale·(RandomUpTo(100) - 50)/50 read left to right: the product first, then
// the division, each rounded to a float (one draw). Not scale·GetRandSigned(),
// which divides first and lands one unit away for many draws.
float ScaledDraw(float scale);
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
