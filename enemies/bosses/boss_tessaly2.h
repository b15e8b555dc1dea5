// Tessaly's full appearance: the stage 1 boss.
#pragma once

#include "enemies/bosses/boss.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "stage/pools.h"

class Boss_Tessaly2 : public Boss {
 public:
  Companion companion;
  float streamAngle = 0.0f;  // aim kept by the volleys and the bursting fans
  float mirrorAngle = 0.0f;  // aim of the second bursting fan

  Boss_Tessaly2();

  void Act() override;
  void Draw() override;
  void DrawCutIn() override;
  void DrawSpellBackground() override;

  void AttackAimedVolleys();
  void AttackFallingRows();
  void AttackSweepingFans();
  void AttackRingsAndScatter();
  void AttackBurstingShots();
  static void SpawnCharge(Boss* owner, bool playSound);

 private:
  void OpeningTalk();
  void StartMusicAndFirstAttack();
  void CycleWalk();
  void DeclareRows();
  void DriftOverRows();
  void EndRows();
  void StartFans();
  void DeclareScatter();
  void WalkCard2();
  void EndScatter();
  void DeclareBursts();
  void ChaseCard3();
  void EndBursts();
};
static_assert(FitsNode<Boss_Tessaly2, kBossNodeSize>);
