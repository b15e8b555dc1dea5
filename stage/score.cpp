/*
 * Keeps the player's running totals in g_gameStatus and the scene's ex gauge. Every award goes
 * through these functions, which cap each stock and turn what overflows into points. Score is held
 * as two 32-bit parts: a high part counting kScoreUnit, and a low remainder. AddScore updates both
 * the game pair and the stage pair. Functions that touch the stage check CurrentStage first, so
 * outside a stage the gauge is left alone and no notice is posted. The geometry helpers measure
 * against CurrentStage's ship, give 0 when there is none, and test points against a 360 by 450
 * field.
 */
#include "stage/score.h"

#include <algorithm>

#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "stage/information.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"

namespace {

// Posts a notice of `kind` on the stage's information pool; with no stage the notice is dropped.
void Notice(std::int32_t kind) {
  if (CurrentStage) new (CurrentStage->informationPool) Information(kind, 0);
}

void PlayEffect(int effect) { PlaySoundEffect(g_soundTable.se[effect], true, false); }

}  // namespace

// Example: low 99,999,950, high 2 and points 100 give s = 100,000,050, so high becomes 3 and low
// becomes 50.
void AddToScorePair(std::int32_t& low, std::int32_t& high, std::int32_t points) {
  // In 64 bits, so that no sum of a low part and an award can wrap.
  const std::int64_t s = static_cast<std::int64_t>(low) + points;
  const std::int64_t newHigh = static_cast<std::int64_t>(high) + s / kScoreUnit;
  // Past the ceiling both parts are pinned, low to 99,999,999, so the pair reads as the largest
  // score it can hold.
  if (newHigh > kMaxScoreHigh) {
    // The score stops at its ceiling.
    high = kMaxScoreHigh;
    low = kScoreUnit - 1;
    return;
  }
  high = static_cast<std::int32_t>(newHigh);
  low = static_cast<std::int32_t>(s % kScoreUnit);
}

void AddScore(std::int32_t points) {
  AddToScorePair(g_gameStatus.scoreLow, g_gameStatus.scoreHigh, points);
  AddToScorePair(g_gameStatus.stageScoreLow, g_gameStatus.stageScoreHigh, points);
}

void AddPower(std::int32_t amount) {
  // The old value is kept so that the full-power notice fires only on the award that reaches the
  // top. Example: power 250 and amount 10 give 260, so the score gains 10,000 and power is set to
  // 256.
  const std::int32_t old = g_gameStatus.power;
  g_gameStatus.power += amount;
  if (g_gameStatus.power > kMaxPower) {
    // The whole amount turns into points, not only what lies beyond the top.
    if (static_cast<std::int64_t>(amount) * 1000 >= 0) AddScore(amount * 1000);
    g_gameStatus.power = kMaxPower;
  }
  if (old != kMaxPower && g_gameStatus.power == kMaxPower) Notice(notice::FullPower);
}

void AddBomb(bool playSound) {
  // At the bomb cap the award becomes a million points, and no sound plays.
  if (g_gameStatus.bombs >= kMaxBombs) {
    AddScore(1000000);
    return;
  }
  if (playSound) PlayEffect(se::kItem_Bomb);
  ++g_gameStatus.bombs;
}

void AddLife() {
  // With lives already at the cap, the extra life is paid as three bombs. Each one becomes a
  // million points once bombs are full, and the bomb sound plays for all three.
  if (g_gameStatus.lives >= kMaxLives) {
    for (int i = 0; i < 3; ++i) {
      if (g_gameStatus.bombs >= kMaxBombs) AddScore(1000000);
      else ++g_gameStatus.bombs;
      PlayEffect(se::kItem_Bomb);
    }
    return;
  }
  PlayEffect(se::kItem_Extend);
  Notice(notice::Extend);
  ++g_gameStatus.lives;
}

void AddExGauge(std::int32_t amount) {
  // A negative gauge is cooling after an ex shot and takes no gain until StepExGauge brings it
  // back to 0.
  if (!CurrentStage || CurrentStage->exGauge < 0) return;
  CurrentStage->exGauge = std::min(CurrentStage->exGauge + amount, kExGaugeMax);
}

void GrazeExGauge() {
  if (!CurrentStage) return;
  // Example: at difficulty 0 the gain is 2000, so a gauge at 9000 reaches 11000, is set to 12400
  // and, since it was below full, posts the notice. A difficulty past the table uses its last row.
  const bool wasFull = CurrentStage->exGauge >= kExGaugeFull;
  AddExGauge(ExGaugeGain[std::min<std::size_t>(g_gameStatus.difficulty, ExGaugeGain.size() - 1)]);
  if (CurrentStage->exGauge < kExGaugeFull) return;
  CurrentStage->exGauge = kExGaugeMax;
  if (!wasFull) {
    Notice(notice::ExGaugeFull);
    PlayEffect(se::kExCharged);
  }
}

void StepExGauge() {
  if (!CurrentStage) return;
  std::int32_t& gauge = CurrentStage->exGauge;
  // Cooling climbs one per frame, so from kExGaugeSpent (-300) the gauge is back at 0 after 300
  // frames. A charged gauge loses 20 a frame and stops at 0.
  if (gauge < 0) ++gauge;
  else gauge = std::max(gauge - ExGaugeDecay[std::min<std::size_t>(g_gameStatus.difficulty, ExGaugeDecay.size() - 1)], 0);
}

void CheckExtend() {
  const std::int32_t given = g_gameStatus.extendsGiven;
  // Example: with 0 extends given, 160 point items pass 150, which gives a life and makes 1 given;
  // the next life needs 300.
  if (given < 0 || given >= kMaxExtends) return;
  if (g_gameStatus.gamePointItems < ExtendThresholds[static_cast<std::size_t>(given)]) return;
  AddLife();
  ++g_gameStatus.extendsGiven;
}

std::int32_t NextExtendThreshold(std::int32_t extendsGiven) {
  // After all six the last threshold stays; never a read past the table.
  const std::int32_t i = std::clamp(extendsGiven, 0, kMaxExtends - 1);
  return ExtendThresholds[static_cast<std::size_t>(i)];
}

void ClampStageStock(GameStatus& status) {
  status.lives = std::min(status.lives, kMaxLives);
  status.bombs = std::min(status.bombs, kMaxBombs);
  status.power = std::clamp(status.power, 0, kMaxPower);
  status.extendsGiven = std::clamp(status.extendsGiven, 0, kMaxExtends);
}

float AngleToPlayer(float x, float y) {
  const MyShip* ship = CurrentStage ? CurrentStage->ship : nullptr;
  if (!ship) return 0.0f;
  const float dx = ship->x - x;
  const float dy = ship->y - y;
  // The angle points from the object toward the ship, with the x difference passed first.
  return Atan2f(dx, dy);
}

float DistanceToPlayer(float x, float y) {
  const MyShip* ship = CurrentStage ? CurrentStage->ship : nullptr;
  if (!ship) return 0.0f;
  const float dx = x - ship->x;
  const float dy = y - ship->y;
  const float squared = dx * dx + dy * dy;
  return Sqrtf(squared);
}

bool IsInField(float x, float y, float margin) {
  // The bounds are strict, so a point exactly on a margin line counts as outside.
  return margin < x && x < 360.0f - margin && margin < y && y < 450.0f - margin;
}

bool IsNotLeavingField(float x, float y, float vx, float vy, float margin) {
  // An object counts as leaving only when it is past a margin and still moving outward on that
  // axis; one outside but heading back in passes.
  if (x < margin && vx < 0.0f) return false;
  if (y < margin && vy < 0.0f) return false;
  if (x > 360.0f - margin && vx > 0.0f) return false;
  if (y > 450.0f - margin && vy > 0.0f) return false;
  return true;
}
