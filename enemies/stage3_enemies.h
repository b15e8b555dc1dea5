// The enemies of the third stage: a laser wheel emitter, a book of stopping
// rosettes, fairies on the first stage's courses, a swooping archer, an
// emitter of fairy trains and an item-carrying fairy. Positions and
// parameters are the stage script's.
#pragma once

#include <cstdint>

#include "enemies/enemy.h"
#include "enemies/stage1_enemies.h"

constexpr std::int32_t kKindRotateLaser = 301;
constexpr std::int32_t kKindBook3 = 302;
constexpr std::int32_t kKindElf3 = 303;
constexpr std::int32_t kKindArrowElf4 = 305;
constexpr std::int32_t kKindItemElf3 = 307;

// Lives three frames; at age 1 it leaves a glowing centre drifting along
// `heading` and a wheel of beams turning around it.
class RotateLaser : public Enemy {
 public:
  float startAngle;  // radians
  float heading;     // radians
  std::uint8_t reverse;

  // Both angles in degrees.
  RotateLaser(float x0, float y0, float headingDegrees, float startDegrees, bool reverseTurn);
  void Act() override;
  bool IsAlive() override { return age < 3; }
  void Draw() override {}
};

// Opens in place and fires rosettes of bullets that stop, wait and split.
class Book3 : public Book1 {
 public:
  float baseAngle;

  Book3(float x0, float y0);
  void Act() override;
  // Ends only when closed: a book is never out of the field.
  bool IsAlive() override;
  void Draw() override;

 private:
  void Shoot(std::int32_t t);
};

// A fairy on the first stage's courses firing single aimed shots; falling
// bullets when destroyed.
class Elf3 : public Elf1 {
 public:
  Elf3(float x0, float y0, float courseParam, bool withRevenge);
  void Act() override;
  void OnKilled() override;

 private:
  void Shoot();
};

// Swoops in, hovers firing fast braking shots with a random spread, leaves.
class ArrowElf4 : public ArrowElf1 {
 public:
  ArrowElf4(float x0, float y0, bool enterFromLeft);
  void Act() override;

 private:
  void Shoot();
};

// Invisible: releases `count` fairies of one course, one every `period`
// frames, at its own position. Its kind field holds the course.
class ElfGenerator3 : public Enemy {
 public:
  std::int32_t period;
  std::int32_t count;

  ElfGenerator3(float x0, float y0, std::int32_t course, std::int32_t periodFrames, std::int32_t fairies);
  void Act() override;
  // A period below 2 ends it at once.
  bool IsAlive() override;
  void Draw() override {}
};

// Fairy firing rings of braking bullets, with shots on death.
class ItemElf3 : public Enemy {
 public:
  std::int32_t course;
  std::int32_t phase;

  ItemElf3(float x0, float y0, std::int32_t courseParam);
  void Act() override;
  bool IsAlive() override { return IsAliveInField(); }
  void Draw() override;
  void OnKilled() override;

 private:
  void Shoot();
};

static_assert(FitsNode<RotateLaser, kEnemyNodeSize>);
static_assert(FitsNode<Book3, kEnemyNodeSize>);
static_assert(FitsNode<Elf3, kEnemyNodeSize>);
static_assert(FitsNode<ArrowElf4, kEnemyNodeSize>);
static_assert(FitsNode<ElfGenerator3, kEnemyNodeSize>);
static_assert(FitsNode<ItemElf3, kEnemyNodeSize>);
