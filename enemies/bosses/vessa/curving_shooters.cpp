#include <algorithm>

#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/sound_table.h"
#include "stage/eshot.h"
#include "stage/scene_stage.h"

// Rings of shooters from the companion that curve one way and then the other,
// and a slow ring from the boss that stops and turns on the ship.
void Boss_Vessa1::AttackCurvingShooters() {
  struct Tuning {
    int period, shooters, ringPeriod, ringCount;
    float startSpeed, finalSpeed;
  };
  static constexpr Tuning kTuning[5] = {
      {60, 6, 150, 24, 2.5f, 2.4f}, {55, 6, 120, 32, 3.0f, 2.4f}, {50, 6, 100, 32, 3.5f, 2.7f},
      {50, 7, 90, 32, 4.0f, 2.7f},  {50, 7, 170, 32, 5.0f, 1.8f},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  if (phaseTimer % k.period == 10) {
    const float r = GetRandSigned();
    const float phi = 3.14159f * r;
    for (int i = 0; i < k.shooters; ++i) {
      const float angle = static_cast<float>(i) * 6.28318f / static_cast<float>(k.shooters) + phi;
      new (CurrentStage->enemyPool) Vess1A3Shot(companion.x, companion.y, angle, attackCounter % 2 != 0);
    }
    attackCounter += 1;
  }
  if (age % k.ringPeriod == 1) {
    for (int i = 0; i < k.ringCount; ++i) {
      const float theta = static_cast<float>(i) * 6.28318f / static_cast<float>(k.ringCount);
      // An unseen timer that plays the turn's sound.
      EShotParam timer = EShotParam::Make(x, y, 0.0f, 0.0f, 901, 32);
      timer.i0 = g_soundTable.se[se::kEShot_Move];
      timer.i1 = 60;
      CreateEShot(timer);
      EShotParam p = EShotParam::Make(x, y, MulSin(k.startSpeed, theta), MulCos(k.startSpeed, theta), 202, 19);
      p.f0 = k.finalSpeed;
      p.i0 = 20;
      p.i1 = 60;
      CreateEShot(p);
    }
  }
}
