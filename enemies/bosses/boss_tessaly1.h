// Tessaly's first, short appearance (the stage 1 mid-boss), and the companion
// sprite and doll drawing the later doll bosses share with it.
#pragma once

#include "enemies/bosses/boss.h"
#include "frame/image_ids.h"
#include "stage/pools.h"

// The small companion that trails a doll boss on a smoothed course. The boss's
// phase sets the target every frame, then Step moves it.
struct Companion {
  float x;
  float y;
  float targetX;
  float targetY;

  Companion(float startX, float startY) : x(startX), y(startY), targetX(startX), targetY(startY) {}

  // 3 % of the way to the target, at most 2 across and 1.6 down.
  void Step();
  // Targets relative to the boss, the moving ones timed by its phase timer.
  void Behind(const Boss& boss);  // (x - 30, y - 20): the entry
  void Follow(const Boss& boss);  // behind it, bobbing
  void Aside(const Boss& boss);   // to its right, bobbing
  void Wobble(const Boss& boss);  // circling it
  // Frame age/3 mod 4, mirrored while it is not left of the boss.
  void Draw(int age, float bossX) const;
  // One picture (an image-table index), mirrored the same way.
  void DrawPicture(int index, float bossX) const;
};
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
