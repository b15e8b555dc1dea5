#include "enemies/bosses/boss.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"

// Phase 1 stubs: the parts that need the play scene's classes follow.
Boss::Boss(std::int32_t bossKind) : Character(0.0f, 0.0f), kind(bossKind) {}
Boss::~Boss() = default;

void Boss::PlaySe(int effect) {
  if (g_config.se == 0) return;
  PlaySoundEffect(g_soundTable.se[effect], true, false);
}

void Boss::PlaySeUnlessPlaying(int effect) {
  if (g_config.se == 0) return;
  PlaySoundEffect(g_soundTable.se[effect], false, false);
}

void Boss::Unregister() {}

bool Boss::IsAlive() {
  hudX += (x - hudX) * 0.1f;
  hudY += (y - hudY) * 0.1f;
  if (attackRunning) {
    // The tick of the last ten seconds.
    const int left = timeLimit - phaseTimer;
    if (left >= 1 && left <= 600 && left % 60 == 0) PlaySe(se::kOK);
  }
  return phase <= lastPhase;
}

int Boss::HitTestShot(const MyShot*) { return 0; }
bool Boss::HitTestBomb(const MyBomb*) { return false; }
void Boss::TakeShotDamage(int, int) {}
void Boss::StartAttack(int seconds, int life, int card) {
  maxHp = hp = life;
  timeLimit = seconds * 60;
  phase += 1;
  spellId = card;
}
void Boss::EndAttack() { phase += 1; }
void Boss::EndSpellCard(int, int, int) { EndAttack(); }

int Boss::SpellBonus(int baseBonus) const {
  // Every step rounds to single precision, as the game's arithmetic does.
  const float left = static_cast<float>(timeLimit - phaseTimer);
  const float factor = left * 0.0005f + 0.5f;
  const int bonus = TruncToInt(static_cast<float>(baseBonus) * factor);
  return (bonus / 100) * 100;
}

void Boss::MoveTo(int index, int frames, int mode) {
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

void Boss::DropItems(int) {}
void Boss::ChargeEffect() { showStars = 0; }
void Boss::DeathEffect(int) {}
void Boss::FireShot(float, float, int) {}

void Boss::StartAttack(const BossAttack& attack) {
  StartAttack(attack.seconds, attack.life[std::clamp<int>(g_gameStatus.difficulty, 0, 4)], attack.card);
}
void Boss::SettleCard(const BossAttack& attack) { EndSpellCard(kCardTimedOut, attack.timedOutBase, attack.card); }

void Boss::NextPhase() {
  phase += 1;
  phaseTimer = 0;
  attackCounter = 0;
  moving = 0;
  moveTime = 0;
}

void Boss::ScatterWaypoints(int fixed, int count, float x0, float step, float y0, float spread) {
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

void Boss::FireShotFrom(float, float, float, float, int) {}
void Boss::ClearingWave(int, int) {}
float Boss::ShipX() { return 180.0f; }
float Boss::ShipY() { return 400.0f; }
bool Boss::CaptureOk() { return false; }
bool Boss::TalkActive() { return false; }
void Boss::StartTalk() {}

void Boss::StartBossMusic(int slot) {
  if (g_config.bgm != 0) {
    StartBgm(slot);
  } else {
    const BgmSlot& music = g_soundTable.bgm[slot];
    SetSoundLoopPoint(music.loopPosition, music.handle);
  }
}

TaskPool* HitBoxPool() { return nullptr; }

HitBox::HitBox(float x0, float y0, Boss* owner) : Character(x0, y0), owner_(HandleOf(owner)) {}

Boss* HitBox::Owner() const { return nullptr; }
