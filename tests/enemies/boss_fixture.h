// A play scene reduced to what bosses touch: every pool a boss creates in
// (lasers and stage scripts too), the boss and part pools, and a ship
// standing where the test puts it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/test_env.h"
#include "enemies/bosses/boss.h"
#include "fake_images.h"
#include "fake_sounds.h"
#include "frame/game_status.h"
#include "frame/scene_base.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "stage/my_ship.h"
#include "stage/pools.h"
#include "stage/scene_stage.h"

// A boss with no script of its own, for the base's operations.
class TestBoss : public Boss {
 public:
  explicit TestBoss(int bossKind) : Boss(bossKind) { lastPhase = 99; }
  using Boss::EndNonSpell;
  using Boss::ShareLife;
  using Boss::StartWalkRound;
  using Boss::WalkRound;
  void Act() override { ++phaseTimer; }
  void Draw() override {}
  void DrawCutIn() override {}
  void DrawSpellBackground() override {}
};

class TestPart : public HitBox {
 public:
  explicit TestPart(Boss* owner) : HitBox(0.0f, 0.0f, owner) {}
  void Act() override {}
  bool IsAlive() override { return true; }
  void Draw() override {}
  void Detach() override {}
};

// Runs in a temporary folder: enemies may write the kit's log.
class BossFixture : public qmtest::TempDirTest {
 protected:
  static constexpr PoolId kPools[] = {PoolId::MyShip,   PoolId::MyShot,      PoolId::MyBomb,
                                      PoolId::Enemy,    PoolId::EShot,       PoolId::Information,
                                      PoolId::Particle, PoolId::Item,        PoolId::Boss,
                                      PoolId::HitBox,   PoolId::Laser,       PoolId::StageLoader};

  void SetUp() override {
    TempDirTest::SetUp();
    savedStatus_ = g_gameStatus;
    savedSpells_ = std::make_unique<SpellData>(g_spellData);
    stage_ = std::make_unique<Scene_Stage>();
    CurrentStage = stage_.get();
    for (PoolId id : kPools) {
      const PoolSpec& spec = PoolSpecOf(id);
      stage_->Pool(id) = new TaskPool(spec.nodeSize, spec.capacity);
    }
    stage_->ship = new (stage_->myShipPool) MyShip(180.0f, 400.0f);
    g_gameStatus.difficulty = 0;
    g_gameStatus.character = 0;
    g_gameStatus.playMode = kPlayStory;
    g_gameStatus.power = 0;
    g_gameStatus.scoreLow = g_gameStatus.scoreHigh = 0;
    g_gameStatus.stageScoreLow = g_gameStatus.stageScoreHigh = 0;
    g_spellData.Reset();
    SeedRandom(20240601);
  }

  void TearDown() override {
    sounds_.reset();
    images_.reset();
    EmptyPools();
    for (PoolId id : kPools) {
      TaskPool*& pool = stage_->Pool(id);
      delete pool;
      pool = nullptr;
    }
    stage_->ship = nullptr;
    CurrentStage = nullptr;
    stage_.reset();
    g_spellData = *savedSpells_;
    g_gameStatus = savedStatus_;
    TempDirTest::TearDown();
  }

  void EmptyPools() {
    // Bosses first: they end their parts.
    DeleteAllTasks(stage_->bossPool);
    for (PoolId id : kPools) DeleteAllTasks(stage_->Pool(id));
  }

  // Empties the field and puts the ship back, as for a new fight.
  void ClearField() {
    EmptyPools();
    stage_->ship = new (stage_->myShipPool) MyShip(180.0f, 400.0f);
  }

  // Image index i draws through handle FakeImages::Handle(i) until the test ends.
  void UseFakeImages() { images_.emplace(); }
  // Effect k plays through effectBase + k, music slot m through bgmBase + m.
  void UseFakeSounds(int effectBase, int bgmBase = -1) { sounds_.emplace(effectBase, bgmBase); }

  TestBoss* MakeBoss(int kind = kBossTessaly1) { return new (stage_->bossPool) TestBoss(kind); }

  template <class T>
  std::vector<T*> Live(TaskPool* pool) const {
    std::vector<T*> out;
    for (T* t : LiveTasks<T>(pool)) out.push_back(t);
    return out;
  }

  std::int64_t Score() const {
    return static_cast<std::int64_t>(g_gameStatus.scoreHigh) * 100000000 + g_gameStatus.scoreLow;
  }

  // A seed whose draws d, one for each base b in turn, give b + k·(d - 50)/50
  // read left to right one unit away from b + k·((d - 50)/50) for at least
  // one b, so a check of a scaled draw added to its base can see the order.
  // Leaves the generator seeded with it; 0 when no seed up to 1000 shows it
  // (a power of two as k scales exactly).
  static std::uint32_t SeedWhereScaledDrawOrderShows(float k, const std::vector<float>& bases = {0.0f}) {
    std::uint32_t found = 0;
    for (std::uint32_t seed = 1; seed <= 1000 && found == 0; ++seed) {
      SeedRandom(seed);
      for (float b : bases) {
        const float d = static_cast<float>(RandomUpTo(100) - 50);
        if (b + k * d / 50.0f != b + k * (d / 50.0f)) found = seed;
      }
    }
    SeedRandom(found);
    return found;
  }

  std::unique_ptr<Scene_Stage> stage_;

 private:
  GameStatus savedStatus_{};
  std::unique_ptr<SpellData> savedSpells_;
  std::optional<FakeImages> images_;
  std::optional<FakeSounds> sounds_;
};
