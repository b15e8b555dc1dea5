// The small enemies of the first stage and the two invisible generators that
// release waves of them. Positions and parameters are the stage script's.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"

// Enemy kinds of this stage.
constexpr std::int32_t kKindElf1 = 101;
constexpr std::int32_t kKindBook1 = 103;
constexpr std::int32_t kKindArrowElf1 = 104;
constexpr std::int32_t kKindFlowerElf1 = 105;
constexpr std::int32_t kKindItemElf1 = 106;
constexpr std::int32_t kKindArrowElf2 = 109;
constexpr std::int32_t kKindBird1 = 110;
constexpr std::int32_t kKindBirdGenerator1 = 111;
constexpr std::int32_t kKindElfGenerator1 = 112;

// Small fairy on one of seven courses; with revenge it fires aimed bursts and
// shots on death.
class Elf1 : public Enemy {
 public:
  std::int32_t phase;
  std::int32_t course;
  std::uint8_t revenge;
  std::int32_t burstCounter = 0;
  float burstX = -10.0f;
  float burstY = -10.0f;
  float burstDirection = 0.0f;

  Elf1(float x0, float y0, float courseParam, bool withRevenge);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;
  void OnKilled() override;

 protected:
  Elf1(float x0, float y0, float courseParam, bool withRevenge, std::int32_t elfKind);
  // The course's turn of the velocity.
  void Steer();
  // Inside the part of the field it fires from and not too close to the ship.
  bool InFiringWindow() const;

 private:
  void Shoot(std::int32_t t);
};

// Book that opens in place, fires wedges of bullets and closes again.
class Book1 : public Enemy {
 public:
  std::uint8_t open = 0;
  std::uint8_t closing = 0;
  float aim = 0.0f;

  Book1(float x0, float y0);
  void Act() override;
  bool IsAlive() override;
  void Draw() override;

 protected:
  Book1(float x0, float y0, std::int32_t bookKind, std::int32_t hitPoints);
  // Opens after 70 frames (restarting the age); true while open.
  bool StepOpening();
  // Starts closing when open for `openFrames`, then counts the closing down.
  void StepClosing(std::int32_t openFrames);
  // The glow, and the book itself with its second open picture when asked.
  void DrawBook(bool secondPage);
  // The same look from another set of pictures (image-table indices).
  void DrawBook(bool secondPage, int glow, int closed, int open2);

 private:
  void Shoot(std::int32_t t);
};

// Enters, hovers and fires three aimed volleys, then leaves upward.
class ArrowElf1 : public Enemy {
 public:
  std::uint8_t fromLeft;
  float aim = 0.0f;

  ArrowElf1(float x0, float y0, bool enterFromLeft);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 protected:
  // Starts above the field, 40 pixels off x toward its side, drifting inward.
  ArrowElf1(float x0, bool enterFromLeft, std::int32_t arrowKind);
  // Brakes to a stop at `arrive`, hovers, and from `leave` drifts off upward.
  void Hover(std::int32_t arrive, std::int32_t leave);

 private:
  void Shoot();
};

// Large fairy drifting down, firing rings from its two flowers and fans.
class FlowerElf1 : public Enemy {
 public:
  std::int32_t ringCounter = 0;
  float ringDirection = 0.0f;

  explicit FlowerElf1(float x0);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void Shoot();
};

// Fairy on a curving course firing slowing bullets; with revenge also on death.
class ItemElf1 : public Enemy {
 public:
  std::int32_t course;
  std::int32_t phase;
  std::uint8_t revenge;

  ItemElf1(float x0, float y0, std::int32_t courseParam, bool withRevenge);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;
  void OnKilled() override;

 private:
  void Shoot();
};

// The firing window of the item-carrying fairies: inside the field by
// 4(5 - d), above 330 + 20d and at least 80 pixels from the ship.
bool CarrierMayFire(const Enemy& enemy);

// Dives in, stops, bursts rings and flies back up.
class ArrowElf2 : public Enemy {
 public:
  float stopHeight;
  std::uint8_t stopped = 0;

  ArrowElf2(float x0, float y0);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void Shoot();
};

// Diving bird that veers away from the ship's column.
class Bird1 : public Enemy {
 public:
  std::uint8_t swooping = 0;
  std::int32_t phase;

  explicit Bird1(float x0);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;

 private:
  void Shoot();
};

// An invisible releaser of waves: shot-proof and damage-proof, it lives for
// `duration` frames at the field's centre.
class EnemyGenerator : public Enemy {
 public:
  std::int32_t duration;

  bool IsAlive() override;
  void Draw() override {}

 protected:
  EnemyGenerator(std::int32_t generatorKind, std::int32_t frames);
};

// Releases birds in columns from leftX to rightX for `duration` frames.
class BirdGenerator1 : public EnemyGenerator {
 public:
  std::int32_t leftX;
  std::int32_t rightX;

  BirdGenerator1(std::int32_t left, std::int32_t right, std::int32_t frames);
  void Act() override;
};

// Releases a fairy every `period` frames from one side at `height`.
class ElfGenerator1 : public EnemyGenerator {
 public:
  std::int32_t height;
  std::int32_t period;
  std::uint8_t fromLeft;
  std::int32_t spawnCounter = 0;

  // fromLeft comes from the height parameter: odd and positive.
  ElfGenerator1(std::int32_t heightParam, std::int32_t periodFrames, std::int32_t frames);
  void Act() override;
  // A period below 2 ends it at once.
  bool IsAlive() override;
};

static_assert(FitsNode<Elf1, kEnemyNodeSize>);
static_assert(FitsNode<Book1, kEnemyNodeSize>);
static_assert(FitsNode<ArrowElf1, kEnemyNodeSize>);
static_assert(FitsNode<FlowerElf1, kEnemyNodeSize>);
static_assert(FitsNode<ItemElf1, kEnemyNodeSize>);
static_assert(FitsNode<ArrowElf2, kEnemyNodeSize>);
static_assert(FitsNode<Bird1, kEnemyNodeSize>);
static_assert(FitsNode<BirdGenerator1, kEnemyNodeSize>);
static_assert(FitsNode<ElfGenerator1, kEnemyNodeSize>);
