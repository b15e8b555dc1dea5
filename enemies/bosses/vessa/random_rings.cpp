// Vessa's spell card 11: a rain gathered near the two top corners, twin
// spokes from the boss and turning rings from the companion.
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "frame/angles.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"

namespace {
struct RainTable {
  float rate, angleJitter, speed, speedJitter, gravity, reach;
};
constexpr RainTable kRain[5] = {
    {0.1f, 0.0f, 2.4f, 0.8f, 0.002f, 90.0f},         {0.2f, 0.015707949f, 2.5f, 0.8f, 0.0024f, 105.0f},
    {0.35f, 0.031415898f, 2.7f, 0.8f, 0.003f, 110.0f}, {0.5f, 0.0628318f, 2.8f, 1.0f, 0.004f, 120.0f},
    {0.65f, 0.0628318f, 2.4f, 1.0f, 0.004f, 140.0f},
};

struct SpokeTable {
  float speed, acceleration, turn;
  std::int32_t interval;
};
constexpr SpokeTable kSpokes[5] = {
    {1.6f, 0.002f, 0.025f, 10}, {1.8f, 0.0025f, 0.027f, 8}, {1.9f, 0.0025f, 0.04f, 5},
    {2.0f, 0.0023f, 0.06f, 3},  {1.9f, 0.0025f, 0.08f, 2},
};

struct RingTable {
  float speed;
  std::int32_t rings, count;
  float turn;
  std::int32_t gap, turning, period;
};
constexpr RingTable kRings[5] = {
    {1.1f, 2, 16, 0.0047123851f, 0, 500, 160},  {1.2f, 2, 18, 0.005026544f, 0, 500, 140},
    {1.35f, 2, 24, 0.005654862f, 10, 480, 120}, {1.5f, 3, 24, 0.006911498f, 10, 420, 110},
    {1.7f, 3, 24, 0.008482293f, 10, 360, 100},
};

// One raindrop from the top edge; `fromRight` mirrors it about the centre.
// The three draws are made whether or not the bullet can be.
void RainDrop(const RainTable& k, bool fromRight) {
  const float u = static_cast<float>(RandomUpTo(100)) / 100.0f;
  const float r1 = GetRandSigned();
  const float r2 = GetRandSigned();
  const float across = k.reach * u * u * u;  // the cube gathers the drops near the corner
  const float angle = k.angleJitter * r1;
  const float speed = k.speed + k.speedJitter * r2;
  EShotParam p = EShotParam::Make(fromRight ? 360.0f - across : across, -30.0f, MulSin(speed, angle),
                                  MulCos(speed, angle), 202, 15);
  p.f0 = k.gravity;
  CreateEShot(p);
}
}  // namespace

void Boss_Vessa1::AttackRandomRings() {
  const int d = DifficultyIndex();

  const RainTable& rain = kRain[d];
  const std::int32_t drops = RateCount(age, rain.rate);
  for (std::int32_t i = 0; i < drops; ++i) {
    RainDrop(rain, false);
    RainDrop(rain, true);
  }

  const SpokeTable& spoke = kSpokes[d];
  angleA += spoke.turn;
  if (age % spoke.interval == 1) {
    for (const float sigma : {-1.0f, 1.0f}) {
      const float theta = sigma * angleA;
      EShotParam p =
          EShotParam::Make(x, y, MulSin(spoke.speed, theta), MulCos(spoke.speed, theta), 209, 10);
      p.f0 = spoke.speed;
      p.f1 = theta;
      p.f2 = spoke.acceleration;
      CreateEShot(p);
    }
  }

  const RingTable& ring = kRings[d];
  const std::int32_t m = phaseTimer % ring.period;
  for (std::int32_t g = 0; g < ring.rings; ++g) {
    if (m != 20 + g * ring.gap) continue;
    if (g == 0) ++attackCounter;
    const float phi = 3.14159f * GetRandSigned();
    // Rings of one period turn the same way; the next period's turn the other.
    const float turn = attackCounter % 2 == 0 ? ring.turn : -ring.turn;
    for (std::int32_t i = 0; i < ring.count; ++i) {
      const float angle = static_cast<float>(i) * 6.28318f / static_cast<float>(ring.count) + phi;
      EShotParam p = EShotParam::Make(companion.x, companion.y, MulSin(ring.speed, angle),
                                      MulCos(ring.speed, angle), 302, 6);
      p.f0 = turn;
      p.i0 = ring.turning;
      CreateEShot(p);
    }
    PlaySe(se::kEShot_Spread);
  }
}
