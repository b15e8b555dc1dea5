/*
 * Turns a CameraState into view and projection matrices, a linear fog factor and the target
 * position of a world point. Every function is pure: it reads the state passed in and keeps
 * nothing between calls. ProjectToTarget rebuilds both matrices on each call. It uses only the
 * projection entries that shape x, y and w.
 */
#include "platform/camera3d.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Normalises v into *out; false (and *out untouched) when v is too short or
// not finite to have a direction.
bool Normalise(Vec3 v, Vec3* out) {
  // The length is summed in double so that squaring large float components cannot overflow. A NaN
  // length fails the > test and is rejected.
  const double len = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                               static_cast<double>(v.z) * v.z);
  if (!(len > 1e-12) || !std::isfinite(len)) return false;
  *out = {static_cast<float>(v.x / len), static_cast<float>(v.y / len),
          static_cast<float>(v.z / len)};
  return true;
}

}  // namespace

Matrix4 BuildViewMatrix(const CameraState& camera) {
  Vec3 zAxis{0.0f, 0.0f, 1.0f};
  // When eye equals target, Normalise fails and the view axis keeps its +z default.
  Normalise(Sub(camera.target, camera.eye), &zAxis);
  Vec3 xAxis{1.0f, 0.0f, 0.0f};
  // up × z gives the right-hand axis. It fails when up is zero or parallel to the view direction.
  if (!Normalise(Cross(camera.up, zAxis), &xAxis)) {
    // Up along the view direction: any perpendicular up will do.
    const Vec3 fallback = std::fabs(zAxis.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    // Looking straight down, z = (0,-1,0) selects world z as the fallback. (0,0,1) × (0,-1,0) =
    // (1,0,0), so x points right.
    Normalise(Cross(fallback, zAxis), &xAxis);
  }
  // z and x are unit length and perpendicular, so their cross product is already unit length.
  const Vec3 yAxis = Cross(zAxis, xAxis);

  Matrix4 m{};
  m.m[0][0] = xAxis.x;
  m.m[1][0] = xAxis.y;
  m.m[2][0] = xAxis.z;
  m.m[0][1] = yAxis.x;
  m.m[1][1] = yAxis.y;
  m.m[2][1] = yAxis.z;
  m.m[0][2] = zAxis.x;
  m.m[1][2] = zAxis.y;
  m.m[2][2] = zAxis.z;
  // Negated dot products move the eye to the origin. With row vectors, the translation goes in row
  // 3.
  m.m[3][0] = -Dot(xAxis, camera.eye);
  m.m[3][1] = -Dot(yAxis, camera.eye);
  m.m[3][2] = -Dot(zAxis, camera.eye);
  m.m[3][3] = 1.0f;
  return m;
}

Matrix4 BuildProjectionMatrix(const CameraState& camera) {
  const double width = std::max(camera.targetWidth, 1);
  const double height = std::max(camera.targetHeight, 1);
  double fov = camera.fovY;
  if (!std::isfinite(fov)) fov = kPi / 3.0;
  fov = std::clamp(fov, 0.001, kPi - 0.001);
  double nearZ = camera.nearZ;
  if (!std::isfinite(nearZ) || nearZ < 0.001) nearZ = 0.001;
  double farZ = camera.farZ;
  if (!std::isfinite(farZ) || farZ <= nearZ * 1.0001) farZ = nearZ * 1.0001 + 0.001;

  // cot(fov / 2): the default 60° gives about 1.732. On a 640×480 target, xScale is 1.732 × 480 /
  // 640 ≈ 1.299.
  const double yScale = 1.0 / std::tan(fov * 0.5);
  const double xScale = yScale * height / width;

  double centreX = width * 0.5;
  double centreY = height * 0.5;
  if (camera.hasCentre && std::isfinite(camera.centreX) && std::isfinite(camera.centreY)) {
    centreX = camera.centreX;
    centreY = camera.centreY;
  }
  // Where the view axis must land, in normalised device coordinates.
  const double shiftX = 2.0 * centreX / width - 1.0;
  const double shiftY = 1.0 - 2.0 * centreY / height;

  Matrix4 m{};
  m.m[0][0] = static_cast<float>(xScale);
  m.m[1][1] = static_cast<float>(yScale);
  m.m[2][0] = static_cast<float>(shiftX);
  m.m[2][1] = static_cast<float>(shiftY);
  // With these two entries, z = nearZ divides to -1 and z = farZ divides to +1.
  m.m[2][2] = static_cast<float>((farZ + nearZ) / (farZ - nearZ));
  m.m[2][3] = 1.0f;
  m.m[3][2] = static_cast<float>(-2.0 * farZ * nearZ / (farZ - nearZ));
  return m;
}

float FogFactor(float viewZ, float start, float end) {
  // Guards the division below; this case gives a hard edge at end.
  if (end == start) return viewZ < end ? 1.0f : 0.0f;
  const float f = (end - viewZ) / (end - start);
  if (!(f > 0.0f)) return 0.0f;  // also NaN
  return f < 1.0f ? f : 1.0f;
}

float ViewDepth(const CameraState& camera, Vec3 world) {
  return TransformVector(world, BuildViewMatrix(camera)).z;
}

bool ProjectToTarget(const CameraState& camera, Vec3 world, float* x, float* y, float* viewZ) {
  const Vec3 view = TransformVector(world, BuildViewMatrix(camera));
  const Matrix4 p = BuildProjectionMatrix(camera);
  // Computes only clip x and y; clip z is not needed here.
  const double cx = static_cast<double>(view.x) * p.m[0][0] + static_cast<double>(view.z) * p.m[2][0];
  const double cy = static_cast<double>(view.y) * p.m[1][1] + static_cast<double>(view.z) * p.m[2][1];
  const double w = view.z;  // p.m[2][3] is 1
  if (!(w > 0.0)) return false;
  const double width = std::max(camera.targetWidth, 1);
  const double height = std::max(camera.targetHeight, 1);
  // NDC -1..+1 maps to 0..width. Y is flipped so that NDC +1 lands on pixel row 0.
  if (x) *x = static_cast<float>((cx / w + 1.0) * 0.5 * width);
  if (y) *y = static_cast<float>((1.0 - cy / w) * 0.5 * height);
  if (viewZ) *viewZ = view.z;
  return true;
}

}  // namespace kit
