// Non-spell 4: fast aimed shots from the body; the circling hands fire up and down.
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/sound_table.h"
#include "stage/score.h"

using zarovek1::Heading;

// Each cycle, the gesture starts at phase frame 1 and the shot fires 14 frames later, so on the
// easiest level shots come at phaseTimer 15, 47, 79 and so on.
void Boss_Zarovek1::AttackAimedShots() {
  static constexpr int kCycle[5] = {32, 28, 24, 20, 16};
  static constexpr float kSpeed[5] = {3.6f, 4.2f, 4.8f, 5.7f, 7.0f};
  const int d = DifficultyIndex();
  const int c = phaseTimer % kCycle[d];
  if (c == 1) Gesture();
  if (c != 15) return;
  CreateEShot(Heading(MuzzleX(), MuzzleY(), AngleToPlayer(MuzzleX(), MuzzleY()), kSpeed[d], 501, 0));
  PlaySe(se::kEShot_Burst);
}

void Boss_Zarovek1_Hand::AttackVolleys() {
  struct Tuning {
    int shots, period;
    float speed;
  };
  static constexpr Tuning kTuning[5] = {{1, 20, 2.4f}, {1, 15, 2.8f}, {1, 19, 3.2f}, {1, 11, 3.8f}, {2, 12, 1.4f}};
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  // The hand fires once per period of partTimer, each time shooting straight up and straight down;
  // the hardest level shoots two each way, at speeds 1.4 and 2.8.
  if (partTimer % k.period != 1) return;
  const float fromY = y - 70.0f;
  for (int i = 1; i <= k.shots; ++i) {
    const float speed = static_cast<float>(i) * k.speed;
    // On the middle two levels the upward shot uses kind 214, with 213 in i0.
    if (d == 2 || d == 3) {
      // Comes back down from the top edge.
      EShotParam up = EShotParam::Make(x, fromY, 0.0f, -speed, 214, 22);
      up.i0 = 213;
      CreateEShot(up);
    } else {
      CreateEShot(EShotParam::Make(x, fromY, 0.0f, -speed, 213, 0));
    }
    CreateEShot(EShotParam::Make(x, fromY, 0.0f, speed, 213, 0));
  }
}
