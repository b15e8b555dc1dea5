// The second stage's bosses over a whole fight: the boss and part pools
// stepped as the play scene steps them, every conversation ended at once,
// every attack losing its life on its first frame, and a log of what the
// fight did frame by frame (phases, attacks, talks, notices, music).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "boss_fight_runner.h"
#include "frame/config.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"
#include "stage/information.h"
#include "stage/laser.h"

// Music slot m plays through the fake handle kBgmBase + m; effect k through kSeBase + k.
constexpr int kBgmBase = 7000;
constexpr int kSeBase = 8000;

struct TalkSeen {
  int frame;
  std::string nameB;
  bool fast;
  bool operator==(const TalkSeen&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const TalkSeen& t) {
  return out << "{frame " << t.frame << ", fast " << t.fast << "}";
}

struct EventSeen {
  int frame;
  std::string what;  // "notice 110/3" (kind/param), "StopSound 3" (music slot), ...
  bool operator==(const EventSeen&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const EventSeen& e) {
  return out << "{" << e.frame << ", " << e.what << "}";
}

struct FightLog {
  std::vector<int> phaseStarts;  // the frame in which phase n + 1 began, n = 0, 1, ...
  std::vector<AttackSeen> attacks;
  std::vector<int> starsInAttacks;
  std::vector<TalkSeen> talks;
  std::vector<EventSeen> notices;
  std::vector<EventSeen> music;
  int lastFrame = 0;  // the frame in which the boss was gone
};

class Stage2BossFixture : public BossFightFixture {
 protected:
  void SetUp() override {
    BossFightFixture::SetUp();
    UseFakeSounds(kSeBase, kBgmBase);
    g_config.bgm = 10;
    g_config.se = 10;
    KitSetCallRecorder([this](const KitCall& call) { calls_.push_back(call); });
  }

  void TearDown() override {
    KitSetCallRecorder(nullptr);
    BossFightFixture::TearDown();
  }

  void SetDifficulty(int d) { g_gameStatus.difficulty = static_cast<std::uint16_t>(d); }

  // One frame of bosses and their parts, then their drawing.
  void Step() {
    UpdateTasks(stage_->bossPool);
    UpdateTasks(stage_->hitBoxPool);
    for (Boss* boss : LiveTasks<Boss>(stage_->bossPool)) {
      boss->DrawSpellBackground();
      boss->Draw();
      boss->DrawCutIn();
    }
  }

  // Steps until `done` holds for the live boss, ending every talk and every
  // attack at once on the way; false when that takes too long.
  template <class Done>
  bool RunTo(Done done, int maxFrames = 5000) {
    for (int n = 0; n < maxFrames; ++n) {
      Boss* boss = LiveBoss();
      if (boss == nullptr || done(*boss)) return true;
      Step();
      stage_->talk.active = 0;
      boss = LiveBoss();
      if (boss != nullptr && boss->attackRunning && boss->phaseTimer == 0) boss->hp = -1;
    }
    return false;
  }

  FightLog RunLoggedFight() {
    FightLog log;
    int lastPhase = LiveBoss() != nullptr ? LiveBoss()->phase : 0;
    for (int frame = 1; frame < 5000; ++frame) {
      calls_.clear();
      Step();
      for (const KitCall& c : calls_) {
        const int slot = c.handle - kBgmBase;
        if (slot < 0 || slot >= SoundTable::kBgmSlots) continue;
        const std::string name = c.name;
        if (name == "StopSound" || name == "SetSoundLoopPoint" || name == "PlaySoundHandle")
          log.music.push_back({frame, name + " " + std::to_string(slot)});
      }
      for (Information* notice : LiveTasks<Information>(stage_->informationPool)) {
        log.notices.push_back({frame, "notice " + std::to_string(notice->kind) + "/" + std::to_string(notice->param)});
        delete notice;
      }
      if (stage_->talk.active) {
        log.talks.push_back({frame, stage_->talk.nameB, stage_->talk.fast != 0});
        stage_->talk.active = 0;
      }
      Boss* boss = LiveBoss();
      if (boss == nullptr) {
        log.lastFrame = frame;
        break;
      }
      for (; lastPhase < boss->phase; ++lastPhase) log.phaseStarts.push_back(frame);
      if (boss->attackRunning && boss->phaseTimer == 0) {
        log.attacks.push_back({boss->phase, boss->spellId, boss->timeLimit / 60, boss->maxHp});
        log.starsInAttacks.push_back(boss->stars);
        boss->hp = -1;
      }
    }
    return log;
  }

  // Effect plays of `effect` among the recorded calls.
  int Plays(int effect) const {
    int n = 0;
    for (const KitCall& c : calls_) n += c.handle == kSeBase + effect && std::strcmp(c.name, "PlaySoundHandle") == 0;
    return n;
  }

  std::vector<KitCall> calls_;

 private:
};
