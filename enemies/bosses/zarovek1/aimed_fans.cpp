// Non-spell 2: fans from the body, braking pairs from the swinging hands.
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/sound_table.h"
#include "stage/score.h"

using zarovek1::Heading;

void Boss_Zarovek1::AttackAimedFans() {
  struct Tuning {
    float spread;
    int shots, cycle;
    float speed;
  };
  static constexpr Tuning kTuning[5] = {
      {0.08f, 5, 75, 1.8f}, {0.08f, 7, 60, 2.0f}, {0.08f, 9, 55, 2.0f}, {0.02f, 7, 24, 2.0f}, {0.02f, 9, 15, 2.4f},
  };
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  const float half = static_cast<float>(k.shots - 1) * 0.5f;
  if (d <= 2) {
    if (age % k.cycle != 12) return;
    // Aimed; each shot starts fast and slows down.
    const float alpha = AngleToPlayer(MuzzleX(), MuzzleY());
    for (int j = 0; j < k.shots; ++j) {
      const float theta = alpha + (static_cast<float>(j) - half) * k.spread;
      EShotParam p = Heading(MuzzleX(), MuzzleY(), theta, k.speed, 213, 13);
      p.f0 = theta;
      p.f1 = k.speed + 7.0f;
      p.f2 = 0.5f;
      p.i0 = 14;
      CreateEShot(p);
    }
    return;
  }
  if (age % k.cycle != 6) return;
  // Not aimed: five directions a fifth of a turn apart, turned at random.
  const float r = GetRandSigned();
  const float base = 0.25f * 3.14159f * r + static_cast<float>(attackCounter % 5) * 1.256636f;
  for (int j = 0; j < k.shots; ++j) {
    const float theta = base + (static_cast<float>(j) - half) * k.spread;
    EShotParam p = Heading(MuzzleX(), MuzzleY(), theta, k.speed, 213, 22);
    p.i0 = 214;  // bounces once as this kind
    CreateEShot(p);
  }
  attackCounter += 1;
}

void Boss_Zarovek1_Hand::AttackSwingingPairs(int u) {
  struct Tuning {
    int period;
    float speed, swing, turnedSpeed;
  };
  static constexpr Tuning kTuning[5] = {
      {30, 0.9f, 0.45f, 2.4f}, {20, 0.9f, 1.8f, 3.0f}, {14, 1.0f, 2.5f, 3.2f}, {10, 1.0f, 3.0f, 3.4f}, {8, 1.0f, 3.5f, 3.6f},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int offset = side ? 0 : k.period / 2;  // the hands take turns
  if ((u + offset) % k.period != 1) return;
  const float fu = static_cast<float>(u);
  // Brakes to a stop, then after 60 frames flies at the ship.
  EShotParam p = Heading(x, y, 0.02f * fu, k.speed + MulSin(k.swing, Sigma() * 0.03f * fu), 117, 19);
  p.f0 = k.turnedSpeed;
  p.i0 = 20;
  p.i1 = 60;
  CreateEShot(p);
  if (side) zarovek1::TurnSoundTimer(x, y, 60);
}
