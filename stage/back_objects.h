// Track segments and twinkling billboards of the 3D background; both live in
// the play scene's pools.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

// One model segment of the track, laid along z.
class BackObject : public Task {
 public:
  BackObject(std::int32_t model, float z, float length, std::int32_t set)
      : model(model), z(z), length(length), set(set) {}

  // Moves the segment dz toward the camera; false once it is behind the
  // camera (the single segment of sets 5 and 6 is kept for good).
  bool Scroll(float dz);

  std::int32_t model;
  float z;
  float length;
  std::int32_t set;
};
static_assert(FitsNode<BackObject, kBackObjectNodeSize>);

// An additive camera-facing quad that drifts up through the scene.
class BackParticle : public Task {
 public:
  BackParticle(float x, float y, float z);

  // One frame, dz toward the camera; false once it has left the scene.
  bool Update(float dz);
  void Draw() const;
  // The weight of the twinkle: the alpha the quad is drawn with.
  int Alpha() const;

  std::int32_t kind = 0;
  std::int32_t counter = 0;
  float x, y, z;
  std::int32_t image;
  float rotationY = 0.0f, rotationX = 0.0f, rotationZ = 0.0f;
  float width = 24.0f, height = 24.0f;
  float textureLeft = 0.25f, textureTop = 0.0f, textureRight = 0.5f, textureBottom = 0.25f;
  std::uint8_t faceCamera = 1;
  std::int32_t direction = 0;
};
static_assert(FitsNode<BackParticle, kBackParticleNodeSize>);
