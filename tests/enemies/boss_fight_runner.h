// Runs a boss's whole fight frame by frame: every conversation ends at once
// and every attack loses its life on its first frame.
#pragma once

#include <vector>

#include "boss_fixture.h"

struct AttackSeen {
  int phase;
  int card;
  int seconds;
  int life;
  bool operator==(const AttackSeen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AttackSeen& a) {
  return out << "{phase " << a.phase << ", card " << a.card << ", " << a.seconds << " s, life " << a.life << "}";
}

class BossFightFixture : public BossFixture {
 protected:
  Boss* LiveBoss() const {
    const auto bosses = Live<Boss>(stage_->bossPool);
    return bosses.empty() ? nullptr : bosses.front();
  }

  // One frame of the boss pool and then the part pool, as the play scene
  // steps and draws them.
  void Frame() {
    UpdateTasks(stage_->bossPool);
    UpdateTasks(stage_->hitBoxPool);
    stage_->talk.active = 0;
    for (Boss* boss : LiveTasks<Boss>(stage_->bossPool)) {
      boss->DrawSpellBackground();
      boss->Draw();
      boss->DrawCutIn();
    }
  }

  // Steps until `done` holds for the live boss (or no boss is left); false
  // when that takes more than maxFrames.
  template <class Done>
  bool RunUntil(Done done, int maxFrames = 20000) {
    for (int n = 0; n < maxFrames; ++n) {
      Boss* boss = LiveBoss();
      if (boss == nullptr || done(*boss)) return true;
      Frame();
    }
    return false;
  }

  // The whole fight: the attacks as they start, until the boss is gone.
  std::vector<AttackSeen> RunFight() {
    std::vector<AttackSeen> seen;
    for (int n = 0; n < 20000 && LiveBoss() != nullptr; ++n) {
      Frame();
      Boss* boss = LiveBoss();
      if (boss == nullptr || !boss->attackRunning || boss->phaseTimer != 0) continue;
      seen.push_back({boss->phase, boss->spellId, boss->timeLimit / 60, boss->maxHp});
      boss->hp = -1;
    }
    return seen;
  }
};
