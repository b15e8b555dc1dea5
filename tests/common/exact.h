// Expected values of play arithmetic, worked out independently of the game's
// own helpers: a product or sum of a float and a double is exact in quad
// precision, so one conversion to float is the single rounding the game
// thread makes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qmtest {

inline float ProductOnce(double a, double b) {
  return static_cast<float>(static_cast<__float128>(a) * static_cast<__float128>(b));
}
inline float SumOnce(double a, double b) {
  return static_cast<float>(static_cast<__float128>(a) + static_cast<__float128>(b));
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
