// A live play scene (ship at (180, 400)) with helpers to place enemies, boss
// parts, player shots and bombs, and the effects as distinct sound handles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "eshot_fixture.h"
#include "frame/game_status.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/item.h"
#include "stage/my_bomb.h"
#include "stage/my_shot.h"
#include "stage/particle.h"

// Enemy whose Act and Draw do nothing and which always reports alive, so tests drive the hit and
// kill routines by hand; OnKilled only counts calls in the shared killedCalls, which
// HitField::SetUp resets to 0.
class TargetEnemy : public Enemy {
 public:
  // hp is assigned after the Enemy constructor has run, so the given life replaces whatever that
  // constructor leaves there.
  TargetEnemy(float x0, float y0, std::int32_t enemyKind, std::int32_t life) : Enemy(x0, y0, enemyKind) {
    hp = life;
  }
  void Act() override {}
  bool IsAlive() override { return true; }
  void Draw() override {}
  void OnKilled() override { ++killedCalls; }
  static inline int killedCalls = 0;
};

// Hit box built with nullptr as the base's third argument; kind and hp are assigned after the base
// constructor, and tests set fields such as ownerPhase and intangible directly.
class TargetPart : public HitBox {
 public:
  TargetPart(float x0, float y0, std::int32_t partKind, std::int32_t life) : HitBox(x0, y0, nullptr) {
    kind = partKind;
    hp = life;
  }
  void Detach() override {}
  void Act() override {}
  bool IsAlive() override { return true; }
  void Draw() override {}
};

// Extends the BulletField scene: SetUp saves the game status and sound table, zeroes scores,
// kills, grazes and power, and seeds the generator; TearDown puts both globals back after the base
// teardown.
class HitField : public BulletField {
 public:
  // Each effect's handle becomes kSoundBase plus its index, e.g. effect 3 gets 503, so
  // PlayedSounds gets the index back by subtracting 500.
  static constexpr int kSoundBase = 500;

 protected:
  void SetUp() override {
    BulletField::SetUp();
    // Saved before anything below changes them, so TearDown can restore the values other tests
    // see.
    savedStatus_ = g_gameStatus;
    savedSounds_ = g_soundTable;
    for (int i = 0; i < SoundTable::kEffects; ++i) g_soundTable.se[i] = kSoundBase + i;
    g_gameStatus.character = 0;
    g_gameStatus.power = 0;
    g_gameStatus.scoreLow = g_gameStatus.scoreHigh = 0;
    g_gameStatus.stageScoreLow = g_gameStatus.stageScoreHigh = 0;
    g_gameStatus.gameKills = g_gameStatus.stageKills = 0;
    g_gameStatus.gameGrazes = g_gameStatus.stageGrazes = 0;
    g_gameStatus.dropCounter = 0;
    g_gameStatus.lives = 3;
    g_gameStatus.bombs = 3;
    TargetEnemy::killedCalls = 0;
    // Fixed seed so random draws made by drops and particles repeat from run to run.
    SeedRandom(1);
  }
  void TearDown() override {
    BulletField::TearDown();
    g_gameStatus = savedStatus_;
    g_soundTable = savedSounds_;
  }

  // Effects asked for, by se:: index: every PlaySoundEffect sets the effect's
  // volume first, also when it then leaves a playing effect alone.
  static std::vector<int> PlayedSounds(const KitCallLog& log) {
    std::vector<int> out;
    for (const KitCall& call : log.calls) {
      if (std::strcmp(call.name, "SetSoundVolume") == 0) out.push_back(call.handle - kSoundBase);
    }
    return out;
  }

  TargetEnemy* AddEnemy(float x, float y, int kind, int hp = 1000) {
    return new (scene_->enemyPool) TargetEnemy(x, y, kind, hp);
  }
  TargetPart* AddPart(float x, float y, int kind, int hp = 1000) {
    return new (scene_->hitBoxPool) TargetPart(x, y, kind, hp);
  }
  MyShot* AddShot(float x, float y, int kind, int age = 0) {
    MyShot* shot = new (scene_->myShotPool) MyShot(kind, x, y, 0.0f, 0.0f);
    // Pool allocation can give null (Fill stops on it), so age is only set on a created shot.
    if (shot) shot->age = age;
    return shot;
  }
  MyBomb* AddBomb(float x, float y, int type, int age = 1, int duration = 100) {
    MyBomb* bomb = new (scene_->myBombPool) MyBomb(type, x, y, duration);
    if (bomb) bomb->age = age;
    return bomb;
  }
  EShot* AddBullet(float x, float y, int graphic, float vx = 0.0f, float vy = 2.0f, int pattern = 41) {
    // Pattern 41 is the default; tests show pattern 40 never hits and pattern 3 never grazes.
    return CreateEShot(Param(x, y, vx, vy, graphic, pattern));
  }

  template <class T>
  static int Count(TaskPool* pool) {
    int n = 0;
    for (T* t : LiveTasks<T>(pool)) {
      (void)t;
      ++n;
    }
    return n;
  }
  template <class T>
  static std::vector<T*> All(TaskPool* pool) {
    std::vector<T*> out;
    for (T* t : LiveTasks<T>(pool)) out.push_back(t);
    return out;
  }
  std::vector<int> ParticleKinds() const {
    std::vector<int> kinds;
    for (Particle* p : LiveTasks<Particle>(scene_->particlePool)) kinds.push_back(p->kind);
    return kinds;
  }
  static std::int64_t Score() {
    // The score is kept in two parts, the high one counting units of 100,000,000: high 1 and low
    // 1000 give 100001000.
    return std::int64_t{g_gameStatus.scoreHigh} * 100000000 + g_gameStatus.scoreLow;
  }
  static std::int64_t StageScore() {
    return std::int64_t{g_gameStatus.stageScoreHigh} * 100000000 + g_gameStatus.stageScoreLow;
  }
  // Fills a pool until a creation is refused.
  static void Fill(TaskPool* pool, const std::function<bool()>& make) {
    // Stops once fewer than two slots are free or make returns false, so one slot can stay free.
    while (pool->FreeCount() >= 2 && make()) {
    }
  }
  // How many numbers of the shared generator `run` draws.
  static int DrawsDuring(const std::function<void()>& run) {
    // Seeds, runs, then takes the next number; reseeding and counting draws until that number
    // appears gives how many run used, e.g. 3 when run drew three. Returns -1 if it is not found
    // in 1000 draws.
    SeedRandom(12345);
    run();
    const std::uint32_t next = RandomNext32();
    SeedRandom(12345);
    for (int n = 0; n < 1000; ++n) {
      if (RandomNext32() == next) return n;
    }
    return -1;
  }

 private:
  GameStatus savedStatus_{};
  SoundTable savedSounds_;
};
