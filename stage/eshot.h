// Enemy bullets: the parameter block every creator fills, the bullet itself,
// its graphic kinds (picture, draw layer, hit radius) and its movement
// patterns.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

// Filled on the creator's stack and copied by EShot's constructor.
struct EShotParam {
  float x = 0.0f;
  float y = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  std::int32_t graphic = 0;
  std::int32_t pattern = 41;  // plain straight flight
  float f0 = 0.0f;
  float f1 = 0.0f;
  float f2 = 0.0f;
  // Followers keep their leader here as EShotRef(leader): i2 for patterns 34
  // and 35, i0 for pattern 39. Pattern 32 keeps a sound handle in i0.
  std::int32_t i0 = 0;
  std::int32_t i1 = 0;
  std::int32_t i2 = 0;

  EShotParam() = default;
  // The default block with these fields set.
  static EShotParam Make(float x, float y, float vx, float vy, std::int32_t graphic,
                         std::int32_t pattern) {
    EShotParam p;
    p.x = x;
    p.y = y;
    p.vx = vx;
    p.vy = vy;
    p.graphic = graphic;
    p.pattern = pattern;
    return p;
  }
};

class EShot : public Character {
 public:
  std::int32_t pattern;
  std::int32_t graphic;
  float f0;
  float f1;
  float f2;
  std::int32_t i0;
  std::int32_t i1;
  std::int32_t i2;
  std::uint8_t grazed = 0;  // the ship grazes a bullet once at most

  // Made with `new (CurrentStage->eshotPool) EShot(param)` or CreateEShot.
  explicit EShot(const EShotParam& param);

  // The movement pattern's frame, before the move; `age` is 0 the first time.
  void Act() override;
  // The pattern's lifetime, after the move and the age step. A pattern that
  // turns into a successor makes it here (or in Act) and ends.
  bool IsAlive() override;
  // Bullets are drawn layer by layer through DrawLayer.
  void Draw() override {}
  // Draws this bullet when its graphic kind belongs to `layer` (0..10).
  void DrawLayer(int layer);

 private:
  void SetDir(float angle, float speed);
  void ScaleVelocity(float k);
  void Rest();
  bool DefaultAlive() const;
  // The leader's position; false (and the bullet ends this frame) when the
  // leader is gone.
  bool TakeLeader(std::int32_t ref, float* leaderX, float* leaderY);
  void ActRevolver(int soundPeriod);
};

static_assert(FitsNode<EShot, kEShotNodeSize>);

// A new bullet from the block; nullptr (and nothing made) when the pool is full.
EShot* CreateEShot(const EShotParam& param);

// Followers and lasers hold bullets by handle, so that a bullet that has gone
// reads as gone. The handle fits the block's i32 parameters.
std::int32_t EShotRef(const EShot* bullet);  // 0 for nullptr
EShot* ResolveEShot(std::int32_t ref);        // nullptr when gone or stale

// Hit radius of a graphic kind; 0 for kinds that have none.
float EShotRadius(std::int32_t graphic);
// Draw layers of a graphic kind, bit n for layer n; 0 for kinds never drawn.
std::uint16_t EShotLayerMask(std::int32_t graphic);
