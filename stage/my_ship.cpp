/*
 * Runs the player's ship each frame. Act reads the play scene's stick and buttons, turns them into
 * a move through StickVelocity, and then calls Fire. Fire may launch an ex-shot through
 * DecideExShot before the character's normal volley, and StartBomb runs when a bomb is pressed.
 * IsAlive advances the state timer through Normal, Bombing, AfterBomb, Dying, Respawning and Out,
 * and Miss enters Dying and releases a clearing wave. Bombs are MyBomb nodes whose owner points
 * back at the ship, and homing shots read the nearest target kept by ConsiderTarget, which Act
 * resets at the start of each frame.
 */
#include "stage/my_ship.h"

#include <algorithm>
#include <cstdlib>

#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/information.h"
#include "stage/input_log.h"
#include "stage/my_bomb.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "stage/talk.h"

namespace {

using namespace log_bit;

constexpr float kPi = 3.14159f;
constexpr float kRespawnX = 180.0f;
constexpr float kRespawnY = 400.0f;

constexpr int kKestra = 0;
constexpr int kSabel = 1;

// Frames of each timed state.
constexpr std::int32_t kRespawnFrames = 120;
constexpr std::int32_t kAfterBombFrames = 60;
constexpr std::int32_t kDyingFrames = 90;
constexpr std::int32_t kTeleportFrame = 45;  // the dying ship jumps to its respawn point here
constexpr std::int32_t kRePressFrames = 18;
constexpr std::int32_t kMaxHoldFrames = 8;

// State groups.
constexpr std::int32_t kDyingOrOut = 0x60;
constexpr std::int32_t kNoBombStates = 0x68;  // Bombing, Dying, Out

bool Has(std::uint8_t bits, std::uint8_t mask) { return (bits & mask) != 0; }
bool StateIn(ShipState s, std::int32_t mask) { return (static_cast<std::int32_t>(s) & mask) != 0; }

void Play(int effect) { PlaySoundEffect(g_soundTable.se[effect], true, false); }

// Any other character gets speed 0, so the stick cannot move the ship.
float FullSpeed(int character) {
  return character == kKestra ? 5.4f : character == kSabel ? 4.4f : 0.0f;
}
// The absolute vx above which Draw picks a leaning picture; every character except Kestra uses
// 2.2.
float TiltThreshold(int character) { return character == kKestra ? 2.7f : 2.2f; }
// Frames the character's bomb lasts: the bomb ends the Bombing state after them.
std::int32_t BombLength(int character) { return character == kKestra ? 240 : 180; }

// One stick axis, centred (-127..127), to a speed along it.
float AxisSpeed(int a, float s) {
  const int m = std::abs(a);
  // The dead zone includes 30, and the linear part meets full speed at 100. With s = 5.4, a = 65
  // gives 35 * 5.4 / 70 = 2.7.
  if (m <= 30) return 0.0f;
  const float sign = a < 0 ? -1.0f : 1.0f;
  if (m > 100) return sign * s;
  // Float arithmetic, left to right: sign * (|a| - 30) * s / 70, each step
  // rounded to float (not an integer quotient).
  return sign * static_cast<float>(m - 30) * s / 70.0f;
}

// A shot of `kind` from (x, y) heading `angle` at `speed`, when the pool has a node.
void FireShot(std::int32_t kind, float x, float y, float angle, float speed) {
  new (CurrentStage->myShotPool) MyShot(kind, x, y, Sinf(angle) * speed, Cosf(angle) * speed);
}

}  // namespace

ExShotTrigger DecideExShot(int method, bool shotWithSlow, int window, bool lastFireWithShot,
                           std::uint8_t held, std::uint8_t pressed) {
  // With the window closed, method 0 never fires, and methods 1 and 2 fire on a press of the ex
  // button. Method 1 keeps using the ex button while the window is open. FireAndGoOn lets the
  // frame's normal volley follow.
  if (method == 1 || window == 0) {
    return (method != 0 && Has(pressed, kExShot)) ? ExShotTrigger::FireAndGoOn : ExShotTrigger::None;
  }
  bool fire;
  if (shotWithSlow) {
    // When slow also fires, the ex-shot needs a re-press of whichever of the two buttons fired
    // last.
    fire = (Has(pressed, kShot) && lastFireWithShot) || (Has(pressed, kSlow) && !lastFireWithShot);
  } else {
    // Otherwise shot must be re-pressed. After a shot-fired volley, slow must not be pressed this
    // frame; after Kestra's beam (lastFireWithShot 0), slow must be held.
    fire = Has(pressed, kShot) &&
           ((lastFireWithShot && !Has(pressed, kSlow)) || (!lastFireWithShot && Has(held, kSlow)));
  }
  return fire ? ExShotTrigger::FireAndStop : ExShotTrigger::None;
}

ShipVelocity StickVelocity(float x, float y, int analogX, int analogY, bool slow, float s,
                           float speedFactor) {
  float vx = AxisSpeed(analogX - 127, s);
  float vy = AxisSpeed(analogY - 127, s);
  const float length = GetLength(vx, vy);
  // Diagonals are cut to the full speed. Both axes full at 5.4 give a length of about 7.64, scaled
  // to about (3.82, 3.82).
  if (length > s) {
    const float k = s / length;
    vx = vx * k;
    vy = vy * k;
  }
  if (slow) {
    vx = vx * 0.5f;
    vy = vy * 0.5f;
  }
  vx = vx * speedFactor;
  vy = vy * speedFactor;
  // The move is shortened so the ship lands exactly on the edge it would cross.
  if (x + vx < 7.0f) vx = 7.0f - x;
  if (y + vy < 7.0f) vy = 7.0f - y;
  if (x + vx > 353.0f) vx = 353.0f - x;
  if (y + vy > 443.0f) vy = 443.0f - y;
  return {vx, vy};
}

MyShip::MyShip(float x0, float y0) : Character(x0, y0) {}

Character* MyShip::Target() const { return target.Get<Character>(); }

void MyShip::Act() {
  Scene_Stage* stage = CurrentStage;
  // Candidates passed to ConsiderTarget before this reset in a frame are lost.
  target = TaskRef{};
  targetDistance = 999.0f;
  // This frame's velocity; vx and vy keep the last frame's until the end, and
  // the ex-shot reads them.
  float moveX = 0.0f;
  float moveY = 0.0f;
  // Dying and Out ignore input. On frame 45 of Dying, the move carries the ship straight to (180,
  // 400).
  if (StateIn(state, kDyingOrOut)) {
    if (state == ShipState::Dying && stateTimer == kTeleportFrame) {
      moveX = kRespawnX - x;
      moveY = kRespawnY - y;
    }
  } else {
    const bool slow = Has(stage->buttons, kSlow);
    if (slow) g_gameStatus.stageSlowed = 1;
    const ShipVelocity v = StickVelocity(x, y, stage->analogX, stage->analogY, slow,
                                         FullSpeed(g_gameStatus.character), speedFactor);
    moveX = v.vx;
    moveY = v.vy;
    // During talk the ship still moves, but it neither fires nor bombs.
    if (!stage->talk.active) {
      Fire();
      // A bomb can start only from Normal, Respawning or AfterBomb.
      if (!StateIn(state, kNoBombStates) && Has(stage->pressed, kBomb) && g_gameStatus.bombs > 0) {
        g_gameStatus.bombs -= 1;
        StartBomb();
      }
    }
  }
  vx = moveX;
  vy = moveY;
  // A slow field has to lower the factor again before every Act.
  speedFactor = 1.0f;
}

void MyShip::Fire() {
  Scene_Stage* stage = CurrentStage;
  // The window counts down even on frames in which Tally stops all firing.
  rePressWindow = std::max(rePressWindow - 1, 0);
  if (stage->state == StageState::Tally) return;

  const std::uint8_t held = stage->buttons;
  const std::uint8_t pressed = stage->pressed;
  const bool shotWithSlow = stage->shotWithSlow != 0;
  // ExShot empties the gauge, so the trigger can fire only once per filling.
  if (stage->exGauge >= kExGaugeFull) {
    const ExShotTrigger trigger = DecideExShot(stage->exShotMethod, shotWithSlow, rePressWindow,
                                               lastFireWithShot != 0, held, pressed);
    if (trigger != ExShotTrigger::None) ExShot();
    // FireAndStop returns before holdFrames and cooldown are touched.
    if (trigger == ExShotTrigger::FireAndStop) return;
  }

  const int character = g_gameStatus.character;
  const bool shot = Has(held, kShot);
  const bool slow = Has(held, kSlow);
  // With shotWithSlow set, holding slow alone also fires the beam. The beam fires every frame and
  // bypasses cooldown and holdFrames.
  if (character == kKestra && slow && (shotWithSlow || shot)) {
    // The beam stands where the ship is before this frame's move.
    g_gameStatus.stageFired = 1;
    MyShot::InitBeam(x, y, this, age);
    rePressWindow = kRePressFrames;
    lastFireWithShot = 0;
    return;
  }

  // holdFrames rises while firing is held and falls by one per frame afterwards. From the cap of
  // 8, volleys stay allowed for 7 frames after release.
  if (shot || (shotWithSlow && slow)) {
    holdFrames += 1;
    rePressWindow = kRePressFrames;
    lastFireWithShot = shot ? 1 : 0;
  } else if (holdFrames > 0) {
    holdFrames -= 1;
  }
  holdFrames = std::min(holdFrames, kMaxHoldFrames);

  // Cooldown falls before the test, so adding 4 to a cooldown of 0 lets the next volley fire 4
  // frames later.
  if (cooldown > 0) cooldown -= 1;
  if (holdFrames == 0 || cooldown > 0) return;
  if (character != kKestra && character != kSabel) return;
  g_gameStatus.stageFired = 1;
  if (character == kKestra) {
    Play(se::kShot1);
    // Four shots with k = -3, -1, 1, 3 lean 0.21 and 0.07 radians to each side.
    for (int k = -3; k <= 3; k += 2) FireShot(shot_kind::kStraight, x, y, kPi + 0.07f * k, 24.0f);
    cooldown += 4;
  } else if (!slow) {
    Play(se::kShot2);
    // Five shots leave at speeds 9.5, 11, 12.5, 14 and 15.5.
    for (int k = 0; k <= 4; ++k) {
      // Drawn before the node is taken, so a full pool keeps the sequence.
      const int draw = RandomUpTo(100);
      // A float quotient (as GetRandSigned): 101 spreads from -1 to 1, not -1, 0, 1.
      const float r = static_cast<float>(draw - 50) / 50.0f * 0.0942477f;
      FireShot(shot_kind::kSpread, x, y, kPi + r, 1.5f * k + 9.5f);
    }
    cooldown += 12;
  } else {
    Play(se::kShot1);
    for (int k = -1; k <= 1; k += 2) {
      // Two needles start 18 to each side of the ship and drift outward by 0.1 while climbing at
      // 20.
      new (stage->myShotPool) MyShot(shot_kind::kNeedle, x + 18.0f * k, y, 0.1f * k, -20.0f);
    }
    // The guided shots come only on firing frames whose age is a multiple of 9. Param 1 marks the
    // right-hand pair, which spins the other way when drawn.
    if (age % 9 == 0) {
      for (int k = -3; k <= 3; k += 2) {
        const float a = kPi + 0.3f * k;
        MyShot::InitGuided(shot_kind::kGuided, x, y, 3.0f * Sinf(a), 3.0f * Cosf(a), this,
                           k > 0 ? 1 : 0);
      }
    }
    cooldown += 5;
  }
}

void MyShip::StartBomb() {
  Scene_Stage* stage = CurrentStage;
  const int character = g_gameStatus.character;
  state = ShipState::Bombing;
  // The bomb counts its own duration, so the Bombing timer starts again from 0.
  stateTimer = 0;
  captureOk = 0;
  CountUp(g_gameStatus.stageBombsUsed);
  // The bomb ends Bombing; without one (a full pool, an unknown character)
  // the ship counts the bomb's length itself, the same frames either way.
  ownBombLength = BombLength(character);
  // An unknown character still enters Bombing and spends the bomb, but gets no bomb, sound or
  // notice.
  if (character != kKestra && character != kSabel) return;
  Play(character == kKestra ? se::kKsp : se::kSsp);
  const std::int32_t type = character == kKestra ? bomb_type::kKestraBomb : bomb_type::kSabelBomb;
  if (MyBomb* bomb = new (stage->myBombPool) MyBomb(type, x, y, 0)) {
    bomb->owner = TaskRef::To(this);
    // A zero here leaves the end of Bombing to the bomb that now follows the ship.
    ownBombLength = 0;
  }
  new (stage->informationPool)
      Information(character == kKestra ? notice::BombKestra : notice::BombSabel, 0);
}

void MyShip::ExShot() {
  Scene_Stage* stage = CurrentStage;
  // The gauge is spent even when the character is neither Kestra nor Sabel.
  stage->exGauge = kExGaugeSpent;
  const int character = g_gameStatus.character;
  if (character == kKestra) {
    Play(se::kKestra_ExCharge);
    // No owner is set on Kestra's ex bomb.
    new (stage->myBombPool) MyBomb(bomb_type::kKestraEx, x, y, 0);
  } else if (character == kSabel) {
    // The focus point mirrors the ship while slow is held; vy is the last
    // frame's move, since this frame's is stored after firing.
    const float focusX = Has(stage->buttons, kSlow) ? 360.0f - x : x;
    // Example: a last move with vy = -2.7 gives focusY = 90 - 40.5 = 49.5.
    const float focusY = 90.0f + 15.0f * vy;
    Particle* focus = Particle::InitAt(52, focusX, focusY, 0, nullptr);
    for (int k = 0; k < 8; ++k) {
      // 0.7853975 is kPi / 4, so the eight shots leave at 22.5, 67.5, 112.5 degrees and so on.
      const float a = (k + 0.5f) * 0.7853975f;
      MyShot* orbit = new (stage->myShotPool)
          MyShot(shot_kind::kOrbit, x, y, Sinf(a) * 4.0f, Cosf(a) * 4.0f);
      // A full pool skips only that shot, and the others keep their numbers k.
      if (!orbit) continue;
      orbit->homeOn = TaskRef::To(focus);
      orbit->param = k;
    }
    if (MyBomb* bomb = new (stage->myBombPool) MyBomb(bomb_type::kSabelEx, x, y, 100)) {
      bomb->owner = TaskRef::To(this);
    }
  }
}

void MyShip::Miss() {
  Scene_Stage* stage = CurrentStage;
  for (std::int32_t kind = 22; kind <= 25; ++kind) Particle::InitAt(kind, x, y, 0, nullptr);
  Play(se::kMiss);
  // With a duration of 120, the wave radius reaches trunc(120 * 630 / 120) + 1 = 631 at age 120.
  if (MyBomb* wave = new (stage->myBombPool) MyBomb(bomb_type::kWave, x, y, 120)) {
    wave->owner = TaskRef::To(this);
  }
  state = ShipState::Dying;
  stateTimer = 0;
  CountUp(g_gameStatus.stageMisses);
  // The bombs in stock at the moment of the miss are added to the stage's tally.
  CountUp(g_gameStatus.stageBombsAtMisses, g_gameStatus.bombs);
  captureOk = 0;
}

bool MyShip::IsAlive() {
  // The timer rises before every check, so Respawning ends on the 120th update after it begins.
  stateTimer += 1;
  StepExGauge();
  switch (state) {
    case ShipState::Respawning:
      if (stateTimer >= kRespawnFrames) {
        state = ShipState::Normal;
        stateTimer = 0;
      }
      break;
    case ShipState::AfterBomb:
      if (stateTimer >= kAfterBombFrames) {
        state = ShipState::Normal;
        stateTimer = 0;
      }
      break;
    case ShipState::Bombing:
      // Only without a bomb: the bomb's last update, later in this same
      // frame, would do the same.
      if (ownBombLength > 0 && stateTimer > ownBombLength) {
        state = ShipState::AfterBomb;
        stateTimer = 0;
        ownBombLength = 0;
      }
      break;
    case ShipState::Dying:
      if (stateTimer >= kDyingFrames) {
        // The last life is not spent. With one life left, the ship goes Out instead.
        if (g_gameStatus.lives > 1) {
          x = kRespawnX;
          y = kRespawnY;
          g_gameStatus.lives -= 1;
          // Bombs come back to at least 3, and a larger stock is kept.
          g_gameStatus.bombs = std::max<std::uint16_t>(g_gameStatus.bombs, 3);
          stateTimer = 0;
          state = ShipState::Respawning;
        } else {
          state = ShipState::Out;
          CurrentStage->OnPlayerOutOfLives();
          stateTimer = 0;
        }
      }
      break;
    default:
      break;
  }
  return true;
}

void MyShip::ConsiderTarget(Character* candidate) {
  if (!candidate) return;
  const float d = GetDistance(x, y, candidate->x, candidate->y);
  // Strictly nearer only, so the earlier of two equally distant candidates stays.
  if (d < targetDistance) {
    target = TaskRef::To(candidate);
    targetDistance = d;
  }
}

void MyShip::Draw() {
  const int character = g_gameStatus.character;
  if (character != kKestra && character != kSabel) return;
  switch (state) {
    case ShipState::Normal:
    case ShipState::Bombing:
    case ShipState::AfterBomb:
      break;
    case ShipState::Respawning:
      // The ship is drawn only on ages whose (age / 2) is odd, such as 2, 3, 6 and 7, which makes
      // it blink.
      if ((age / 2) % 2 != 1) return;
      break;
    default:
      return;
  }
  const int frame = (age / 7) % 3;
  const float tilt = TiltThreshold(character);
  const int column = vx < -tilt ? 0 : vx > tilt ? 2 : 1;
  // Three columns per animation frame and nine pictures per character. Sabel, frame 2, column 2
  // gives kShipFirst + 3 * 5 + 2 = kShipFirst + 17.
  const int image = img::kShipFirst + 3 * (frame + 3 * character) + column;
  DrawImage(TruncToInt(x) - 26, TruncToInt(y) - 26, g_imageTable[image], 1);
}

void MyShip::DrawHitPoint() {
  if (StateIn(state, kDyingOrOut)) return;
  // Shown on the frames the blinking ship is not.
  if (state == ShipState::Respawning && (age / 2) % 2 == 1) return;
  const int sx = TruncToInt(x) + 5;
  const int sy = TruncToInt(y) + 5;
  SetBlendMode(2, 63);
  DrawImageRotated(sx, sy, 2.0, 0.0, g_imageTable[img::kSparkFirst], 1, 0);
  SetBlendMode(0, 255);
  // The dot turns bright while an ex-shot is ready.
  const int dot = CurrentStage->exGauge >= kExGaugeFull ? 10 : 9;
  DrawImage(sx - 15, sy - 15, g_imageTable[img::kSparkFirst + dot], 1);
}
