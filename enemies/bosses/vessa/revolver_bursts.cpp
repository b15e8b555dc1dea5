// Vessa's first non-spell attack: the companion throws revolvers beside the
// ship, then a pair of the second kind on both sides of it.
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/enemy.h"
#include "frame/numeric.h"
#include "stage/eshot.h"
#include "stage/score.h"

namespace {
// Angle between the two revolvers of a pair, by difficulty.
constexpr float kPairGap[5] = {2.513272f, 2.1991129f, 1.884954f, 1.7278745f, 1.570795f};

void ThrowRevolver(float x, float y, std::int32_t graphic, std::int32_t pattern, float direction) {
  EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, graphic, pattern);
  p.f0 = direction;
  CreateEShot(p);
}
}  // namespace

void Boss_Vessa1::AttackRevolverBursts() {
  const int d = DifficultyIndex();
  const std::int32_t cycle = 500 - 30 * d;
  const std::int32_t fifth = cycle / 5;
  const std::int32_t m = phaseTimer % cycle;
  if (m % fifth != 8) return;
  const float cx = companion.x;
  const float cy = companion.y;
  // The offset beside the ship shrinks from burst to burst and starts again after nine.
  const float off = 360.0f - static_cast<float>(attackCounter % 9) * (1.4f * static_cast<float>(d) + 12.0f);
  switch (5 * m / cycle) {
    case 0:
      ThrowRevolver(cx, cy, 401, 29, Atan2f(ShipX() + off - cx, ShipY() - cy));
      ++attackCounter;
      break;
    case 1:
      ThrowRevolver(cx, cy, 401, 29, Atan2f(ShipX() - off - cx, ShipY() - cy));
      ++attackCounter;
      break;
    case 3: {
      const float aim = AngleToPlayer(cx, cy);
      ThrowRevolver(cx, cy, 402, 30, aim - kPairGap[d] / 2.0f);
      ThrowRevolver(cx, cy, 402, 30, aim + kPairGap[d] / 2.0f);
      break;
    }
    default:
      break;
  }
}
