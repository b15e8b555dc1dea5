#include "enemies/bosses/vessa/boss_vessa1.h"

void Boss_Vessa1::AttackOrbitingClusters() {}
