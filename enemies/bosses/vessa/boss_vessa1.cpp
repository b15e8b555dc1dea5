#include "enemies/bosses/vessa/boss_vessa1.h"

#include "stage/particle.h"
#include "stage/scene_stage.h"

Boss_Vessa1::Boss_Vessa1() : Boss(kBossVessa1), companion(120.0f, -30.0f) {
  x = 300.0f;
  y = -30.0f;
  lastPhase = 34;
  stars = 5;
}

void Boss_Vessa1::Act() { ++phaseTimer; }
void Boss_Vessa1::Draw() {}
void Boss_Vessa1::DrawCutIn() {}
void Boss_Vessa1::DrawSpellBackground() {}

Vessa_Sister* Boss_Vessa1::LeftSister() const { return nullptr; }
Vessa_Sister* Boss_Vessa1::RightSister() const { return nullptr; }
Particle* Boss_Vessa1::EffectA() const { return nullptr; }
Particle* Boss_Vessa1::EffectB() const { return nullptr; }
