// Zarovek's first form, the stage 2 boss: a large body with two hands that
// move on their own paths, fire their own half of every attack and take hits
// for the body's life bar.
#pragma once

#include <cstdint>

#include "enemies/bosses/zarovek_body.h"
#include "stage/pools.h"

class Boss_Zarovek1_Hand;

class Boss_Zarovek1 : public ZarovekBody {
 public:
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

  // Where the body's shots leave it.
  float MuzzleX() const { return x; }
  float MuzzleY() const { return y - 70.0f; }

 private:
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

class Boss_Zarovek1_Hand : public ZarovekHand {
 public:
  std::int32_t handCounter = 0;
  float streamAngle = 0.0f;
  std::uint8_t sweepUp = 1;

  // Made by the boss; left = side 1, part kind 1.
  Boss_Zarovek1_Hand(Boss_Zarovek1* owner, bool left);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;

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
