// Pickups left by killed enemies and ended boss attacks: power, point items,
// bombs and extra lives. They rise a little, fall faster and faster, and fly to
// the ship when it is high, close, at the same side edge, sweeps across them,
// or when a bomb draws them in.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

class MyShip;

namespace item_kind {
enum : std::int32_t {
  BigPower = 0,
  BigPoint = 1,
  Bomb = 2,
  Extend = 3,
  SmallPower = 4,
  SmallPoint = 5,
};
}

// Made in the item pool of CurrentStage:
//   new (CurrentStage->itemPool) Item(kind, x, y);  // nullptr when full
class Item : public Character {
 public:
  Item(std::int32_t kind, float x, float y);
  ~Item() override = default;

  void Act() override;
  // Only falling below the field ends an item.
  bool IsAlive() override;
  void Draw() override;

  std::int32_t kind;
  std::uint8_t attracted = 0;  // flying to the ship
};

static_assert(FitsNode<Item, kItemNodeSize>);

// True when the ship takes the item; its effect is applied here and the caller
// deletes the item.
bool CollectItem(Item* item, MyShip* ship);

// Points of a point item collected with the ship at `shipY`.
std::int32_t PointItemValue(std::int32_t kind, float shipY);
