// Vessa's spell card 10: lasers run sideways from the companion, each with a
// shooter riding its head; on the harder levels aimed fans from the boss.
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "frame/sound_table.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {
struct ShooterTable {
  float speed;
  std::int32_t period, rows, rowStep;
  float rowSpacing;
  std::int32_t aimed;
  float aimedSpread, aimedSpeed;
  std::int32_t aimedPeriod;
};
constexpr ShooterTable kShooters[5] = {
    {5.0f, 210, 1, 0, 0.0f, 0, 0.0f, 0.0f, 1},
    {7.0f, 180, 1, 0, 0.0f, 0, 0.0f, 0.0f, 1},
    {10.0f, 180, 4, 6, 20.0f, 1, 0.0f, 0.6f, 180},
    {10.0f, 180, 4, 6, 20.0f, 3, 0.5654862f, 0.75f, 180},
    {10.0f, 180, 4, 6, 20.0f, 5, 0.314159f, 0.75f, 180},
};
constexpr std::int32_t kLaserKind = 8;
constexpr std::int32_t kTailHold = 60;

// A laser from (x, y) running at vx: its tail, 12 pixels behind, holds its
// place for 60 frames while the head runs on. Only when the laser pool has
// room, so that no ends are made for a laser that cannot be.
void SidewaysLaser(float x, float y, float vx) {
  TaskPool* lasers = CurrentStage->laserPool;
  if (!lasers || lasers->FreeCount() < 2) return;
  const float behind = vx > 0.0f ? -12.0f : 12.0f;
  EShotParam tailParam = EShotParam::Make(x + behind, y, vx, 0.0f, 900, 9);
  tailParam.i0 = kTailHold;
  EShot* tail = CreateEShot(tailParam);
  EShot* head = CreateEShot(EShotParam::Make(x, y, vx, 0.0f, 900, 0));
  new (lasers) Laser(head, tail, kLaserKind);
}
}  // namespace

void Boss_Vessa1::AttackShooterObjects() {
  const ShooterTable& k = kShooters[DifficultyIndex()];
  const float cx = companion.x;
  const float cy = companion.y;
  for (std::int32_t j = 0; j < k.rows; ++j) {
    if (phaseTimer % k.period != 60 + j * k.rowStep - k.rows / 2) continue;
    if (j == 0) PlaySe(se::kLaser1);
    const float o = (static_cast<float>(j) - static_cast<float>(k.rows - 1) / 2.0f) * k.rowSpacing;
    SidewaysLaser(cx, cy + o, k.speed);
    SidewaysLaser(cx, cy + o, -k.speed);
    new (CurrentStage->enemyPool) Vess1S1Shot(cx, cy + o, -k.speed, true, j);
    new (CurrentStage->enemyPool) Vess1S1Shot(cx, cy + o, k.speed, false, j);
  }
  if (k.aimed > 0 && age % k.aimedPeriod == 20) {
    const float aim = AngleToPlayer(x, y);
    for (std::int32_t i = 0; i < k.aimed; ++i) {
      const float offset = static_cast<float>(i) - static_cast<float>(k.aimed - 1) / 2.0f;
      FireBullet(x, y, aim + offset * k.aimedSpread, k.aimedSpeed, 401);
    }
  }
}
