// The second stage's mid-boss, one of two sisters by the player character:
// the phase script, drawing and companion they share. Boss_Pirella and
// Boss_Quilla add their attacks and the few numbers that differ.
#pragma once

#include <cstdint>

#include "enemies/bosses/boss.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "stage/pools.h"

// What tells the sisters apart besides their attacks. Pictures are
// image-table indices.
struct SisterLook {
  const char* name;  // the speaker's name once she has shown herself
  BossAttack card;
  int bodyFirst;  // body frames 0..11
  int companionPicture;
  int secondCircle;
  int portrait;
  float circleTurn;      // +1: the first circle turns clockwise and the second back; -1 the other way
  bool facesBeforeHold;  // facing is taken before the hold's move (else after it)
  bool facesAfterEnds;   // facing is taken again when each attack ends
  bool secondWave;       // the non-spell's end also sends a wave that hits shot-proof enemies
  bool walksCard;        // walks during the card; else stands and is never mirrored then
};

class Boss_SisterBase : public Boss {
 public:
  Companion companion;
  std::uint8_t facing = 0;  // 1 when the ship was right of her at the last look

  void Act() override;
  void Draw() override;
  void DrawCutIn() override;
  void DrawSpellBackground() override;

 protected:
  Boss_SisterBase(std::int32_t bossKind, const SisterLook& look);

  // Phase 5's attack routine.
  virtual void AttackNonSpell() = 0;
  // Phase 6's end: the glide toward the card's position.
  virtual void LeadInToCard() = 0;
  // Phase 7's end: the card starts.
  virtual void DeclareCard() = 0;
  // Phase 8: the card's movement and attack.
  virtual void RunCard() = 0;
  // The body frame while holding during the non-spell; f counts 0..2.
  virtual int NonSpellHoldFrame(int f) const { return 3 + f; }

  void LookAtShip();
  const SisterLook& look() const { return *look_; }

 private:
  void Reveal(const char* name);
  void ChangeMusic();
  void StartNonSpell();
  void WalkNonSpell();
  void EndNonSpellAttack();
  void EndCard();
  void DrawReveal() const;
  void DrawCircles() const;

  const SisterLook* look_;
};
