/*
 * Runs the second stage's small enemies, each reading its numbers from a five-row table indexed by
 * DifficultyIndex(). Most fire when their age, sometimes offset by a random phase, hits a slot
 * inside a period, so one table row fixes both the timing and the shape of a volley. Skull1 homes
 * on the ship until its fuse starts; its IsAlive then places a Skull1_Explode in the enemy pool
 * and ends the skull, and that invisible burst fires its rings within its first frames. Book2
 * reuses Book1's opening, closing and drawing steps with its own salvo and pictures.
 */
#include "enemies/stage2_enemies.h"

#include <cmath>

#include "frame/angles.h"
#include "frame/image_cells.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

// Ages in this file are the age Act sees: 0 in an enemy's first frame. As
// with the first stage's enemies, a state change inside Act runs the new
// state's step in that same Act.

namespace {

using image_cells::CellIs;

constexpr int kElfGlow = img::kSparkFirst;             // 32 x 32, sheet 1 (128, 384)
constexpr int kElf2First = img::kSmallEnemyFirst + 12;  // 2 x 32 x 32, sheet 4 (0, 96)
constexpr int kArrowElf3First = img::kArcherFirst + 2;  // 2 x 48 x 48, sheet 4 (96, 240)
constexpr int kSkull = img::kExploder;                  // 48 x 48, sheet 2 (1184, 384)
constexpr int kBook2Glow = img::kBookFirst + 3;         // 64 x 64, sheet 2 (0, 448)
constexpr int kBook2Closed = img::kBookFirst + 4;
constexpr int kBook2Open2 = img::kBookFirst + 5;
// Each assertion ties an index above to the sheet, position and size noted beside it, so an
// image-table change that moves one of these pictures stops the build.
static_assert(CellIs(kElfGlow, 1, 128, 384, 32, 32));
static_assert(CellIs(kElf2First, 4, 0, 96, 32, 32) && CellIs(kElf2First + 1, 4, 32, 96, 32, 32));
static_assert(CellIs(kItemElf2First, 4, 192, 288, 48, 48) && CellIs(kItemElf2First + 3, 4, 336, 288, 48, 48));
static_assert(CellIs(kArrowElf3First, 4, 96, 240, 48, 48) && CellIs(kArrowElf3First + 1, 4, 144, 240, 48, 48));
static_assert(CellIs(kSkull, 2, 1184, 384, 48, 48));
static_assert(CellIs(kBook2Glow, 2, 0, 448, 64, 64) && CellIs(kBook2Closed, 2, 64, 448, 64, 64) &&
              CellIs(kBook2Open2, 2, 128, 448, 64, 64));

// Image turns an image-table index into the handle stored for it; Px cuts a float coordinate to
// whole pixels through TruncToInt.
int Image(int index) { return g_imageTable[index]; }
int Px(float v) { return TruncToInt(v); }

}  // namespace

// ---------------------------------------------------------------- Elf2

namespace {
// One row per difficulty: bullets per fan, frames between fans, angle step between neighbours,
// bullet graphic and the change value handed to FireSlowing.
struct Elf2Fan {
  std::int32_t count, period;
  float spread;
  std::int32_t graphic;
  float change;
};
constexpr Elf2Fan kElf2Fan[5] = {
    {3, 120, 0.02f, 101, 0.8f}, {4, 100, 0.025f, 101, 0.8f}, {6, 90, 0.02f, 101, 0.8f},
    {6, 90, 0.024f, 107, 0.83f}, {7, 80, 0.026f, 107, 0.85f},
};
constexpr Elf2Fan kElf2RevengeFan[5] = {
    {5, 100, 0.04f, 107, 0.8f}, {5, 80, 0.05f, 107, 0.8f},  {5, 80, 0.07f, 107, 0.8f},
    {5, 70, 0.08f, 113, 0.8f},  {7, 60, 0.07f, 113, 0.83f},
};
struct Elf2Death {
  std::int32_t count;
  float spread, speedUp;
  std::int32_t frames, graphic;
};
// The first row has a count of 0, so on the lowest difficulty OnKilled fires nothing.
constexpr Elf2Death kElf2Death[5] = {
    {0, 0.0f, 0.0f, 0, 0},           {1, 0.0f, 0.02f, 80, 120},  {1, 0.0f, 0.02f, 80, 501},
    {3, 1.570795f, 0.02f, 100, 501}, {3, 0.4f, 0.024f, 100, 501},
};
}  // namespace

Elf2::Elf2(float x0, float y0, float courseParam, bool withRevenge)
    : Enemy(x0, y0, withRevenge ? kKindElf2Revenge : kKindElf2) {
  hp = withRevenge ? 500 : 320;
  // The random phase shifts the firing slot in Shoot, so fairies started in the same frame need
  // not fire together.
  phase = RandomUpTo(20);
  course = TruncToInt(courseParam);
  revenge = withRevenge ? 1 : 0;
  // Courses 0 and 1 cross right and left, 2 goes down; any other course sets no velocity here, and
  // Act never changes the velocity.
  switch (course) {
    case 0: vx = 1.5f; break;
    case 1: vx = -1.5f; break;
    case 2: vy = 1.5f; break;
    default: break;
  }
}

void Elf2::Act() {
  // Unlike Elf1 it also fires when the ship comes close.
  if ((x > 20.0f && x < 340.0f && y > 20.0f && y < 430.0f) || DistanceToPlayer(x, y) <= 48.0f) Shoot();
}

void Elf2::Shoot() {
  const Elf2Fan& f = (revenge ? kElf2RevengeFan : kElf2Fan)[DifficultyIndex()];
  // A fan leaves only when (phase + age) % period is 10: with phase 5 on the lowest row (period
  // 120) that is ages 5, 125, 245.
  if ((phase + age) % f.period != 10) return;
  const float aim = AngleToPlayer();
  for (std::int32_t i = 0; i < f.count; ++i)
    FireSlowing(x, y, aim + FanStep(i, f.count) * f.spread, 8.0f, f.change, 8, f.graphic);
}

void Elf2::OnKilled() {
  const Elf2Death& death = kElf2Death[DifficultyIndex()];
  const float aim = AngleToPlayer();
  for (std::int32_t i = 0; i < death.count; ++i) {
    // They start almost at rest along the aim and speed up.
    EShotParam p = EShotParam::Make(x, y, MulSin(0.01f, aim), MulCos(0.01f, aim), death.graphic, 13);
    // The fanned direction goes to f0, while the starting velocity above only points along the aim
    // at the 0.01 that f1 repeats.
    p.f0 = aim + FanStep(i, death.count) * death.spread;
    p.f1 = 0.01f;
    p.f2 = -death.speedUp;
    p.i0 = death.frames;
    CreateEShot(p);
  }
}

void Elf2::Draw() {
  const int sx = Px(x) + 5;
  const int sy = Px(y) + 5;
  // The glow is drawn under blend mode 2, larger (1.6 against 1.2) and spinning the other way for
  // the revenge fairy; mode 0 is restored before the body.
  SetBlendMode(2, 255);
  if (revenge)
    DrawImageRotated(sx, sy, 1.6, -0.05 * age, Image(kElfGlow), 1, 0);
  else
    DrawImageRotated(sx, sy, 1.2, 0.05 * age, Image(kElfGlow), 1, 0);
  SetBlendMode(0, 255);
  // Two pictures alternate every two frames; a fairy moving left is drawn mirrored, one pixel
  // further left.
  const int image = Image(kElf2First + (age / 2) % 2);
  if (vx >= 0.0f)
    DrawImage(sx - 15, sy - 15, image, 1);
  else
    DrawImageMirrored(sx - 16, sy - 15, image, 1);
}

// ---------------------------------------------------------------- ItemElf2

namespace {
// Per difficulty: frames between sweeps, shots per sweep, angle step between them and the speed
// change from one shot to the next.
struct ItemElf2Sweep {
  std::int32_t period, count;
  float spread, speedStep;
};
constexpr ItemElf2Sweep kItemElf2Sweep[5] = {
    {120, 2, 0.005f, -0.5f}, {80, 3, 0.005f, -0.5f}, {60, 3, 0.02f, -0.5f},
    {54, 4, 0.03f, -0.3f},   {50, 5, 0.05f, -0.2f},
};
constexpr float kItemElf2Turn = 0.0047123851f;
}  // namespace

ItemElf2::ItemElf2(float x0, float y0, std::int32_t courseParam) : Enemy(x0, y0, kKindItemElf2) {
  hp = 60;
  course = courseParam;
  phase = 40 + RandomUpTo(25);
  // Courses 0 to 3 start diagonally, 3.5 sideways and 2 up or down; other courses set no velocity.
  switch (course) {
    case 0: vx = 3.5f, vy = -2.0f; break;
    case 1: vx = -3.5f, vy = -2.0f; break;
    case 2: vx = 3.5f, vy = 2.0f; break;
    case 3: vx = -3.5f, vy = 2.0f; break;
    default: break;
  }
}

void ItemElf2::Act() {
  // Courses 0 and 1, and likewise 2 and 3, are left-right mirrors, so the partners of each pair
  // bend in opposite senses.
  if (course == 0 || course == 3) RotateVector(vx, vy, kItemElf2Turn);
  if (course == 1 || course == 2) RotateVector(vx, vy, -kItemElf2Turn);
  const int d = DifficultyIndex();
  // The margin shrinks and the bottom line drops with difficulty: d = 0 gives a 20-pixel margin
  // and y below 330, d = 4 a 4-pixel margin and y below 410.
  const float m = static_cast<float>(4 * (5 - d));
  if (x > m && x < 360.0f - m && y > m && y < 450.0f - m && y < static_cast<float>(330 + 20 * d) &&
      DistanceToPlayer(x, y) >= 80.0f)
    Shoot();
}

void ItemElf2::Shoot() {
  const ItemElf2Sweep& s = kItemElf2Sweep[DifficultyIndex()];
  // Shot i of a sweep leaves at t = 1 + 5i: on row 2 (period 60, three shots) at t = 1, 6 and 11,
  // with speeds 3.6, 3.1 and 2.6.
  const std::int32_t t = (phase + age) % s.period;
  for (std::int32_t i = 0; i < s.count; ++i) {
    if (t != 1 + 5 * i) continue;
    // The side is taken at the first shot and kept for the sweep; sweepSideSet also lets a fairy
    // whose first fired shot is a later one, because the sweep began outside the firing window,
    // pick a side then.
    if (i == 0 || !sweepSideSet) {
      sweepSide = ShipX() < x ? 1 : 0;
      sweepSideSet = 1;
    }
    const float sign = sweepSide ? 1.0f : -1.0f;
    Enemy::Shoot(3.6f + static_cast<float>(i) * s.speedStep, AngleToPlayer() + sign * FanStep(i, s.count) * s.spread,
                 204);
  }
}

void ItemElf2::OnKilled() {
  const int d = DifficultyIndex();
  const float aim = AngleToPlayer();
  if (d == 3) {
    Enemy::Shoot(1.5f, aim, 108);
  } else if (d == 4) {
    for (float offset : {-0.05f, 0.05f}) FireSlowing(x, y, aim + offset, 7.5f, 0.2f, 30, 108);
  }
}

void ItemElf2::Draw() { DrawFairyFrames(*this, kItemElf2First); }

// ---------------------------------------------------------------- ArrowElf3

namespace {
struct ArrowElf3Fans {
  std::int32_t waves, count;
  float spread, speed;
  std::int32_t period, gap;
};
// Per difficulty: fans in a round, bullets per fan, fan width, bullet speed, frames between rounds
// and frames between fans.
constexpr ArrowElf3Fans kArrowElf3Fans[5] = {
    {3, 3, 0.7f, 2.7f, 90, 6}, {3, 3, 0.6f, 2.9f, 81, 7},  {3, 3, 0.6f, 3.2f, 77, 8},
    {4, 5, 0.55f, 3.5f, 67, 7}, {5, 5, 0.5f, 3.5f, 60, 6},
};
constexpr std::int32_t kArrowElf3Appear = 110;
constexpr std::int32_t kArrowElf3Hover = 180;
}  // namespace

ArrowElf3::ArrowElf3(float x0, float y0) : Enemy(x0, y0, kKindArrowElf3) {
  hp = 320;
  shotProof = 1;
  drawPass = 0;
}

void ArrowElf3::Act() {
  // Appearing restarts the age at 1, so firing slots and the hover limit count from this frame,
  // and Draw's swoop spans ages 0 to 110.
  if (!appeared && age > kArrowElf3Appear) {
    appeared = 1;
    shotProof = 0;
    drawPass = 1;
    age = 1;
  }
  if (appeared && !leaving) {
    if (::IsInField(x, y, 0.0f)) Shoot();
    if (age > kArrowElf3Hover) {
      const float aim = AngleToPlayer();
      vx = MulSin(0.1f, aim);
      vy = MulCos(0.1f, aim);
      leaving = 1;
      age = 1;
    }
  }
  if (leaving) {
    // The speed is 0.1 times (age + 1): it grows by 0.1 a frame.
    const float k = static_cast<float>(age + 1) / static_cast<float>(age);
    vx *= k;
    vy *= k;
  }
}

void ArrowElf3::Shoot() {
  const ArrowElf3Fans& f = kArrowElf3Fans[DifficultyIndex()];
  for (std::int32_t w = 0; w < f.waves; ++w) {
    // Fan w fires when (age - w * gap) % period is 2; the remainder is negative while age < w *
    // gap, so later fans wait. Row 0 fires at ages 2, 8, 14, 92, 98 and 104, then leaves at 181.
    if ((age - w * f.gap) % f.period != 2) continue;
    // Angles are fanned around 0, not around the ship, so these fans keep fixed directions.
    for (std::int32_t i = 0; i < f.count; ++i) Enemy::Shoot(f.speed, FanStep(i, f.count) * f.spread, 209);
  }
}

void ArrowElf3::Draw() {
  const int image = Image(kArrowElf3First + (age / 10) % 2);
  const int px = Px(x + 5.0f);
  const int py = Px(y + 5.0f);
  if (appeared) {
    if (x < ShipX())
      DrawImage(px - 23, py - 23, image, 1);
    else
      DrawImageMirrored(px - 23, py - 23, image, 1);
    return;
  }
  // Grows in while swooping down from above, dipping and settling.
  const float a = static_cast<float>(age) / 110.0f;
  const float fpx = static_cast<float>(px);
  // The offset -0.02(age - 36)(age - 110) starts 79 pixels toward smaller y, dips about 27 the
  // other way at age 73 and is 0 at ages 36 and 110; size and alpha both scale with a.
  const float fy = static_cast<float>(py + Px(-0.02f * static_cast<float>(age - 36) * static_cast<float>(age - 110)));
  SetBlendMode(1, Px(255.0f * a));
  DrawImageStretched(Px(fpx - 23.0f * a), Px(fy - 23.0f * a), Px(fpx + 24.0f * a), Px(fy + 24.0f * a), image, 1);
  SetBlendMode(0, 255);
}

// ---------------------------------------------------------------- Skull1

namespace {
constexpr std::int32_t kSkullShotProofUntil = 60;
constexpr std::int32_t kSkullFuse = 45;
}  // namespace

Skull1::Skull1(float x0, float y0) : Enemy(x0, y0, kKindSkull1) {
  hp = 200;
  shotProof = 1;
}

void Skull1::Act() {
  if (fuse == 0) {
    const float aim = AngleToPlayer();
    vx = MulSin(0.5f, aim);
    vy = MulCos(0.5f, aim);
    const int d = DifficultyIndex();
    // The fuse starts when the ship comes within 100 after the shot-proof time, or in any case at
    // (10 - d) * 30 frames: 300 on the lowest difficulty, 180 on the highest.
    if ((DistanceToPlayer(x, y) <= 100.0f && age >= kSkullShotProofUntil) || age >= (10 - d) * 30) {
      fuse = 1;
      // The tiny vx keeps its sign, which Draw reads to choose the facing.
      vx = vx >= 0.0f ? 0.001f : -0.001f;  // stops, still facing its way
    }
  }
  if (fuse > 0) {
    vy = 0.0f;
    // The fuse is set to 1 and raised to 2 in the same Act, then counts one a frame until IsAlive
    // sees 45.
    ++fuse;
  }
}

bool Skull1::IsAlive() {
  if (age == kSkullShotProofUntil) shotProof = 0;
  if (fuse < kSkullFuse) return IsInField();
  // Once burnt down: effects and sound, then a Skull1_Explode built in the pool with skullKilled
  // false, aimed along the ship's current direction.
  Particle::InitAt(7, x, y, 0, nullptr);
  Particle::InitAt(8, x, y, 0, nullptr);
  Particle::InitEffect(9, x, y);
  PlayEnemySound(se::kCrash1);
  new (EnemyPool()) Skull1_Explode(x, y, AngleToPlayer(), false);
  return false;
}

void Skull1::Draw() {
  // Odd fuse values skip drawing, so the lit skull blinks every frame; fuse 0 is even and draws.
  if (fuse >= kSkullFuse || fuse % 2 == 1) return;  // blinks while the fuse burns
  const int px = Px(x);
  const int py = Px(y);
  const bool fading = age < 60;
  // Fades in over 60 frames: age 30 gives alpha 30 * 255 / 60 = 127.
  if (fading) SetBlendMode(1, age * 255 / 60);
  if (vx <= 0.0f)
    DrawImage(px - 18, py - 18, Image(kSkull), 1);
  else
    DrawImageMirrored(px - 19, py - 18, Image(kSkull), 1);
  if (fading) SetBlendMode(0, 255);
}

// ---------------------------------------------------------------- Skull1_Explode

namespace {
// Per difficulty: rings, frames between rings, spokes per ring, then start values and per-ring
// steps for speed, pair split and start radius.
struct SkullBurst {
  std::int32_t rings, gap, ways;
  float speed, speedStep, split, splitStep, radius, radiusStep;
};
constexpr SkullBurst kFuseBurst[5] = {
    {2, 5, 3, 1.6f, 0.6f, 1.54159f, 0.8f, 0.0f, 3.5f},  {3, 5, 3, 1.6f, 0.6f, 1.04159f, 0.7f, 0.0f, 3.5f},
    {5, 4, 3, 1.6f, 0.4f, 0.64159f, 0.5f, 0.0f, 4.0f},  {5, 4, 5, 1.6f, 0.4f, 0.64159f, 0.5f, 0.0f, 5.0f},
    {8, 4, 5, 1.4f, 0.3f, -0.05841f, 0.4f, 0.0f, 8.0f},
};
constexpr SkullBurst kKilledBurst[5] = {
    {3, 8, 3, 0.8f, 0.9f, 0.0f, 0.0f, 9.0f, -2.0f},  {3, 8, 6, 0.8f, 0.9f, 0.0f, 0.0f, 9.0f, -2.0f},
    {5, 6, 6, 0.8f, 0.7f, 0.0f, 0.0f, 10.0f, -1.5f}, {8, 4, 6, 0.7f, 0.6f, 0.0f, 0.0f, 12.0f, -1.0f},
    {8, 4, 8, 0.8f, 0.7f, 0.0f, 0.0f, 12.0f, -1.0f},
};
// The latest ring in either table starts at age 1 + 7 * 4 = 29, inside these 50 frames.
constexpr std::int32_t kBurstLife = 50;
}  // namespace

Skull1_Explode::Skull1_Explode(float x0, float y0, float burstDirection, bool skullKilled)
    : Enemy(x0, y0, kKindSkull1Explode) {
  hp = 1;
  shotProof = 1;
  killed = skullKilled ? 1 : 0;
  direction = burstDirection;
}

void Skull1_Explode::Act() {
  const SkullBurst& b = (killed ? kKilledBurst : kFuseBurst)[DifficultyIndex()];
  for (std::int32_t k = 0; k < b.rings; ++k) {
    // Ring k fires only at age 1 + k * gap: fuse row 0 fires at ages 1 and 6, the second ring 3.5
    // out, at 2.2, split 0.8 wider.
    if (age - k * b.gap != 1) continue;
    const float kf = static_cast<float>(k);
    const float r = b.radius + kf * b.radiusStep;
    const float speed = b.speed + kf * b.speedStep;
    const float split = b.split + kf * b.splitStep;
    for (std::int32_t i = 0; i < b.ways; ++i) {
      // Spokes are spaced evenly around the full turn starting at direction, each starting r from
      // the centre; the fuse variant fires a pair split either side of each spoke.
      const float theta = direction + static_cast<float>(i) * 6.28318f / static_cast<float>(b.ways);
      const float sx = x + MulSin(r, theta);
      const float sy = y + MulCos(r, theta);
      if (killed) {
        FireBullet(sx, sy, theta, speed, 301);
      } else {
        FireBullet(sx, sy, theta - split, speed, 302);
        FireBullet(sx, sy, theta + split, speed, 302);
      }
    }
  }
}

bool Skull1_Explode::IsAlive() { return age <= kBurstLife && IsInField(); }

// ---------------------------------------------------------------- Book2

namespace {
struct Book2Salvo {
  std::int32_t count, salvos;
  float spread, turn, speedUp, speedUpStep;
  std::int32_t brakeFrames, speedUpFrames;
};
// Per difficulty: bullets per salvo, salvos, spread, turn between salvos, speed-up with its
// per-salvo step, and the brake and speed-up frame counts.
constexpr Book2Salvo kBook2Salvo[5] = {
    {1, 5, 0.2f, 0.0f, 0.12f, -0.01f, 60, 30},   {1, 8, 0.2f, 0.0f, 0.13f, -0.008f, 50, 25},
    {3, 8, 0.03f, 0.0f, 0.15f, -0.008f, 45, 30}, {3, 10, 0.05f, 0.03f, 0.18f, -0.01f, 45, 30},
    {5, 12, 0.04f, 0.04f, 0.2f, -0.01f, 40, 30},
};
constexpr std::int32_t kBook2Cycle = 120;
constexpr std::int32_t kBook2OpenFor = 125;
}  // namespace

// Hit points grow with difficulty: 400 on the lowest, 600 on the highest.
Book2::Book2(float x0, float y0) : Book1(x0, y0, kKindBook2, (DifficultyIndex() + 8) * 50) {}

void Book2::Act() {
  // StepOpening is true only while open, so salvos follow the 120-frame cycle position while open;
  // StepClosing ends the open spell after 125 frames.
  if (StepOpening()) Shoot(age % kBook2Cycle);
  StepClosing(kBook2OpenFor);
}

void Book2::Shoot(std::int32_t t) {
  const Book2Salvo& s = kBook2Salvo[DifficultyIndex()];
  const std::int32_t u = t - 30;
  for (std::int32_t k = 0; k < s.salvos; ++k) {
    // Salvo k leaves at t = 31 + 3k: the twelve salvos of the top row span t = 31 to 64.
    if (u - 3 * k != 1) continue;
    const float aim = AngleToPlayer();
    // Only the first salvo aims straight at the ship; later ones reach the aim only through
    // ApproachAngle with s.turn, which is 0 on the three lowest rows.
    salvoDirection = k == 0 ? aim : ApproachAngle(salvoDirection, aim, s.turn);
    for (std::int32_t j = 0; j < s.count; ++j) {
      // Out at 4.0, braking to a stop, then away along f0.
      EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, 209, 26);
      p.f0 = salvoDirection + FanStep(j, s.count) * s.spread;
      p.f1 = 4.0f;
      // Later salvos speed up less: row 0 goes from 0.12 for the first salvo to 0.08 for the
      // fifth.
      p.f2 = s.speedUp + static_cast<float>(k) * s.speedUpStep;
      p.i0 = s.brakeFrames;
      p.i1 = s.speedUpFrames;
      CreateEShot(p);
    }
  }
}

// The second open picture shows from cycle position 31, where the salvos begin.
void Book2::Draw() { DrawBook(age % kBook2Cycle > 30, kBook2Glow, kBook2Closed, kBook2Open2); }
