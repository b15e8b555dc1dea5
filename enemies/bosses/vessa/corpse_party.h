// Card 13's figures and the scissors the first figure summons. Both live in
// the enemy pool; the figures take turns as their boss names them.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"
#include "frame/task.h"
#include "stage/pools.h"

class Boss_Vessa1;

constexpr std::int32_t kKindScissors = 1011;
constexpr std::int32_t kKindCorpseParty = 1016;

// One of the three figures. It bobs until the boss names it active, then runs
// a turn of L + 1 frames to its end, even when another figure is named
// meanwhile. All vanish when the card ends.
class CorpseParty : public Enemy {
 public:
  TaskHandle owner;           // boss pool; kNoTask or stale once the boss is gone
  std::int32_t figure;        // 1..3
  std::int32_t cycle = 0;     // c: 0 while waiting, then 1..L
  std::int32_t cycleLength;   // L
  std::uint8_t visible = 1;
  float baseAngle = 0.0f;     // of the current wave of scissors
  // Figure 1: the latest scissors' angle; figure 2: the spiral's centre.
  float work0 = 0.0f;
  float work1 = 0.0f;

  CorpseParty(std::int32_t figureNumber, float x0, float y0, Boss_Vessa1* ownerBoss);
  void Act() override;
  bool IsAlive() override;
  void Draw() override;

  void SpawnScissors(std::int32_t k);
  void ShootA(std::int32_t k);
  void ShootB(std::int32_t k, std::int32_t window, bool secondHalf);

 private:
  Boss_Vessa1* Owner() const;
};

// Creeps along its course, jumps 2·T in two frames with a laser across the
// jump and a trail of delayed bullets, then fades out.
class Scissors : public Enemy {
 public:
  float course;  // b

  Scissors(float x0, float y0, float b);
  void Act() override;
  bool IsAlive() override;
  void Draw() override;

 private:
  void Cut();
};

static_assert(FitsNode<CorpseParty, kEnemyNodeSize>);
static_assert(FitsNode<Scissors, kEnemyNodeSize>);
