// The smaller enemies of the second stage: fairies, the homing skull with the
// burst it leaves, and the book with braking bullets.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"
#include "enemies/stage1_enemies.h"
#include "frame/image_ids.h"

// Enemy kinds of this stage. The plain Elf2 is 202 and the revenge one 201:
// the kill rewards follow the kind, so the plain fairy pays more.
constexpr std::int32_t kKindElf2Revenge = 201;
constexpr std::int32_t kKindElf2 = 202;
constexpr std::int32_t kKindItemElf2 = 203;
constexpr std::int32_t kKindArrowElf3 = 204;
constexpr std::int32_t kKindSkull1 = 205;
constexpr std::int32_t kKindSkull1Explode = 206;
constexpr std::int32_t kKindBook2 = 207;

// The four 48 x 48 frames of ItemElf2 (sheet 4 from (192, 288)); ZarBird
// looks the same.
constexpr int kItemElf2First = img::kCarrierFirst + 4;

// Fairy flying straight across or down, firing slowing fans; shots on death.
class Elf2 : public Enemy {
 public:
  std::int32_t phase;
  std::int32_t course;
  std::uint8_t revenge;

  Elf2(float x0, float y0, float courseParam, bool withRevenge);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;
  void OnKilled() override;

 private:
  void Shoot();
};

// Fast fairy on a slowly bending course, firing aimed sweeps.
class ItemElf2 : public Enemy {
 public:
  std::int32_t course;
  std::int32_t phase;
  std::uint8_t sweepSide = 0;  // 1: the ship was left of the fairy
  std::uint8_t sweepSideSet = 0;

  ItemElf2(float x0, float y0, std::int32_t courseParam);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;
  void OnKilled() override;

 private:
  void Shoot();
};

// Swoops in, fires fixed fans downward, then leaves toward the ship.
class ArrowElf3 : public Enemy {
 public:
  std::uint8_t appeared = 0;
  std::uint8_t leaving = 0;

  ArrowElf3(float x0, float y0);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void Shoot();
};

// Homing skull that stops, blinks and bursts into a Skull1_Explode.
class Skull1 : public Enemy {
 public:
  std::int32_t fuse = 0;

  Skull1(float x0, float y0);
  void Act() override;
  // Ends the skull when its fuse has burnt down, leaving the burst behind.
  bool IsAlive() override;
  void Draw() override;
};

// The invisible burst a skull leaves: rings of bullets around `direction`,
// pairs after the fuse, singles when the skull was shot down.
class Skull1_Explode : public Enemy {
 public:
  std::uint8_t killed;
  float direction;

  Skull1_Explode(float x0, float y0, float burstDirection, bool skullKilled);
  void Act() override;
  bool IsAlive() override;
  void Draw() override {}
};

// A book that opens and closes like Book1, firing bullets that brake to a
// stop and start again.
class Book2 : public Book1 {
 public:
  float salvoDirection = 0.0f;

  Book2(float x0, float y0);
  void Act() override;
  void Draw() override;

 private:
  void Shoot(std::int32_t t);
};

static_assert(FitsNode<Elf2, kEnemyNodeSize>);
static_assert(FitsNode<ItemElf2, kEnemyNodeSize>);
static_assert(FitsNode<ArrowElf3, kEnemyNodeSize>);
static_assert(FitsNode<Skull1, kEnemyNodeSize>);
static_assert(FitsNode<Skull1_Explode, kEnemyNodeSize>);
static_assert(FitsNode<Book2, kEnemyNodeSize>);
