// Card 7: rings from a point near the body; the chasing hands fire bursts
// across the ship's path.
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/sound_table.h"

using zarovek1::Heading;

void Boss_Zarovek1::AttackRandomRings() {
  struct Tuning {
    int cycle, shots;
    float speed;
  };
  static constexpr Tuning kTuning[5] = {{240, 11, 2.2f}, {180, 15, 2.2f}, {120, 24, 2.4f}, {150, 20, 3.0f}, {120, 32, 3.2f}};
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  const int c = phaseTimer % k.cycle;
  if (c == 1) Gesture();
  if (c != 15) return;
  const float rho = 40.0f * zarovek1::DrawUnit();
  const float r = GetRandSigned();
  const float phi = 3.14159f * r;
  const float ox = x + MulSin(rho, phi);
  const float oy = y - 70.0f + MulCos(rho, phi);
  const float n = static_cast<float>(k.shots);
  for (int j = 0; j < k.shots; ++j) {
    CreateEShot(Heading(ox, oy, static_cast<float>(j) * 6.28318f / n + phi, k.speed, 117, 0));
  }
  if (d >= 3) {
    for (int j = 0; j < k.shots; ++j) {
      const float angle = (static_cast<float>(j) + 0.5f) * 6.28318f / n + phi;
      CreateEShot(Heading(ox, oy, angle, 0.7f * k.speed, 111, 0));
    }
  }
  PlaySe(se::kEShot_Spread);
  attackCounter += 1;
}

void Boss_Zarovek1_Hand::AttackTripleBursts() {
  struct Tuning {
    int shots, cycle, hold;
    float speed;
  };
  static constexpr Tuning kTuning[5] = {{1, 80, 20, 2.0f}, {1, 60, 15, 2.4f}, {2, 50, 15, 1.5f}, {3, 40, 10, 1.2f}, {3, 35, 8, 1.4f}};
  const Tuning& k = kTuning[DifficultyIndex()];
  const int offset = side ? k.cycle / 2 : 0;
  if (age % k.cycle != offset + 1 || handCounter > 0) return;
  // Across the field toward the other hand, at one, two and three times the speed.
  for (int i = 1; i <= k.shots; ++i) {
    CreateEShot(EShotParam::Make(x, y, static_cast<float>(i) * k.speed * Sigma(), 0.0f, 216, 0));
  }
  handCounter = k.hold;  // the hand stands still meanwhile
  Boss::PlaySe(se::kEShot_Normal);
}
