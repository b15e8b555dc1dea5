// The shooters Vessa's first form releases: the revolvers that a pattern-29
// or pattern-30 bullet leaves where it ends, the sideways sprayers of her
// laser card, the gathering shooters of her companion card and the curving
// shooters of her third non-spell attack.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"

constexpr std::int32_t kKindVess1A1Rev = 1011;
constexpr std::int32_t kKindVess1S1Shot = 1013;
constexpr std::int32_t kKindVess1S3Shot = 1014;
constexpr std::int32_t kKindVess1A3Shot = 1015;

// How many objects a steady rate of `rate` a frame makes at `age`:
// trunc(age·rate) − trunc((age − 1)·rate), in single precision; 0, 1 or 2.
std::int32_t RateCount(std::int32_t age, float rate);

// Flies back along its bullet's line, spraying slowly accelerating bullets
// toward the ship. Lives 120 frames at most.
class Vess1A1Rev1 : public Enemy {
 public:
  // The first revolver spends one draw that nothing uses, after its velocity
  // is set; one that finds no node spends none.
  Vess1A1Rev1(float x0, float y0, float angle);
  void Act() override;
  // Serves both revolvers.
  bool IsAlive() override;
  void Draw() override {}

 protected:
  Vess1A1Rev1(float x0, float y0, float angle, float speed);
};

// The second revolver: slower, firing fans straight down while well inside
// the field.
class Vess1A1Rev2 : public Vess1A1Rev1 {
 public:
  Vess1A1Rev2(float x0, float y0, float angle) : Vess1A1Rev1(x0, y0, angle, 5.0f) {}
  void Act() override;
};

// Rides a laser's head sideways across the field, throwing bullets up that
// fall back. On the two easiest levels it bursts into two rings as it passes
// the edge it moves toward.
class Vess1S1Shot : public Enemy {
 public:
  std::uint8_t leftward;    // 1: moves left
  std::int32_t exited = 0;  // set in the frame of the burst
  std::int32_t row;         // 0..3: picks the bullet graphic on the harder levels

  Vess1S1Shot(float x0, float y0, float vx0, bool movesLeft, std::int32_t rowIndex);
  void Act() override;
  bool IsAlive() override;
  void Draw() override {}

 private:
  void Shoot();
  void SpreadOnExit();
};

// Gathers for two seconds (six orbs spiralling in), then fires a short run of
// aimed, accelerating bullets and ends.
class Vess1S3Shot : public Enemy {
 public:
  Vess1S3Shot(float x0, float y0);
  void Act() override {}
  bool IsAlive() override;
  void Draw() override;
};

// Curves away from its course for 20 frames while fading out, then flies
// straight, firing pairs to its side.
class Vess1A3Shot : public Enemy {
 public:
  std::uint8_t turnFlag;    // 0 turns one way, 1 the other
  float volleySpeed = 0.0f; // fixed at the first volley
  float volleyAngle = 0.0f;

  Vess1A3Shot(float x0, float y0, float angle, bool turnOther);
  void Act() override;
  bool IsAlive() override;
  void Draw() override;
};

static_assert(FitsNode<Vess1A1Rev1, kEnemyNodeSize>);
static_assert(FitsNode<Vess1A1Rev2, kEnemyNodeSize>);
static_assert(FitsNode<Vess1S1Shot, kEnemyNodeSize>);
static_assert(FitsNode<Vess1S3Shot, kEnemyNodeSize>);
static_assert(FitsNode<Vess1A3Shot, kEnemyNodeSize>);
