/*
 * Moves, culls and draws the background's track segments and billboards each frame. Scene_Stage's
 * scroll and update passes take the current Background's speed as the distance every object comes
 * toward the camera, and delete any object whose Scroll or Update reports it gone. Billboards that
 * face the camera copy the background's yaw and negated pitch, and each is drawn as four corners
 * rotated, then placed at its position.
 */
#include "stage/back_objects.h"

#include <cmath>

#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/background.h"
#include "stage/scene_stage.h"

namespace {

// Segments behind this z are out of sight.
constexpr float kDropZ = 200.0f;

// Kept while its far end, z + length, is at least kDropZ: a 600-long segment scrolled to z = -400
// ends at 200 and stays, one unit further it goes. Sets 5 and 6 are never dropped.
bool KeepsSegment(float z, float length, std::int32_t set) {
  return !(z + length < kDropZ) || set == 5 || set == 6;
}

}  // namespace

bool BackObject::Scroll(float dz) {
  z -= dz;
  return KeepsSegment(z, length, set);
}

BackParticle::BackParticle(float x, float y, float z)
    : x(x), y(y), z(z), image(g_imageTable[img::kParticles]) {}

bool BackParticle::Update(float dz) {
  ++counter;
  if (faceCamera) {
    const Background* background = CurrentStage ? CurrentStage->background : nullptr;
    if (background) {
      rotationY = background->yaw;
      rotationX = -background->pitch;
    }
  }
  z -= dz;
  y -= 0.6f;
  // y falls 0.6 a frame, so a billboard starting at y = 0 passes -500 on its 834th update and is
  // removed.
  return !(z < -100.0f || y < -500.0f);
}

int BackParticle::Alpha() const {
  // Brightest at y = -150, where the billboards cross the view.
  const float b = std::fmax(0.0f, 127.0f - 2.0f * std::fabs(y + 150.0f));
  // Far from y = -150 b is 0 and the peak is 23; at y = -150 with counter 0 the result is 127 + 23
  // = 150. The twinkle drops to 0 whenever 0.03 * counter nears a multiple of pi, about every 105
  // frames.
  const float twinkle = 1.0f - std::fabs(Sinf(0.03f * static_cast<float>(counter)));
  return TruncToInt(twinkle * static_cast<float>(TruncToInt(b + 23.0f)));
}

void BackParticle::Draw() const {
  if (image == 0 || image == -1) return;
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  const Vec3 corners[4] = {{-hw, hh, 0.0f}, {hw, hh, 0.0f}, {-hw, -hh, 0.0f}, {hw, -hh, 0.0f}};
  const float us[4] = {textureLeft, textureRight, textureLeft, textureRight};
  const float vs[4] = {textureTop, textureTop, textureBottom, textureBottom};
  const Matrix4 rz = MakeRotationZ(rotationZ);
  const Matrix4 rx = MakeRotationX(rotationX);
  const Matrix4 ry = MakeRotationY(rotationY);
  Vertex3D vertices[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Each corner is rotated about z, then x, then y, and only then moved to the billboard's
    // position.
    Vec3 p = TransformVector(TransformVector(TransformVector(corners[i], rz), rx), ry);
    vertices[i].pos = {p.x + x, p.y + y, p.z + z};
    vertices[i].norm = {0.0f, 0.0f, -1.0f};
    vertices[i].dif = MakeColourBytes(255, 255, 255, 255);
    vertices[i].spc = MakeColourBytes(0, 0, 0, 255);
    vertices[i].u = us[i];
    vertices[i].v = vs[i];
  }
  // Two triangles sharing the edge between corners 1 and 2.
  static const unsigned short kIndices[6] = {0, 1, 2, 3, 2, 1};
  // Depth testing is off for the quad; it and the blend mode are set back afterwards for the
  // drawing that follows.
  SetDepthTest(0);
  SetBlendMode(2, Alpha());
  DrawIndexedTriangles3D(vertices, 4, kIndices, 2, image, 1);
  SetBlendMode(0, 255);
  SetDepthTest(1);
}

void Scene_Stage::ScrollBackObjects() {
  if (!background) return;
  const float dz = background->speed;
  for (BackObject* segment : LiveTasks<BackObject>(backObjectPool)) {
    // Deleting returns the segment's node to backObjectPool.
    if (!segment->Scroll(dz)) delete segment;
  }
}

void Scene_Stage::DrawBackObjects() {
  for (BackObject* segment : LiveTasks<BackObject>(backObjectPool)) {
    if (segment->model == 0 || segment->model == -1) continue;
    SetModelScale(segment->model, {1.0f, 1.0f, 1.0f});
    SetModelPosition(segment->model, {0.0f, 0.0f, segment->z});
    DrawModel(segment->model);
  }
}

void Scene_Stage::UpdateBackParticles() {
  const float dz = background ? background->speed : 0.0f;
  for (BackParticle* billboard : LiveTasks<BackParticle>(backParticlePool)) {
    if (!billboard->Update(dz)) delete billboard;
  }
}
