// Card 6: the dropping body leaves waiting shots around it; the hands curl
// jittering spirals.
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/angles.h"

using zarovek1::DrawUnit;
using zarovek1::Heading;

// Every call adds one contact shot at the dropping body. Only on frames where phaseTimer is a
// multiple of k.period does it also add one waiting shot near the body, plus a sound timer given
// the same wait.
void Boss_Zarovek1::AttackRandomScatter() {
  struct Tuning {
    int period, delay, delayJitter;
    float radius, speed, speedJitter;
  };
  static constexpr Tuning kTuning[5] = {
      {20, 135, 0, 10.0f, 1.5f, 0.0f}, {15, 120, 2, 20.0f, 2.0f, 0.2f}, {10, 110, 10, 25.0f, 2.4f, 0.4f},
      {4, 120, 40, 30.0f, 3.0f, 0.8f}, {2, 90, 40, 40.0f, 3.5f, 1.0f},
  };
  // DifficultyIndex must stay within 0..4, because it indexes the five rows directly.
  const Tuning& k = kTuning[DifficultyIndex()];
  // The dropping body is dangerous to touch.
  EShotParam contact = EShotParam::Make(x, y - 86.0f + bodyOffset, 0.0f, 0.0f, 700, 4);
  contact.i0 = 2;
  CreateEShot(contact);
  // The contact shot above is made before this check, so it appears on every frame. For example,
  // at index 0 the period is 20, so a scattered shot comes every 20 frames.
  if (phaseTimer % k.period != 0) return;
  const float r1 = GetRandSigned();
  // The wait is the table delay shifted by a scaled signed draw. For example, at index 3 with r1 =
  // 0.5, the wait is 120 + TruncToInt(40 × 0.5) = 140 frames.
  const int wait = k.delay + TruncToInt(static_cast<float>(k.delayJitter) * r1);
  const float r2 = GetRandSigned();
  const float r3 = GetRandSigned();
  // The spawn point is moved off the body by up to k.radius in each axis, using the separate draws
  // r3 and r2.
  EShotParam p = EShotParam::Make(x + k.radius * r3, y - 70.0f + bodyOffset + k.radius * r2, 0.0f, 0.0f, 302, 18);
  p.i0 = 20;
  p.i1 = wait;
  const float r4 = GetRandSigned();
  p.f0 = k.speed + k.speedJitter * r4;
  CreateEShot(p);
  // Because it gets the same wait, the sound timer goes off when this shot's wait runs out.
  zarovek1::TurnSoundTimer(x, y, wait);
}

void Boss_Zarovek1_Hand::AttackJitterSpiral() {
  struct Tuning {
    int period;
    float speed, speedRange, turn, turnRange, curve, damping;
  };
  static constexpr Tuning kTuning[5] = {
      {18, 1.0f, 2.4f, 0.4712385f, 0.7853975f, 0.02f, 0.99f},
      {14, 1.0f, 2.4f, 0.0f, 1.256636f, 0.02f, 0.99f},
      {12, 1.2f, 2.8f, -0.314159f, 1.570795f, 0.032f, 0.985f},
      {10, 1.2f, 2.8f, -0.314159f, 1.570795f, 0.032f, 0.985f},
      {5, 1.2f, 2.8f, -0.314159f, 1.884954f, 0.032f, 0.985f},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int u = partTimer;
  if (u % k.period != 1) return;
  const float q1 = DrawUnit();
  const float speed = k.speed + k.speedRange * q1;
  const float r2 = GetRandSigned();
  // For example, with u = 19 and r2 = 0, theta = 5.7 radians.
  const float theta = (static_cast<float>(u) + r2) * 0.3f;
  const float q3 = DrawUnit();
  // q3 from DrawUnit scales turnRange on top of the base turn, and Sigma() multiplies that varying
  // part.
  const float turn = k.turn + q3 * k.turnRange * Sigma();
  const float r4 = GetRandSigned();
  // A nonzero side picks graphic 202; otherwise the graphic is 201.
  EShotParam p = Heading(x, y, theta, speed, side ? 202 : 201, 17);
  // The shot's turn gets a further small signed jitter of up to 0.1 × r4.
  p.f0 = turn + 0.1f * r4;
  p.f1 = k.curve;
  p.f2 = k.damping;
  CreateEShot(p);
}
