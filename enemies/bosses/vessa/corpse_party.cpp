/*
 * Runs the three figures of card 13 and the scissors they throw. Each CorpseParty idles until the
 * boss names its number in counterB, then runs a cycle of 368 + d frames: figure 1 dips and sends
 * a wave of scissors, figure 2 warps above the ship and fires a widening spiral around it, and
 * figure 3 warps to each side at the ship's height and sweeps bullets across the field. IsAlive
 * advances the cycle and removes the figure, with two particles, once its boss is gone or has left
 * card 13. Scissors drift, jump on ages 49 and 50, and cut at 49 with a laser and a line of
 * turning bullets.
 */
#include "enemies/bosses/vessa/corpse_party.h"

#include <algorithm>
#include <cmath>

#include "enemies/bosses/vessa/boss_vessa1.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

// In this file `a` is the age Act sees and `t` the age IsAlive sees (one more).

namespace {


// One before the first picture, so figure numbers 1..3 index the pictures directly;
// kFigureMirrored is figure 3's view for the second half of its cycle.
constexpr int kFigureFirst = img::kAttackObjectFirst - 1;  // + figure number
constexpr int kFigureMirrored = img::kAttackObjectFirst + 2;
constexpr int kScissorsOpen = img::kAttackTallFirst;
constexpr int kScissorsClosed = img::kAttackTallFirst + 1;

// Warp out plays the warp sound; warp in is the silent flash.
void WarpOut(float x, float y) { Particle::InitAt(62, x, y, 1, nullptr); }
void WarpIn(float x, float y) { Particle::InitAt(62, x, y, 0, nullptr); }

struct ScissorsWave {
  std::int32_t count, spacing;
  float radius;
};
// Per difficulty: scissors per wave, frames between them, and their distance from the figure.
constexpr ScissorsWave kScissorsWave[5] = {
    {3, 35, 60.0f}, {4, 35, 60.0f}, {4, 35, 70.0f}, {5, 35, 50.0f}, {5, 15, 60.0f},
};

struct SpiralTable {
  std::int32_t lastK, delay, accelFrames;
  float startRadius, rate, startSpeed, accel;
};
// Per difficulty: the last spiral step, the bullets' delay and acceleration frames, the spiral's
// start radius, its growth rate, and the bullets' start speed and acceleration.
constexpr SpiralTable kSpiral[5] = {
    {120, 120, 190, 60.0f, 0.02f, 0.1f, 0.01f},    {122, 100, 150, 60.0f, 0.03f, 0.12f, 0.012f},
    {124, 90, 110, 55.0f, 0.036f, 0.12f, 0.014f},  {128, 80, 100, 52.0f, 0.042f, 0.16f, 0.016f},
    {135, 70, 90, 50.0f, 0.06f, 0.2f, 0.02f},
};

struct SweepTable {
  float amount;
  std::int32_t turnFrames;
  float baseSpeed, speedGrowth, spread, turnRate;
};
constexpr SweepTable kSweep[5] = {
    {15.0f, 25, 0.8f, 0.0022f, 28.0f, 0.002f}, {24.0f, 30, 0.7f, 0.0026f, 36.0f, 0.005f},
    {36.0f, 35, 0.6f, 0.003f, 48.0f, 0.008f},  {48.0f, 40, 0.5f, 0.0035f, 48.0f, 0.012f},
    {50.0f, 50, 0.4f, 0.004f, 60.0f, 0.015f},
};

struct CutTable {
  float jump;
  std::int32_t bullets;
  float turn;
};
constexpr CutTable kCut[5] = {
    {250.0f, 20, 25.13272f}, {280.0f, 25, 25.13272f}, {320.0f, 35, 25.13272f},
    {400.0f, 40, 18.84954f}, {400.0f, 60, 15.70795f},
};

float Squared(std::int32_t k) { return static_cast<float>(k * k); }

}  // namespace

// ---------------------------------------------------------------- CorpseParty

CorpseParty::CorpseParty(std::int32_t figureNumber, float x0, float y0, Boss_Vessa1* ownerBoss)
    : Enemy(x0, y0, kKindCorpseParty), owner(HandleOf(ownerBoss)), figure(figureNumber),
      cycleLength(368 + DifficultyIndex()) {
  hp = 1;
  shotProof = 1;
}

Boss_Vessa1* CorpseParty::Owner() const {
  // The kind check guards the downcast; a boss of another kind or none gives null.
  Boss* boss = CurrentStage ? ResolveTask<Boss>(CurrentStage->bossPool, owner) : nullptr;
  return boss && boss->kind == kBossVessa1 ? static_cast<Boss_Vessa1*>(boss) : nullptr;
}

bool CorpseParty::IsAlive() {
  if (age == 1) Particle::InitAt(62, x, y, 0, nullptr);
  // A boss that is gone names no figure and runs no card.
  const Boss_Vessa1* boss = Owner();
  // A figure named at t = 30 runs its 368 + d frames, past the next pick at t = 330. The pick
  // names another figure, so both run for about 68 frames, and the first stops at its cycle's end
  // because counterB no longer matches it.
  if (cycle == 0) {
    if (boss && boss->counterB == figure) cycle = 1;
  } else if (++cycle > cycleLength) {
    cycle = 0;
  }
  if (boss && boss->phase == kPhaseCard13) return true;
  Particle::InitAt(14, x, y, 0, nullptr);
  Particle::InitAt(15, x, y, 0, nullptr);
  return false;
}

void CorpseParty::Act() {
  const std::int32_t c = cycle;
  const std::int32_t L = cycleLength;
  if (c == 0) {
    // While idle and shown, the figure bobs at up to 0.3 a frame, once every 140 frames.
    if (visible == 1) vy = MulSin(0.3f, static_cast<float>(age) * 3.14159f / 70.0f);
    return;
  }
  vy = 0.0f;
  const std::int32_t h = L / 2;
  switch (figure) {
    case 1:
      // Sinks by 0.03·(80 − c) for c < 80, 94.8 pixels in all, then rises the same 94.8 over the
      // last 80 frames, so it ends where it began. Scissors come between the two.
      if (c < 80) y += 0.03f * static_cast<float>(80 - c);
      if (c > L - 80) y -= 0.03f * static_cast<float>(L - c);
      if (c > 80 && c < L - 80) SpawnScissors(c - 80);
      break;
    case 2:
      if (c == 1) WarpOut(x, y);
      // Warps out at 1, moves 140 above the ship at 30, flashes in at 40 and shows at 70. It fires
      // from 71 to L − 91, then goes home to (60, 240).
      if (c == 30) {
        x = ShipX();
        y = ShipY() - 140.0f;
        visible = 0;
      }
      if (c == 40) WarpIn(x, y);
      if (c == 70) visible = 1;
      if (c == L - 90) {
        WarpOut(x, y);
        visible = 0;
      }
      if (c == L - 60) WarpIn(x, y);
      if (c == L - 30) {
        visible = 1;
        x = 60.0f;
        y = 240.0f;
      }
      if (c > 70 && c < L - 90) ShootA(c - 70);
      break;
    case 3:
      if (c == 10) WarpOut(x, y);
      if (c == 40) {
        x = 330.0f;
        y = ShipY();
        visible = 0;
      }
      if (c == 50) WarpIn(x, y);
      if (c == 80) visible = 1;
      if (c == h - 60) WarpOut(x, y);
      if (c == h - 30) visible = 0;
      if (c == h) WarpIn(x, y);
      if (c == h + 30) {
        x = 30.0f;
        y = ShipY();
        visible = 1;
      }
      if (c == L - 110) WarpOut(x, y);
      if (c == L - 80) {
        visible = 0;
        x = 320.0f;
        y = 210.0f;
      }
      if (c == L - 70) WarpIn(x, y);
      if (c == L - 40) visible = 1;
      // Each sweep's window is h − 110 frames. The first, from the right edge at x = 330, sends
      // bullets leftward from x = 400. After the mid-cycle warp to x = 30, the second sends them
      // rightward from x = −40.
      if (c > 80 && c < h - 30) ShootB(c - 80, h - 110, c >= h);
      if (c > h + 30 && c < L - 80) ShootB(c - h - 30, h - 110, c >= h);
      break;
    default:
      break;
  }
}

void CorpseParty::Draw() {
  if (visible != 1 || age <= 30 || figure < 1 || figure > 3) return;
  SetBlendMode(2, 191);
  const int px = TruncToInt(x - 5.0f) - 31;
  const int py = TruncToInt(y - 5.0f) - 31;
  if (figure == 3 && cycle > cycleLength / 2)
    DrawImageMirrored(px, py, g_imageTable[kFigureMirrored], 1);
  else
    DrawImage(px, py, g_imageTable[kFigureFirst + figure], 1);
  SetBlendMode(0, 255);
}

void CorpseParty::SpawnScissors(std::int32_t k) {
  const ScissorsWave& w = kScissorsWave[DifficultyIndex()];
  // With five a wave, every second point of the pentagon: a pentagram.
  const float stride = w.count == 5 ? 2.0f : 1.0f;
  for (std::int32_t i = 0; i < w.count; ++i) {
    // Scissors i of the single wave comes at k = 5 + i·spacing; the base angle is drawn with the
    // first. On difficulty 4 they come at k = 5, 20, 35, 50 and 65.
    if (k - i * w.spacing != 5) continue;
    if (i == 0) {
      const float r = GetRandSigned();
      baseAngle = 3.14159f * r;
    }
    const float alpha = stride * (6.28318f / static_cast<float>(w.count)) * static_cast<float>(i) + baseAngle;
    work0 = alpha;
    // Each one's course runs a quarter turn from its angle about the figure. work0 keeps the last
    // angle used.
    new (EnemyPool()) Scissors(x + MulSin(w.radius, alpha), y + MulCos(w.radius, alpha), alpha + 1.570795f);
  }
}

void CorpseParty::ShootA(std::int32_t k) {
  const SpiralTable& s = kSpiral[DifficultyIndex()];
  if (k > s.lastK) return;
  // Ever more bullets a frame as the spiral widens.
  const std::int32_t m = TruncToInt(s.rate * Squared(k)) - TruncToInt(s.rate * Squared(k - 1));
  if (k == 1) {
    // The spiral's centre is where the ship is at the first step, and it stays fixed there.
    work0 = ShipX();
    work1 = ShipY();
    Particle::InitAt(63, work0, work1, 40, nullptr);
    PlayEnemySound(se::kEShot_Spread);
  }
  // The radius grows 4 a step; each bullet sits at an angle of k radians plus a random offset.
  const float radius = 4.0f * static_cast<float>(k) + s.startRadius;
  for (std::int32_t i = 0; i < m; ++i) {
    const float r = GetRandSigned();
    const float alpha = static_cast<float>(k) + r;
    EShotParam p = EShotParam::Make(work0 + MulSin(radius, alpha), work1 + MulCos(radius, alpha), 0.0f, 0.0f, 212, 12);
    p.f0 = s.startSpeed;
    p.f1 = AngleToPlayer();  // from the figure, as it fires
    p.f2 = s.accel;
    p.i0 = s.delay;
    p.i1 = s.accelFrames;
    CreateEShot(p);
  }
}

void CorpseParty::ShootB(std::int32_t k, std::int32_t window, bool secondHalf) {
  const SweepTable& s = kSweep[DifficultyIndex()];
  const float w = static_cast<float>(window);
  // About 2·A bullets over the window, most of them in its middle.
  const std::int32_t m =
      TruncToInt(s.amount * f32::Sub(1.0f, std::cos(static_cast<double>(static_cast<float>(k) * 3.14159f / w)))) -
      TruncToInt(s.amount * f32::Sub(1.0f, std::cos(static_cast<double>(static_cast<float>(k - 1) * 3.14159f / w))));
  if (k == 3) PlayEnemySound(se::kEShot_Burst2);
  const float sigma = secondHalf ? 1.0f : -1.0f;
  // Speed grows with k², and a bullet far from the figure's row, by |r|, gets up to 60 % less of
  // it. Rows within half the spread use the other bullet type.
  const float speed = s.baseSpeed + s.speedGrowth * Squared(k);
  for (std::int32_t i = 0; i < m; ++i) {
    const float r = GetRandSigned();
    const float spreadR = r < 0.0f ? -r : r;
    EShotParam p = EShotParam::Make(secondHalf ? -40.0f : 400.0f, y + s.spread * r,
                                    sigma * speed * (1.0f - 0.6f * spreadR), 0.0f, spreadR < 0.5f ? 117 : 111, 6);
    const std::int32_t turn = RandomUpTo(100);
    p.f0 = -sigma * s.turnRate * static_cast<float>(turn) / 100.0f;
    p.i0 = s.turnFrames;
    CreateEShot(p);
  }
}

// ---------------------------------------------------------------- Scissors

Scissors::Scissors(float x0, float y0, float b) : Enemy(x0, y0, kKindScissors), course(b) {
  hp = 1;
  shotProof = 1;
  // Starts half a jump back along its course from the point it was given.
  const float half = 0.5f * kCut[DifficultyIndex()].jump;
  x = x0 - MulSin(half, b);
  y = y0 - MulCos(half, b);
  vx = MulSin(0.01f, b);
  vy = MulCos(0.01f, b);
}

void Scissors::Act() {
  // Drifts at 0.01 except on ages 49 and 50, when it moves at the full jump speed.
  const float speed = age == 49 || age == 50 ? kCut[DifficultyIndex()].jump : 0.01f;
  vx = MulSin(speed, course);
  vy = MulCos(speed, course);
  if (age == 49) Cut();
}

// The cut, made from the position before the jump with the jump's velocity.
void Scissors::Cut() {
  const CutTable& c = kCut[DifficultyIndex()];
  PlayEnemySound(se::kScissors);
  const TaskPool* lasers = CurrentStage ? CurrentStage->laserPool : nullptr;
  // Both shots and the laser are made only with two free laser nodes; the bullet line is made
  // either way.
  if (lasers && lasers->FreeCount() >= 2) {
    // The laser's ends sit one frame behind and three frames ahead along the jump's velocity.
    EShot* tail = CreateEShot(EShotParam::Make(x - vx, y - vy, 0.001f, 0.001f, 900, 0));
    EShot* head = CreateEShot(EShotParam::Make(x + 3.0f * vx, y + 3.0f * vy, 0.001f, 0.001f, 900, 0));
    // A laser short of an end lets the other go.
    new (CurrentStage->laserPool) Laser(head, tail, 19);
  }
  const float r = GetRandSigned();
  const float phi = 3.14159f * r;
  // Bullets spaced jump / bullets apart along the course. Any within 40 of the player are skipped;
  // the rest start at 10 + 3p frames and head in directions that turn steadily along the line.
  const float step = c.jump / static_cast<float>(c.bullets);
  for (std::int32_t p = 0; p < c.bullets; ++p) {
    const float along = step * static_cast<float>(p);
    const float px = x + MulSin(along, course);
    const float py = y + MulCos(along, course);
    if (!(DistanceToPlayer(px, py) > 40.0f)) continue;
    EShotParam e = EShotParam::Make(px, py, 0.0f, 0.0f, 201, 12);
    e.f0 = 0.3f;
    e.f1 = phi + static_cast<float>(p) * c.turn / static_cast<float>(c.bullets);
    e.f2 = 0.05f;
    e.i0 = 10 + 3 * p;
    e.i1 = 19;
    CreateEShot(e);
  }
}

// Lives 100 frames. Draw fades it in over the first 32 and out over the last 32, open before age
// 50 and closed after.
bool Scissors::IsAlive() { return age <= 100; }

void Scissors::Draw() {
  SetBlendMode(2, std::min({8 * age, 8 * (100 - age), 255}));
  const int image = g_imageTable[age < 50 ? kScissorsOpen : kScissorsClosed];
  DrawImageRotated(TruncToInt(x), TruncToInt(y), 1.0, -static_cast<double>(course), image, 1, 0);
  SetBlendMode(0, 255);
}
