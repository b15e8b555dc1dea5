/*
 * Four small enemies that bosses release: a wrapping bird that fires aimed fans, an invisible
 * emitter of charge particles, an invisible emitter of bullet rings, and an invisible sweeper that
 * drops delayed spinning bullets. Each reads its row from a five-row table by DifficultyIndex. The
 * bird fires from Act; the two emitters do their work from IsAlive, before the age limit ends
 * them. Every GetRandSigned draw is made in a fixed order, because that order decides the shared
 * random sequence.
 */
#include "enemies/bosses/attack_objects.h"

#include "enemies/bosses/boss.h"
#include "frame/angles.h"
#include "frame/image_cells.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

// In this file `t` is the age IsAlive sees (one more than Act's age of the
// same frame) and `a` the age Act sees.

namespace {

// The bird wears the four-frame look of the second stage's item fairy.
constexpr int kZarBirdFirst = img::kCarrierFirst + 4;  // 4 x 48 x 48, sheet 4 (192, 288)
// The bird's frame cells are checked at compile time, so a change to the cell table fails the
// build instead of drawing the wrong picture.
static_assert(image_cells::kImageCells[kZarBirdFirst].sheet == 4 &&
              image_cells::kImageCells[kZarBirdFirst].x == 192 &&
              image_cells::kImageCells[kZarBirdFirst].y == 288 &&
              image_cells::kImageCells[kZarBirdFirst + 3].x == 336 &&
              image_cells::kImageCells[kZarBirdFirst].width == 48);

}  // namespace

// ---------------------------------------------------------------- ZarBird

namespace {
// period is the cycle length in frames, count the shots per volley, speed the first shot's speed,
// speedStep the change per later shot, and angleStep the fan spacing in radians.
struct ZarBirdVolley {
  std::int32_t period, count;
  float speed, speedStep, angleStep;
};
// Row 2, for example, fires 3 shots at c = 1, 9 and 17 of every 60-frame cycle.
constexpr ZarBirdVolley kZarBirdVolley[5] = {
    {90, 1, 2.4f, -0.5f, 0.005f}, {80, 2, 2.7f, -0.3f, 0.01f}, {60, 3, 2.8f, -0.3f, 0.02f},
    {90, 4, 3.6f, -0.3f, 0.03f},  {90, 6, 3.6f, -0.2f, 0.05f},
};
}  // namespace

ZarBird::Draws ZarBird::Draws::Make() {
  Draws d;
  d.height = GetRandSigned();
  d.clock = RandomUpTo(5);
  d.speed = GetRandSigned();
  return d;
}

ZarBird::ZarBird(bool enterFromLeft) : ZarBird(enterFromLeft, Draws::Make()) {}

// The bird starts at x -100 whichever side it enters from. A right-entering bird moves left, is
// already past -80, and so its first IsAlive wraps it to the right side.
ZarBird::ZarBird(bool enterFromLeft, const Draws& draws) : Enemy(-100.0f, 0.0f, kKindZarBird) {
  hp = 1;
  shotProof = 1;
  y = 80.0f + 40.0f * draws.height;
  clockOffset = draws.clock;
  fromLeft = enterFromLeft ? 1 : 0;
  // The speed is 2 ± 1.2 times the draw, signed by the side; for example, a left entry with a draw
  // of 0.5 gives vx 2.6.
  vx = enterFromLeft ? 1.2f * draws.speed + 2.0f : 1.2f * draws.speed - 2.0f;
}

ZarBird* ReleaseZarBird(bool enterFromLeft) {
  const ZarBird::Draws draws = ZarBird::Draws::Make();
  return new (EnemyPool()) ZarBird(enterFromLeft, draws);
}

void ZarBird::Act() {
  const int d = DifficultyIndex();
  const float m = static_cast<float>(4 * (5 - d));
  // The field margin m is 20 at difficulty 0 and 4 at difficulty 4. The lower y limit grows from
  // 330 to 410, and shots also need the player at least 80 away.
  if (x > m && x < 360.0f - m && y > m && y < 450.0f - m && y < static_cast<float>(330 + 20 * d) &&
      DistanceToPlayer(x, y) >= 80.0f)
    Shoot();
}

void ZarBird::Shoot() {
  const ZarBirdVolley& v = kZarBirdVolley[DifficultyIndex()];
  // clockOffset staggers the birds, so birds of the same age fire at different points of the
  // cycle.
  const std::int32_t c = (clockOffset + age) % v.period;
  // Shot i of a volley belongs to c = 1 + 8i.
  if (c < 1 || (c - 1) % 8 != 0) return;
  const std::int32_t i = (c - 1) / 8;
  if (i >= v.count) return;
  // The side is picked at the first shot of a volley, or at any shot after a wrap has cleared
  // directionFixed.
  if (i == 0 || !directionFixed) {
    directionFixed = 1;
    sweep = ShipX() < x ? 1 : 0;
  }
  const float sigma = sweep ? 1.0f : -1.0f;
  const float angle =
      AngleToPlayer() + (static_cast<float>(i) - static_cast<float>(v.count - 1) * 0.5f) * v.angleStep * sigma;
  // speedStep is negative, so later shots are slower: on row 4 they go 3.6, 3.4, and so on down to
  // 2.6.
  FireBullet(x, y, angle, v.speed + static_cast<float>(i) * v.speedStep, 204);
}

bool ZarBird::IsAlive() {
  const bool wrap = fromLeft ? x > 440.0f : x < -80.0f;
  if (wrap) {
    // On a wrap the draws are x, then speed, then height, an order different from the
    // constructor's.
    const float r1 = GetRandSigned();
    x = (fromLeft ? -100.0f : 460.0f) + 40.0f * r1;
    const float r2 = GetRandSigned();
    vx = fromLeft ? 1.2f * r2 + 2.0f : 1.2f * r2 - 2.0f;
    const float r3 = GetRandSigned();
    y = 80.0f + 40.0f * r3;
    directionFixed = 0;
  }
  return true;
}

void ZarBird::Draw() { DrawFairyFrames(*this, kZarBirdFirst); }

// ---------------------------------------------------------------- Tess_Charge

namespace {
// IsAlive keeps the emitter for ages 0..70.
constexpr std::int32_t kChargeLife = 71;
}

Tess_Charge::Tess_Charge(Boss* ownerBoss) : Enemy(-100.0f, -100.0f, kKindTessCharge) {
  hp = 10;
  shotProof = 1;
  damageProof = 1;
  owner = HandleOf(ownerBoss);
}

bool Tess_Charge::IsAlive() {
  EmitParticles();
  return age < kChargeLife;
}

void Tess_Charge::EmitParticles() {
  const std::int32_t t = age;
  // The boss is resolved from its handle every frame; this gives nullptr when there is no stage or
  // the handle no longer resolves.
  const Boss* boss = CurrentStage ? ResolveTask<Boss>(CurrentStage->bossPool, owner) : nullptr;
  // Particle 33 is made at t = 2, 5, …, 38 (13 of them, with step argument 0..12), and particle 34
  // at t = 2, 7, 12, 17, 22.
  if (t < 40 && t % 3 == 2) Particle::InitAt(33, -100.0f, -100.0f, t / 3, boss);
  if (t < 25 && t % 5 == 2) Particle::InitAt(34, -100.0f, -100.0f, t / 5, boss);
}

// ---------------------------------------------------------------- Tess_Burst

namespace {
// bound is the age limit for firing, interval the frames between rings, count the bullets per
// ring, and jitter the scale of each bullet's random angle.
struct BurstTable {
  std::int32_t bound, interval, count;
  float jitter;
  float speedBase, speedAdd;  // the speed is their sum, taken in single precision
};
// On row 3, rings fire at t = 1, 4, …, 19: seven rings of 4 bullets at speed 2.0.
constexpr BurstTable kTessBurst[5] = {
    {13, 4, 3, 0.12f, 1.2f, 0.02f}, {17, 4, 3, 0.12f, 1.2f, 0.02f}, {17, 3, 3, 0.2f, 1.2f, 0.02f},
    {22, 3, 4, 0.2f, 1.5f, 0.5f},   {22, 2, 3, 0.3f, 1.8f, 0.24f},
};
constexpr std::int32_t kBurstLife = 41;
}  // namespace

Tess_Burst::Tess_Burst(float x0, float y0) : Enemy(x0, y0, kKindTessBurst) {
  hp = 10;
  shotProof = 1;
  damageProof = 1;
  baseAngle = 3.14159f * GetRandSigned();
}

bool Tess_Burst::IsAlive() {
  Shoot();
  return age < kBurstLife;
}

void Tess_Burst::Shoot() {
  const BurstTable& b = kTessBurst[DifficultyIndex()];
  const std::int32_t t = age;
  if (t >= b.bound || t % b.interval != 1) return;
  const float speed = b.speedBase + b.speedAdd;
  for (std::int32_t j = 0; j < b.count; ++j) {
    const float r = GetRandSigned();
    // The ring turns 0.2 rad per frame of age, its bullets sit 2π/count apart, and one draw is
    // made per bullet.
    const float angle = 0.2f * static_cast<float>(t) + baseAngle +
                        static_cast<float>(j) * 6.28318f / static_cast<float>(b.count) + b.jitter * r;
    FireBullet(x, y, angle, speed, 204);
  }
}

// ---------------------------------------------------------------- Qil_Atk1

namespace {
// speed and spin belong to the sweeper; interval sets its shot spacing, and accel and delay go
// into each bullet's parameters.
struct SweepTable {
  float speed, spin;
  std::int32_t interval;
  float accel;
  std::int32_t delay;
};
constexpr SweepTable kQilAtk1[5] = {
    {5.0f, 0.2f, 10, 0.01f, 55},  {5.5f, 0.22f, 8, 0.011f, 50}, {6.0f, 0.22f, 7, 0.015f, 50},
    {7.5f, 0.25f, 5, 0.017f, 40}, {9.0f, 0.25f, 3, 0.0195f, 40},
};
}  // namespace

Qil_Atk1::Qil_Atk1(float x0, float y0, std::int32_t edge) : Enemy(x0, y0, kKindQilAtk1) {
  hp = 1;
  shotProof = 1;
  damageProof = 1;
  side = edge;
  spinAngle = 3.14159f * GetRandSigned();
  const float s = kQilAtk1[DifficultyIndex()].speed;
  // An edge outside 1..4 sets no velocity here.
  switch (side) {
    case 1: vx = s; break;
    case 2: vx = -s; break;
    case 3: vy = s; break;
    case 4: vy = -s; break;
    default: break;
  }
}

void Qil_Atk1::Act() {
  // The spin advances before Shoot, so even the first shot uses the turned angle.
  spinAngle += kQilAtk1[DifficultyIndex()].spin;
  Shoot();
}

void Qil_Atk1::Shoot() {
  const int d = DifficultyIndex();
  const SweepTable& s = kQilAtk1[d];
  // It fires when age % interval is 1 and the player is farther than 80 at difficulty 0, down to
  // 48 at difficulty 4.
  if (age % s.interval != 1 || !(DistanceToPlayer(x, y) > static_cast<float>(8 * (10 - d)))) return;
  EShotParam p =
      EShotParam::Make(x, y, MulSin(0.1f, spinAngle), MulCos(0.1f, spinAngle), side == 1 || side == 2 ? 114 : 113, 12);
  p.f0 = 0.01f;
  p.f1 = spinAngle;
  p.f2 = s.accel;
  p.i0 = s.delay;
  p.i1 = 100;
  CreateEShot(p);
}

bool Qil_Atk1::IsAlive() { return ::IsInField(x, y, -10.0f); }
