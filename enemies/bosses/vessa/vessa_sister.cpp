#include "enemies/bosses/vessa/vessa_sister.h"

#include "enemies/bosses/vessa/boss_vessa1.h"

Vessa_Sister::Vessa_Sister(std::int32_t sideFlag, Boss_Vessa1* ownerBoss)
    : HitBox(sideFlag == 1 ? 80.0f : 280.0f, -80.0f, ownerBoss), side(sideFlag == 1 ? 1 : 0),
      companionX(x), companionY(y) {
  kind = side ? kPartLeftSister : kPartRightSister;
  intangible = 1;
}
void Vessa_Sister::Act() {}
bool Vessa_Sister::IsAlive() { return false; }
void Vessa_Sister::Draw() {}
void Vessa_Sister::Detach() {}
void Vessa_Sister::MoveStepScript() {}
void Vessa_Sister::MoveWander() {}
void Vessa_Sister::MoveAcross() {}
void Vessa_Sister::AttackLaserPairs() {}
void Vessa_Sister::AttackRotatingRings() {}
void Vessa_Sister::AttackArcs() {}
void Vessa_Sister::AttackAimedFans() {}
Boss_Vessa1* Vessa_Sister::VessaOwner() const { return nullptr; }
void Vessa_Sister::MoveCompanion() {}
void Vessa_Sister::LaserPair(float, std::int32_t) {}
