// Non-spell 1: rows of aimed shots from the body, spinning sprays from the hands.
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/sound_table.h"
#include "stage/score.h"

using zarovek1::Heading;

void Boss_Zarovek1::AttackAimedVolleys() {
  struct Tuning {
    int rows, cycle, perRow;
    float speed, speedStep, spread;
  };
  static constexpr Tuning kTuning[5] = {
      {3, 90, 1, 2.0f, 0.15f, 0.0f}, {5, 80, 1, 1.85f, 0.15f, 0.0f}, {5, 60, 1, 1.2f, 0.4f, 0.0f},
      {5, 50, 1, 1.0f, 0.7f, 0.0f},  {5, 40, 3, 1.0f, 0.7f, 0.8f},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  // This follows age, not phaseTimer: the gesture comes at frame 1 of each cycle and the volley at
  // frame 20.
  const int c = age % k.cycle;
  if (c == 1) Gesture();
  if (c != 20) return;
  const float aim = AngleToPlayer(MuzzleX(), MuzzleY());
  // The rows share one aim and differ only in speed. On the easiest level that gives three shots
  // at 2.0, 2.15 and 2.3 along one line, and the hardest level adds side shots at ±0.8 rad.
  for (int i = 0; i < k.rows; ++i) {
    for (int j = 0; j < k.perRow; ++j) {
      const float angle = aim + (static_cast<float>(j) - static_cast<float>(k.perRow - 1) * 0.5f) * k.spread;
      const float speed = k.speed + static_cast<float>(i) * k.speedStep;
      CreateEShot(Heading(MuzzleX(), MuzzleY(), angle, speed, 214, 0));
    }
  }
  PlaySe(se::kEShot_Normal);
  attackCounter += 1;
}

void Boss_Zarovek1_Hand::AttackSprays(int u) {
  struct Tuning {
    int shots, period;
    float speed, turn;
    int shots2, period2;  // the second layer, none when shots2 is 0
    float speed2;
  };
  static constexpr Tuning kTuning[5] = {
      {2, 15, 1.5f, 0.01f, 0, 1, 0.0f},   {2, 10, 1.5f, 0.015f, 0, 1, 0.0f}, {3, 8, 1.35f, 0.025f, 0, 1, 0.0f},
      {3, 7, 1.35f, 0.03f, 2, 12, 2.4f}, {3, 7, 1.35f, 0.03f, 3, 8, 2.8f},
  };
  const Tuning& t = kTuning[DifficultyIndex()];
  // The count is the hand's counter plus u, so both layers fire at k = 1, 1 + period and so on.
  const int k = handCounter + u;
  const float fk = static_cast<float>(k);
  if (k % t.period == 1) {
    // The shots in a burst are evenly spaced and the pattern turns with k. On the easiest level
    // two opposite shots turn 0.01 rad a frame, giving a base of 0.16σ at k = 16.
    const float base = Sigma() * t.turn * fk;
    for (int j = 0; j < t.shots; ++j) {
      const float angle = static_cast<float>(j) * 6.28318f / static_cast<float>(t.shots) + base;
      CreateEShot(Heading(x, y, angle, t.speed, 301, 0));
    }
  }
  // Only the two hardest levels have this second layer, and it turns the other way at a fixed
  // 0.015 rad a frame.
  if (t.shots2 > 0 && k % t.period2 == 1) {
    const float base = -Sigma() * 0.015f * fk;  // turning the other way
    for (int j = 0; j < t.shots2; ++j) {
      const float angle = static_cast<float>(j) * 6.28318f / static_cast<float>(t.shots2) + base;
      CreateEShot(Heading(x, y, angle, t.speed2, 209, 0));
    }
  }
}
