// Pirella: the second stage's mid-boss when the player is character 0.
#pragma once

#include "enemies/bosses/boss_sisters.h"
#include "stage/pools.h"

class Boss_Pirella : public Boss_SisterBase {
 public:
  float streamAngle = 0.0f;  // away from the ship, fixed at the start of each hold
  float fanGauge = 0.0f;     // a companion fan fires once it passes the ship's height below her

  Boss_Pirella();

  void AttackWavesAndFans();
  void AttackStreams();

 protected:
  void AttackNonSpell() override { AttackWavesAndFans(); }
  void LeadInToCard() override;
  void DeclareCard() override;
  void RunCard() override;
};
static_assert(FitsNode<Boss_Pirella, kBossNodeSize>);
