#include "stage/information.h"

Information::Information(std::int32_t k, std::int32_t p) : kind(k), param(p) {}
void Information::Draw() {}
std::int32_t Information::Lifetime(std::int32_t) { return 0; }
