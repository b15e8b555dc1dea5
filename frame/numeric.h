// Float-to-integer conversion as the game's arithmetic needs it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncates toward zero. NaN and values outside the i32 range give INT_MIN,
// the answer x86's conversion gives, the same on every build.
inline std::int32_t TruncToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
inline std::int32_t TruncToInt(float v) { return TruncToInt(static_cast<double>(v)); }

// Directions in the game's convention: atan2(dx, dy), measured from the
// downward screen axis toward +x, computed in double and kept as a float.
inline float Atan2f(float a, float b) {
  return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)));
}

// The other library functions the same way: in double, kept as a float,
// for a result that is stored or passed on as it is.
inline float Sinf(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
inline float Cosf(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }
inline float Sqrtf(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// A library result kept as the double it is, for an operation of f32 below
// to take whole: speed·sin(a) rounds once, not once for the sine and again
// for the product.
inline double SinD(float v) { return std::sin(static_cast<double>(v)); }
inline double CosD(float v) { return std::cos(static_cast<double>(v)); }

// One arithmetic operation of the game thread. Its FPU runs at single
// precision, so every +, -, *, / rounds its exact result once to a float,
// also when an operand is a double (a constant printed with more digits than
// a float holds, a library result). A chain rounds after each step:
// f32::Div(f32::Div(f32::Mul(d, 3.14159), 60.0), 180.0), never the whole
// chain in double and rounded at its end. Float operands widen exactly, so
// these serve float-with-double and double-with-double alike; float-with-float
// needs none of them (plain float arithmetic already rounds once).
// Constants: one printed with more digits than a float holds
// (0.04188786666666666) is that double, and an operation with it rounds once:
// f32::Mul(0.04188786666666666, t). One printed within a float's digits
// (3.14159, 0.7853975) is the float nearest it, written with an f, unless the
// rule that uses it calls it a double (the turn per second's 3.14159).
namespace f32 {
namespace detail {
// Rounds `p` (the double nearest the exact result) to a float, given the sign
// of (exact - p). Going through a double errs only when p lands exactly
// halfway between two floats; then the remainder decides.
inline float RoundOnce(double p, double remainder) {
  const float f = static_cast<float>(p);
  if (remainder == 0.0 || static_cast<double>(f) == p || !std::isfinite(p)) return f;
  const float other = p > static_cast<double>(f) ? std::nextafter(f, std::numeric_limits<float>::infinity())
                                                 : std::nextafter(f, -std::numeric_limits<float>::infinity());
  if (!std::isfinite(other)) return f;
  const double mid = (static_cast<double>(f) + static_cast<double>(other)) / 2.0;  // exact
  if (p != mid) return f;
  const float lo = f < other ? f : other;
  const float hi = f < other ? other : f;
  return remainder > 0.0 ? hi : lo;
}
}  // namespace detail

inline float Mul(double a, double b) {
  const double p = a * b;
  return detail::RoundOnce(p, std::fma(a, b, -p));
}
inline float Div(double a, double b) {
  const double q = a / b;
  const double r = std::fma(-q, b, a);  // a - q*b, exact
  return detail::RoundOnce(q, b > 0.0 ? r : -r);
}
inline float Add(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);  // exact remainder (two-sum)
  return detail::RoundOnce(s, e);
}
inline float Sub(double a, double b) { return Add(a, -b); }
}  // namespace f32
