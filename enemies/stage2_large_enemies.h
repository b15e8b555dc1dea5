// The larger enemies of the second stage: the big flower fairy, the trains of
// ghosts and their emitter, and the gargoyle figure.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"

constexpr std::int32_t kKindFlowerElf2 = 208;
constexpr std::int32_t kKindGhost1 = 209;
constexpr std::int32_t kKindGhost1Generator = 210;
constexpr std::int32_t kKindGoyle1 = 211;

// Dives in, brakes, fires aimed wedges and wing volleys for 210 frames and
// drifts away.
class FlowerElf2 : public Enemy {
 public:
  float stopHeight;
  std::uint8_t stopped = 0;
  float leftWingAim = 0.0f;
  float rightWingAim = 0.0f;

  FlowerElf2(float x0, float stopAt);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void ShootA();
  void ShootB();
};

// A ghost of a train: fires aimed shots and, each time it has taken enough
// damage, turns intangible for a while and pays for it.
class Ghost1 : public Enemy {
 public:
  std::int32_t wave;
  std::int32_t course;
  std::int32_t clock;
  float heading = 0.0f;
  float speed = 0.0f;
  std::uint8_t ghost = 0;
  std::int32_t timer = 120;  // a new ghost may fire at once

  Ghost1(float x0, float y0, std::int32_t waveNumber, std::int32_t startClock, std::int32_t courseParam);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void Move();
  void Switch();
  void Shoot();
};

// Invisible emitter of one ghost every `period` frames, waves 0..lastWave.
class Ghost1_Generator : public Enemy {
 public:
  std::int32_t course;
  std::int32_t lastWave;
  std::int32_t period;

  Ghost1_Generator(float x0, float y0, std::int32_t courseParam);
  void Act() override;
  bool IsAlive() override;
  void Draw() override {}
};

// Huge figure that grows into view, fires one great pattern and rises away.
class Goyle1 : public Enemy {
 public:
  float waveAim = 0.0f;
  float firstScatterAim = 0.0f;
  float secondScatterAim = 0.0f;
  std::uint8_t active = 0;

  Goyle1(float x0, float y0);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void Shoot();
};

static_assert(FitsNode<FlowerElf2, kEnemyNodeSize>);
static_assert(FitsNode<Ghost1, kEnemyNodeSize>);
static_assert(FitsNode<Ghost1_Generator, kEnemyNodeSize>);
static_assert(FitsNode<Goyle1, kEnemyNodeSize>);
