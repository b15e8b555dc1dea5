/*
 * Implements the angle and vector helpers. Directions come from Atan2f of (dx, dy), lengths from
 * Sqrtf, and signed random values from one RandomUpTo draw. Rotations take their trig in double
 * through SinD and CosD and round each product with f32::Mul. NormalizeAngle works in whole
 * hundredths of a degree, and ApproachAngle and AngleBetween build on it.
 */
#include "frame/angles.h"

#include <cmath>
#include <cstdint>

#include "platform/kit.h"

namespace {

constexpr float kPiF = 3.14159f;
constexpr double kPiD = 3.14159;

}  // namespace

// dx goes first, so a target straight below gives 0 and one to the right gives pi/2.
float GetAngle(float x1, float y1, float x2, float y2) { return Atan2f(x2 - x1, y2 - y1); }

float GetDistance(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  return Sqrtf(dx * dx + dy * dy);
}

float GetLength(float x, float y) { return Sqrtf(x * x + y * y); }

float GetRandSigned() { return static_cast<float>(RandomUpTo(100) - 50) / 50.0f; }

float ScaledDraw(float scale) {
  const std::int32_t draw = RandomUpTo(100);
  return scale * static_cast<float>(draw - 50) / 50.0f;
}

void RotateVector(float& x, float& y, float angle) {
  const double c = CosD(angle);
  const double s = SinD(angle);
  // Both components are computed before either is written, so y is rotated from the old x.
  const float nx = f32::Mul(x, c) - f32::Mul(y, s);
  const float ny = f32::Mul(x, s) + f32::Mul(y, c);
  x = nx;
  y = ny;
}

void RotateVectorPerSecond(float& x, float& y, float degreesPerSecond) {
  // Rounded step by step: 60 degrees a second gives 60·3.14159/60/180, about 0.01745 radian a
  // frame.
  RotateVector(x, y, f32::Div(f32::Div(f32::Mul(degreesPerSecond, kPiD), 60.0), 180.0));
}

float NormalizeAngle(float angle) {
  const float degrees = angle * 180.0f / kPiF;
  std::int64_t n = TruncToInt(degrees * 100.0f);  // hundredths of a degree
  // % keeps the sign, so negative counts are lifted to non-negative first: -100 becomes 35900, and
  // (35900 + 18000) % 36000 - 18000 gives -100 back.
  if (n < 0) n = n + 36000 - 36000 * (n / 36000);
  const std::int64_t r = (n + 18000) % 36000 - 18000;
  const float wrapped = static_cast<float>(r) / 100.0f;
  return wrapped * kPiF / 180.0f;
}

float ApproachAngle(float current, float target, float step) {
  const float d = NormalizeAngle(current - target);
  if (std::fabs(d) < step) return target;
  return d > 0.0f ? current - step : current + step;
}

float ClampAbs(float value, float limit) {
  if (value < -limit) return -limit;
  if (value > limit) return limit;
  return value;
}

float AngleBetween(float x1, float y1, float x2, float y2) {
  // Nearly equal vectors return 0 before the division; the clamp keeps rounding just past ±1 out
  // of acos.
  if (std::fabs(x1 - x2) < 0.1f && std::fabs(y1 - y2) < 0.1f) return 0.0f;
  float c = (x1 * x2 + y1 * y2) / GetLength(x1, y1) / GetLength(x2, y2);
  if (c < -1.0f) c = -1.0f;
  if (c > 1.0f) c = 1.0f;
  return NormalizeAngle(static_cast<float>(std::acos(static_cast<double>(c))));
}
