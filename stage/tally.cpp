/*
 * Builds and draws the bonus board at the end of a stage. The constructor reads the stage's
 * counters from the game status once, marks which of the 17 awards are earned, and adds their
 * values to a base of 3,000,000 per life past the first and 1,000,000 per bomb, giving sum; it
 * also sets countUpLength from the award count. Draw shows one more row for every 20 steps of
 * revealCounter, which the play scene advances: lives, bombs, each award, the sum, the stage, then
 * the stage bonus of stage times sum.
 */
#include "stage/tally.h"

#include <algorithm>
#include <cmath>

#include "frame/draw_helpers.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/score.h"

namespace {

// Indexed by award bit, in the same order as the constructor's award list.
constexpr std::int32_t kAwardValues[StageTally::kAwardCount] = {
    1000000, 10000000, 3000000, 3000000, 2500000, 1500000, 5000000, 1000000, 5000000,
    2000000, 20000000, 10000000, 3330000, 1500000, 3000000, 2220000, 1110000,
};

// (d + 1)^1.5 × base × (1 + 0.2·stage), the 0.2 being the float nearest to it.
std::int32_t ScaledThreshold(double base, int difficulty, int stage) {
  // Example: base 80 at difficulty 1 and stage 2 is 2 × √2 × 80 × 1.4 ≈ 316.78, truncated to 316;
  // the cancel threshold uses 1.5 in place of 80.
  const double d1 = static_cast<double>(difficulty) + 1.0;
  const double fifth = static_cast<double>(0.2f);
  return TruncToInt(std::sqrt(d1) * d1 * base * (static_cast<double>(stage) * fifth + 1.0));
}

// Works in 64 bits so part × 100 can't overflow, and a whole of 0 counts as 1: no kills out of no
// enemies is 0%, which earns the under-11% award.
std::int32_t Percent(std::int32_t part, std::int32_t whole) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(part) * 100 / std::max(whole, 1));
}

const std::int32_t* Digits() { return &g_imageTable.handles[img::kDigitFirst]; }

void DrawValue(std::int64_t value, int count, int x, int y, int advance = 14) {
  // A negative value draws as 0, and one above the int32 maximum draws as that maximum.
  const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
  DrawNumber(Digits(), false, clamped, count, x, y, advance, 1.0f, 0, false);
}

}  // namespace

std::int32_t StageTally::AwardValue(std::int32_t bit) {
  return bit >= 0 && bit < kAwardCount ? kAwardValues[bit] : 0;
}

std::int32_t StageTally::GrazeThreshold(int difficulty, int stage) {
  return ScaledThreshold(80.0, difficulty, stage);
}

std::int32_t StageTally::CancelThreshold(int difficulty, int stage) {
  return ScaledThreshold(1.5, difficulty, stage);
}

// status stays pointed at the global game status, so Draw shows lives, bombs and stage as they are
// when drawn, while sum and the awards are fixed here.
StageTally::StageTally(std::int32_t frames) : status(&g_gameStatus) {
  const GameStatus& s = g_gameStatus;
  const bool missed = s.stageMisses > 0;
  const bool bombed = s.stageBombsUsed > 0;
  const std::int32_t kills = Percent(s.stageKills, s.stageEnemies);
  const std::int32_t items = Percent(s.stageItemsCollected, s.stageItemsCreated);
  // A frame count below 1 counts as 1.
  const std::int32_t meanY = s.stageYSum / std::max(frames, 1);
  const bool award[kAwardCount] = {
      true,
      !missed && !bombed,
      !missed && bombed,
      missed && !bombed,
      missed && s.stageBombsAtMisses == 0,
      kills >= 90,
      kills < 11,
      items >= 95,
      items < 11,
      s.stageCardsCaptured == s.stageCardsEnded,
      s.stageFired == 0,
      s.stageSlowed == 0,
      // timed out / ended > 0.4, exactly
      s.stageCardsEnded > 0 &&
          static_cast<std::int64_t>(s.stageCardsTimedOut) * 5 > static_cast<std::int64_t>(s.stageCardsEnded) * 2,
      s.stageGrazes > GrazeThreshold(s.difficulty, s.stage),
      s.stageCancels > CancelThreshold(s.difficulty, s.stage),
      meanY < 240,
      meanY > 400,
  };
  // Example: 3 lives and 2 bombs give (9 − 3 + 2) × 1,000,000 = 8,000,000 before awards.
  sum = (static_cast<std::int64_t>(s.lives) * 3 - 3 + s.bombs) * 1000000;
  for (int bit = 0; bit < kAwardCount; ++bit) {
    if (!award[bit]) continue;
    awardBits |= 1u << bit;
    sum += kAwardValues[bit];
    ++awardCount;
  }
  // Example: 4 awards give (20 + 50) × 4 = 280 frames of count-up.
  countUpLength = (awardCount * 5 + 50) * 4;
}

void StageTally::Draw() const {
  const GameStatus& s = *status;
  // One more row every 20 steps of revealCounter, stopping at awardCount + 10, which is enough for
  // the stage bonus row.
  const std::int32_t rows = std::min(revealCounter / 20, awardCount + 10);
  DrawImage(62, 105, g_imageTable[s.stage == 3 ? img::kTallyHeaderLast : img::kTallyHeader], 1);
  // The multiplication sign of the name glyphs.
  const int cross = g_imageTable[img::kGlyphFirst + 46];
  if (rows > 2) {
    DrawImage(37, 153, g_imageTable[img::kTallyLives], 1);
    DrawValue(3000000, 7, 108, 153);
    DrawImage(206, 153, cross, 1);
    DrawValue(s.lives - 1, 1, 220, 153, 16);
    DrawValue((static_cast<std::int64_t>(s.lives) - 1) * 3000000, 8, 239, 153);
  }
  if (rows > 3) {
    DrawImage(37, 173, g_imageTable[img::kTallyBombs], 1);
    DrawValue(1000000, 7, 108, 173);
    DrawImage(206, 173, cross, 1);
    DrawValue(s.bombs, 1, 220, 173, 16);
    DrawValue(static_cast<std::int64_t>(s.bombs) * 1000000, 8, 239, 173);
  }
  // Long boards drop their first six awards once the twelfth row is due.
  const int skipped = awardCount > 6 && rows > 11 ? 6 : 0;
  int k = 0;
  for (int bit = 0; bit < kAwardCount; ++bit) {
    if ((awardBits & (1u << bit)) == 0) continue;
    // Award k shows once rows exceeds 5 + k, so the first award appears at revealCounter 120.
    if (5 + k >= rows) break;
    if (k >= skipped) {
      const int y = 213 + 20 * (k - skipped);
      DrawImage(37, y, g_imageTable[img::kTallyAwardFirst + bit], 1);
      DrawValue(kAwardValues[bit], 8, 239, y);
    }
    ++k;
  }
  // The sum shows once rows exceeds 6 + awardCount, the stage at 7 + awardCount and the bonus at 9
  // + awardCount, placed below the last award shown.
  const int i = 5 + awardCount;
  const int y = 213 + 20 * (awardCount - skipped);
  if (i + 1 >= rows) return;
  DrawImage(37, y + 20, g_imageTable[img::kTallySum], 1);
  DrawValue(sum, 8, 239, y + 20);
  if (i + 2 >= rows) return;
  DrawImage(37, y + 40, g_imageTable[img::kTallyStage], 1);
  DrawImage(321, y + 40, cross, 1);
  DrawValue(s.stage, 1, 337, y + 40, 16);
  if (i + 4 >= rows) return;
  DrawImage(37, y + 80, g_imageTable[img::kTallyStageBonus], 1);
  // Split at 100,000,000 so each part fits in 32 bits: stage 3 × 40,000,000 = 120,000,000 passes
  // 20,000,000 and 1.
  const std::int64_t bonus = static_cast<std::int64_t>(s.stage) * sum;
  DrawNumberCentered(Digits(), static_cast<std::int32_t>(bonus % 100000000),
                     static_cast<std::int32_t>(std::min<std::int64_t>(bonus / 100000000, INT32_MAX)), 211, y + 80,
                     14, false);
}
