#include "stage/score.h"

#include "frame/game_status.h"

void AddScore(std::int32_t) {}
void AddPower(std::int32_t) {}
void AddBomb(bool) {}
void AddLife() {}
void AddExGauge(std::int32_t) {}
void GrazeExGauge() {}
void StepExGauge() {}
void CheckExtend() {}
std::int32_t NextExtendThreshold(std::int32_t) { return 0; }
void ClampStageStock(GameStatus&) {}
float AngleToPlayer(float, float) { return 0.0f; }
float DistanceToPlayer(float, float) { return 0.0f; }
bool IsInField(float, float, float) { return false; }
bool IsNotLeavingField(float, float, float, float, float) { return true; }
