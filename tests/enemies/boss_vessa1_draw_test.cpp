// Vessa's drawing and sounds, through the kit's call recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "boss_fixture.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "frame/config.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"

namespace {

constexpr int kImageBase = FakeImages::kBase;
constexpr int kSoundBase = 5000;

class Vessa1DrawTest : public BossFixture {
 protected:
  void SetUp() override {
    BossFixture::SetUp();
    UseFakeImages();
    UseFakeSounds(kSoundBase);
    g_config.se = 5;
    KitSetCallRecorder([this](const KitCall& call) { calls_.push_back(call); });
  }
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    BossFixture::TearDown();
  }

  Boss_Vessa1* VessaAt(int phase, int t) {
    auto* boss = new (stage_->bossPool) Boss_Vessa1();
    boss->phase = phase;
    boss->phaseTimer = t;
    boss->x = 180.0f;
    boss->y = 100.0f;
    boss->vx = boss->vy = 0.0f;
    boss->hp = boss->maxHp = 10000;
    return boss;
  }

  // (operation, x, y) of each drawing of image index `index`.
  std::vector<std::pair<std::string, std::pair<int, int>>> Draws(int index) const {
    std::vector<std::pair<std::string, std::pair<int, int>>> out;
    for (const KitCall& c : calls_)
      if (c.handle == kImageBase + index) out.push_back({c.name, {c.ints[0], c.ints[1]}});
    return out;
  }
  int Sounds(int effect) const {
    int n = 0;
    for (const KitCall& c : calls_)
      n += std::strcmp(c.name, "PlaySoundHandle") == 0 && c.handle == kSoundBase + effect;
    return n;
  }

  std::vector<KitCall> calls_;

 private:
};

TEST_F(Vessa1DrawTest, TransformationFadesTheFieldToBlackFromFrameOneEighty) {
  for (int t : {180, 200, 240}) {
    auto* boss = VessaAt(16, t);
    calls_.clear();
    boss->Draw();
    int alpha = -1;
    bool filled = false;
    for (size_t i = 0; i + 1 < calls_.size(); ++i) {
      if (std::strcmp(calls_[i + 1].name, "DrawRectangle") != 0) continue;
      alpha = calls_[i].ints[1];
      filled = calls_[i + 1].ints[0] == -5 && calls_[i + 1].ints[3] == 455;
    }
    EXPECT_EQ(alpha, std::min(255, 4 * t - 720)) << t;
    EXPECT_TRUE(filled);
    delete boss;
  }
}

TEST_F(Vessa1DrawTest, LastCardDrawsThreeCompanionCopiesAndNoCompanionWhileBombing) {
  auto* boss = VessaAt(32, 10);
  boss->orbitRadius = 100.0f;
  boss->angleA = 0.0f;
  calls_.clear();
  boss->Draw();
  // X - 11 + r·sin θ, Y - 11 + r·cos θ with X = 185, Y = 105.
  const auto copies = Draws(img::kSisterSmallFirst);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].second, std::make_pair(174, 194));
  EXPECT_EQ(Draws(img::kSisterFirst + 15 + (boss->age / 8) % 3).size(), 2u) << "opaque, then additive";
  stage_->ship->state = ShipState::Bombing;
  calls_.clear();
  boss->Draw();
  EXPECT_EQ(Draws(img::kSisterSmallFirst).size(), 3u) << "the copies only";
  EXPECT_EQ(Draws(img::kSisterFirst + 15 + (boss->age / 8) % 3).size(), 1u);
}

TEST_F(Vessa1DrawTest, LastCardsCutInShowsAllThreeSisters) {
  auto* boss = VessaAt(31, 30);
  calls_.clear();
  boss->DrawCutIn();
  using Draw = std::pair<std::string, std::pair<int, int>>;
  EXPECT_EQ(Draws(img::kCutInFirst + 2),
            (std::vector<Draw>{{"DrawImageStretched", {325, 80}}, {"DrawImageMirrored", {-5, 105}}}));
  EXPECT_EQ(Draws(img::kCutInFirst + 3),
            (std::vector<Draw>{{"DrawImageStretched", {225, 80}}, {"DrawImageMirrored", {-105, 105}}}));
  EXPECT_EQ(Draws(img::kCutInFirst + 1),
            (std::vector<Draw>{{"DrawImageStretched", {135, 80}}, {"DrawImage", {165, 105}}}));
}

TEST_F(Vessa1DrawTest, OnlyTheLastCardEndsWithoutTheCrashSound) {
  for (int phase : {29, 32}) {
    auto* boss = VessaAt(phase, 5);
    boss->spellId = phase == 29 ? 15 : 16;
    boss->timeLimit = 1000;
    boss->hp = -1;
    boss->lifeSnapshot = -1;
    calls_.clear();
    boss->Act();
    EXPECT_EQ(boss->phase, phase + 1);
    EXPECT_EQ(Sounds(se::kCrash1), phase == 29 ? 1 : 0) << phase;
    delete boss;
  }
}

}  // namespace
