// Expected values of play arithmetic, worked out independently of the game's
// own helpers: a product or sum of a float and a double is exact in quad
// precision, so one conversion to float is the single rounding the game
// thread makes.
#pragma once

namespace qmtest {

inline float ProductOnce(double a, double b) {
  return static_cast<float>(static_cast<__float128>(a) * static_cast<__float128>(b));
}
inline float SumOnce(double a, double b) {
  return static_cast<float>(static_cast<__float128>(a) + static_cast<__float128>(b));
}

}  // namespace qmtest
