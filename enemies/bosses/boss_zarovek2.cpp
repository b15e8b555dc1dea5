/*
 * Runs the second Zarovek fight. Act first shares life with the hands, then applies the current
 * phase's motion and attack, then checks that phase's exit. It walks phases 0 to 9: fade-in and
 * opening talk, one non-spell, spell card 9, fade-out and death, and a closing talk before it
 * unregisters. The body picks its pattern by difficulty. The two hands follow the ownerPhase
 * values the body sets with HandsTo and take turns firing aimed lasers while the non-spell runs.
 */
#include "enemies/bosses/boss_zarovek2.h"

#include <algorithm>
#include <cmath>

#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "texts.h"

namespace {

// The fight: card, seconds, life by difficulty, bonus bases (captured, failed, timed out).
constexpr BossAttack kRings = {kNoCard, 25, {12000, 13200, 14400, 15600, 16800}};  // 1200·(d + 10)
// 1000·(d + 15) on the lower levels, 1500·(d + 15) on the upper two.
constexpr BossAttack kCard = {9, 40, {15000, 16000, 17000, 27000, 28500}, 35000000, 8000000, 20000000};

// Velocity s along direction a.
void SetDir(EShotParam& p, float a, float s) {
  // x takes the sine term and y the cosine term; every pattern below builds its angles on this.
  p.vx = MulSin(s, a);
  p.vy = MulCos(s, a);
}

}  // namespace

// ---- Boss_Zarovek2 ----

Boss_Zarovek2::Boss_Zarovek2() : ZarovekBody(kBossZarovek2) {
  // hp stays 0 here; StartNonSpell and DeclareCard take lifeSnapshot from hp right after
  // StartAttack.
  lastPhase = 9;
  stars = 0;
  MakeHands<Boss_Zarovek2_Hand>(this);
  hp = 0;
  lifeSnapshot = 0;
  intangible = 1;
  x = 180.0f;
  y = 180.0f;
  phase = 0;
  alpha = 0.0f;
}

Boss_Zarovek2_Hand* Boss_Zarovek2::Hand(bool left) const { return static_cast<Boss_Zarovek2_Hand*>(AnyHand(left)); }

void Boss_Zarovek2::Act() {
  // Runs before the timers move, with whatever each Hand lookup returns; either may be null once a
  // hand has gone.
  ShareLife(lifeSnapshot, {Hand(true), Hand(false)});
  ++phaseTimer;
  ++animCounter;
  // phaseTimer is bumped before it is read, so a timer at 0 reads as 1 here; the first switch
  // moves and fires, then the second decides whether to leave the phase, seeing this same frame's
  // timer.
  const int t = phaseTimer;
  const float a = static_cast<float>(age);
  switch (phase) {
    // Fades in by total age rather than phase time, so alpha reaches 1 at age 100, possibly across
    // phases 0 and 1.
    case 0: alpha = std::min(1.0f, 0.01f * a); break;
    case 1:
      alpha = std::min(1.0f, 0.01f * a);
      if (t == 1) animState = animCounter = 0;
      if (t == 180) {
        animState = 1;
        animCounter = 0;
      }
      break;
    case 2: alpha = 1.0f; break;
    case 3: {
      // The pull toward (180, 140) grows with the square of the distance but keeps its sign: a
      // body 20 px left of 180 gets 0.002·20·20 = 0.8 px a frame in vx, and 10 px above 140 gets
      // 0.3 in vy, on top of the wobbles.
      const float dx = 180.0f - x;
      const float dy = 140.0f - y;
      const float ft = static_cast<float>(t);
      vx = MulSin(0.9f, 0.03f * a) + 0.002f * dx * std::fabs(dx) + MulCos(1.5f, 0.012f * ft);
      vy = 0.003f * dy * std::fabs(dy) + MulCos(0.6f, 0.015f * ft);
      AttackAimedRings();
      break;
    }
    case 6:
      vx = vy = 0.0f;
      // Difficulties 0 to 2 get the spiral stream, 3 and 4 the rings and streams.
      if (DifficultyIndex() <= 2) {
        AttackSpiralStream();
      } else {
        AttackRingsAndStreams();
      }
      break;
    case 7:
      // At 0.016 a frame, alpha is gone after 63 frames, before the 80-frame exit below; the body
      // is also kept intangible and still while the charge effect plays.
      alpha = std::max(0.0f, alpha - 0.016f);
      intangible = 1;
      vx = vy = 0.0f;
      ChargeEffect();
      break;
    case 8:
      alpha = 0.0f;
      DeathEffect(t);
      break;
    default: break;
  }
  switch (phase) {
    case 0: if (t > 60) OpeningTalk(); break;
    case 1:
      if (!TalkActive()) {
        HandsTo(2);
        animState = animCounter = 0;
        NextPhase();
      }
      break;
    case 2: if (t > 60) StartNonSpell(); break;
    case 3:
      if (AttackOver()) {
        HandsTo(4);  // the hands go in their next IsAlive
        ShieldHands(true);
        EndNonSpell();
      }
      break;
    // Waits 75 frames, then glides to (180, 150), where the card is later declared.
    case 4: if (t > 75) GlideToCard(180.0f, 150.0f); break;
    case 5: if (t > 90) DeclareCard(); break;
    case 6: if (AttackOver()) EndCard(); break;
    case 7:
      // The clearing wave comes with the switch to the death phase, once the charge has played for
      // 80 frames.
      if (t >= 80) {
        NextPhase();
        ClearingWave(4, 10);
      }
      break;
    case 8:
      if (t >= 60) {
        StartTalk();
        NextPhase();
      }
      break;
    case 9:
      if (!TalkActive()) {
        Unregister();
        NextPhase();
      }
      break;
    default: break;
  }
}

void Boss_Zarovek2::OpeningTalk() {
  // Names the other speaker, starts the talk and parks the hands in phase 1, shielded from damage
  // while it lasts.
  CurrentStage->talk.SetNameB(txt::Zarovek1Name);
  StartTalk();
  HandsTo(1);
  ShieldHands(true);
  NextPhase();
}

void Boss_Zarovek2::StartNonSpell() {
  // The hands enter their attacking phase 3 and lose the shield before the attack starts.
  HandsTo(3);
  ShieldHands(false);
  attackCounter = RandomUpTo(100);  // only advances the generator: StartAttack clears it
  StartAttack(kRings);
  lifeSnapshot = hp;
  stars = 2;
}

void Boss_Zarovek2::DeclareCard() {
  vx = vy = 0.0f;
  animState = 4;
  animCounter = 0;
  // Restarting the counter makes the spiral's larger bullets count from the card's first shot.
  attackCounter = 0;
  StartAttack(kCard);
  lifeSnapshot = hp;
}

void Boss_Zarovek2::EndCard() {
  vx = vy = 0.0f;
  // Settles the card with kCard's bonuses before bullets are cleared and items dropped.
  SettleCard(kCard);
  ClearingWave(4, 10);
  DropItems(0);
}

void Boss_Zarovek2::AttackAimedRings() {
  struct Tuning {
    float speedStep;
    int shots, cycle, rings;
  };
  static constexpr Tuning kTuning[5] = {
      {3.0f, 12, 40, 1}, {1.8f, 9, 45, 2}, {2.0f, 12, 30, 2}, {1.35f, 14, 30, 3}, {1.5f, 18, 20, 3},
  };
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  // Each cycle the gesture starts on frame 1 and the rings leave on frame 19; d = 3 gives three
  // 14-shot rings every 30 frames at speeds 1.35, 2.7 and 4.05.
  const int c = phaseTimer % k.cycle;
  if (c == 1) Gesture();
  if (c != 19) return;
  // Aimed from 72 px above the body although the rings start 27 px above it; the j = 0 shot of
  // each ring flies along this aim.
  const float aim = AngleToPlayer(x, y - 72.0f);
  // Ring i flies at i·speedStep. The graphic steps by 6 per ring, one step higher on d ≤ 2, so d =
  // 0's single ring uses 111 and d = 4's three use 105, 111 and 117.
  for (int i = 1; i <= k.rings; ++i) {
    // The faster rings the larger bullets.
    const int graphic = 99 + 6 * (d <= 2 ? i + 1 : i);
    for (int j = 0; j < k.shots; ++j) {
      EShotParam p = EShotParam::Make(x, y - 27.0f, 0.0f, 0.0f, graphic, 0);
      SetDir(p, static_cast<float>(j) * 6.28318f / static_cast<float>(k.shots) + aim,
             static_cast<float>(i) * k.speedStep);
      CreateEShot(p);
    }
  }
}

void Boss_Zarovek2::AttackSpiralStream() {
  struct Tuning {
    float speed, speedRange, rate;
  };
  static constexpr Tuning kTuning[3] = {{3.6f, 0.5f, 1.0f}, {4.1f, 0.9f, 1.5f}, {4.5f, 1.2f, 2.6f}};
  // The clamp only bounds the row; Act calls this on d ≤ 2 alone.
  const int d = std::min(DifficultyIndex(), 2);
  const Tuning& k = kTuning[d];
  // Shots per frame are the difference of truncated running totals: with rate 1.5, t = 0 gives 1 −
  // 0 = 1 and t = 1 gives 3 − 1 = 2, so frames alternate one and two shots.
  const int t = phaseTimer;
  const float ft = static_cast<float>(t);
  // `rate` shots a frame on average.
  const int shots = TruncToInt(k.rate * static_cast<float>(t + 1)) - TruncToInt(k.rate * ft);
  // The muzzle circles 42 px above the body at a radius swinging between 8 and 28 px, turning 1.29
  // rad a frame.
  const float r = MulCos(10.0f, 0.08f * ft) + 18.0f;
  const float psi = 1.29f * ft;
  const float mx = x + MulSin(r, psi);
  const float my = y - 42.0f + MulCos(r, psi);
  for (int n = 0; n < shots; ++n) {
    // Speed, then angle, each take a GetRandSigned draw, scaled by speedRange and 0.25 around the
    // base speed and the 1.3 rad-a-frame spiral.
    const float r1 = GetRandSigned();
    const float speed = k.speed + k.speedRange * r1;
    const float r2 = GetRandSigned();
    const float theta = 1.3f * ft + 0.25f * r2;
    // Every (5 − d)th shot since the card began uses 113 and the rest use 107; on d = 2 those are
    // shots 0, 3, 6 and on.
    const int graphic = attackCounter % (5 - d) == 0 ? 113 : 107;
    EShotParam p = EShotParam::Make(mx, my, 0.0f, 0.0f, graphic, 0);
    SetDir(p, theta, speed);
    CreateEShot(p);
    attackCounter += 1;
  }
}

void Boss_Zarovek2::AttackRingsAndStreams() {
  struct Tuning {
    int ringShots, ringPeriod;
    float ringSpeed;
    int turnFrames;
    float wobble, wobbleRate;
    int streamPeriod;
    float streamSpeed, firstTurn, secondTurn;
  };
  static constexpr Tuning kTuning[2] = {
      {8, 7, 3.8f, 30, 0.06981311f, 0.017453277f, 9, 5.0f, 0.015f, -0.019f},
      {12, 6, 4.2f, 24, 0.10908299f, 0.026179917f, 7, 5.2f, 0.017f, -0.023f},
  };
  // Row 1 serves difficulty 4 only; Act sends only 3 and 4 here, so row 0 serves 3.
  const Tuning& k = kTuning[DifficultyIndex() >= 4 ? 1 : 0];
  const int t = phaseTimer;
  const float ft = static_cast<float>(t);
  // Rings wait 240 frames into the card, then leave whenever t % ringPeriod is 1; sin(0.05t) rocks
  // the whole ring back and forth.
  if (t % k.ringPeriod == 1 && t >= 240) {
    // w swings between ±wobble with the body's age, so later rings curl the other way from earlier
    // ones; i0 carries how many frames the turn lasts.
    const float w = MulSin(k.wobble, k.wobbleRate * static_cast<float>(age));
    for (int j = 0; j < k.ringShots; ++j) {
      EShotParam p = EShotParam::Make(x, y - 42.0f, 0.0f, 0.0f, 301, 6);
      const float spoke = static_cast<float>(j) * 6.28318f / static_cast<float>(k.ringShots);
      SetDir(p, f32::Add(std::sin(static_cast<double>(0.05f * ft)), spoke), k.ringSpeed);
      p.f0 = w;  // turn per frame
      p.i0 = k.turnFrames;
      CreateEShot(p);
    }
  }
  // Streams key off age rather than the phase timer; this return comes after the rings, so it
  // never skips them.
  if (age % k.streamPeriod != 1) return;
  const auto stream = [&](float turn) {
    for (int j = 0; j < 4; ++j) {
      EShotParam p = EShotParam::Make(x, y - 42.0f, 0.0f, 0.0f, 601, 0);
      // Four shots a quarter turn apart, offset by an eighth turn, make a diagonal cross rotated
      // by the given angle.
      SetDir(p, static_cast<float>(j) * 6.28318f / 4.0f + 3.14159f / 4.0f + turn, k.streamSpeed);
      CreateEShot(p);
    }
  };
  stream(ft * k.firstTurn);
  // From t = 120 a second cross joins, turning the other way and faster: on d = 3 the first turns
  // 0.015 rad a frame and the second −0.019.
  if (t >= 120) stream(static_cast<float>(t - 120) * k.secondTurn);
}

void Boss_Zarovek2::Draw() {
  DrawStatus();
  // One blend alpha, alpha·255, covers the aura, body and hands, and it is reset to 255 at the end
  // so that later drawing is not faded.
  const int sx = TruncToInt(x);
  const int sy = TruncToInt(y);
  SetBlendMode(1, TruncToInt(alpha * 255.0f));
  // The 144-px aura is centred on (x + 5, y + 5); the 90-px body picture is centred on (x + 5, y −
  // 67).
  DrawImageStretched(sx - 67, sy - 67, sx + 77, sy + 77, g_imageTable[img::kFinalBossLarge], 1);
  const int body = BodyPicture(0);  // no pose of its own: state 2 stands still
  // A negative picture index means nothing is drawn for the body this frame.
  if (body >= 0) DrawImageStretched(sx - 40, sy - 112, sx + 50, sy - 22, g_imageTable[img::kFinalBossFirst + body], 1);
  EndGestureWhenShown();
  DrawHands();
  SetBlendMode(0, 255);
}

void Boss_Zarovek2::DrawCutIn() {
  // The name cut-in plays only in phase 5, the wait before the card is declared, timed by
  // phaseTimer.
  if (phase == 5) DrawSpellName(kCard.card, phaseTimer);
}

void Boss_Zarovek2::DrawSpellBackground() {
  // Phase 5 passes the running timer, while phase 6 passes −1 as long as the card runs.
  if (phase == 5) DrawSpellBackgroundImage(phaseTimer);
  if (phase == 6) DrawSpellBackgroundImage(-1);
}

// ---- Boss_Zarovek2_Hand ----

Boss_Zarovek2_Hand::Boss_Zarovek2_Hand(Boss_Zarovek2* owner, bool left)
    : ZarovekHand(owner, left, 90.0f, 8.0f) {}

Boss_Zarovek2* Boss_Zarovek2_Hand::Owner() const {
  // The base owner may be a boss of any kind; checking the kind before the cast keeps another boss
  // from being read as this one.
  Boss* boss = HitBox::Owner();
  return boss != nullptr && boss->kind == kBossZarovek2 ? static_cast<Boss_Zarovek2*>(boss) : nullptr;
}

void Boss_Zarovek2_Hand::Act() {
  ++partTimer;
  // Home lies 90 px either side of the body's start at x = 180, at height 172.
  const float homeX = side ? 90.0f : 270.0f;
  switch (ownerPhase) {
    case 0:
      vx = vy = 0.0f;
      x = homeX;
      y = 172.0f;
      break;
    case 3: {
      vx = vy = 0.0f;
      const Boss_Zarovek2* owner = Owner();
      if (owner == nullptr) break;
      // Circles beside the boss on a radius that grows to its full size.
      const float g = static_cast<float>(age);
      // The radius grows 0.1 px per frame of age up to 5d + 10: on d = 4 it reaches 30 at age 300.
      const float r = std::min(0.1f * g, static_cast<float>(5 * DifficultyIndex() + 10));
      const float b = 0.05f * g;
      // Each hand circles a point 90 px to its own side of the body and 8 px below; the right
      // hand's angles are shifted by π.
      if (side) {
        x = owner->x - 90.0f + MulSin(r, b);
        y = owner->y + 8.0f + MulCos(r, b);
      } else {
        x = owner->x + 90.0f + MulSin(r, 3.14159f - b);
        y = owner->y + 8.0f + MulCos(r, b + 3.14159f);
      }
      AttackAimedLasers();
      // Cleared every frame of phase 3, so the hand can be hit and damaged for as long as the
      // non-spell runs.
      noDamage = intangible = 0;
      break;
    }
    case 4:
      GlideToward(*this, homeX, 172.0f, 60.0f);
      break;
    default: break;  // 1, 2: stays where phase 0 put it
  }
}

bool Boss_Zarovek2_Hand::IsAlive() { return StaysAfterFrame(ownerPhase > 3); }

void Boss_Zarovek2_Hand::Draw() {
  const Boss_Zarovek2* owner = Owner();
  // Fades along with the body and draws fully transparent once the body has gone.
  DrawPicture(owner != nullptr ? owner->alpha : 0.0f, 45, 31, 41);
}

void Boss_Zarovek2_Hand::AttackAimedLasers() {
  struct Tuning {
    int lasers;
    float spread, speed, acceleration;
    int accelerationFrames, tailDelay, halfPeriod;
  };
  static constexpr Tuning kTuning[5] = {
      {1, 0.0f, 2.0f, 0.02f, 70, 75, 80},    {3, 0.9f, 2.0f, 0.02f, 70, 75, 80},
      {3, 0.6f, 2.0f, 0.024f, 80, 90, 80},   {5, 0.54f, 2.0f, 0.024f, 80, 90, 75},
      {5, 0.5f, 2.2f, 0.025f, 80, 90, 70},
  };
  // On d = 0 (half period 80), the left hand fires at partTimer 1, 161, 321 and the right at 81,
  // 241, so one hand fires every 80 frames.
  const Tuning& k = kTuning[DifficultyIndex()];
  // The hands take turns, one every half period.
  if (partTimer % (2 * k.halfPeriod) != (side ? 1 : k.halfPeriod + 1)) return;
  TaskPool* lasers = CurrentStage->laserPool;
  const float aim = AngleToPlayer(x, y);
  for (int j = 0; j < k.lasers; ++j) {
    // Lasers fan evenly about the aim: five at spread 0.5 sit at −1, −0.5, 0, 0.5 and 1 rad from
    // it, while d = 0's single laser flies straight at the player.
    const float theta = aim + (static_cast<float>(j) - static_cast<float>(k.lasers - 1) * 0.5f) * k.spread;
    // The laser's node first: without one no end is made either.
    if (lasers == nullptr || lasers->FreeCount() < 2) continue;
    // The tail waits nearly still for the delay, then speeds up as the head did.
    EShotParam tail = EShotParam::Make(x, y, 1.0f, 1.0f, 900, 14);
    tail.f0 = theta;
    tail.f1 = k.speed;
    tail.f2 = -k.acceleration;
    tail.i0 = k.accelerationFrames;
    tail.i1 = k.tailDelay;
    EShot* tailShot = CreateEShot(tail);
    EShotParam head = EShotParam::Make(x, y, 1.0f, 1.0f, 900, 13);
    head.f0 = theta;
    head.f1 = k.speed;
    head.f2 = -k.acceleration;
    head.i0 = k.accelerationFrames;
    EShot* headShot = CreateEShot(head);
    // Joins only this pass's head and tail; each laser in the fan gets its own pair.
    new (lasers) Laser(headShot, tailShot, 7);
  }
}
