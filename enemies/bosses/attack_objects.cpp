#include "enemies/bosses/attack_objects.h"

#include "enemies/bosses/boss.h"

ZarBird::ZarBird(bool enterFromLeft) : Enemy(-100.0f, 80.0f, kKindZarBird), clockOffset(0), fromLeft(enterFromLeft) {}
void ZarBird::Act() {}
bool ZarBird::IsAlive() { return true; }
void ZarBird::Draw() {}
void ZarBird::Shoot() {}

Tess_Charge::Tess_Charge(Boss* ownerBoss) : Enemy(-100.0f, -100.0f, kKindTessCharge), owner(HandleOf(ownerBoss)) {}
bool Tess_Charge::IsAlive() { return age < 71; }
void Tess_Charge::EmitParticles() {}

Tess_Burst::Tess_Burst(float x0, float y0) : Enemy(x0, y0, kKindTessBurst), baseAngle(0.0f) {}
bool Tess_Burst::IsAlive() { return age < 41; }
void Tess_Burst::Shoot() {}

Qil_Atk1::Qil_Atk1(float x0, float y0, std::int32_t edge) : Enemy(x0, y0, kKindQilAtk1), side(edge), spinAngle(0.0f) {}
void Qil_Atk1::Act() {}
bool Qil_Atk1::IsAlive() { return true; }
void Qil_Atk1::Shoot() {}
