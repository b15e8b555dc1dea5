#include "enemies/enemy.h"

#include <algorithm>

#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {
// A script may place an enemy anywhere an i32 reaches. Held this near, it is
// as far out of sight, and its pixel position with any drawing offset still
// fits an int.
constexpr float kFarthestPosition = 1048576.0f;
float HeldPosition(float v) { return std::clamp(v, -kFarthestPosition, kFarthestPosition); }
}  // namespace

Enemy::Enemy(float x0, float y0, std::int32_t enemyKind)
    : Character(HeldPosition(x0), HeldPosition(y0)), kind(enemyKind) {
  CountUp(g_gameStatus.stageEnemies);
}

void Enemy::Shoot(float speed, float angle, std::int32_t graphic) const { FireBullet(x, y, angle, speed, graphic); }

void FireBullet(float x, float y, float angle, float speed, std::int32_t graphic) {
  CreateEShot(EShotParam::Make(x, y, speed * Sinf(angle), speed * Cosf(angle), graphic, 0));
}

void FireSlowing(float x, float y, float direction, float speed, float change, std::int32_t frames,
                 std::int32_t graphic) {
  EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, graphic, 13);
  p.f0 = direction;
  p.f1 = speed;
  p.f2 = change;
  p.i0 = frames;
  CreateEShot(p);
}

float FanStep(std::int32_t i, std::int32_t n) { return static_cast<float>(i - (n - 1) / 2); }

void DrawFairyFrames(const Enemy& enemy, int firstImage) {
  const int image = g_imageTable[firstImage + (enemy.age / 6) % 4];
  const int px = TruncToInt(enemy.x + 5.0f) - 24;
  const int py = TruncToInt(enemy.y + 5.0f) - 24;
  if (enemy.vx > 0.0f)
    DrawImage(px, py, image, 1);
  else
    DrawImageMirrored(px, py, image, 1);
}

float Enemy::AngleToPlayer() const { return ::AngleToPlayer(x, y); }

TaskPool* EnemyPool() { return CurrentStage ? CurrentStage->enemyPool : nullptr; }

bool EnemyPoolHasRoom() {
  const TaskPool* pool = EnemyPool();
  return pool && pool->FreeCount() >= 2;
}

namespace {
// The ship starts here; a scene without a ship is only ever a test's.
constexpr float kShipStartX = 180.0f;
constexpr float kShipStartY = 400.0f;

const MyShip* Ship() { return CurrentStage ? CurrentStage->ship : nullptr; }
}  // namespace

float ShipX() {
  const MyShip* ship = Ship();
  return ship ? ship->x : kShipStartX;
}

float ShipY() {
  const MyShip* ship = Ship();
  return ship ? ship->y : kShipStartY;
}

// The effect level is 1..12 and never 0, so every effect is started; level 1
// plays it silently.
void PlayEnemySound(int effect) { PlaySoundEffect(g_soundTable.se[effect], true, false); }
