// A bare play scene for the script, dialogue and input-log tests: the scene
// object as CurrentStage, only the pools a test asks for, and a working folder
// with "dat" and "rpy". The game status and configuration come back after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/scene_base.h"
#include "frame/task.h"
#include "stage/pools.h"
#include "stage/scene_stage.h"

namespace qmtest {

// Appends the low 32 bits of v, little-endian.
inline void AppendI32(std::string* out, std::int64_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
}

class LiveStageTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directories("dat");
    std::filesystem::create_directories("rpy");
    savedStatus_ = g_gameStatus;
    savedConfig_ = g_config;
    g_gameStatus.Reset(true);
    g_gameStatus.difficulty = 2;
    g_gameStatus.character = 0;
    g_gameStatus.playMode = kPlayStory;
    g_gameStatus.replaySlot = 0;
    g_config = Config{};
    savedStage_ = CurrentStage;
    NewScene();
  }

  void TearDown() override {
    DropScene();
    CurrentStage = savedStage_;
    g_gameStatus = savedStatus_;
    g_config = savedConfig_;
    TempDirTest::TearDown();
  }

  // A fresh scene as CurrentStage, its log reset as a stage start leaves it.
  Scene_Stage& NewScene() {
    DropScene();
    stage_ = std::make_unique<Scene_Stage>();
    CurrentStage = stage_.get();
    for (InputLogEntry& e : stage_->inputLog) e = kNeutralInput;
    stage_->pendingRun.count = 0;
    stage_->pendingRunActive = 0;
    g_gameStatus.logPosition = 0;
    return *stage_;
  }

  TaskPool* MakePool(PoolId id) {
    TaskPool*& pool = stage_->Pool(id);
    if (pool == nullptr) {
      const PoolSpec& spec = PoolSpecOf(id);
      pool = new TaskPool(spec.nodeSize, spec.capacity);
      made_.push_back(id);
    }
    return pool;
  }

  Scene_Stage& Stage() { return *stage_; }

 private:
  void DropScene() {
    if (!stage_) return;
    // Pools go first, objects in list order, while the scene is still current.
    for (PoolId id : made_) {
      TaskPool*& pool = stage_->Pool(id);
      delete pool;
      pool = nullptr;
    }
    made_.clear();
    stage_.reset();
    CurrentStage = nullptr;
  }

  std::unique_ptr<Scene_Stage> stage_;
  std::vector<PoolId> made_;
  GameStatus savedStatus_{};
  Config savedConfig_{};
  Scene_Stage* savedStage_ = nullptr;
};

}  // namespace qmtest
