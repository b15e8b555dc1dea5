// Bosses: the shared base of every boss class (phases, attacks, spell cards,
// way-point moves, drops, the dying effects and the status display) and
// HitBox, the base of the hittable parts a boss carries.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "frame/task.h"
#include "stage/pools.h"

class MyShot;
class MyBomb;
class HitBox;

// Boss kinds.
constexpr std::int32_t kBossTessaly1 = 1;
constexpr std::int32_t kBossTessaly2 = 2;
constexpr std::int32_t kBossPirella = 3;
constexpr std::int32_t kBossQuilla = 4;
constexpr std::int32_t kBossZarovek1 = 5;
constexpr std::int32_t kBossZarovek2 = 6;
constexpr std::int32_t kBossVessa1 = 7;

// Spell-card results for Boss::EndSpellCard.
constexpr int kCardCaptured = 0;
constexpr int kCardFailed = 1;
constexpr int kCardTimedOut = 2;

// Way-point move modes.
constexpr std::int32_t kMoveLinear = 0;
constexpr std::int32_t kMoveDecelerate = 1;
constexpr std::int32_t kMoveHold = 2;

constexpr int kWaypoints = 11;
constexpr int kNoCard = -1;
constexpr int kLastCard = 16;

struct BossPoint {
  float x;
  float y;
};

// One attack of a boss's sequence: the card (kNoCard for a non-spell attack),
// its time limit, its life by difficulty and, for a card, the bonus bases of
// its three results.
struct BossAttack {
  int card;
  int seconds;
  int life[5];
  int capturedBase = 0;
  int failedBase = 0;
  int timedOutBase = 0;
};

class Boss : public Character {
 public:
  std::uint8_t attackRunning = 0;
  std::int32_t kind;
  std::int32_t phase = 0;
  std::int32_t lastPhase = 0;
  std::int32_t stars = 99;  // one less is drawn
  std::int32_t phaseTimer = 0;
  std::int32_t timeLimit = 0;  // frames
  std::int32_t hp = 0;
  std::int32_t maxHp = 0;
  std::uint8_t intangible = 1;  // shots pass through
  std::uint8_t noDamage = 1;    // shots hit but do nothing
  float hudX = 0.0f;            // smoothed position
  float hudY = 0.0f;
  std::int32_t spellId = kNoCard;
  std::int32_t attackCounter = 0;
  std::uint8_t waypointToggle = 0;
  std::uint8_t showStars = 0;
  BossPoint waypoints[kWaypoints] = {};
  std::int32_t moveTime = 0;
  std::int32_t moveFrames = 0;
  std::int32_t moveMode = kMoveHold;
  std::int32_t moveFrom = 0;
  std::int32_t waypointIndex = 0;  // target of the latest move: the current way-point
  std::uint8_t moving = 0;

  // Also ends every part this boss still owns, so none is stepped against a
  // boss that is gone.
  ~Boss() override;

  bool IsAlive() override;
  virtual void DrawCutIn() = 0;
  virtual void DrawSpellBackground() = 0;

  // 0 miss, 1 hit and the shot is used up, 2 hit and the shot stays (beam).
  int HitTestShot(const MyShot* shot);
  // Applies the bomb's damage of this frame; true when the life is gone.
  bool HitTestBomb(const MyBomb* bomb);
  void TakeShotDamage(int shotKind, int shotAge);

  // Starts the attack of the next phase; card kNoCard for a non-spell attack.
  void StartAttack(int seconds, int life, int card);
  void EndAttack();
  // Settles a spell card (kCardCaptured, kCardFailed, kCardTimedOut), then EndAttack.
  void EndSpellCard(int result, int baseBonus, int card);
  // The bonus a card ended now would pay.
  int SpellBonus(int baseBonus) const;

  void MoveTo(int index, int frames, int mode);
  void UpdateMove();
  // 0: power or point, 1: bomb, 2: extra life at the centre, small items around.
  void DropItems(int kind);
  void ChargeEffect();
  void DeathEffect(int frame);
  void FireShot(float speed, float angle, int graphic);

  // Status display.
  void DrawStatus() const;
  // frame: the declaration's timer (1..90), or -1 while the card runs.
  void DrawSpellName(int card, int frame) const;
  void DrawSpellBackgroundImage(int frame) const;

  // Sound effects by their se:: index, at the configured effect level; none
  // while the effect level is 0.
  static void PlaySe(int effect);
  static void PlaySeUnlessPlaying(int effect);

 protected:
  // Registers the new boss as the play scene's current boss.
  explicit Boss(std::int32_t bossKind);

  // Building blocks of the phase scripts.
  //
  // StartAttack with the life of the current difficulty.
  void StartAttack(const BossAttack& attack);
  // The running attack has lost its life or run out of time.
  bool AttackOver() const { return hp < 0 || phaseTimer > timeLimit; }
  // Settles a card whose attack is over: Crash1 and captured or failed when
  // the life ran out (by the ship's capture flag), else timed out.
  void SettleCard(const BossAttack& attack);
  // The life bar a boss shares with the parts that take hits for it; called
  // first in every Act. `snapshot` is the boss's life snapshot, set to `hp`
  // after each StartAttack. The bar falls by the largest of the boss's own
  // damage and each part's damage of the frame, not by their sum. Null parts
  // are skipped.
  void ShareLife(std::int32_t& snapshot, std::initializer_list<const HitBox*> parts);
  // Next phase with the timer, attack counter and way-point move reset.
  void NextPhase();
  // Ends a non-spell attack: stops, Crash1 when the life ran out, a clearing
  // wave (type 4, and type 5 when asked), drop 0, EndAttack.
  void EndNonSpell(bool secondWave = false);
  // Next phase on a 90-frame glide toward (targetX, targetY), with Spell_Assert:
  // the lead-in to a card's declaration.
  void GlideToCard(float targetX, float targetY);
  // A walk round way-points 0..3: 0 is the current position, 1..3 the given
  // points; it starts at 0 with a hold.
  void StartWalkRound(BossPoint first, BossPoint second, BossPoint third);
  // One frame of that walk: a hold of holdFrames at the current way-point,
  // then a decelerating glide of glideFrames to the next of 0..count-1, in turn.
  void WalkRound(int glideFrames, int holdFrames, int count = 4);
  // One frame of a chase over way-points 0..6: a decelerating 70-frame glide
  // one way-point toward the ship's side (right from 0), then a hold, in turn.
  void ChaseShip(int holdFrames);
  // Way-point `fixed` becomes the current position and the current way-point;
  // every other of 0..count-1 lies at (x0 + step·i + 10·r, y0 + spread·r),
  // r drawn anew, x before y.
  void ScatterWaypoints(int fixed, int count, float x0, float step, float y0, float spread);
  // One plain bullet (pattern 0) from (fromX, fromY).
  static void FireShotFrom(float fromX, float fromY, float speed, float angle, int graphic);
  // A screen-clearing wave of the given type at the field's centre.
  static void ClearingWave(int type, int duration);
  static float ShipX();
  static float ShipY();
  static bool CaptureOk();
  // The particle pool has a node to give.
  static bool ParticleRoom();
  static bool TalkActive();
  // Starts the next conversation of the stage's dialogue.
  static void StartTalk();
  // Starts a music slot, unless the music level is 0 (the loop point is set either way).
  static void StartBossMusic(int slot);

  // Clears the scene's current boss and boss-present flag as this boss leaves.
  void Unregister();
};

// Base of the hittable boss parts. The owner is held by handle: a part never
// reaches a boss that is gone.
class HitBox : public Character {
 public:
  std::int32_t hp = 0;
  std::int32_t kind = 0;             // part kind: 1, 2 hands; 5, 6 sisters
  std::int32_t damageThisFrame = 0;  // since the last IsAlive; the owner reads it
  std::uint8_t noDamage = 0;
  std::uint8_t intangible = 0;
  std::uint8_t destroyable = 0;
  std::int32_t ownerPhase = 0;
  std::int32_t partTimer = 0;

  ~HitBox() override = default;

  // Clears the owner's pointer to this part.
  virtual void Detach() = 0;

  // The owning boss, or nullptr once it is gone.
  Boss* Owner() const;
  TaskHandle OwnerHandle() const { return owner_; }

  // Hit tests of the collision passes.
  static int HitTestShot(HitBox* part, const MyShot* shot);
  static bool TakeShotDamage(HitBox* part, int shotKind, int shotAge);

 protected:
  HitBox(float x0, float y0, Boss* owner);

 private:
  TaskHandle owner_ = kNoTask;
};

// Sets a boss's or a part's velocity to cover the way to (targetX, targetY)
// in `frames` equal steps: ((targetX - x)/frames, (targetY - y)/frames).
inline void GlideToward(Character& mover, float targetX, float targetY, float frames) {
  mover.vx = (targetX - mover.x) / frames;
  mover.vy = (targetY - mover.y) / frames;
}

// The play scene's part pool, or nullptr when no scene exists.
TaskPool* HitBoxPool();
