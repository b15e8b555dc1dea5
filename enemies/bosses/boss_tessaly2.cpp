#include "enemies/bosses/boss_tessaly2.h"

// Phase 1 stubs.
Boss_Tessaly2::Boss_Tessaly2()
    : Boss(kBossTessaly2), companionX(120.0f), companionY(-30.0f), companionTargetX(120.0f), companionTargetY(-30.0f) {
  x = 300.0f;
  y = -30.0f;
  lastPhase = 17;
  stars = 5;
}
void Boss_Tessaly2::Act() { ++phaseTimer; }
void Boss_Tessaly2::Draw() {}
void Boss_Tessaly2::DrawCutIn() {}
void Boss_Tessaly2::DrawSpellBackground() {}
void Boss_Tessaly2::AttackAimedVolleys() {}
void Boss_Tessaly2::AttackFallingRows() {}
void Boss_Tessaly2::AttackSweepingFans() {}
void Boss_Tessaly2::AttackRingsAndScatter() {}
void Boss_Tessaly2::AttackBurstingShots() {}
void Boss_Tessaly2::SpawnCharge(Boss*, bool) {}
void Boss_Tessaly2::Wobble() {}
void Boss_Tessaly2::Follow() {}
void Boss_Tessaly2::Aside() {}
void Boss_Tessaly2::OpeningTalk() {}
void Boss_Tessaly2::StartMusicAndFirstAttack() {}
void Boss_Tessaly2::CycleWalk() {}
void Boss_Tessaly2::EndNonSpell() {}
void Boss_Tessaly2::GlideToCard(float) {}
void Boss_Tessaly2::DeclareRows() {}
void Boss_Tessaly2::DriftOverRows() {}
void Boss_Tessaly2::EndRows() {}
void Boss_Tessaly2::StartFans() {}
void Boss_Tessaly2::DeclareScatter() {}
void Boss_Tessaly2::WalkCard2() {}
void Boss_Tessaly2::EndScatter() {}
void Boss_Tessaly2::DeclareBursts() {}
void Boss_Tessaly2::ChaseCard3() {}
void Boss_Tessaly2::EndBursts() {}
