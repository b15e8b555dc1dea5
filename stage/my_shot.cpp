/*
 * Moves and draws the player's projectiles by their kind. InitBeam and InitGuided take a node from
 * the stage's shot pool and tie the shot to its ship. Act steers guided and reflected shots toward
 * the ship's current target and orbit shots toward their focus particle, and leaves a trail behind
 * spread shots. IsAlive removes a beam at age 2, an orbit at age 110, and any other shot once it
 * leaves the field. Draw chooses each kind's picture and blending, then restores normal blending.
 */
#include "stage/my_shot.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"

namespace {

constexpr float kPi = 3.14159f;

// Pictures of the 32 x 32 shot run, by their place on the sheet.
constexpr int kStraightImage = img::kShotFirst + 0;    // (0, 0)
constexpr int kBeamBody1 = img::kShotFirst + 1;        // (32, 0)
constexpr int kBeamBody2 = img::kShotFirst + 2;        // (64, 0)
constexpr int kBeamHeads[3] = {img::kShotFirst + 3,    // (96, 0)
                               img::kShotFirst + 4,    // (0, 32)
                               img::kShotFirst + 5};   // (32, 32)
constexpr int kOrbImage = img::kShotFirst + 8;         // (0, 64)
constexpr int kNeedleImage = img::kShotFirst + 9;      // (32, 64)
constexpr int kGuidedImage = img::kShotFirst + 10;     // (0, 96)

int Image(int index) { return g_imageTable[index]; }

// The heading turned toward (tx, ty) by a step that grows with the angle off
// course, and that angle (0..pi), which also slows the homing shots.
struct Steer {
  float heading;
  float offAngle;  // 0..pi between the heading and the direction to the target
};
// Example: for a guided shot 90 degrees off course, the step is 0.02 + 0.26 * 0.5 = 0.15, and Act
// slows the shot to 8 - 3.5 = 4.5.
Steer SteerToward(float x, float y, float vx, float vy, float tx, float ty, float baseStep,
                  float turnGain) {
  const float h = Atan2f(vx, vy);
  const float b = Atan2f(tx - x, ty - y);
  const float off = std::fabs(NormalizeAngle(std::fabs(h - b)));
  return {ApproachAngle(h, b, baseStep + turnGain * off / kPi), off};
}

// A column of 64-pixel tiles from `top` upward, past the top of the field.
void DrawBeamColumn(int sx, int top, int image) {
  // Tiles are laid while their top is above -64, so the last tile reaches past the top edge.
  for (int y = top; y > -64; y -= 64) DrawImageStretched(sx - 32, y, sx + 32, y + 64, image, 1);
}

}  // namespace

MyShot::MyShot(std::int32_t kind0, float x0, float y0, float vx0, float vy0)
    : Character(x0, y0), kind(kind0) {
  vx = vx0;
  vy = vy0;
}

MyShot* MyShot::InitBeam(float x, float y, MyShip* ship, std::int32_t shipAge) {
  MyShot* beam = new (CurrentStage->myShotPool) MyShot(shot_kind::kBeam, x, y, 0.0f, 0.0f);
  if (beam) {
    beam->ship = TaskRef::To(ship);
    // The ship's age drives the beam's head picture, scrolling and blending in Draw.
    beam->param = shipAge;
  }
  return beam;
}

MyShot* MyShot::InitGuided(std::int32_t kind, float x, float y, float vx, float vy, MyShip* ship,
                           std::int32_t param) {
  MyShot* shot = new (CurrentStage->myShotPool) MyShot(kind, x, y, vx, vy);
  if (shot) {
    shot->ship = TaskRef::To(ship);
    shot->param = param;
  }
  return shot;
}

void MyShot::Act() {
  switch (kind) {
    case shot_kind::kSpread:
      // Every fifth age drops a particle that drifts backward at a fifth of the shot's speed.
      if (age % 5 == 0) Particle::InitTimed(21, x, y, age, 0, -0.2f * vx, -0.2f * vy);
      break;
    case shot_kind::kGuided:
    case shot_kind::kReflected: {
      const MyShip* owner = ship.Get<MyShip>();
      Character* t = owner ? owner->Target() : nullptr;
      // With no target, homeOn is cleared and the shot keeps its last velocity.
      homeOn = TaskRef::To(t);
      if (!t) break;
      const Steer steer = SteerToward(x, y, vx, vy, t->x, t->y, 0.02f, 0.26f);
      // The speed runs from 8 when on course down to 1 when heading directly away.
      const float speed = 8.0f - 7.0f * steer.offAngle / kPi;
      vx = MulSin(speed, steer.heading);
      vy = MulCos(speed, steer.heading);
      break;
    }
    case shot_kind::kOrbit: {
      const Character* focus = homeOn.Get<Character>();
      if (!focus) break;
      const Steer steer = SteerToward(x, y, vx, vy, focus->x, focus->y, 0.01f, 0.1f);
      // Exactly 100 away counts as near.
      const float base = GetDistance(x, y, focus->x, focus->y) > 100.0f ? 5.0f : 3.0f;
      // The speed is 3 to 5 while farther than 100 from the focus and 1 to 3 when nearer.
      const float speed = base - 2.0f * steer.offAngle / kPi;
      vx = MulSin(speed, steer.heading);
      vy = MulCos(speed, steer.heading);
      break;
    }
    default:
      break;
  }
}

bool MyShot::IsAlive() {
  if (kind == shot_kind::kBeam && age >= 2) return false;
  if (kind == shot_kind::kOrbit && age >= 110) return false;
  return IsInField();
}

void MyShot::Draw() {
  const int sx = TruncToInt(x) + 5;
  const int sy = TruncToInt(y) + 5;
  switch (kind) {
    case shot_kind::kStraight:
      // The picture points up and leans with the shot.
      DrawImageRotated(sx, sy, 1.5, Atan2f(vx, -vy), Image(kStraightImage), 1, 0);
      break;
    case shot_kind::kBeam: {
      SetTextureFilter(0);
      SetBlendMode(2, 255);
      // The head picture changes every 5 ages of the ship: ages 0 to 4 use the first, 5 to 9 the
      // second, 10 to 14 the third, and then the cycle repeats.
      DrawImageStretched(sx - 48, sy - 104, sx + 48, sy - 22, Image(kBeamHeads[(param / 5) % 3]), 1);
      // Two layers scroll at their own speeds with the ship's age, clipped to
      // a column above the ship.
      SetClipRect(sx - 100, 0, sx + 100, sy - 40);
      // The alpha swings between about 160 and 222.
      SetBlendMode(2, TruncToInt(31.0f * Sinf(0.17f * param) + 191.0f));
      // For ages 1, 2, 3 the first layer's offset is 63, 62, 61, so it slides down one pixel per
      // frame. The second layer's offset grows by 5, so it slides up five pixels per frame; both
      // wrap every 64.
      DrawBeamColumn(sx, sy - (63 * (param % 64)) % 64 - 40, Image(kBeamBody1));
      SetBlendMode(2, TruncToInt(16.0f * Sinf(0.3f * param) + 191.0f));
      SetClipRect(sx - 100, 0, sx + 100, sy - 40);
      DrawBeamColumn(sx, sy - (5 * (param % 64)) % 64 - 40, Image(kBeamBody2));
      SetBlendMode(0, 255);
      // Clipping goes back to the whole 370 x 460 area.
      SetClipRect(0, 0, 370, 460);
      SetTextureFilter(1);
      return;
    }
    case shot_kind::kSpread:
      // The shot fades in from alpha 40 at age 0 and reaches full alpha at age 22.
      SetBlendMode(2, std::min(10 * age + 40, 255));
      DrawImage(sx - 15, sy - 15, Image(kOrbImage), 1);
      break;
    case shot_kind::kNeedle:
      SetBlendMode(2, 255);
      // The mirrored picture sits one pixel higher.
      if (vx > 0.0f) {
        DrawImageMirrored(sx - 15, sy - 16, Image(kNeedleImage), 1);
      } else {
        DrawImage(sx - 15, sy - 15, Image(kNeedleImage), 1);
      }
      break;
    case shot_kind::kGuided:
    case shot_kind::kReflected: {
      SetBlendMode(2, std::min(10 * age + 40, 255));
      const float turn = param == 1 ? -1.0f : 1.0f;
      DrawImageRotated(sx, sy, 1.2, turn * static_cast<float>(age) * 0.14f, Image(kGuidedImage), 1,
                       0);
      break;
    }
    case shot_kind::kOrbit: {
      // Alpha and half-size (15 to 55) pulse with age. Each shot's number shifts its phase, so the
      // eight orbits pulse out of step.
      SetBlendMode(2, TruncToInt(50.0f * Sinf(0.17f * (13 * param + age)) + 191.0f));
      const int p = TruncToInt(20.0f * Sinf(0.13f * (10 * param + age)) + 35.0f);
      DrawImageStretched(sx - p, sy - p, sx + p, sy + p, Image(kOrbImage), 1);
      break;
    }
    default:
      // Unknown kinds draw nothing and leave the blend mode as it was.
      return;
  }
  SetBlendMode(0, 255);
}
