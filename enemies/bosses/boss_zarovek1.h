// Zarovek's first form, the stage 2 boss: a large body with two hands that
// move on their own paths, fire their own half of every attack and take hits
// for the body's life bar.
#pragma once

#include <cstdint>

#include "enemies/bosses/boss.h"
#include "stage/pools.h"

class Boss_Zarovek1_Hand;

class Boss_Zarovek1 : public Boss {
 public:
  std::int32_t animState = 0;  // body picture state 0..4
  float alpha = 0.0f;          // opacity of the aura, the body and the hands
  std::int32_t animCounter = 0;
  std::uint8_t leftFirst = 1;  // the left hand is drawn first
  // The hands by handle: a hand that is gone reads as none.
  TaskHandle leftHand = kNoTask;
  TaskHandle rightHand = kNoTask;
  std::int32_t lifeSnapshot = 0;
  std::int32_t pose = 0;  // body picture offset of animState 2
  std::int32_t volleyCycle = 0;
  // Card 6: the height the body's drop starts from; card 8: the twin streams' angle.
  float streamAngle = 0.0f;
  float bodyOffset = 0.0f;  // the body picture's drop (card 6)
  std::uint8_t swingUp = 1;

  Boss_Zarovek1();

  void Act() override;
  void Draw() override;
  void DrawCutIn() override;
  void DrawSpellBackground() override;

  Boss_Zarovek1_Hand* LeftHand() const;
  Boss_Zarovek1_Hand* RightHand() const;

  // Attacks, one call a frame in their phases.
  void AttackAimedVolleys();
  void AttackAimedFans();
  void AttackRandomScatter();
  void AttackGappedFans();
  void AttackRandomRings();
  void AttackAimedShots();
  void AttackTwinStreams();
  void AttackBirds();

  // The 30-frame gesture of the body.
  void Gesture();
  // Where the body's shots leave it.
  float MuzzleX() const { return x; }
  float MuzzleY() const { return y - 70.0f; }

 private:
  // Each existing hand takes the owner phase with its timer restarted.
  void HandsTo(std::int32_t ownerPhase);
  // Each existing hand takes hits without damage (true) or with it.
  void ShieldHands(bool shielded);
  void StartNonSpell(int seconds, int life);
  void StartCard(int card);
  // Ends a non-spell attack with the hands shielded in their next phase.
  void EndNonSpellAttack(std::int32_t handsPhase);
  void EndCard(int card, std::int32_t handsPhase, bool shielded, float glideY);
  void OpenTalk();
  void StartMusic();
  void DropCycle();
  void OpenCardEight();
  void RemoveBirdsLeft();
};
static_assert(FitsNode<Boss_Zarovek1, kBossNodeSize>);

class Boss_Zarovek1_Hand : public HitBox {
 public:
  std::int32_t handCounter = 0;
  float alphaFactor = 1.0f;
  std::uint8_t side;  // 1 left hand, 0 right hand
  float streamAngle = 0.0f;
  std::uint8_t sweepUp = 1;

  // Made by the boss; left = side 1, part kind 1.
  Boss_Zarovek1_Hand(Boss_Zarovek1* owner, bool left);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;
  void Detach() override;

  Boss_Zarovek1* Body() const;
  // +1 for the left hand, -1 for the right.
  float Sigma() const { return side ? 1.0f : -1.0f; }

  // The hand's halves of the attacks.
  void AttackSprays(int u);
  void AttackSwingingPairs(int u);
  void AttackJitterSpiral();
  void AttackRotatingRings(int k);
  void AttackTripleBursts();
  void AttackVolleys();
  void AttackStream();
  void AttackSweepingStream();

 private:
  void Chase();
  void RaiseAndRing();
};
static_assert(FitsNode<Boss_Zarovek1_Hand, kHitBoxNodeSize>);
