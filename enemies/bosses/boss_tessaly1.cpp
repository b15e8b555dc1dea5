#include "enemies/bosses/boss_tessaly1.h"

// Phase 1 stubs.
void StepCompanion(float&, float&, float, float) {}
void DrawCompanion(float, float, int, float) {}
void DrawDollBody(const Boss&, int, bool) {}
void DrawDollSpellCircle(const Boss&, float) {}
void DrawDollCutIn(const Boss&, int, int) {}
void SpawnTessCharge(Boss*, bool) {}

Boss_Tessaly1::Boss_Tessaly1()
    : Boss(kBossTessaly1), companionX(240.0f), companionY(-30.0f), companionTargetX(240.0f), companionTargetY(-30.0f) {
  x = 300.0f;
  y = -30.0f;
  lastPhase = 6;
  stars = 2;
}
void Boss_Tessaly1::Act() { ++phaseTimer; }
void Boss_Tessaly1::Draw() {}
void Boss_Tessaly1::DrawCutIn() {}
void Boss_Tessaly1::DrawSpellBackground() {}
void Boss_Tessaly1::AttackChargedSpreads() {}
void Boss_Tessaly1::AttackRingsAndFans() {}
void Boss_Tessaly1::SpawnCharge() {}
void Boss_Tessaly1::Wobble() {}
void Boss_Tessaly1::Follow() {}
void Boss_Tessaly1::Aside() {}
void Boss_Tessaly1::StartNonSpell() {}
void Boss_Tessaly1::WalkNonSpell() {}
void Boss_Tessaly1::EndNonSpell() {}
void Boss_Tessaly1::GlideToCard() {}
void Boss_Tessaly1::Declare() {}
void Boss_Tessaly1::WalkCard() {}
void Boss_Tessaly1::EndCard() {}
