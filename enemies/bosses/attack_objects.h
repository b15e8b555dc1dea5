// Small enemies that bosses and ending bullets release: Zarovek's birds, the
// doll bosses' charge effect, the burst a pattern-27 bullet leaves behind and
// the sweeper a pattern-28 bullet leaves at the edge of the field.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"

class Boss;

constexpr std::int32_t kKindZarBird = 1001;
constexpr std::int32_t kKindTessCharge = 1002;
constexpr std::int32_t kKindTessBurst = 1003;
constexpr std::int32_t kKindQilAtk1 = 1004;

// Bird crossing the field again and again at a random height, firing fans.
// Only the clearing bomb destroys it.
class ZarBird : public Enemy {
 public:
  std::int32_t clockOffset;
  std::uint8_t fromLeft;
  std::uint8_t sweep = 0;
  std::uint8_t directionFixed = 0;

  // The constructor's draws, in their order: height, clock offset, speed.
  struct Draws {
    float height;
    std::int32_t clock;
    float speed;
    static Draws Make();
  };

  explicit ZarBird(bool enterFromLeft);
  ZarBird(bool enterFromLeft, const Draws& draws);
  void Act() override;
  // Always true: the bird wraps around to re-enter.
  bool IsAlive() override;
  void Draw() override;

 private:
  void Shoot();
};

// A bird from the enemy pool; its draws are made even when the pool is full,
// so that a full pool leaves the random sequence as it is. nullptr when full.
ZarBird* ReleaseZarBird(bool enterFromLeft);

// Invisible emitter of the charge particles that gather around its boss.
class Tess_Charge : public Enemy {
 public:
  // The boss whose position the particles follow; kNoTask when none.
  TaskHandle owner;

  explicit Tess_Charge(Boss* ownerBoss);
  void Act() override {}
  bool IsAlive() override;
  void Draw() override {}

 private:
  void EmitParticles();
};

// Invisible emitter of short rings of bullets.
class Tess_Burst : public Enemy {
 public:
  float baseAngle;

  // Draws its base angle: only a burst that got its node spends the draw.
  Tess_Burst(float x0, float y0);
  void Act() override {}
  bool IsAlive() override;
  void Draw() override {}

 private:
  void Shoot();
};

// Invisible sweeper crossing the field away from the edge it came from
// (side 1 left, 2 right, 3 top, 4 bottom), leaving delayed bullets.
class Qil_Atk1 : public Enemy {
 public:
  std::int32_t side;
  float spinAngle;

  // Draws its spin angle, as Tess_Burst its base angle.
  Qil_Atk1(float x0, float y0, std::int32_t edge);
  void Act() override;
  bool IsAlive() override;
  void Draw() override {}

 private:
  void Shoot();
};

static_assert(FitsNode<ZarBird, kEnemyNodeSize>);
static_assert(FitsNode<Tess_Charge, kEnemyNodeSize>);
static_assert(FitsNode<Tess_Burst, kEnemyNodeSize>);
static_assert(FitsNode<Qil_Atk1, kEnemyNodeSize>);
