// Zarovek's second, smaller form: one non-spell fought together with two
// circling hands that fire lasers, then alone spell card 9.
#pragma once

#include <cstdint>

#include "enemies/bosses/boss.h"
#include "frame/task.h"
#include "stage/pools.h"

class Boss_Zarovek2_Hand;

class Boss_Zarovek2 : public Boss {
 public:
  std::int32_t animState = 0;    // body picture: 0 idle, 1 still, 3 the 30-frame gesture, 4 casting
  float alpha = 0.0f;            // opacity of aura, body and hands
  std::int32_t animCounter = 0;  // frames in the current picture state
  std::uint8_t leftFirst = 1;    // the hands are drawn left before right
  // The hands, held by handle: a hand that is gone reads as null.
  TaskHandle leftHand = kNoTask;
  TaskHandle rightHand = kNoTask;
  std::int32_t lifeSnapshot = 0;  // the shared life bar's snapshot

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
  // Each hand that exists enters owner phase `ownerPhase`.
  void HandsTo(int ownerPhase);
  // Each hand that exists takes hits without damage (true) or with (false).
  void ShieldHands(bool shielded);
  void OpeningTalk();
  void StartNonSpell();
  void DeclareCard();
  void EndCard();
  void Gesture();
};
static_assert(FitsNode<Boss_Zarovek2, kBossNodeSize>);

class Boss_Zarovek2_Hand : public HitBox {
 public:
  float alphaFactor = 1.0f;  // multiplies the owner's alpha
  std::uint8_t side;         // 1 left hand, 0 right hand

  Boss_Zarovek2_Hand(Boss_Zarovek2* owner, bool left);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;
  // Clears the owner's handle of this hand.
  void Detach() override;

  void AttackAimedLasers();

  // The owning boss; nullptr once it is gone.
  Boss_Zarovek2* Owner() const;
};
static_assert(FitsNode<Boss_Zarovek2_Hand, kHitBoxNodeSize>);
