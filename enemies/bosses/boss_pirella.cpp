/*
 * Pirella's attacks and card movement on the sister base. In the non-spell, AttackWavesAndFans
 * runs each frame. DeclareCard lays out six way-points in three columns, and RunCard alternates
 * holds and glides between them while calling AttackStreams. The stream pairs fire only during
 * holds, timed by moveTime, and the companion's fans are paced by fanGauge, which DeclareCard
 * resets. Both attack methods take their per-difficulty rows from small tables indexed by
 * DifficultyIndex().
 */
#include "enemies/bosses/boss_pirella.h"

#include <algorithm>
#include <cmath>

#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/score.h"
#include "texts.h"

namespace {

constexpr SisterLook kPirella = {
    .name = txt::PirellaName,
    .card = {4, 45, {13000, 14000, 15000, 16000, 17000}, 8000000, 500000, 3000000},  // 1000·(d + 13)
    .bodyFirst = img::kSisterFirst + 30,
    .companionPicture = img::kSisterSmallFirst + 2,
    .secondCircle = img::kAuraFirst + 4,
    .portrait = img::kCutInFirst + 3,
    .circleTurn = 1.0f,
    .facesBeforeHold = true,
    .facesAfterEnds = true,
    .secondWave = false,
    .walksCard = true,
};

}  // namespace

Boss_Pirella::Boss_Pirella() : Boss_SisterBase(kBossPirella, kPirella) {}

void Boss_Pirella::LeadInToCard() {
  const float r = GetRandSigned();
  // The card starts from the middle column, because DeclareCard makes this spot way-point 1.
  GlideToCard(180.0f, 95.0f + 15.0f * r);
}

// Three columns at x ≈ 100, 180 and 260, two points each (i and i + 3); she
// starts on point 1 of the middle column.
void Boss_Pirella::DeclareCard() {
  // Way-point 1 is skipped here and set below to where the glide ended. The column comes from i %
  // 3: i = 0 and 3 sit near x = 100, i = 4 near 180, and i = 2 and 5 near 260, each moved by 10·r
  // with x drawn before y.
  for (int i : {0, 2, 3, 4, 5}) {
    const float rx = GetRandSigned();
    waypoints[i].x = 100.0f + 80.0f * static_cast<float>(i % 3) + 10.0f * rx;
    const float ry = GetRandSigned();
    waypoints[i].y = 95.0f + 15.0f * ry;
  }
  waypoints[1] = {x, y};
  waypointIndex = 1;
  waypointToggle = 0;
  StartAttack(look().card);
  fanGauge = 0.0f;
}

// Holds 240 frames facing the ship, then glides 60 to a point of another
// column: from the middle toward the ship's side (away from it on the upper
// levels), from a side back to the middle.
void Boss_Pirella::RunCard() {
  companion.Wobble(*this);
  if (!moving) {
    const int current = waypointIndex;
    // Toggle 0 starts a 240-frame hold at the current point, and AttackStreams fires only during
    // holds; toggle 1 picks the next point instead.
    if (!waypointToggle) {
      LookAtShip();
      MoveTo(current, 240, kMoveHold);
    } else {
      const int point = RandomUpTo(1);
      // point picks the row, so next starts as 1 or 4 in the middle column, which is where a glide
      // from a side column always lands.
      int next = 3 * point + 1;
      if (current % 3 == 1) {
        const int side = ShipX() > x ? 1 : -1;
        const int sense = DifficultyIndex() <= 2 ? 1 : -1;
        // From the middle she steps one column, with side +1 when the ship is to her right. For
        // example, on difficulty 3 with the ship to her left, side is −1 and sense is −1, so next
        // becomes 2 or 5, the right column, away from the ship.
        next += sense * side;
      }
      MoveTo(next, 60, kMoveDecelerate);
    }
    waypointToggle = !waypointToggle;
  }
  UpdateMove();
  AttackStreams();
}

void Boss_Pirella::AttackWavesAndFans() {
  struct Waves {
    int period, count, gap, shots;
    double spin;  // long constants are doubles: each product rounds once
    float bend;
    int bendStep, bendCycle;
    float speed;
    int reachBase, reachStep;
    bool reachCycles;  // the reach steps with w mod 3 instead of w
    int travel;
  };
  static constexpr Waves kWaves[5] = {
      {200, 2, 100, 50, 0.1256636f, 0.10053088f, 13, 10, 2.0f, 60, 10, false, 70},
      {240, 4, 60, 60, 0.10471966666666667, 0.08482293f, 13, 10, 2.5f, 60, 10, false, 60},
      {180, 4, 45, 60, 0.10471966666666667, 0.06911498f, 13, 10, 2.8f, 70, 15, false, 60},
      {210, 6, 35, 70, 0.08975971428571428, 0.06597339f, 13, 7, 3.6f, 90, 30, true, 50},
      {200, 6, 36, 80, 0.07853975f, 0.04398226f, 23, 10, 3.6f, 80, 40, true, 40},
  };
  struct Fans {
    int cycle;
    int times[5];
    int timeCount;
    int directions;
    double step;
    int rows;
    float speed, speedStep;
  };
  static constexpr Fans kFans[5] = {
      {100, {40}, 1, 8, 0.7853975f, 3, 2.0f, 0.2f},
      {100, {40}, 1, 8, 0.7853975f, 3, 2.0f, 0.5f},
      {100, {40}, 1, 9, 0.698131111111111, 4, 2.0f, 0.5f},
      {300, {40, 100, 160, 195, 220}, 5, 12, 0.5235983333333333, 5, 2.0f, 0.5f},
      {250, {30, 80, 130, 160, 190}, 5, 12, 0.5235983333333333, 5, 2.4f, 0.6f},
  };
  const int d = DifficultyIndex();
  const Waves& wv = kWaves[d];
  const int t = phaseTimer;
  // Wave w fires when the cycle reaches 5 + gap·w. On difficulty 0 (period 200, gap 100) that is
  // frames 5 and 105 of each cycle.
  const int c = t % wv.period;
  for (int w = 0; w < wv.count; ++w) {
    if (c != 5 + wv.gap * w) continue;
    // Even waves take graphic 202 and a negative sigma, odd waves 201 and a positive one, so
    // alternate waves mirror each other's spin and bend.
    const bool even = w % 2 == 0;
    const float sigma = even ? -1.0f : 1.0f;
    // With reachCycles the reach repeats every three waves: difficulty 3 gives 90, 120, 150, 90,
    // 120, 150.
    const int reach = wv.reachBase + wv.reachStep * (wv.reachCycles ? w % 3 : w);
    for (int k = 0; k < wv.shots; ++k) {
      EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, even ? 202 : 201, 24);
      p.f0 = f32::Mul(sigma, wv.spin) * (0.02f * static_cast<float>(t) + static_cast<float>(k));
      p.f1 = sigma * (1.570795f - wv.bend * static_cast<float>((wv.bendStep * w + k) % wv.bendCycle));
      p.f2 = wv.speed;
      p.i0 = reach;
      p.i1 = wv.travel;
      CreateEShot(p);
    }
  }

  const Fans& fn = kFans[d];
  const int beat = age % fn.cycle;
  if (std::find(fn.times, fn.times + fn.timeCount, beat) == fn.times + fn.timeCount) return;
  const float alpha = AngleToPlayer(x, y);
  // On difficulty 0 the directions span a full turn (8 × 0.7853975 ≈ 6.283), with direction 0
  // aimed at the ship. Row n is faster by n·speedStep, giving 2.0, 2.2 and 2.4.
  for (int j = 0; j < fn.directions; ++j) {
    for (int n = 0; n < fn.rows; ++n) {
      FireShotFrom(x, y, fn.speed + static_cast<float>(n) * fn.speedStep, alpha + f32::Mul(j, fn.step), 113);
    }
  }
}

void Boss_Pirella::AttackStreams() {
  struct Pairs {
    int volleys, volleyGap, pairs, pairGap;
    float speed, turn, turnStep, slowStep;
    int turnFrames;
  };
  static constexpr Pairs kPairs[5] = {
      {5, 4, 6, 30, 3.2f, 0.10995565f, 0.0007f, 0.13f, 23},
      {5, 4, 8, 24, 3.8f, 0.10995565f, 0.0007f, 0.13f, 23},
      {8, 7, 10, 20, 4.0f, 0.05654862f, 0.0002f, 0.13f, 20},
      {10, 7, 12, 12, 4.0f, 0.05654862f, 0.0008f, 0.13f, 10},
      {11, 5, 15, 10, 4.0f, 0.0628318f, 0.0011f, 0.11f, 18},
  };
  static constexpr float kGaugeStep[5] = {2.0f, 3.0f, 4.0f, 8.0f, 4.0f};
  const int d = DifficultyIndex();

  if (moveMode == kMoveHold) {
    const Pairs& k = kPairs[d];
    const int u = moveTime;
    // The angle is fixed on the hold's first frame, so every pair of this hold leaves in the same
    // direction.
    if (u == 1) streamAngle = AngleToPlayer(x, y) + 3.14159f;  // straight away from the ship
    const int graphic = (d <= 2 ? 207 : 301) + (waypointIndex % 3 == 1 ? 1 : 0);
    const float vx0 = MulSin(k.speed, streamAngle);
    const float vy0 = MulCos(k.speed, streamAngle);
    for (int volley = 0; volley < k.volleys; ++volley) {
      for (int j = 0; j < k.pairs; ++j) {
        // Pair j of volley v fires at u = 1 + v·volleyGap + j·pairGap, which on difficulty 0 runs
        // from u = 1 to 167, inside the 240-frame hold. One frame can match two slots: on
        // difficulty 4, volley 2 pair 0 and volley 0 pair 1 both fall on u = 11, and both fire.
        if (u != 1 + volley * k.volleyGap + j * k.pairGap) continue;
        const float turn = k.turn + k.turnStep * static_cast<float>(j);
        for (float sense : {1.0f, -1.0f}) {
          EShotParam p = EShotParam::Make(x, y, vx0, vy0, graphic, 7);
          p.f0 = sense * turn;
          p.f1 = 2.0f - k.slowStep * static_cast<float>(j);
          p.i0 = k.turnFrames + volley * k.volleyGap;
          CreateEShot(p);
        }
      }
    }
  }

  // Companion fans, the nearer the ship is to her height the more often.
  fanGauge += kGaugeStep[d];
  // The gauge grows each frame the card runs and fires once it exceeds her height gap to the ship.
  // On difficulty 0 with the ship 100 below her, that happens 51 frames after a reset, when the
  // gauge reaches 102.
  if (!(std::fabs(y - ShipY()) < fanGauge)) return;
  fanGauge = 0.0f;
  const float alpha = AngleToPlayer(companion.x, companion.y);
  if (d == 4) {
    // On the top level she fires nine shots 0.6911498 apart instead, starting at the ship's
    // direction.
    for (int i = 0; i < 9; ++i) {
      EShotParam p = EShotParam::Make(companion.x, companion.y, 0.0f, 0.0f, 401, 22);
      const float a = alpha + 0.6911498f * static_cast<float>(i);
      p.vx = MulSin(3.2f, a);
      p.vy = MulCos(3.2f, a);
      p.i0 = 402;  // the graphic after its one reflection
      CreateEShot(p);
    }
    return;
  }
  struct Fan {
    int half;
    float spread, reach, brake;
    int graphic;
  };
  // Only difficulties 0–3 reach this point, hence four rows. half gives 3 or 5 shots centred on
  // the ship's direction.
  static constexpr Fan kFan[4] = {
      {1, 0.6f, 7.0f, 0.7f, 401}, {1, 0.4f, 7.0f, 0.7f, 401}, {2, 0.45f, 7.2f, 0.5f, 213}, {2, 0.45f, 7.2f, 0.5f, 401}};
  const Fan& fan = kFan[d];
  for (int i = -fan.half; i <= fan.half; ++i) {
    EShotParam p = EShotParam::Make(companion.x, companion.y, 0.0f, 0.0f, fan.graphic, 13);
    p.f0 = alpha + static_cast<float>(i) * fan.spread;
    p.f1 = fan.reach;
    p.f2 = fan.brake;
    p.i0 = 8;
    CreateEShot(p);
  }
}
