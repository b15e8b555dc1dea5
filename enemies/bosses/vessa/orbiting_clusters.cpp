#include <algorithm>

#include "enemies/bosses/vessa/boss_vessa1.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/scene_stage.h"

namespace {

// An arm's end that follows its centre at the given distance.
EShot* ArmEnd(float x, float y, float angle, float radius, float spin, const EShot* centre) {
  EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, 900, 35);
  p.f0 = angle;
  p.f1 = radius;
  p.f2 = spin;
  p.i2 = EShotRef(centre);
  return CreateEShot(p);
}

// An end whose laser was never made must not wait on it.
void Release(EShot* end) {
  if (end != nullptr) end->pattern = 40;
}

}  // namespace

// Every P frames three laser arms of the orbit's length about a resting
// centre that then drifts off; they spin one way and then the other, faster
// as the life runs out.
void Boss_Vessa1::AttackOrbitingClusters() {
  struct Tuning {
    int period;
    float spin, centreSpeed;
  };
  static constexpr Tuning kTuning[5] = {
      {600, 0.0069813109f, 0.4333333f}, {500, 0.0076159756f, 0.4866667f}, {450, 0.0083775735f, 0.5333333f},
      {400, 0.0093084145f, 0.6f},       {350, 0.010471967f, 0.6333333f},
  };
  static constexpr int kArmKinds[3] = {17, 18, 16};
  const Tuning& k = kTuning[DifficultyIndex()];
  const int t = phaseTimer;
  const float life = 0.8f * static_cast<float>(hp) / static_cast<float>(maxHp);
  const float delta = MulSin(1.8f - life, static_cast<float>(t) * 6.28318f / static_cast<float>(2 * k.period)) * k.spin;
  if (t % k.period == k.period / 2) {
    for (int arm = 0; arm < 3; ++arm) {
      EShotParam c = EShotParam::Make(x, y, 0.0f, 0.0f, 902, 38);
      c.f0 = k.centreSpeed;
      c.i0 = 60;
      EShot* centre = CreateEShot(c);
      if (centre == nullptr) return;
      const float r = orbitRadius;
      const float angle = angleA + static_cast<float>(arm) * 2.0943933f;
      EShot* outer = ArmEnd(x + MulSin(r, angleA), y + MulCos(r, angleA), angle, r, delta, centre);
      if (outer == nullptr) return;
      EShot* inner = ArmEnd(x, y, angle, 0.0f, delta, centre);
      if (inner == nullptr) {
        Release(outer);
        return;
      }
      if (new (CurrentStage->laserPool) Laser(outer, inner, kArmKinds[arm]) == nullptr) {
        Release(outer);
        Release(inner);
      }
      PlaySe(se::kLaser2);
    }
  }
  angleA += delta;
}
