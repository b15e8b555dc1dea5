// Every short-lived visual effect of play: explosions, hit flashes, graze
// sparks, miss rings, boss charge and death effects, trails and rings. One
// class; the kind (1..63) decides how it moves, lives and is drawn.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

// Made in the particle pool of CurrentStage, either directly
//   new (CurrentStage->particlePool) Particle(kind, x, y, vx, vy);  // nullptr when full
// or through the static makers below, which return nullptr when the pool has
// fewer than two free nodes. A maker that is refused draws no random numbers.
// Kinds 3, 6, 9, 12 (random start age) and 19, 20 (direction away from the
// ship) draw theirs however they are made, and only when they are made.
class Particle : public Character {
 public:
  // Moving particle, age 0.
  Particle(std::int32_t kind, float x, float y, float vx, float vy);
  ~Particle() override = default;

  // Resting particle with its parameters. `anchor` is the object that kinds
  // 33, 34, 56 and 58 follow; the particle keeps only a handle to it, so an
  // anchor that is gone leaves it where it is.
  static Particle* InitAt(std::int32_t kind, float x, float y, std::int32_t p1,
                          const Character* anchor);
  // Moving particle that starts at the given age.
  static Particle* InitTimed(std::int32_t kind, float x, float y, std::int32_t startAge,
                             std::int32_t p1, float vx, float vy);
  // Kind 51 at rest, starting at the given age.
  static Particle* InitSpark(float x, float y, std::int32_t startAge);
  // Resting particle; kinds 3, 6, 9, 12 and 19, 20 get their random start.
  static Particle* InitEffect(std::int32_t kind, float x, float y);

  void Act() override;
  bool IsAlive() override;
  // Particles are drawn only through DrawLayer.
  void Draw() override {}
  // Draws the particle when its kind belongs to `layer` (0..10).
  void DrawLayer(int layer);

  // The layer the kind draws in, -1 for kinds that draw nothing.
  int Layer() const;
  // The anchor while it is live, else nullptr.
  Character* Anchor() const;

  std::int32_t kind;
  // Angle, offset, colour phase, tint or end flag, by kind. Kind 56's maker
  // ends its orbit by setting p1 to kOrbitEnd.
  std::int32_t p1 = 0;
  TaskRef anchor;

  static constexpr std::int32_t kOrbitEnd = 999;

 private:
  struct Start {
    std::int32_t kind;
    float x, y, vx, vy;
    std::int32_t age, p1;
    const Character* anchor;
  };
  explicit Particle(const Start& start);
  void RandomStart();
  void DrawKind();
  void MoveAround(const Character& anchorObject);
  void Burst();
  void ExplosionScript();
  void BigExplosionScript();
  void ChargeScript();
  void Orbit(const Character* around);
  void WarpScript();
};

static_assert(FitsNode<Particle, kParticleNodeSize>);
