/*
 * Runs three of the second stage's larger enemies and the generator that releases ghosts.
 * FlowerElf2 dives, brakes, settles and fires two tables of patterns for 210 frames before
 * drifting off. Ghost1_Generator places a Ghost1 in the enemy pool every `period` frames, handing
 * it a wave number and its own age as the ghost's clock; each ghost steers by its course and flips
 * between a solid, shooting state and a shot-proof ghost state on damage and on its timer. Goyle1
 * fades in for 120 frames, then fires mirrored rows of slowing bullets and delayed scatters at
 * remembered aims.
 */
#include "enemies/stage2_large_enemies.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/image_cells.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

// Ages in this file are the age Act sees: 0 in an enemy's first frame. A
// state change inside Act runs the new state's step in that same Act.

namespace {

using image_cells::CellIs;

constexpr int kFlowerWings = img::kFlowerLargeFirst + 1;  // 64 x 64, sheet 4 (64, 176)
constexpr int kFlowerBody = img::kFlowerFirst + 1;        // 32 x 48, sheet 4 (32, 128)
constexpr int kFlower = img::kFlowerSmallFirst + 1;       // 32 x 32, sheet 4 (96, 144)
constexpr int kGhostBodyFirst = img::kSmallEnemyFirst + 8;  // 4 x 32 x 32, sheet 4 (0, 64)
constexpr int kGhostFlame = img::kGhostFirst;             // 24 x 24, sheet 2 (384, 384)
constexpr int kSolidFlameFirst = img::kGhostFirst + 1;    // 3 x 24 x 24, sheet 2 (384, 416) down
constexpr int kGoyleFirst = img::kGargoyleFirst;          // 3 x 288 x 192, sheet 3 (960, 960) down
// Each assertion pins an index above to the sheet cell noted beside it, so a moved picture stops
// the build.
static_assert(CellIs(kFlowerWings, 4, 64, 176, 64, 64) && CellIs(kFlowerBody, 4, 32, 128, 32, 48) &&
              CellIs(kFlower, 4, 96, 144, 32, 32));
static_assert(CellIs(kGhostBodyFirst, 4, 0, 64, 32, 32) && CellIs(kGhostBodyFirst + 3, 4, 96, 64, 32, 32));
static_assert(CellIs(kGhostFlame, 2, 384, 384, 24, 24) && CellIs(kSolidFlameFirst, 2, 384, 416, 24, 24) &&
              CellIs(kSolidFlameFirst + 2, 2, 384, 480, 24, 24));
static_assert(CellIs(kGoyleFirst, 3, 960, 960, 288, 192) && CellIs(kGoyleFirst + 2, 3, 960, 1344, 288, 192));

int Image(int index) { return g_imageTable[index]; }
int Px(float v) { return TruncToInt(v); }

}  // namespace

// ---------------------------------------------------------------- FlowerElf2

namespace {
struct FlowerWedges {
  std::int32_t period, rows, gap;
  float speed, speedStep, spread;
};
// Per difficulty: frames between wedges, rows, frames between rows, start speed, per-row speed
// step and angle step.
constexpr FlowerWedges kFlowerWedges[5] = {
    {70, 2, 15, 3.0f, -0.03f, 0.3f}, {80, 3, 15, 3.0f, -0.03f, 0.3f},  {70, 4, 12, 3.2f, -0.03f, 0.3f},
    {70, 5, 11, 3.6f, -0.04f, 0.27f}, {70, 6, 9, 4.0f, -0.05f, 0.25f},
};
struct WingVolleys {
  std::int32_t period, volleys, count;
  float speed, spread;
};
// Per difficulty: frames between rounds, volleys per round, bullets per wing, speed and angle
// step.
constexpr WingVolleys kWingVolleys[5] = {
    {57, 2, 1, 3.0f, 0.0f}, {55, 3, 1, 3.0f, 0.0f}, {53, 4, 1, 3.0f, 0.0f},
    {50, 4, 3, 3.2f, 0.5f}, {40, 6, 3, 3.2f, 0.5f},
};
constexpr std::int32_t kFlowerFiresFor = 210;
constexpr float kWingX = 40.0f;
constexpr float kWingY = -12.0f;
}  // namespace

// Starts at y = -40 falling at 4, damage-proof until braking begins.
FlowerElf2::FlowerElf2(float x0, float stopAt) : Enemy(x0, -40.0f, kKindFlowerElf2) {
  hp = 2000;
  damageProof = 1;
  stopHeight = stopAt;
  vy = 4.0f;
}

void FlowerElf2::Act() {
  if (!stopped) {
    // Brakes from 70 pixels above the stop height, sinks past it and climbs back.
    if (y + 100.0f > stopHeight + 30.0f) {
      damageProof = 0;
      // Losing 0.08 a frame from 4, it stops sinking after 50 frames and roughly 100 pixels, which
      // is why braking starts 70 above the stop height.
      vy -= 0.08f;
    }
    // It stops only above the stop height and rising; the age restarts so firing counts from the
    // stop.
    if (y < stopHeight && vy < 0.0f) {
      vy = 0.0f;
      stopped = 1;
      age = 0;
    }
  }
  if (!stopped) return;
  if (age < kFlowerFiresFor) {
    ShootA();
    ShootB();
  } else if (age == kFlowerFiresFor) {
    // After firing it drifts sideways away from the ship and slowly downward.
    vx = x <= ShipX() ? -0.8f : 0.8f;
    vy = 0.1f;
  }
}

void FlowerElf2::ShootA() {
  const FlowerWedges& w = kFlowerWedges[DifficultyIndex()];
  const std::int32_t t = age % w.period;
  for (std::int32_t n = 1; n <= w.rows; ++n) {
    // Row n holds n bullets and leaves at t = 2 + (n - 1) * gap: on the lowest row one bullet at t
    // = 2 at 3.0, then two at t = 17 at 2.97.
    if (t - (n - 1) * w.gap != 2) continue;
    const float speed = w.speed + static_cast<float>(n - 1) * w.speedStep;
    for (std::int32_t j = 0; j < n; ++j) Enemy::Shoot(speed, AngleToPlayer() + FanStep(j, n) * w.spread, 113);
  }
}

void FlowerElf2::ShootB() {
  const WingVolleys& v = kWingVolleys[DifficultyIndex()];
  const std::int32_t t = age % v.period;
  for (std::int32_t k = 0; k < v.volleys; ++k) {
    // Volley k leaves at t = 10 + 5k; both wing aims are taken at the first volley and reused, so
    // later volleys repeat its directions.
    if (t - 5 * k != 10) continue;
    if (k == 0) {
      // Each wing aims from its own firing point, 40 to the side at y - 12, not from the centre.
      leftWingAim = Atan2f(ShipX() - (x - kWingX), ShipY() - (y + kWingY));
      rightWingAim = Atan2f(ShipX() - (x + kWingX), ShipY() - (y + kWingY));
    }
    for (std::int32_t i = 0; i < v.count; ++i) {
      const float offset = FanStep(i, v.count) * v.spread;
      FireBullet(x - kWingX, y + kWingY, leftWingAim + offset, v.speed, 211);
      FireBullet(x + kWingX, y + kWingY, rightWingAim + offset, v.speed, 211);
    }
  }
}

void FlowerElf2::Draw() {
  const int px = Px(x + 5.0f);
  const int py = Px(y + 5.0f);
  const auto wings = [&] {
    DrawImage(px - 64, py - 32, Image(kFlowerWings), 1);
    DrawImageMirrored(px, py - 32, Image(kFlowerWings), 1);
  };
  const auto body = [&] { DrawImage(px - 16, py - 16, Image(kFlowerBody), 1); };
  if (!stopped) {
    body();
    // Invisible while it dives at full speed, opaque once it has braked.
    SetBlendMode(1, Px((4.0f - vy) * 0.25f * 255.0f));
    wings();
    SetBlendMode(0, 255);
    return;
  }
  wings();
  float scale = 1.3f;
  float angle = 0.25f * Sinf(0.05f * static_cast<float>(age));
  if (age < 15) {  // the flowers spin open
    // Over those 15 frames each flower grows from 0 to 1.7 and makes a full turn; afterwards it
    // sits at 1.3 and sways up to 0.25 each way.
    scale = 1.7f * static_cast<float>(age) / 15.0f;
    angle = 6.28318f * static_cast<float>(age) / 15.0f;
  }
  DrawImageRotated(px - 40, py - 12, scale, angle, Image(kFlower), 1, 0);
  DrawImageRotated(px + 40, py - 12, scale, -angle, Image(kFlower), 1, 0);
  body();
}

// ---------------------------------------------------------------- Ghost1_Generator

Ghost1_Generator::Ghost1_Generator(float x0, float y0, std::int32_t courseParam)
    : Enemy(x0, y0, kKindGhost1Generator) {
  hp = 1;
  shotProof = 1;
  course = courseParam;
  // The course fixes wave count and spacing; paired courses 5 to 12 share their timing.
  switch (course) {
    case 0: lastWave = 20, period = 40; break;
    case 5: case 6: lastWave = 8, period = 40; break;
    case 7: case 8: lastWave = 8, period = 55; break;
    case 9: case 10: lastWave = 8, period = 75; break;
    case 11: case 12: lastWave = 12, period = 60; break;
    default: lastWave = 12, period = 40; break;
  }
}

void Ghost1_Generator::Act() {
  // Releases come at ages 1, period + 1, and so on; with no room in the pool that wave is skipped,
  // not retried. The wave number is age / period and the ghost's clock starts at this age.
  if (age % period != 1 || !EnemyPoolHasRoom()) return;
  new (EnemyPool()) Ghost1(x, y, age / period, age, course);
}

// The last release is at age period * lastWave + 1, so lastWave + 1 ghosts: 21 on course 0.
bool Ghost1_Generator::IsAlive() { return age <= period * lastWave + 2; }

// ---------------------------------------------------------------- Ghost1

namespace {
constexpr float kTheta1 = 1.884954f;
constexpr float kTheta2 = 2.3876083f;
constexpr float kTheta3 = 2.3561925f;
constexpr float kCurveTurn = 0.010053088f;
constexpr float kLoopTurn = 0.009110611f;
constexpr float kLoopLateTurn = 0.004712385f;
constexpr float kLoopHeading = 0.7853975f;
constexpr float kSpiralTurn = 0.024725477f;
constexpr float kSpiralSpeedStep = 0.007037037f;

// Hit points are reset to this at each switch, so only damage since the last switch counts against
// kGhostSwitchDamage.
constexpr std::int32_t kGhostHp = 10000;
constexpr std::int32_t kGhostSwitchDamage[5] = {50, 60, 70, 80, 90};
constexpr std::int32_t kGhostFrames[5] = {300, 260, 220, 200, 180};
constexpr std::int32_t kGhostSwitchScore = 2000;

struct GhostShot {
  std::int32_t period, waveLag;
  float speed, speedSpread, aimSpread;
};
constexpr GhostShot kGhostShot[5] = {
    {73, 16, 2.4f, 0.0f, 0.0f}, {57, 12, 2.7f, 0.1f, 0.0f},  {41, 10, 3.0f, 0.2f, 0.0f},
    {26, 6, 3.2f, 0.4f, 0.05f}, {17, 4, 3.4f, 0.5f, 0.08f},
};
}  // namespace

Ghost1::Ghost1(float x0, float y0, std::int32_t waveNumber, std::int32_t startClock, std::int32_t courseParam)
    : Enemy(x0, y0, kKindGhost1) {
  hp = kGhostHp;
  wave = waveNumber;
  course = courseParam;
  clock = startClock;
  // Courses 7 and 8 set only heading and speed, which Move turns into velocity; courses 1 to 4 set
  // nothing here.
  switch (course) {
    case 0: vx = 0.5f; break;
    case 5:
      vx = MulSin(3.0f, kTheta1);
      vy = MulCos(3.0f, kTheta1);
      break;
    case 6:
      vx = MulSin(-3.0f, kTheta1);
      vy = MulCos(3.0f, kTheta1);
      break;
    case 7: heading = kTheta2, speed = 3.0f; break;
    case 8: heading = -kTheta2, speed = 3.0f; break;
    case 9: vx = 1.0f, vy = -4.0f; break;
    case 10: vx = -1.0f, vy = -4.0f; break;
    case 11:
    case 12:
      heading = course == 11 ? kTheta3 : -kTheta3;
      speed = 4.0f;
      vx = MulSin(4.0f, heading);
      vy = MulCos(4.0f, heading);
      break;
    default: break;
  }
}

void Ghost1::Act() {
  // The clock continues the generator's age, giving the ghosts of one generator a shared time
  // base; timer counts frames since the last switch.
  ++clock;
  ++timer;
  Move();
  Switch();
  const int d = DifficultyIndex();
  // A solid ghost fires only after a wait, inside the field by a margin, away from the ship and
  // above a line: d = 0 needs 100 frames, 50 pixels, 110 pixels and y below 330; d = 4 needs 24,
  // 10, 18 and 410.
  if (!ghost && timer > 100 - 19 * d && ::IsInField(x, y, static_cast<float>((5 - d) * 10)) &&
      DistanceToPlayer(x, y) > static_cast<float>(110 - 23 * d) && y < static_cast<float>(330 + 20 * d))
    Shoot();
}

void Ghost1::Move() {
  // Courses come in mirrored pairs: the odd one turns one way, the even the other.
  switch (course) {
    case 5:
    case 6: {
      const float side = course == 5 ? 1.0f : -1.0f;
      // Courses 5 and 6 slow from 3.0 by 0.02 a frame for 80 frames, ending near 1.42, then curve
      // until age 740, speeding up 1% a frame from age 500.
      if (age < 80) {
        const float s = 3.0f - 0.02f * static_cast<float>(age);
        vx = side * MulSin(s, kTheta1);
        vy = MulCos(s, kTheta1);
        break;
      }
      if (age >= 500) {
        vx *= 1.01f;
        vy *= 1.01f;
      }
      if (age < 740) RotateVector(vx, vy, side * kCurveTurn);
      break;
    }
    case 7:
    case 8: {
      const float side = course == 7 ? 1.0f : -1.0f;
      // After 150 frames the loop's speed has fallen from 3.0 to about 1.38; it then restarts at
      // 0.75 on a fixed heading and grows 0.0055 a frame.
      if (age < 60) {
        heading -= side * kLoopTurn;
      } else if (age < 150) {
        speed -= 0.018f;
        heading -= side * kLoopTurn;
      } else if (age == 150) {
        speed = 0.75f;
        heading = side * kLoopHeading;
      } else {
        speed += 0.0055f;
        if (age < 500) heading -= side * kLoopLateTurn;
      }
      vx = MulSin(speed, heading);
      vy = MulCos(speed, heading);
      break;
    }
    case 9:
    case 10:
      // Courses 9 and 10 start rising at 4, losing 0.03 a frame to 2.2 at age 60, decay 2% a
      // frame, halt at 160, are pushed sideways for 19 frames, then gain 0.2% a frame.
      if (age < 60) {
        vy += 0.03f;
      } else if (age < 160) {
        vx *= 0.98f;
        vy *= 0.98f;
      } else if (age == 160) {
        vx = 0.0f;
        vy = 0.0f;
      } else if (age < 180) {
        vx += course == 9 ? 0.025f : -0.025f;
        vy += 0.005f;
      } else {
        vx *= 1.002f;
        vy *= 1.002f;
      }
      break;
    case 11:
    case 12: {
      const float side = course == 11 ? 1.0f : -1.0f;
      // Speed falls for 540 frames from 4.0 to 0.2, then climbs back for 540 frames to 4.0,
      // turning every frame throughout.
      if (age >= 30 && age < 570) {
        speed -= kSpiralSpeedStep;
        heading -= side * kSpiralTurn;
      } else if (age >= 570 && age < 1110) {
        speed += kSpiralSpeedStep;
        heading -= side * kSpiralTurn;
      }
      vx = MulSin(speed, heading);
      vy = MulCos(speed, heading);
      break;
    }
    default: break;  // 0 to 4 keep their start velocity
  }
}

void Ghost1::Switch() {
  const int d = DifficultyIndex();
  // On switching to a ghost: proof against shots and damage, hp reset, score and effects, items
  // only from odd waves; the timer restarts so firing waits again.
  if (!ghost && hp < kGhostHp - kGhostSwitchDamage[d]) {
    ghost = 1;
    shotProof = 1;
    damageProof = 1;
    hp = kGhostHp;
    timer = 0;
    PlayEnemySound(se::kCrash1);
    if (wave % 2 == 1) DropItems(this, 0);
    AddScore(kGhostSwitchScore);
    Particle::InitAt(14, x, y, 0, nullptr);
    Particle::InitAt(15, x, y, 0, nullptr);
  } else if (ghost && timer > kGhostFrames[d]) {
    ghost = 0;
    shotProof = 0;
    damageProof = 0;
    timer = 0;
    hp = kGhostHp;
  }
}

void Ghost1::Shoot() {
  const GhostShot& s = kGhostShot[DifficultyIndex()];
  // Waves fire waveLag frames apart on the shared clock; the added 1000 keeps the sum positive,
  // since wave * waveLag stays at most 20 * 16 = 320.
  if ((clock - wave * s.waveLag + 1000) % s.period != 1) return;
  const float aimOffset = ScaledDraw(s.aimSpread);  // r1 first, then r2
  const float speedOffset = ScaledDraw(s.speedSpread);
  const float speed = s.speed + speedOffset;
  const float angle = AngleToPlayer() + aimOffset;
  // Wave 0's ghosts fire graphic 214, the rest 202.
  Enemy::Shoot(speed, angle, wave == 0 ? 214 : 202);
}

void Ghost1::Draw() {
  const int px = Px(x);
  const int py = Px(y) + 5;
  // Frames 0 and 1 while nearly still across (|vx| below 0.3), 2 and 3 while moving, alternating
  // each frame.
  const int frame = std::fabs(vx) < 0.3f ? age % 2 : 2 + age % 2;
  const int image = Image(kGhostBodyFirst + frame);
  // A ghost draws faint at alpha 91, a solid one at 224; its flame is a single picture instead of
  // three cycling every 7 frames.
  const int alpha = ghost ? 91 : 224;
  SetBlendMode(1, alpha);
  if (vx >= 0.0f)
    DrawImage(px - 10, py - 15, image, 1);
  else
    DrawImageMirrored(px - 11, py - 15, image, 1);
  SetBlendMode(2, alpha);
  DrawImage(px - 6, py - 36, Image(ghost ? kGhostFlame : kSolidFlameFirst + (age / 7) % 3), 1);
  SetBlendMode(0, 255);
}

// ---------------------------------------------------------------- Goyle1

namespace {
struct GoyleRows {
  std::int32_t rows;
  float spread;
  std::int32_t centre;
  float speed, endSpeed, endSpeedStep;
};
// Per difficulty: rows per side, angle step, centre row, start speed, and end speed with its
// per-row step.
constexpr GoyleRows kGoyleRows[5] = {
    {8, 0.45f, 3, 8.0f, 0.5f, 0.12f},  {8, 0.45f, 3, 8.0f, 0.5f, 0.12f}, {8, 0.45f, 3, 8.0f, 0.5f, 0.12f},
    {8, 0.45f, 3, 8.0f, 0.5f, 0.12f},  {12, 0.25f, 4, 10.0f, 0.6f, 0.18f},
};
struct GoyleScatter {
  float spread;
  std::int32_t count, frames;
};
// Per difficulty: half-width, bullets per frame and frames of each scatter.
constexpr GoyleScatter kGoyleScatter[5] = {
    {0.2f, 2, 8}, {0.3f, 3, 10}, {0.4f, 3, 12}, {0.35f, 3, 8}, {0.4f, 3, 12},
};
constexpr std::int32_t kGoyleAppear = 120;
constexpr std::int32_t kGoyleRiseAfter = 180;
}  // namespace

Goyle1::Goyle1(float x0, float y0) : Enemy(x0, y0, kKindGoyle1) {
  hp = 3000;
  shotProof = 1;
  drawPass = 0;
}

void Goyle1::Act() {
  // It turns active exactly at age 120 and restarts its age, so Shoot first sees age 0.
  if (!active && age == kGoyleAppear) {
    active = 1;
    shotProof = 0;
    age = 0;
  }
  if (!active) return;
  // From age 181 it rises, gaining 0.004 a frame upward until capped at 0.5, 125 frames later.
  if (age > kGoyleRiseAfter) vy = std::max(vy - 0.004f, -0.5f);
  Shoot();
}

void Goyle1::Shoot() {
  const int d = DifficultyIndex();
  const bool secondScatter = d >= 3;
  // Where the ship is now is where a scatter will fly later.
  if (age == 1) {
    firstScatterAim = AngleToPlayer();
    Particle::InitAt(55, ShipX(), ShipY(), 0, nullptr);
  }
  if (secondScatter && age == 90) {
    secondScatterAim = AngleToPlayer();
    Particle::InitAt(55, ShipX(), ShipY(), 0, nullptr);
  }
  // Row waves begin at age 40v + 2, so each uses the aim refreshed at 40v + 1.
  if (age % 40 == 1) waveAim = AngleToPlayer();

  const GoyleRows& w = kGoyleRows[d];
  for (const float side : {-1.0f, 1.0f}) {
    for (std::int32_t k = 1; k < w.rows; ++k) {
      // v counts row waves: one on difficulties 0 and 1, two on 2 and 3, three on 4.
      for (std::int32_t v = 0; v <= d / 2; ++v) {
        // Row k of wave v leaves at age 1 + 40v + k, so rows 1 to rows - 1 follow one a frame.
        if (age - 40 * v - k != 1) continue;
        const float kf = static_cast<float>(k);
        // Rows fan out mirrored either side of waveAim, measured from centre + 0.75: on row 0 data
        // k = 1 lies 2.75 steps, 1.24 rad, off the aim.
        const float direction = side * w.spread * (kf - (static_cast<float>(w.centre) + 0.75f)) + waveAim;
        const float endSpeed = w.endSpeed + w.endSpeedStep * kf;
        const std::int32_t frames = 4 * k;
        // Graphic 209 when (2(v % 2) - 1) * side is 1, so the two pictures swap sides from wave to
        // wave.
        const std::int32_t graphic = static_cast<float>(2 * (v % 2) - 1) * side == 1.0f ? 209 : 210;
        // Each row slows from speed to its end speed over 4k frames: k = 1 on the lowest row goes
        // from 8.0 to 0.62 in 4 frames, 1.845 a frame.
        FireSlowing(x, y, direction, w.speed, (w.speed - endSpeed) / static_cast<float>(frames), frames, graphic);
      }
    }
  }

  const GoyleScatter& s = kGoyleScatter[d];
  for (std::int32_t g = 0; g < (secondScatter ? 2 : 1); ++g) {
    // Scatter g runs from age 80(g + 1) for frames + 1 frames at the aim stored at age 1 or 90.
    const std::int32_t t = age - 80 * (g + 1);
    if (t == 0) PlayEnemySound(se::kEShot_Spread2);
    if (t < 0 || t > s.frames) continue;
    const float aim = g == 0 ? firstScatterAim : secondScatterAim;
    for (std::int32_t n = 0; n < s.count; ++n) {
      // Bunched near the remembered direction: w = fourth root of |q|, each
      // root rounded to a float.
      const std::int32_t r0 = RandomUpTo(100);
      const float q = static_cast<float>(r0 - 50) / 50.0f;
      const float sign = q > 0.0f ? 1.0f : -1.0f;
      // The fourth root climbs fast, so (1 - w4) is small for most draws: q = 0.2 gives w4 about
      // 0.669 and an offset of 0.33 spread; q = 0 gives the full spread on the negative side.
      const float w4 = Sqrtf(Sqrtf(std::fabs(q)));
      const std::int32_t r1 = RandomUpTo(100);
      // Speed is 0.5 plus a random part of up to 4, plus 0.3 for each frame into the scatter.
      const float speed = 4.0f * static_cast<float>(r1) / 100.0f + 0.5f + 0.3f * static_cast<float>(t);
      Enemy::Shoot(speed, aim + (1.0f - w4) * sign * s.spread, 301);
    }
  }
}

void Goyle1::Draw() {
  const int px = Px(x + 5.0f);
  const int py = Px(y + 5.0f);
  const int image = Image(kGoyleFirst + (age / 8) % 3);
  if (active) {
    DrawImage(px - 144, py - 96, image, 1);
    return;
  }
  // Grows and fades in from its centre.
  const float a = static_cast<float>(age) / 120.0f;
  const float fx = static_cast<float>(px);
  const float fy = static_cast<float>(py);
  SetBlendMode(1, Px(255.0f * a));
  DrawImageStretched(Px(fx - 144.0f * a), Px(fy - 96.0f * a), Px(fx + 144.0f * a), Px(fy + 96.0f * a), image, 1);
  SetBlendMode(0, 255);
}
