// Vessa's spell card 12: fans that open, stop and close on the aim line,
// gathering shooters, a burst ring from the boss and the companion's stream.
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "frame/angles.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {
// Per difficulty: fans on each side of the aim line, bullets per fan, the first fan's angle off
// the line and the step between fans, the final speed and its per-bullet change, and reachStep,
// which stretches each bullet's stopping distance.
struct FanTable {
  std::int32_t fansPerSide, perFan;
  float angle, step, finalSpeed, finalSpeedStep;
  std::int32_t reachStep;
};
constexpr FanTable kFans[5] = {
    {1, 5, 0.9f, 0.0f, 1.2f, -0.1f, 2},   {2, 5, 0.95f, 0.03f, 1.2f, -0.05f, 1},
    {2, 6, 1.0f, 0.03f, 1.35f, 0.0f, 0},  {2, 6, 1.1f, 0.05f, 1.5f, 0.02f, -1},
    {2, 7, 1.2f, 0.08f, 1.8f, 0.05f, -2},
};

struct GatherTable {
  std::int32_t period, shooters, spacing;
};
constexpr GatherTable kGather[5] = {{500, 3, 100}, {420, 3, 80}, {420, 4, 60}, {400, 5, 45}, {400, 9, 30}};

struct StreamTable {
  float turn, spread, speed, speedJitter, rate;
};
constexpr StreamTable kStream[5] = {
    {0.04188787f, 3.769908f, 1.6f, 0.2f, 0.4f},     {0.04188787f, 3.6128285f, 1.8f, 0.3f, 0.7f},
    {0.04188787f, 3.455749f, 2.0f, 0.5f, 1.05f},    {-0.04188787f, 3.2986696f, 2.2f, 0.7f, 1.4f},
    {-0.04188787f, 3.14159f, 2.5f, 1.0f, 1.7f},
};
}  // namespace

void Boss_Vessa1::AttackCompanionRings() {
  const int d = DifficultyIndex();
  const std::int32_t t = phaseTimer;

  // Fans open at t = 70, 310, 550 and so on, each bullet with its own speed and stopping point.
  if (t % 240 == 70) {
    const FanTable& f = kFans[d];
    PlaySe(se::kEShot_Spread2);
    const float alpha = AngleToPlayer(x, y);
    for (const float sigma : {-1.0f, 1.0f}) {
      for (std::int32_t j = 0; j < f.fansPerSide; ++j) {
        for (std::int32_t k = 1; k <= f.perFan; ++k) {
          const float theta = sigma * (f.angle + static_cast<float>(j) * f.step) + alpha;
          // Bullet k stops on the aim line at (58 + reachStep·k)·k from the boss: on difficulty 0
          // the fifth bullet stops at 68·5 = 340, and on difficulty 4 the seventh at 44·7 = 308.
          const float rho = static_cast<float>((58 + f.reachStep * k) * k);
          const float speed = 0.6f * static_cast<float>(k);
          EShotParam p = EShotParam::Make(x, y, MulSin(speed, theta), MulCos(speed, theta), 406, 19);
          p.f0 = f.finalSpeed + f.finalSpeedStep * static_cast<float>(k);
          p.f1 = x + MulSin(rho, alpha);
          p.f2 = y + MulCos(rho, alpha);
          p.i0 = 21;
          p.i1 = 120;
          CreateEShot(p);
        }
      }
    }
  }

  const GatherTable& g = kGather[d];
  for (std::int32_t i = 0; i < g.shooters; ++i) {
    // Shooter i comes at age % period == 10 + i·spacing. On difficulty 4 that is ages 10, 40, …
    // 250 of each 400-frame period, nine in all.
    if (age % g.period != 10 + i * g.spacing) continue;
    PlaySe(se::kEShot_Move);
    // The place is drawn only for a shooter that gets its node.
    if (!EnemyPoolHasRoom()) continue;
    const float r1 = GetRandSigned();
    const float r2 = GetRandSigned();
    new (CurrentStage->enemyPool)
        Vess1S3Shot(180.0f + 120.0f * r2, 240.0f + static_cast<float>(15 * (d + 8)) * r1);
  }

  // A ring of 3d + 6 bullets (6 to 18) fired once per gather period, one bullet on the aim line.
  if (age % g.period == 1) {
    PlaySe(se::kEShot_Burst);
    const std::int32_t n = 3 * d + 6;
    const float aim = AngleToPlayer(x, y);
    const float speed = 2.0f + 0.2f * static_cast<float>(d);
    for (std::int32_t i = 0; i < n; ++i)
      FireBullet(x, y, static_cast<float>(i) * 6.28318f / static_cast<float>(n) + aim, speed, 403);
  }

  const StreamTable& s = kStream[d];
  // The stream's centre turns 0.0419 radians a frame, one way on levels 0–2 and the other on 3–4.
  // Its average rate is 0.4 to 1.7 bullets a frame, each spread up to the table's spread either
  // side.
  angleA += s.turn;
  // This strand counts the frame ahead: trunc((age + 1)·r) − trunc(age·r).
  const std::int32_t c = RateCount(age + 1, s.rate);
  for (std::int32_t i = 0; i < c; ++i) {
    const float r1 = GetRandSigned();
    const float r2 = GetRandSigned();
    const std::int32_t colour = RandomUpTo(1);
    FireBullet(companion.x, companion.y, angleA + s.spread * r1, s.speed + s.speedJitter * r2,
               colour == 1 ? 202 : 107);
  }
}
