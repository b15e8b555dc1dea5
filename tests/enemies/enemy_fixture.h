// A play scene reduced to what enemies touch: the enemy, bullet, particle,
// laser, stage-script, boss and ship pools, and a ship standing where the
// test puts it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "common/test_env.h"
#include "enemies/enemy.h"
#include "fake_images.h"
#include "frame/game_status.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/my_ship.h"
#include "stage/particle.h"
#include "stage/pools.h"
#include "stage/scene_stage.h"

// Runs in a temporary folder: enemies may write the kit's log.
class EnemyFixture : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    savedStatus_ = g_gameStatus;
    stage_ = std::make_unique<Scene_Stage>();
    CurrentStage = stage_.get();
    for (PoolId id : {PoolId::MyShip, PoolId::Enemy, PoolId::EShot, PoolId::Particle, PoolId::Boss, PoolId::HitBox,
                      PoolId::Laser, PoolId::StageLoader}) {
      const PoolSpec& spec = PoolSpecOf(id);
      stage_->Pool(id) = new TaskPool(spec.nodeSize, spec.capacity);
    }
    stage_->ship = new (stage_->myShipPool) MyShip(180.0f, 400.0f);
    g_gameStatus.difficulty = 0;
    g_gameStatus.character = 0;
    g_gameStatus.stageEnemies = 0;
    SeedRandom(20240601);
  }

  void TearDown() override {
    KitSetCallRecorder(nullptr);
    images_.reset();
    for (PoolId id : {PoolId::Enemy, PoolId::EShot, PoolId::Particle, PoolId::Boss, PoolId::HitBox, PoolId::Laser,
                      PoolId::StageLoader, PoolId::MyShip}) {
      TaskPool*& pool = stage_->Pool(id);
      DeleteAllTasks(pool);
      delete pool;
      pool = nullptr;
    }
    stage_->ship = nullptr;
    CurrentStage = nullptr;
    stage_.reset();
    g_gameStatus = savedStatus_;
    TempDirTest::TearDown();
  }

  // Helpers, open to the free functions of the tests.
 public:
  void SetDifficulty(int d) { g_gameStatus.difficulty = static_cast<std::uint16_t>(d); }
  // Image index i draws through handle FakeImages::Handle(i) until the test ends.
  void UseFakeImages() { images_.emplace(); }
  void PutShip(float x, float y) {
    stage_->ship->x = x;
    stage_->ship->y = y;
  }

  TaskPool* Enemies() const { return stage_->enemyPool; }
  TaskPool* BulletPool() const { return stage_->eshotPool; }

  // One frame of the enemy pool, as the play scene steps it. Bullets and
  // particles stay where they were made.
  void Frame() { UpdateTasks(stage_->enemyPool); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  std::vector<EShot*> Bullets() const {
    std::vector<EShot*> out;
    for (EShot* b : LiveTasks<EShot>(stage_->eshotPool)) out.push_back(b);
    return out;
  }
  int BulletCount() const { return stage_->eshotPool->LiveCount(); }
  std::vector<Particle*> Particles() const {
    std::vector<Particle*> out;
    for (Particle* p : LiveTasks<Particle>(stage_->particlePool)) out.push_back(p);
    return out;
  }
  void ClearBullets() { DeleteAllTasks(stage_->eshotPool); }

  bool IsLive(const Task* task) const {
    for (Task* t : LiveTasks<Task>(stage_->enemyPool))
      if (t == task) return true;
    return false;
  }

  // Notes every drawing and sound call of the kit from now on.
  std::vector<KitCall>& RecordKitCalls() {
    calls_.clear();
    KitSetCallRecorder([this](const KitCall& call) { calls_.push_back(call); });
    return calls_;
  }

  static float Speed(const EShot* b) { return std::sqrt(b->vx * b->vx + b->vy * b->vy); }

  std::unique_ptr<Scene_Stage> stage_;

 private:
  GameStatus savedStatus_{};
  std::optional<FakeImages> images_;
  std::vector<KitCall> calls_;
};
