// The only ways the score, power, bombs, lives and ex gauge change, the
// extra-life rule, and small geometry between objects, the ship and the field.
#pragma once

#include <array>
#include <cstdint>

struct GameStatus;

inline constexpr std::int32_t kScoreUnit = 100000000;  // score high counts these
inline constexpr std::int32_t kMaxScoreHigh = INT32_MAX;
inline constexpr std::int32_t kMaxPower = 256;
inline constexpr std::uint16_t kMaxLives = 9;
inline constexpr std::uint16_t kMaxBombs = 8;
inline constexpr std::int32_t kExGaugeFull = 10000;   // an ex shot is available from here
inline constexpr std::int32_t kExGaugeMax = 12400;
inline constexpr std::int32_t kExGaugeSpent = -300;   // after an ex shot

inline constexpr std::array<std::int32_t, 6> ExtendThresholds = {150, 300, 500, 800, 1200, 9999};
inline constexpr std::int32_t kMaxExtends = 6;
inline constexpr std::array<std::int32_t, 5> ExGaugeGain = {2000, 1500, 1100, 900, 800};
inline constexpr std::array<std::int32_t, 5> ExGaugeDecay = {20, 20, 20, 20, 20};

void AddScore(std::int32_t points);
// Adds to one high/low pair; whole hundred millions move into the high part.
void AddToScorePair(std::int32_t& low, std::int32_t& high, std::int32_t points);
void AddPower(std::int32_t amount);
void AddBomb(bool playSound);
void AddLife();
void AddExGauge(std::int32_t amount);

// One graze's worth of ex gauge: snaps a gauge at or above full to the
// maximum, with the notice and sound when this graze filled it.
void GrazeExGauge();
// One frame of play: a spent gauge climbs back to 0, a charged one decays.
void StepExGauge();

// Once per frame of play: at most one extra life by the point-item count.
void CheckExtend();

// The next extend threshold as the HUD shows it (the last one after all six).
std::int32_t NextExtendThreshold(std::int32_t extendsGiven);

// Lives, bombs, power and extends held in range (a damaged replay could
// restore anything).
void ClampStageStock(GameStatus& status);

float AngleToPlayer(float x, float y);
float DistanceToPlayer(float x, float y);
bool IsInField(float x, float y, float margin);
bool IsNotLeavingField(float x, float y, float vx, float vy, float margin);
