// The two younger sisters, boss parts of Vessa's last two cards. They take
// hits for her (her life bar takes their damage) but never die of it; the
// phase she copies into them chooses everything they do.
#pragma once

#include <cstdint>

#include "enemies/bosses/boss.h"
#include "frame/task.h"
#include "stage/pools.h"

class Boss_Vessa1;

constexpr std::int32_t kPartLeftSister = 5;
constexpr std::int32_t kPartRightSister = 6;

class Vessa_Sister : public HitBox {
 public:
  std::uint8_t side;          // 1 left (Quilla's looks), 0 right (Pirella's)
  float shotAngle = 0.0f;     // kept by an attack between its volleys
  std::int32_t stepTimer = 0;
  std::int32_t step = 0;
  float companionX;
  float companionY;

  Vessa_Sister(std::int32_t sideFlag, Boss_Vessa1* ownerBoss);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;
  void Detach() override;

  void MoveStepScript();
  void MoveWander();
  void MoveAcross();
  void AttackLaserPairs();
  void AttackRotatingRings();
  void AttackArcs();
  void AttackAimedFans();

 private:
  Boss_Vessa1* VessaOwner() const;
  void MoveCompanion();
  void LaserPair(float direction, std::int32_t kind);
};

static_assert(FitsNode<Vessa_Sister, kHitBoxNodeSize>);
