// Enemy: the base of every small hostile object of play (stage enemies,
// generators, the objects enemies leave behind and the attack objects bosses
// release). All of them live in the play scene's enemy pool.
#pragma once

#include <cstdint>

#include "frame/game_status.h"
#include "frame/task.h"
#include "stage/pools.h"

class MyShot;
class MyBomb;

class Enemy : public Character {
 public:
  std::int32_t kind;              // chooses hit radius, drops and kill follow-up
  std::int32_t hp = 0;
  std::uint8_t shotProof = 0;     // shots and bombs pass through (all but the clearing bomb)
  std::uint8_t damageProof = 0;   // shots hit and are used up but do no damage
  std::uint8_t drawPass = 1;      // 0: early enemy pass, else late pass

  ~Enemy() override = default;

  // Called once when the player destroys the enemy, before it is deleted.
  virtual void OnKilled() {}

  // One plain bullet (pattern 0) from the enemy's position.
  void Shoot(float speed, float angle, std::int32_t graphic) const;
  // Direction from the enemy to the ship.
  float AngleToPlayer() const;
  bool IsAliveInField() const { return IsInField(); }

  // Combat arithmetic shared with the collision passes (stage/hit_tests.cpp).
  // 0 miss, 1 hit (the shot is used up), 2 hit (the shot stays).
  static int HitTestShot(Enemy* enemy, const MyShot* shot);
  // True when the enemy's HP is 0 or less afterwards.
  static bool TakeShotDamage(Enemy* enemy, int shotKind, int shotAge);
  // True when the enemy is to be destroyed.
  static bool HitTestBomb(const MyBomb* bomb, Enemy* enemy);
  static void Kill(Enemy* enemy, bool silent);
  static void DropItems(Enemy* enemy, int code);

 protected:
  // The shared part of every enemy constructor: position, kind, flags, and
  // one more enemy counted as appeared in the stage.
  Enemy(float x0, float y0, std::int32_t enemyKind);
};

// The play scene's enemy pool (nullptr when no play scene exists).
TaskPool* EnemyPool();
// True when the enemy pool can take one more enemy. Creators that draw random
// numbers only for an enemy they really make ask this first.
bool EnemyPoolHasRoom();

// A bullet of pattern 0 (straight flight) from (x, y) in direction `angle`.
void FireBullet(float x, float y, float angle, float speed, std::int32_t graphic);
// A slowing bullet: its speed changes by -change a frame for `frames` frames
// (a negative change speeds it up).
void FireSlowing(float x, float y, float direction, float speed, float change, std::int32_t frames,
                 std::int32_t graphic);
// Offset of bullet i in a fan of n, in steps of the fan's spread: (n - 1) / 2
// is an integer division, so even fans lean to one side.
float FanStep(std::int32_t i, std::int32_t n);
// The four-frame look of the item-carrying fairies, mirrored unless moving right.
void DrawFairyFrames(const Enemy& enemy, int firstImage);

// Where the ship is; its start point when the scene has no ship.
float ShipX();
float ShipY();
// Plays an effect the way enemies do: at the configured effect level,
// restarted when already playing.
void PlayEnemySound(int effect);
