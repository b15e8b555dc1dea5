#include <algorithm>

#include "enemies/bosses/vessa/boss_vessa1.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/particle.h"

// Rings of bullet pairs that fly out, stop and fold back inward. The bursts
// come on a countdown that falls faster as the life runs out; the first three
// reach less far.
void Boss_Vessa1::AttackRingBursts() {
  struct Tuning {
    float fold;
    int count, travel, interval;
  };
  static constexpr Tuning kTuning[5] = {
      {0.1884954f, 14, 180, 210}, {0.2199113f, 18, 170, 180}, {0.2827431f, 22, 150, 150},
      {0.314159f, 24, 140, 135},  {0.3455749f, 28, 120, 120},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  counterA -= counterB;
  const float reach = std::min(1.0f, 0.25f * static_cast<float>(attackCounter + 1));
  if (counterA >= 0) return;

  const float r = GetRandSigned();
  const float phi = 3.14159f * r;
  const float distance = 400.0f * reach;
  const int travel = TruncToInt(reach * static_cast<float>(k.travel));
  for (int i = 0; i < k.count; ++i) {
    const float theta = static_cast<float>(i) * 6.28318f / static_cast<float>(k.count) + phi;
    for (float side : {1.0f, -1.0f}) {
      EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, 301, 36);
      p.f0 = theta + side * 0.01f;
      p.f1 = distance;
      p.f2 = 3.14159f + side * k.fold;
      p.i0 = travel;
      p.i1 = 302;
      CreateEShot(p);
    }
  }
  PlaySe(se::kEShot_Spread2);
  // The overshoot below 0 carries into the next countdown.
  counterA = TruncToInt(static_cast<float>(counterA) + static_cast<float>(10 * k.interval) * reach);
  counterB = 10;
  Particle::InitAt(63, x, y, 50, nullptr);
  const float h = static_cast<float>(hp) / static_cast<float>(maxHp);
  for (float below : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}) {
    if (h < below) counterB += 1;
  }
  counterB += RandomUpTo(2) - 1;
  attackCounter += 1;
}
