// Expected values of play arithmetic, worked out independently of the game's
// own helpers: a product or sum of a float and a double is exact in quad
// precision, so one conversion to float is the single rounding the game
// thread makes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

}  // namespace qmtest
