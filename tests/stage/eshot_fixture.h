// A live play scene with every pool and a ship at (180, 400), for stepping
// bullets and lasers without the rest of the frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/game_status.h"
#include "frame/scene_base.h"
#include "frame/task.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_ship.h"
#include "stage/pools.h"
#include "stage/scene_stage.h"

// Records the kit calls made while it exists.
struct KitCallLog {
  KitCallLog() {
    KitSetCallRecorder([this](const KitCall& call) { calls.push_back(call); });
  }
  ~KitCallLog() { KitSetCallRecorder(nullptr); }
  KitCallLog(const KitCallLog&) = delete;
  KitCallLog& operator=(const KitCallLog&) = delete;
  std::vector<KitCall> calls;
};

class BulletField : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDifficulty_ = g_gameStatus.difficulty;
    g_gameStatus.difficulty = 0;
    scene_ = std::make_unique<Scene_Stage>();
    CurrentStage = scene_.get();
    for (const PoolSpec& spec : kPoolTable)
      scene_->Pool(spec.id) = new TaskPool(spec.nodeSize, spec.capacity);
    scene_->ship = new (scene_->myShipPool) MyShip(180.0f, 400.0f);
  }

  void TearDown() override {
    for (const PoolSpec& spec : kPoolTable) {
      TaskPool*& pool = scene_->Pool(spec.id);
      delete pool;
      pool = nullptr;
    }
    scene_->ship = nullptr;
    scene_.reset();
    CurrentStage = nullptr;
    g_gameStatus.difficulty = savedDifficulty_;
  }

  static EShotParam Param(float x, float y, float vx, float vy, int graphic, int pattern) {
    return EShotParam::Make(x, y, vx, vy, graphic, pattern);
  }

  // An invisible laser end that flies straight and never ends by itself.
  EShot* End(float x, float y, float vx = 0.0f, float vy = 0.0f) {
    return CreateEShot(Param(x, y, vx, vy, 900, 0));
  }

  void StepBullets(int frames = 1) {
    for (int i = 0; i < frames; ++i) UpdateTasks(scene_->eshotPool);
  }
  // Bullets, then lasers, as a frame of play steps them.
  void StepFrame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      UpdateTasks(scene_->eshotPool);
      scene_->UpdateLasers();
    }
  }

  std::vector<EShot*> Bullets() const {
    std::vector<EShot*> out;
    for (EShot* shot : LiveTasks<EShot>(scene_->eshotPool)) out.push_back(shot);
    return out;
  }
  std::vector<Laser*> Lasers() const {
    std::vector<Laser*> out;
    for (Laser* laser : LiveTasks<Laser>(scene_->laserPool)) out.push_back(laser);
    return out;
  }

  std::unique_ptr<Scene_Stage> scene_;

 private:
  std::uint16_t savedDifficulty_ = 0;
};
