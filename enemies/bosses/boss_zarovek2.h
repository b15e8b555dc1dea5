// Zarovek's second, smaller form: one non-spell fought together with two
// circling hands that fire lasers, then alone spell card 9.
#pragma once

#include <cstdint>

#include "enemies/bosses/zarovek_body.h"
#include "stage/pools.h"

class Boss_Zarovek2_Hand;

class Boss_Zarovek2 : public ZarovekBody {
 public:
  Boss_Zarovek2();

  void Act() override;
  void Draw() override;
  void DrawCutIn() override;
  void DrawSpellBackground() override;

  void AttackAimedRings();
  void AttackSpiralStream();
  void AttackRingsAndStreams();

  // A hand by side; nullptr when it was never made or has gone.
  Boss_Zarovek2_Hand* Hand(bool left) const;

 private:
  void OpeningTalk();
  void StartNonSpell();
  void DeclareCard();
  void EndCard();
};
static_assert(FitsNode<Boss_Zarovek2, kBossNodeSize>);

class Boss_Zarovek2_Hand : public ZarovekHand {
 public:
  Boss_Zarovek2_Hand(Boss_Zarovek2* owner, bool left);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;

  void AttackAimedLasers();

  // The owning boss; nullptr once it is gone.
  Boss_Zarovek2* Owner() const;
};
static_assert(FitsNode<Boss_Zarovek2_Hand, kHitBoxNodeSize>);
