// Row-vector rotations, matrix products, the camera's view and projection,
// and the linear fog of the kit's 3D layer.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera3d.h"
#include "platform/kit.h"

namespace {

constexpr float kEps = 1e-5f;
constexpr double kPi = 3.14159265358979323846;

void ExpectVec(Vec3 got, Vec3 want, float eps = kEps) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

TEST(Math3dRotation, TurnsAxesAsWorkedByHand) {
  const float half = static_cast<float>(kPi / 2);
  const float sixth = static_cast<float>(kPi / 6);
  const float r3 = std::sqrt(3.0f);
  struct Case {
    char axis;
    float angle;
    Vec3 in, out;
  } cases[] = {
      {'z', half, {1, 0, 0}, {0, 1, 0}},
      {'z', half, {0, 1, 0}, {-1, 0, 0}},
      {'x', half, {0, 1, 0}, {0, 0, 1}},
      {'x', half, {0, 0, 1}, {0, -1, 0}},
      {'y', half, {0, 0, 1}, {1, 0, 0}},
      {'y', half, {1, 0, 0}, {0, 0, -1}},
      {'z', sixth, {2, 0, 0}, {r3, 1, 0}},
      {'x', sixth, {0, 2, 4}, {0, r3 - 2, 1 + 2 * r3}},
      {'y', -sixth, {2, 5, 0}, {r3, 5, 1}},
      {'z', 0.0f, {3, -4, 5}, {3, -4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.axis << " " << c.angle);
    const Matrix4 m = c.axis == 'x'   ? MakeRotationX(c.angle)
                      : c.axis == 'y' ? MakeRotationY(c.angle)
                                      : MakeRotationZ(c.angle);
    ExpectVec(TransformVector(c.in, m), c.out);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
  }
}

TEST(Math3dRotation, EntriesComeFromDoublePrecisionSineAndCosine) {
  for (float a : {0.1f, 1.0471966f, -2.5f, 3.14159f}) {
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const Matrix4 z = MakeRotationZ(a);
    EXPECT_EQ(z.m[0][0], c);
    EXPECT_EQ(z.m[0][1], s);
    EXPECT_EQ(z.m[1][0], -s);
    const Matrix4 x = MakeRotationX(a);
    EXPECT_EQ(x.m[1][2], s);
    EXPECT_EQ(x.m[2][1], -s);
    const Matrix4 y = MakeRotationY(a);
    EXPECT_EQ(y.m[0][2], -s);
    EXPECT_EQ(y.m[2][0], s);
  }
}

TEST(Math3dMatrix, ProductAppliesLeftOperandFirst) {
  const Matrix4 turn = MakeRotationZ(static_cast<float>(kPi / 2));
  const Matrix4 move = Translation(10, 0, 0);
  const Vec3 p{1, 0, 0};
  // Turn then move: (0, 1) + (10, 0). Move then turn: (11, 0) turned to (0, 11).
  ExpectVec(TransformVector(p, MultiplyMatrix(turn, move)), {10, 1, 0});
  ExpectVec(TransformVector(p, MultiplyMatrix(move, turn)), {0, 11, 0});
  ExpectVec(TransformVector(TransformVector(p, turn), move), {10, 1, 0});
  ExpectVec(TransformVector({1, 2, 3}, Translation(-1, 5, 0.5f)), {0, 7, 3.5f});
}

TEST(Math3dMatrix, BillboardTurnedByYawAndMinusPitchFacesTheCamera) {
  // The background's billboards take rotation y = yaw and rotation x = -pitch
  // and are turned Z, then X, then Y; their normal (0, 0, -1) must then point
  // back along the camera's view direction.
  for (float yaw : {0.0f, 0.3f, -0.7f}) {
    for (float pitch : {0.0f, -0.2617991f, 0.17f}) {
      const Matrix4 m = MultiplyMatrix(MultiplyMatrix(MakeRotationZ(0.4f), MakeRotationX(-pitch)),
                                       MakeRotationY(yaw));
      const Vec3 view{std::cos(pitch) * std::sin(yaw), std::sin(pitch),
                      std::cos(pitch) * std::cos(yaw)};
      ExpectVec(TransformVector({0, 0, -1}, m), {-view.x, -view.y, -view.z});
    }
  }
}

TEST(Math3dColour, BytesAreStoredBlueGreenRedAlphaAndClamped) {
  const ColourBytes c = MakeColourBytes(10, 20, 30, 40);
  EXPECT_EQ(c.b, 30);
  EXPECT_EQ(c.g, 20);
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.a, 40);
  const ColourBytes d = MakeColourBytes(-5, 300, 255, 0);
  EXPECT_EQ(d.r, 0);
  EXPECT_EQ(d.g, 255);
  EXPECT_EQ(d.b, 255);
  EXPECT_EQ(d.a, 0);
}

// The camera the first stage starts with: centre (185, 230) on a 640 × 480
// target, eye at the origin, pitch -15°, far 1500.
kit::CameraState StageCamera() {
  kit::CameraState cam;
  cam.targetWidth = 640;
  cam.targetHeight = 480;
  cam.hasCentre = true;
  cam.centreX = 185;
  cam.centreY = 230;
  const double pitch = -15 * 3.14159 / 180;
  cam.eye = {0, 0, 0};
  cam.target = {0, static_cast<float>(1500 * std::sin(pitch)),
                static_cast<float>(1500 * std::cos(pitch))};
  cam.up = {0, 1, 0};
  cam.fovY = 1.0471966f;
  cam.nearZ = 1;
  cam.farZ = 1500;
  return cam;
}

TEST(Camera3d, LookAtPointLandsOnTheScreenCentre) {
  kit::CameraState cam = StageCamera();
  float x = 0, y = 0, z = 0;
  ASSERT_TRUE(kit::ProjectToTarget(cam, cam.target, &x, &y, &z));
  EXPECT_NEAR(x, 185, 1e-3);
  EXPECT_NEAR(y, 230, 1e-3);
  EXPECT_NEAR(z, 1500, 1e-2);

  cam.hasCentre = false;  // default: the target's own centre
  cam.targetWidth = 370;
  cam.targetHeight = 460;
  ASSERT_TRUE(kit::ProjectToTarget(cam, cam.target, &x, &y, nullptr));
  EXPECT_NEAR(x, 185, 1e-3);
  EXPECT_NEAR(y, 230, 1e-3);
}

TEST(Camera3d, ScreenCentreShiftsThePictureWithoutTurningIt) {
  kit::CameraState cam = StageCamera();
  kit::CameraState shifted = cam;
  shifted.centreX += 7;   // a shake of the playfield
  shifted.centreY -= 3;
  const Vec3 points[] = {{0, -100, 400}, {250, 40, 900}, {-80, -300, 120}, {5, 5, 1400}};
  for (const Vec3& p : points) {
    float x0, y0, x1, y1;
    ASSERT_TRUE(kit::ProjectToTarget(cam, p, &x0, &y0, nullptr));
    ASSERT_TRUE(kit::ProjectToTarget(shifted, p, &x1, &y1, nullptr));
    EXPECT_NEAR(x1 - x0, 7, 1e-3);
    EXPECT_NEAR(y1 - y0, -3, 1e-3);
  }
}

TEST(Camera3d, VerticalFieldOfViewAndAspectReachTheEdges) {
  kit::CameraState cam;
  cam.targetWidth = 200;
  cam.targetHeight = 100;
  cam.fovY = static_cast<float>(kPi / 2);  // tan(fov / 2) = 1
  cam.eye = {0, 0, 0};
  cam.target = {0, 0, 10};
  cam.nearZ = 1;
  cam.farZ = 1000;
  struct Case {
    Vec3 world;
    float x, y;
  } cases[] = {
      {{0, 50, 50}, 100, 0},     // 45° up: the top edge
      {{0, -25, 50}, 100, 75},   // halfway down
      {{100, 0, 50}, 200, 50},   // aspect 2: the right edge at x = 2z
      {{-50, 0, 50}, 50, 50},    // left is -x in the left-handed world
      {{20, 10, 20}, 150, 25},
  };
  for (const Case& c : cases) {
    float x, y;
    ASSERT_TRUE(kit::ProjectToTarget(cam, c.world, &x, &y, nullptr));
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
  }
  float x = -1, y = -1;
  EXPECT_FALSE(kit::ProjectToTarget(cam, {0, 0, -5}, &x, &y, nullptr));
  EXPECT_FALSE(kit::ProjectToTarget(cam, {3, 0, 0}, &x, &y, nullptr));
  EXPECT_EQ(x, -1);
}

TEST(Camera3d, ViewFollowsEyeDirectionAndUp) {
  kit::CameraState cam;
  cam.targetWidth = 200;
  cam.targetHeight = 200;
  cam.fovY = static_cast<float>(kPi / 2);
  float x, y;
  // Looking back along -z from z = 100: world +x appears on the left.
  cam.eye = {0, 0, 100};
  cam.target = {0, 0, 0};
  ASSERT_TRUE(kit::ProjectToTarget(cam, {10, 0, 0}, &x, &y, nullptr));
  EXPECT_LT(x, 100);
  EXPECT_NEAR(y, 100, 1e-3);
  EXPECT_NEAR(kit::ViewDepth(cam, {10, 0, 0}), 100, 1e-3);
  // Up along +x while looking along +z: world +x appears above the centre.
  cam.eye = {0, 0, 0};
  cam.target = {0, 0, 100};
  cam.up = {1, 0, 0};
  ASSERT_TRUE(kit::ProjectToTarget(cam, {50, 0, 100}, &x, &y, nullptr));
  EXPECT_NEAR(x, 100, 1e-3);
  EXPECT_NEAR(y, 50, 1e-3);
  // The camera's position is subtracted: moving eye and target together
  // leaves a point that moves with them where it was.
  cam.up = {0, 1, 0};
  cam.eye = {30, -20, 5};
  cam.target = {30, -20, 105};
  ASSERT_TRUE(kit::ProjectToTarget(cam, {30, 80, 105}, &x, &y, nullptr));
  EXPECT_NEAR(x, 100, 1e-3);
  EXPECT_NEAR(y, 0, 1e-3);
}

TEST(Camera3d, ProjectionDepthRunsFromNearToFar) {
  kit::CameraState cam = StageCamera();
  cam.nearZ = 10;
  cam.farZ = 1000;
  const Matrix4 p = kit::BuildProjectionMatrix(cam);
  auto ndcZ = [&](float z) {
    const float cz = z * p.m[2][2] + p.m[3][2];
    const float w = z * p.m[2][3] + p.m[3][3];
    return cz / w;
  };
  EXPECT_NEAR(ndcZ(10), -1, 1e-5);
  EXPECT_NEAR(ndcZ(1000), 1, 1e-5);
  EXPECT_LT(ndcZ(100), ndcZ(200));
}

TEST(Camera3d, DegenerateSettingsStillGiveFiniteMatrices) {
  kit::CameraState cases[5];
  cases[0].eye = cases[0].target = {1, 2, 3};          // nowhere to look
  cases[1].target = {0, 50, 0};                        // up along the view
  cases[1].up = {0, 1, 0};
  cases[2].up = {0, 0, 0};                             // no up at all
  cases[3].nearZ = 0;                                  // no near distance
  cases[3].farZ = 0;
  cases[3].fovY = 0;
  cases[4].targetWidth = 0;                            // an empty target
  cases[4].fovY = 4;
  cases[4].nearZ = 50;
  cases[4].farZ = 10;
  for (const kit::CameraState& cam : cases) {
    const Matrix4 v = kit::BuildViewMatrix(cam);
    const Matrix4 p = kit::BuildProjectionMatrix(cam);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(std::isfinite(v.m[i][j]));
        EXPECT_TRUE(std::isfinite(p.m[i][j]));
      }
    }
    // The view's axes stay a rotation.
    EXPECT_NEAR(v.m[0][0] * v.m[0][0] + v.m[1][0] * v.m[1][0] + v.m[2][0] * v.m[2][0], 1, 1e-5);
    EXPECT_NEAR(v.m[0][1] * v.m[0][1] + v.m[1][1] * v.m[1][1] + v.m[2][1] * v.m[2][1], 1, 1e-5);
  }
}

TEST(Camera3d, BillboardQuadFacingTheCameraIsClockwiseOnTheTarget) {
  // Front faces are clockwise as seen on the target: the background's
  // billboard corners (-w/2, h/2), (w/2, h/2), (-w/2, -h/2) with indices 0 1 2,
  // turned toward the camera, must come out that way.
  kit::CameraState cam = StageCamera();
  const float pitch = static_cast<float>(-15 * 3.14159 / 180);
  const Matrix4 m = MultiplyMatrix(MultiplyMatrix(MakeRotationZ(0), MakeRotationX(-pitch)),
                                   MakeRotationY(0));
  const Vec3 corners[3] = {{-12, 12, 0}, {12, 12, 0}, {-12, -12, 0}};
  float px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    Vec3 p = TransformVector(corners[i], m);
    p = {p.x, p.y - 150, p.z + 300};
    ASSERT_TRUE(kit::ProjectToTarget(cam, p, &px[i], &py[i], nullptr));
  }
  // With y down, a positive cross product is clockwise to the viewer.
  const float cross = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
  EXPECT_GT(cross, 0);
}

TEST(Camera3dFog, LinearInViewDepth) {
  struct Case {
    float z, start, end, want;
  } cases[] = {
      {0, 500, 1000, 1},    {500, 500, 1000, 1},  {750, 500, 1000, 0.5f},
      {1000, 500, 1000, 0}, {5000, 500, 1000, 0}, {-20, 500, 1000, 1},
      {60, 50, 100, 0.8f},  {99, 100, 100, 1},    {100, 100, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " in " << c.start << ".." << c.end);
    EXPECT_NEAR(kit::FogFactor(c.z, c.start, c.end), c.want, 1e-6);
  }
  // Depth is along the view axis, not the distance to the eye.
  kit::CameraState cam;
  cam.eye = {0, 0, 0};
  cam.target = {0, 0, 1};
  EXPECT_NEAR(kit::ViewDepth(cam, {300, 400, 750}), 750, 1e-3);
}

}  // namespace
