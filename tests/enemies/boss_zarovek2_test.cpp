/*
 * Tests a two-handed boss form by building it in the stage's boss pool and checking its fight
 * timeline, its shared life bar, its fading, each attack's shots and lasers, and its drawing. Some
 * tests play the fight frame by frame with RunLoggedFight, RunTo or Step. Others set phase, timer
 * and age fields by hand and call one Act, attack or Draw method, then compare against values
 * rebuilt with the same float steps. All tests share the fixture's stage_ pools, so each looped
 * case deletes what it made before the next one starts.
 */
#include "enemies/bosses/boss_zarovek2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/exact.h"
#include "common/test_env.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_ship.h"
#include "stage2_boss_fixture.h"

namespace {

// Fixture helpers build the boss and count or clear the enemy shots and lasers that the attacks
// leave in the stage pools.
class Zarovek2Test : public Stage2BossFixture {
 protected:
  // Placement new puts the boss in the stage's boss pool; the first test shows the stage then
  // points its boss at it.
  Boss_Zarovek2* Make() { return new (stage_->bossPool) Boss_Zarovek2(); }

  // Bullets of each graphic kind now live.
  std::map<int, int> ByGraphic() const {
    // Only live bullets add keys, so a graphic with no shots never appears and an empty map means
    // nothing was fired; this is why whole maps can be compared exactly.
    std::map<int, int> out;
    for (EShot* b : LiveTasks<EShot>(stage_->eshotPool)) ++out[b->graphic];
    return out;
  }
  // Tests that index this list, such as the ring check, rely on the pool giving shots in the order
  // they were fired.
  std::vector<EShot*> Bullets() const { return Live<EShot>(stage_->eshotPool); }

  // Each laser's head and tail are shots in the eshot pool (a laser accounts for two bullets), so
  // both pools are emptied to leave no live pieces behind.
  void ClearShots() {
    DeleteAllTasks(stage_->laserPool);
    DeleteAllTasks(stage_->eshotPool);
  }
};

TEST_F(Zarovek2Test, StartsFadedOutWithItsHandsBesideTheOriginAndEveryCounterAtZero) {
  Boss_Zarovek2* boss = Make();
  EXPECT_EQ(stage_->boss, boss);
  EXPECT_EQ(boss->x, 180.0f);
  EXPECT_EQ(boss->y, 180.0f);
  EXPECT_EQ(boss->lastPhase, 9);
  EXPECT_EQ(boss->stars, 0);
  EXPECT_EQ(boss->alpha, 0.0f);
  EXPECT_EQ(boss->animCounter, 0);
  EXPECT_EQ(boss->intangible, 1);
  // Left and right hands differ only in mirrored x, kind 1 or 2, and side 1 or 0; everything else
  // starts equal.
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    const Boss_Zarovek2_Hand* hand = boss->Hand(left);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->x, left ? -90.0f : 90.0f);
    EXPECT_EQ(hand->y, 8.0f);
    EXPECT_EQ(hand->kind, left ? 1 : 2);
    EXPECT_EQ(hand->side, left ? 1 : 0);
    EXPECT_EQ(hand->intangible, 1);
    EXPECT_EQ(hand->noDamage, 0);
    EXPECT_EQ(hand->partTimer, 0);
    EXPECT_EQ(hand->ownerPhase, 0);
    EXPECT_EQ(hand->damageThisFrame, 0);
    EXPECT_EQ(hand->alphaFactor, 1.0f);
    EXPECT_EQ(hand->Owner(), boss);
  }
}

TEST_F(Zarovek2Test, TimelineOfTheFightOnEveryLevel) {
  const std::string name = qmtest::Cp932("ザロヴェク");
  // Spell-card life for each difficulty; the non-spell's life is 1200·(d + 10) instead, e.g. 12000
  // at d = 0 and 16800 at d = 4.
  static constexpr int kCardLife[5] = {15000, 16000, 17000, 27000, 28500};
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    Make();
    const FightLog log = RunLoggedFight();
    // Phase start frames are the same on every difficulty, so only the attacks' life values depend
    // on d.
    EXPECT_EQ(log.phaseStarts, (std::vector<int>{61, 62, 123, 124, 200, 291, 292, 372, 432}));
    EXPECT_EQ(log.attacks, (std::vector<AttackSeen>{{3, kNoCard, 25, 1200 * (d + 10)}, {6, 9, 40, kCardLife[d]}}));
    EXPECT_EQ(log.starsInAttacks, (std::vector<int>{2, 1}));
    EXPECT_EQ(log.talks, (std::vector<TalkSeen>{{61, name, false}, {432, name, false}}));
    EXPECT_TRUE(log.music.empty()) << "the music of the first form plays on";
    EXPECT_EQ(log.notices, (std::vector<EventSeen>{{292, "notice 2/59482500"}}));
    EXPECT_EQ(log.lastFrame, 433);
    EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0);
    EXPECT_EQ(stage_->bossPresent, 0);
    // The loop reuses one fixture, so items, bombs, particles, shots and spell records are
    // cleared; otherwise the next difficulty would start with them still live.
    DeleteAllTasks(stage_->itemPool);
    DeleteAllTasks(stage_->myBombPool);
    DeleteAllTasks(stage_->particlePool);
    ClearShots();
    g_spellData.Reset();
  }
}

TEST_F(Zarovek2Test, TheHandsGoWhenTheNonSpellEndsAndClearTheirHandles) {
  Boss_Zarovek2* boss = Make();
  // Stops while the non-spell is still running, with both hands alive in the part pool as two hit
  // boxes.
  ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 3 && b.phaseTimer == 0; }));
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 2);
  EXPECT_EQ(boss->Hand(true)->noDamage, 0) << "hittable during the attack";
  Step();  // the attack ends; the hands go in their IsAlive of the same frame
  EXPECT_EQ(boss->phase, 4);
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0);
  EXPECT_EQ(boss->leftHand, kNoTask);
  EXPECT_EQ(boss->rightHand, kNoTask);
}

TEST_F(Zarovek2Test, DetachClearsOnlyTheOwnersHandleOfThatHand) {
  Boss_Zarovek2* boss = Make();
  Boss_Zarovek2_Hand* left = boss->Hand(true);
  Boss_Zarovek2_Hand* right = boss->Hand(false);
  const TaskHandle rightHandle = boss->rightHand;
  left->Detach();
  EXPECT_EQ(boss->leftHand, kNoTask);
  EXPECT_EQ(boss->rightHand, rightHandle);
  // A handle that names another hand is left alone.
  boss->leftHand = rightHandle;
  left->Detach();
  EXPECT_EQ(boss->leftHand, rightHandle);
  right->Detach();
  EXPECT_EQ(boss->rightHand, kNoTask);
  // With the owner gone nothing is reached.
  delete boss;
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0) << "a boss ends its parts";
}

TEST_F(Zarovek2Test, FightsOnWithoutHandsWhenThePartPoolIsShort) {
  // Fills the part pool until placement new gives nullptr, so the boss cannot allocate either
  // hand.
  while (new (stage_->hitBoxPool) TestPart(nullptr) != nullptr) {
  }
  Boss_Zarovek2* boss = Make();
  EXPECT_EQ(boss->Hand(true), nullptr);
  EXPECT_EQ(boss->Hand(false), nullptr);
  // Even without hands the fight keeps both attacks and ends on the same frame as a normal fight.
  const FightLog log = RunLoggedFight();
  EXPECT_EQ(log.attacks.size(), 2u);
  EXPECT_EQ(log.lastFrame, 433);
}

TEST_F(Zarovek2Test, HandDamageLowersTheSharedBarByTheLargestNotTheSum) {
  Boss_Zarovek2* boss = Make();
  ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 3 && b.phaseTimer == 0; }));
  // Life and snapshot are set equal so that the frame's damage is only what the next lines add.
  boss->hp = boss->lifeSnapshot = 10000;
  boss->hp -= 100;  // the boss's own damage of the frame
  boss->Hand(true)->damageThisFrame = 500;
  boss->Hand(false)->damageThisFrame = 300;
  boss->Act();
  // The bar drops by the largest of 100, 500 and 300, so 10000 − 500 = 9500; summing all three
  // would give 9100.
  EXPECT_EQ(boss->hp, 9500);
}

// Opacity is drawn only; it is still held to the float steps as written:
// 0.01·a (not 0.01 rounded from a double product) and 1 − 0.016.
TEST_F(Zarovek2Test, FadesInByItsAgeAndOutWhileCharging) {
  struct Case {
    int phase, age;
    float alphaBefore, alpha;
  };
  // Fading in uses 0.01·age capped at 1 (age 49 gives 0.49, age 150 gives 1); charging in phase 7
  // subtracts 0.016 and stops at 0, so 0.01 becomes 0.
  const Case cases[] = {
      {0, 0, 0.0f, 0.0f},
      {0, 49, 0.0f, 0.01f * 49.0f},
      {0, 150, 0.0f, 1.0f},
      {1, 73, 0.0f, 0.01f * 73.0f},
      {1, 100, 0.0f, 1.0f},
      {7, 999, 1.0f, 1.0f - 0.016f},
      {7, 999, 0x1.26ea48p-4f, 0x1.26ea48p-4f - 0.016f},  // the 59th step down from 1
      {7, 999, 0.01f, 0.0f},
  };
  for (const Case& c : cases) {
    // Trace key phase·1000 + age, e.g. 7999 for the charging cases.
    SCOPED_TRACE(c.phase * 1000 + c.age);
    Boss_Zarovek2* boss = Make();
    boss->phase = c.phase;
    boss->age = c.age;
    boss->alpha = c.alphaBefore;
    stage_->talk.active = 1;  // keeps phase 1 talking
    boss->Act();
    EXPECT_EQ(boss->alpha, c.alpha) << qmtest::Hex(boss->alpha);
    // Each case makes a fresh boss, so the boss pool is emptied and the particles it left are
    // dropped as well.
    DeleteAllTasks(stage_->bossPool);
    DeleteAllTasks(stage_->particlePool);
  }
}

// In the non-spell each hand circles beside the boss on R = min(0.1·g, 5d + 10)
// at b = 0.05·g, left (x − 90 + R·sin b, y + 8 + R·cos b) and right
// (x + 90 + R·sin(3.14159 − b), y + 8 + R·cos(b + 3.14159)), read left to
// right with one rounding per step, the products taking the double sine whole.
// Its lasers start there, aimed from there. The cases tell those steps from
// the sine rounded first, the whole sum in double, 0.1 or 0.05 or 3.14159 as
// doubles, the offsets summed before the boss's position, and sin b for the
// right hand's mirrored sine.
TEST_F(Zarovek2Test, HandsCircleBesideTheBossAndAimTheirLasersFromThere) {
  struct Case {
    int d, age;
    bool left;
    float bossX, bossY;
  };
  const Case cases[] = {
      {3, 233, true, 191.2345f, 137.61f},   // R still growing
      {1, 233, true, 191.2345f, 140.0f},    // R at its size, 15
      {3, 238, false, 176.55f, 140.0f},     // growing
      {3, 491, false, 176.55f, 140.0f},     // at its size, 25
      {0, 441, false, 187.3f, 151.987f},    // one laser
  };
  // Per-difficulty laser count, angular spread between lasers, and the frame offset at which the
  // right hand fires.
  static constexpr int kLasers[5] = {1, 3, 3, 5, 5};
  static constexpr float kSpread[5] = {0.0f, 0.9f, 0.6f, 0.54f, 0.5f};
  static constexpr int kHalfPeriod[5] = {80, 80, 80, 75, 70};
  stage_->ship->x = 203.7f;
  stage_->ship->y = 391.3f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << " age " << c.age << (c.left ? " left" : " right"));
    SetDifficulty(c.d);
    Boss_Zarovek2* boss = Make();
    boss->x = c.bossX;
    boss->y = c.bossY;
    Boss_Zarovek2_Hand* hand = boss->Hand(c.left);
    hand->ownerPhase = 3;
    // The right hand fires half a period after the left one, so its timer is set to that offset.
    hand->partTimer = c.left ? 0 : kHalfPeriod[c.d];  // its turn to fire
    hand->age = c.age;
    hand->Act();

    const float g = static_cast<float>(c.age);
    // Radius grows by 0.1 per frame up to 5d + 10: at age 233, d = 3 gives min(23.3, 25) = 23.3
    // and d = 1 gives 15; at age 491, d = 3 gives 25.
    const float r = std::min(0.1f * g, static_cast<float>(5 * c.d + 10));
    const float b = 0.05f * g;
    float x, y;
    if (c.left) {
      // f32::Mul rounds the float radius times the double sine once, which matches the hand's own
      // step.
      x = (c.bossX - 90.0f) + f32::Mul(r, std::sin(static_cast<double>(b)));
      y = (c.bossY + 8.0f) + f32::Mul(r, std::cos(static_cast<double>(b)));
    } else {
      x = (c.bossX + 90.0f) + f32::Mul(r, std::sin(static_cast<double>(3.14159f - b)));
      y = (c.bossY + 8.0f) + f32::Mul(r, std::cos(static_cast<double>(b + 3.14159f)));
    }
    EXPECT_EQ(hand->x, x) << qmtest::Hex(hand->x) << " expected " << qmtest::Hex(x);
    EXPECT_EQ(hand->y, y) << qmtest::Hex(hand->y) << " expected " << qmtest::Hex(y);
    EXPECT_EQ(hand->noDamage, 0);
    EXPECT_EQ(hand->intangible, 0);

    const auto lasers = Live<Laser>(stage_->laserPool);
    ASSERT_EQ(static_cast<int>(lasers.size()), kLasers[c.d]);
    // Atan2f takes the x difference first, so angles are measured from the y axis, as velocities
    // use sin for x and cos for y.
    const float aim = Atan2f(stage_->ship->x - x, stage_->ship->y - y);
    for (int j = 0; j < kLasers[c.d]; ++j) {
      SCOPED_TRACE(j);
      // Lasers fan symmetrically about the aim: with five, j − 2 runs from −2 to 2, so d = 3 spans
      // ±1.08 radians.
      const float theta =
          aim + (static_cast<float>(j) - static_cast<float>(kLasers[c.d] - 1) * 0.5f) * kSpread[c.d];
      // A new laser's head and tail both start at the hand and share one heading.
      for (const EShot* end : {lasers[j]->Head(), lasers[j]->Tail()}) {
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->x, x);
        EXPECT_EQ(end->y, y);
        EXPECT_EQ(end->f0, theta) << qmtest::Hex(end->f0) << " expected " << qmtest::Hex(theta);
      }
    }
    ClearShots();
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Zarovek2Test, HandsTakeTurnsFiringAimedLasers) {
  struct Case {
    int d;
    bool left;
    int u, lasers;
    int delay;
    float acceleration;
  };
  const Case cases[] = {
      {0, true, 1, 1, 75, 0.02f},   {0, false, 1, 0, 0, 0},       {0, false, 81, 1, 75, 0.02f},
      {0, true, 161, 1, 75, 0.02f}, {1, true, 1, 3, 75, 0.02f},   {3, false, 76, 5, 90, 0.024f},
      {4, false, 71, 5, 90, 0.025f}, {4, true, 71, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.u * 10 + c.left);
    SetDifficulty(c.d);
    Boss_Zarovek2* boss = Make();
    Boss_Zarovek2_Hand* hand = boss->Hand(c.left);
    hand->ownerPhase = 3;
    // u is one more than the timer value the hand holds before this Act.
    hand->partTimer = c.u - 1;
    hand->Act();
    const auto lasers = Live<Laser>(stage_->laserPool);
    ASSERT_EQ(static_cast<int>(lasers.size()), c.lasers);
    // Each laser brings exactly two bullets, its head and tail.
    EXPECT_EQ(static_cast<int>(Bullets().size()), 2 * c.lasers);
    for (const Laser* laser : lasers) {
      EXPECT_EQ(laser->kind, 7);
      const EShot* head = laser->Head();
      const EShot* tail = laser->Tail();
      ASSERT_NE(head, nullptr);
      ASSERT_NE(tail, nullptr);
      EXPECT_EQ(head->graphic, 900);
      EXPECT_EQ(head->pattern, 13);
      EXPECT_EQ(tail->pattern, 14);
      // The tail waits delay frames, and the head's f2 holds the acceleration with its sign
      // flipped.
      EXPECT_EQ(tail->i1, c.delay);
      EXPECT_EQ(head->f2, -c.acceleration);
      EXPECT_EQ(head->f0, tail->f0);
    }
    ClearShots();
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Zarovek2Test, NoLaserNodeMeansNoEndsEither) {
  // Fills the laser pool so that no laser node can be made for the hand's shot.
  while (new (stage_->laserPool) Laser(nullptr, nullptr, 0) != nullptr) {
  }
  Boss_Zarovek2* boss = Make();
  Boss_Zarovek2_Hand* hand = boss->Hand(true);
  hand->ownerPhase = 3;
  hand->Act();
  // Without a node, no head or tail shot is created either.
  EXPECT_TRUE(Bullets().empty());
}

// Both ends start at the hand: the fresh beam has no length, so it is neither
// drawn nor hits the ship standing right there until its ends part.
TEST_F(Zarovek2Test, AFreshLaserWithCoincidingEndsIsNotDrawnAndHitsNothing) {
  Boss_Zarovek2* boss = Make();
  Boss_Zarovek2_Hand* hand = boss->Hand(true);
  hand->ownerPhase = 3;
  hand->Act();
  const auto lasers = Live<Laser>(stage_->laserPool);
  ASSERT_EQ(lasers.size(), 1u);
  Laser* laser = lasers[0];
  stage_->ship->x = hand->x;
  stage_->ship->y = hand->y;
  stage_->ship->state = ShipState::Normal;
  // Counts quad draws from both the laser pass and the glow pass for the current beam.
  const auto quads = [&] {
    calls_.clear();
    stage_->DrawLasers();
    stage_->DrawLaserGlow();
    int n = 0;
    for (const KitCall& c : calls_) n += std::strcmp(c.name, "DrawImageQuad") == 0;
    return n;
  };
  EXPECT_EQ(quads(), 0);
  EXPECT_FALSE(HitTestPlayerLaser(stage_->ship, laser));
  // A beam with no length still has to yield real corner coordinates, not NaN.
  for (float coordinate : {laser->cornerX[0], laser->cornerY[0]}) EXPECT_FALSE(std::isnan(coordinate));
  // Once the head has moved off, the beam is drawn and hits along its length.
  laser->Head()->y += 100.0f;
  laser->UpdateCorners();
  stage_->ship->y = hand->y + 50.0f;
  stage_->ship->x = laser->Head()->x + (laser->Tail()->x - laser->Head()->x) * 0.5f;
  EXPECT_EQ(quads(), 2);
  EXPECT_TRUE(HitTestPlayerLaser(stage_->ship, laser));
}

TEST_F(Zarovek2Test, AimedRings) {
  struct Case {
    int d, t;
    std::map<int, int> shots;
    bool gesture;
  };
  // For example, d = 0 at t = 19 fires one ring of 12 graphic-111 shots, t = 1 only starts the
  // gesture (anim state 3), and d = 4 at t = 40 does nothing.
  const std::vector<Case> cases = {
      {0, 19, {{111, 12}}, false},
      {0, 1, {}, true},
      {1, 64, {{111, 9}, {117, 9}}, false},
      {2, 49, {{111, 12}, {117, 12}}, false},
      {3, 19, {{105, 14}, {111, 14}, {117, 14}}, false},
      {4, 39, {{105, 18}, {111, 18}, {117, 18}}, false},
      {4, 40, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.t);
    SetDifficulty(c.d);
    Boss_Zarovek2* boss = Make();
    boss->phaseTimer = c.t;
    boss->AttackAimedRings();
    EXPECT_EQ(ByGraphic(), c.shots);
    EXPECT_EQ(boss->animState == 3, c.gesture);
    ClearShots();
    DeleteAllTasks(stage_->bossPool);
  }
  // Ring i flies at i·s; shot j along j·6.28318/n + α, the spoke's product
  // divided before the aim is added, α aimed from (x, y − 72).
  SetDifficulty(3);
  Boss_Zarovek2* boss = Make();
  boss->x = 173.37f;
  boss->y = 151.99f;
  stage_->ship->x = 203.7f;
  stage_->ship->y = 391.3f;
  boss->phaseTimer = 19;
  boss->AttackAimedRings();
  const float aim = Atan2f(stage_->ship->x - boss->x, stage_->ship->y - (boss->y - 72.0f));
  const auto shots = Bullets();
  // At d = 3 and t = 19 there are three rings of 14 shots each.
  ASSERT_EQ(shots.size(), 3u * 14u);
  for (std::size_t k = 0; k < shots.size(); ++k) {
    SCOPED_TRACE(k);
    // Shots come ring by ring: k / 14 picks ring 1 to 3 and k % 14 the spoke.
    const int i = static_cast<int>(k / 14) + 1;
    const int j = static_cast<int>(k % 14);
    const float angle = static_cast<float>(j) * 6.28318f / 14.0f + aim;
    // Ring i uses graphic 99 + 6i (105, 111, 117) and speed 1.35i (1.35, 2.7, 4.05).
    EXPECT_EQ(shots[k]->graphic, 99 + 6 * i);
    EXPECT_EQ(shots[k]->x, boss->x);
    // Shots appear 27 above the boss but are aimed from 72 above it.
    EXPECT_EQ(shots[k]->y, boss->y - 27.0f);
    EXPECT_TRUE(qmtest::MovesAt(shots[k], static_cast<float>(i) * 1.35f, angle));
  }
}

TEST_F(Zarovek2Test, SpiralStreamCountsItsShotsFromTheNextFrameAndThisOne) {
  struct Case {
    int d;
    std::vector<int> perFrame;  // t = 1..10
  };
  // Totals over ten frames are 10, 15 and 27 for d = 0, 1 and 2.
  const std::vector<Case> cases = {
      {0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {1, {2, 1, 2, 1, 2, 1, 2, 1, 2, 1}},
      {2, {3, 2, 3, 3, 2, 3, 2, 3, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    Boss_Zarovek2* boss = Make();
    std::vector<int> perFrame;
    for (int t = 1; t <= 10; ++t) {
      const int before = static_cast<int>(Bullets().size());
      boss->phaseTimer = t;
      boss->AttackSpiralStream();
      perFrame.push_back(static_cast<int>(Bullets().size()) - before);
    }
    EXPECT_EQ(perFrame, c.perFrame);
    // Every (5 - d)-th shot is the larger kind.
    const auto shots = Bullets();
    for (std::size_t i = 0; i < shots.size(); ++i) {
      // At d = 0 shots 0, 5, 10… are the larger kind; at d = 2 every third shot is.
      EXPECT_EQ(shots[i]->graphic, i % (5 - c.d) == 0 ? 113 : 107) << i;
    }
    ClearShots();
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Zarovek2Test, RingsAndStreams) {
  struct Case {
    int d, t, age, rings, streams;
  };
  const Case cases[] = {
      {3, 1, 1, 0, 4},   {3, 120, 1, 0, 8},  {3, 119, 10, 0, 4}, {3, 246, 2, 8, 0},  {3, 260, 2, 8, 0},
      {3, 239, 2, 0, 0}, {4, 241, 1, 12, 8}, {4, 241, 2, 12, 0}, {4, 259, 51, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d * 1000 + c.t);
    SetDifficulty(c.d);
    Boss_Zarovek2* boss = Make();
    boss->phaseTimer = c.t;
    boss->age = c.age;
    boss->AttackRingsAndStreams();
    auto counts = ByGraphic();
    EXPECT_EQ(counts[301], c.rings);
    EXPECT_EQ(counts[601], c.streams);
    // Ring shot j flies along sin(0.05t) + j·6.28318/n: the sine is not
    // rounded before the spoke is added. Each turns by w = W·sin(ω·a).
    const float speed = c.d == 3 ? 3.8f : 4.2f;
    const float wobble = c.d == 3 ? 0.06981311f : 0.10908299f;
    const float rate = c.d == 3 ? 0.017453277f : 0.026179917f;
    // The sway stays a double; SumOnce adds it to the float spoke with a single rounding.
    const double sway = std::sin(static_cast<double>(0.05f * static_cast<float>(c.t)));
    int j = 0;
    for (const EShot* b : Bullets()) {
      if (b->graphic != 301) continue;
      SCOPED_TRACE(j);
      EXPECT_EQ(b->pattern, 6);
      // Ring shots use pattern 6, with i0 set to 30 at d = 3 and 24 at d = 4.
      EXPECT_EQ(b->i0, c.d == 3 ? 30 : 24);
      const float spoke = static_cast<float>(j) * 6.28318f / static_cast<float>(c.rings);
      const float angle = qmtest::SumOnce(sway, spoke);
      EXPECT_EQ(b->vx, qmtest::ProductOnce(speed, std::sin(static_cast<double>(angle))));
      EXPECT_EQ(b->vy, qmtest::ProductOnce(speed, std::cos(static_cast<double>(angle))));
      EXPECT_EQ(b->f0, qmtest::ProductOnce(wobble, std::sin(static_cast<double>(rate * static_cast<float>(c.age)))));
      ++j;
    }
    ClearShots();
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Zarovek2Test, CardTimedOutPaysHalfTheBase) {
  Boss_Zarovek2* boss = Make();
  ASSERT_TRUE(RunTo([](const Boss& b) { return b.phase == 6 && b.phaseTimer == 0; }));
  // Equal life and snapshot mean no damage was dealt, so the card ends only by running out of
  // time.
  boss->hp = boss->lifeSnapshot = 10;
  boss->phaseTimer = boss->timeLimit;
  // Old notices and recorded calls are removed so that only this frame's notice and sounds are
  // counted.
  DeleteAllTasks(stage_->informationPool);
  calls_.clear();
  Step();
  EXPECT_EQ(boss->phase, 7);
  const auto notices = Live<Information>(stage_->informationPool);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->kind, 4);
  EXPECT_EQ(notices[0]->param, 9990000);  // trunc(20,000,000 · 0.4995)
  // A timed-out card plays no crash sound.
  EXPECT_EQ(Plays(se::kCrash1), 0);
}

// The second form draws its body as the first does, but has no pose: state 2
// stands still.
TEST_F(Zarovek2Test, BodyPictureFollowsItsStateAndTheGestureEndsOnceDrawnForThirtyFrames) {
  UseFakeImages();
  Boss_Zarovek2* boss = Make();
  const struct {
    int state, counter, picture, stateAfter;
  } cases[] = {{1, 0, 0, 1}, {2, 0, 0, 2}, {3, 6, 2, 3}, {3, 29, 1, 3}, {3, 30, 1, 1}, {4, 0, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " counter " << c.counter);
    boss->animState = c.state;
    boss->animCounter = c.counter;
    calls_.clear();
    boss->Draw();
    for (int k = 0; k < 3; ++k) {
      int n = 0;
      // Counts draw calls that use body image k, identified by its fake handle.
      for (const KitCall& call : calls_) n += call.handle == FakeImages::Handle(img::kFinalBossFirst + k);
      EXPECT_EQ(n, k == c.picture ? 1 : 0) << k;
    }
    EXPECT_EQ(boss->animState, c.stateAfter);
  }
}

TEST_F(Zarovek2Test, AHandFlashesInTheFrameItWasHitAndTheLeftOneIsMirrored) {
  Boss_Zarovek2* boss = Make();
  boss->alpha = 0.5f;
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    Boss_Zarovek2_Hand* hand = boss->Hand(left);
    hand->x = 100.0f;
    hand->y = 200.0f;
    hand->damageThisFrame = left ? 10 : 0;
    calls_.clear();
    hand->Draw();
    ASSERT_GE(calls_.size(), 2u);
    EXPECT_STREQ(calls_[0].name, "SetBlendMode");
    // Blend mode 2 marks a hand hit this frame, 1 one that was not; alpha 0.5 gives 0.5·255 =
    // 127.5, which comes out as 127.
    EXPECT_EQ(calls_[0].ints[0], left ? 2 : 1);
    EXPECT_EQ(calls_[0].ints[1], 127);
    EXPECT_STREQ(calls_[1].name, "DrawImageStretched");
    const int s = left ? -1 : 1;
    // For a hand at (100, 200) the image spans x 60 to 150 and y 169 to 241; the left hand swaps
    // its x edges to draw mirrored.
    EXPECT_EQ(calls_[1].ints[0], 105 - 45 * s);
    EXPECT_EQ(calls_[1].ints[1], 169);
    EXPECT_EQ(calls_[1].ints[2], 105 + 45 * s);
    EXPECT_EQ(calls_[1].ints[3], 241);
  }
}

}  // namespace
