// Quilla: the second stage's mid-boss when the player is character 1.
#pragma once

#include "enemies/bosses/boss_sisters.h"
#include "stage/pools.h"

class Boss_Quilla : public Boss_SisterBase {
 public:
  float ringAngle = 0.0f;  // the ring's running angle
  float ringSwing = 0.0f;  // swings to and fro and sets the ring's turn per frame

  Boss_Quilla();

  void AttackSpawnerFans();
  void AttackOscillatingRings();

 protected:
  void AttackNonSpell() override { AttackSpawnerFans(); }
  void LeadInToCard() override;
  void DeclareCard() override;
  void RunCard() override;
  int NonSpellHoldFrame(int f) const override;
};
static_assert(FitsNode<Boss_Quilla, kBossNodeSize>);
