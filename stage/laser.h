// Lasers: a straight beam between two enemy bullets, its ends. The laser
// keeps a quadrilateral around them, hits or grazes the ship along its active
// part, may reflect once off the field's edges and fades out when cancelled.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

class EShot;
class MyShip;

class Laser : public Task {
 public:
  // The ends, held by handle into the bullet pool: an end that has gone
  // reads as gone and the laser ends.
  TaskHandle head = kNoTask;  // the leading end, whose position the getters report
  TaskHandle tail = kNoTask;
  std::int32_t kind = 0;      // 1..20; 0 for a laser without ends
  std::int32_t age = 0;
  // The quadrilateral: head - n*w, head + n*w, tail - n*w, tail + n*w
  // (n the unit normal, w drawHalfWidth).
  float cornerX[4] = {};
  float cornerY[4] = {};
  float drawHalfWidth = 0.0f;
  float hitHalfWidth = 0.0f;
  // The part that hits, as fractions from the tail (0) toward the head (1).
  float activeFrom = 0.0f;
  float activeTo = 0.0f;
  std::int32_t cancel = 0;         // from 1 on the laser fades; above 30 it ends
  std::int32_t reflectLength = 0;  // frames between the ends of its reflection; -1 once reflected

  // Made with `new (CurrentStage->laserPool) Laser(head, tail, kind)`. With an
  // end missing (the bullet pool was full) the laser gets no ends and kind 0,
  // the other end is released, and the laser ends in its first update.
  Laser(EShot* head, EShot* tail, std::int32_t kind);
  // A laser that reflects: as the constructor, with reflectLength set.
  // nullptr (nothing made, the ends left as they are) when the pool is full.
  static Laser* InitBouncing(EShot* head, EShot* tail, std::int32_t kind,
                             std::int32_t reflectLength);

  // Widths, active part and starting cancel of the kind.
  void SetKindParams();
  void UpdateCorners();
  // One frame; false when the laser has ended (its ends are released).
  bool Update();
  // Maps `image` onto the quadrilateral; nothing for a laser without ends.
  void DrawQuad(int image) const;

  // The ends; nullptr when gone or never given.
  EShot* Head() const;
  EShot* Tail() const;
  // Both ends present and a kind set.
  bool HasEnds() const;
  float GetHeadX() const;
  float GetHeadY() const;
  // Bombs cancel every laser with ends but kinds 5 and 6.
  bool IsCancellable() const;

 private:
  void Reflect(const EShot& end, std::int32_t reflectedKind);
};

static_assert(FitsNode<Laser, kLaserNodeSize>);

// True when the laser hits the ship; a graze is handled inside and gives false.
bool HitTestPlayerLaser(MyShip* ship, Laser* laser);
