/*
 * Runs the last boss's fight as a phase machine over VessaPhase. Each frame Act shares life with
 * the sisters, raises the phase timer, runs Move (the phase's motion, companion targets and
 * attack), steps the companion toward its target, then Transition tests the phase's exit condition
 * and starts the next attack, talk or music. The BossAttack constants below feed Begin, EndCard
 * and EndOrbits, which start and settle each attack. The sisters and the two transformation
 * particles are held by handle and resolved at each use, so one that is gone reads as null. From
 * the sisters' arrival on, SyncSisters follows the phase changes so the sisters restart with the
 * boss's new phase.
 */
#include "enemies/bosses/vessa/boss_vessa1.h"

#include <algorithm>
#include <cmath>

#include "enemies/bosses/vessa/corpse_party.h"
#include "enemies/bosses/vessa/vessa_sister.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/information.h"
#include "stage/my_ship.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/script_record.h"
#include "texts.h"

namespace {

// The fight, in order: card, seconds, life by difficulty, bonus bases.
constexpr BossAttack kRevolvers = {kNoCard, 20, {15000, 17000, 19000, 21000, 23000}};  // 15000 + 2000·d
// Spell cards carry three bonus bases after the life table; the non-spell entries (kNoCard) leave
// them out.
constexpr BossAttack kShooters = {10, 45, {20000, 23000, 26000, 29000, 32000}, 12000000, 1000000, 5000000};
constexpr BossAttack kSpirals = {kNoCard, 20, {8500, 9700, 10900, 12100, 13300}};  // 8500 + 1200·d
constexpr BossAttack kRandomRings = {11, 45, {20000, 21200, 22400, 23600, 24800}, 12000000, 1000000, 5000000};
constexpr BossAttack kCompanionRings = {12, 60, {25000, 26200, 27400, 28600, 29800}, 35000000, 2000000, 10000000};
constexpr BossAttack kCurving = {kNoCard, 25, {11000, 11200, 11400, 11600, 11800}};  // 200·(d + 55)
constexpr BossAttack kFigures = {13, 45, {20000, 26000, 32000, 38000, 44000}, 20000000, 1600000, 8000000};
constexpr BossAttack kRingBursts = {14, 60, {25000, 26200, 27400, 28600, 29800}, 20000000, 1600000, 8000000};
constexpr BossAttack kSisters = {15, 60, {25000, 26200, 27400, 28600, 29800}, 50000000, 3000000, 16000000};
constexpr BossAttack kOrbits = {16, 99, {45000, 48000, 51000, 54000, 57000}, 70000000, 10000000, 45000000};

// The three-point walk shared by non-spell 2, non-spell 3 and card 13, each started through
// StartWalkRound.
constexpr BossPoint kWalk[3] = {{150.0f, 80.0f}, {180.0f, 70.0f}, {210.0f, 80.0f}};

// Where the companion's first card and its declaration stand: higher on the easy levels.
float CardHeight() { return DifficultyIndex() <= 1 ? 80.0f : 120.0f; }

// True only while a ship exists and is bombing; card 16 then draws the body additively.
bool ShipBombing() {
  const MyShip* ship = CurrentStage->ship;
  return ship != nullptr && ship->state == ShipState::Bombing;
}

// Maps an image-table index to the picture handle that the drawing calls take.
int Image(int index) { return g_imageTable[index]; }

}  // namespace

// Starts above the field at (300, −30), with the companion at (120, −30). lastPhase marks
// kPhaseDeath as the script's end. stars starts at 5 and is lowered to 3 at the second form and to
// 2 when the sisters join.
Boss_Vessa1::Boss_Vessa1() : Boss(kBossVessa1), companion(120.0f, -30.0f) {
  x = 300.0f;
  y = -30.0f;
  lastPhase = kPhaseDeath;
  stars = 5;
}

// Resolved from the hit-box pool on every call, so a sister that was never made or is gone comes
// back null; each caller checks for that.
Vessa_Sister* Boss_Vessa1::LeftSister() const {
  return ResolveTask<Vessa_Sister>(HitBoxPool(), leftSister);
}
Vessa_Sister* Boss_Vessa1::RightSister() const {
  return ResolveTask<Vessa_Sister>(HitBoxPool(), rightSister);
}
// The two orbiting particles made in Reveal, resolved the same way from the particle pool.
Particle* Boss_Vessa1::EffectA() const { return ResolveTask<Particle>(CurrentStage->particlePool, effectA); }
Particle* Boss_Vessa1::EffectB() const { return ResolveTask<Particle>(CurrentStage->particlePool, effectB); }

// Life is shared with the sisters before anything moves, measured against lifeSnapshot, which
// Begin takes from each new attack's life. The timer is raised before Move, so the first-frame
// work in Transform, Reveal and DeclareOrbits keys on t == 1. Transition runs after the attack
// code, so a phase change takes effect on the next frame.
void Boss_Vessa1::Act() {
  ShareLife(lifeSnapshot, {LeftSister(), RightSister()});
  ++phaseTimer;
  Move();
  StepCompanion();
  Transition();
  NameSecondSpeaker();
}

// The phase's movement and attack.
void Boss_Vessa1::Move() {
  const int t = phaseTimer;
  const float ft = static_cast<float>(t);
  switch (phase) {
    case kPhaseEntry:
      // Both speeds fall linearly from about 3.93 at t = 1 to 0 at t = 60, when Transition ends
      // the entry. Applied once a frame, they sum to 1770 / 15 = 118 pixels each way, carrying the
      // boss from (300, −30) to about (182, 88).
      vx = static_cast<float>(60 - t) / -15.0f;
      vy = static_cast<float>(60 - t) / 15.0f;
      companion.Behind(*this);
      break;
    case kPhaseTalk1: vx = vy = 0.0f; companion.Follow(*this); break;
    case kPhaseMusic: {
      vx = vy = 0.0f;
      // Period 500 − 30·d: 500 frames on difficulty 0, 380 on 4. Since 12.56636 is 4π, the
      // companion swings 110 either side of x = 180 twice per period, lagged by a fifth of the
      // period.
      const int period = 500 - 30 * DifficultyIndex();
      const int fifth = period / 5;
      companion.targetX = 180.0f + MulSin(110.0f, static_cast<float>(t - fifth) * 12.56636f / static_cast<float>(period));
      // 2·(5d + 50) = 100 + 10d, so 100 on difficulty 0 and 140 on 4.
      companion.targetY = static_cast<float>(2 * (5 * DifficultyIndex() + 50));
      break;
    }
    case kPhaseNonSpell1: {
      WalkRound(60, 90);
      const int period = 500 - 30 * DifficultyIndex();
      const int fifth = period / 5;
      const float fd = static_cast<float>(DifficultyIndex());
      // The same double sweep as the music phase, shifted three fifths of a period. The height
      // bobs 10·d about 100 once every 72 frames (π/36 per frame), so on difficulty 0 it does not
      // bob at all.
      companion.targetX =
          180.0f + MulSin(110.0f, static_cast<float>(t - 3 * fifth) * 12.56636f / static_cast<float>(period));
      companion.targetY = 100.0f + MulCos(10.0f * fd, 3.14159f / 36.0f * ft);
      AttackRevolverBursts();
      break;
    }
    case kPhasePause4:
    case kPhasePause7:
    case kPhasePause9:
    case kPhasePause12:
    case kPhasePause20:
    case kPhasePause23: companion.Follow(*this); break;
    case kPhaseDeclare10:
    case kPhaseDeclare11:
    case kPhaseDeclare12:
    case kPhasePause18:
    case kPhaseDeclare13:
    case kPhaseDeclare14: companion.Aside(*this); break;
    case kPhaseCard10:
      // 2.5·(x − 180) exaggerates the boss's offset from centre: a boss at x = 200 puts the target
      // at 230, plus a swing of ±40. The height swings 120 ± 80.
      companion.targetX = 180.0f + 2.5f * (x - 180.0f) + MulSin(40.0f, 0.05f * ft);
      companion.targetY = 120.0f + MulCos(80.0f, 0.03f * ft);
      WalkRound(60, 120, 2);
      AttackShooterObjects();
      break;
    case kPhaseNonSpell2: companion.Wobble(*this); WalkRound(60, 90); AttackTwinSpirals(); break;
    // Sway sets the companion's target itself; WalkCard11 moves the boss along the scattered
    // way-points.
    case kPhaseCard11: Sway(); WalkCard11(); AttackRandomRings(); break;
    case kPhaseCard12: companion.Wobble(*this); ChaseShip(110); AttackCompanionRings(); break;
    case kPhaseTalk15:
      // Stops the glide that card 12's end started, once 80 frames have passed; the companion bobs
      // by age, not by the phase timer.
      if (t > 80) vx = vy = 0.0f;
      companion.targetX = x - 30.0f;
      companion.targetY = y - 20.0f + MulSin(30.0f, 0.1f * static_cast<float>(age));
      break;
    case kPhaseTransform: Transform(); break;
    case kPhaseReveal: Reveal(); break;
    case kPhaseNonSpell3: companion.Wobble(*this); WalkRound(60, 90); AttackCurvingShooters(); break;
    case kPhaseCard13: Sway(); WalkRound(60, 90); ChooseFigure(); break;
    case kPhaseCard14: companion.Wobble(*this); ChaseShip(70); AttackRingBursts(); break;
    // Set on every declaration frame. Card 15 leaves both flags alone, so the boss stays
    // untouchable through the card until the talk after it clears them.
    case kPhaseDeclare15: intangible = noDamage = 1; break;
    case kPhaseTalk: intangible = noDamage = 0; break;
    case kPhaseCard16: {
      const float fd = static_cast<float>(DifficultyIndex());
      // life runs from 0.4 at full health to 0, so the radius runs from 130 + 12d to 130 + 18d as
      // the card is worn down: 178 to 202 on difficulty 4. DeclareOrbits starts it at 130 + 15d,
      // between the two.
      const float life = 0.4f * static_cast<float>(hp) / static_cast<float>(maxHp);
      orbitRadius = 130.0f + 15.0f * fd * (1.2f - life);
      AttackOrbitingClusters();
      break;
    }
    case kPhaseCharge:
      // The charge slows the whole game, more and more.
      CurrentStage->extraFrameDelay = 10 * t * t / 80 / 80 + 8;
      intangible = 1;
      vx = vy = 0.0f;
      break;
    case kPhaseDeath:
      // 0.6·(30 − t): 18 frames of delay at t = 0, falling to 0 from t = 30 on.
      CurrentStage->extraFrameDelay = TruncToInt(std::max(0.0f, 0.6f * static_cast<float>(30 - t)));
      intangible = 1;
      vx = vy = 0.0f;
      break;
    default: break;
  }
}

// The music phase closes 70 % of the gap each frame, with each step bounded through ClampAbs to 5
// across and 3 down. Non-spell 1 closes 90 % with no bound, so the companion stays nearly on its
// sweeping target while it fires. Every other phase uses Companion::Step.
void Boss_Vessa1::StepCompanion() {
  Companion& c = companion;
  switch (phase) {
    case kPhaseMusic:
      c.x += ClampAbs(0.7f * (c.targetX - c.x), 5.0f);
      c.y += ClampAbs(0.7f * (c.targetY - c.y), 3.0f);
      break;
    case kPhaseNonSpell1:
      c.x += 0.9f * (c.targetX - c.x);
      c.y += 0.9f * (c.targetY - c.y);
      break;
    default: c.Step(); break;
  }
}

void Boss_Vessa1::Transition() {
  const int t = phaseTimer;
  switch (phase) {
    case kPhaseEntry:
      // At t = 61 the entry velocity has already fallen to zero.
      if (t > 60) {
        CurrentStage->talk.SetNameB(txt::VessaName);
        StartTalk();
        NextPhase();
      }
      break;
    case kPhaseTalk1:
      if (!TalkActive()) {
        StopBgm(bgm::kStage1);
        NextPhase();
      }
      break;
    case kPhaseMusic:
      // Volume 5·(51 − t): 250 at t = 1 and 0 from t = 51 on, so the stage music is silent before
      // it is stopped at t = 61.
      FadeBgm(bgm::kStage3, std::max(0, 5 * (51 - t)));
      if (t > 60) {
        // The first non-spell begins here: walk points, attack counter, music switch and its
        // attack.
        StartWalkRound({240.0f, 100.0f}, {180.0f, 80.0f}, {120.0f, 100.0f});
        attackCounter = 0;
        StopBgm(bgm::kStage3);
        StopBgm(bgm::kBoss2);
        StartBossMusic(bgm::kBoss3_1);
        new (CurrentStage->informationPool) Information(110, 6);
        Begin(kRevolvers);
      }
      break;
    case kPhaseNonSpell1:
    case kPhaseNonSpell3:
      if (AttackOver()) EndNonSpell(true);
      break;
    case kPhasePause4:
      // After 75 frames of pause the boss glides to the card's place; CardHeight puts it higher on
      // the two easiest levels.
      if (t > 75) GlideToCard(210.0f, CardHeight());
      break;
    case kPhaseDeclare10:
      if (t > 90) {
        vx = vy = 0.0f;
        waypointIndex = 0;
        // Card 10's course: way-point 0 is where the boss stands at the declaration's end, and
        // way-point 1 is (150, card height).
        waypoints[0] = {x, y};
        waypoints[1] = {150.0f, CardHeight()};
        Begin(kShooters);
      }
      break;
    case kPhaseCard10:
      if (AttackOver()) {
        EndCard(kShooters);
        // The glide to centre and two random angles, each π times a signed draw, are set up for
        // the non-spell that follows.
        GlideToward(*this, 180.0f, 90.0f, 75.0f);
        const float ra = GetRandSigned();
        angleA = 3.14159f * ra;
        const float rb = GetRandSigned();
        angleB = 3.14159f * rb;
      }
      break;
    case kPhasePause7:
      if (t >= 75) {
        StartWalkRound(kWalk[0], kWalk[1], kWalk[2]);
        attackCounter = 0;
        Begin(kSpirals);
      }
      break;
    case kPhaseNonSpell2:
      if (AttackOver()) EndNonSpell();
      break;
    case kPhasePause9:
    case kPhasePause20:
      if (t > 75) GlideToCard(180.0f, CardHeight());
      break;
    case kPhaseDeclare11:
      if (t > 90) {
        vx = vy = 0.0f;
        // Card 11 walks only on the lower levels; the draws are made on every level.
        ScatterWaypoints(2, 5, 100.0f, 40.0f, 90.0f, 35.0f);
        Begin(kRandomRings);
      }
      break;
    case kPhaseCard11:
      if (AttackOver()) EndCard(kRandomRings);
      break;
    case kPhasePause12:
    case kPhasePause23:
      // Unlike pauses 4, 9 and 20, these go to a fixed (180, 90) whatever the difficulty.
      if (t > 75) GlideToCard(180.0f, 90.0f);
      break;
    case kPhaseDeclare12:
      if (t > 90) DeclareChase(kCompanionRings);
      break;
    case kPhaseCard12:
      if (AttackOver()) {
        EndCard(kCompanionRings);
        GlideToward(*this, 180.0f, 90.0f, 75.0f);
        StartTalk();
      }
      break;
    case kPhaseTalk15:
      // Both the talk's end and at least 76 frames are needed, so a short talk cannot cut the
      // companion's bob short.
      if (!TalkActive() && t > 75) NextPhase();
      break;
    case kPhaseTransform:
      FadeBgm(bgm::kBoss3_1, std::max(0, 5 * (51 - t)));
      // The transformation lasts 240 frames; the boss music fades out over the first 51 of them,
      // and the field turns black in Draw.
      if (t > 240) {
        NextPhase();
        StopBgm(bgm::kBoss3_1);
        StopBgm(bgm::kStage3);
        StartTalk();
        CurrentStage->cameraWaiting = 0;
      }
      break;
    case kPhaseReveal:
      if (!TalkActive()) {
        NextPhase();
        StartBossMusic(bgm::kBoss3_2);
        new (CurrentStage->informationPool) Information(110, 8);
      }
      break;
    case kPhasePause18:
      if (t >= 75) {
        StartWalkRound(kWalk[0], kWalk[1], kWalk[2]);
        // The second form starts here: stars drops to 3 and non-spell 3 begins.
        stars = 3;
        attackCounter = 0;
        Begin(kCurving);
        CurrentStage->cameraWaiting = 0;
      }
      break;
    case kPhaseDeclare13:
      if (t > 90) {
        vx = vy = 0.0f;
        StartWalkRound(kWalk[0], kWalk[1], kWalk[2]);
        Begin(kFigures);
        // Figures 1 to 3 start at their home points; figures 1, 2 and 3 return to them at each
        // cycle's end. They remove themselves once the boss leaves card 13.
        new (CurrentStage->enemyPool) CorpseParty(1, 180.0f, 150.0f, this);
        new (CurrentStage->enemyPool) CorpseParty(2, 60.0f, 240.0f, this);
        new (CurrentStage->enemyPool) CorpseParty(3, 320.0f, 210.0f, this);
      }
      break;
    case kPhaseCard13:
      if (AttackOver()) EndCard(kFigures);
      break;
    case kPhaseDeclare14:
      if (t > 90) {
        DeclareChase(kRingBursts);
        // Card 14's counters per the header: the burst countdown starts at 300 and falls by 10.
        counterA = 300;
        counterB = 10;
      }
      break;
    case kPhaseCard14:
      if (AttackOver()) {
        EndCard(kRingBursts);
        GlideToward(*this, 180.0f, 120.0f, 60.0f);
      }
      break;
    case kPhaseSistersCome:
      if (t > 40) {
        NextPhase();
        // NextPhase comes first, so SyncSisters hands the new sisters the join phase. The left
        // sister is built with 1 and the right with 0.
        leftSister = HandleOf(new (HitBoxPool()) Vessa_Sister(1, this));
        rightSister = HandleOf(new (HitBoxPool()) Vessa_Sister(0, this));
        SyncSisters();
        CurrentStage->talk.Start(true);
      }
      break;
    case kPhaseJoin:
      // The boss stops 20 frames into the joining; at frame 240 the sisters' declaration starts.
      if (t == 20) vx = vy = 0.0f;
      if (t == 240) {
        stars = 2;
        PlaySe(se::kSpell_Assert);
        NextPhase();
        SyncSisters();
      }
      break;
    case kPhaseDeclare15:
      if (t > 90) {
        DeclareChase(kSisters);
        SyncSisters();
      }
      break;
    case kPhaseCard15:
      if (AttackOver()) {
        EndCard(kSisters);
        GlideToward(*this, 180.0f, 120.0f, 60.0f);
        SyncSisters();
        CurrentStage->talk.Start(true);
      }
      break;
    case kPhaseTalk:
      if (t > 230) {
        NextPhase();
        GlideToward(*this, 180.0f, 100.0f, 90.0f);
        PlaySe(se::kSpell_Assert);
        SyncSisters();
      }
      break;
    // DeclareOrbits keeps its own timing and decides when card 16 begins.
    case kPhaseDeclare16: DeclareOrbits(); break;
    case kPhaseCard16:
      if (AttackOver()) EndOrbits();
      break;
    case kPhaseCharge:
      ChargeEffect();
      // 80 frames of charge, during which Move slows the game; then the sisters move on with the
      // boss to its death.
      if (t >= 80) {
        NextPhase();
        SyncSisters();
      }
      break;
    case kPhaseDeath:
      // Death effects on the first 20 frames; at 300 the boss leaves the stage and the camera is
      // released.
      if (t < 20) DeathEffect(t);
      if (t >= 300) {
        Unregister();
        CurrentStage->cameraWaiting = 0;
        NextPhase();
      }
      break;
    default: break;
  }
}

// The dialogue's lines of the younger sisters name them as they come.
void Boss_Vessa1::NameSecondSpeaker() {
  Talk& talk = CurrentStage->talk;
  // Acts only on the frame a new dialogue line starts. If several table entries match the line's
  // code, the last one sets the name.
  if (!talk.newLine) return;
  for (const SisterLine& line : SisterLines(g_gameStatus.character)) {
    if (talk.codeIndex == line.code) talk.SetNameB(line.pirella ? txt::PirellaName : txt::QuillaName);
  }
}

void Boss_Vessa1::Begin(const BossAttack& attack) {
  StartAttack(attack);
  lifeSnapshot = hp;
}

void Boss_Vessa1::EndCard(const BossAttack& attack) {
  vx = vy = 0.0f;
  SettleCard(attack);
  ClearingWave(4, 10);
  ClearingWave(5, 10);
  DropItems(0);
}

// Way-points 0..6 about the centre with the current one where the boss stands.
void Boss_Vessa1::DeclareChase(const BossAttack& attack) {
  // Scatters seven way-points with the (3, 7, ...) arguments, against card 11's five from (2, 5,
  // ...).
  ScatterWaypoints(3, 7, 120.0f, 20.0f, 90.0f, 15.0f);
  waypointToggle = 0;
  attackCounter = 0;
  Begin(attack);
}

void Boss_Vessa1::Sway() {
  const float t = static_cast<float>(phaseTimer);
  // A slow sweep of ±80 about x = 180 (about 628 frames a cycle) and a bob of ±10 about y = 90
  // (about 209 frames).
  companion.targetX = 180.0f + MulSin(80.0f, 0.01f * t);
  companion.targetY = 90.0f + MulCos(10.0f, 0.03f * t);
}

void Boss_Vessa1::WalkCard11() {
  // Each time the last move ends, the boss alternates between a 60-frame hold at its way-point and
  // a move. On levels 0 to 2 it steps one way-point at a time: always up from 0, down on a coin
  // flip, and always down from 4 or above, so the index stays within 0..4. Those moves take 10·(9
  // − d) frames, 90 down to 70. On higher levels it shuttles between way-points 0 and 1.
  if (!moving) {
    const int current = waypointIndex;
    if (!waypointToggle) {
      MoveTo(current, 60, kMoveHold);
    } else if (DifficultyIndex() <= 2) {
      int next = current + 1;
      if (current != 0) {
        const int coin = RandomUpTo(1);
        if (coin == 1 || current >= 4) next = current - 1;
      }
      MoveTo(next, 10 * (9 - DifficultyIndex()), kMoveDecelerate);
    } else {
      MoveTo(current != 1 ? 1 : 0, 60, kMoveDecelerate);
    }
    waypointToggle = !waypointToggle;
  }
  UpdateMove();
}

// Card 13 names a new figure every 300 frames, never the same one twice running.
void Boss_Vessa1::ChooseFigure() {
  // Picks fall at t = 30, 330, 630 and so on. counterB starts at 0, so the first draw is accepted
  // at once; later draws repeat until they differ from the current figure.
  if (phaseTimer % 300 != 30) return;
  int figure = counterB;
  while (figure == counterB) figure = 1 + RandomUpTo(2);
  counterB = figure;
}

void Boss_Vessa1::Transform() {
  const int t = phaseTimer;
  // Sounds at frames 1 and 220. Particles come on the first 80 frames, only while the particle
  // pool has room, each with a random parameter of up to ±100π truncated.
  if (t == 1) PlaySe(se::kMorph);
  if (t == 220) PlaySe(se::kMorph2);
  if (t < 80 && ParticleRoom()) {
    const float r = GetRandSigned();
    Particle::InitAt(58, x, y, TruncToInt(r * 100.0f * 3.14159f), this);
  }
  vx = vy = 0.0f;
  companion.targetX = x - 30.0f;
  companion.targetY = y - 20.0f + MulSin(30.0f, 0.05f * static_cast<float>(t));
}

void Boss_Vessa1::Reveal() {
  const int t = phaseTimer;
  if (t == 1) {
    // Made once at t = 1 and kept by handle so EndOrbits can end them when card 16 ends.
    effectA = HandleOf(Particle::InitAt(56, x, y, 0, this));
    effectB = HandleOf(Particle::InitAt(56, x, y, 1, this));
  }
  // For 20 frames a particle flies out at speed 15 in a random direction.
  if (t < 20) {
    const float r = GetRandSigned();
    const float a = 3.14159f * r;
    new (CurrentStage->particlePool) Particle(59, x, y, MulSin(15.0f, a), MulCos(15.0f, a));
  }
  vx = vy = 0.0f;
  companion.targetX = x - 30.0f;
  companion.targetY = y - 20.0f + MulSin(30.0f, 0.05f * static_cast<float>(t));
}

void Boss_Vessa1::SyncSisters() {
  // Either sister may be null: not made yet before the sisters' arrival, or gone.
  for (Vessa_Sister* sister : {LeftSister(), RightSister()}) {
    if (sister == nullptr) continue;
    sister->ownerPhase = phase;
    sister->partTimer = 0;
    sister->stepTimer = 0;
    sister->step = 0;
  }
}

void Boss_Vessa1::DeclareOrbits() {
  const int t = phaseTimer;
  // At t = 1 the companion warps out with the sound; Draw stops drawing it after frame 31 of this
  // phase. At t = 60 the radius is set and a silent flash marks each of the three copies' places.
  if (t == 1) Particle::InitAt(62, companion.x, companion.y, 1, nullptr);
  if (t == 60) {
    orbitRadius = 130.0f + 15.0f * static_cast<float>(DifficultyIndex());
    for (int k = 0; k < 3; ++k) {
      const BossPoint at = CopyPosition(k, x, y);
      Particle::InitAt(62, at.x, at.y, 0, nullptr);
    }
  }
  if (t > 90) {
    vx = vy = 0.0f;
    Begin(kOrbits);
    SyncSisters();
  }
}

// Card 16 ends quietly and drops nothing; the charge follows.
void Boss_Vessa1::EndOrbits() {
  vx = vy = 0.0f;
  const BossAttack& card = kOrbits;
  // Life left means the card ran out of time; otherwise it was captured or failed, according to
  // CaptureOk.
  if (hp >= 0) {
    EndSpellCard(kCardTimedOut, card.timedOutBase, card.card);
  } else if (CaptureOk()) {
    EndSpellCard(kCardCaptured, card.capturedBase, card.card);
  } else {
    EndSpellCard(kCardFailed, card.failedBase, card.card);
  }
  ClearingWave(4, 10);
  ClearingWave(5, 10);
  SyncSisters();
  // Tells each orbiting particle still alive that the orbit is over.
  for (Particle* effect : {EffectA(), EffectB()}) {
    if (effect != nullptr) effect->p1 = Particle::kOrbitEnd;
  }
}

// Companion copy k of card 16, at the orbit's radius around (cx, cy).
BossPoint Boss_Vessa1::CopyPosition(int k, float cx, float cy) const {
  // A third of a turn apart from angleA. For example, k = 1 with angleA = 0 and radius 130 gives
  // an angle of 2.094, so the copy stands at (cx + 112.6, cy − 65).
  const float theta = static_cast<float>(k) * 6.28318f / 3.0f + angleA;
  return {cx + MulSin(orbitRadius, theta), cy + MulCos(orbitRadius, theta)};
}

// ---- drawing ----

int Boss_Vessa1::BodyFrame(bool& mirror) const {
  // Frames come in rows of three, cycled every n frames by (age / n) % 3. mirror is set only for
  // poses that face a direction of travel, and Draw keeps it only while vx is negative. Holding
  // poses switch rows on moveTime: in non-spell 1, below 25 it uses frames 0–2, changing every 10
  // frames, and after that frames 3–5.
  const int a = age;
  const bool holding = moveMode == kMoveHold;
  const int u = moveTime;
  mirror = false;
  switch (phase) {
    case kPhaseEntry: return 6 + (a / 5) % 3;
    case kPhaseTalk1: return 6 + (a / 10) % 3;
    case kPhaseMusic: return 3 + (a / 10) % 3;
    case kPhaseNonSpell1:
      if (holding) return u < 25 ? (a / 10) % 3 : 3 + (a / 7) % 3;
      mirror = true;
      return 6 + (a / 7) % 3;
    case kPhasePause4:
    case kPhasePause9:
    case kPhasePause12: return (a / 7) % 3;
    case kPhaseDeclare10:
    case kPhasePause7:
    case kPhaseDeclare11:
    case kPhaseDeclare12:
    case kPhasePause18: mirror = true; return 9 + (a / 14) % 3;
    // Card 10 counts the boss as still below a horizontal speed of 1.
    case kPhaseCard10: mirror = true; return std::fabs(vx) < 1.0f ? (a / 7) % 3 : 9 + (a / 7) % 3;
    case kPhaseNonSpell2:
    case kPhaseNonSpell3:
      if (holding) return 3 + (a / 7) % 3;
      mirror = true;
      return 6 + (a / 7) % 3;
    case kPhaseCard11:
      if (holding) return u < 70 ? (a / 10) % 3 : 3 + (a / 5) % 3;
      mirror = true;
      return 6 + (a / 5) % 3;
    case kPhaseCard12:
      if (holding) return 3 + (a / 5) % 3;
      mirror = true;
      return 6 + (a / 5) % 3;
    case kPhaseTransform:
    case kPhaseReveal: return 3 + (a / 8) % 3;
    case kPhasePause20:
    case kPhasePause23: return 12 + (a / 7) % 3;
    case kPhaseDeclare13: mirror = true; return 12 + (a / 14) % 3;
    case kPhaseCard13:
    case kPhaseCard14:
      if (holding) return 15 + (a / 5) % 3;
      mirror = true;
      return 6 + (a / 5) % 3;
    case kPhaseDeclare14: mirror = true; return 12 + (a / 8) % 3;
    case kPhaseDeclare16:
    case kPhaseCard16: return 15 + (a / 8) % 3;
    case kPhaseTalk15:
    case kPhaseSistersCome:
    case kPhaseJoin:
    case kPhaseDeclare15:
    case kPhaseCard15:
    case kPhaseTalk: return 12 + (a / 8) % 3;
    default: return 0;
  }
}

void Boss_Vessa1::Draw() {
  DrawStatus();
  // Drawing is offset 5 pixels from the field position; the body picture is centred by a further
  // 47.
  const int bx = TruncToInt(x) + 5;
  const int by = TruncToInt(y) + 5;
  const int t = phaseTimer;
  const float ft = static_cast<float>(t);
  bool mirror = false;
  const int frame = BodyFrame(mirror);
  mirror = mirror && vx < 0.0f;

  if (phase == kPhaseCard10 || phase == kPhaseCard11 || phase == kPhaseCard12 || phase == kPhaseCard13 ||
      phase == kPhaseCard14 || phase == kPhaseCard16) {
    const bool last = phase == kPhaseCard16;
    const int cx = TruncToInt(hudX) + 5;
    const int cy = TruncToInt(hudY) + 5;
    SetBlendMode(2, 191);
    // The aura grows by 0.002 per frame to a scale of 0.4, reached at t = 200 (0.0015 and 0.3 in
    // card 16), and turns steadily. The second layer fades in from t = 101 and reaches alpha 127
    // at t = 164.
    DrawImageRotated(cx, cy, last ? std::min(0.0015f * ft, 0.3f) : std::min(0.002f * ft, 0.4f), -0.02f * ft,
                     Image(img::kAuraFirst + 2), 1, 0);
    SetBlendMode(2, std::clamp(2 * t - 200, 0, 127));
    DrawImageRotated(cx, cy, last ? 0.6f : 0.8f, 0.003f * static_cast<float>(age), Image(img::kAuraFirst + 5), 1, 0);
    SetBlendMode(0, 255);
  }

  const bool bombing = phase == kPhaseCard16 && ShipBombing();
  const int body = Image(img::kSisterFirst + frame);
  auto drawBody = [&] {
    if (mirror) {
      DrawImageMirrored(bx - 47, by - 47, body, 1);
    } else {
      DrawImage(bx - 47, by - 47, body, 1);
    }
  };
  if (bombing) {
    SetBlendMode(2, 255);
    drawBody();
    SetBlendMode(0, 255);
  } else if (phase <= kPhaseCard12) {
    drawBody();
  } else if (phase <= kPhaseCharge) {
    SetBlendMode(0, 255);
    drawBody();
    const int glow = TruncToInt(-MulSin(127.0f, 3.14159f / 90.0f * static_cast<float>(age)));
    SetBlendMode(2, 127 + glow);
    drawBody();
    SetBlendMode(0, 255);
  }

  // The companion is shown up to the last talk and for the first 31 frames of card 16's
  // declaration, until its warp-out. It faces mirrored when it is right of the boss or level with
  // it.
  if (phase <= kPhaseTalk || (phase == kPhaseDeclare16 && t <= 31)) {
    const int cx = TruncToInt(companion.x - 11.0f);
    const int cy = TruncToInt(companion.y - 11.0f);
    if (companion.x >= x) {
      DrawImageMirrored(cx, cy, Image(img::kSisterSmallFirst), 1);
    } else {
      DrawImage(cx, cy, Image(img::kSisterSmallFirst), 1);
    }
  }

  for (Vessa_Sister* sister : {LeftSister(), RightSister()}) {
    if (sister != nullptr) sister->Draw();
  }

  if (phase == kPhaseCard16 || (phase == kPhaseCharge && t < 30)) {
    for (int k = 0; k < 3; ++k) {
      // The copies sit around the drawn body centre, less the 11 that centres the small picture,
      // and are shown through card 16 and the first 30 frames of the charge.
      const BossPoint at = CopyPosition(k, static_cast<float>(bx) - 11.0f, static_cast<float>(by) - 11.0f);
      DrawImage(TruncToInt(at.x), TruncToInt(at.y), Image(img::kSisterSmallFirst), 1);
    }
  }

  if (phase == kPhaseTransform) {
    // The field fades to black from t = 180.
    SetBlendMode(1, std::clamp(4 * t - 720, 0, 255));
    DrawRectangle(-5, -5, 365, 455, PackColour(0, 0, 0), 1);
    SetBlendMode(0, 255);
  }
}

namespace {

// The card a declaration phase declares, kNoCard elsewhere.
int DeclaredCard(int phase) {
  switch (phase) {
    case kPhaseDeclare10: return 10;
    case kPhaseDeclare11: return 11;
    case kPhaseDeclare12: return 12;
    case kPhaseDeclare13: return 13;
    case kPhaseDeclare14: return 14;
    case kPhaseDeclare15: return 15;
    case kPhaseDeclare16: return 16;
    default: return kNoCard;
  }
}

}  // namespace

void Boss_Vessa1::DrawCutIn() {
  const int card = DeclaredCard(phase);
  if (card == kNoCard) return;
  const int t = phaseTimer;
  // Fades in at 12 per frame (full by t = 22), holds, then fades out at 9 per frame from t = 62 to
  // zero at t = 90. The stretched backdrops use 40 % of this, and the portraits rise half a pixel
  // per frame from y = 120.
  const int alpha = std::max(0, std::min({12 * t, 255, 9 * (90 - t)}));
  const int faint = TruncToInt(0.4f * static_cast<float>(alpha));
  const int h = 120 - t / 2;
  const int vessa = Image(img::kCutInFirst + 1);
  const int quilla = Image(img::kCutInFirst + 2);
  const int pirella = Image(img::kCutInFirst + 3);
  // Cards 10–14 show Vessa alone, card 15 the two sisters, and card 16 all three with the sisters
  // mirrored.
  if (card <= 14) {
    SetBlendMode(1, faint);
    DrawImageStretched(10, -20, 460, 580, vessa, 1);
    SetBlendMode(1, alpha);
    DrawImage(125, h, vessa, 1);
  } else if (card == 15) {
    SetBlendMode(1, faint);
    DrawImageStretched(35, 80, 335, 480, quilla, 1);
    SetBlendMode(1, alpha);
    DrawImage(65, h, quilla, 1);
    SetBlendMode(1, faint);
    DrawImageStretched(135, 80, 435, 480, pirella, 1);
    SetBlendMode(1, alpha);
    DrawImage(165, h, pirella, 1);
  } else {
    SetBlendMode(1, faint);
    DrawImageStretched(325, 80, 25, 480, quilla, 1);
    DrawImageStretched(225, 80, -75, 480, pirella, 1);
    DrawImageStretched(135, 80, 435, 480, vessa, 1);
    SetBlendMode(1, alpha);
    DrawImageMirrored(-5, h, quilla, 1);
    DrawImageMirrored(-105, h, pirella, 1);
    DrawImage(165, h, vessa, 1);
  }
  SetBlendMode(0, 255);
  DrawSpellName(card, t);
}

void Boss_Vessa1::DrawSpellBackground() {
  if (DeclaredCard(phase) != kNoCard) {
    // During a declaration the timer drives the background's appearance; during a running card −1
    // is passed instead.
    DrawSpellBackgroundImage(phaseTimer);
  } else if (phase == kPhaseCard10 || phase == kPhaseCard11 || phase == kPhaseCard12 || phase == kPhaseCard13 ||
             phase == kPhaseCard14 || phase == kPhaseCard15 || phase == kPhaseCard16) {
    DrawSpellBackgroundImage(-1);
  }
}
