// Area effects against enemies and their bullets: the characters' bombs and
// ex-shots, the clearing wave of a miss, the waves of bosses and the stage
// script, and one boss's selective wave.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/my_ship.h"
#include "stage/pools.h"

class EShot;
class Laser;

// Bomb types.
namespace bomb_type {
inline constexpr std::int32_t kKestraBomb = 0;
inline constexpr std::int32_t kKestraEx = 1;
inline constexpr std::int32_t kSabelBomb = 2;
inline constexpr std::int32_t kSabelExBurst = 3;  // made by the ex-shot's focus particle
inline constexpr std::int32_t kWave = 4;          // clears bullets in a growing ring
inline constexpr std::int32_t kSilentWave = 5;    // clears no bullets; kills shot-proof enemies
inline constexpr std::int32_t kSabelEx = 6;
inline constexpr std::int32_t kSelectiveWave = 100;
}  // namespace bomb_type

class MyBomb : public Task {
 public:
  std::int32_t duration;  // length or radius by type; Sabel's bomb counts reflected bullets in it
  TaskRef owner;          // the ship it follows (types 0 and 2) or whose ex-shot it is
  float x;
  float y;
  std::int32_t type;
  std::int32_t age = 0;  // the first update sees 1

  MyBomb(std::int32_t type, float x0, float y0, std::int32_t duration);

  // One frame; false when the bomb has ended.
  bool Update();
  void Draw();

  MyShip* Owner() const;
  // The ring of types 4 and 5: trunc(age * 630 / duration) + 1 in integers.
  std::int32_t WaveRadius() const;
};

static_assert(FitsNode<MyBomb, kMyBombNodeSize>);

// True when the bomb cancels the bullet (the caller deletes it).
bool HitTestBombEShot(EShot* bullet, MyBomb* bomb);
// True when the bomb starts the laser's cancel fade.
bool HitTestBombLaser(MyBomb* bomb, Laser* laser);
// One frame of every bomb of the pool, ended ones deleted.
void UpdateMyBombs(TaskPool* pool);
