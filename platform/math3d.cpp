// Row-vector matrices of the left-handed world: a point p is transformed as
// p × M, so M = A × B applies A first. A rotation by a positive angle turns
// clockwise when looking along the axis toward the origin (the Direct3D
// convention): MakeRotationZ(π/2) takes +x to +y, MakeRotationX(π/2) takes +y
// to +z, MakeRotationY(π/2) takes +z to +x.
#include <algorithm>
#include <cmath>

#include "platform/kit.h"

namespace {

Matrix4 Identity() {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

ColourBytes MakeColourBytes(int r, int g, int b, int a) {
  ColourBytes c;
  c.b = ClampByte(b);
  c.g = ClampByte(g);
  c.r = ClampByte(r);
  c.a = ClampByte(a);
  return c;
}

Matrix4 MakeRotationX(float angle) {
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  Matrix4 m = Identity();
  m.m[1][1] = c;
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
  return m;
}

Matrix4 MakeRotationY(float angle) {
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  Matrix4 m = Identity();
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  return m;
}

Matrix4 MakeRotationZ(float angle) {
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  Matrix4 m = Identity();
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  return m;
}

// The point (v, 1) × m, without a divide by w: the game only passes affine
// matrices here.
Vec3 TransformVector(Vec3 v, const Matrix4& m) {
  Vec3 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  return r;
}

Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}
