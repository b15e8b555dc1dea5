// The player's projectiles: Kestra's shots and focus beam, Sabel's spread,
// needles and guided shots, the bullets Sabel's bomb turns back, and the
// orbiting shots of Sabel's ex-shot. The kind selects everything that differs.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/my_ship.h"
#include "stage/pools.h"

// Shot kinds.
namespace shot_kind {
inline constexpr std::int32_t kStraight = 0;   // Kestra's volley
inline constexpr std::int32_t kBeam = 1;       // Kestra's focus beam, one frame
inline constexpr std::int32_t kSpread = 3;     // Sabel's volley
inline constexpr std::int32_t kNeedle = 4;     // Sabel's slow volley
inline constexpr std::int32_t kGuided = 5;     // Sabel's slow fire, homing
inline constexpr std::int32_t kReflected = 6;  // a bullet turned back by Sabel's bomb, homing
inline constexpr std::int32_t kOrbit = 7;      // Sabel's ex-shot, circling its focus
}  // namespace shot_kind

class MyShot : public Character {
 public:
  std::int32_t kind;
  TaskRef ship;    // the owning ship (beam, guided and reflected shots)
  TaskRef homeOn;  // kinds 5, 6: this frame's target; kind 7: the focus particle
  std::int32_t param = 0;  // kind 1: the ship's age; 5, 6: turning sense; 7: number 0..7

  MyShot(std::int32_t kind, float x0, float y0, float vx0, float vy0);

  // Kind 1 at (x, y), standing, drawn from the ship's age. Null when the pool is full.
  static MyShot* InitBeam(float x, float y, MyShip* ship, std::int32_t shipAge);
  // Kind 5 or 6 homing on the ship's target. Null when the pool is full.
  static MyShot* InitGuided(std::int32_t kind, float x, float y, float vx, float vy, MyShip* ship,
                            std::int32_t param);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;
};

static_assert(FitsNode<MyShot, kMyShotNodeSize>);
