/*
 * Runs Tessaly's full fight as a script of phases 0 to 17: an opening talk, a music change, two
 * non-spells (phases 3 and 8) and three cards (6, 11 and 14), then a charge effect, a death
 * effect, a closing talk and Unregister. As in the first fight, Act moves the boss and companion
 * for the phase, steps the companion, then tests the phase's exit. Each card is preceded by a
 * glide or rest phase and a declaration phase. Several attacks fire only while holding and time
 * their shots by moveTime, so the volleys line up with the walk. Each attack reads a five-row
 * difficulty table.
 */
#include "enemies/bosses/boss_tessaly2.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/my_bomb.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "texts.h"

namespace {

// The fight, in order: card, seconds, life by difficulty, bonus bases.
constexpr BossAttack kVolleys = {kNoCard, 20, {7500, 9500, 11500, 13500, 15500}};  // 7500 + 2000·d
// Card life grows by 2400 for each difficulty step.
constexpr BossAttack kRows = {1, 45, {12000, 14400, 16800, 19200, 21600}, 3000000, 150000, 1000000};
constexpr BossAttack kFans = {kNoCard, 20, {8500, 9700, 10900, 12100, 13300}};  // 8500 + 1200·d
constexpr BossAttack kScatter = {2, 45, {20000, 26000, 32000, 12000, 12000}, 3000000, 200000, 1000000};
constexpr BossAttack kBursts = {3, 60, {22000, 24400, 26800, 29200, 31600}, 5000000, 300000, 1500000};

}  // namespace

Boss_Tessaly2::Boss_Tessaly2()
    : Boss(kBossTessaly2), companion(120.0f, -30.0f) {
  x = 300.0f;
  y = -30.0f;
  // lastPhase 17 is the closing talk, and stars=5 shows four star icons.
  lastPhase = 17;
  stars = 5;
}

void Boss_Tessaly2::Act() {
  ++phaseTimer;
  const int t = phaseTimer;
  switch (phase) {
    case 0:
      vx = static_cast<float>(60 - t) / -15.0f;
      vy = static_cast<float>(60 - t) / 15.0f;
      companion.Behind(*this);
      break;
    case 1: vx = vy = 0.0f; companion.Follow(*this); break;
    // The volume 5·(51−t) falls from 250 at t=1 to 0 at t=51 and stays at 0. Because the phase
    // ends at t > 60, the last ten frames are silent.
    case 2: vx = vy = 0.0f; companion.Follow(*this); FadeBgm(bgm::kStage1, std::max(0, 5 * (51 - t))); break;
    case 3: CycleWalk(); AttackAimedVolleys(); break;
    case 4:
    case 9:
    case 12: companion.Follow(*this); break;
    case 5:
    case 7:
    case 10:
    case 13: companion.Aside(*this); break;
    case 6: DriftOverRows(); AttackFallingRows(); break;
    case 8: CycleWalk(); AttackSweepingFans(); break;
    case 11: WalkCard2(); AttackRingsAndScatter(); break;
    case 14: ChaseCard3(); AttackBurstingShots(); break;
    case 15: ChargeEffect(); break;
    case 16: DeathEffect(t); break;
    default: break;
  }
  companion.Step();
  switch (phase) {
    case 0: if (t > 60) OpeningTalk(); break;
    // Waits for the talk to finish before stopping the stage music.
    case 1: if (!TalkActive()) { StopBgm(bgm::kStage1); NextPhase(); } break;
    case 2: if (t > 60) StartMusicAndFirstAttack(); break;
    case 3:
    case 8: if (AttackOver()) EndNonSpell(); break;
    case 4:
    // The glide ends at y=80 on difficulties 0 and 1 and at y=120 above them.
    case 9: if (t >= 76) GlideToCard(180.0f, DifficultyIndex() <= 1 ? 80.0f : 120.0f); break;
    case 5: if (t > 90) DeclareRows(); break;
    case 6: if (AttackOver()) EndRows(); break;
    case 7: if (t >= 75) StartFans(); break;
    case 10: if (t > 90) DeclareScatter(); break;
    case 11: if (AttackOver()) EndScatter(); break;
    case 12: if (t >= 76) GlideToCard(180.0f, 90.0f); break;
    case 13: if (t > 90) DeclareBursts(); break;
    case 14: if (AttackOver()) EndBursts(); break;
    // The charge effect runs for 80 frames, and the clearing wave comes as the death phase begins.
    case 15: if (t >= 80) { NextPhase(); ClearingWave(4, 10); } break;
    // These last two steps advance phase directly rather than through NextPhase, and phase 18
    // matches no case.
    case 16: if (t >= 60) { StartTalk(); phase += 1; } break;
    case 17: if (!TalkActive()) { Unregister(); phase += 1; } break;
    default: break;
  }
}

void Boss_Tessaly2::OpeningTalk() {
  CurrentStage->talk.SetNameB(txt::TessalyName);
  StartTalk();
  NextPhase();
}

void Boss_Tessaly2::StartMusicAndFirstAttack() {
  StartWalkRound({300.0f, 60.0f}, {180.0f, 40.0f}, {60.0f, 60.0f});
  StopBgm(bgm::kStage1);
  StartBossMusic(bgm::kBoss1);
  new (CurrentStage->informationPool) Information(110, 1);
  StartAttack(kVolleys);
}

// Way-points 0..3 in turn: hold, then a 60-frame glide to the next.
void Boss_Tessaly2::CycleWalk() {
  companion.Wobble(*this);
  // As in the first fight's WalkRound(30, 40), the second argument is the hold, here 90 frames.
  WalkRound(60, 90);
}

void Boss_Tessaly2::DeclareRows() {
  vx = vy = 0.0f;
  // Card 1 never walks, but the draws are made all the same.
  ScatterWaypoints(2, 5, 40.0f, 70.0f, 90.0f, 35.0f);
  waypointToggle = 0;
  // AttackBurstingShots reads attackCounter's parity, so each card declaration resets it to 0.
  attackCounter = 0;
  StartAttack(kRows);
}

void Boss_Tessaly2::DriftOverRows() {
  companion.Wobble(*this);
  const float d = static_cast<float>(DifficultyIndex());
  const float a = static_cast<float>(age);
  const float t = static_cast<float>(phaseTimer);
  const float dx = 180.0f - x;
  const float dy = 90.0f - y;
  // A sway, plus a pull toward (180, 90) that grows with the square of the distance, plus a slow
  // cosine whose size grows 0.15 per difficulty step. For example, 100 px right of centre pulls at
  // -1.0, and 30 px above it pulls down at 0.9.
  vx = MulSin(0.8f, 0.03f * a) + 0.0001f * dx * std::fabs(dx) + MulCos((1.5f + 0.15f * d), 0.012f * t);
  vy = 0.001f * dy * std::fabs(dy) + MulCos(2.0f, 0.015f * t);
}

void Boss_Tessaly2::EndRows() {
  vx = vy = 0.0f;
  SettleCard(kRows);
  ClearingWave(4, 10);
  DropItems(0);
  // Once the card is settled, the boss is sent back toward the centre point that the drift
  // circled.
  GlideToward(*this, 180.0f, 90.0f, 75.0f);
}

void Boss_Tessaly2::StartFans() {
  StartWalkRound({150.0f, 80.0f}, {180.0f, 70.0f}, {210.0f, 80.0f});
  attackCounter = 0;
  StartAttack(kFans);
}

void Boss_Tessaly2::DeclareScatter() {
  vx = vy = 0.0f;
  // Difficulties 0–2 walk scattered way-points. Above that, two way-points are used, and the
  // attack routine keeps retargeting one of them.
  if (DifficultyIndex() <= 2) {
    ScatterWaypoints(2, 5, 40.0f, 70.0f, 90.0f, 35.0f);
  } else {
    // Walks between its start point and where the ship was.
    waypoints[0] = {x, y};
    // The ship's position is taken once, at the declaration.
    waypoints[1] = {ShipX(), ShipY()};
    waypointIndex = 0;
  }
  StartAttack(kScatter);
  waypointToggle = 0;
  attackCounter = 0;
}

void Boss_Tessaly2::WalkCard2() {
  companion.Wobble(*this);
  if (!moving) {
    const int current = waypointIndex;
    if (!waypointToggle) {
      // Each hold lasts 135 frames, which covers every moveTime step of AttackRingsAndScatter.
      MoveTo(current, 135, kMoveHold);
    } else if (DifficultyIndex() <= 2) {
      // From point 0 the boss always steps to 1. Elsewhere a coin flip steps up only below 4, so
      // point 4 always steps back to 3. Glides take 90−10d frames: 90, 80 or 70.
      int next = current + 1;
      if (current != 0) {
        const int coin = RandomUpTo(1);
        next = coin == 0 && current < 4 ? current + 1 : current - 1;
      }
      MoveTo(next, 90 - 10 * DifficultyIndex(), kMoveDecelerate);
    } else {
      // Alternates between points 0 and 1 in 60-frame glides. The hold has already moved the
      // destination to where the ship was.
      MoveTo(current != 1 ? 1 : 0, 60, kMoveDecelerate);
    }
    waypointToggle = !waypointToggle;
  }
  UpdateMove();
}

void Boss_Tessaly2::EndScatter() {
  vx = vy = 0.0f;
  SettleCard(kScatter);
  ClearingWave(4, 10);
  DropItems(0);
}

void Boss_Tessaly2::DeclareBursts() {
  vx = vy = 0.0f;
  ScatterWaypoints(3, 7, 120.0f, 20.0f, 90.0f, 15.0f);
  waypointToggle = 0;
  attackCounter = 0;
  StartAttack(kBursts);
}

// A 70-frame glide one way-point toward the ship's side, then a 230-frame hold.
void Boss_Tessaly2::ChaseCard3() {
  companion.Wobble(*this);
  ChaseShip(230);
}

void Boss_Tessaly2::EndBursts() {
  vx = vy = 0.0f;
  SettleCard(kBursts);
  // The charge starts silently here. Phase 15 then runs ChargeEffect for 80 frames.
  SpawnCharge(this, false);
}

void Boss_Tessaly2::SpawnCharge(Boss* owner, bool playSound) { SpawnTessCharge(owner, playSound); }

void Boss_Tessaly2::AttackAimedVolleys() {
  // Fires only while holding, so u counts from the start of each hold.
  if (moveMode != kMoveHold) return;
  struct Tuning {
    int volleyStep;
    bool shotB;
    float jitter;
    int openingRing;
  };
  static constexpr Tuning kTuning[5] = {
      {5, false, 0.0f, 0}, {8, true, 0.0f, 0}, {5, true, 0.0f, 0}, {5, true, 0.07f, 40}, {3, true, 0.14f, 60},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int u = moveTime;
  if (u == 1) streamAngle = AngleToPlayer(x, y);
  for (int layer = 0; layer < 2; ++layer) {
    // Layer 1 runs 15 frames ahead. Its w reaches 25 at u=10 and layer 0's at u=25, so the charge
    // sound and the three delayed shots happen twice per hold.
    const int w = 15 * layer + u;
    if (w == 25) {
      PlaySe(se::kCharge2);
      for (int delay : {80, 105, 130}) {
        EShotParam p;
        p.x = x;
        p.y = y;
        p.graphic = 901;
        p.pattern = 32;
        p.i0 = g_soundTable.se[se::kEShot_Move];  // a sound handle, not a sound number
        p.i1 = delay;
        CreateEShot(p);
      }
    }
    // Volleys fire only for w from 25 to 64 on multiples of volleyStep. With step 5 that means w =
    // 25, 30, … 60.
    if (w < 25 || w > 64 || w % k.volleyStep != 0) continue;
    // The base turns a fifth of a circle over 40 frames of w from the aim. Layer 1 starts a tenth
    // of a turn further on, and the m loop makes five arms a fifth apart.
    float base = static_cast<float>(w - 10) * 1.256636f / 40.0f + streamAngle;
    if (layer == 1) base += 0.628318f;
    // The radius peaks at 20 when w=45 and falls to 0 at w=25 and w=65. i1 is 55 at w=45, 125 at
    // w=25 and 77 at w=60.
    const int radius = 20 - std::abs(w - 45);
    const float r = static_cast<float>(radius);
    const float lateness = 2.5f * static_cast<float>(std::abs(w - 45));
    for (int m = 0; m < 5; ++m) {
      const float theta = base + static_cast<float>(m) * 1.256636f;
      EShotParam a;
      a.x = x + MulSin(2.0f * r, theta);
      a.y = y + MulCos(2.0f * r, theta);
      a.vx = MulSin(0.001f, theta);
      a.vy = MulCos(0.001f, theta);
      a.graphic = g_gameStatus.character == 0 ? 203 : 202;
      a.pattern = 18;
      a.f0 = 3.0f + 0.05f * r;
      a.f1 = theta;
      a.i0 = 2;
      a.i1 = TruncToInt(lateness + 100.0f - static_cast<float>(w));
      CreateEShot(a);
      // The inner B shots appear on every difficulty but 0, and only difficulties 3 and 4 jitter
      // their angle.
      if (!k.shotB) continue;
      float turn = theta;
      if (k.jitter != 0.0f) turn = theta + ScaledDraw(k.jitter);
      EShotParam b;
      b.x = x + MulSin(1.8f * r, theta);
      b.y = y + MulCos(1.8f * r, theta);
      b.vx = a.vx;
      b.vy = a.vy;
      b.graphic = 102;
      b.pattern = 18;
      b.f0 = 1.5f + 0.05f * r;
      b.f1 = turn;
      b.i0 = 2;
      b.i1 = TruncToInt(lateness + 110.0f - static_cast<float>(w));
      CreateEShot(b);
    }
  }
  // Difficulties 3 and 4 also fire a ring of 40 or 60 shots from the companion on the hold's first
  // frame.
  if (u == 1 && k.openingRing > 0) {
    for (int i = 0; i < k.openingRing; ++i) {
      const float angle = static_cast<float>(i) * 6.28318f / static_cast<float>(k.openingRing);
      FireShotFrom(companion.x, companion.y, 1.0f, angle, 204);
    }
  }
}

void Boss_Tessaly2::AttackFallingRows() {
  struct Tuning {
    int rowPeriod, streamPeriod;
    float drift, fallCapBase, fallCapSpread;
    int clearingRadius;
  };
  static constexpr Tuning kTuning[5] = {
      {30, 15, 0.05f, 2.0f, 0.0f, 96}, {20, 15, 0.08f, 2.0f, 0.0f, 80}, {12, 10, 0.12f, 2.1f, 0.5f, 64},
      {10, 5, 0.15f, 2.2f, 0.7f, 48},  {8, 4, 0.25f, 2.0f, 1.0f, 48},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int t = phaseTimer;
  // Every rowPeriod frames, 18 columns 20 px wide span x from 0 to 360, each shot placed randomly
  // within its column and the top 30 px.
  if (t % k.rowPeriod == 1) {
    for (int column = 0; column < 18; ++column) {
      const float r1 = GetRandSigned();
      const float r2 = static_cast<float>(RandomUpTo(100)) / 100.0f;
      const float r3 = static_cast<float>(RandomUpTo(100)) / 100.0f;
      const float r4 = GetRandSigned();
      const float r5 = GetRandSigned();
      EShotParam p;
      p.x = static_cast<float>(20 * column) + 20.0f * r3;
      p.y = 30.0f * r2;
      p.vx = k.drift * r1;
      p.vy = 0.1f;
      p.graphic = 202;
      p.pattern = 16;
      p.f0 = 0.05f + 0.02f * r4;                    // fall acceleration
      p.f1 = k.fallCapBase + k.fallCapSpread * r5;  // fall speed cap
      CreateEShot(p);
    }
  }
  if (t % k.streamPeriod == 2) {
    // The angle is phaseTimer in radians plus jitter, so successive stream shots jump about one
    // radian apart.
    const float phi = static_cast<float>(t) + ScaledDraw(0.5f);
    FireShotFrom(companion.x, companion.y, 1.0f, phi, 304);
  }
  // Clears this card's rows around the boss.
  new (CurrentStage->myBombPool) MyBomb(100, x, y, k.clearingRadius);
}

void Boss_Tessaly2::AttackSweepingFans() {
  struct Tuning {
    int fanStep;
    float sweepFactor;
    int halfPeriod;
    float sweepSpeed;
    int ringPeriod, ringCount, ringRows;
    float ringSpeed, ringSpeedStep;
  };
  static constexpr Tuning kTuning[5] = {
      {7, 1.08f, 140, 2.5f, 90, 12, 1, 2.2f, 0.0f}, {6, 1.1f, 120, 2.6f, 90, 20, 1, 3.0f, 0.0f},
      {5, 1.15f, 120, 2.8f, 90, 20, 2, 2.5f, 1.0f}, {4, 1.15f, 100, 3.0f, 80, 28, 3, 2.0f, 0.8f},
      {3, 1.15f, 80, 3.2f, 70, 32, 3, 2.2f, 0.8f},
  };
  const Tuning& k = kTuning[DifficultyIndex()];
  const int t = phaseTimer;
  const int h = k.halfPeriod;
  for (int arm = 0; arm < 4; ++arm) {
    // The four arms are staggered h frames apart on a 4h cycle. Each fires every fanStep frames
    // while c ≤ 2h, sweeping sweepFactor·π from 2.827431 rad, and even arms sweep mirrored. The
    // charge sound plays at each arm's c=0.
    const int c = (t + arm * h) % (4 * h);
    if (c == 0) PlaySe(se::kCharge2);
    if (c > 2 * h || c % k.fanStep != 0) continue;
    float direction = k.sweepFactor / static_cast<float>(2 * h) * 3.14159f * static_cast<float>(c) + 2.827431f;
    if (arm % 2 == 0) direction = -direction;
    FireShotFrom(x, y, k.sweepSpeed, direction, 122);
  }
  if (t % k.ringPeriod == 50) {
    PlaySeUnlessPlaying(se::kEShot_Spread2);
    float alpha = AngleToPlayer(companion.x, companion.y);
    // N + 1 directions: the last repeats the first.
    for (int i = 0; i <= k.ringCount; ++i) {
      for (int row = 0; row < k.ringRows; ++row) {
        FireShotFrom(companion.x, companion.y, k.ringSpeed + static_cast<float>(row) * k.ringSpeedStep, alpha, 203);
      }
      alpha += 6.28318f / static_cast<float>(k.ringCount);
    }
  }
}

void Boss_Tessaly2::AttackRingsAndScatter() {
  if (moveMode != kMoveHold) return;
  static constexpr int kScatterLength[5] = {10, 20, 30, 20, 35};
  static constexpr int kRingCount[5] = {12, 18, 24, 24, 16};
  const int d = DifficultyIndex();
  const int u = moveTime;
  const int n = kRingCount[d];
  // At moveTime 50 on difficulties 3 and 4, the next glide's destination moves to the ship and a
  // particle marks the spot.
  if (u == 5) SpawnCharge(this, true);
  if (u == 50 && d >= 3) {
    const int other = waypointIndex == 0 ? 1 : 0;
    waypoints[other] = {ShipX(), ShipY()};
    Particle::InitAt(54, ShipX(), ShipY(), 0, nullptr);
  }
  if (u == 75) PlaySe(se::kEShot_Spread);
  // The scatter runs from 75 to 75+length inclusive, for example 11 frames on difficulty 0. Each
  // frame fires one 503 shot, two 122 shots and, on difficulties 3 and 4, a 122 shot near angle 0.
  if (u >= 75 && u <= 75 + kScatterLength[d]) {
    const float fu = static_cast<float>(u);
    const float r1 = GetRandSigned();
    const float r2 = GetRandSigned();
    FireShot(2.5f + 1.5f * r2, (fu + r1) * 0.3f * 3.14159f, 503);
    for (int i = 1; i <= 2; ++i) {
      const float r3 = GetRandSigned();
      const float r4 = GetRandSigned();
      FireShot(2.4f + 0.8f * r4, (0.6f * static_cast<float>(i) + fu + r3) * 0.3f * 3.14159f, 122);
    }
    if (d >= 3) {
      const float r5 = GetRandSigned();
      const float r6 = GetRandSigned();
      FireShot(2.4f + 0.8f * r6, 0.1f * r5, 122);
    }
  }
  // A ring of n shots slows by 0.2 per difficulty step. Difficulty 4 adds a second ring at 135,
  // offset by half a step.
  if (u == 95) {
    for (int i = 0; i < n; ++i) {
      FireShot(1.6f - 0.2f * static_cast<float>(d), static_cast<float>(i) * 6.28318f / static_cast<float>(n), 1000);
    }
  }
  if (u == 135 && d == 4) {
    for (int i = 0; i < n; ++i) {
      FireShot(0.8f, (static_cast<float>(i) + 0.5f) * 6.28318f / static_cast<float>(n), 1000);
    }
  }
}

void Boss_Tessaly2::AttackBurstingShots() {
  struct Tuning {
    int companionPeriod;
    float companionSpeed, speedJitter;
    int sprayWindow;
    float sprayRate;
    int fanShots, fanStep;
    float fanSpread, fanSpeed, speedStep;
  };
  static constexpr Tuning kTuning[5] = {
      {24, 1.4f, 0.0f, 60, 1.3f, 11, 9, 0.45f, 2.4f, 0.1f},  {21, 1.2f, 0.5f, 70, 1.7f, 13, 7, 0.4f, 2.7f, 0.12f},
      {18, 1.2f, 0.5f, 80, 2.1f, 19, 5, 0.35f, 2.4f, 0.18f}, {16, 1.2f, 0.5f, 60, 0.0f, 13, 7, 0.4f, 3.8f, 0.15f},
      {15, 1.2f, 0.7f, 72, 0.0f, 15, 6, 0.3f, 3.8f, 0.11f},
  };
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  const int t = phaseTimer;
  const int a = age;
  const int n = k.fanShots;
  const float half = static_cast<float>(n - 1) / 2.0f;

  // The companion fires every companionPeriod frames of age, its angle advancing 0.1 rad per
  // frame.
  if (a % k.companionPeriod == 1) {
    const float r1 = GetRandSigned();
    const float r2 = GetRandSigned();
    const float theta = 0.1f * static_cast<float>(a) + 0.2f * r1;
    FireShotFrom(companion.x, companion.y, k.companionSpeed + k.speedJitter * r2, theta, 1000);
  }

  const int c = t % 300;
  if (d >= 3) {
    if (c == 1) SpawnCharge(this, true);
    for (int fan = 0; fan < 2; ++fan) {
      for (int i = 0; i < n; ++i) {
        // On difficulties 3 and 4, fan 0 starts at c=71 and fan 1 at c=171, with one shot every
        // fanStep frames. For example, on difficulty 3 fan 0 spans c = 71 to 155.
        if (c != 71 + 100 * fan + k.fanStep * i) continue;
        if (i == 0 && fan == 0) {
          streamAngle = NormalizeAngle(AngleToPlayer(x, y));
          PlaySe(se::kEShot_Spread2);
        }
        if (i == 0 && fan == 1) {
          const float beta = NormalizeAngle(AngleToPlayer(x, y));
          // Fan 1 sweeps opposite to fan 0, starting half a spread step toward the ship's current
          // side of fan 0's aim.
          mirrorAngle = streamAngle <= beta ? streamAngle + 0.5f * k.fanSpread : streamAngle - 0.5f * k.fanSpread;
        }
        const float sign = fan == 0 ? 1.0f : -1.0f;
        const float direction =
            (fan == 0 ? streamAngle : mirrorAngle) + (static_cast<float>(i) - half) * k.fanSpread * sign;
        const float speed = k.fanSpeed + static_cast<float>(i) * k.speedStep;
        // Plain and burst shots alternate, and because of the fan term the two fans start on
        // opposite kinds.
        if ((i + fan) % 2 == 0) {
          FireShotFrom(x, y, speed, direction, 503);
        } else {
          // Turns into a burst where its course ends.
          EShotParam p;
          p.x = x;
          p.y = y;
          p.vx = MulSin(1.3f * speed, direction);
          p.vy = MulCos(1.3f * speed, direction);
          p.graphic = 502;
          p.pattern = 27;
          p.i0 = k.sprayWindow;
          CreateEShot(p);
        }
      }
    }
    return;
  }

  const float ft = static_cast<float>(t);
  if (c < k.sprayWindow) {
    // m is the number of whole steps that t·sprayRate crosses this frame, so a rate of 1.3 gives 1
    // or 2 shots. At t=10 that is 13−11=2.
    const int m = TruncToInt(ft * k.sprayRate) - TruncToInt((ft - 1.0f) * k.sprayRate);
    const float r = GetRandSigned();
    const float speed = 1.6f + 0.8f * r;
    // attackCounter grows at each fan start, so the spray and the fan reverse direction every
    // cycle.
    const float sigma = attackCounter % 2 != 0 ? -1.0f : 1.0f;
    const float psi = 0.05f * sigma * ft;
    const float r2 = GetRandSigned();
    const float beta = 0.8f * ft + 0.4f * r2;
    // The spray point closes in on the boss as the window ends.
    const float reach = 1.5f * static_cast<float>(k.sprayWindow - c);
    const float px = x + MulSin(reach, psi);
    const float py = y + MulCos(reach, psi);
    for (int i = 0; i < m; ++i) FireShotFrom(px, py, speed, beta + 1.2f * static_cast<float>(i), 204);
  }
  if (c == 29) {
    for (int i = 0; i < n; ++i) SpawnCharge(this, true);
  }
  for (int i = 0; i < n; ++i) {
    // On difficulties 0–2 the fan starts at c=100 and fires one shot every fanStep frames.
    if (c != 100 + k.fanStep * i) continue;
    if (i == 0) {
      attackCounter += 1;
      streamAngle = NormalizeAngle(AngleToPlayer(x, y));
      PlaySe(se::kEShot_Spread2);
    }
    const float sigma = attackCounter % 2 != 0 ? -1.0f : 1.0f;
    FireShotFrom(x, y, k.fanSpeed + static_cast<float>(i) * k.speedStep,
                 streamAngle + (static_cast<float>(i) - half) * k.fanSpread * sigma, 503);
  }
}

void Boss_Tessaly2::Draw() {
  DrawStatus();
  // From the death phase on, only the status is drawn.
  if (phase >= 16) return;
  const int a = age;
  const bool holding = moveMode == kMoveHold;
  const int u = moveTime;
  int frame = 0;
  bool mirror = false;
  bool circle = false;
  switch (phase) {
    case 0: frame = 6 + (a / 5) % 3; break;
    case 1: frame = 6 + (a / 10) % 3; break;
    case 2: frame = 3 + (a / 10) % 3; break;
    case 3:
      if (holding) {
        // Idle frames play until the volleys start at u=25, then attack frames.
        frame = u < 25 ? (a / 10) % 3 : 3 + (a / 7) % 3;
      } else {
        frame = 6 + (a / 7) % 3;
        mirror = true;
      }
      break;
    case 4:
    case 9:
    case 12: frame = (a / 7) % 3; break;
    case 5:
    case 7:
    case 10:
    case 13: frame = 9 + (a / 14) % 3; mirror = true; break;
    case 6:
      // Horizontal speed under 1 px per frame shows the idle frames, and anything faster shows
      // frames 9–11.
      frame = std::fabs(vx) < 1.0f ? (a / 7) % 3 : 9 + (a / 7) % 3;
      mirror = true;
      circle = true;
      break;
    case 8:
      frame = holding ? 3 + (a / 7) % 3 : 6 + (a / 7) % 3;
      mirror = !holding;
      break;
    case 11:
      if (holding) {
        // The attack frames start at u=75, with the scatter.
        frame = u < 75 ? (a / 10) % 3 : 3 + (a / 5) % 3;
      } else {
        frame = 6 + (a / 5) % 3;
        mirror = true;
      }
      break;
    case 14:
      frame = holding ? 3 + (a / 5) % 3 : 6 + (a / 5) % 3;
      mirror = !holding;
      circle = true;
      break;
    case 15: frame = 3 + (a / 8) % 3; break;
    default: break;
  }
  if (circle) DrawDollSpellCircle(*this, std::min(0.01f * static_cast<float>(phaseTimer), 1.0f));
  DrawDollBody(*this, frame, mirror);
  companion.Draw(a, x);
}

namespace {
// The card declared in a declaration phase, or kNoCard.
int DeclaredCard(int phase) {
  // Only phases 5, 10 and 13 declare, and these drive both the cut-in and the fading background.
  switch (phase) {
    case 5: return kRows.card;
    case 10: return kScatter.card;
    case 13: return kBursts.card;
    default: return kNoCard;
  }
}
}  // namespace

void Boss_Tessaly2::DrawCutIn() {
  const int card = DeclaredCard(phase);
  if (card != kNoCard) DrawDollCutIn(*this, card, phaseTimer);
}

void Boss_Tessaly2::DrawSpellBackground() {
  if (DeclaredCard(phase) != kNoCard) {
    DrawSpellBackgroundImage(phaseTimer);
  } else if (phase == 6 || phase == 11 || phase == 14) {
    DrawSpellBackgroundImage(-1);
  }
}
