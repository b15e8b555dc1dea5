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

// The other library functions the same way: in double, kept as a float.
inline float Sinf(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
inline float Cosf(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }
inline float Sqrtf(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
