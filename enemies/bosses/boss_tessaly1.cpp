/*
 * Runs Tessaly's first, short fight as a script of phases 0 to 6, and holds the doll-drawing
 * helpers that the later doll bosses reuse. Act first moves the boss and its companion for the
 * current phase, then steps the companion, then tests that phase's exit condition, so a phase's
 * movement still runs on the frame it ends. Phase 1 is the non-spell, phases 2 and 3 lead into the
 * ring card, phase 4 runs it, and phases 5 and 6 drop items and fly off before Unregister. Each
 * attack routine reads a five-row difficulty table and times its shots from phaseTimer or age.
 */
#include "enemies/bosses/boss_tessaly1.h"

#include <algorithm>
#include <cmath>

#include "enemies/bosses/attack_objects.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

// The fight: card, seconds, life by difficulty, bonus bases (captured, failed, timed out).
constexpr BossAttack kSpreads = {kNoCard, 20, {7000, 7500, 8000, 8500, 9000}};  // 500·(d + 14)
// Card life grows by 2000 for each difficulty step, from 10000 up to 18000.
constexpr BossAttack kRings = {0, 45, {10000, 12000, 14000, 16000, 18000}, 3000000, 100000, 800000};

}  // namespace

// ---- shared by the doll bosses ----

void DrawDollBody(const Boss& boss, int frame, bool mirrorWhenMovingLeft) {
  const int image = g_imageTable[img::kDollFirst + frame];
  // Both axes use the same +5 offset that the spell circle adds, shifted back by 47.
  const int px = TruncToInt(boss.x) + 5 - 47;
  const int py = TruncToInt(boss.y) + 5 - 47;
  // Mirroring needs both the caller's request and leftward motion, so a boss at rest (vx of 0) is
  // drawn unmirrored.
  if (mirrorWhenMovingLeft && boss.vx < 0.0f) {
    DrawImageMirrored(px, py, image, 1);
  } else {
    DrawImage(px, py, image, 1);
  }
}

void DrawDollSpellCircle(const Boss& boss, float scale) {
  SetBlendMode(2, 191);
  // Drawn at hudX/hudY rather than x/y, turning 0.02 radians per phase frame.
  DrawImageRotated(TruncToInt(boss.hudX) + 5, TruncToInt(boss.hudY) + 5, scale,
                   0.02f * static_cast<float>(boss.phaseTimer), g_imageTable[img::kAuraFirst], 1,
                   0);
  SetBlendMode(0, 255);
}

void DrawDollCutIn(const Boss& boss, int card, int t, int portraitIndex) {
  // Fades in at 12 per frame, is capped at 255 and fades out at 9 per frame toward t=90. For
  // example, t=10 gives 120, t=60 gives min(720, 255, 270)=255, t=70 gives 180, and t of 90 or
  // more gives 0.
  const int alpha = std::max(0, std::min({12 * t, 255, 9 * (90 - t)}));
  const int portrait = g_imageTable[portraitIndex];
  // The stretched copy sits behind at 40% of the alpha, and the sharp copy rises half a pixel per
  // frame.
  SetBlendMode(1, TruncToInt(0.4f * static_cast<float>(alpha)));
  DrawImageStretched(10, -20, 460, 580, portrait, 1);
  SetBlendMode(1, alpha);
  DrawImage(125, 120 - t / 2, portrait, 1);
  SetBlendMode(0, 255);
  // The name then takes the declaration path of DrawSpellName, because t is not -1.
  boss.DrawSpellName(card, t);
}

void SpawnTessCharge(Boss* owner, bool playSound) {
  if (playSound) Boss::PlaySe(se::kCharge2);
  // The charge is placement-constructed in the stage's enemy pool rather than held by the boss.
  new (CurrentStage->enemyPool) Tess_Charge(owner);
}

// ---- Boss_Tessaly1 ----

Boss_Tessaly1::Boss_Tessaly1()
    : Boss(kBossTessaly1), companion(240.0f, -30.0f) {
  x = 300.0f;
  y = -30.0f;
  // With stars=2, DrawStatus draws one star icon, since it draws icons for i from 0 to stars-2.
  lastPhase = 6;
  stars = 2;
}

void Boss_Tessaly1::Act() {
  ++phaseTimer;
  const int t = phaseTimer;
  switch (phase) {
    case 0:  // entry
      // Velocity starts at (-4, +4) and slows linearly to zero at t=60, so the boss slides down
      // and left from (300, -30) and comes to rest.
      vx = static_cast<float>(60 - t) / -15.0f;
      vy = static_cast<float>(60 - t) / 15.0f;
      companion.Behind(*this);
      break;
    case 1: WalkNonSpell(); AttackChargedSpreads(); break;
    case 2: companion.Follow(*this); break;
    case 3: companion.Aside(*this); break;
    case 4: WalkCard(); AttackRingsAndFans(); break;
    case 5: vx = vy = 0.0f; companion.Wobble(*this); break;
    case 6: vx = 2.0f; vy = -5.0f; companion.Wobble(*this); break;
    default: break;
  }
  companion.Step();
  switch (phase) {
    // Uses t > 60, so the non-spell starts on frame 61, one frame after the entry velocity reaches
    // zero.
    case 0: if (t > 60) StartNonSpell(); break;
    case 1: if (AttackOver()) EndNonSpell(); break;
    case 2: if (t > 75) GlideToCard(180.0f, 80.0f); break;
    case 3: if (t > 90) Declare(); break;
    case 4: if (AttackOver()) EndCard(); break;
    // Holds 60 frames at rest before dropping items and moving on to the fly-off.
    case 5: if (t >= 60) { DropItems(1); NextPhase(); } break;
    // Waits until both the boss and the companion are above y=-60 before leaving the stage's
    // lists.
    case 6: if (y < -60.0f && companion.y < -60.0f) { Unregister(); NextPhase(); } break;
    default: break;
  }
}

void Boss_Tessaly1::StartNonSpell() {
  // These three points are the way-points that WalkRound cycles through.
  StartWalkRound({150.0f, 80.0f}, {180.0f, 70.0f}, {210.0f, 80.0f});
  StartAttack(kSpreads);
}

// Holds 40 frames, then glides 30 to the next of way-points 0..3.
void Boss_Tessaly1::WalkNonSpell() {
  companion.Wobble(*this);
  WalkRound(30, 40);
}

void Boss_Tessaly1::Declare() {
  vx = vy = 0.0f;
  ScatterWaypoints(5, kWaypoints, 60.0f, 24.0f, 90.0f, 35.0f);
  waypointToggle = 0;
  StartAttack(kRings);
  CurrentStage->cameraWaiting = 0;  // lets a waiting camera script go on
}

// Holds 60 frames, then glides 60 one way-point toward the ship's side.
void Boss_Tessaly1::WalkCard() {
  companion.Wobble(*this);
  if (!moving) {
    // waypointToggle alternates a hold move and a glide move, and a new one starts only when the
    // previous one has finished.
    if (!waypointToggle) {
      MoveTo(waypointIndex, 60, kMoveHold);
    } else {
      const int current = waypointIndex;
      // From way-point 0 the boss always steps right, and at index 10 or above it always steps
      // left. Otherwise it steps right when it is left of the ship or level with it.
      const bool towardRight = current == 0 || (x <= ShipX() && current < 10);
      MoveTo(towardRight ? current + 1 : current - 1, 60, kMoveDecelerate);
    }
    waypointToggle = !waypointToggle;
  }
  UpdateMove();
}

void Boss_Tessaly1::EndCard() {
  vx = vy = 0.0f;
  SettleCard(kRings);
  ClearingWave(4, 10);
}

void Boss_Tessaly1::SpawnCharge() { SpawnTessCharge(this, true); }

void Boss_Tessaly1::AttackChargedSpreads() {
  struct Tuning {
    int cycle, volleyStep, lastVolley, fanShots;
    float fanSpacing, fanSpeed, speedStep;
    int streamGroups, streamPeriod, groupStep, streamShots;
    float streamSpread, streamSpeed;
    int burstRow;
    float burstSpeed;
  };
  static constexpr Tuning kTuning[5] = {
      {320, 40, 4, 7, 0.035f, 1.75f, 0.10f, 2, 80, 4, 5, 0.35f, 3.0f, 4, 2.0f},
      {320, 40, 4, 8, 0.024f, 1.75f, 0.11f, 3, 75, 5, 5, 0.32f, 3.0f, 4, 2.0f},
      {320, 40, 5, 7, 0.028f, 1.8f, 0.12f, 3, 70, 4, 5, 0.30f, 3.0f, 4, 2.0f},
      {290, 30, 7, 7, 0.03f, 2.4f, 0.12f, 3, 50, 5, 7, 0.24f, 3.5f, 5, 1.0f},
      {250, 30, 9, 7, 0.035f, 2.4f, 0.13f, 5, 50, 6, 7, 0.24f, 3.9f, 5, 1.0f},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int t = phaseTimer;
  // Shifts the cycle so that t=60 is its start, and adding cycle first keeps c non-negative for t
  // < 60. With cycle 320, t=1 gives 261, and the charge at c=270 comes 50 frames before each
  // start.
  const int c = (t - 60 + k.cycle) % k.cycle;

  if (c == k.cycle - 50) SpawnCharge();

  // Volleys land at c = 20, 20+step and so on. On difficulty 0 they are at 20, 60, 100, 140 and
  // 180. Each volley aims from the companion, then fires five fans a fifth turn (1.256636 rad)
  // apart, each faster than the last by speedStep.
  for (int volley = 0; volley <= k.lastVolley; ++volley) {
    if (20 + k.volleyStep * volley != c) continue;
    fanAngle = AngleToPlayer(companion.x, companion.y);
    const float speed = k.fanSpeed + static_cast<float>(volley) * k.speedStep;
    for (int ring = 0; ring < 5; ++ring) {
      fanAngle += 1.256636f;
      for (int i = 0; i < k.fanShots; ++i) {
        // Centres the fan on its aim: with 7 shots the offsets run from -3 to 3.
        const float offset = static_cast<float>(i) - static_cast<float>(k.fanShots - 1) / 2.0f;
        FireShotFrom(companion.x, companion.y, speed, fanAngle + offset * k.fanSpacing, 204);
      }
    }
  }

  // The stream aim is seeded once on the first frame, after which group 0 re-aims it every period.
  if (t == 1) streamAngle = AngleToPlayer(x, y);

  for (int group = 0; group < k.streamGroups; ++group) {
    // Keyed to age, not phaseTimer. For example, with period 80 and groupStep 4, two groups fire
    // at age%80 = 1 and 5.
    if (age % k.streamPeriod != group * k.groupStep + 1) continue;
    if (group == 0) {
      streamAngle = AngleToPlayer(x, y);
      PlaySe(se::kEShot_Normal);
    }
    for (int i = 0; i < k.streamShots; ++i) {
      const float offset = static_cast<float>(i) - static_cast<float>(k.streamShots - 1) / 2.0f;
      FireShotFrom(x, y, k.streamSpeed, streamAngle + offset * k.streamSpread, 304);
    }
  }

  for (int row = 0; row < 3; ++row) {
    // Three bursts at c = 15, 15+step and 15+2·step. Each has five arms 0.4π apart, starting π/5
    // past the ship's direction. Each arm fires burstRow shots whose speeds step by 0.8, so they
    // spread out along the arm.
    if (c != 15 + k.volleyStep * row) continue;
    const float beta = AngleToPlayer(x, y);
    for (int arm = 0; arm < 5; ++arm) {
      const float angle = beta + 0.628318f + static_cast<float>(arm) * 0.4f * 3.14159f;
      for (int n = 0; n < k.burstRow; ++n) {
        FireShotFrom(x, y, k.burstSpeed + 0.8f * static_cast<float>(n), angle, 213);
      }
    }
  }
}

void Boss_Tessaly1::AttackRingsAndFans() {
  struct Tuning {
    int cycle, ringInterval, ringShots;
    float jitter;
    int fanPeriod, fanHalfWidth;
    float fanF1;
    int waveHalfWidth;
    float waveSpeed, waveSpread;
    bool slowTwins;
  };
  static constexpr Tuning kTuning[5] = {
      {360, 12, 3, 0.005f, 100, 2, 6.2f, 1, 2.4f, 0.8f, false},
      {240, 10, 4, 0.008f, 75, 3, 6.2f, 2, 2.4f, 0.75f, false},
      {240, 7, 4, 0.008f, 60, 3, 6.2f, 2, 2.0f, 0.7f, false},
      {240, 6, 5, 0.015f, 60, 3, 6.2f, 2, 2.0f, 0.65f, true},
      {180, 4, 6, 0.02f, 60, 4, 7.0f, 3, 2.0f, 0.57f, true},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int t = phaseTimer;
  const int c = t % k.cycle;

  // Rings fire every ringInterval phase frames. The starting angle turns 0.03 rad per frame of age
  // plus a small random draw, and shots spawn 20 px from the boss, evenly spaced round the circle.
  if (t % k.ringInterval == 0) {
    PlaySeUnlessPlaying(se::kEShot_Normal);
    float theta = 0.03f * static_cast<float>(age) + ScaledDraw(0.06f);
    for (int i = 0; i < k.ringShots; ++i) {
      const float jitter = ScaledDraw(k.jitter);
      EShotParam p;
      p.x = x + MulSin(20.0f, theta);
      p.y = y + MulCos(20.0f, theta);
      p.graphic = 203;
      p.pattern = 13;
      p.f0 = theta;
      p.f1 = 0.0f;
      p.f2 = -0.05f + jitter;
      p.i0 = 60;
      CreateEShot(p);
      theta += 6.28318f / static_cast<float>(k.ringShots);
    }
  }

  // On difficulty 0 (cycle 360, period 100) this fires at c = 30, 130, 230 and 330.
  if (c % k.fanPeriod == 30) {
    const float alpha = AngleToPlayer(companion.x, companion.y);
    for (int i = -k.fanHalfWidth; i <= k.fanHalfWidth; ++i) {
      EShotParam p;
      p.x = companion.x;
      p.y = companion.y;
      p.graphic = 213;
      p.pattern = 13;
      p.f0 = alpha + 0.3f * static_cast<float>(i);
      p.f1 = k.fanF1;
      p.f2 = 0.4f;
      p.i0 = 8;
      CreateEShot(p);
    }
    PlaySe(se::kEShot_Normal3);
  }

  // Once per cycle, 2·waveHalfWidth+1 shots spawn 50 px out, aimed around the ship. With
  // slowTwins, each gets a copy at 0.6 times the speed on graphic 1000.
  if (c == 145) {
    const float beta = AngleToPlayer(x, y);
    for (int i = -k.waveHalfWidth; i <= k.waveHalfWidth; ++i) {
      const float b = beta + static_cast<float>(i) * k.waveSpread;
      const float sx = x + MulSin(50.0f, b);
      const float sy = y + MulCos(50.0f, b);
      EShotParam p;
      p.x = sx;
      p.y = sy;
      p.vx = MulSin(k.waveSpeed, b);
      p.vy = MulCos(k.waveSpeed, b);
      p.graphic = 1001;
      p.pattern = 0;
      CreateEShot(p);
      if (k.slowTwins) {
        p.vx *= 0.6f;
        p.vy *= 0.6f;
        p.graphic = 1000;
        CreateEShot(p);
      }
    }
  }
}

void Boss_Tessaly1::Draw() {
  DrawStatus();
  const int a = age;
  const bool holding = moveMode == kMoveHold;
  int frame = 0;
  bool mirror = false;
  switch (phase) {
    case 0: frame = 6 + (a / 5) % 3; break;
    case 1:
    case 4:
      // A holding boss shows frames 3–5 unmirrored, and a gliding one shows frames 6–8, mirrored
      // when it moves left.
      frame = holding ? 3 + (a / 7) % 3 : 6 + (a / 7) % 3;
      mirror = !holding;
      break;
    case 2: frame = (a / 7) % 3; break;
    case 3: frame = 9 + (a / 14) % 3; mirror = true; break;
    case 5: frame = 6 + (a / 7) % 3; mirror = true; break;
    default: frame = 0; break;
  }
  // The circle's scale grows 0.01 per phase frame and reaches full size after 100 frames.
  if (phase == 4) DrawDollSpellCircle(*this, std::min(0.01f * static_cast<float>(phaseTimer), 1.0f));
  DrawDollBody(*this, frame, mirror);
  companion.Draw(a, x);
}

void Boss_Tessaly1::DrawCutIn() {
  if (phase == 3) DrawDollCutIn(*this, kRings.card, phaseTimer);
}

void Boss_Tessaly1::DrawSpellBackground() {
  // The declaration fades the background in by phaseTimer, and the running card (-1) shows it at
  // full alpha.
  if (phase == 3) DrawSpellBackgroundImage(phaseTimer);
  if (phase == 4) DrawSpellBackgroundImage(-1);
}
