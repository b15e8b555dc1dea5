// Stand-ins for the attacks before the transformation until they land.
#include "enemies/bosses/vessa/boss_vessa1.h"

void Boss_Vessa1::AttackRevolverBursts() {}
void Boss_Vessa1::AttackShooterObjects() {}
void Boss_Vessa1::AttackTwinSpirals() {}
void Boss_Vessa1::AttackRandomRings() {}
void Boss_Vessa1::AttackCompanionRings() {}
