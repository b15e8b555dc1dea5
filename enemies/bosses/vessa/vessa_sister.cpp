/*
 * These are the two sisters, boss parts whose every move, attack and look is chosen by ownerPhase.
 * Each frame, Act advances partTimer, then runs a phase case. That case sets a velocity, starts a
 * glide, or runs a movement routine and then an attack routine. Finally it places the companion.
 * The movement routines advance step and stepTimer, and the attacks read those same two fields to
 * time their shots, so each attack must run after its movement in the same frame. Draw picks the
 * body frame, mirroring and spell circles from the phase and step. Each difficulty table has five
 * rows, indexed by DifficultyIndex().
 */
#include "enemies/bosses/vessa/vessa_sister.h"

#include <algorithm>

#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/image_cells.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_ship.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

// In this file p is partTimer after this frame's count, d the difficulty and
// sigma +1 for the left sister, -1 for the right one.

namespace {

// The left sister wears Quilla's looks, the right one Pirella's.
constexpr int kQuillaBody = img::kSisterFirst + 18;   // 12 frames, 96 x 96
constexpr int kPirellaBody = img::kSisterFirst + 30;  // 12 frames
constexpr int kQuillaCompanion = img::kSisterSmallFirst + 1;
constexpr int kPirellaCompanion = img::kSisterSmallFirst + 2;
constexpr int kSpellCircle = img::kAuraFirst + 2;
constexpr int kQuillaCircle = img::kAuraFirst + 3;
constexpr int kPirellaCircle = img::kAuraFirst + 4;
using image_cells::kImageCells;
// These asserts tie each constant to the sheet cell it should name, so a shift in the image id
// lists fails the build instead of drawing the wrong picture.
static_assert(kImageCells[kQuillaBody].x == 768 && kImageCells[kQuillaBody].y == 0 &&
              kImageCells[kQuillaBody + 11].x == 960 && kImageCells[kQuillaBody + 11].y == 288);
static_assert(kImageCells[kPirellaBody].x == 1056 && kImageCells[kPirellaBody].y == 0 &&
              kImageCells[kPirellaBody + 11].x == 1248 && kImageCells[kPirellaBody + 11].y == 288);
static_assert(kImageCells[kQuillaCompanion].x == 416 && kImageCells[kQuillaCompanion].y == 416);
static_assert(kImageCells[kPirellaCompanion].x == 416 && kImageCells[kPirellaCompanion].y == 448);
static_assert(kImageCells[kSpellCircle].sheet == 6 && kImageCells[kSpellCircle].x == 1140 &&
              kImageCells[kSpellCircle].y == 450);
static_assert(kImageCells[kQuillaCircle].x == 1590 && kImageCells[kQuillaCircle].y == 450);
static_assert(kImageCells[kPirellaCircle].x == 1140 && kImageCells[kPirellaCircle].y == 900);

// Card 15's step script of the left sister: duration and target.
struct Step {
  std::int32_t frames, target;
};
// Entry 0 runs once, because step starts at 0, and steps 1 to 16 then loop. For example, steps 5
// and 6 both aim at target 3, so step 6 holds still at (180, 200) for 240 frames.
constexpr Step kStepScript[17] = {
    {30, 2}, {90, 1}, {60, 1}, {90, 2}, {30, 2}, {40, 3},  {240, 3}, {40, 1}, {120, 1},
    {90, 2}, {60, 2}, {90, 1}, {30, 1}, {40, 3}, {240, 3}, {40, 2},  {120, 2},
};
// Index 0 is never a target in the script; targets 1 and 2 sit high on the left and right, and
// target 3 sits low in the centre.
constexpr float kTargetX[4] = {0.0f, 75.0f, 285.0f, 180.0f};
constexpr float kTargetY[4] = {0.0f, 120.0f, 120.0f, 200.0f};

// Per difficulty: lasers in a fan, frames between them, radians between neighbours, end speed,
// frames the tail holds, period and random swing of the sideways lasers.
struct LaserTable {
  std::int32_t count, spacing;
  float spread, speed;
  std::int32_t hold, period;
  float swing;
};
constexpr LaserTable kLasers[5] = {
    {9, 9, 0.15f, 2.8f, 120, 20, 0.942477f},   {11, 8, 0.12f, 3.2f, 140, 15, 1.0995564f},
    {12, 7, 0.1f, 3.2f, 140, 15, 1.256636f},   {9, 9, 0.2f, 3.4f, 140, 12, 1.4137155f},
    {12, 7, 0.18f, 4.0f, 120, 10, 1.4137155f},
};

// Per difficulty: volleys in one wait, frames between volleys, bullets per ring, extra turn per
// volley, and the value passed in i1.
struct RingTable {
  std::int32_t volleys, spacing, count;
  float turn;
  std::int32_t accelFrames;
};
constexpr RingTable kRings[5] = {
    {3, 33, 6, 0.5340703f, 24}, {5, 23, 6, 0.6597339f, 24}, {5, 21, 8, 0.4241146f, 25},
    {8, 13, 8, 0.4555306f, 27}, {10, 11, 12, 0.3644244f, 29},
};

// Per difficulty: glide volley period, cluster count and spacing, shots per cluster and their
// spacing, and their speed, then the size and speed of the aimed ring.
struct ArcTable {
  std::int32_t period, clusters;
  float clusterStep;
  std::int32_t perCluster;
  float shotStep, speed;
  std::int32_t ring;
  float ringSpeed;
};
constexpr ArcTable kArcs[5] = {
    {50, 9, 0.34906554f, 2, 0.03f, 2.0f, 18, 2.0f},  {44, 9, 0.34906554f, 3, 0.03f, 2.2f, 24, 2.0f},
    {40, 9, 0.34906554f, 5, 0.03f, 2.4f, 30, 2.0f},  {33, 11, 0.28559908f, 4, 0.02f, 2.7f, 36, 1.2f},
    {25, 13, 0.24166077f, 4, 0.024f, 3.0f, 40, 1.0f},
};

// Per difficulty: fans in a sweep, angle between fans, frames between fans, bullets per fan
// (speeds n·speedStep), drifter period, count and swing, and the drifter run length base and
// random extra.
struct FanTable {
  std::int32_t fans;
  float fanStep;
  std::int32_t spacing, perFan;
  float speedStep;
  std::int32_t period, drifters;
  float swing;
  std::int32_t runBase, runSpread;
};
constexpr FanTable kFans[5] = {
    {5, 0.6f, 40, 5, 0.9f, 60, 5, 0.942477f, 110, 70},
    {7, 0.5f, 24, 6, 0.83f, 50, 7, 1.0995564f, 120, 80},
    {7, 0.4f, 15, 8, 0.64f, 50, 10, 1.256636f, 140, 100},
    {9, 0.3f, 13, 10, 0.52f, 45, 15, 1.570795f, 170, 130},
    {11, 0.25f, 9, 14, 0.36f, 40, 20, 1.570795f, 200, 180},
};

// The position of shot i of n centred on 0, in steps.
float Centred(std::int32_t i, std::int32_t n) {
  // For n = 5, i = 0..4 gives −2..2; for n = 4 it gives −1.5..1.5, so an even count leaves no shot
  // on the centre line.
  return static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f;
}

bool ShipBombing() {
  // With no stage or no ship, the ship counts as not bombing.
  const MyShip* ship = CurrentStage ? CurrentStage->ship : nullptr;
  return ship && ship->state == ShipState::Bombing;
}

}  // namespace

// Any sideFlag but 1 makes the right sister. Both start 80 above the field, and the companion
// starts on the sister.
Vessa_Sister::Vessa_Sister(std::int32_t sideFlag, Boss_Vessa1* ownerBoss)
    : HitBox(sideFlag == 1 ? 80.0f : 280.0f, -80.0f, ownerBoss), side(sideFlag == 1 ? 1 : 0),
      companionX(x), companionY(y) {
  kind = side ? kPartLeftSister : kPartRightSister;
  // The sister stays untouchable until the Declare15 case clears this flag.
  intangible = 1;
}

Boss_Vessa1* Vessa_Sister::VessaOwner() const {
  Boss* boss = Owner();
  // An owner of another kind gives null, and Detach then leaves everything alone.
  return boss && boss->kind == kBossVessa1 ? static_cast<Boss_Vessa1*>(boss) : nullptr;
}

void Vessa_Sister::Detach() {
  Boss_Vessa1* boss = VessaOwner();
  if (!boss) return;
  TaskHandle& mine = side ? boss->leftSister : boss->rightSister;
  // The handle is cleared only while it still names this node, so a newer sister in the slot keeps
  // hers.
  if (mine == HandleOf(this)) mine = kNoTask;
}

bool Vessa_Sister::IsAlive() {
  // The sister lives through kPhaseCharge. It ends on the first frame of a later phase, after it
  // has dropped its handle.
  if (ownerPhase <= kPhaseCharge) {
    damageThisFrame = 0;
    return true;
  }
  Detach();
  return false;
}

void Vessa_Sister::Act() {
  // Because p is the count after the increment, the p == 1 checks below fire on the frame the
  // count first reaches 1.
  const std::int32_t p = ++partTimer;
  const float sigma = side ? 1.0f : -1.0f;
  switch (ownerPhase) {
    case kPhaseJoin:
      // The descent speed falls linearly, for example from 5.5 to 2.75 at p = 40 and to 0 at 80,
      // while each sister drifts toward the centre.
      if (p < 80) {
        vx = 0.6f * sigma;
        vy = 5.5f * static_cast<float>(80 - p) / 80.0f;
      } else {
        vx = vy = 0.0f;
      }
      break;
    case kPhaseDeclare15:
      if (p == 1) {
        // They cross over.
        const float targetX = side ? 285.0f : 75.0f;
        GlideToward(*this, targetX, 120.0f, 90.0f);
      }
      noDamage = intangible = 0;
      break;
    case kPhaseCard15:
      // The left sister runs the step script and its lasers; the right one wanders and fires
      // rings.
      if (side) {
        MoveStepScript();
        AttackLaserPairs();
      } else {
        // A huge timer makes MoveWander end its even step at once, so the right sister starts the
        // card in waiting step 1.
        if (p == 1) stepTimer = 9999;
        MoveWander();
        AttackRotatingRings();
      }
      break;
    case kPhaseTalk:
      if (p == 1) {
        // The left sister goes to x 80 and the right one to 280, both at y 60, over 230 frames.
        GlideToward(*this, 180.0f - 100.0f * sigma, 60.0f, 230.0f);
      }
      break;
    case kPhaseDeclare16:
      vx = vy = 0.0f;
      break;
    case kPhaseCard16:
      if (p == 1) {
        vx = vy = 0.0f;
        // With step 1 and a timer over 300, MoveAcross glides on the first frame. The opening
        // 300-frame wait is skipped, and with it the first aimed ring.
        step = 1;
        stepTimer = 9999;
      }
      MoveAcross();
      if (side)
        AttackAimedFans();
      else
        AttackArcs();
      break;
    case kPhaseCharge:
      // Speed drops by a tenth each frame, so the sister coasts to a stop.
      vx *= 0.9f;
      vy *= 0.9f;
      break;
    default:
      break;
  }
  MoveCompanion();
}

void Vessa_Sister::MoveCompanion() {
  const float p = static_cast<float>(partTimer);
  const float sigma = side ? 1.0f : -1.0f;
  switch (ownerPhase) {
    case kPhaseJoin:
      companionX = x - 30.0f * sigma;
      // The companion sits 30 outward and 20 above, bobbing 10 pixels.
      companionY = y - 20.0f - MulSin(10.0f, 0.05f * p);
      break;
    case kPhaseDeclare15:
      // The companion closes a tenth of the gap each frame, so it trails the crossing glide.
      companionX += 0.1f * ((x - 50.0f * sigma) - companionX);
      companionY += 0.1f * ((y - 40.0f - MulSin(20.0f, 0.05f * p)) - companionY);
      break;
    case kPhaseCard15:
      // The two axes run at different rates (0.06 and 0.04), so the path is a Lissajous figure,
      // not a circle.
      companionX = x - MulCos(50.0f * sigma, 0.06f * p);
      companionY = y - 20.0f - MulCos(20.0f, 0.04f * p);
      break;
    case kPhaseTalk:
      // Adding a sine step of amplitude 0.5 at 0.05 rad per frame bobs the companion by about ±10
      // pixels.
      companionY += MulSin(0.5f, 0.05f * p);  // x stays while the sister glides away
      break;
    case kPhaseDeclare16:
      // This fires once, where the companion stands; Draw stops showing the companion 30 frames
      // into this phase.
      if (partTimer == 1) Particle::InitAt(62, companionX, companionY, 0, nullptr);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- movement

void Vessa_Sister::MoveStepScript() {
  ++stepTimer;
  if (step < 0 || step > 16) step = 1;  // never left by the script itself
  const Step& s = kStepScript[step];
  // A step's glide starts at timer 1 and lasts as many frames as the entry says, and the step
  // advances when the timer reaches that count. The reset to 0 makes the next frame timer 1 again.
  if (stepTimer == 1) {
    const float frames = static_cast<float>(s.frames);
    GlideToward(*this, kTargetX[s.target], kTargetY[s.target], frames);
  } else if (stepTimer == s.frames) {
    if (++step > 16) step = 1;
    stepTimer = 0;
  }
}

void Vessa_Sister::MoveWander() {
  ++stepTimer;
  // Even steps are 73-frame glides that end at rest; odd steps wait 131 frames before the next
  // glide.
  if (step % 2 == 0) {
    if (stepTimer > 73) {
      vx = vy = 0.0f;
      ++step;
      stepTimer = 0;
    }
  } else if (stepTimer > 131) {
    // The target lies on the ellipse around (180, 100) with half-axes 120 and 40; theta 0 gives
    // (180, 140).
    const float theta = ScaledDraw(3.14159f);
    const float targetX = 180.0f + MulSin(120.0f, theta);
    const float targetY = 100.0f + MulCos(40.0f, theta);
    GlideToward(*this, targetX, targetY, 73.0f);
    ++step;
    stepTimer = 0;
  }
}

// The cycle runs step 1 (wait 300), 2 (glide to 180+100σ, 240 frames), 3 (wait 300), 0 (glide
// back, 240 frames), then 1 again.
void Vessa_Sister::MoveAcross() {
  ++stepTimer;
  const float sigma = side ? 1.0f : -1.0f;
  if (step % 2 == 0) {
    if (stepTimer > 240) {
      vx = vy = 0.0f;
      ++step;
      stepTimer = 0;
    }
  } else if (step == 1 && stepTimer > 300) {
    stepTimer = 0;
    step = 2;
    GlideToward(*this, 180.0f + 100.0f * sigma, 60.0f, 240.0f);
  } else if (step == 3 && stepTimer > 300) {
    stepTimer = 0;
    step = 0;
    GlideToward(*this, 180.0f - 100.0f * sigma, 60.0f, 240.0f);
  }
}

// ---------------------------------------------------------------- attacks

// A laser between a bullet that holds its place for H frames and one that
// leaves at once. The laser's node is asked for first: with none, no ends are
// made. The sound plays either way.
void Vessa_Sister::LaserPair(float direction, std::int32_t laserKind) {
  const LaserTable& t = kLasers[DifficultyIndex()];
  TaskPool* lasers = CurrentStage ? CurrentStage->laserPool : nullptr;
  // Both ends are made only when the laser pool has at least two free nodes.
  if (lasers && lasers->FreeCount() >= 2) {
    const float vxEnd = MulSin(t.speed, direction);
    const float vyEnd = MulCos(t.speed, direction);
    EShotParam held = EShotParam::Make(x, y, vxEnd, vyEnd, 900, 9);
    held.i0 = t.hold;
    EShot* tail = CreateEShot(held);
    // Both ends start at the sister with the same velocity, so the laser stretches as the head
    // outruns the held tail.
    EShot* head = CreateEShot(EShotParam::Make(x, y, vxEnd, vyEnd, 900, 0));
    // A laser short of an end lets the other go.
    Laser::InitBouncing(head, tail, laserKind, t.hold);
  }
  Boss::PlaySe(se::kEShot_Laser);
}

void Vessa_Sister::AttackLaserPairs() {
  const int d = DifficultyIndex();
  const LaserTable& t = kLasers[d];
  if (step == 1 || step == 11 || step == 3 || step == 9) {
    // Fans rising toward the top edge: leftward on the glides to target 1,
    // rightward on those to target 2.
    const float turn = step == 1 || step == 11 ? 1.0f : -1.0f;
    for (std::int32_t i = 0; i < t.count; ++i) {
      // Laser i fires at stepTimer 3 + i·spacing. On the easiest level that is 3, 12, …, 75, all
      // inside the 90-frame glide.
      if (stepTimer != 3 + i * t.spacing) continue;
      if (i == 0) {
        const float r = GetRandSigned();
        // The random turn is drawn once per fan, at its first laser, and shotAngle keeps it for
        // the rest of the fan.
        shotAngle = 3.14159f + turn * 0.2f * r;
      }
      LaserPair(shotAngle + turn * Centred(i, t.count) * t.spread, d <= 2 ? 9 : 13);
    }
  } else if (step == 6 || step == 14) {
    // During the 240-frame holds, lasers fire every period frames and alternate sides. With period
    // 20, timer 3 gives +π/2 and timer 23 gives −π/2, each swung at random by up to swing times
    // the draw.
    if (stepTimer % t.period != 3) return;
    const float base = (stepTimer / t.period) % 2 == 0 ? 1.570795f : -1.570795f;
    const float r = GetRandSigned();
    LaserPair(base + t.swing * r, d <= 2 ? 11 : 13);
  }
}

void Vessa_Sister::AttackRotatingRings() {
  // Volley j fires at 10 + j·spacing. On the hardest level the last one lands at 109, inside the
  // 131-frame wait.
  if (step % 2 == 0) return;  // only while waiting
  const RingTable& t = kRings[DifficultyIndex()];
  // Steps 1, 5, … turn one way and steps 3, 7, … the other, and the shot kind follows that choice.
  const bool clockwise = step % 4 == 1;
  const float s = clockwise ? 1.0f : -1.0f;
  for (std::int32_t j = 0; j < t.volleys; ++j) {
    if (stepTimer != 10 + j * t.spacing) continue;
    if (j == 0) shotAngle = ScaledDraw(3.14159f);
    // The first volley's random angle is kept; each later volley adds turn·s, for example 0.534
    // rad on the easiest level.
    const float phi = shotAngle + static_cast<float>(j) * t.turn * s;
    for (std::int32_t k = 0; k < t.count; ++k) {
      const float psi = phi + 6.28318f * static_cast<float>(k) / static_cast<float>(t.count);
      EShotParam e = EShotParam::Make(x + MulSin(20.0f, psi), y + MulCos(20.0f, psi), 0.0f, 0.0f,
                                      clockwise ? 401 : 402, 12);
      e.f0 = 0.2f;
      e.f1 = psi;
      e.f2 = 0.1f;
      e.i0 = 60;
      e.i1 = t.accelFrames;
      CreateEShot(e);
    }
    Boss::PlaySe(se::kEShot_Normal);
  }
}

void Vessa_Sister::AttackArcs() {
  const ArcTable& t = kArcs[DifficultyIndex()];
  if (step == 0 || step == 2) {
    // Volleys fire at timer 1, 1 + period and so on, in a spread centred on angle 0 that is not
    // aimed at the ship. On the easiest level the clusters sit 0.349 rad apart, ±1.40 in all.
    if (stepTimer % t.period != 1) return;
    for (std::int32_t i = 0; i < t.clusters; ++i)
      for (std::int32_t j = 0; j < t.perCluster; ++j)
        FireBullet(x, y, Centred(i, t.clusters) * t.clusterStep + Centred(j, t.perCluster) * t.shotStep, t.speed, 202);
    Boss::PlaySe(se::kEShot_Move);
  } else if ((step == 1 || step == 3) && stepTimer == 30) {
    const float beta = ::AngleToPlayer(x, y);
    for (std::int32_t k = 0; k < t.ring; ++k)
      FireBullet(x, y, beta + 6.28318f * static_cast<float>(k) / static_cast<float>(t.ring), t.ringSpeed, 403);
  }
}

void Vessa_Sister::AttackAimedFans() {
  const FanTable& t = kFans[DifficultyIndex()];
  if (step == 1 || step == 3) {
    const float s = step == 1 ? 1.0f : -1.0f;  // the fan sweeps one way, then the other
    for (std::int32_t k = 0; k < t.fans; ++k) {
      // Fan k fires at 30 + k·spacing, for example 30 to 190 on the easiest level, inside the
      // 300-frame wait. Every fan shares the aim taken at the first.
      if (stepTimer != 30 + k * t.spacing) continue;
      if (k == 0) shotAngle = ::AngleToPlayer(x, y);
      const float psi = shotAngle + Centred(k, t.fans) * t.fanStep * s;
      // A fan is one line of bullets at rising speeds, n·speedStep for n = 1 to perFan.
      for (std::int32_t n = 1; n <= t.perFan; ++n) FireBullet(x, y, psi, static_cast<float>(n) * t.speedStep, 113);
      Boss::PlaySe(se::kEShot_Burst);
    }
  } else if (step == 0 || step == 2) {
    // During glides, drifters fire every period frames starting at timer 10. Each gets its own
    // random swing and a run length of runBase plus a random extra.
    if (stepTimer % t.period != 10) return;
    const float beta = ::AngleToPlayer(x, y);
    for (std::int32_t n = 0; n < t.drifters; ++n) {
      EShotParam e = EShotParam::Make(x, y, 0.0f, 0.0f, 404, 13);
      e.f0 = beta + ScaledDraw(t.swing);
      e.f1 = 0.1f;
      e.f2 = -0.01f;
      const std::int32_t extra = RandomUpTo(t.runSpread);
      e.i0 = t.runBase + extra;
      CreateEShot(e);
    }
  }
}

// ---------------------------------------------------------------- drawing

void Vessa_Sister::Draw() {
  const std::int32_t p = partTimer;
  // The frame index cycles through 0, 1, 2, changing every 8 frames.
  const std::int32_t f = (p / 8) % 3;
  const float sigma = side ? 1.0f : -1.0f;
  int frame = 0;
  bool mirrored = false;
  float innerScale = 0.0f;  // 0: no spell circles
  float outerScale = 0.0f;
  switch (ownerPhase) {
    case kPhaseJoin:
      frame = f;
      break;
    case kPhaseDeclare15:
      frame = 6 + f;
      mirrored = !side;
      break;
    case kPhaseCard15:
      innerScale = 0.2f;
      outerScale = 0.4f;
      break;
    case kPhaseTalk:
      frame = f;
      mirrored = side;
      break;
    case kPhaseDeclare16:
      frame = 6 + f;
      mirrored = side;
      break;
    case kPhaseCard16:
      innerScale = 0.15f;
      outerScale = 0.3f;
      if (step == 0 || step == 2) {
        frame = 6 + f;
        mirrored = !side;
      } else if (step == 1 || step == 3) {
        frame = f;
        mirrored = !side;
      }
      break;
    default:
      break;
  }

  if (innerScale > 0.0f) {
    const int cx = TruncToInt(x) + 5;
    const int cy = TruncToInt(y) + 5;
    SetBlendMode(2, 191);
    // The inner circle grows 0.005 a frame up to its cap (0.2 at p = 40) and spins opposite ways
    // for the two sisters.
    DrawImageRotated(cx, cy, std::min(0.005f * static_cast<float>(p), innerScale),
                     0.015f * static_cast<float>(p) * sigma, g_imageTable[kSpellCircle], 1, 0);
    // The outer circle stays hidden until p = 100 and reaches full alpha, 127, at p = 164. Its
    // turn follows age, not partTimer.
    SetBlendMode(2, std::clamp(2 * p - 200, 0, 127));
    DrawImageRotated(cx, cy, outerScale, -0.003f * static_cast<float>(age) * sigma,
                     g_imageTable[side ? kQuillaCircle : kPirellaCircle], 1, 0);
    SetBlendMode(0, 255);
  }

  const bool bombing = ShipBombing();
  if (bombing) SetBlendMode(2, 255);
  const int body = g_imageTable[(side ? kQuillaBody : kPirellaBody) + frame];
  const int bx = TruncToInt(x) - 42;
  const int by = TruncToInt(y) - 42;
  if (mirrored)
    DrawImageMirrored(bx, by, body, 1);
  else
    DrawImage(bx, by, body, 1);
  if (bombing) SetBlendMode(0, 255);

  // The companion is drawn before Declare16 and for the first 29 frames of it, facing according to
  // which side of the sister it is on.
  if (ownerPhase < kPhaseDeclare16 || (ownerPhase == kPhaseDeclare16 && p < 30)) {
    const int companion = g_imageTable[side ? kQuillaCompanion : kPirellaCompanion];
    const int px = TruncToInt(companionX - 11.0f);
    const int py = TruncToInt(companionY - 11.0f);
    if (companionX > x)
      DrawImage(px, py, companion, 1);
    else
      DrawImageMirrored(px, py, companion, 1);
  }
}
