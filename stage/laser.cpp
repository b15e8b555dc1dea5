/*
 * Draws a straight beam between two enemy bullets held by handle. Each frame
 * Scene_Stage::UpdateLasers calls Update, which refreshes the quadrilateral from the ends, tests
 * whether the kind has left play, may reflect the head off the left, right or top edge into a new
 * laser, and releases both ends when the laser ends. ParamsOf fixes each kind's widths and the
 * fractions that hit. HitTestPlayerLaser measures the ship's distance from the active part to
 * decide a hit or a graze.
 */
#include "stage/laser.h"

#include <cmath>

#include "frame/angles.h"
#include "frame/numeric.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/hit_tests.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

constexpr float kQuarterTurn = 1.570795f;
constexpr int kEndGraphic = 900;  // invisible, harmless, never ends by itself

TaskPool* LaserPool() { return CurrentStage ? CurrentStage->laserPool : nullptr; }

// An end the laser lets go of ends in its next frame.

void Release(EShot* end) {
  if (end) end->pattern = 40;
}

struct KindParams {
  float drawHalfWidth, hitHalfWidth, activeFrom, activeTo;
  std::int32_t cancel;
};

KindParams ParamsOf(int kind) {
  if (kind >= 1 && kind <= 4) return {8.0f, 5.0f, 0.15f, 0.85f, 0};
  if (kind == 5 || kind == 6) return {12.0f, 3.0f, 0.0f, 0.85f, 0};
  if (kind == 7) return {6.0f, 1.2f, 0.2f, 0.8f, 0};
  if (kind == 8) return {2.0f, 1.2f, 0.0f, 0.9f, 0};
  if (kind >= 9 && kind <= 15) return {8.0f, 4.0f, 0.1f, 0.9f, 0};
  if (kind >= 16 && kind <= 18) return {12.0f, 5.5f, 0.1f, 0.9f, 0};
  // Kind 19 is the only kind that starts with cancel 1, so it fades and widens from its first
  // frame. Its active part starts and ends at 0.5, so it never hits.
  if (kind == 19) return {1.5f, 2.0f, 0.5f, 0.5f, 1};
  return {5.0f, 3.0f, 0.1f, 0.9f, 0};
}

// The kind a reflecting laser turns into, 0 for kinds that do not reflect.
int ReflectedKind(int kind) {
  // Update passes the new laser the length it read, and InitBouncing stores it again. A kind 13
  // laser can therefore reflect into 14 and then into 15, while 9 and 11 reflect only once.
  switch (kind) {
    case 9: return 10;
    case 11: return 12;
    case 13: return 14;
    case 14: return 15;
    default: return 0;
  }
}

bool InsideEnlarged(const EShot* end, float m) { return IsInField(end->x, end->y, -m); }
bool Leaving(const EShot* end) {
  return !IsNotLeavingField(end->x, end->y, end->vx, end->vy, -50.0f);
}

// Whether the ends have taken the laser out of play.
bool OutOfPlay(int kind, const EShot* h, const EShot* t) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 7: case 8:
      // These kinds end once both ends are more than 20 pixels outside the field. Kinds 5, 6 and
      // 16 to 18 are allowed 300.
      return !InsideEnlarged(h, 20.0f) && !InsideEnlarged(t, 20.0f);
    case 5: case 6: case 16: case 17: case 18:
      return !InsideEnlarged(h, 300.0f) && !InsideEnlarged(t, 300.0f);
    case 9: case 10: case 11: case 12: case 13: case 14: case 15:
      return Leaving(h) && Leaving(t);
    case 19:
      return false;
    case 20:
      return true;  // ends in its first update
    default:
      return false;
  }
}

// Graphic 900 is among those HitTestBombEShot skips, so a bomb removes a laser only through
// HitTestBombLaser and its cancel.
EShot* SpawnEnd(float x, float y, float vx, float vy) {
  return CreateEShot(EShotParam::Make(x, y, vx, vy, kEndGraphic, 0));
}

}  // namespace

Laser::Laser(EShot* h, EShot* t, std::int32_t k) {
  if (!h || !t) {
    Release(h ? h : t);
    return;
  }
  head = HandleOf(h);
  tail = HandleOf(t);
  kind = k;
  SetKindParams();
  UpdateCorners();
}

Laser* Laser::InitBouncing(EShot* h, EShot* t, std::int32_t k, std::int32_t r) {
  // The reflect length is set after construction because the constructor takes no such value.
  Laser* laser = new (LaserPool()) Laser(h, t, k);
  if (laser) laser->reflectLength = r;
  return laser;
}

EShot* Laser::Head() const { return ResolveEShot(static_cast<std::int32_t>(head)); }
EShot* Laser::Tail() const { return ResolveEShot(static_cast<std::int32_t>(tail)); }
bool Laser::HasEnds() const { return kind != 0 && Head() && Tail(); }

void Laser::SetKindParams() {
  const KindParams p = ParamsOf(kind);
  drawHalfWidth = p.drawHalfWidth;
  hitHalfWidth = p.hitHalfWidth;
  activeFrom = p.activeFrom;
  activeTo = p.activeTo;
  cancel = p.cancel;
}

void Laser::UpdateCorners() {
  const EShot* h = Head();
  const EShot* t = Tail();
  if (kind == 0 || !h || !t) return;
  const float dx = h->x - t->x;
  const float dy = h->y - t->y;
  const float length = GetLength(dx, dy);
  if (!(length > 0.0f)) {
    // Coinciding ends give no direction: the quad collapses onto the end
    // point, which leaves it undrawn and harmless until the ends part.
    for (int i = 0; i < 4; ++i) {
      cornerX[i] = h->x;
      cornerY[i] = h->y;
    }
    return;
  }
  float nx = dx / length;
  float ny = dy / length;
  // A quarter turn of the unit direction gives the normal. Kinds 1 to 4 widen it to 8 on each side
  // of both ends.
  RotateVector(nx, ny, kQuarterTurn);
  const float wx = drawHalfWidth * nx;
  const float wy = drawHalfWidth * ny;
  cornerX[0] = h->x - wx;
  cornerY[0] = h->y - wy;
  cornerX[1] = h->x + wx;
  cornerY[1] = h->y + wy;
  cornerX[2] = t->x - wx;
  cornerY[2] = t->y - wy;
  cornerX[3] = t->x + wx;
  cornerY[3] = t->y + wy;
}

bool Laser::Update() {
  EShot* h = Head();
  EShot* t = Tail();
  if (kind == 0 || !h || !t) {
    Release(h);
    Release(t);
    return false;
  }
  // Once cancel is nonzero it counts up every frame. A laser at cancel 1 reaches 31 in its 30th
  // update and ends there.
  if (cancel > 0) ++cancel;
  ++age;
  UpdateCorners();
  bool out = false;
  if (kind == 19) {
    // Kind 19 skips the out-of-play test and grows wider as it fades. For example, at cancel 2 it
    // adds 0.1 that frame.
    drawHalfWidth += 0.05f * static_cast<float>(cancel);
  } else {
    out = OutOfPlay(kind, h, t);
  }
  const int reflected = ReflectedKind(kind);
  // Only an uncancelled laser with length left reflects, and only its head is tested against the
  // edges.
  if (reflected != 0 && reflectLength > 0 && cancel == 0) Reflect(*h, reflected);
  if (cancel > 30 || out) {
    Release(h);
    Release(t);
    return false;
  }
  return true;
}

void Laser::Reflect(const EShot& h, std::int32_t reflectedKind) {
  float mx = h.x, my = h.y, mvx = h.vx, mvy = h.vy;
  // The head is mirrored across the edge it crossed, left (x 0), right (x 360) or top (y 0), and
  // that velocity component is negated. For example, x 365 moving at vx 3 becomes x 355 moving at
  // vx -3. The bottom edge does not reflect.
  if (h.x < 0.0f) {
    mx = -h.x;
    mvx = -h.vx;
  } else if (h.x > 360.0f) {
    mx = 720.0f - h.x;
    mvx = -h.vx;
  } else if (h.y < 0.0f) {
    my = -h.y;
    mvy = -h.vy;
  } else {
    return;
  }
  const int r = reflectLength;
  // This is cleared before the pool check, so a reflection with no room is not tried again.
  reflectLength = -1;
  // The laser's node first: with no room for it, no ends are made either.
  TaskPool* pool = LaserPool();
  if (!pool || pool->FreeCount() < 2) return;
  EShot* newHead = SpawnEnd(mx, my, mvx, mvy);
  const float back = static_cast<float>(r);
  // The tail is placed r frames of travel behind the head. With r 20 and velocity (-3, 2), the
  // tail sits 60 to the right of the head and 40 above it.
  EShot* newTail = SpawnEnd(mx - back * mvx, my - back * mvy, mvx, mvy);
  InitBouncing(newHead, newTail, reflectedKind, r);
}

void Laser::DrawQuad(int image) const {
  if (!HasEnds()) return;
  DrawImageQuad(TruncToInt(cornerX[0] + 5.0f), TruncToInt(cornerY[0] + 5.0f),
                TruncToInt(cornerX[1] + 6.0f), TruncToInt(cornerY[1] + 5.0f),
                TruncToInt(cornerX[3] + 6.0f), TruncToInt(cornerY[3] + 6.0f),
                TruncToInt(cornerX[2] + 5.0f), TruncToInt(cornerY[2] + 6.0f), image, 1);
}

float Laser::GetHeadX() const {
  const EShot* h = HasEnds() ? Head() : nullptr;
  return h ? h->x : 0.0f;
}

float Laser::GetHeadY() const {
  const EShot* h = HasEnds() ? Head() : nullptr;
  return h ? h->y : 0.0f;
}

bool Laser::IsCancellable() const { return HasEnds() && kind != 5 && kind != 6; }

void Scene_Stage::UpdateLasers() {
  for (Laser* laser : LiveTasks<Laser>(laserPool)) {
    if (!laser->Update()) delete laser;
  }
}

bool HitTestPlayerLaser(MyShip* ship, Laser* laser) {
  if (!ship || !laser || ship->state != ShipState::Normal || laser->cancel > 0) return false;
  const EShot* h = laser->Head();
  const EShot* t = laser->Tail();
  if (laser->kind == 0 || !h || !t) return false;
  const float dx = h->x - t->x;
  const float dy = h->y - t->y;
  // The active part is measured from the tail. For kinds 1 to 4 on a beam of length 100, only the
  // stretch from 15 to 85 hits.
  const float ax = t->x + dx * laser->activeFrom;
  const float ay = t->y + dy * laser->activeFrom;
  const float bx = t->x + dx * laser->activeTo;
  const float by = t->y + dy * laser->activeTo;
  // An active part of near-zero length gives no direction, so it never hits.
  if (std::fabs(bx - ax) < 0.1f && std::fabs(by - ay) < 0.1f) return false;
  // Beyond either end of the active part the ship's foot point is off the segment.
  if (std::fabs(AngleBetween(ship->x - ax, ship->y - ay, bx - ax, by - ay)) >= kQuarterTurn ||
      std::fabs(AngleBetween(ship->x - bx, ship->y - by, ax - bx, ay - by)) >= kQuarterTurn)
    return false;
  const float abx = bx - ax;
  const float aby = by - ay;
  // The cross product divided by the length gives the ship's perpendicular distance from the
  // active line.
  const float e = std::fabs(abx * (ship->y - ay) - aby * (ship->x - ax)) / GetLength(abx, aby);
  // For kinds 1 to 4 (hitHalfWidth 5), a distance up to 8 hits, and from just over 8 to under 18
  // grazes on frames where age is a multiple of 10.
  if (e <= laser->hitHalfWidth + 3.0f) return true;
  // A laser can be grazed again every 10 frames; its sparks fly from the ship.
  if (laser->age % 10 == 0 && e < laser->hitHalfWidth + 13.0f) GrazeReward(ship->x, ship->y);
  return false;
}
