#include "enemies/bosses/vessa/corpse_party.h"

#include "enemies/bosses/vessa/boss_vessa1.h"
#include "frame/game_status.h"

CorpseParty::CorpseParty(std::int32_t figureNumber, float x0, float y0, Boss_Vessa1* ownerBoss)
    : Enemy(x0, y0, kKindCorpseParty), owner(HandleOf(ownerBoss)), figure(figureNumber),
      cycleLength(368 + DifficultyIndex()) {
  hp = 1;
  shotProof = 1;
}
void CorpseParty::Act() {}
bool CorpseParty::IsAlive() { return false; }
void CorpseParty::Draw() {}
void CorpseParty::SpawnScissors(std::int32_t) {}
void CorpseParty::ShootA(std::int32_t) {}
void CorpseParty::ShootB(std::int32_t, std::int32_t, bool) {}
Boss_Vessa1* CorpseParty::Owner() const { return nullptr; }

Scissors::Scissors(float x0, float y0, float b) : Enemy(x0, y0, kKindScissors), course(b) {
  hp = 1;
  shotProof = 1;
}
void Scissors::Act() {}
bool Scissors::IsAlive() { return false; }
void Scissors::Draw() {}
void Scissors::Cut() {}
