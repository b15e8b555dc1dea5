/*
 * Gives Vessa's bullet-spawning objects their behaviour: two revolvers, the shooter riding the
 * sideways lasers, a gathering orb that fires a slowing run, and the curving shooter. Each
 * behaviour reads a per-difficulty row chosen by DifficultyIndex. Bullets are spawned from Act or
 * from IsAlive. RateCount turns a fractional rate into a whole count per frame, so a rate below
 * one fires only on some frames. Several objects draw their random numbers every frame whether or
 * not they fire, which keeps the number of draws per frame fixed.
 */
#include "enemies/bosses/vessa/vessa_objects.h"

#include <algorithm>

#include "frame/angles.h"
#include "frame/image_cells.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/particle.h"
#include "stage/score.h"

// In this file `t` is the age IsAlive sees (one more than Act's age of the
// same frame) and `a` the age Act sees.

namespace {

// The asserts tie these images to the sheet cells the drawing expects, so a change to the cell
// table stops the build instead of drawing the wrong cell.
constexpr int kOrbImage = img::kEShotSecondFirst + 4;         // 247
constexpr int kCurverImage = img::kEShotSecondFirst + 5;      // 248
constexpr int kCurverOtherImage = img::kEShotSecondFirst + 7; // 250
static_assert(image_cells::kImageCells[kOrbImage].sheet == 4 && image_cells::kImageCells[kOrbImage].x == 0 &&
              image_cells::kImageCells[kOrbImage].y == 320 && image_cells::kImageCells[kOrbImage].width == 32);
static_assert(image_cells::kImageCells[kCurverImage].x == 32 && image_cells::kImageCells[kCurverImage].y == 320);
static_assert(image_cells::kImageCells[kCurverOtherImage].x == 96 &&
              image_cells::kImageCells[kCurverOtherImage].y == 320);
static_assert(image_cells::kImageCells[img::kFlash].sheet == 1 && image_cells::kImageCells[img::kFlash].x == 448 &&
              image_cells::kImageCells[img::kFlash].y == 384);

float Age(std::int32_t age) { return static_cast<float>(age); }

}  // namespace

std::int32_t RateCount(std::int32_t age, float rate) {
  return TruncToInt(Age(age) * rate) - TruncToInt(Age(age - 1) * rate);
}

// ---------------------------------------------------------------- revolvers

namespace {
// Spray of the first revolver: bullets per frame, the range of the random divisor of f2, the aim
// jitter, and the f2 terms that grow with age.
struct SprayTable {
  float rate;
  std::int32_t divisorRange;
  float aimJitter, growthPerAge, growthBase, growthJitter;
};
constexpr SprayTable kRev1Spray[5] = {
    {0.4f, 1, 0.628318f, 0.00005f, 0.02f, 0.1f},   {0.55f, 1, 0.628318f, 0.00005f, 0.02f, 0.1f},
    {0.7f, 2, 0.942477f, 0.00005f, 0.02f, 0.12f},  {1.3f, 2, 1.256636f, 0.00005f, 0.025f, 0.06f},
    {1.7f, 2, 1.256636f, 0.00006f, 0.03f, 0.08f},
};

struct FanTable {
  std::int32_t interval, perFan, fans;
  float speed;
};
constexpr FanTable kRev2Fans[5] = {
    {10, 3, 1, 3.0f}, {18, 3, 2, 2.8f}, {14, 5, 2, 3.2f}, {10, 5, 3, 3.0f}, {8, 7, 3, 3.6f},
};
// Ages 0..120 pass IsAlive, as long as the revolver is in the field.
constexpr std::int32_t kRevolverLife = 121;
}  // namespace

// Angle 0 points along +y, because vx takes the sine and vy the cosine: angle 0 at speed 8 gives
// (0, 8).
Vess1A1Rev1::Vess1A1Rev1(float x0, float y0, float angle, float speed) : Enemy(x0, y0, kKindVess1A1Rev) {
  hp = 1;
  shotProof = 1;
  vx = MulSin(speed, angle);
  vy = MulCos(speed, angle);
}

// This form uses speed 8 and makes one RandomUpTo draw whose result is dropped.
Vess1A1Rev1::Vess1A1Rev1(float x0, float y0, float angle) : Vess1A1Rev1(x0, y0, angle, 8.0f) {
  RandomUpTo(100);
}

void Vess1A1Rev1::Act() {
  const SprayTable& s = kRev1Spray[DifficultyIndex()];
  const std::int32_t a = age;
  const std::int32_t c = RateCount(a, s.rate);
  // Five draws every frame, whether or not anything is fired.
  const float r1 = GetRandSigned();
  const float r2 = GetRandSigned();
  const float r3 = GetRandSigned();
  const float r4 = GetRandSigned();
  // f2 is divided by the odd number 2k+1, so k = 1 gives a third of the growth.
  const std::int32_t k = RandomUpTo(s.divisorRange - 1);
  EShotParam p = EShotParam::Make(x + 20.0f * r2, y + 20.0f * r1, 0.0f, 0.0f, 107, 13);
  p.f0 = AngleToPlayer() + s.aimJitter * r3;
  p.f1 = 0.2f;
  // At level 0 and age 100, the part before jitter and division is −(0.00005·100 + 0.02) = −0.025.
  p.f2 = -(s.growthPerAge * Age(a) + s.growthBase) * (1.0f + s.growthJitter * r4) / static_cast<float>(2 * k + 1);
  p.i0 = 100;
  // The same parameters are sent c times, so the bullets of one frame share position, aim and f2.
  for (std::int32_t i = 0; i < c; ++i) CreateEShot(p);
}

bool Vess1A1Rev1::IsAlive() { return age < kRevolverLife && Character::IsInField(); }

void Vess1A1Rev2::Act() {
  const FanTable& f = kRev2Fans[DifficultyIndex()];
  // Fires only when age mod interval is 1 and the revolver is within 10 of the field.
  if (age % f.interval != 1 || !::IsInField(x, y, 10.0f)) return;
  for (std::int32_t k = 1; k <= f.fans; ++k) {
    for (std::int32_t j = 0; j < f.perFan; ++j) {
      Particle::InitAt(16, x, y, 0, nullptr);
      // The fan is one radian a bullet around straight down.
      const float angle = static_cast<float>(j) - static_cast<float>(f.perFan - 1) * 0.5f;
      // Fan k moves at speed/k: with 3 fans at 3.0, the fans run at 3.0, 1.5 and 1.0.
      FireBullet(x, y, angle, f.speed / static_cast<float>(k), 210);
    }
  }
}

// ---------------------------------------------------------------- Vess1S1Shot

namespace {
// Throw of the sideways shooter: bullets per frame, upward speed and its jitter, and the gravity
// and fall terms that u shifts.
struct ThrowTable {
  float rate, rise, riseJitter, gravityStep, gravityBase, fallStep, fallBase;
};
constexpr ThrowTable kS1Throw[5] = {
    {0.5f, 5.0f, 0.5f, 0.008f, 0.02f, 0.3f, 1.4f},   {0.65f, 4.5f, 1.0f, 0.008f, 0.022f, 0.35f, 1.5f},
    {0.4f, 4.5f, 1.0f, 0.008f, 0.025f, 0.4f, 1.65f}, {0.7f, 4.5f, 1.0f, 0.008f, 0.025f, 0.5f, 1.7f},
    {0.9f, 4.5f, 1.0f, 0.009f, 0.025f, 0.6f, 1.7f},
};
// Graphic by row on the harder levels; rows above 3 are clamped to the last entry.
constexpr std::int32_t kS1RowGraphic[4] = {107, 108, 109, 113};

struct RingPair {
  std::int32_t count;
  float speed, step;
};
// Level 0 uses the first pair and level 1 the second; the min keeps the index in range, and only
// these two levels burst.
constexpr RingPair kS1Rings[2] = {{12, 2.0f, 0.2f}, {20, 2.4f, 0.6f}};

// On the two easiest levels the shooter bursts at its edge instead of
// flying on.
bool BurstsAtEdge() { return DifficultyIndex() <= 1; }
}  // namespace

Vess1S1Shot::Vess1S1Shot(float x0, float y0, float vx0, bool movesLeft, std::int32_t rowIndex)
    : Enemy(x0, y0, kKindVess1S1Shot), leftward(movesLeft ? 1 : 0), row(rowIndex) {
  hp = 1;
  shotProof = 1;
  vx = vx0;
}

void Vess1S1Shot::Act() {
  // On levels 0 and 1 the shooter bursts once it passes the edge it is moving toward; exited then
  // makes IsAlive drop it.
  if (BurstsAtEdge() && ((x < 0.0f && leftward) || (x > 360.0f && !leftward))) {
    SpreadOnExit();
    exited = 1;
  }
  // Throws only while strictly inside the 360 by 450 field.
  if (x > 0.0f && x < 360.0f && y > 0.0f && y < 450.0f) Shoot();
}

void Vess1S1Shot::Shoot() {
  const int d = DifficultyIndex();
  const ThrowTable& s = kS1Throw[d];
  const std::int32_t c = RateCount(age, s.rate);
  const float r1 = GetRandSigned();
  const float r2 = GetRandSigned();
  // Levels 0 and 1 use graphic 107 for every row.
  const std::int32_t graphic = d <= 1 ? 107 : kS1RowGraphic[std::clamp<std::int32_t>(row, 0, 3)];
  for (std::int32_t i = 0; i < c; ++i) {
    // u shifts gravity and fall for each bullet: at level 0, u = 1 gives f1 0.028 and f2 1.7.
    const float u = static_cast<float>(RandomUpTo(4) + 1 - 2);
    // The negative vy starts each bullet upward at rise plus jitter.
    EShotParam p = EShotParam::Make(x + 6.0f * r2, y, 0.0f, -(s.riseJitter * r1 + s.rise), graphic, 31);
    p.f0 = 1.0f;
    p.f1 = u * s.gravityStep + s.gravityBase;
    p.f2 = u * s.fallStep + s.fallBase;
    CreateEShot(p);
  }
}

void Vess1S1Shot::SpreadOnExit() {
  const RingPair& ring = kS1Rings[std::min(DifficultyIndex(), 1)];
  // The second ring is slower by step: level 1 gives 20 bullets at 2.4 and 20 at 1.8.
  const float slower = ring.speed - ring.step;
  for (std::int32_t j = 0; j < ring.count; ++j)
    FireBullet(x, y, static_cast<float>(j) * 6.28318f / static_cast<float>(ring.count), ring.speed, 113);
  for (std::int32_t j = 0; j < ring.count; ++j)
    FireBullet(x, y, static_cast<float>(j) * 6.28318f / static_cast<float>(ring.count), slower, 107);
}

// On the easy levels only the burst ends the shooter, not leaving the field.
bool Vess1S1Shot::IsAlive() { return BurstsAtEdge() ? exited == 0 : Character::IsInField(); }

// ---------------------------------------------------------------- Vess1S3Shot

namespace {
struct RunTable {
  std::int32_t shots, interval;
};
// Per level, the number of shots in the run and the frames between them.
constexpr RunTable kS3Run[5] = {{5, 5}, {6, 6}, {7, 7}, {8, 7}, {10, 4}};
constexpr std::int32_t kGatherFrames = 120;
}  // namespace

Vess1S3Shot::Vess1S3Shot(float x0, float y0) : Enemy(x0, y0, kKindVess1S3Shot) {
  hp = 1;
  shotProof = 1;
}

bool Vess1S3Shot::IsAlive() {
  const int d = DifficultyIndex();
  const RunTable& run = kS3Run[d];
  const std::int32_t t = age;
  // Fired before the lifetime test: the last bullet leaves in the final frame.
  if (t > kGatherFrames && (t - kGatherFrames) % run.interval == 1)
    FireSlowing(x, y, AngleToPlayer(), 0.1f, -0.005f - 0.0005f * static_cast<float>(d), 180, 403);
  // At level 0, bullets leave at ages 121, 126, … 146, and the object lives while age ≤ 150.
  return t <= (run.shots + 1) * run.interval + kGatherFrames;
}

void Vess1S3Shot::Draw() {
  if (age > kGatherFrames) return;
  const float a = Age(age);
  SetBlendMode(1, std::min(255, age + 240));
  const float radius = (120.0f - a) * 0.5f;
  const int orb = g_imageTable[kOrbImage];
  for (int k = 0; k < 6; ++k) {
    const float angle = 0.05f * a + static_cast<float>(k) * 6.28318f / 6.0f;
    DrawImageRotated(TruncToInt(x + MulSin(radius, angle)), TruncToInt(y + MulCos(radius, angle)), 1.0,
                     Sinf(0.2f * a), orb, 1, 0);
  }
  if (age > 80) {
    SetBlendMode(2, 7 * age - 585);
    DrawImageRotated(TruncToInt(x), TruncToInt(y), (120.0f - a) * 0.2f, 0.0, g_imageTable[img::kFlash], 1, 0);
  }
  // The blend mode is reset so that later drawing is not affected.
  SetBlendMode(0, 255);
}

// ---------------------------------------------------------------- Vess1A3Shot

namespace {
struct VolleyTable {
  std::int32_t first, interval, volleys;
  float spread, speedBase, speedJitter, angleJitter;
};
constexpr VolleyTable kA3Volleys[5] = {
    {30, 5, 4, 1.0f, 2.1f, 0.4f, 0.5f},  {25, 7, 5, 0.9f, 2.4f, 0.5f, 0.7f}, {25, 8, 5, 0.8f, 2.6f, 0.7f, 0.85f},
    {23, 10, 5, 0.7f, 3.0f, 0.9f, 1.0f}, {21, 9, 6, 0.7f, 3.3f, 1.1f, 0.0f},
};
constexpr std::int32_t kCurveFrames = 20;
}  // namespace

Vess1A3Shot::Vess1A3Shot(float x0, float y0, float angle, bool turnOther)
    : Enemy(x0, y0, kKindVess1A3Shot), turnFlag(turnOther ? 1 : 0) {
  hp = 1;
  shotProof = 1;
  // Starts at speed 3 along the given angle.
  vx = MulSin(3.0f, angle);
  vy = MulCos(3.0f, angle);
}

void Vess1A3Shot::Act() {
  // For the first 20 frames it gains 0.5% speed a frame and turns 0.0314159·(level + 1.5) radians,
  // about 0.047 at level 0, in the sense turnFlag picks; after that it flies straight.
  if (age >= kCurveFrames) return;
  vx *= 1.005f;
  vy *= 1.005f;
  const float sigma = turnFlag ? -1.0f : 1.0f;
  RotateVector(vx, vy, sigma * 0.0314159f * (static_cast<float>(DifficultyIndex()) + 1.5f));
}

bool Vess1A3Shot::IsAlive() {
  const VolleyTable& v = kA3Volleys[DifficultyIndex()];
  const std::int32_t t = age;
  for (std::int32_t k = 0; k < v.volleys; ++k) {
    // Volley k fires at age first + k·interval + 1; level 0 gives ages 31, 36, 41 and 46.
    if (t - k * v.interval - v.first != 1) continue;
    if (k == 0) {
      const float r1 = GetRandSigned();
      volleySpeed = v.speedBase + v.speedJitter * r1;
      const float course = Atan2f(vx, vy);
      const float r2 = GetRandSigned();
      // The first volley fixes speed and direction, a quarter turn from the course at that moment
      // plus jitter; later volleys reuse them even though the course has changed.
      volleyAngle = course + 1.570795f + v.angleJitter * r2;
    }
    for (int j = 0; j < 2; ++j)
      FireBullet(x, y, volleyAngle + (static_cast<float>(j) - 0.5f) * v.spread, volleySpeed, turnFlag ? 403 : 404);
  }
  return Character::IsInField();
}

void Vess1A3Shot::Draw() {
  // The alpha starts at 100 and falls by 5 a frame, so the shooter is invisible from age 20.
  SetBlendMode(1, std::clamp((20 - age) * 5, 0, 255));
  DrawImageRotated(TruncToInt(x), TruncToInt(y), 1.0, MulSin(0.8f, 0.12f * Age(age)),
                   g_imageTable[turnFlag ? kCurverOtherImage : kCurverImage], 1, 0);
  SetBlendMode(0, 255);
}
