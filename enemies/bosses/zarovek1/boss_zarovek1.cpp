/*
 * Runs the stage 2 boss's fight as a numbered phase machine shared by the body and its two hands.
 * Each frame the body's Act first does the current phase's movement and attack, then checks that
 * phase's end condition and sets up the next, mostly calling HandsTo so each hand, whose Act reads
 * ownerPhase, takes up its own half. The BossAttack table gives each attack's seconds, life by
 * difficulty and, for the three cards, bonus bases; StartCard and EndCard look a card up there by
 * its number.
 */
#include "enemies/bosses/zarovek1/boss_zarovek1.h"

#include <algorithm>
#include <cmath>

#include "enemies/bosses/attack_objects.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/information.h"
#include "stage/my_bomb.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace {

// The fight, in order: card, seconds, life by difficulty, bonus bases.
constexpr BossAttack kVolleys = {kNoCard, 40, {15000, 16200, 17400, 18600, 19800}};  // 15000 + 1200·d
constexpr BossAttack kFans = {kNoCard, 20, {12000, 12800, 13600, 14400, 15200}};     // 800·(d + 15)
constexpr BossAttack kDrop = {6, 60, {18000, 19200, 20400, 21600, 22800}, 8000000, 500000, 3000000};
constexpr BossAttack kGapped = {kNoCard, 30, {12000, 13200, 14400, 15600, 16800}};  // 1200·(d + 10)
constexpr BossAttack kRings = {7, 45, {20000, 21500, 23000, 24500, 26000}, 10000000, 800000, 5000000};
constexpr BossAttack kShots = {kNoCard, 40, {12000, 12900, 13800, 14700, 15600}};  // 12000 + 900·d
constexpr BossAttack kBirds = {8, 90, {30000, 32000, 34000, 36000, 38000}, 30000000, 3000000, 10000000};

// Card 8's streams come down to this angle before the boss can be hurt.
constexpr float kStreamsDown = 0.7853975f;
// The streams' angle set on leaving phase 16 and held through phase 17; phase 18 then lowers it
// toward kStreamsDown.
constexpr float kStreamsStart = 5.340703f;

// The hand's IsAlive tests ownerPhase > 19, so this value must stay above 19 for the hands to go.
constexpr std::int32_t kHandsGone = 20;  // the owner phase in which the hands end

}  // namespace

// ---- Boss_Zarovek1 ----

Boss_Zarovek1::Boss_Zarovek1() : ZarovekBody(kBossZarovek1) {
  // Phase 21 is the last one: it waits for the closing talk and then unregisters the boss.
  lastPhase = 21;
  stars = 0;
  MakeHands<Boss_Zarovek1_Hand>(this);
  intangible = 1;
  x = 180.0f;
  y = 180.0f;
}

Boss_Zarovek1_Hand* Boss_Zarovek1::LeftHand() const { return static_cast<Boss_Zarovek1_Hand*>(AnyHand(true)); }
Boss_Zarovek1_Hand* Boss_Zarovek1::RightHand() const { return static_cast<Boss_Zarovek1_Hand*>(AnyHand(false)); }

void Boss_Zarovek1::Act() {
  // Runs before any phase logic, so the life shared with the hands is settled before this frame's
  // attacks and end checks read hp.
  ShareLife(lifeSnapshot, {LeftHand(), RightHand()});
  ++phaseTimer;
  ++animCounter;
  const int t = phaseTimer;
  const float ft = static_cast<float>(t);
  const float d = static_cast<float>(DifficultyIndex());
  switch (phase) {
    case 0: alpha = std::clamp(0.006f * ft, 0.0f, 1.0f); break;
    case 1: {
      vx = 0.0f;
      // One sway every 150 frames.
      constexpr double kSway = 0.04188786666666666;
      // kSway is 2π/150, so vy swings between +0.2 and -0.2 once every 150 frames and the body
      // bobs about its height.
      vy = f32::Mul(0.2f, std::cos(static_cast<double>(f32::Mul(kSway, ft))));
      // The pose steps need a cycle longer than 32 frames; the shortest entry in kCycle is 40.
      const int c = age % volleyCycle;
      if (c == 8 || c == 24) pose = 1;
      if (c == 16) pose = 2;
      if (c == 32) pose = 0;
      AttackAimedVolleys();
      break;
    }
    case 3:
      if (t == 1) {
        animState = 0;
        animCounter = 0;
      }
      if (t == 180) {
        animState = 1;
        animCounter = 0;
      }
      break;
    case 4: {
      // Fades both stage tunes out by 4 steps a frame: 255 at t = 0, 11 at t = 61 when StartMusic
      // stops them.
      const int level = std::max(0, 255 - 4 * t);
      FadeBgm(bgm::kStage2_1, level);
      FadeBgm(bgm::kStage2_2, level);
      break;
    }
    case 5: UpdateMove(); AttackAimedFans(); break;
    case 8: DropCycle(); break;
    case 9: bodyOffset *= 0.96f; break;
    case 10:
      vx = vy = 0.0f;
      UpdateMove();
      // Fires only in frames 181 to 359 of each 360-frame cycle, the half in which RaiseAndRing
      // has both hands down.
      if (t % 360 > 180) AttackGappedFans();
      break;
    case 13:
      // Both the swing's size and its speed grow with difficulty: at d = 0 vx = cos(0.01·t), at d
      // = 4 vx = 3·cos(0.026·t).
      vx = MulCos((0.5f * d + 1.0f), ft * (0.004f * d + 0.01f));
      vy = MulCos((0.1f * d + 0.3f), ft * (0.002f * d + 0.016f));
      AttackRandomRings();
      break;
    case 15: {
      const float dx = 180.0f - x;
      const float dy = 120.0f - y;
      // The dx·|dx| term pulls toward (180, 120) with a force that keeps its sign but grows with
      // the square of the gap: 50 pixels off gives 0.5 a frame, 10 off gives only 0.02.
      vx = MulCos(5.0f, 0.012f * ft) + 0.0002f * dx * std::fabs(dx) + MulSin(2.4f, 0.03f * static_cast<float>(age));
      vy = MulCos(2.0f, 0.015f * ft) + 0.001f * dy * std::fabs(dy);
      AttackAimedShots();
      break;
    }
    case 16: noDamage = 1; break;
    case 17:
      noDamage = 1;
      // The streams wait 50 frames, leaving the card's declaration a clear start.
      if (t >= 50) AttackTwinStreams();
      break;
    case 18:
      // StartCard leaves the counter at 0, so card 8 opens with the sweep down; OpenCardEight sets
      // it to 1 once the streams are low, and from then on AttackBirds runs.
      if (attackCounter < 1) {
        OpenCardEight();
      } else {
        AttackBirds();
      }
      break;
    case 19:
      // At 0.016 a frame the body is gone within 63 frames, before phase 19 ends at frame 80.
      alpha = std::max(0.0f, alpha - 0.016f);
      intangible = 1;
      vx = vy = 0.0f;
      ChargeEffect();
      break;
    case 20:
    case 21:
      alpha = 0.0f;
      intangible = 1;
      vx = vy = 0.0f;
      if (phase == 20) DeathEffect(t);
      break;
    default: break;
  }

  switch (phase) {
    case 0:
      // alpha reaches 1 at frame 167, so the first attack starts with the body fully shown.
      if (t > 180) {
        StartAttack(kVolleys);
        lifeSnapshot = hp;
        HandsTo(1);
        ShieldHands(false);
        animState = 2;
        animCounter = 0;
        static constexpr std::int32_t kCycle[5] = {90, 80, 60, 50, 40};
        // One volley cycle in frames by difficulty; Act's phase 1 poses and the volleys count on
        // it.
        volleyCycle = kCycle[DifficultyIndex()];
        attackCounter = RandomUpTo(100);
      }
      break;
    case 1: if (AttackOver()) EndNonSpellAttack(2); break;
    case 2: if (t > 60) OpenTalk(); break;
    case 3:
      if (!TalkActive()) {
        HandsTo(4);
        NextPhase();
        animState = 0;
        animCounter = 0;
      }
      break;
    case 4: if (t > 60) StartMusic(); break;
    case 5: if (AttackOver()) EndNonSpellAttack(6); break;
    case 6:
      if (t > 75) {
        vx = vy = 0.0f;
        HandsTo(7);
        NextPhase();
        PlaySe(se::kSpell_Assert);
      }
      break;
    // Phases 11 and 7 sit out of order here, but each case only tests its own phase.
    case 11:
      if (t > 75) {
        HandsTo(12);
        GlideToCard(180.0f, 150.0f);
      }
      break;
    case 7:
      if (t > 90) {
        vx = vy = 0.0f;
        attackCounter = 0;
        HandsTo(8);
        // DropCycle counts moveFrames down from 9 at each step, so the first drop starts four
        // steps in.
        StartCard(kDrop.card);
        moveFrames = 9;  // the drop cycle's step
        ShieldHands(true);
      }
      break;
    case 8: if (AttackOver()) EndCard(kDrop.card, 9, true, 150.0f); break;
    case 9:
      if (t >= 75) {
        attackCounter = 0;
        HandsTo(10);
        ShieldHands(false);
        StartNonSpell(kGapped.seconds, kGapped.life[DifficultyIndex()]);
        // Phase 9 only shrinks bodyOffset by 4% a frame, about 5% of it left after 75 frames, so
        // it is zeroed here.
        bodyOffset = 0.0f;
      }
      break;
    case 10: if (AttackOver()) EndNonSpellAttack(11); break;
    case 12:
      if (t > 90) {
        vx = vy = 0.0f;
        attackCounter = 0;
        HandsTo(13);
        ShieldHands(true);
        StartCard(kRings.card);
      }
      break;
    case 13: if (AttackOver()) EndCard(kRings.card, 14, true, 120.0f); break;
    case 14:
      if (t >= 75) {
        vx = vy = 0.0f;
        HandsTo(15);
        ShieldHands(false);
        StartNonSpell(kShots.seconds, kShots.life[DifficultyIndex()]);
      }
      break;
    case 15:
      if (AttackOver()) {
        EndNonSpellAttack(16);
        attackCounter = 0;
        noDamage = 1;
        // The glide takes 75 frames, the same time phase 16 waits before declaring card 8.
        GlideToward(*this, 180.0f, 180.0f, 75.0f);
      }
      break;
    case 16:
      if (t > 75) {
        vx = vy = 0.0f;
        HandsTo(17);
        NextPhase();
        PlaySe(se::kSpell_Assert);
        // Both the declaration frames and the sweep start from this angle.
        streamAngle = kStreamsStart;
      }
      break;
    case 17:
      if (t > 90) {
        attackCounter = 0;
        HandsTo(18);
        StartCard(kBirds.card);
      }
      break;
    case 18: if (AttackOver()) EndCard(kBirds.card, 19, false, 90.0f); break;
    case 19:
      if (t >= 80) {
        HandsTo(kHandsGone);
        NextPhase();
      }
      break;
    case 20:
      if (t >= 20) {
        StartTalk();
        NextPhase();
      }
      break;
    case 21:
      if (!TalkActive()) {
        // Unregister is called once the closing talk has ended, the last step of the fight.
        Unregister();
        NextPhase();
      }
      break;
    default: break;
  }
}

// The draw only turns the generator: StartAttack sets the counter to 0 again.
void Boss_Zarovek1::StartNonSpell(int seconds, int life) {
  attackCounter = RandomUpTo(100);
  StartAttack(seconds, life, kNoCard);
  // Must follow StartAttack so the snapshot holds the new attack's life, which ShareLife keeps
  // using each frame.
  lifeSnapshot = hp;
}

void Boss_Zarovek1::StartCard(int card) {
  // The three card numbers differ, so at most one entry matches; an unknown number starts nothing
  // and leaves lifeSnapshot as it was.
  for (const BossAttack* attack : {&kDrop, &kRings, &kBirds}) {
    if (attack->card != card) continue;
    StartAttack(*attack);
    lifeSnapshot = hp;
  }
}

void Boss_Zarovek1::EndNonSpellAttack(std::int32_t handsPhase) {
  HandsTo(handsPhase);
  ShieldHands(true);
  EndNonSpell();
}

void Boss_Zarovek1::EndCard(int card, std::int32_t handsPhase, bool shielded, float glideY) {
  vx = vy = 0.0f;
  HandsTo(handsPhase);
  if (shielded) ShieldHands(true);
  for (const BossAttack* attack : {&kDrop, &kRings, &kBirds}) {
    // Settles the bonus for the card that ended; as in StartCard, only a matching number counts.
    if (attack->card == card) SettleCard(*attack);
  }
  // Runs for every card, before the items drop and the glide starts.
  ClearingWave(4, 10);
  if (card == kBirds.card) {
    // Only this wave destroys the birds; when it can't be made they go
    // anyway, or they would fly and shoot for the rest of the stage.
    if (new (CurrentStage->myBombPool) MyBomb(5, 180.0f, 225.0f, 10) == nullptr) RemoveBirdsLeft();
  }
  // Items drop before the glide begins, at the body's place at the card's end.
  DropItems(0);
  GlideToward(*this, 180.0f, glideY, 75.0f);
}

void Boss_Zarovek1::RemoveBirdsLeft() {
  // Deletes every live enemy of kind kKindZarBird in the pool, whatever spawned it.
  for (Enemy* enemy : LiveTasks<Enemy>(EnemyPool())) {
    if (enemy->kind == kKindZarBird) delete enemy;
  }
}

// The talk is started here and phase 3 waits for TalkActive to go false, with the hands shielded
// meanwhile.
void Boss_Zarovek1::OpenTalk() {
  CurrentStage->talk.SetNameB(txt::Zarovek1Name);
  StartTalk();
  HandsTo(3);
  ShieldHands(true);
  NextPhase();
}

void Boss_Zarovek1::StartMusic() {
  StopBgm(bgm::kStage2_1);
  StopBgm(bgm::kStage2_2);
  // The notice shows the new tune's title; StartBossMusic runs once, at frame 61 of phase 4.
  new (CurrentStage->informationPool) Information(notice::MusicTitle, 4);
  StartBossMusic(bgm::kBoss2);
  HandsTo(5);
  ShieldHands(false);
  StartNonSpell(kFans.seconds, kFans.life[DifficultyIndex()]);
  // Six stars are set as the first non-spell starts; the constructor set zero.
  stars = 6;
}

// Card 6: the body follows the ship sideways, drops onto the field's bottom
// and rises again, once every ten steps of P frames. The step is kept in
// moveFrames and the drop's frame count in moveTime.
void Boss_Zarovek1::DropCycle() {
  static constexpr int kStep[5] = {50, 48, 45, 40, 35};
  const int p = kStep[DifficultyIndex()];
  // Both counters are references to fields, so the step and frame count last from frame to frame.
  int& k = moveFrames;
  int& w = moveTime;
  if (phaseTimer % p == 0) {
    k -= 1;
    // w is kept through the steps of 5 and 4, so the drop's cosine runs over two steps, about 2P
    // frames, while the rise runs over one.
    if (k != 4) w = 0;
    // Steps go 9 down to 0, then back to 9: ten steps a cycle. With P = 50: 200 frames following
    // the ship, 100 dropping, 50 rising and 150 resting.
    if (k < 0) {
      k = 9;
    } else if (k == 5) {
      PlaySe(se::kAppear_Enemy1);
      // streamAngle holds the drop's start height here; h = 420 - streamAngle, so from y = 150 the
      // drop is 366 pixels.
      streamAngle = y - 96.0f;
    }
  } else {
    w += 1;
  }
  const float h = 420.0f - streamAngle;
  const float fw = static_cast<float>(w);
  const float fp = static_cast<float>(p);
  // k 9 to 6 follows the ship; 5 and 4 drop and scatter shots; 3 rises; 2 to 0 rest.
  if (k >= 6) {
    animState = 1;
    // Sideways speed is a share of the gap to the ship: 1% a frame at d = 0, 3% at d = 4.
    vx = (0.005f * static_cast<float>(DifficultyIndex()) + 0.01f) * (ShipX() - x);
  } else if (k >= 4) {
    vx = vy = 0.0f;
    animState = 1;
    // 0.5·1.570795 is π/4, so over 2P frames the angle goes from 0 to π/2 and the offset eases
    // from 0 to h.
    bodyOffset = h * f32::Sub(1.0f, std::cos(static_cast<double>(fw * 0.5f * 1.570795f / fp)));
    AttackRandomScatter();
  } else if (k == 3) {
    vx = vy = 0.0f;
    animState = 1;
    // Over P frames the angle goes from 0 to π/2, bringing the offset back from h to 0.
    bodyOffset = MulCos(h, fw * 1.570795f / fp);
  } else {
    vx = vy = 0.0f;
    animState = 0;
    bodyOffset = 0.0f;
  }
}

// Card 8 opens with the twin streams sweeping down; only when they are down
// can the boss and its hands be hurt.
void Boss_Zarovek1::OpenCardEight() {
  noDamage = 1;
  // At 0.025 a frame the sweep from kStreamsStart down to kStreamsDown takes about 183 frames.
  streamAngle -= 0.025f;
  AttackTwinStreams();
  if (streamAngle < kStreamsDown) {
    attackCounter = 1;
    noDamage = 0;
    ShieldHands(false);
  }
}

void Boss_Zarovek1::Draw() {
  DrawStatus();
  const int sx = TruncToInt(x);
  const int sy = TruncToInt(y);
  SetBlendMode(1, TruncToInt(alpha * 255.0f));
  DrawImageStretched(sx - 91, sy - 91, sx + 101, sy + 101, g_imageTable[img::kFinalBossLarge], 1);
  const int body = BodyPicture(pose);
  // A negative picture number means no body picture for this pose.
  if (body >= 0) {
    // bodyOffset moves the body picture down the screen during card 6's drop.
    DrawImageStretched(sx - 55, TruncToInt(static_cast<float>(sy) - 151.0f + bodyOffset), sx + 65,
                       TruncToInt(static_cast<float>(sy) - 31.0f + bodyOffset),
                       g_imageTable[img::kFinalBossFirst + body], 1);
  }
  EndGestureWhenShown();
  DrawHands();
  if (phase == 17 || phase == 18) {
    // The two hand pictures at the sources of the twin streams.
    if (phase == 17) SetBlendMode(1, std::min(255, 7 * phaseTimer));
    const int hand = g_imageTable[img::kFinalBossHand];
    // The two boxes centre on (120, 80) and (240, 80), the stream sources in kSources.
    DrawImageStretched(180, 32, 60, 128, hand, 1);
    DrawImageStretched(180, 32, 300, 128, hand, 1);
  }
  // Puts the blend mode back to normal for whatever draws next.
  SetBlendMode(0, 255);
}

namespace {
// The card declared in a declaration phase, or kNoCard.
int DeclaredCard(int phase) {
  // Only the three declaration phases name a card; every other phase gives kNoCard.
  switch (phase) {
    case 7: return kDrop.card;
    case 12: return kRings.card;
    case 17: return kBirds.card;
    default: return kNoCard;
  }
}
}  // namespace

void Boss_Zarovek1::DrawCutIn() {
  const int card = DeclaredCard(phase);
  // The spell name shows only while a card is being declared, timed by phaseTimer.
  if (card != kNoCard) DrawSpellName(card, phaseTimer);
}

void Boss_Zarovek1::DrawSpellBackground() {
  if (DeclaredCard(phase) != kNoCard) {
    // Declaration phases animate the background by phaseTimer; the card phases 8, 13 and 18 pass
    // -1.
    DrawSpellBackgroundImage(phaseTimer);
  } else if (phase == 8 || phase == 13 || phase == 18) {
    DrawSpellBackgroundImage(-1);
  }
}

// ---- Boss_Zarovek1_Hand ----

Boss_Zarovek1_Hand::Boss_Zarovek1_Hand(Boss_Zarovek1* owner, bool left)
    : ZarovekHand(owner, left, 120.0f, 10.0f) {}

Boss_Zarovek1* Boss_Zarovek1_Hand::Body() const {
  // The boss pool holds one boss; the handle names this hand's owner or nothing.
  return static_cast<Boss_Zarovek1*>(Owner());
}

// The hand stays while the owner is under phase 20 and still exists.
bool Boss_Zarovek1_Hand::IsAlive() { return StaysAfterFrame(ownerPhase > 19 || Body() == nullptr); }

void Boss_Zarovek1_Hand::Act() {
  // Counted before the owner check, so partTimer also advances on frames with no owner.
  ++partTimer;
  const int u = partTimer;
  const float fu = static_cast<float>(u);
  const float sigma = Sigma();
  const float homeX = side ? 60.0f : 300.0f;
  const float streamX = side ? 50.0f : 310.0f;
  const Boss_Zarovek1* body = Body();
  // Without an owner the hand neither moves nor fires.
  if (body == nullptr) return;
  switch (ownerPhase) {
    case 0:
      vx = vy = 0.0f;
      x = homeX;
      y = 170.0f;
      break;
    case 1:
      noDamage = intangible = 0;
      // For 40 frames the speed grows each frame, sideways toward the middle (sigma) and upward,
      // before it stops and starts spraying.
      if (u < 40) {
        vx = 0.04f * fu * sigma;
        vy = -0.07f * fu;
        break;
      }
      vx = vy = 0.0f;
      // The counter is seeded once, the frame before AttackSprays starts.
      if (u == 40) handCounter = RandomUpTo(100);
      if (u >= 41) AttackSprays(u);
      break;
    case 2:
    case 9:
      GlideToward(*this, homeX, 170.0f, 60.0f);
      break;
    case 3:
    case 11: vx = vy = 0.0f; break;
    case 4:
      if (u == 1) {
        const float tx = side ? 130.0f + MulSin(80.0f, 3.769908f) : 230.0f - MulSin(80.0f, 4.712385f);
        // These are the arc points for b = 3.769908 (left) and 4.712385 (right), where phase 5's
        // swing starts.
        const float ty = 130.0f + MulCos(80.0f, side ? 3.769908f : 4.712385f);
        GlideToward(*this, tx, ty, 60.0f);
      }
      break;
    case 5: {
      // Swings on an arc; the velocity of phase 4 is still added by the move.
      const float w = MulCos(0.5f, 0.025f * fu) + 0.5f;
      // w runs between 0 and 1 over about 251 frames, so b stays between 3.769908 and 4.712385;
      // the left hand uses 1 - w, so the hands mirror each other, and at w = 1 they stand at phase
      // 4's targets.
      const float b = (side ? 1.0f - w : w) * 0.942477f + 3.769908f;
      x = side ? 130.0f + MulSin(80.0f, b) : 230.0f - MulSin(80.0f, b);
      y = 130.0f + MulCos(80.0f, b);
      noDamage = intangible = 0;
      AttackSwingingPairs(u);
      break;
    }
    case 6:
    case 14:
      if (u == 1) {
        GlideToward(*this, homeX, 170.0f, 75.0f);
      }
      break;
    case 7:
      vx = 0.0025f * fu * sigma;
      vy = -0.015f * fu;
      break;
    case 8:
      vx = vy = 0.0f;
      AttackJitterSpiral();
      break;
    case 10: RaiseAndRing(); break;
    case 12:
      Chase();
      // Clears any hold so card 7's first burst is not held back.
      handCounter = 0;
      break;
    case 13:
      // The hold counted down here is set by AttackTripleBursts; while it lasts the hand stands
      // and fires nothing.
      if (handCounter > 0) {
        vx = vy = 0.0f;
        handCounter -= 1;
      } else {
        Chase();
      }
      AttackTripleBursts();
      break;
    case 15: {
      vx = vy = 0.0f;
      const float g = static_cast<float>(age);
      // The circle's radius grows by 0.5 a frame up to 10·d + 20, so 20 pixels at d = 0 after 40
      // frames.
      const float r = std::min(0.5f * g, static_cast<float>(10 * DifficultyIndex() + 20));
      const float b = 0.05f * g;
      if (side) {
        x = body->x - 120.0f + MulSin(r, b);
        y = body->y + 10.0f + MulCos(r, b);
      } else {
        // sin(π - b) = sin b and cos(b + π) = -cos b, so the right hand's circle is the left one
        // flipped top to bottom and turns the other way.
        x = body->x + 120.0f + MulSin(r, 3.14159f - b);
        y = body->y + 10.0f + MulCos(r, b + 3.14159f);
      }
      AttackVolleys();
      break;
    }
    case 16:
      if (u == 1) {
        GlideToward(*this, streamX, 200.0f, 75.0f);
      }
      handCounter = 0;
      break;
    case 17:
      if (u == 1) streamAngle = 2.827431f;
      vx = vy = 0.0f;
      x = streamX;
      y = 200.0f;
      AttackStream();
      break;
    case 18:
      // At 0.02 a frame the stream passes 6.28318 after about 173 frames; from then on handCounter
      // stays 1 and the hand sweeps.
      if (streamAngle > 6.28318f) handCounter = 1;
      if (handCounter < 1) {
        streamAngle += 0.02f;
        AttackStream();
      } else {
        AttackSweepingStream();
      }
      break;
    default: break;
  }
}

// Card 7: beside the ship, one side each, closing in on its height.
void Boss_Zarovek1_Hand::Chase() {
  // The target is 150 pixels beside the ship, held inside -20 to 380; each frame the hand closes
  // 8% of its gap, so 100 pixels off gives 8 a frame.
  const float targetX = side ? std::max(-20.0f, ShipX() - 150.0f) : std::min(380.0f, ShipX() + 150.0f);
  vx = -0.08f * (x - targetX);
  vy = -0.08f * (y - ShipY());
}

// Non-spell 3: each hand rises, rings for 80 frames and sinks back, the right
// one 75 frames after the left, once every 360 frames.
void Boss_Zarovek1_Hand::RaiseAndRing() {
  vx = vy = 0.0f;
  // m counts frames into the hand's window; it is negative before the window starts, leaving rho
  // at 0 and the hand at rest.
  const int m = partTimer % 360 - (side ? 10 : 85);
  float rho = 0.0f;
  if (m >= 0 && m < 30) {
    // (1 - cos)/2 eases rho from 0 to 1 over 30 frames; the branch at 766 is its mirror, back down
    // to 0.
    rho = f32::Sub(1.0f, std::cos(static_cast<double>(static_cast<float>(m) * 3.14159f / 30.0f))) * 0.5f;
  } else if (m >= 30 && m < 110) {
    rho = 1.0f;
    // The ring frame passed runs 0 to 79, as AttackRotatingRings' period tests expect.
    AttackRotatingRings(m - 30);
  } else if (m >= 110 && m < 140) {
    rho = f32::Add(std::cos(static_cast<double>(static_cast<float>(m - 110) * 3.14159f / 30.0f)), 1.0f) * 0.5f;
  }
  // At rho = 1 the hand is 20 pixels further out and 70 higher than its rest point.
  x = side ? 60.0f - 20.0f * rho : 300.0f + 20.0f * rho;
  y = 170.0f - 70.0f * rho;
  noDamage = intangible = 0;
}

void Boss_Zarovek1_Hand::Draw() {
  const Boss_Zarovek1* body = Body();
  // The hand uses the body's alpha, so it fades together with the body.
  if (body != nullptr) DrawPicture(body->alpha, 60, 43, 53);
}
