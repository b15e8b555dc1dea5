#include "stage/tally.h"

StageTally::StageTally(std::int32_t) {}
void StageTally::Draw() const {}
std::int32_t StageTally::AwardValue(std::int32_t) { return 0; }
std::int32_t StageTally::GrazeThreshold(int, int) { return 0; }
std::int32_t StageTally::CancelThreshold(int, int) { return 0; }
