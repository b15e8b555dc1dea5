// Vessa, the eldest of the three sisters: the last boss. Two forms, then the
// sisters join her for the last two cards.
#pragma once

#include <cstdint>

#include "enemies/bosses/boss.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "frame/task.h"
#include "stage/pools.h"

class Particle;
class Vessa_Sister;

// Vessa's phases in the order her script runs them; her sisters read the
// ones from their joining on.
enum VessaPhase : std::int32_t {
  kPhaseEntry = 0,
  kPhaseTalk1 = 1,
  kPhaseMusic = 2,
  kPhaseNonSpell1 = 3,
  kPhasePause4 = 4,
  kPhaseDeclare10 = 5,
  kPhaseCard10 = 6,
  kPhasePause7 = 7,
  kPhaseNonSpell2 = 8,
  kPhasePause9 = 9,
  kPhaseDeclare11 = 10,
  kPhaseCard11 = 11,
  kPhasePause12 = 12,
  kPhaseDeclare12 = 13,
  kPhaseCard12 = 14,
  kPhaseTalk15 = 15,
  kPhaseTransform = 16,
  kPhaseReveal = 17,
  kPhasePause18 = 18,
  kPhaseNonSpell3 = 19,
  kPhasePause20 = 20,
  kPhaseDeclare13 = 21,
  kPhaseCard13 = 22,
  kPhasePause23 = 23,
  kPhaseDeclare14 = 24,
  kPhaseCard14 = 25,
  kPhaseSistersCome = 26,
  kPhaseJoin = 27,
  kPhaseDeclare15 = 28,
  kPhaseCard15 = 29,
  kPhaseTalk = 30,
  kPhaseDeclare16 = 31,
  kPhaseCard16 = 32,
  kPhaseCharge = 33,
  kPhaseDeath = 34,
};

class Boss_Vessa1 : public Boss {
 public:
  // Drifts after the boss; the first non-spell attack and cards 12 and 16
  // fire from it or its copies.
  Companion companion;
  float angleA = 0.0f;  // attack angles kept from frame to frame; angleA also
  float angleB = 0.0f;  // places the companion copies of card 16
  // Card 13: counterB is the active figure 1..3 (0 before the first choice).
  // Card 14: counterA is the burst countdown, counterB the amount it falls by.
  std::int32_t counterA = 0;
  std::int32_t counterB = 0;
  float orbitRadius = 0.0f;  // card 16: distance of the companion copies
  std::int32_t lifeSnapshot = 0;
  // Held by handle: the orbiting particles of the transformation (particle
  // pool) and the two sisters (part pool). kNoTask when not made or gone.
  TaskHandle effectA = kNoTask;
  TaskHandle effectB = kNoTask;
  TaskHandle leftSister = kNoTask;
  TaskHandle rightSister = kNoTask;

  Boss_Vessa1();

  void Act() override;
  void Draw() override;
  void DrawCutIn() override;
  void DrawSpellBackground() override;

  Vessa_Sister* LeftSister() const;
  Vessa_Sister* RightSister() const;
  Particle* EffectA() const;
  Particle* EffectB() const;

  // Before the transformation.
  void AttackRevolverBursts();   // non-spell 1
  void AttackShooterObjects();   // card 10
  void AttackTwinSpirals();      // non-spell 2
  void AttackRandomRings();      // card 11
  void AttackCompanionRings();   // card 12
  // After it.
  void AttackCurvingShooters();  // non-spell 3
  void AttackRingBursts();       // card 14
  void AttackOrbitingClusters(); // card 16

  // Companion copy k (0..2) of card 16 around (cx, cy): at angleA and a third
  // of a turn apart, orbitRadius out.
  BossPoint CopyPosition(int k, float cx, float cy) const;

 private:
  void Move();
  void StepCompanion();
  void Transition();
  void NameSecondSpeaker();
  // StartAttack, and the life bar's snapshot taken from the new life.
  void Begin(const BossAttack& attack);
  // A card's end: settled, two clearing waves, drop 0.
  void EndCard(const BossAttack& attack);
  void DeclareChase(const BossAttack& attack);
  void Sway();
  void WalkCard11();
  void ChooseFigure();
  void Transform();
  void Reveal();
  // The sisters start the phase the boss has just entered.
  void SyncSisters();
  void DeclareOrbits();
  void EndOrbits();
  int BodyFrame(bool& mirror) const;
};
static_assert(FitsNode<Boss_Vessa1, kBossNodeSize>);
