/*
 * Runs every short-lived play effect as one class in which the kind number picks the behaviour.
 * Act moves the particle or runs its age-keyed script, IsAlive gives its lifetime, Layer picks its
 * draw layer and DrawKind draws it. Every particle lives in the current stage's particle pool. The
 * constructors call RandomStart last, so random values are drawn only for a particle that was
 * actually made. Several kinds are scripts with no picture of their own: they spawn further
 * particles at fixed ages, and kind 52 places a MyBomb when its life ends. Kind 57's ring offsets
 * are cached per age in a table built on first use.
 */
#include "stage/particle.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "enemies/bosses/boss.h"
#include "frame/angles.h"
#include "frame/draw_helpers.h"
#include "frame/image_cells.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/my_bomb.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

// Arithmetic: a division of two integers (age / 20, p1 / 4, (age - 30)^2 / 3)
// is an integer division, as everywhere in the game. Only where the result is
// plainly a real quantity is it real: the fades of kinds 30 to 32
// (1 - age / 120, which would otherwise stay 1 for the whole life) and the
// scales of kinds 33 and 34. Real quantities are floats; library maths in
// double through Sinf/Cosf.

namespace {

// Pictures, by the labels the effects go by.
namespace pic {
// Each helper is an offset into a run of the image table. The static_asserts below pin every one
// to its sheet cell, so a change in the image cells stops the build instead of drawing the wrong
// picture.
constexpr int Glow(int v) { return img::kGlowFirst + v; }      // G0..G3
constexpr int Streak(int v) { return img::kStreakFirst + v; }  // S0..S3
constexpr int kFlash = img::kFlash;                            // F
constexpr int Blast(int n) { return img::kLargeEffectFirst + n; }      // E0..E7
constexpr int Smoke(int n) { return img::kLargeEffectFirst + 8 + n; }  // X0..X7
constexpr int Beam(int n) { return img::kShotFirst + 6 + n; }          // K0, K1
constexpr int kShotTrail = img::kShotFirst + 8;                        // Q21
constexpr int kGrazeArrow = img::kSparkFirst + 1;                      // Q19
constexpr int kGrazeGlow = img::kSparkFirst + 2;                       // Q20
constexpr int kBombSpark = img::kSparkFirst + 3;                       // Q51
constexpr int kWarpSpark = img::kSparkFirst + 4;                       // Q61
constexpr int Ghost(int n) { return img::kSparkFirst + 5 + n; }        // A0..A2
constexpr int kCharge = img::kSparkFirst + 8;                          // Q30
constexpr int kGather = img::kSparkFirst + 11;                         // Q33
constexpr int kPuff = img::kSparkFirst + 14;                           // Q37
constexpr int Wings(int n) { return img::kFlowerLargeFirst + n; }      // B47, B48
constexpr int Flower(int n) { return img::kFlowerSmallFirst + n; }     // W47, W48
constexpr int kRing = img::kEShotLargeFirst;                           // R63
constexpr int kAura = img::kAuraFirst;                                 // M54

// Compares one entry of kImageCells with a sheet, a position and a size. It is used only inside
// the compile-time asserts.
constexpr bool CellIs(int index, int sheet, int x, int y, int w, int h) {
  const auto& c = image_cells::kImageCells[index];
  return c.sheet == sheet && c.x == x && c.y == y && c.width == w && c.height == h;
}
static_assert(CellIs(Glow(0), 1, 352, 384, 48, 48) && CellIs(Glow(3), 1, 400, 432, 48, 48));
static_assert(CellIs(Streak(0), 1, 448, 432, 12, 48) && CellIs(Streak(3), 1, 484, 432, 12, 48));
static_assert(CellIs(kFlash, 1, 448, 384, 48, 48));
static_assert(CellIs(Blast(0), 4, 0, 384, 96, 96) && CellIs(Blast(7), 4, 288, 480, 96, 96));
static_assert(CellIs(Smoke(0), 4, 0, 576, 96, 96) && CellIs(Smoke(7), 4, 288, 672, 96, 96));
static_assert(CellIs(Beam(0), 1, 64, 32, 32, 32) && CellIs(Beam(1), 1, 96, 32, 32, 32));
static_assert(CellIs(kShotTrail, 1, 0, 64, 32, 32));
static_assert(CellIs(kGrazeArrow, 1, 160, 384, 32, 32) && CellIs(kGrazeGlow, 1, 192, 384, 32, 32) &&
              CellIs(kBombSpark, 1, 224, 384, 32, 32));
static_assert(CellIs(kWarpSpark, 1, 128, 416, 32, 32) && CellIs(Ghost(0), 1, 160, 416, 32, 32) &&
              CellIs(Ghost(2), 1, 224, 416, 32, 32));
static_assert(CellIs(kCharge, 1, 128, 448, 32, 32) && CellIs(kGather, 1, 224, 448, 32, 32));
static_assert(CellIs(kPuff, 1, 192, 480, 32, 32));
static_assert(CellIs(Wings(0), 4, 0, 176, 64, 64) && CellIs(Wings(1), 4, 64, 176, 64, 64));
static_assert(CellIs(Flower(0), 4, 64, 144, 32, 32) && CellIs(Flower(1), 4, 96, 144, 32, 32));
static_assert(CellIs(kRing, 4, 128, 0, 64, 64));
static_assert(CellIs(kAura, 6, 1140, 0, 450, 450));
}  // namespace pic

// Angles in this file use this five-decimal value. Burst, WarpScript and ComputeRing also spell a
// full turn as 6.28318f or 2 * kPi.
constexpr float kPi = 3.14159f;

// Null when no stage is current.
TaskPool* ParticlePool() { return CurrentStage ? CurrentStage->particlePool : nullptr; }
// At least two free nodes, the same bar the header sets for the static makers. Orbit checks this
// before drawing any random values for a trail particle.
bool NodeFree() {
  const TaskPool* pool = ParticlePool();
  return pool && pool->FreeCount() >= 2;
}

// A start age far outside a kind's life would pick a picture beyond its run;
// beyond the table it draws nothing.
int Image(int index) { return index >= 0 && index < img::kCount ? g_imageTable[index] : -1; }
int Px(float v) { return TruncToInt(v); }
int Clamp255(int v) { return std::clamp(v, 0, 255); }

void Additive(int alpha) { SetBlendMode(2, alpha); }
void Stretch(int x1, int y1, int x2, int y2, int index) {
  DrawImageStretched(x1, y1, x2, y2, Image(index), 0);
}
void Rotated(int x, int y, float scale, float angle, int index, int trans) {
  DrawImageRotated(x, y, scale, angle, Image(index), trans, 0);
}
void Put(int x, int y, int index) { DrawImage(x, y, Image(index), 1); }

// Variant 0..3 within the families 1/4/7/10, 2/5/8/11 and 3/6/9/12.
int Variant(std::int32_t kind) { return (kind - 1) / 3; }

bool IsRandomAgeKind(std::int32_t kind) {
  return kind == 3 || kind == 6 || kind == 9 || kind == 12;
}

void PlayEffect(int effect) { PlaySoundEffect(g_soundTable.se[effect], true, false); }

// A resting particle in the particle pool; nothing when it has no node.
void Spawn(std::int32_t kind, float x, float y, float vx = 0.0f, float vy = 0.0f) {
  new (ParticlePool()) Particle(kind, x, y, vx, vy);
}

}  // namespace

// RandomStart runs after vx and vy are set, so for kinds 19 and 20 it replaces the given velocity.
Particle::Particle(std::int32_t kind0, float x0, float y0, float vx0, float vy0)
    : Character(x0, y0), kind(kind0) {
  vx = vx0;
  vy = vy0;
  RandomStart();
}

// The start age is set before RandomStart, so for kinds 3, 6, 9 and 12 the age given here is
// overwritten by the random one.
Particle::Particle(const Start& s) : Character(s.x, s.y), kind(s.kind), p1(s.p1) {
  vx = s.vx;
  vy = s.vy;
  age = s.age;
  anchor = TaskRef::To(s.anchor);
  RandomStart();
}

// Drawn here, so only for a particle that got its node.
void Particle::RandomStart() {
  if (IsRandomAgeKind(kind)) {
    // The age becomes a multiple of 20, so the streak begins at the start of a 20-frame cycle.
    // DrawKind picks the streak's angle from age / 20, so cycles begin at different angles.
    const int cycle = RandomUpTo(5);
    age = 20 * cycle;
  } else if (kind == 19 || kind == 20) {
    const float spread = GetRandSigned();
    // The angle to the player plus half a turn points away from the ship, with a signed random
    // spread added. The x offset uses Sinf and the y offset uses Cosf, the convention used
    // everywhere in this file.
    const float a = AngleToPlayer(x, y) + kPi + spread;
    vx = 5.0f * Sinf(a);
    vy = 5.0f * Cosf(a);
  }
}

Particle* Particle::InitAt(std::int32_t kind, float x, float y, std::int32_t p1,
                           const Character* anchorObject) {
  return new (ParticlePool()) Particle(Start{kind, x, y, 0.0f, 0.0f, 0, p1, anchorObject});
}

Particle* Particle::InitTimed(std::int32_t kind, float x, float y, std::int32_t startAge,
                              std::int32_t p1, float vx, float vy) {
  return new (ParticlePool()) Particle(Start{kind, x, y, vx, vy, startAge, p1, nullptr});
}

Particle* Particle::InitSpark(float x, float y, std::int32_t startAge) {
  return new (ParticlePool()) Particle(Start{51, x, y, 0.0f, 0.0f, startAge, 0, nullptr});
}

Particle* Particle::InitEffect(std::int32_t kind, float x, float y) {
  return new (ParticlePool()) Particle(Start{kind, x, y, 0.0f, 0.0f, 0, 0, nullptr});
}

Character* Particle::Anchor() const { return anchor.Get<Character>(); }

// Drag factors are applied once per call. Example: kind 20 starting at speed 5 with 0.9 per frame
// moves at about 5 × 0.349 = 1.74 after ten frames.
void Particle::Act() {
  switch (kind) {
    case 20: case 37: case 38: case 61:
      vx *= 0.9f;
      vy *= 0.9f;
      break;
    case 30: case 31: case 32:
      vx *= 0.98f;
      vy *= 0.98f;
      break;
    case 59:
      vx *= 0.94f;
      vy *= 0.94f;
      break;
    case 21:
      age -= 2;  // with Update's step it counts down
      break;
    case 33: case 34:
      if (const Character* a = Anchor()) MoveAround(*a);
      break;
    case 39:
      // The burst keys on age being exactly 2. Kind 39 lives only to age 3, so the burst fires
      // once.
      if (age == 2) Burst();
      break;
    case 47: case 48:
      ExplosionScript();
      break;
    case 50:
      BigExplosionScript();
      break;
    case 52:
      ChargeScript();
      break;
    case 56:
      // Orbit is called even without a live anchor, so the ring trail continues.
      Orbit(Anchor());
      break;
    case 58:
      if (const Character* a = Anchor()) {
        // The angle grows by 0.0314159 per frame, half a turn every 100 frames. The radius is 1.2
        // × (age − 180): at age 0 it is −216, so the particle starts 216 pixels out on the far
        // side, and it reaches the anchor at age 180, when IsAlive ends it.
        const float angle = 0.01f * static_cast<float>(p1) + 0.0314159f * static_cast<float>(age);
        const float r = 1.2f * static_cast<float>(age - 180);
        x = a->x + r * Sinf(angle);
        y = a->y + r * Cosf(angle);
      }
      break;
    case 62:
      WarpScript();
      break;
    default:
      break;
  }
}

// Kinds 33 and 34 close in on their anchor along the angle p1 (radians).
void Particle::MoveAround(const Character& a) {
  // The radius is negative for the whole life, so the particle sits opposite the angle p1 and
  // closes in. Kind 33 starts 4 × 30 = 120 pixels out and reaches the anchor at age 30. Kind 34
  // starts 6 × 45 = 270 pixels out and reaches it at age 45.
  const std::int32_t step = kind == 33 ? 4 * (age - 30) : 6 * (age - 45);
  const float angle = static_cast<float>(p1);
  x = a.x + Sinf(angle) * static_cast<float>(step);
  y = a.y + Cosf(angle) * static_cast<float>(step);
}

// Kind 39: five puffs and five counter-puffs. Every value is drawn whether or
// not a node is free.
void Particle::Burst() {
  // Each pair takes four random draws in a fixed order: puff angle jitter, puff speed,
  // counter-puff jitter, counter-puff speed. Reordering or dropping a draw shifts every later
  // random value in the seeded sequence.
  const float fifth = 2.0f * kPi / 5.0f;
  for (int i = 0; i < 5; ++i) {
    const float r1 = GetRandSigned();
    const float a = fifth * static_cast<float>(i) + 0.2f * r1;
    const float r2 = GetRandSigned();
    const float s = 5.0f + 3.0f * r2;
    Spawn(37, x, y, s * Sinf(a), s * Cosf(a));
    const float r3 = GetRandSigned();
    const float b = fifth * static_cast<float>(i) + 0.2f * r3 + kPi;
    const float r4 = GetRandSigned();
    const float t = 4.0f + 2.0f * r4;
    Spawn(38, x, y, t * Sinf(b), t * Cosf(b));
  }
}

// Kinds 47 and 48: the flower enemies' explosion.
void Particle::ExplosionScript() {
  // Each step keys on an exact age. At age 1 it makes a glow and a streak effect. At ages 9, 18
  // and 27 it places mirrored pairs of kind-40 flashes. At age 44 it places glows at x ± 40, y −
  // 12, where DrawKind draws the two flowers.
  const bool second = kind == 48;
  switch (age) {
    case 1:
      Spawn(second ? 5 : 2, x, y);
      InitEffect(second ? 6 : 3, x, y);
      break;
    case 9:
      Spawn(40, x - 11.0f, y - 20.0f);
      Spawn(40, x + 11.0f, y - 20.0f);
      break;
    case 18:
      Spawn(40, x - 20.0f, y + 12.0f);
      Spawn(40, x + 20.0f, y + 12.0f);
      break;
    case 27:
      Spawn(40, x - 32.0f, y - 8.0f);
      Spawn(40, x + 32.0f, y - 8.0f);
      break;
    case 44:  // where the wings are drawn
      Spawn(second ? 4 : 1, x - 40.0f, y - 12.0f);
      Spawn(second ? 4 : 1, x + 40.0f, y - 12.0f);
      break;
    default:
      break;
  }
}

// Kind 50: smoke clouds spreading out, the left of each pair first.
void Particle::BigExplosionScript() {
  // Places two clouds mirrored about x at the same dy, the left one first.
  auto pair = [this](float dx, float dy) {
    Spawn(13, x - dx, y + dy);
    Spawn(13, x + dx, y + dy);
  };
  switch (age) {
    case 1: Spawn(13, x, y); break;
    case 8: pair(30.0f, -15.0f); break;
    case 15: pair(22.5f, 27.0f); break;
    case 25: pair(37.5f, -37.5f); pair(37.5f, 27.0f); break;
    case 35: pair(75.0f, -15.0f); pair(60.0f, 24.0f); break;
    case 48: pair(105.0f, -10.5f); break;
    default: break;
  }
}

// Kind 52: the ex-shot's charge sounds; it fires in IsAlive.
void Particle::ChargeScript() {
  switch (age) {
    case 1: case 20: case 26: case 30: case 36: case 48: case 70: case 77: case 90:
      PlayEffect(se::kSabel_ExCharge);
      break;
    default:
      break;
  }
}

// Kind 56: swings around the anchor and leaves a trail of rings. Without a
// live anchor it keeps its place, but the trail and its random draws go on.
void Particle::Orbit(const Character* around) {
  // The horizontal swing grows 0.8 per frame up to 80, reached at age 100. The vertical swing
  // grows 0.3 per frame up to 40. A p1 of 0 swings to +x first; other values mirror the swing.
  // IsAlive ends the orbit only through p1, not through age.
  const float t = static_cast<float>(age);
  if (around) {
    const float ax = std::min(0.8f * t, 80.0f);
    const float ay = std::min(0.3f * t, 40.0f);
    const float sign = p1 == 0 ? 1.0f : -1.0f;
    x = around->x + sign * ax * Sinf(0.025f * t);
    y = around->y + ay * Sinf(0.0225f * t);
  }
  // Makes up to nine trail particles per frame, each needing six random draws.
  for (int k = 0; k < 9; ++k) {
    if (!NodeFree()) continue;  // values are drawn only for a trail particle that is made
    const float r1 = GetRandSigned();
    const float r2 = GetRandSigned();
    const float r3 = GetRandSigned();
    const float r4 = GetRandSigned();
    const float r5 = GetRandSigned();
    const float r6 = GetRandSigned();
    // The hue cycles every 512 frames. Since 1536 is even, the parity of p1 follows the parity of
    // age, which later sets the ring's turning direction. Adding 10000 while the cosine is
    // negative moves that trail particle to layer 2 in Layer, behind layer 3.
    std::int32_t hue = (3 * age) % 1536;
    if (Cosf(0.025f * t) < 0.0f) hue += 10000;
    // The offset is 32 times the product of two signed random values on each axis. The drift is
    // half a signed random value.
    InitTimed(57, x + 32.0f * r2 * r6, y + 32.0f * r1 * r5, 0, hue, 0.5f * r4, 0.5f * r3);
  }
}

// Kind 62: a warp flash, then seven sparks. The sparks' values are drawn
// whether or not a node is free.
void Particle::WarpScript() {
  // Kind 60's flash lives to age 30, so the seven sparks appear just as the flash ends.
  if (age == 1) {
    if (p1 == 1) PlayEffect(se::kWarp);
    Spawn(60, x, y);
  }
  if (age == 30) {
    for (int i = 0; i < 7; ++i) {
      const float r = GetRandSigned();
      // Spark i lies in its own seventh of a turn, shifted by the random value r.
      const float a = (6.28318f / 7.0f) * (static_cast<float>(i) + r);
      Spawn(61, x, y, 4.0f * Sinf(a), 4.0f * Cosf(a));
    }
  }
}

// Every limit is inclusive: a kind with age <= 18 is still drawn at age 18.
bool Particle::IsAlive() {
  switch (kind) {
    case 1: case 4: case 7: case 10:
    case 2: case 5: case 8: case 11:
      return age <= 18;
    case 3: case 6: case 9: case 12:
      // The age restarts its cycle every 20 frames, and the particle dies at the first age whose
      // remainder is 19. Example: a start age of 40 lives through age 58 and dies at 59.
      return age % 20 <= 18;
    case 13: return age <= 60;
    case 14: case 15: return age <= 40;
    case 16: return age <= 20;
    case 17: return age <= 30;
    case 18: return false;  // shown for the one frame it was made in
    case 19: case 20: return age <= 14;
    // Act lowers the age by 2 each frame, so InitTimed's start age sets how long this kind lasts.
    case 21: return age > 1;
    case 22: case 23: case 24: case 25: return age <= 30;
    case 30: return age <= 120;
    case 31: return age <= 80;
    case 32: return age <= 55;
    case 33: return age <= 30;
    case 34: return age <= 45;
    case 37: return age <= 60;
    case 38: return age <= 40;
    case 39: return age <= 3;
    case 40: return age <= 20;
    case 41: return age <= 40;
    case 47: case 48: return age <= 45;
    case 50: return age <= 60;
    case 51: return age <= 20;
    case 52: {
      // Past age 110 the particle plays the shot sound and places the bomb at its own position. It
      // then reports itself dead, so this happens once.
      if (age <= 110) return true;
      // The charge is over: the ex-shot goes off where the particle stands.
      PlayEffect(se::kSabel_ExShot);
      TaskPool* const pool = CurrentStage ? CurrentStage->myBombPool : nullptr;
      new (pool) MyBomb(bomb_type::kSabelExBurst, x, y, 0);
      return false;
    }
    case 54: {
      const Boss* boss = CurrentStage ? CurrentStage->boss : nullptr;
      // The aura also ends early when no boss is present or the boss leaves phase 11.
      return age <= 200 && boss && boss->phase == 11;
    }
    case 55: return age <= 90;
    // This kind has no age limit. Its maker ends it by raising p1 above 2, for example to
    // kOrbitEnd.
    case 56: return p1 <= 2;
    case 57: return age <= 60;
    case 58: case 59: return age <= 180;
    case 60: return age <= 30;
    case 61: return age <= 45;
    case 62: return age <= 35;
    case 63: return age <= 120;
    default: return false;  // a kind the game does not use
  }
}

// Pure script kinds such as 39, 50, 52, 56 and 62 fall to the default of −1. DrawLayer is called
// with layers 0 to 10, so they never draw.
int Particle::Layer() const {
  switch (kind) {
    case 18: case 55: return 9;
    case 57: return p1 >= 10000 ? 2 : 3;
    case 58: return 7;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 12: case 13: case 14: case 15: case 16: case 17: case 19: case 20: case 21: case 22:
    case 23: case 24: case 25: case 30: case 31: case 32: case 33: case 34: case 37: case 38:
    case 40: case 41: case 47: case 48: case 51: case 54: case 59: case 60: case 61: case 63:
      return 3;
    default:
      return -1;
  }
}

namespace {

// Kind 57's three rings of 7, 5 and 3 points. Only the turn moves them, and
// the turn follows the age alone, so each age's offsets are worked out once,
// by the very arithmetic a point would use: the pictures stay the same.
constexpr int kRingPoints = 15;
constexpr int kRingAges = 61;  // the kind lives while its age is at most 60
struct RingOffsets {
  float dx[kRingPoints], dy[kRingPoints];
};

// Ring j has 7 − 2j points (7, 5, 3) at radius 3(j + 1) (3, 6, 9), and each ring is turned a
// further half turn per j. All points then turn by ±0.2 × age. Example: at age 10 going forward,
// every point is turned by 2 radians.
RingOffsets ComputeRing(bool backwards, int age) {
  RingOffsets ring{};
  const float turn = (backwards ? -1.0f : 1.0f) * 0.2f * static_cast<float>(age);
  int k = 0;
  for (int j = 0; j < 3; ++j) {
    const int points = 7 - 2 * j;
    const float r = 3.0f * static_cast<float>(j + 1);
    for (int i = 0; i < points; ++i, ++k) {
      const float a = turn + static_cast<float>(i) * 6.28318f / static_cast<float>(points) +
                      kPi * static_cast<float>(j);
      ring.dx[k] = r * Sinf(a);
      ring.dy[k] = r * Cosf(a);
    }
  }
  return ring;
}

RingOffsets PointRing(bool backwards, int age) {
  // Built on the first call: 61 forward entries and then 61 backward ones. Example: backwards at
  // age 5 reads entry 61 + 5 = 66.
  static const std::array<RingOffsets, 2 * kRingAges> table = [] {
    std::array<RingOffsets, 2 * kRingAges> t{};
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < kRingAges; ++a) t[b * kRingAges + a] = ComputeRing(b == 1, a);
    return t;
  }();
  if (age >= 0 && age < kRingAges) return table[(backwards ? kRingAges : 0) + age];
  // An age outside the table is computed directly with the same arithmetic, so the result matches.
  return ComputeRing(backwards, age);
}

}  // namespace

void Particle::DrawLayer(int layer) {
  if (Layer() == layer) DrawKind();
}

void Particle::DrawKind() {
  // The +5 shift applies to kinds drawn at sx and sy. Kinds 18, 55, 57, 58, 59 and 60, and the
  // flowers of 47 and 48, use x and y directly.
  const int sx = Px(x) + 5;
  const int sy = Px(y) + 5;
  const float fage = static_cast<float>(age);
  bool tinted = false;
  switch (kind) {
    case 1: case 4: case 7: case 10:
    case 2: case 5: case 8: case 11: {
      // Kinds 2, 5, 8 and 11 draw 4 pixels wider. Example at age 10: a half size of 35, or 39 for
      // these kinds.
      const bool larger = (kind - 2) % 3 == 0;
      const int h = Px(larger ? 3.5f * fage + 4.0f : 3.5f * fage);
      // Alpha is 255 up to age 11 (700 − 440 = 260 is clamped), then 220 at age 12, and it is
      // clamped to 0 at age 18.
      Additive(Clamp255(700 - 40 * age));
      Stretch(sx - h, sy - h, sx + h, sy + h, pic::Glow(Variant(kind)));
      break;
    }
    case 3: case 6: case 9: case 12: {
      // Example at age 45: t = 5 gives scale 1.75, and age / 20 = 2 gives an angle of 2π/6.
      const int t = age % 20;
      Additive(Clamp255(700 - 40 * t));
      Rotated(sx, sy, 0.35f * static_cast<float>(t), static_cast<float>(age / 20) * kPi / 6.0f,
              pic::Streak(Variant(kind)), 0);
      break;
    }
    case 13:
      SetBlendMode(1, Clamp255(400 - 7 * age));
      // The smoke picture advances every 8 frames. At age 60, the last frame, 60 / 8 = 7 picks the
      // last picture in the run.
      Put(sx - 47, sy - 47, pic::Smoke(age / 8));
      break;
    case 14: case 15: {
      const float angle = kind == 14 ? kPi / 4.0f : -kPi / 4.0f;
      // The alpha is halved after clamping, so it never exceeds 127.
      Additive(Clamp255(500 - 13 * age) / 2);
      Rotated(sx, sy, 0.2f * fage, angle, pic::Streak(0), 0);
      Rotated(sx, sy, 0.2f * fage, angle, pic::Streak(1), 0);
      break;
    }
    case 16:
      Additive(191);
      Stretch(sx - age, sy - age, sx + age, sy + age, pic::kFlash);
      break;
    case 17:
      Additive(127);
      Stretch(sx - 31, sy - 31, sx + 32, sy + 32, pic::Blast(age / 4));
      break;
    case 18: {
      // The beam narrows as |p1| grows and bottoms out at 24. Example with p1 = 0: z = Px(38.4) =
      // 38, giving a 76-pixel-wide picture that rises from y + 8. p1 / 4 is an integer division,
      // so −10 shifts by −2.
      const int w = std::max(0, 24 - std::abs(p1));
      const int z = Px(1.1f * static_cast<float>(w) + 12.0f);
      const float cx = x + static_cast<float>(p1 / 4);
      Additive(191);
      DrawImageStretched(Px(cx - static_cast<float>(z)), Px(y + 8.0f - static_cast<float>(2 * z)),
                         Px(cx + static_cast<float>(z)), Px(y + 8.0f), Image(pic::Beam((age / 6) % 2)),
                         1);
      break;
    }
    case 19:
      // Alpha is 255 − age². By age 14, the last frame of kinds 19 and 20, it is 59, so it stays
      // positive. The angle −Atan2f(vx, vy) turns the arrow along its velocity.
      Additive(255 - age * age);
      DrawImageRotatedAbout(sx, sy, 15, 15, 1.0, -Atan2f(vx, vy), Image(pic::kGrazeArrow), 1, 0);
      break;
    case 20:
      Additive(255 - age * age);
      Put(sx - 15, sy - 15, pic::kGrazeGlow);
      break;
    case 21:
      // Since kind 21's age counts down, this alpha falls: full above age 13, and 19 × 2 = 38 at
      // age 2.
      Additive(Clamp255(19 * age));
      Put(sx - 15, sy - 15, pic::kShotTrail);
      break;
    case 22: case 23: {
      const int d = kind == 22 ? 6 * age + 8 : 6 * age - 8;
      // An integer fade: 300 at age 0 is capped to 255, age 20 gives 100 / 3 = 33, and age 30
      // gives 0.
      Additive(std::min(255, (age - 30) * (age - 30) / 3));
      Stretch(sx - d, sy - d, sx + d, sy + d, pic::Glow(3));
      break;
    }
    case 24: case 25:
      Additive(std::min(255, (age - 30) * (age - 30) / 3));
      Rotated(sx, sy, 0.6f * fage, kind == 24 ? 3.0f * kPi / 4.0f : kPi / 4.0f, pic::Streak(3), 0);
      break;
    case 30: case 31: case 32: {
      // The fade is real: halfway through kind 30's 120 frames, the alpha is 95. A p1 of 1, 2 or 3
      // tints the draw, and the brightness is reset after drawing.
      const float life = kind == 30 ? 120.0f : kind == 31 ? 80.0f : 55.0f;
      const float spin = kind == 30 ? 0.03f : kind == 31 ? -0.08f : 0.15f;
      Additive(Px(191.0f * (1.0f - fage / life)));
      tinted = true;
      if (p1 == 1) SetDrawBrightness(255, 191, 191);
      else if (p1 == 2) SetDrawBrightness(255, 255, 191);
      else if (p1 == 3) SetDrawBrightness(191, 191, 255);
      else tinted = false;
      Rotated(sx, sy, 2.0f, spin * fage, pic::kCharge, 0);
      break;
    }
    case 33:
      // Kind 33 fades in to 240 at age 30 while its scale shrinks from 2 to 0, reaching zero as it
      // arrives at the anchor.
      Additive(8 * age);
      Rotated(sx, sy, 2.0f * (30.0f - fage) / 30.0f, static_cast<float>(p1) + 0.3f * fage,
              pic::kGather, 1);
      break;
    case 34:
      Additive(5 * age);
      Rotated(sx, sy, 2.0f * (45.0f - fage) / 45.0f, static_cast<float>(p1) + 0.15f * fage,
              pic::kGather, 1);
      break;
    case 37:
      Additive(std::min(255, 10 * (40 - age)));
      Rotated(sx, sy, 0.3f + 0.005f * fage, 0.0f, pic::kPuff, 1);
      break;
    case 38:
      Additive(std::min(255, 7 * (60 - age)));
      Rotated(sx, sy, 0.6f + 0.015f * fage, 0.0f, pic::kPuff, 1);
      break;
    case 40: case 41: {
      // Kind 40 grows by 1.5 pixels a frame until age 10, and kind 41 until age 20. After that,
      // each kind draws only on even ages with a cosine alpha at a fixed size.
      const int threshold = kind == 40 ? 10 : 20;
      const int half = kind == 40 ? 15 : 30;
      if (age < threshold) {
        const int h = Px(1.5f * fage);
        Additive(255);
        Stretch(sx - h, sy - h, sx + h, sy + h, pic::kFlash);
      } else if (age % 2 == 0) {  // it flickers from here on
        Additive(Px(255.0f * Cosf(0.05f * static_cast<float>(age - 20))));
        Stretch(sx - half, sy - half, sx + half, sy + half, pic::kFlash);
      } else {
        // Odd ages return before the blend reset, but this path sets no blend mode.
        return;
      }
      break;
    }
    case 47: case 48: {
      const int n = kind == 47 ? 0 : 1;
      SetBlendMode(1, 15 * (17 - age));
      Put(sx - 64, sy - 32, pic::Wings(n));
      DrawImageMirrored(sx, sy - 32, Image(pic::Wings(n)), 1);
      // The wings blend, then the mode is set back to opaque so the flowers draw at full alpha.
      // Kind 47 tilts its flowers linearly with p1; kind 48 swings them along a sine.
      SetBlendMode(0, 255);
      const float tilt = kind == 47 ? 0.02f * static_cast<float>(p1)
                                    : 0.25f * Sinf(0.05f * static_cast<float>(p1));
      Rotated(Px(x - 40.0f), Px(y - 12.0f), 1.0f, tilt, pic::Flower(n), 1);
      Rotated(Px(x + 40.0f), Px(y - 12.0f), 1.0f, -tilt, pic::Flower(n), 1);
      break;
    }
    case 51:
      // The spark fades by 12 per frame, reaching 15 at age 20, its last frame.
      Additive(std::max(0, 255 - 12 * age));
      Put(sx - 15, sy - 15, pic::kBombSpark);
      break;
    case 54:
      Additive(std::min(255, 32 * age));
      // The aura's scale falls from 0.4 at age 0 to 0 at age 200, its age limit. Its alpha reaches
      // full at age 8.
      Rotated(sx, sy, 0.002f * static_cast<float>(200 - age), 0.05f * fage, pic::kAura, 1);
      break;
    case 55:
      // The alpha peaks near age 45 and is clamped. It is 0 at ages 0 and 90. The ghost picture
      // cycles through three frames, 6 frames each.
      Additive(Clamp255((90 - age) * age / 2));
      DrawImageStretched(Px(x - 31.0f), Px(y - 31.0f), Px(x + 32.0f), Px(y + 32.0f),
                         Image(pic::Ghost((age / 6) % 3)), 1);
      break;
    case 57: {
      // The alpha falls by 4 per frame, reaching 15 at age 60, the last frame.
      Additive(255 - 4 * age);
      const unsigned colour = PackColour(HueRed(p1), HueGreen(p1), HueBlue(p1));
      // The turning direction follows p1's parity, which Orbit ties to the parity of the age.
      const RingOffsets ring = PointRing(p1 % 2 == 1, age);
      for (int k = 0; k < kRingPoints; ++k) DrawPoint(Px(x + ring.dx[k]), Px(y + ring.dy[k]), colour);
      break;
    }
    case 58:
      SetBlendMode(3, std::min(2 * age, 96));
      Rotated(Px(x), Px(y), 1.1618033f, 0.0f, pic::Smoke((age / 8) % 2), 1);
      break;
    case 59:
      // The alpha reaches 0 near age 107. The smoke picture steps every 30 frames and stops at the
      // fourth.
      SetBlendMode(3, Px(std::max(0.0f, 128.0f - 1.2f * fage)));
      Rotated(Px(x), Px(y), 2.6618033f, 0.0f, pic::Smoke(std::min(age / 30, 3)), 1);
      break;
    case 60: {
      // The flash shrinks from 90 by 45 half sizes at age 0 to nothing at age 30, while its alpha
      // rises 30 per frame.
      const float wx = 3.0f * static_cast<float>(30 - age);
      const float hy = 1.5f * static_cast<float>(30 - age);
      Additive(std::min(255, 30 * age));
      DrawImageStretched(Px(x - wx), Px(y - hy), Px(x + wx), Px(y + hy), Image(pic::kFlash), 1);
      break;
    }
    case 61:
      Additive(std::max(0, 255 - 10 * age));
      Rotated(sx, sy, 0.8f, 0.0f, pic::kWarpSpark, 1);
      break;
    case 63: {
      // p1 sets how fast the ring grows. The alpha reaches 0 near age 115.
      const float h = 0.13f * static_cast<float>(p1) * fage;
      Additive(Px(std::max(0.0f, 127.0f - 1.1f * fage)));
      const float fx = static_cast<float>(sx);
      const float fy = static_cast<float>(sy);
      DrawImageStretched(Px(fx - h), Px(fy - h), Px(fx + h), Px(fy + h), Image(pic::kRing), 1);
      break;
    }
    default:
      return;
  }
  // Every kind that drew resets the blend mode here. The default case and kind 40's odd ages
  // return early.
  SetBlendMode(0, 255);
  if (tinted) SetDrawBrightness(255, 255, 255);
}
