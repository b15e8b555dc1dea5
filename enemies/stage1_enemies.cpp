/*
 * Holds stage 1's enemies and the generators that release them. Each Act steers the enemy and then
 * fires using tables indexed by DifficultyIndex, so that index must stay within 0..4. Draw picks
 * pictures whose sheet cells are checked at compile time. Some enemies fire revenge shots in
 * OnKilled. Book1 and ArrowElf2 reset age when they change state, so their timings count from that
 * reset. Generators live for a set number of frames. They release Bird1 or Elf1 into the enemy
 * pool only when EnemyPoolHasRoom, and draw their random numbers only after that check.
 */
#include "enemies/stage1_enemies.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/image_cells.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/score.h"
#include "texts.h"

// Ages in this file are the age Act sees: 0 in an enemy's first frame.
//
// A state change inside Act (Book1 opening or closing, ArrowElf2 stopping)
// runs the new state's step in that same Act. So a book left alone lives
// exactly 70 + 215..355 + 68 frames.

namespace {

// Pictures, checked against the image cutting table below.
constexpr int kElfGlow = img::kSparkFirst;            // 32 x 32, sheet 1 (128, 384)
constexpr int kElfFirst = img::kSmallEnemyFirst;      // 4 x 32 x 32, sheet 4 (0, 0)
constexpr int kBookGlow = img::kBookFirst;            // 64 x 64, sheet 2 (0, 384)
constexpr int kBookClosed = img::kBookFirst + 1;      // also the first open picture
constexpr int kBookOpen2 = img::kBookFirst + 2;
constexpr int kArrowElf1First = img::kArcherFirst;    // 2 x 48 x 48, sheet 4 (0, 240)
constexpr int kArrowElf2First = img::kArcherFirst + 2;
constexpr int kFlowerWings = img::kFlowerLargeFirst;  // 64 x 64, sheet 4 (0, 176)
constexpr int kFlower = img::kFlowerSmallFirst;       // 32 x 32, sheet 4 (64, 144)
constexpr int kFlowerBody = img::kFlowerFirst;        // 32 x 48, sheet 4 (0, 128)
constexpr int kItemElf1First = img::kCarrierFirst;    // 4 x 48 x 48, sheet 4 (192, 240)
constexpr int kBirdFirst = img::kBirdFirst;           // 4 x 32 x 32, sheet 2 (320, 384) downward

using image_cells::CellIs;
// Each picture constant is tied to its sheet, position and size, so a change to the image table
// that moves a cell fails the build.
static_assert(CellIs(kElfGlow, 1, 128, 384, 32, 32));
static_assert(CellIs(kElfFirst, 4, 0, 0, 32, 32) && CellIs(kElfFirst + 3, 4, 96, 0, 32, 32));
static_assert(CellIs(kBookGlow, 2, 0, 384, 64, 64) && CellIs(kBookClosed, 2, 64, 384, 64, 64) &&
              CellIs(kBookOpen2, 2, 128, 384, 64, 64));
static_assert(CellIs(kArrowElf1First, 4, 0, 240, 48, 48) && CellIs(kArrowElf1First + 1, 4, 48, 240, 48, 48));
static_assert(CellIs(kArrowElf2First, 4, 96, 240, 48, 48) && CellIs(kArrowElf2First + 1, 4, 144, 240, 48, 48));
static_assert(CellIs(kFlowerWings, 4, 0, 176, 64, 64) && CellIs(kFlower, 4, 64, 144, 32, 32) &&
              CellIs(kFlowerBody, 4, 0, 128, 32, 48));
static_assert(CellIs(kItemElf1First, 4, 192, 240, 48, 48) && CellIs(kItemElf1First + 3, 4, 336, 240, 48, 48));
static_assert(CellIs(kBirdFirst, 2, 320, 384, 32, 32) && CellIs(kBirdFirst + 3, 2, 320, 480, 32, 32));

// Maps an image index through g_imageTable to the value the draw calls take.
int Image(int index) { return g_imageTable[index]; }
int Px(float v) { return TruncToInt(v); }

}  // namespace

// ---------------------------------------------------------------- Elf1

namespace {
// Fields of a revenge burst: frames between bursts, bullets per burst, frames between bullets,
// first speed, and speed change per bullet.
struct Elf1Burst {
  std::int32_t period, count, gap;
  float speed, speedStep;
};
constexpr Elf1Burst kElf1Burst[5] = {
    {120, 1, 10, 3.0f, 0.0f}, {75, 1, 10, 3.0f, 0.0f}, {60, 3, 3, 3.0f, 0.0f},
    {50, 4, 3, 3.6f, -0.5f},  {40, 5, 3, 3.6f, -0.4f},
};
// Aimed-shot period for plain elves. On indices 0 and 1, 10000 frames means a shot only when phase
// + age is a multiple of 10000.
constexpr std::int32_t kElf1Period[5] = {10000, 10000, 120, 50, 30};
constexpr float kElf1Speed[5] = {0.0f, 0.0f, 3.5f, 3.5f, 3.5f};
}  // namespace

Elf1::Elf1(float x0, float y0, float courseParam, bool withRevenge)
    : Elf1(x0, y0, courseParam, withRevenge, kKindElf1) {}

Elf1::Elf1(float x0, float y0, float courseParam, bool withRevenge, std::int32_t elfKind)
    : Enemy(x0, y0, elfKind) {
  hp = withRevenge ? 120 : 40;
  // A random phase shifts each elf's firing clock, and Shoot receives phase + age.
  phase = RandomUpTo(30);
  // The course is truncated from a float. Values outside 0..6 set no velocity here.
  course = TruncToInt(courseParam);
  revenge = withRevenge ? 1 : 0;
  switch (course) {
    case 0: vx = 1.2f, vy = 0.4f; break;
    case 1: vx = -1.2f, vy = 0.4f; break;
    case 2: vx = 1.2f, vy = -0.4f; break;
    case 3: vx = -1.2f, vy = -0.4f; break;
    case 4: vx = -1.5f; break;
    case 5:
    // Courses 5 and 6 start straight down and are then turned at 60 per second in opposite
    // directions by Steer.
    case 6: vy = 3.4906559f; break;
    default: break;
  }
}

void Elf1::Act() {
  Steer();
  if (InFiringWindow()) Shoot(phase + age);
}

void Elf1::Steer() {
  switch (course) {
    // Courses 0 and 1 curve slowly. Courses 2, 3 and 4 keep a straight line.
    case 0: RotateVectorPerSecond(vx, vy, -5.0f); break;
    case 1: RotateVectorPerSecond(vx, vy, 5.0f); break;
    case 5: RotateVectorPerSecond(vx, vy, 60.0f); break;
    case 6: RotateVectorPerSecond(vx, vy, -60.0f); break;
    default: break;
  }
}

// The lower edge of the firing window grows 40 per index, from 250 at index 0 to 410 at index 4,
// and the elf must be at least 48 from the player.
bool Elf1::InFiringWindow() const {
  const int d = DifficultyIndex();
  return x >= 20.0f && x <= 340.0f && y >= 20.0f && y <= static_cast<float>(250 + 40 * d) &&
         DistanceToPlayer(x, y) >= 48.0f;
}

void Elf1::Shoot(std::int32_t t) {
  const int d = DifficultyIndex();
  if (!revenge) {
    if (t % kElf1Period[d] == 0) Enemy::Shoot(kElf1Speed[d], AngleToPlayer(), 201);
    return;
  }
  // Revenge elves fire bursts instead of single aimed shots.
  const Elf1Burst& b = kElf1Burst[d];
  if (t % b.period == 0) {
    burstCounter = 1;
    // The burst origin is set ahead along the velocity by gap × count / 2 frames of movement. At
    // index 3 that is vx × 6 and vy × 6.
    burstX = x + vx * static_cast<float>(b.gap) * static_cast<float>(b.count) / 2.0f;
    burstY = y + vy * static_cast<float>(b.gap) * static_cast<float>(b.count) / 2.0f;
    burstDirection = AngleToPlayer();
    PlayEnemySound(se::kEShot_Normal4);
  }
  if (burstCounter > 0) {
    ++burstCounter;
    // The counter starts at 1 and is already 2 on the first check. At index 3 (gap 3, count 4),
    // counters 4, 7, 10 and 13 fire k = 1..4 at speeds 3.1, 2.6, 2.1 and 1.6, and counter 13 then
    // ends the burst.
    if (burstCounter % b.gap == 1) {
      const std::int32_t k = burstCounter / b.gap;
      FireBullet(burstX, burstY, burstDirection, b.speed + static_cast<float>(k) * b.speedStep, 201);
    }
    if (burstCounter > b.gap * b.count) burstCounter = 0;
  }
}

void Elf1::OnKilled() {
  if (!revenge) return;
  const int d = DifficultyIndex();
  const float aim = AngleToPlayer();
  if (d == 3) {
    for (float offset : {-0.05f, 0.05f}) FireSlowing(x, y, aim + offset, 7.0f, 0.2f, 20, 113);
  } else if (d == 4) {
    for (float offset : {-0.15f, 0.0f, 0.15f}) FireSlowing(x, y, aim + offset, 7.0f, 0.2f, 20, 113);
  }
}

void Elf1::Draw() {
  const int px = Px(x) + 5;
  const int py = Px(y) + 5;
  if (revenge) {
    SetBlendMode(2, 255);
    DrawImageRotated(px, py, 1.2, 0.05 * age, Image(kElfGlow), 1, 0);
    SetBlendMode(0, 255);
  }
  // Fast sideways flight uses pictures 2 and 3, otherwise 0 and 1, alternating every frame.
  const int frame = std::fabs(vx) >= 1.0f ? age % 2 + 2 : age % 2;
  const int image = Image(kElfFirst + frame);
  // The elf faces its direction of travel, and the mirrored picture is placed one pixel further
  // left.
  if (vx >= 0.0f)
    DrawImage(px - 15, py - 15, image, 1);
  else
    DrawImageMirrored(px - 16, py - 15, image, 1);
}

// ---------------------------------------------------------------- Book1

namespace {
// Fields of a wedge: frames between rows, number of rows, bullet speed, and spacing between
// bullets in a row.
struct Book1Wedge {
  std::int32_t gap, rows;
  float speed, width;
};
constexpr Book1Wedge kBook1Wedge[5] = {
    {3, 3, 3.0f, 3.0f}, {5, 3, 3.0f, 4.0f}, {3, 3, 3.0f, 5.0f}, {4, 4, 3.2f, 6.0f}, {5, 5, 3.5f, 8.0f},
};
constexpr std::int32_t kBookOpening = 70;
constexpr std::int32_t kBookCycle = 70;
constexpr std::int32_t kBookClosing = 68;
}  // namespace

// HP is (index + 16) × 30, from 480 at index 0 to 600 at index 4.
Book1::Book1(float x0, float y0) : Book1(x0, y0, kKindBook1, (DifficultyIndex() + 16) * 30) {}

Book1::Book1(float x0, float y0, std::int32_t bookKind, std::int32_t hitPoints) : Enemy(x0, y0, bookKind) {
  hp = hitPoints;
  // Shots pass through the book until it opens.
  shotProof = 1;
}

void Book1::Act() {
  if (StepOpening()) Shoot(age % kBookCycle);
  // Open time is 215 frames at indices 0 and 1, 285 at 2 and 3, and 355 at 4.
  StepClosing(215 + 70 * (DifficultyIndex() / 2));
}

bool Book1::StepOpening() {
  if (!open && !closing && age == kBookOpening) {
    open = 1;
    shotProof = 0;
    age = 0;
  }
  // It returns true in the frame the book opens, so Shoot already runs with t = 0.
  return open;
}

void Book1::StepClosing(std::int32_t openFrames) {
  if (open && age == openFrames) {
    open = 0;
    closing = 1;
    // Closing restarts age at 68 and lowers it, so Draw replays the opening fade backwards.
    // IsAlive ends the book once age reaches 0.
    age = kBookClosing;
  }
  if (closing) age -= 2;
}

// A book that has not finished closing lives only while it is in the field.
bool Book1::IsAlive() {
  if (closing && age <= 0) return false;
  return IsInField();
}

void Book1::Shoot(std::int32_t t) {
  const Book1Wedge& w = kBook1Wedge[DifficultyIndex()];
  // The aim is fixed once per 70-frame cycle, at t = 35, and all rows of that wedge use it.
  if (t == 35) {
    aim = AngleToPlayer();
    PlayEnemySound(se::kEShot_Burst2);
  }
  const std::int32_t u = t - 35;
  // Rows come every gap frames after t = 35. At index 3 (gap 4, rows 4), u = 0, 4, 8, 12 give k =
  // 0..3.
  if (u < 0 || u > (w.rows - 1) * w.gap || u % w.gap != 0) return;
  const std::int32_t k = u / w.gap;
  const double across = CosD(aim);
  const double along = SinD(aim);
  // Row k has k + 1 bullets at j = -k, -k + 2 … k. They are offset along (-cos, sin) of the aim,
  // which is across the flight direction (sin, cos). For example, k = 3 with width 6 puts bullets
  // at -18, -6, 6 and 18.
  for (std::int32_t j = -k; j <= k; j += 2)
    FireBullet(x - f32::Mul(across, j) * w.width, y + f32::Mul(along, j) * w.width, aim, w.speed, 301);
}

// The second open page shows in the second half of each cycle.
void Book1::Draw() { DrawBook(age % kBookCycle > 35); }

void Book1::DrawBook(bool secondPage) { DrawBook(secondPage, kBookGlow, kBookClosed, kBookOpen2); }

void Book1::DrawBook(bool secondPage, int glow, int closed, int open2) {
  const int px = Px(x) - 26;
  const int py = Px(y) - 26;
  if (open) {
    SetBlendMode(2, 191);
    DrawImage(px, py, Image(glow), 1);
    SetBlendMode(0, 255);
    DrawImage(px, py, Image(secondPage ? open2 : closed), 1);
    return;
  }
  // The glow fades in over the first 40 frames. Age 20 gives alpha 95.
  if (age < 40) {
    SetBlendMode(2, age * 191 / 40);
    DrawImage(px, py, Image(glow), 1);
    SetBlendMode(0, 255);
    return;
  }
  SetBlendMode(2, 191);
  DrawImage(px, py, Image(glow), 1);
  // The closed picture then fades in over 30 frames: age 55 gives 127 and age 70 gives 255.
  SetBlendMode(1, (age - 40) * 255 / 30);
  DrawImage(px, py, Image(closed), 1);
  SetBlendMode(0, 255);
}

// ---------------------------------------------------------------- ArrowElf1

namespace {
// Fields of a volley: arrows per volley, first speed, and speed added per arrow.
struct ArrowVolley {
  std::int32_t count;
  float speed, speedStep;
};
constexpr ArrowVolley kArrowElf1Volley[5] = {
    {2, 3.0f, 0.0f}, {3, 2.4f, 0.5f}, {5, 2.0f, 0.8f}, {10, 2.0f, 0.8f}, {10, 1.0f, 0.8f},
};
constexpr std::int32_t kArrowArrive = 80;
constexpr std::int32_t kArrowLeave = 380;
}  // namespace

ArrowElf1::ArrowElf1(float x0, float y0, bool enterFromLeft) : ArrowElf1(x0, enterFromLeft, kKindArrowElf1) {
  hp = 400;
  // Hover scales vy each frame by (80 - age) / (81 - age). This telescopes to vy0 × (80 - age) /
  // 81, and the sum over ages 0..79 is 40 × vy0 = y0 + 40, the distance from the start height -40
  // to y0.
  vy = (y0 + 40.0f) / 40.0f;
}

ArrowElf1::ArrowElf1(float x0, bool enterFromLeft, std::int32_t arrowKind)
    : Enemy(enterFromLeft ? x0 - 40.0f : x0 + 40.0f, -40.0f, arrowKind) {
  fromLeft = enterFromLeft ? 1 : 0;
  vx = enterFromLeft ? 0.5f : -0.5f;
}

void ArrowElf1::Act() {
  Hover(kArrowArrive, kArrowLeave);
  Shoot();
}

void ArrowElf1::Hover(std::int32_t arrive, std::int32_t leave) {
  if (age < arrive) {
    vy *= static_cast<float>(arrive - age) / static_cast<float>(arrive + 1 - age);
  } else if (age < leave) {
    vx = 0.0f;
    vy = 0.0f;
  } else if (age == leave) {
    // At the leave frame the sideways drift resumes. From the next frame the elf gains 0.05 upward
    // speed a frame.
    vx = fromLeft ? 0.5f : -0.5f;
  } else {
    vy -= 0.05f;
  }
}

void ArrowElf1::Shoot() {
  if (age < kArrowArrive || age >= kArrowLeave) return;
  // Volleys repeat every 100 frames, with one step every 5. Step k = 0 aims and steps 1..count
  // shoot. At index 2 the speeds are 2.8, 3.6, 4.4, 5.2 and 6.0.
  const std::int32_t u = (age - kArrowArrive) % 100;
  if (u % 5 != 0) return;
  const std::int32_t k = u / 5;
  const int d = DifficultyIndex();
  const ArrowVolley& v = kArrowElf1Volley[d];
  if (k == 0) {
    aim = AngleToPlayer();
    PlayEnemySound(se::kEShot_Spread2);
  }
  if (k < 1 || k > v.count) return;
  Enemy::Shoot(v.speed + static_cast<float>(k) * v.speedStep, aim, 210);
  // At index 4 the aim is stepped toward the player's current direction, with a step that grows by
  // 0.01 per arrow.
  if (d == 4) aim = ApproachAngle(aim, AngleToPlayer(), 0.01f * static_cast<float>(k));
}

void ArrowElf1::Draw() {
  const int image = Image(kArrowElf1First + (age / 5) % 2);
  const int px = Px(x + 5.0f) - 23;
  const int py = Px(y + 5.0f) - 23;
  // The elf faces its entry side for its whole life.
  if (fromLeft)
    DrawImage(px, py, image, 1);
  else
    DrawImageMirrored(px, py, image, 1);
}

// ---------------------------------------------------------------- FlowerElf1

namespace {
// Fields of the flower table: ring period, bullets per ring, ring count, frames between rings and
// ring speed, then fan period, fan half-width in bullets, angle between fan bullets and fan speed.
struct FlowerTable {
  std::int32_t ringPeriod, ringWays, rings, ringGap;
  float ringSpeed;
  std::int32_t fanPeriod, fanHalf;
  float fanStep, fanSpeed;
};
constexpr FlowerTable kFlower1[5] = {
    {70, 3, 1, 5, 3.0f, 120, 1, 0.45f, 2.4f}, {70, 3, 3, 7, 3.1f, 80, 1, 0.4f, 2.4f},
    {80, 4, 5, 7, 3.2f, 70, 1, 0.35f, 2.4f},  {90, 5, 7, 6, 3.3f, 50, 2, 0.1f, 2.8f},
    {90, 5, 10, 5, 3.5f, 55, 4, 0.06f, 3.0f},
};
}  // namespace

FlowerElf1::FlowerElf1(float x0) : Enemy(x0, -32.0f, kKindFlowerElf1) {
  hp = 2000;
  // Shots are used up without doing damage until the first ring or fan clears this flag.
  damageProof = 1;
  vy = 0.5f;
}

void FlowerElf1::Act() {
  if (x > 20.0f && x < 340.0f && y > 20.0f && y <= 250.0f) Shoot();
}

void FlowerElf1::Shoot() {
  const int d = DifficultyIndex();
  const FlowerTable& f = kFlower1[d];
  // Rings from the two flowers.
  if (ringCounter == 0 && age % f.ringPeriod == f.ringPeriod - 1) {
    damageProof = 0;
    ringCounter = 1;
    ringDirection = AngleToPlayer();
  }
  if (ringCounter > 0) {
    ++ringCounter;
    if (ringCounter % f.ringGap == 1) {
      for (std::int32_t i = 0; i < f.ringWays; ++i) {
        // Ring bullets are spread evenly over the full turn. For example, 5 ways are about 1.2566
        // radians apart.
        const float a = ringDirection + static_cast<float>(i) * 6.28318f / static_cast<float>(f.ringWays);
        // The two origins are the flower centres that Draw rotates.
        FireBullet(x - 40.0f, y - 12.0f, a, f.ringSpeed, 113);
        FireBullet(x + 40.0f, y - 12.0f, a, f.ringSpeed, 113);
      }
    }
    if (ringCounter == f.ringGap * f.rings) ringCounter = 0;
  }
  // Aimed fans from the body.
  if (age % f.fanPeriod == 30) {
    const float aim = AngleToPlayer();
    const std::int32_t graphic = d <= 1 ? 111 : 117;
    for (std::int32_t j = -f.fanHalf; j <= f.fanHalf; ++j)
      FireBullet(x, y, aim + static_cast<float>(j) * f.fanStep, f.fanSpeed, graphic);
    damageProof = 0;
    PlayEnemySound(se::kEShot_Move);
  }
}

void FlowerElf1::Draw() {
  const int px = Px(x + 5.0f);
  const int py = Px(y + 5.0f);
  DrawImage(px - 64, py - 32, Image(kFlowerWings), 1);
  DrawImageMirrored(px, py - 32, Image(kFlowerWings), 1);
  DrawImageRotated(Px(x - 40.0f), Px(y - 12.0f), 1.0, 0.02 * age, Image(kFlower), 1, 0);
  DrawImageRotated(Px(x + 40.0f), Px(y - 12.0f), 1.0, -0.02 * age, Image(kFlower), 1, 0);
  DrawImage(Px(x - 16.0f), Px(y - 16.0f), Image(kFlowerBody), 1);
}

// ---------------------------------------------------------------- ItemElf1

namespace {
struct ItemElfVolley {
  std::int32_t period, count;
  float speed, change;
  std::int32_t frames;
};
// Bullet i slows for i × frames frames, so a volley leaves as layers along one line. At index 3
// the bullets end at 3.0 and 3.0 - 0.1 × 10 = 2.0.
constexpr ItemElfVolley kItemElf1Volley[5] = {
    {120, 1, 2.4f, 0.0f, 0}, {90, 1, 2.4f, 0.0f, 0}, {90, 2, 3.0f, 0.05f, 4},
    {70, 2, 3.0f, 0.1f, 10}, {50, 3, 4.0f, 0.1f, 10},
};
struct ItemElfRevenge {
  std::int32_t count;
  float spread;
  std::int32_t frames;
};
constexpr ItemElfRevenge kItemElf1Revenge[5] = {
    {2, 1.570795f, 28}, {2, 1.570795f, 28}, {4, 0.5f, 28}, {4, 0.3f, 28}, {4, 0.2f, 30},
};
// 5 degrees a frame with 3.14159 a double, as in the turn per second.
const float kItemElfTurn = f32::Div(f32::Mul(5.0, 3.14159), 180.0);
}  // namespace

ItemElf1::ItemElf1(float x0, float y0, std::int32_t courseParam, bool withRevenge)
    : Enemy(x0, y0, kKindItemElf1) {
  hp = 150;
  course = courseParam;
  phase = RandomUpTo(20);
  revenge = withRevenge ? 1 : 0;
  switch (course) {
    // Courses 0 and 1 descend. Courses 2 and 3 fly sideways and turn 5 degrees a frame over ages
    // 61..104, which is 44 frames or 220 degrees.
    case 0: vx = 0.4f, vy = 2.5f; break;
    case 1: vx = -0.4f, vy = 2.5f; break;
    case 2: vx = 3.0f; break;
    case 3: vx = -3.0f; break;
    default: break;
  }
}

void ItemElf1::Act() {
  if (age >= 61 && age <= 104) {
    if (course == 2) RotateVector(vx, vy, kItemElfTurn);
    if (course == 3) RotateVector(vx, vy, -kItemElfTurn);
  }
  if (CarrierMayFire(*this)) Shoot();
}

bool CarrierMayFire(const Enemy& e) {
  const int d = DifficultyIndex();
  // The margin shrinks from 20 at index 0 to 4 at index 4, while the lower limit grows from 330 to
  // 410.
  const float m = static_cast<float>(4 * (5 - d));
  return e.x > m && e.x < 360.0f - m && e.y > m && e.y < 450.0f - m && e.y < static_cast<float>(330 + 20 * d) &&
         DistanceToPlayer(e.x, e.y) >= 80.0f;
}

void ItemElf1::Shoot() {
  const ItemElfVolley& v = kItemElf1Volley[DifficultyIndex()];
  // Every period in the table exceeds 40, so each period has exactly one firing frame.
  if ((phase + age) % v.period != 40) return;
  const float aim = AngleToPlayer();
  for (std::int32_t i = 0; i < v.count; ++i) FireSlowing(x, y, aim, v.speed, v.change, i * v.frames, 107);
  PlayEnemySound(se::kEShot_Normal);
}

void ItemElf1::OnKilled() {
  if (!revenge) return;
  const ItemElfRevenge& r = kItemElf1Revenge[DifficultyIndex()];
  const float aim = AngleToPlayer();
  // (count - 1) / 2 is an integer division: the fan leans to one side.
  for (std::int32_t i = 0; i < r.count; ++i) {
    // At index 3 (count 4, spread 0.3), the offsets are -0.3, 0, 0.3 and 0.6.
    const float a = aim + static_cast<float>(i - (r.count - 1) / 2) * r.spread;
    // Revenge shots start at 7.5 and lose 0.2 a frame. At index 0 they end at 1.9 after 28 frames,
    // and at index 4 at 1.5 after 30.
    FireSlowing(x, y, a, 7.5f, 0.2f, r.frames, 108);
  }
}

void ItemElf1::Draw() { DrawFairyFrames(*this, kItemElf1First); }

// ---------------------------------------------------------------- ArrowElf2

namespace {
struct ArrowBurst {
  std::int32_t ways, layers;
  float speed, change, layerFrames;
  bool second;
};
constexpr ArrowBurst kArrowElf2Burst[5] = {
    {6, 1, 4.0f, 0.0f, 10.0f, false}, {6, 2, 4.0f, 0.2f, 3.0f, false}, {6, 4, 3.7f, 0.2f, 3.0f, false},
    {8, 6, 3.4f, 0.2f, 3.0f, true},   {12, 8, 3.7f, 0.2f, 3.0f, true},
};
constexpr std::int32_t kArrowElf2ShootUntil = 30;
}  // namespace

// The elf enters from height -40 at speed 5 and stops near stopHeight.
ArrowElf2::ArrowElf2(float x0, float y0) : Enemy(x0, -40.0f, kKindArrowElf2) {
  hp = 240;
  stopHeight = y0;
  vy = 5.0f;
}

void ArrowElf2::Act() {
  if (!stopped) {
    // Braking at 0.5 a frame starts once y + 25 passes stopHeight. When vy would turn negative,
    // the elf stops and its age restarts at 0.
    if (stopHeight < y + 25.0f) vy -= 0.5f;
    if (vy < 0.0f) {
      vy = 0.0f;
      stopped = 1;
      age = 0;
    }
  }
  if (stopped) {
    // After age 30 the elf climbs, its speed growing by 0.5 a frame up to 5.
    if (age <= kArrowElf2ShootUntil)
      Shoot();
    else
      vy = std::max(vy - 0.5f, -5.0f);
  }
}

void ArrowElf2::Shoot() {
  const ArrowBurst& b = kArrowElf2Burst[DifficultyIndex()];
  float half;
  std::int32_t graphic;
  // The first ring comes at age 2. At indices 3 and 4 a second ring comes at age 28, turned by
  // half a step.
  if (age == 2) {
    half = 0.0f;
    graphic = 205;
  } else if (age == 28 && b.second) {
    half = 0.5f;
    graphic = 206;
  } else {
    return;
  }
  const float aim = AngleToPlayer();
  for (std::int32_t i = 0; i < b.ways; ++i) {
    const float a = aim + (static_cast<float>(i) + half) * 6.28318f / static_cast<float>(b.ways);
    // Each direction gets `layers` bullets, and layer j speeds up by `change` for j × layerFrames
    // frames. At index 4, 12 × 8 = 96 bullets are fired, and layer 7 ends at 3.7 + 0.2 × 21 = 7.9.
    for (std::int32_t j = 0; j < b.layers; ++j)
      FireSlowing(x, y, a, b.speed, -b.change, TruncToInt(static_cast<float>(j) * b.layerFrames), graphic);
  }
  PlayEnemySound(se::kEShot_Burst);
}

void ArrowElf2::Draw() {
  const int image = Image(kArrowElf2First + (age / 5) % 2);
  const int px = Px(x + 5.0f) - 23;
  const int py = Px(y + 5.0f) - 23;
  // The elf faces right on the left half of the field and is mirrored on the right half.
  if (x < 180.0f)
    DrawImage(px, py, image, 1);
  else
    DrawImageMirrored(px, py, image, 1);
}

// ---------------------------------------------------------------- Bird1

namespace {
struct BirdShot {
  std::int32_t period;
  float speed, spread;
};
constexpr BirdShot kBird1Shot[5] = {
    {120, 2.0f, 0.0f}, {80, 2.0f, 0.1f}, {50, 2.2f, 0.2f}, {25, 2.4f, 0.4f}, {10, 2.4f, 0.7f},
};
}  // namespace

// The bird drops in from height -40 at speed 4.5.
Bird1::Bird1(float x0) : Enemy(x0, -40.0f, kKindBird1) {
  hp = 20;
  phase = RandomUpTo(100);
  vy = 4.5f;
}

void Bird1::Act() {
  const float shipX = ShipX();
  const float shipY = ShipY();
  if (!swooping) {
    // Before swooping, vx is reset to 1 toward the ship every frame. The swoop starts once the
    // ship is within 100 below or 50 to either side. From then on vx changes 0.1 a frame away from
    // the ship's side.
    if (shipY - y < 100.0f || std::fabs(shipX - x) < 50.0f) swooping = 1;
    vx = x < shipX ? 1.0f : -1.0f;
  } else if (x < shipX) {
    vx -= 0.1f;
  } else {
    vx += 0.1f;
  }
  const int d = DifficultyIndex();
  // The ship must be below y - 40 + 20 × index: 40 above the bird at index 0, 40 below it at index
  // 4.
  if (x > 50.0f && x < 310.0f && y > 50.0f && y < 400.0f && shipY > y - 40.0f + static_cast<float>(20 * d))
    Shoot();
}

void Bird1::Shoot() {
  const int d = DifficultyIndex();
  const BirdShot& s = kBird1Shot[d];
  // Index 4 fires on residue 1 because its 10-frame period never reaches 20.
  if ((phase + age) % s.period != (d == 4 ? 1 : 20)) return;
  const float speed = s.speed + ScaledDraw(s.spread);
  // The bullet graphic depends on the player's character.
  const std::int32_t graphic = g_gameStatus.character == 0 ? 303 : 302;
  Enemy::Shoot(speed, AngleToPlayer(), graphic);
}

void Bird1::Draw() {
  // The picture is turned to its velocity with the same (sin, cos) convention FireBullet uses.
  DrawImageRotated(Px(x + 5.0f), Px(y + 5.0f), 1.5, Atan2f(vx, vy), Image(kBirdFirst + (age / 6) % 4), 1, 0);
}

// ---------------------------------------------------------------- generators

namespace {
constexpr std::int32_t kBirdPeriod[5] = {30, 25, 22, 20, 20};
constexpr std::int64_t kBirdColumnStep = 30;
// Columns are only walked this far beyond either side of the field: a bird
// released farther out is dropped in its first frame anyway. Keeps a script's
// extreme x values from making the walk endless.
constexpr std::int64_t kBirdColumnMargin = 240;
}  // namespace

// A generator has a fixed position and takes no shots or damage.
EnemyGenerator::EnemyGenerator(std::int32_t generatorKind, std::int32_t frames)
    : Enemy(180.0f, 180.0f, generatorKind) {
  hp = 1;
  shotProof = 1;
  damageProof = 1;
  duration = frames;
}

// The generator stays while age is at most duration.
bool EnemyGenerator::IsAlive() { return age <= duration; }

BirdGenerator1::BirdGenerator1(std::int32_t left, std::int32_t right, std::int32_t frames)
    : EnemyGenerator(kKindBirdGenerator1, frames) {
  leftX = left;
  rightX = right;
}

// Columns run every 30 from leftX + 15 up to, but not including, the smaller of rightX and the
// field width plus 240. Column i releases when (age + 7i) % period == 1, so neighbouring columns
// are staggered by 7 frames.
void BirdGenerator1::Act() {
  const std::int64_t period = kBirdPeriod[DifficultyIndex()];
  const std::int64_t first = static_cast<std::int64_t>(leftX) + 15;
  const std::int64_t end = std::min<std::int64_t>(rightX, static_cast<std::int64_t>(kFieldWidth) + kBirdColumnMargin);
  std::int64_t i = 0;
  // Columns left of -240 are skipped by rounding i up, and i keeps its count so the stagger stays
  // the same. For example, leftX -1000 gives first -985, i = 774 / 30 = 25, and a first column of
  // -235.
  if (first < -kBirdColumnMargin) i = (-kBirdColumnMargin - first + kBirdColumnStep - 1) / kBirdColumnStep;
  for (std::int64_t column = first + kBirdColumnStep * i; column < end; ++i, column += kBirdColumnStep) {
    if ((age + 7 * i) % period != 1 || !EnemyPoolHasRoom()) continue;
    const std::int64_t r = RandomUpTo(100);
    // The bird lands up to 30 either side of its column: r = 75 gives +15 and r = 0 gives -30.
    const float birdX = static_cast<float>(column + 30 * (r - 50) / 50);
    new (EnemyPool()) Bird1(birdX);
  }
}

ElfGenerator1::ElfGenerator1(std::int32_t heightParam, std::int32_t periodFrames, std::int32_t frames)
    : EnemyGenerator(kKindElfGenerator1, frames) {
  height = heightParam;
  period = periodFrames;
  // Odd heights enter from the left. A negative odd height gives -1 here and enters from the
  // right.
  fromLeft = heightParam % 2 == 1 ? 1 : 0;
  if (period < 2) WriteLogText(txt::EnemyGeneratorBadPeriod);
}

void ElfGenerator1::Act() {
  if (period < 2 || age % period != 1) return;
  if (EnemyPoolHasRoom()) {
    const std::int64_t r = RandomUpTo(100);
    // The elf's height varies by up to 40 either way.
    const float elfY = static_cast<float>(static_cast<std::int64_t>(height) + 40 * (r - 50) / 50);
    // One in every 13 - 2 × index elves has revenge, from 1 in 13 at index 0 to 1 in 5 at index 4.
    // These are the spawnCounter values 1, 1 + n, 1 + 2n and so on.
    const bool withRevenge = spawnCounter % (13 - 2 * DifficultyIndex()) == 1;
    if (fromLeft)
      new (EnemyPool()) Elf1(-40.0f, elfY, 0.0f, withRevenge);
    else
      new (EnemyPool()) Elf1(400.0f, elfY, 1.0f, withRevenge);
  }
  // The counter also advances when the pool is full, so the revenge spacing counts release frames,
  // not elves made.
  ++spawnCounter;
}

// A period below 2 would never release anything (or divide by zero): such a
// generator ends in its first frame.
bool ElfGenerator1::IsAlive() { return period >= 2 && EnemyGenerator::IsAlive(); }
