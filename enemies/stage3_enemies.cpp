/*
 * Implements the third stage's enemies. Each class keeps its per-difficulty numbers in a small
 * table indexed by DifficultyIndex(). From Act, each one picks its firing frames from its age,
 * mostly age modulo a period equal to 1, and fires through CreateEShot or the firing helpers.
 * RotateLaser does all its work in one frame: it builds a drifting centre shot and pairs of end
 * shots that Laser objects join. Book3, Elf3 and ArrowElf4 reuse the opening, steering and
 * hovering steps of their first-stage bases and add only their shooting. ElfGenerator3 places Elf3
 * objects into the enemy pool, and ItemElf3 turns its velocity on two courses.
 */
#include "enemies/stage3_enemies.h"

#include <cstdlib>

#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/image_cells.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "texts.h"

// Ages in this file are the age Act sees: 0 in an enemy's first frame. State
// changes inside Act follow the first stage's rule: the new state's step runs
// in that same Act.

namespace {

// First of the four cells ItemElf3 draws; the assertion below fails the build if the cell
// numbering ever moves them off this place on the sheet.
constexpr int kItemElf3First = img::kCarrierFirst + 8;  // 4 x 48 x 48, sheet 4 (192, 336)
static_assert(image_cells::CellOf(kItemElf3First).sheet == 4 && image_cells::CellOf(kItemElf3First).x == 192 &&
              image_cells::CellOf(kItemElf3First).y == 336 && image_cells::CellOf(kItemElf3First + 3).x == 336 &&
              image_cells::CellOf(kItemElf3First + 3).width == 48);

// Uses the same 3.14159 as the angle helpers, so degrees converted here agree with theirs.
float Radians(float degrees) { return degrees * 3.14159f / 180.0f; }

}  // namespace

// ---------------------------------------------------------------- RotateLaser

namespace {
// Indexed by DifficultyIndex(), 0 to 4: the number of beams in the wheel, and below it the radius
// of each beam's outer end.
constexpr std::int32_t kWheelWays[5] = {3, 3, 4, 4, 5};
constexpr float kWheelLength[5] = {70.0f, 100.0f, 100.0f, 130.0f, 150.0f};
constexpr std::int32_t kCentreGraphic = 910;
constexpr std::int32_t kEndGraphic = 900;
constexpr std::int32_t kWheelLaserKind = 5;

// An end of a beam at (x, y), kept on the circle of `radius` around the
// centre at `angle`.
EShot* MakeWheelEnd(float x, float y, float angle, float radius, float turn, std::int32_t centre) {
  // The end starts with zero velocity; f0 to f2 and i2 carry the angle, radius, turn and centre
  // reference that pattern 35 receives.
  EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, kEndGraphic, 35);
  p.f0 = angle;
  p.f1 = radius;
  p.f2 = turn;
  p.i2 = centre;
  return CreateEShot(p);
}
}  // namespace

RotateLaser::RotateLaser(float x0, float y0, float headingDegrees, float startDegrees, bool reverseTurn)
    : Enemy(x0, y0, kKindRotateLaser) {
  hp = 100;
  shotProof = 1;
  damageProof = 1;
  startAngle = Radians(startDegrees);
  heading = Radians(headingDegrees);
  reverse = reverseTurn ? 1 : 0;
}

void RotateLaser::Act() {
  // Only the frame with age 1 does anything, and IsAlive ends the emitter at age 3, so the wheel
  // is built exactly once.
  if (age != 1) return;
  const int d = DifficultyIndex();
  // Unit speed along heading: (sin, cos) in the game's convention, so heading 0 drifts straight
  // down.
  EShot* centre = CreateEShot(EShotParam::Make(x, y, Sinf(heading), Cosf(heading), kCentreGraphic, 33));
  if (!centre) return;
  // The ends hold the centre as a reference number from EShotRef, not as the pointer.
  const std::int32_t centreRef = EShotRef(centre);
  const std::int32_t ways = kWheelWays[d];
  const float length = kWheelLength[d];
  // Every end of every beam gets the same turn, so the wheel keeps its shape; the sign picks the
  // direction.
  const float turn = reverse ? -0.015f : 0.015f;
  for (std::int32_t i = 0; i < ways; ++i) {
    // Beams are spaced evenly: 4 ways with startAngle 0 sit at about 0, 1.5708, 3.1416 and 4.7124
    // radians.
    const float theta = startAngle + static_cast<float>(i) * 6.28318f / static_cast<float>(ways);
    // The tail adds the sine itself, one rounding; the head its product with L.
    EShot* tail = MakeWheelEnd(f32::Add(x, SinD(theta)), f32::Add(y, CosD(theta)), theta, 1.0f, turn, centreRef);
    // With no free shot slot the build stops; beams already joined stay.
    if (!tail) return;
    EShot* head = MakeWheelEnd(x + MulSin(length, theta), y + MulCos(length, theta), theta, length, turn, centreRef);
    if (!head) {
      // An end without its partner would circle the centre for good.
      tail->pattern = 40;
      return;
    }
    new (CurrentStage->laserPool) Laser(head, tail, kWheelLaserKind);
  }
}

// ---------------------------------------------------------------- Book3

namespace {
struct RosetteTable {
  std::int32_t ways, gap, volleys, distance;
  float leaveSpeed;
};
constexpr RosetteTable kRosette[5] = {
    {3, 10, 1, 40, 1.6f}, {3, 10, 1, 50, 1.7f}, {4, 8, 1, 60, 1.9f}, {3, 10, 2, 60, 1.6f}, {6, 5, 2, 70, 1.7f},
};
constexpr std::int32_t kBook3Cycle = 120;
constexpr std::int32_t kBook3OpenFrames = 125;
}  // namespace

// The last Book1 argument grows with difficulty, from (0 + 8)·50 = 400 to 600. baseAngle maps the
// draw onto -pi..pi: r = 75 gives 0.5·3.14159.
Book3::Book3(float x0, float y0) : Book1(x0, y0, kKindBook3, (DifficultyIndex() + 8) * 50) {
  const std::int32_t r = RandomUpTo(100);
  baseAngle = static_cast<float>(r - 50) / 50.0f * 3.14159f;
}

void Book3::Act() {
  // t restarts every 120 frames, so the rosette repeats each cycle for as long as StepOpening
  // returns true.
  if (StepOpening()) Shoot(age % kBook3Cycle);
  StepClosing(kBook3OpenFrames);
}

bool Book3::IsAlive() { return !(closing && age <= 0); }

void Book3::Shoot(std::int32_t t) {
  const RosetteTable& r = kRosette[DifficultyIndex()];
  const std::int32_t graphic = g_gameStatus.character == 0 ? 303 : 302;
  for (std::int32_t w = 0; w < r.ways; ++w) {
    // Way w fires once per cycle, at t = 31 + w·gap; with gap 10 the three ways of the easiest row
    // fire at 31, 41 and 51.
    if (t - 30 - w * r.gap != 1) continue;
    // The ways spread over a third of a turn, not a full circle: 3 ways sit 0, 0.349 and 0.698
    // radian past baseAngle.
    const float wayAngle = baseAngle + static_cast<float>(w) * (3.14159f / 3.0f) / static_cast<float>(r.ways);
    for (std::int32_t v = 1; v <= r.volleys; ++v) {
      // Six directions 60 degrees apart, each fired twice, 0.005 radian to either side, with f1 at
      // plus or minus 1.570795 by side.
      for (std::int32_t j = 0; j < 6; ++j) {
        for (std::int32_t s = -1; s <= 1; s += 2) {
          EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, graphic, 24);
          p.f0 = wayAngle + static_cast<float>(j) * 6.28318f / 6.0f + 0.005f * static_cast<float>(s);
          p.f1 = static_cast<float>(s) * 1.570795f;
          p.f2 = r.leaveSpeed;
          p.i0 = r.distance;
          // For volley 1 the fire time plus i1 is always 120, one cycle: way 2 with gap 10 fires
          // at 51 and gets 69. Volley 2 doubles it.
          p.i1 = v * (89 - w * r.gap);
          CreateEShot(p);
        }
      }
    }
  }
}

// DrawBook gets true for t above 30, the part of each cycle in which the ways fire.
void Book3::Draw() { DrawBook(age % kBook3Cycle > 30); }

// ---------------------------------------------------------------- Elf3

namespace {
struct Elf3Shot {
  std::int32_t period;
  float speed;
};
// Indexed [revenge][difficulty]: the frames between aimed shots and their speed.
constexpr Elf3Shot kElf3Shot[2][5] = {
    {{80, 2.4f}, {60, 2.7f}, {42, 3.0f}, {30, 3.2f}, {22, 3.2f}},
    {{60, 2.4f}, {45, 2.8f}, {35, 3.2f}, {22, 3.5f}, {13, 3.5f}},
};
struct Elf3Drop {
  std::int32_t count;
  float fall, spread;
  std::int32_t graphic;
};
// Indexed [revenge][difficulty]: the number of falling bullets, their fall value, the horizontal
// spread and the graphic.
constexpr Elf3Drop kElf3Drop[2][5] = {
    {{1, 0.015f, 0.0f, 107}, {1, 0.02f, 0.0f, 113}, {1, 0.022f, 0.0f, 113}, {1, 0.025f, 0.0f, 119},
     {1, 0.025f, 0.0f, 119}},
    {{1, 0.015f, 0.0f, 113}, {1, 0.02f, 0.0f, 119}, {3, 0.025f, 1.0f, 119}, {5, 0.03f, 1.0f, 119},
     {7, 0.035f, 0.7f, 119}},
};
}  // namespace

Elf3::Elf3(float x0, float y0, float courseParam, bool withRevenge)
    : Elf1(x0, y0, courseParam, withRevenge, kKindElf3) {}

void Elf3::Act() {
  Steer();
  if (InFiringWindow()) Shoot();
}

void Elf3::Shoot() {
  const Elf3Shot& s = kElf3Shot[revenge ? 1 : 0][DifficultyIndex()];
  // phase shifts the firing frame: with period 80, a shot leaves when phase + age is 1, 81, 161
  // and so on.
  if ((phase + age) % s.period == 1) Enemy::Shoot(s.speed, AngleToPlayer(), revenge ? 201 : 202);
}

void Elf3::OnKilled() {
  const Elf3Drop& drop = kElf3Drop[revenge ? 1 : 0][DifficultyIndex()];
  for (std::int32_t i = 0; i < drop.count; ++i) {
    // Centred on the fairy: count 5 with spread 1 gives horizontal speeds -2 to 2. (count - 1)/2
    // is integer division, and every count in the table is odd.
    EShotParam p =
        EShotParam::Make(x, y, static_cast<float>(i - (drop.count - 1) / 2) * drop.spread, 0.0f, drop.graphic, 15);
    p.f0 = drop.fall;
    CreateEShot(p);
  }
}

// ---------------------------------------------------------------- ArrowElf4

namespace {
struct ArrowSpread {
  std::int32_t period, count;
  float speed, turn, brake;
};
constexpr ArrowSpread kArrowElf4Spread[5] = {
    {25, 1, 9.8f, 0.0012f, 0.0003f}, {20, 1, 10.0f, 0.0015f, 0.0006f}, {15, 1, 10.2f, 0.002f, 0.001f},
    {12, 1, 10.4f, 0.0024f, 0.002f}, {20, 3, 10.4f, 0.0024f, 0.002f},
};
// Hover starts at age 50 and ends at 350; Shoot uses the same window.
constexpr std::int32_t kArrowElf4Arrive = 50;
constexpr std::int32_t kArrowElf4Leave = 350;
}  // namespace

ArrowElf4::ArrowElf4(float x0, float y0, bool enterFromLeft) : ArrowElf1(x0, enterFromLeft, kKindArrowElf4) {
  hp = 1000;
  // The entry speed scales with the target height: y0 = 60 gives 2·100/50 = 4.
  vy = 2.0f * (y0 + 40.0f) / 50.0f;
}

void ArrowElf4::Act() {
  Hover(kArrowElf4Arrive, kArrowElf4Leave);
  Shoot();
}

void ArrowElf4::Shoot() {
  const ArrowSpread& a = kArrowElf4Spread[DifficultyIndex()];
  if (age < kArrowElf4Arrive || age >= kArrowElf4Leave || age % a.period != 1) return;
  // One draw r in -100..100 both turns the aim and sets the braking. At index 0, r = -50 turns by
  // -0.06 radian and gives change 0.9 + 0.0003·50 = 0.915.
  const std::int32_t r = RandomUpTo(200) - 100;
  const float alpha = AngleToPlayer() + a.turn * static_cast<float>(r);
  const float change = 0.9f + a.brake * static_cast<float>(std::abs(r));
  for (std::int32_t i = 0; i < a.count; ++i) {
    // Extra arrows sit 0.3 radian apart around the aim: count 3 gives offsets -0.3, 0 and 0.3.
    const float theta = alpha + 0.3f * static_cast<float>(i - (a.count - 1) / 2);
    EShotParam p = EShotParam::Make(x, y, MulSin(a.speed, theta), MulCos(a.speed, theta), 202, 13);
    p.f0 = theta;
    p.f1 = a.speed;
    p.f2 = change;
    p.i0 = 8;
    CreateEShot(p);
  }
}

// ---------------------------------------------------------------- ElfGenerator3

ElfGenerator3::ElfGenerator3(float x0, float y0, std::int32_t course, std::int32_t periodFrames,
                             std::int32_t fairies)
    : Enemy(x0, y0, course) {
  hp = 1;
  shotProof = 1;
  damageProof = 1;
  period = periodFrames;
  count = fairies;
  if (period < 2) WriteLogText(txt::EnemyGeneratorBadPeriod);
}

void ElfGenerator3::Act() {
  // The first release comes at age 1, then one every period frames.
  if (period < 2 || age % period != 1) return;
  // A full pool skips that fairy but still counts it down, so the generator still ends after count
  // periods.
  if (EnemyPoolHasRoom()) {
    // Revenge fairies come when count is a multiple of 6 minus the difficulty index: at index 4,
    // every second fairy.
    const bool withRevenge = count % (6 - DifficultyIndex()) == 0;
    new (EnemyPool()) Elf3(x, y, static_cast<float>(kind), withRevenge);
  }
  --count;
}

// A period below 2 would release at most one fairy (or divide by zero).
bool ElfGenerator3::IsAlive() { return period >= 2 && count > 0; }

// ---------------------------------------------------------------- ItemElf3

namespace {
struct RingTable {
  std::int32_t period, rings, ways;
  float speed, change;
};
constexpr RingTable kItemElf3Rings[5] = {
    {180, 1, 5, 7.0f, 1.0f}, {140, 1, 8, 8.0f, 1.1f}, {120, 2, 6, 4.0f, 0.5f},
    {90, 2, 12, 4.2f, 0.5f}, {75, 3, 12, 2.8f, 0.35f},
};
struct DeathFan {
  std::int32_t count;
  float spread, speed;
};
constexpr DeathFan kItemElf3Death[5] = {
    {0, 0.0f, 0.0f}, {1, 0.0f, 2.5f}, {3, 0.02f, 3.0f}, {3, 0.03f, 3.2f}, {5, 0.03f, 3.5f},
};
constexpr float kItemElf3Turn = 0.0097738355f;
}  // namespace

ItemElf3::ItemElf3(float x0, float y0, std::int32_t courseParam) : Enemy(x0, y0, kKindItemElf3) {
  hp = 350;
  course = courseParam;
  phase = RandomUpTo(20);
  switch (course) {
    case 0: vx = 1.0f, vy = 0.15f; break;
    case 1: vx = -1.0f, vy = 0.15f; break;
    case 2: vx = 1.0f; break;
    case 3: vx = -1.0f; break;
    default: break;
  }
}

void ItemElf3::Act() {
  // Only between ages 181 and 314 do courses 2 and 3 bend, in opposite directions; courses 0 and 1
  // keep their straight line.
  if (age > 180 && age < 315) {
    if (course == 2) RotateVector(vx, vy, kItemElf3Turn);
    if (course == 3) RotateVector(vx, vy, -kItemElf3Turn);
  }
  if (CarrierMayFire(*this)) Shoot();
}

void ItemElf3::Shoot() {
  const RingTable& r = kItemElf3Rings[DifficultyIndex()];
  // With period 180 and phase 0 the rings leave at ages 10, 190, 370 and so on.
  if ((phase + age) % r.period != 10) return;
  const float aim = AngleToPlayer();
  // Ring k gets k times the speed and the change, and only the last ring uses graphic 113. At
  // index 2: two rings of 6, at 4.0 with 0.5, then 8.0 with 1.0.
  for (std::int32_t k = 1; k <= r.rings; ++k) {
    const float kf = static_cast<float>(k);
    const std::int32_t graphic = k == r.rings ? 113 : 107;
    for (std::int32_t i = 0; i < r.ways; ++i)
      FireSlowing(x, y, aim + static_cast<float>(i) * 6.28318f / static_cast<float>(r.ways), kf * r.speed,
                  kf * r.change, 5, graphic);
  }
  // One sound per volley, not per bullet.
  PlayEnemySound(se::kEShot_Normal);
}

void ItemElf3::OnKilled() {
  const DeathFan& f = kItemElf3Death[DifficultyIndex()];
  const float aim = AngleToPlayer();
  // Count 0 at index 0 fires nothing; count 5 with spread 0.03 fans from -0.06 to 0.06 around the
  // aim.
  for (std::int32_t i = 0; i < f.count; ++i)
    FireBullet(x, y, aim + static_cast<float>(i - (f.count - 1) / 2) * f.spread, f.speed, 201);
}

void ItemElf3::Draw() { DrawFairyFrames(*this, kItemElf3First); }
