// Tessaly's first, short appearance (the stage 1 mid-boss), and the doll
// drawing the later doll bosses share with it.
#pragma once

#include "enemies/bosses/boss.h"
#include "enemies/bosses/companion.h"
#include "frame/image_ids.h"
#include "stage/pools.h"

// Doll body frame 0..11; frames drawn mirrored while the boss moves left when asked.
void DrawDollBody(const Boss& boss, int frame, bool mirrorWhenMovingLeft);
// The turning spell circle around the boss's smoothed position.
void DrawDollSpellCircle(const Boss& boss, float scale);
// The portrait's fade and rise, then the card's name; t is the declaration's timer.
// `portrait` is an image-table index: Tessaly's unless another is given.
void DrawDollCutIn(const Boss& boss, int card, int t, int portrait = img::kCutInFirst);
// Plays Charge2 when asked, then releases a charge effect that follows owner.
void SpawnTessCharge(Boss* owner, bool playSound);

class Boss_Tessaly1 : public Boss {
 public:
  Companion companion;
  float streamAngle = 0.0f;  // aim of the stream volleys
  float fanAngle = 0.0f;     // running angle of the fan rings

  Boss_Tessaly1();

  void Act() override;
  void Draw() override;
  void DrawCutIn() override;
  void DrawSpellBackground() override;

  void AttackChargedSpreads();
  void AttackRingsAndFans();
  void SpawnCharge();

 private:
  void StartNonSpell();
  void WalkNonSpell();
  void Declare();
  void WalkCard();
  void EndCard();
};
static_assert(FitsNode<Boss_Tessaly1, kBossNodeSize>);
