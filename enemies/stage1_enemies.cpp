#include "enemies/stage1_enemies.h"

Elf1::Elf1(float x0, float y0, float courseParam, bool withRevenge)
    : Enemy(x0, y0, kKindElf1), phase(0), course(static_cast<std::int32_t>(courseParam)), revenge(withRevenge) {}
void Elf1::Act() {}
void Elf1::Draw() {}
void Elf1::OnKilled() {}
void Elf1::Shoot(std::int32_t) {}

Book1::Book1(float x0, float y0) : Enemy(x0, y0, kKindBook1) {}
void Book1::Act() {}
bool Book1::IsAlive() { return IsAliveInField(); }
void Book1::Draw() {}
void Book1::Shoot(std::int32_t) {}

ArrowElf1::ArrowElf1(float x0, float y0, bool enterFromLeft) : Enemy(x0, y0, kKindArrowElf1), fromLeft(enterFromLeft) {}
void ArrowElf1::Act() {}
void ArrowElf1::Draw() {}
void ArrowElf1::Shoot() {}

FlowerElf1::FlowerElf1(float x0) : Enemy(x0, -32.0f, kKindFlowerElf1) {}
void FlowerElf1::Act() {}
void FlowerElf1::Draw() {}
void FlowerElf1::Shoot() {}

ItemElf1::ItemElf1(float x0, float y0, std::int32_t courseParam, bool withRevenge)
    : Enemy(x0, y0, kKindItemElf1), course(courseParam), phase(0), revenge(withRevenge) {}
void ItemElf1::Act() {}
void ItemElf1::Draw() {}
void ItemElf1::OnKilled() {}
void ItemElf1::Shoot() {}

ArrowElf2::ArrowElf2(float x0, float y0) : Enemy(x0, -40.0f, kKindArrowElf2), stopHeight(y0) {}
void ArrowElf2::Act() {}
void ArrowElf2::Draw() {}
void ArrowElf2::Shoot() {}

Bird1::Bird1(float x0) : Enemy(x0, -40.0f, kKindBird1), phase(0) {}
void Bird1::Act() {}
void Bird1::Draw() {}
void Bird1::Shoot() {}

BirdGenerator1::BirdGenerator1(std::int32_t left, std::int32_t right, std::int32_t frames)
    : Enemy(180.0f, 180.0f, kKindBirdGenerator1), duration(frames), leftX(left), rightX(right) {}
void BirdGenerator1::Act() {}
bool BirdGenerator1::IsAlive() { return age <= duration; }

ElfGenerator1::ElfGenerator1(std::int32_t heightParam, std::int32_t periodFrames, std::int32_t frames)
    : Enemy(180.0f, 180.0f, kKindElfGenerator1), duration(frames), height(heightParam), period(periodFrames),
      fromLeft(heightParam % 2 == 1) {}
void ElfGenerator1::Act() {}
bool ElfGenerator1::IsAlive() { return age <= duration; }
