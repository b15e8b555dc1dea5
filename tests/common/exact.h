// Expected values of play arithmetic, worked out independently of the game's
// own helpers: a product or sum of a float and a double is exact in quad
// precision, so one conversion to float is the single rounding the game
// thread makes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace qmtest {

inline float ProductOnce(double a, double b) {
  return static_cast<float>(static_cast<__float128>(a) * static_cast<__float128>(b));
}
inline float SumOnce(double a, double b) {
  return static_cast<float>(static_cast<__float128>(a) + static_cast<__float128>(b));
}

// k·sin a and k·cos a: the library's double sine times the float, rounded
// once (a velocity from a speed and a direction).
inline float SinTimes(float k, float a) { return ProductOnce(k, std::sin(static_cast<double>(a))); }
inline float CosTimes(float k, float a) { return ProductOnce(k, std::cos(static_cast<double>(a))); }

inline std::string Hex(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
  return text;
}

// Does `o` move by speed·(sin a, cos a), each component to the bit?
template <class T>
testing::AssertionResult MovesAt(const T* o, float speed, float angle) {
  const float vx = SinTimes(speed, angle);
  const float vy = CosTimes(speed, angle);
  if (o->vx == vx && o->vy == vy) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "velocity (" << Hex(o->vx) << ", " << Hex(o->vy) << "), expected ("
                                     << Hex(vx) << ", " << Hex(vy) << ") for speed " << Hex(speed) << " at "
                                     << Hex(angle);
}

// a / b rounded once to a float. A quotient is not exact in quad, and its
// quad rounding could land on a point halfway between two floats; so the
// answer is settled by comparing a with the exact products of b and the
// halfway points around the candidate (ties to even).
inline float QuotientOnce(double a, double b) {
  float f = static_cast<float>(static_cast<__float128>(a) / static_cast<__float128>(b));
  if (!std::isfinite(f) || f == 0.0f) return f;
  const __float128 qa = a;
  const __float128 qb = b;
  // The sign of a/b - m for a halfway point m: m·b is exact in quad.
  const auto beyond = [&](float g, float h) {
    const __float128 m = (static_cast<__float128>(g) + static_cast<__float128>(h)) / 2;
    const __float128 d = qb > 0 ? qa - m * qb : m * qb - qa;
    return d > 0 ? 1 : d < 0 ? -1 : 0;
  };
  const auto odd = [](float g) {
    std::uint32_t u;
    std::memcpy(&u, &g, sizeof u);
    return (u & 1u) != 0;
  };
  for (int step = 0; step < 4; ++step) {
    const float up = std::nextafter(f, std::numeric_limits<float>::infinity());
    const float down = std::nextafter(f, -std::numeric_limits<float>::infinity());
    const int aboveUp = beyond(f, up);
    const int aboveDown = beyond(f, down);
    if (aboveUp > 0 || (aboveUp == 0 && odd(f))) {
      f = up;
    } else if (aboveDown < 0 || (aboveDown == 0 && odd(f))) {
      f = down;
    } else {
      break;
    }
  }
  return f;
}

}  // namespace qmtest
