#include "stage/item.h"

#include <algorithm>

#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

bool IsBig(std::int32_t kind) { return kind <= item_kind::Extend; }

// The ship reaches an item within this distance, and draws it in within the other.
constexpr float kCollectRadius = 8.0f;
constexpr float kAttractRadius = 48.0f;
constexpr float kAttractLine = 120.0f;  // a ship above this draws every item
constexpr float kEdgeLeft = 15.0f;
constexpr float kEdgeRight = 345.0f;
constexpr float kFlySpeed = 8.0f;

float Distance(const Character& a, const Character& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return Sqrtf(dx * dx + dy * dy);
}

bool IsDyingOrOut(const MyShip& ship) {
  return ship.state == ShipState::Dying || ship.state == ShipState::Out;
}

// The tests that start an item flying; `vy` is this frame's.
bool DrawsIn(const Item& item, const MyShip& ship) {
  if (ship.y < kAttractLine) return true;
  if (Distance(item, ship) < kAttractRadius) return true;
  if (!(item.vy > 0.0f)) return false;
  if (item.x <= kEdgeLeft && ship.x <= kEdgeLeft) return true;
  if (item.x >= kEdgeRight && ship.x >= kEdgeRight) return true;
  // The ship's move of this frame swept across the item (ends excluded).
  const float before = ship.x - ship.vx;
  if (ship.vx < 0.0f) return ship.x < item.x && item.x < before;
  return before < item.x && item.x < ship.x;
}

}  // namespace

Item::Item(std::int32_t kind0, float x0, float y0) : Character(x0, y0), kind(kind0) {
  vy = IsBig(kind) ? -0.8f : -1.6f;
  CountUp(g_gameStatus.stageItemsCreated);
}

void Item::Act() {
  const MyShip* ship = CurrentStage ? CurrentStage->ship : nullptr;
  if (attracted && ship) {
    if (ship->state == ShipState::Dying) {
      vx = vy = 0.0f;
      attracted = 0;
    } else {
      const float a = Atan2f(ship->x - x, ship->y - y);
      vx = kFlySpeed * Sinf(a);
      vy = kFlySpeed * Cosf(a);
    }
  } else if (!attracted) {
    // Each sum is kept as a float, so the rise ends at the 81st frame.
    if (IsBig(kind))
      vy = std::min(vy + 0.01f, 1.5f);
    else
      vy = std::min(vy + 0.02f, 2.4f);
  }
  if (!attracted && ship && DrawsIn(*this, *ship)) attracted = 1;
}

bool Item::IsAlive() { return y <= 500.0f; }

void Item::Draw() {
  if (kind < item_kind::BigPower || kind > item_kind::SmallPoint) return;
  const int sx = TruncToInt(x);
  const int sy = TruncToInt(y);
  const int frame = (age / 4) % 4;
  const int image = g_imageTable[img::kItemFirst + 4 * kind + frame];
  // Both sizes put the picture's centre at (sx + 6, sy + 6) of the field image.
  const int offset = IsBig(kind) ? 6 : 2;
  DrawImage(sx - offset, sy - offset, image, 1);
}

// Whole pixels of height, integer points: 500 or 50 per pixel above y 720.
std::int32_t PointItemValue(std::int32_t kind, float shipY) {
  const std::int32_t height = 720 - TruncToInt(shipY);
  if (kind == item_kind::BigPoint) return std::max(500 * height, 300000);
  if (kind == item_kind::SmallPoint) return std::max(50 * height, 30000);
  return 0;
}

bool CollectItem(Item* item, MyShip* ship) {
  if (!item || !ship || IsDyingOrOut(*ship)) return false;
  if (!(Distance(*ship, *item) < kCollectRadius)) return false;
  CountUp(g_gameStatus.stageItemsCollected);
  Scene_Stage& stage = *CurrentStage;
  switch (item->kind) {
    case item_kind::BigPower:
      stage.powerPulse = 12;
      AddPower(8);
      break;
    case item_kind::BigPoint:
      stage.pointPulse = 12;
      AddScore(PointItemValue(item->kind, ship->y));
      CountUp(g_gameStatus.gamePointItems, 10);
      CountUp(g_gameStatus.stagePointItems, 10);
      break;
    case item_kind::Bomb:
      AddBomb(true);
      break;
    case item_kind::Extend:
      AddLife();
      break;
    case item_kind::SmallPower:
      stage.powerPulse = std::max(stage.powerPulse, 4);
      AddPower(1);
      break;
    case item_kind::SmallPoint:
      stage.pointPulse = std::max(stage.pointPulse, 4);
      AddScore(PointItemValue(item->kind, ship->y));
      CountUp(g_gameStatus.gamePointItems);
      CountUp(g_gameStatus.stagePointItems);
      break;
    default:
      break;
  }
  return true;
}
