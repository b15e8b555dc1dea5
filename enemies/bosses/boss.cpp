/*
 * Base for bosses. It registers itself with CurrentStage, tests and applies hits from player shots
 * and bombs, and runs spell cards from start to end, including records, the bonus and the
 * on-screen notice. It also moves between waypoints and drops items. StartAttack, EndAttack and
 * NextPhase each advance phase, and IsAlive turns false once phase passes lastPhase. MoveTo sets a
 * target, and UpdateMove then sets vx and vy every frame until moveFrames have passed. HitBox
 * parts point to their boss by handle and are deleted with it.
 */
#include "enemies/bosses/boss.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/item.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

constexpr float kPi = 3.14159f;

// The record counter of a card for the current character and difficulty, or
// -1 for a number that is no card.
int CardCounterIndex(int card) {
  if (card < 0 || card > kLastCard) return -1;
  const int index = SpellData::CounterIndex(card, g_gameStatus.character, g_gameStatus.difficulty);
  return index >= 0 && index < static_cast<int>(SpellData::kCount) ? index : -1;
}

// Hit radius: 120 for Zarovek1, 90 for Zarovek2 and 64 for every other kind.
float BossRadius(int kind) {
  switch (kind) {
    case kBossZarovek1: return 120.0f;
    case kBossZarovek2: return 90.0f;
    default: return 64.0f;
  }
}

float Distance(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  return Sqrtf(dx * dx + dy * dy);
}

// Immune only while the ship is bombing and the boss is Zarovek1 in phase 18 or Vessa1 in phase
// 32; with no ship there is no immunity.
bool ImmuneWhileBombing(const Boss& boss) {
  const MyShip* ship = CurrentStage->ship;
  if (ship == nullptr || ship->state != ShipState::Bombing) return false;
  return (boss.kind == kBossZarovek1 && boss.phase == 18) || (boss.kind == kBossVessa1 && boss.phase == 32);
}

// Kinds with the charge and death effects.
bool HasDyingEffects(int kind) {
  return kind == kBossTessaly2 || kind == kBossZarovek1 || kind == kBossZarovek2 || kind == kBossVessa1;
}

void MakeBomb(int type, float x, float y, int duration) {
  new (CurrentStage->myBombPool) MyBomb(type, x, y, duration);
}

}  // namespace

// CurrentStage is dereferenced unchecked, so a stage must exist before any boss is built.
Boss::Boss(std::int32_t bossKind) : Character(0.0f, 0.0f), kind(bossKind) {
  CurrentStage->boss = this;
  CurrentStage->bossPresent = 1;
}

Boss::~Boss() {
  // Parts never outlive their boss.
  const TaskHandle self = HandleOf(this);
  for (HitBox* part : LiveTasks<HitBox>(HitBoxPool())) {
    if (part->OwnerHandle() == self) delete part;
  }
  // The stage's pointer is cleared only if it still names this boss; bossPresent is left as it is,
  // and only Unregister clears it.
  if (CurrentStage != nullptr && CurrentStage->boss == this) CurrentStage->boss = nullptr;
}

// PlaySe and PlaySeUnlessPlaying differ only in the second flag they pass, and both stay silent
// when sound effects are off in the config.
void Boss::PlaySe(int effect) {
  if (g_config.se == 0) return;
  PlaySoundEffect(g_soundTable.se[effect], true, false);
}

void Boss::PlaySeUnlessPlaying(int effect) {
  if (g_config.se == 0) return;
  PlaySoundEffect(g_soundTable.se[effect], false, false);
}

void Boss::Unregister() {
  CurrentStage->boss = nullptr;
  CurrentStage->bossPresent = 0;
}

bool Boss::IsAlive() {
  // The HUD position closes 10% of the gap each frame; with hudX 0 and x 100 it goes 10, 19, 27.1
  // and on.
  hudX += (x - hudX) * 0.1f;
  hudY += (y - hudY) * 0.1f;
  if (attackRunning) {
    // The tick of the last ten seconds.
    const int left = timeLimit - phaseTimer;
    if (left >= 1 && left <= 600 && left % 60 == 0) PlaySe(se::kOK);
  }
  return phase <= lastPhase;
}

// Returns 0 for a miss, 1 for a hit within reach of the shot's centre, and 2 for a beam whose
// column covers the boss. For example, a straight shot against radius 64 reaches 88.
int Boss::HitTestShot(const MyShot* shot) {
  if (intangible || ImmuneWhileBombing(*this)) return 0;
  const float radius = BossRadius(kind);
  float reach = 0.0f;
  switch (shot->kind) {
    case shot_kind::kStraight: reach = radius + 24.0f; break;
    case shot_kind::kSpread:
    case shot_kind::kNeedle: reach = radius + 13.0f; break;
    case shot_kind::kGuided:
    case shot_kind::kReflected: reach = radius + 40.0f; break;
    case shot_kind::kBeam: {
      const float side = radius + 24.0f;
      if (!(y < shot->y + 16.0f && shot->x - side < x && x < shot->x + side)) return 0;
      // The boss's horizontal offset from the beam, clamped to -24..24, goes to the spark
      // particle.
      const int n = std::clamp(TruncToInt(x - shot->x), -24, 24);
      Particle::InitTimed(18, shot->x, y, age, n, 0.0f, 0.0f);
      return 2;
    }
    default: return 0;
  }
  if (!(Distance(x, y, shot->x, shot->y) < reach)) return 0;
  Particle::InitAt(17, (x + shot->x) * 0.5f, (y + shot->y) * 0.5f, 0, nullptr);
  return 1;
}

void Boss::TakeShotDamage(int shotKind, int shotAge) {
  const float p = static_cast<float>(g_gameStatus.power);
  const float a = static_cast<float>(shotAge);
  int damage = 0;
  switch (shotKind) {
    // Power 128 at age 8 gives 18 + 6 - 2 = 22 damage and (22/10)*100 = 200 points.
    case shot_kind::kStraight: damage = TruncToInt(static_cast<float>(18 + TruncToInt(0.05f * p)) - 0.25f * a); break;
    case shot_kind::kBeam: damage = TruncToInt(1.5f * static_cast<float>(12 + TruncToInt(0.03f * p))); break;
    case shot_kind::kSpread: damage = TruncToInt(static_cast<float>(40 + TruncToInt(0.11f * p)) - 0.1f * a); break;
    case shot_kind::kNeedle: damage = TruncToInt(static_cast<float>(26 + TruncToInt(0.035f * p)) - 0.12f * a); break;
    case shot_kind::kGuided: damage = TruncToInt(static_cast<float>(80 + TruncToInt(0.14f * p)) - 0.3f * a); break;
    case shot_kind::kReflected: {
      const int b = TruncToInt(0.4f * (static_cast<float>(24 + TruncToInt(0.06f * p)) - 0.18f * a));
      static constexpr float kShare[5] = {1.0f, 0.8f, 0.4f, 0.2f, 0.1f};
      const int d = DifficultyIndex();
      damage = d == 0 ? b : TruncToInt(kShare[d] * static_cast<float>(b));
      break;
    }
    default: break;
  }
  // Negative damage takes no hp. Its score is also skipped once it reaches -10 or below, since
  // -15/10*100 gives -100.
  hp -= std::max(damage, 0);
  const int score = (damage / 10) * 100;
  if (score >= 0) AddScore(score);
}

bool Boss::HitTestBomb(const MyBomb* bomb) {
  if (ImmuneWhileBombing(*this)) return false;
  const float dx = x - bomb->x;
  int n = 0;
  // Type 0 takes 15 when the boss is above a parabola around the bomb. Type 1 works after bomb age
  // 35 and falls off with distance. Types 2 and 3 take up to 6 within 192 and up to 15 within 160;
  // type 3 at distance 80 takes 10.
  switch (bomb->type) {
    case 0:
      if (y < bomb->y - 0.014f * dx * dx) hp -= 15;
      break;
    case 1:
      if (bomb->age > 35 && y < bomb->y) {
        n = 50 - TruncToInt(0.5f * std::fabs(dx)) - TruncToInt(0.1f * (bomb->y - y));
      }
      break;
    case 2: {
      const float d = Distance(x, y, bomb->x, bomb->y);
      n = TruncToInt(std::min(6.0f, std::max(0.0f, (192.0f - d) * 7.5f / 192.0f)));
      break;
    }
    case 3: {
      const float d = Distance(x, y, bomb->x, bomb->y);
      n = TruncToInt(std::min(15.0f, std::max(0.0f, (160.0f - d) * 20.0f / 160.0f)));
      break;
    }
    default: break;
  }
  hp -= std::max(n, 0);
  return hp <= 0;
}

void Boss::StartAttack(int seconds, int life, int card) {
  // Frame limit = seconds*60, and phase advances by one.
  maxHp = hp = life;
  timeLimit = seconds * 60;
  phase += 1;
  intangible = noDamage = 0;
  attackCounter = 0;
  attackRunning = 1;
  moving = 0;
  moveTime = 0;
  phaseTimer = 0;
  if (CurrentStage->ship != nullptr) CurrentStage->ship->captureOk = 1;
  spellId = card;
  if (card != kNoCard) {
    const int index = CardCounterIndex(card);
    // An attempt is recorded only outside replays and only for a valid counter index.
    if (index >= 0 && g_gameStatus.playMode != kPlayReplay) SpellData::CountOne(g_spellData.attempts[index]);
    CurrentStage->spellCardActive = 1;
  }
  showStars = 1;
}

void Boss::EndAttack() {
  stars -= 1;
  attackRunning = 0;
  // Each end of an attack releases a type-4 clearing bomb at (180, 225) for 30 frames.
  MakeBomb(4, 180.0f, 225.0f, 30);
  phase += 1;
  phaseTimer = 0;
  attackCounter = 0;
  moving = 0;
  moveTime = 0;
}

int Boss::SpellBonus(int baseBonus) const {
  // Every step rounds to single precision, as the game's arithmetic does.
  const float left = static_cast<float>(timeLimit - phaseTimer);
  const float factor = left * 0.0005f + 0.5f;
  const int bonus = TruncToInt(static_cast<float>(baseBonus) * factor);
  // For example, 2000 frames left gives factor 1.5, so a base of 1,000,000 pays 1,500,000; the
  // result is rounded down to hundreds.
  return (bonus / 100) * 100;
}

void Boss::EndSpellCard(int result, int baseBonus, int card) {
  const int bonus = SpellBonus(baseBonus);
  const int shown = std::min(bonus, 99999999);
  // Counted for every result, unknown ones included, which get no notice.
  CountUp(g_gameStatus.stageCardsEnded);
  const int index = g_gameStatus.playMode != kPlayReplay ? CardCounterIndex(card) : -1;
  int notice = 0;
  switch (result) {
    case kCardCaptured:
      CountUp(g_gameStatus.stageCardsCaptured);
      if (index >= 0) SpellData::CountOne(g_spellData.captures[index]);
      notice = 2;
      break;
    case kCardFailed: notice = 3; break;
    case kCardTimedOut:
      CountUp(g_gameStatus.stageCardsTimedOut);
      notice = 4;
      break;
    default: break;
  }
  if (notice != 0) new (CurrentStage->informationPool) Information(notice, shown);
  // The bonus is paid for any result, each with the base its caller passes.
  if (bonus >= 0) AddScore(bonus);
  CurrentStage->spellCardActive = 0;
  EndAttack();
}

void Boss::MoveTo(int index, int frames, int mode) {
  // The boss first snaps to the waypoint it was heading for, so every move starts exactly from a
  // waypoint.
  x = waypoints[waypointIndex].x;
  y = waypoints[waypointIndex].y;
  moveFrom = waypointIndex;
  waypointIndex = index;
  moveFrames = frames;
  moveTime = 0;
  moveMode = mode;
  moving = 1;
}

void Boss::UpdateMove() {
  if (!moving) return;
  const BossPoint a = waypoints[moveFrom];
  const BossPoint b = waypoints[waypointIndex];
  const float t = static_cast<float>(moveFrames);
  const float u = static_cast<float>(moveTime);
  switch (moveMode) {
    case kMoveLinear:
      vx = (b.x - a.x) / t;
      vy = (b.y - a.y) / t;
      break;
    case kMoveDecelerate:
      // Velocity starts at 2D/t and falls linearly to 2D/t² on the last frame; an unknown mode
      // leaves velocity unchanged.
      vx = 2.0f * (b.x - a.x) * (t - u) / t / t;
      vy = 2.0f * (b.y - a.y) * (t - u) / t / t;
      break;
    case kMoveHold:
      vx = 0.0f;
      vy = 0.0f;
      break;
    default: break;
  }
  moveTime += 1;
  if (moveTime >= moveFrames) moving = 0;
}

void Boss::DropItems(int dropKind) {
  int centre = 0;
  int spread = 0;  // the distance's random range
  int nearest = 0;
  switch (dropKind) {
    case 0:
      // Kind 0 centres a power-based item, kinds 1 and 2 fixed items, and any other kind drops
      // nothing.
      centre = g_gameStatus.power < 256 ? 0 : 1;
      spread = 48;
      nearest = 10;
      break;
    case 1:
      centre = 2;
      spread = 24;
      nearest = 30;
      break;
    case 2:
      centre = 3;
      spread = 24;
      nearest = 30;
      break;
    default: return;
  }
  new (CurrentStage->itemPool) Item(centre, x, y);
  // At power exactly 256 the second ring is also small point items.
  const int smallPower = g_gameStatus.power == 256 ? 5 : 4;
  // Four small point items, then four small power items turned a quarter further.
  for (int ring = 0; ring < 2; ++ring) {
    const int itemKind = ring == 0 ? 5 : smallPower;
    for (int i = 0; i < 4; ++i) {
      const float r = GetRandSigned();
      const float a = static_cast<float>(i) * 1.570795f + 0.25f * kPi * (r + static_cast<float>(ring));
      // Each item makes two draws, angle then distance; the distance is nearest plus
      // RandomUpTo(spread).
      const int dist = RandomUpTo(spread) + nearest;
      const float fd = static_cast<float>(dist);
      const float ix = x + MulSin(fd, a);
      const float iy = y + MulCos(fd, a);
      new (CurrentStage->itemPool) Item(itemKind, ix, iy);
    }
  }
}

void Boss::ChargeEffect() {
  // Stars are hidden for every kind, even those without charge effects.
  showStars = 0;
  if (!HasDyingEffects(kind)) return;
  const int beat = age % 20;
  // One particle and sound on age%20 == 1 and 13, each on a random angle within half a circle at
  // radius 60 ± 20.
  if (beat != 1 && beat != 13) return;
  const float half = beat == 1 ? 1.0f : -1.0f;  // the right half, then the left
  const float r = 60.0f + 20.0f * GetRandSigned();
  const float ra = GetRandSigned();
  const float a = (ra + half) * 1.570795f;
  Particle::InitAt(41, x + MulSin(r, a), y + MulCos(r, a), 0, nullptr);
  PlaySe(se::kCrash3);
}

void Boss::DeathEffect(int frame) {
  if (!HasDyingEffects(kind)) return;
  if (frame == 1) PlaySe(se::kCrash4);
  struct Debris {
    int particle;
    float speed;
    float spread;
  };
  static constexpr Debris kDebris[6] = {{30, 4.0f, 1.0f}, {31, 5.0f, 2.0f}, {32, 7.0f, 3.0f},
                                        {30, 4.0f, 1.0f}, {32, 7.0f, 3.0f}, {32, 7.0f, 3.0f}};
  for (int k = 0; k < 6; ++k) {
    const float rs = GetRandSigned();
    // Speed and angle are drawn for all six debris even when there is no room.
    const float s = kDebris[k].speed + kDebris[k].spread * rs;
    const float ra = GetRandSigned();
    const float theta = static_cast<float>(frame + k) + 0.2f * kPi * ra;
    // The look is an argument of the particle's making: no node, no draw.
    if (!ParticleRoom()) continue;
    const int look = RandomUpTo(3);
    Particle::InitTimed(kDebris[k].particle, x, y, 0, look, MulSin(s, theta), MulCos(s, theta));
  }
}

void Boss::FireShot(float speed, float angle, int graphic) { FireShotFrom(x, y, speed, angle, graphic); }

// ---- building blocks of the phase scripts ----

void Boss::StartAttack(const BossAttack& attack) { StartAttack(attack.seconds, attack.life[DifficultyIndex()], attack.card); }

void Boss::SettleCard(const BossAttack& attack) {
  // Only a negative hp settles as defeated; hp 0 takes the timed-out path.
  if (hp < 0) {
    PlaySe(se::kCrash1);
    if (CaptureOk()) {
      EndSpellCard(kCardCaptured, attack.capturedBase, attack.card);
    } else {
      EndSpellCard(kCardFailed, attack.failedBase, attack.card);
    }
  } else {
    EndSpellCard(kCardTimedOut, attack.timedOutBase, attack.card);
  }
}

// Example: snapshot 1000, hp 980, part damage 35. The snapshot becomes 980 and hp ends at 965, so
// the next frame sees 15 own damage with no new hits.
void Boss::ShareLife(std::int32_t& snapshot, std::initializer_list<const HitBox*> parts) {
  const std::int32_t own = snapshot - hp;
  snapshot = hp;  // before the correction: an excess of a part carries into the next frame
  hp += own;
  std::int32_t damage = own;
  for (const HitBox* part : parts) {
    if (part != nullptr && part->damageThisFrame >= damage) damage = part->damageThisFrame;
  }
  hp -= damage;
}

// Like EndAttack, but without the star, the bomb or the attackRunning change.
void Boss::NextPhase() {
  phase += 1;
  phaseTimer = 0;
  attackCounter = 0;
  moving = 0;
  moveTime = 0;
}

void Boss::EndNonSpell(bool secondWave) {
  vx = vy = 0.0f;
  if (hp <= 0) PlaySe(se::kCrash1);
  // Together with EndAttack's own type-4 bomb, this makes two or three clearing bombs.
  ClearingWave(4, 10);
  if (secondWave) ClearingWave(5, 10);
  DropItems(0);
  EndAttack();
}

void Boss::GlideToCard(float targetX, float targetY) {
  NextPhase();
  GlideToward(*this, targetX, targetY, 90.0f);
  PlaySe(se::kSpell_Assert);
}

void Boss::StartWalkRound(BossPoint first, BossPoint second, BossPoint third) {
  waypoints[0] = {x, y};
  waypoints[1] = first;
  waypoints[2] = second;
  waypoints[3] = third;
  // With the toggle at 0, the first WalkRound call holds at waypoint 0 for holdFrames.
  waypointIndex = 0;
  waypointToggle = 0;
}

// Alternates holds at the current waypoint with decelerating glides to the next, wrapping at
// count; count must not pass the filled waypoints.
void Boss::WalkRound(int glideFrames, int holdFrames, int count) {
  if (!moving) {
    if (waypointToggle) {
      MoveTo((waypointIndex + 1) % count, glideFrames, kMoveDecelerate);
    } else {
      MoveTo(waypointIndex, holdFrames, kMoveHold);
    }
    waypointToggle = !waypointToggle;
  }
  UpdateMove();
}

void Boss::ChaseShip(int holdFrames) {
  if (!moving) {
    const int current = waypointIndex;
    if (!waypointToggle) {
      // With the toggle at 0 it glides first, opposite to WalkRound. It steps right at index 0 or
      // when left of the ship below index 6, and steps left otherwise.
      const bool towardRight = current == 0 || (x <= ShipX() && current < 6);
      MoveTo(towardRight ? current + 1 : current - 1, 70, kMoveDecelerate);
    } else {
      MoveTo(current, holdFrames, kMoveHold);
    }
    waypointToggle = !waypointToggle;
  }
  UpdateMove();
}

void Boss::ScatterWaypoints(int fixed, int count, float x0, float step, float y0, float spread) {
  // The fixed slot keeps the current position and makes no draws; every other slot draws x and
  // then y.
  waypoints[fixed] = {x, y};
  waypointIndex = fixed;
  for (int i = 0; i < count; ++i) {
    if (i == fixed) continue;
    const float rx = GetRandSigned();
    waypoints[i].x = x0 + step * static_cast<float>(i) + 10.0f * rx;
    const float ry = GetRandSigned();
    waypoints[i].y = y0 + spread * ry;
  }
}

void Boss::FireShotFrom(float fromX, float fromY, float speed, float angle, int graphic) {
  EShotParam p;
  p.x = fromX;
  p.y = fromY;
  p.vx = MulSin(speed, angle);
  p.vy = MulCos(speed, angle);
  p.graphic = graphic;
  // Pattern 0 is a plain bullet.
  p.pattern = 0;
  CreateEShot(p);
}

void Boss::ClearingWave(int type, int duration) { MakeBomb(type, 180.0f, 225.0f, duration); }

// With no ship, the fallbacks are x 180 and y 400.
float Boss::ShipX() { return CurrentStage->ship != nullptr ? CurrentStage->ship->x : 180.0f; }
float Boss::ShipY() { return CurrentStage->ship != nullptr ? CurrentStage->ship->y : 400.0f; }
bool Boss::ParticleRoom() {
  const TaskPool* pool = CurrentStage->particlePool;
  return pool != nullptr && pool->FreeCount() >= 2;
}
bool Boss::CaptureOk() { return CurrentStage->ship != nullptr && CurrentStage->ship->captureOk == 1; }
bool Boss::TalkActive() { return CurrentStage->talk.active != 0; }
void Boss::StartTalk() { CurrentStage->talk.Start(false); }

void Boss::StartBossMusic(int slot) {
  if (g_config.bgm != 0) {
    StartBgm(slot);
  } else {
    // With music off the track is not started, but the slot's loop point is still set on its
    // handle.
    const BgmSlot& music = g_soundTable.bgm[slot];
    SetSoundLoopPoint(music.loopPosition, music.handle);
  }
}

// ---- HitBox ----

TaskPool* HitBoxPool() { return CurrentStage != nullptr ? CurrentStage->hitBoxPool : nullptr; }

HitBox::HitBox(float x0, float y0, Boss* owner) : Character(x0, y0), owner_(HandleOf(owner)) {}

Boss* HitBox::Owner() const {
  // Resolved on every call; this gives nullptr once the stage is gone or the owner's handle no
  // longer resolves.
  return CurrentStage != nullptr ? ResolveTask<Boss>(CurrentStage->bossPool, owner_) : nullptr;
}
