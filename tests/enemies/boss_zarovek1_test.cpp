/*
 * Tests Boss_Zarovek1 and its two Boss_Zarovek1_Hand parts. They cover the fight's phase order and
 * the frame each attack starts on, the music change, the hands' motion, the life bar shared with
 * carried hand damage, the drawing, card 6's drop cycle, card 8's shield and birds, the timed-out
 * bonuses, and the bullets each attack routine makes in a single call. The fixture records kit
 * calls only while recording_ is set, so tests switch it on just around the code they check.
 * Whole-fight helpers (RunToPhase, RunUntil, Frame) move the fight along, while the other tests
 * set timers and counters directly and call single routines. Many expected floats are built with
 * the same single roundings as the boss code, so the exact compares only pass with the same order
 * of steps.
 */
#include "enemies/bosses/zarovek1/boss_zarovek1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "boss_fight_runner.h"
#include "common/exact.h"
#include "enemies/bosses/attack_objects.h"
#include "frame/config.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/my_bomb.h"
#include "stage/my_shot.h"
#include "texts.h"

namespace {

class Zarovek1Test : public BossFightFixture {
 protected:
  void SetUp() override {
    BossFightFixture::SetUp();
    // Sound-effect handles start at 5000 and music handles at 6000, so a recorded handle shows
    // which effect or music slot was used.
    UseFakeSounds(kEffectBase, kBgmBase);
    g_config.se = 12;
    g_config.bgm = 12;
    KitSetCallRecorder([this](const KitCall& call) {
      // Calls made outside a recording window are dropped, so the setup frames in RunToPhase leave
      // calls_ empty.
      if (recording_) calls_.push_back(call);
    });
  }
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    BossFightFixture::TearDown();
  }

  void SetDifficulty(int d) { g_gameStatus.difficulty = static_cast<std::uint16_t>(d); }

  Boss_Zarovek1* MakeZarovek() { return new (stage_->bossPool) Boss_Zarovek1(); }

  // Runs the fight until `phase` has just started, ending every earlier
  // attack at once.
  Boss_Zarovek1* RunToPhase(int phase) {
    Boss_Zarovek1* boss = MakeZarovek();
    EXPECT_TRUE(RunUntil([&](Boss& b) {
      // Every attack before the target phase is ended on the frame it runs. The fight reaches the
      // target without playing the attacks out, and the target phase's own attack is left alone.
      if (b.attackRunning && b.phase < phase) b.hp = -1;
      return b.phase == phase;
    }));
    return boss;
  }

  int Plays(int effect) const {
    int n = 0;
    for (const KitCall& c : calls_) n += std::strcmp(c.name, "PlaySoundHandle") == 0 && c.handle == kEffectBase + effect;
    return n;
  }

  // Bullets made by `make`, counted by (graphic, pattern).
  template <class Make>
  std::map<std::pair<int, int>, int> Spawned(Make make) {
    // The bullet pool is cleared first, so the map counts only the bullets made by `make`, keyed
    // by (graphic, pattern).
    DeleteAllTasks(stage_->eshotPool);
    make();
    std::map<std::pair<int, int>, int> out;
    for (EShot* b : LiveTasks<EShot>(stage_->eshotPool)) out[{b->graphic, b->pattern}] += 1;
    return out;
  }

  std::vector<EShot*> Bullets(int graphic) const {
    std::vector<EShot*> out;
    for (EShot* b : LiveTasks<EShot>(stage_->eshotPool))
      if (b->graphic == graphic) out.push_back(b);
    return out;
  }

  std::vector<ZarBird*> Birds() const {
    std::vector<ZarBird*> out;
    for (Enemy* e : LiveTasks<Enemy>(stage_->enemyPool))
      if (e->kind == kKindZarBird) out.push_back(static_cast<ZarBird*>(e));
    return out;
  }

  static constexpr int kEffectBase = 5000;
  static constexpr int kBgmBase = 6000;
  bool recording_ = false;
  std::vector<KitCall> calls_;

 private:
};

using Spawn = std::map<std::pair<int, int>, int>;

TEST_F(Zarovek1Test, FightsNonSpellOneBeforeTheTalkThenThreeAttacksAndCardsSixToEight) {
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    Boss* boss = MakeZarovek();
    EXPECT_EQ(boss->lastPhase, 21);
    EXPECT_EQ(boss->stars, 0);
    // Both hands exist as soon as the boss is built, before any frame has run.
    EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 2);
    struct Started {
      AttackSeen attack;
      int frame;
      bool operator==(const Started&) const = default;
    };
    std::vector<Started> seen;
    std::vector<std::pair<int, int>> talks;  // (frame, phase) of each talk started
    for (int frame = 1; frame < 3000 && LiveBoss() != nullptr; ++frame) {
      UpdateTasks(stage_->bossPool);
      // Hands are updated after the boss in every frame, the same order a running stage uses.
      UpdateTasks(stage_->hitBoxPool);
      if (stage_->talk.active) talks.push_back({frame, boss->phase});
      stage_->talk.active = 0;
      // An attack is recorded only on its first frame, when attackRunning is set and phaseTimer is
      // still 0. It is then ended at once.
      if (LiveBoss() == nullptr || !boss->attackRunning || boss->phaseTimer != 0) continue;
      seen.push_back({{boss->phase, boss->spellId, boss->timeLimit / 60, boss->maxHp}, frame});
      boss->hp = -1;
    }
    // Each row holds the attack and its start frame. For d = 0 the first non-spell starts at frame
    // 181 with 40 seconds and 15000 life. Card 8 at d = 4 has 2000·19 = 38000 life and 90 seconds.
    const std::vector<Started> expected = {
        {{1, kNoCard, 40, 15000 + 1200 * d}, 181},  {{5, kNoCard, 20, 800 * (d + 15)}, 305},
        {{8, 6, 60, 1200 * (d + 15)}, 473},         {{10, kNoCard, 30, 1200 * (d + 10)}, 549},
        {{13, 7, 45, 20000 + 1500 * d}, 717},       {{15, kNoCard, 40, 12000 + 900 * d}, 793},
        {{18, 8, 90, 2000 * (d + 15)}, 961},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].attack, expected[i].attack) << i;
      EXPECT_EQ(seen[i].frame, expected[i].frame) << i;
    }
    // Two talks are expected: one in phase 3 at frame 243 and one in phase 21 at frame 1062.
    const std::vector<std::pair<int, int>> expectedTalks = {{243, 3}, {1062, 21}};
    EXPECT_EQ(talks, expectedTalks);
    EXPECT_STREQ(stage_->talk.nameB, txt::Zarovek1Name);
    EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
    EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0);
    EXPECT_EQ(stage_->boss, nullptr);
    EXPECT_EQ(stage_->bossPresent, 0);
    // Three cards are ended per difficulty, and the count is not reset between difficulties, so it
    // reaches 3·(d + 1).
    EXPECT_EQ(g_gameStatus.stageCardsEnded, 3 * (d + 1));
    g_spellData.Reset();
    DeleteAllTasks(stage_->informationPool);
  }
}

TEST_F(Zarovek1Test, MusicPhaseStartsSlotSixWithTitleFourAndSetsSixStars) {
  Boss* boss = RunToPhase(4);
  recording_ = true;
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 5; }));
  recording_ = false;
  // Fake handles never read as playing: the fades set nothing, the stops
  // stop, and the start shows as its loop point and volume.
  std::vector<std::string> music;
  for (const KitCall& c : calls_)
    if (c.handle >= kBgmBase && c.handle < kBgmBase + SoundTable::kBgmSlots)
      music.push_back(std::string(c.name) + " " + std::to_string(c.handle - kBgmBase));
  const std::vector<std::string> expected = {"StopSound 3", "StopSound 4", "SetSoundLoopPoint 6", "SetSoundVolume 6"};
  EXPECT_EQ(music, expected);
  const auto notices = Live<Information>(stage_->informationPool);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->kind, notice::MusicTitle);
  EXPECT_EQ(notices[0]->param, 4);
  // This phase also raises the boss's star count from 0 to 6.
  EXPECT_EQ(boss->stars, 6);
  EXPECT_EQ(boss->attackCounter, 0) << "the draw before the attack only turns the generator";
}

TEST_F(Zarovek1Test, HandsTakeEachNewPhaseWithTheirTimerCountedOnceInTheSameFrame) {
  Boss_Zarovek1* boss = MakeZarovek();
  Boss_Zarovek1_Hand* left = boss->LeftHand();
  Boss_Zarovek1_Hand* right = boss->RightHand();
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->kind, 1);
  EXPECT_EQ(right->kind, 2);
  // The hands start at x ±120 and cannot be hit until the fight reaches phase 1.
  EXPECT_EQ(left->x, -120.0f) << "placed before the body stands anywhere";
  EXPECT_EQ(right->x, 120.0f);
  EXPECT_EQ(left->intangible, 1);
  // After the frame with phaseTimer 180, one more frame starts phase 1. In that same frame the
  // hands take the phase and count their own timer to 1.
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phaseTimer == 180; }));
  Frame();
  ASSERT_EQ(boss->phase, 1);
  for (Boss_Zarovek1_Hand* hand : {left, right}) {
    EXPECT_EQ(hand->ownerPhase, 1);
    EXPECT_EQ(hand->partTimer, 1);
    EXPECT_EQ(hand->intangible, 0);
    EXPECT_EQ(hand->noDamage, 0);
  }
  // They rise apart at (0.04·u·σ, −0.07·u) until u = 40, each product of
  // floats rounded once (0.04 and 0.07 as doubles land elsewhere at u = 3, 5,
  // 6, 9, ...); the move adds that to the position.
  for (int u = 1; u <= 40; ++u) {
    SCOPED_TRACE(u);
    if (u > 1) {
      const float x = left->x;
      const float y = left->y;
      Frame();
      // Each frame adds the current velocity to the position.
      EXPECT_EQ(left->x, x + left->vx);
      EXPECT_EQ(left->y, y + left->vy);
    }
    for (Boss_Zarovek1_Hand* hand : {left, right}) {
      const float su = static_cast<float>(u);
      ASSERT_EQ(hand->partTimer, u);
      // For example, at u = 10 the velocity is (0.4·σ, −0.7). From u = 40 on, both parts are 0.
      EXPECT_EQ(hand->vx, u < 40 ? 0.04f * su * (hand->side ? 1.0f : -1.0f) : 0.0f) << qmtest::Hex(hand->vx);
      EXPECT_EQ(hand->vy, u < 40 ? -0.07f * su : 0.0f) << qmtest::Hex(hand->vy);
    }
  }
}

// Owner phase 7 floats the hands up and apart at (0.0025·u·σ, −0.015·u).
TEST_F(Zarovek1Test, HandsFloatApartInTheDeclarationOfCardSixByFloatProducts) {
  Boss_Zarovek1* boss = MakeZarovek();
  for (Boss_Zarovek1_Hand* hand : {boss->LeftHand(), boss->RightHand()}) {
    hand->ownerPhase = 7;
    for (int u = 1; u <= 36; ++u) {
      SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(hand->side) << " u " << u);
      // The timer is set one below u, because Act counts it up before it moves. At u = 36 the
      // velocity is (0.09·σ, −0.54).
      hand->partTimer = u - 1;
      hand->Act();
      const float su = static_cast<float>(u);
      EXPECT_EQ(hand->vx, 0.0025f * su * (hand->side ? 1.0f : -1.0f)) << qmtest::Hex(hand->vx);
      EXPECT_EQ(hand->vy, -0.015f * su) << qmtest::Hex(hand->vy);
    }
  }
}

TEST_F(Zarovek1Test, SharedLifeBarFallsByTheLargestDamageAndCarriesAHandsExcess) {
  Boss_Zarovek1* boss = RunToPhase(5);
  Boss_Zarovek1_Hand* left = boss->LeftHand();
  Boss_Zarovek1_Hand* right = boss->RightHand();
  // The bar is measured as the fall from the life when phase 5 begins.
  const int full = boss->hp;
  struct Step {
    int own, left, right;
    int bar;  // the life after the boss's Act, below full
  };
  const Step steps[] = {
      {100, 0, 0, 100},   // the boss alone
      {0, 80, 0, 180},    // a hand alone
      {0, 30, 0, 180},    // the hand's 80 carried into this frame outweighs its 30
      {0, 0, 0, 180},
      {50, 80, 30, 260},  // all three: the largest, not the sum
      {0, 0, 0, 260},     // the carry of 30 only restores the bar
      {10, 0, 0, 270},
  };
  for (const Step& s : steps) {
    boss->hp -= s.own;
    left->damageThisFrame = s.left;
    right->damageThisFrame = s.right;
    boss->Act();
    EXPECT_EQ(full - boss->hp, s.bar) << s.own << " " << s.left << " " << s.right;
  }
}

TEST_F(Zarovek1Test, AMissingHandIsSkippedAndTheFightGoesOn) {
  // Room for the left hand only.
  while (stage_->hitBoxPool->FreeCount() > 2) new (stage_->hitBoxPool) TestPart(nullptr);
  Boss_Zarovek1* boss = MakeZarovek();
  ASSERT_NE(boss->LeftHand(), nullptr);
  EXPECT_EQ(boss->RightHand(), nullptr);
  // A boss without a right hand still plays all seven attacks and leaves the pool.
  EXPECT_EQ(RunFight().size(), 7u);
  EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
}

TEST_F(Zarovek1Test, DetachClearsOnlyItsOwnSideAndTheHandsEndAfterTheCharge) {
  Boss_Zarovek1* boss = MakeZarovek();
  const TaskHandle right = boss->rightHand;
  // Detach clears only the handle for its own side. The other hand's handle is unchanged.
  boss->LeftHand()->Detach();
  EXPECT_EQ(boss->leftHand, kNoTask);
  EXPECT_EQ(boss->rightHand, right);
  EXPECT_EQ(boss->LeftHand(), nullptr);
  // Deleting the boss also deletes its remaining hand, which leaves the hit-box pool empty.
  DeleteAllTasks(stage_->bossPool);
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0) << "parts never outlive their boss";

  boss = RunToPhase(19);
  ASSERT_NE(boss->RightHand(), nullptr);
  // The hands are deleted and both handles are cleared by the time phase 20 starts.
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.phase == 20; }));
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0);
  EXPECT_EQ(boss->leftHand, kNoTask);
  EXPECT_EQ(boss->rightHand, kNoTask);
}

// The body picture by state, with the pose of state 2 and the gesture that
// ends itself once drawn for 30 frames; the hands at this form's size.
TEST_F(Zarovek1Test, BodyPictureFollowsItsStateAndTheHandsFlashAndMirrorAtTheirSize) {
  UseFakeImages();
  Boss_Zarovek1* boss = MakeZarovek();
  boss->alpha = 0.5f;
  // Collects the stretched drawings of one body picture, matched by its fake image handle.
  const auto drawn = [&](int image) {
    std::vector<KitCall> out;
    for (const KitCall& c : calls_)
      if (std::strcmp(c.name, "DrawImageStretched") == 0 && c.handle == FakeImages::Handle(image)) out.push_back(c);
    return out;
  };
  const struct {
    int state, pose, timer, counter;
    int picture;    // offset from the first body picture
    int stateAfter;
  } cases[] = {
      {0, 0, 10, 0, 2, 0}, {0, 0, 15, 0, 1, 0},  // the idle cycle shows picture 1 in its last quarter
      {1, 2, 0, 0, 0, 1},  {2, 2, 0, 0, 2, 2},   {2, 1, 0, 0, 1, 2},
      {3, 0, 0, 5, 1, 3},  {3, 0, 0, 6, 2, 3},   {3, 0, 0, 24, 1, 3}, {3, 0, 0, 29, 1, 3},
      {3, 0, 0, 30, 1, 1}, {4, 0, 0, 0, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " counter " << c.counter);
    boss->animState = c.state;
    boss->pose = c.pose;
    boss->phaseTimer = c.timer;
    boss->animCounter = c.counter;
    calls_.clear();
    recording_ = true;
    boss->Draw();
    recording_ = false;
    // Each case must draw exactly one of the three body pictures. Drawing also moves the state:
    // state 3 returns to 1 once its counter reaches 30.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(drawn(img::kFinalBossFirst + k).size(), k == c.picture ? 1u : 0u) << k;
    EXPECT_EQ(boss->animState, c.stateAfter);
  }

  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    Boss_Zarovek1_Hand* hand = left ? boss->LeftHand() : boss->RightHand();
    hand->x = 100.0f;
    hand->y = 200.0f;
    hand->damageThisFrame = left ? 10 : 0;
    calls_.clear();
    recording_ = true;
    hand->Draw();
    recording_ = false;
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].ints[0], left ? 2 : 1);
    // 127 is half of 255 with the fraction dropped, which matches the boss's alpha of 0.5.
    EXPECT_EQ(calls_[0].ints[1], 127);
    const int s = left ? -1 : 1;
    const std::vector<int> corners(calls_[1].ints.begin(), calls_[1].ints.begin() + 4);
    // With the hand at (100, 200), its picture covers x from 45 to 165 and y from 157 to 253. For
    // the left hand the x pair is swapped (165 to 45), which mirrors the picture.
    EXPECT_EQ(corners, (std::vector<int>{105 - 60 * s, 157, 105 + 60 * s, 253}));
    EXPECT_EQ(calls_[1].handle, FakeImages::Handle(img::kFinalBossHand));
  }
}

TEST_F(Zarovek1Test, CardSixDropCycleStepsEveryPFramesAndDropsOverTwoSteps) {
  for (int d : {0, 4}) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    // P, the frames per step on each difficulty, is 50 on d = 0 and 35 on d = 4.
    static constexpr int kP[5] = {50, 48, 45, 40, 35};
    const int p = kP[d];
    Boss_Zarovek1* boss = RunToPhase(8);
    struct Seen {
      int k, w;
    };
    std::map<int, Seen> seen;
    std::map<int, int> contact;  // frames with the touch bullet of the drop
    std::map<int, float> offset;
    recording_ = true;
    for (int t = 1; t <= 10 * p + 1; ++t) {
      // Bullets are cleared before each frame, so Bullets(700) finds only the contact bullet made
      // in that frame.
      DeleteAllTasks(stage_->eshotPool);
      Frame();
      ASSERT_EQ(boss->phaseTimer, t);
      seen[t] = {boss->moveFrames, boss->moveTime};
      offset[t] = boss->bodyOffset;
      if (!Bullets(700).empty()) contact[t] = 1;
    }
    recording_ = false;
    struct Row {
      int t, k, w;
    };
    // k counts down one step every P frames, from 9 to 2, and returns to 9 at 10P. w counts the
    // frames within a step. In step 4, w goes on from P - 1 to 2P - 2, so the drop runs across
    // steps 5 and 4.
    const Row rows[] = {
        {1, 9, 1},           {p - 1, 9, p - 1},       {p, 8, 0},         {4 * p - 1, 6, p - 1},
        {4 * p, 5, 0},       {5 * p - 1, 5, p - 1},   {5 * p, 4, p - 1}, {6 * p - 1, 4, 2 * p - 2},
        {6 * p, 3, 0},       {7 * p, 2, 0},           {10 * p, 9, 0},    {10 * p + 1, 9, 1},
    };
    for (const Row& r : rows) {
      EXPECT_EQ(seen[r.t].k, r.k) << r.t;
      EXPECT_EQ(seen[r.t].w, r.w) << r.t;
    }
    // The drop's contact bullet exists in exactly the 2P frames of steps 5 and 4.
    EXPECT_EQ(static_cast<int>(contact.size()), 2 * p);
    // For P = 50, the contact bullet appears in frames 200 through 299.
    EXPECT_EQ(contact.begin()->first, 4 * p);
    EXPECT_EQ(Plays(se::kAppear_Enemy1), 1);
    // The drop height is 420 minus streamAngle, read after the run.
    const float h = 420.0f - boss->streamAngle;
    // Steps 5 and 4 drop by H·(1 - cos(w·0.5·1.570795/P)), 1 - cos rounded
    // once (not the cosine first); step 3 rises by H·cos(w·1.570795/P).
    const float fp = static_cast<float>(p);
    for (int t = 4 * p; t < 7 * p; ++t) {
      const float w = static_cast<float>(seen[t].w);
      const float expected = t < 6 * p ? h * qmtest::SumOnce(1.0, -std::cos(static_cast<double>(w * 0.5f * 1.570795f / fp)))
                                       : qmtest::CosTimes(h, w * 1.570795f / fp);
      EXPECT_EQ(offset[t], expected) << "t " << t << " w " << seen[t].w;
    }
    EXPECT_EQ(offset[6 * p], h);
    EXPECT_EQ(offset[7 * p], 0.0f);
    calls_.clear();
    // These pools are cleared because the next difficulty builds a new boss with RunToPhase.
    DeleteAllTasks(stage_->bossPool);
    DeleteAllTasks(stage_->enemyPool);
    DeleteAllTasks(stage_->myBombPool);
  }
}

TEST_F(Zarovek1Test, CardEightIsShieldedForItsFirst183FramesAndWhileTheShipBombs) {
  Boss_Zarovek1* boss = RunToPhase(18);
  int opened = 0;
  for (int n = 0; n < 400 && opened == 0; ++n) {
    Frame();
    // The boss and both hands refuse damage until attackCounter reaches 1, which happens at
    // phaseTimer 183.
    EXPECT_EQ(boss->noDamage, boss->attackCounter < 1 ? 1 : 0);
    for (Boss_Zarovek1_Hand* hand : {boss->LeftHand(), boss->RightHand()}) {
      EXPECT_EQ(hand->noDamage, boss->attackCounter < 1 ? 1 : 0);
    }
    if (boss->attackCounter == 1) opened = boss->phaseTimer;
  }
  EXPECT_EQ(opened, 183);
  EXPECT_LT(boss->streamAngle, 0.7853975f);

  MyShot* shot = new (stage_->myShotPool) MyShot(0, boss->x, boss->y, 0.0f, 0.0f);
  ASSERT_NE(shot, nullptr);
  // Once the shield opens, a shot at the boss's centre hits. While the ship is bombing, neither
  // the boss nor a hand can be hit.
  EXPECT_EQ(boss->HitTestShot(shot), 1);
  stage_->ship->state = ShipState::Bombing;
  EXPECT_EQ(boss->HitTestShot(shot), 0);
  EXPECT_EQ(HitBox::HitTestShot(boss->LeftHand(), shot), 0);
}

TEST_F(Zarovek1Test, BirdsComeByTimeOrLifeAndTheCounterMovesEvenWithoutABird) {
  Boss_Zarovek1* boss = RunToPhase(18);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.attackCounter == 1; }));
  // The flowers' frame stays clear of these checks: t mod 180 is not 21.
  boss->phaseTimer = 599;
  boss->AttackBirds();
  EXPECT_EQ(boss->attackCounter, 1) << "t 599 and full life";
  boss->phaseTimer = 600;
  boss->AttackBirds();
  EXPECT_EQ(boss->attackCounter, 2);
  boss->phaseTimer = 700;
  boss->hp = boss->maxHp * 8 / 10 - 1;
  boss->AttackBirds();
  EXPECT_EQ(boss->attackCounter, 3);

  // A full enemy pool: no bird, but the counter and the bird's three draws move on.
  std::vector<Enemy*> filler;
  while (Enemy* e = new (stage_->enemyPool) Tess_Charge(nullptr)) filler.push_back(e);
  SeedRandom(77);
  boss->phaseTimer = 1800;
  boss->AttackBirds();
  EXPECT_EQ(boss->attackCounter, 4);
  // The next draw after the call equals the draw that follows three RandomUpTo(100) calls from the
  // same seed. So the failed bird still used its three draws, and later random events stay on the
  // same sequence.
  const int next = RandomUpTo(1000000);
  SeedRandom(77);
  for (int n = 0; n < 3; ++n) RandomUpTo(100);
  EXPECT_EQ(RandomUpTo(1000000), next);
  for (Enemy* e : filler) delete e;

  boss->phaseTimer = 2400;
  boss->AttackBirds();
  EXPECT_EQ(boss->attackCounter, 5);
  const auto birds = Birds();
  ASSERT_EQ(birds.size(), 3u);
  // The birds come from the first, second and fourth stages. They come from the right, the left
  // and the left.
  EXPECT_EQ(birds[0]->fromLeft, 0);
  EXPECT_EQ(birds[1]->fromLeft, 1);
  EXPECT_EQ(birds[2]->fromLeft, 1) << "the fourth; the third was never made";
}

// Each bird's life share at its value and one point either side. A life of
// 30000 puts every share on a whole point, so only "below" keeps the bird
// away at the share itself; 30007 puts each share between two points, where
// a share truncated to whole points would keep the bird from the point below.
TEST_F(Zarovek1Test, EachBirdComesOnlyOnceTheLifeIsBelowItsShare) {
  struct Row {
    int counter;  // the bird's stage (5: the closing fans' late step to 6)
    int maxHp, hp;
    bool comes;
  };
  const Row rows[] = {
      {1, 30000, 27001, false}, {1, 30000, 27000, false}, {1, 30000, 26999, true},  // 90 %
      {1, 30007, 27007, false}, {1, 30007, 27006, true},                            // 27006.3
      {2, 30000, 24001, false}, {2, 30000, 24000, false}, {2, 30000, 23999, true},  // 80 %
      {2, 30007, 24006, false}, {2, 30007, 24005, true},                            // 24005.6
      {3, 30000, 19501, false}, {3, 30000, 19500, false}, {3, 30000, 19499, true},  // 65 %
      {3, 30007, 19505, false}, {3, 30007, 19504, true},                            // 19504.55
      {4, 30000, 16501, false}, {4, 30000, 16500, false}, {4, 30000, 16499, true},  // 55 %
      {4, 30007, 16504, false}, {4, 30007, 16503, true},                            // 16503.85
      {5, 30000, 9001, false},  {5, 30000, 9000, false},  {5, 30000, 8999, true},   // 30 %
      {5, 30007, 9003, false},  {5, 30007, 9002, true},                             // 9002.1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "stage " << row.counter << ", " << row.hp << " of " << row.maxHp);
    Boss_Zarovek1* boss = MakeZarovek();
    boss->maxHp = row.maxHp;
    boss->hp = row.hp;
    boss->attackCounter = row.counter;
    // No bird's frame, no flower and no closing fan: only the life decides.
    boss->phaseTimer = 700;
    boss->AttackBirds();
    // The counter moves up when the life is below the share. At stage 5 no bird is made, and only
    // the counter moves to 6.
    EXPECT_EQ(boss->attackCounter, row.counter + (row.comes ? 1 : 0));
    EXPECT_EQ(Birds().size(), row.counter < 5 && row.comes ? 1u : 0u);
    DeleteAllTasks(stage_->bossPool);
    DeleteAllTasks(stage_->enemyPool);
    DeleteAllTasks(stage_->eshotPool);
  }
}

// The share is read from the shared bar after this frame's fold, so a hand's
// hit that takes the bar below 90 % brings the bird in the next frame's Act.
TEST_F(Zarovek1Test, AHandsHitThatTakesTheBarBelowTheShareBringsTheBirdAtOnce) {
  Boss_Zarovek1* boss = RunToPhase(18);
  ASSERT_TRUE(RunUntil([](const Boss& b) { return b.attackCounter == 1; }));
  ASSERT_EQ(boss->maxHp, 30000);
  // 27000 is exactly 90 % of 30000, so no bird comes yet.
  boss->hp = 27000;
  Frame();
  EXPECT_EQ(boss->attackCounter, 1) << "exactly 90 %";
  EXPECT_EQ(Birds().size(), 0u);
  ASSERT_NE(boss->LeftHand(), nullptr);
  boss->LeftHand()->damageThisFrame = 1;
  Frame();
  EXPECT_EQ(boss->hp, 26999);
  // One point from the hand is folded into the bar in the same Act that checks the share. The bird
  // comes while phaseTimer is still under 600, so the life brought it and the timer did not.
  EXPECT_EQ(boss->attackCounter, 2) << "the hand's point came off the bar in this Act";
  EXPECT_EQ(Birds().size(), 1u);
  EXPECT_LT(boss->phaseTimer, 600);
}

TEST_F(Zarovek1Test, ClosingFansRunFromCounterFiveWhichMovesToSixLate) {
  struct Case {
    int d, period, shots;
  };
  // Each case holds the fan period and the number of fan shots, which goes from 2 on d = 0 to 6 on
  // d = 4.
  const Case cases[] = {{0, 120, 2}, {2, 110, 3}, {4, 90, 6}};
  const std::pair<int, int> kFan = {123, 23};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    Boss_Zarovek1* boss = MakeZarovek();
    boss->hp = boss->maxHp = 1000;
    boss->attackCounter = 4;
    // 3P + 1 is a fan frame, but counter 4 is still too early for fans.
    boss->phaseTimer = 3 * c.period + 1;
    Spawn fans = Spawned([&] { boss->AttackBirds(); });
    EXPECT_EQ(fans[kFan], 0) << "counter 4 fires no fans";
    boss->attackCounter = 5;
    fans = Spawned([&] { boss->AttackBirds(); });
    EXPECT_EQ(fans[kFan], c.shots);
    EXPECT_EQ(boss->attackCounter, 5);
    // 299 of 1000 is below 30 %, so the counter moves to 6 on this call. Fans keep firing at the
    // next fan frame, 8P + 1.
    boss->hp = 299;
    boss->AttackBirds();
    EXPECT_EQ(boss->attackCounter, 6);
    boss->phaseTimer = 8 * c.period + 1;
    fans = Spawned([&] { boss->AttackBirds(); });
    EXPECT_EQ(fans[kFan], c.shots);
    DeleteAllTasks(stage_->bossPool);
  }
}

TEST_F(Zarovek1Test, BirdsLeftBecauseTheClearingBombWasMissingGoWhenCardEightEnds) {
  for (bool bombPoolFull : {false, true}) {
    SCOPED_TRACE(bombPoolFull);
    Boss_Zarovek1* boss = RunToPhase(18);
    DeleteAllTasks(stage_->myBombPool);
    // Two birds are released, one from each side, before card 8 ends.
    ReleaseZarBird(false);
    ReleaseZarBird(true);
    if (bombPoolFull) {
      while (new (stage_->myBombPool) MyBomb(4, 0.0f, 0.0f, 1000)) {}
    }
    boss->hp = -1;
    Frame();
    ASSERT_EQ(boss->phase, 19);
    bool wave = false;
    for (MyBomb* bomb : LiveTasks<MyBomb>(stage_->myBombPool)) wave = wave || bomb->type == 5;
    // When a bomb node is free, the card's end makes a type 5 bomb and leaves both birds for it.
    // When the bomb pool is full, the birds are removed directly.
    EXPECT_EQ(wave, !bombPoolFull);
    EXPECT_EQ(Birds().size(), bombPoolFull ? 0u : 2u);
    DeleteAllTasks(stage_->bossPool);
    DeleteAllTasks(stage_->enemyPool);
    DeleteAllTasks(stage_->myBombPool);
  }
}

TEST_F(Zarovek1Test, TimedOutCardsPayAboutHalfTheirTimedOutBase) {
  struct Case {
    int phase, card, bonus;
  };
  // Card 9's 9,990,000 is not this boss's.
  const Case cases[] = {{8, 6, 1498500}, {13, 7, 2497500}, {18, 8, 4995000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    Boss_Zarovek1* boss = RunToPhase(c.phase);
    DeleteAllTasks(stage_->informationPool);
    // Setting the timer to the limit makes the next frame time the card out. That frame pays the
    // bonus and posts one notice whose param is the bonus.
    boss->phaseTimer = boss->timeLimit;
    const std::int64_t before = Score();
    Frame();
    EXPECT_EQ(boss->phase, c.phase + 1);
    EXPECT_EQ(Score() - before, c.bonus);
    const auto notices = Live<Information>(stage_->informationPool);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->kind, notice::CardTimedOut);
    EXPECT_EQ(notices[0]->param, c.bonus);
    DeleteAllTasks(stage_->bossPool);
  }
}

// One call of each attack routine at a frame where it fires: the bullets made,
// by (graphic, pattern).
TEST_F(Zarovek1Test, EachRoutineFiresItsTableAtItsFrame) {
  using Routine = void (*)(Boss_Zarovek1&, Boss_Zarovek1_Hand& left, Boss_Zarovek1_Hand& right);
  struct Case {
    const char* name;
    int d;
    Routine fire;
    Spawn bullets;
  };
  // Captureless lambdas, including the generic ones taking auto&, convert to Routine. Each sets
  // the age, timer or counter that its routine reads, then calls the routine once. For example,
  // the d0 volleys at age 20 make three graphic-214 bullets, while age 21 makes none. The twin
  // streams give 2, 4 and then 6 bullets as streamAngle falls below 3.6128285 and then 1.884954.
  const Case cases[] = {
      {"volleys d0", 0, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 20; b.AttackAimedVolleys(); }, {{{214, 0}, 3}}},
      {"volleys d4", 4, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 60; b.AttackAimedVolleys(); }, {{{214, 0}, 15}}},
      {"volleys off beat", 4, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 21; b.AttackAimedVolleys(); }, {}},
      {"sprays d0", 0, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.handCounter = 0; l.AttackSprays(16); }, {{{301, 0}, 2}}},
      {"sprays d4 both layers", 4, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.handCounter = 7; l.AttackSprays(50); },
       {{{301, 0}, 3}, {{209, 0}, 3}}},
      {"aimed fans d2", 2, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 67; b.AttackAimedFans(); }, {{{213, 13}, 9}}},
      {"bouncing fans d4", 4, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 21; b.AttackAimedFans(); }, {{{213, 22}, 9}}},
      {"swinging pair left", 0, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.AttackSwingingPairs(31); },
       {{{117, 19}, 1}, {{901, 32}, 1}}},
      {"swinging pair right", 0, [](auto&, auto&, Boss_Zarovek1_Hand& r) { r.AttackSwingingPairs(16); }, {{{117, 19}, 1}}},
      {"scatter d0", 0, [](Boss_Zarovek1& b, auto&, auto&) { b.phaseTimer = 40; b.AttackRandomScatter(); },
       {{{700, 4}, 1}, {{302, 18}, 1}, {{901, 32}, 1}}},
      {"scatter touch only", 0, [](Boss_Zarovek1& b, auto&, auto&) { b.phaseTimer = 41; b.AttackRandomScatter(); },
       {{{700, 4}, 1}}},
      {"spiral left", 4, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.partTimer = 6; l.AttackJitterSpiral(); }, {{{202, 17}, 1}}},
      {"spiral right", 4, [](auto&, auto&, Boss_Zarovek1_Hand& r) { r.partTimer = 6; r.AttackJitterSpiral(); }, {{{201, 17}, 1}}},
      {"gapped d0", 0, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 21; b.AttackGappedFans(); }, {{{123, 0}, 3}}},
      {"gapped d1 even", 1, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 21; b.attackCounter = 0; b.AttackGappedFans(); },
       {{{123, 0}, 4}}},
      {"gapped d1 odd", 1, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 21; b.attackCounter = 1; b.AttackGappedFans(); },
       {{{123, 0}, 3}}},
      {"gapped d4 step 6", 4, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 10; b.attackCounter = 6; b.AttackGappedFans(); },
       {{{123, 0}, 5}}},
      {"gapped d4 idle", 4, [](Boss_Zarovek1& b, auto&, auto&) { b.age = 10; b.attackCounter = 3; b.AttackGappedFans(); }, {}},
      {"rings left d4", 4, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.AttackRotatingRings(16); }, {{{601, 0}, 32}}},
      {"rings right d0", 0, [](auto&, auto&, Boss_Zarovek1_Hand& r) { r.AttackRotatingRings(14); }, {{{603, 0}, 8}}},
      {"random rings d3", 3, [](Boss_Zarovek1& b, auto&, auto&) { b.phaseTimer = 165; b.AttackRandomRings(); },
       {{{117, 0}, 20}, {{111, 0}, 20}}},
      {"random rings d0", 0, [](Boss_Zarovek1& b, auto&, auto&) { b.phaseTimer = 15; b.AttackRandomRings(); }, {{{117, 0}, 11}}},
      {"triple bursts left d4", 4, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.age = 18; l.AttackTripleBursts(); },
       {{{216, 0}, 3}}},
      {"triple bursts holding", 4,
       [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.age = 18; l.handCounter = 1; l.AttackTripleBursts(); }, {}},
      {"aimed shot d0", 0, [](Boss_Zarovek1& b, auto&, auto&) { b.phaseTimer = 47; b.AttackAimedShots(); }, {{{501, 0}, 1}}},
      {"hand volleys d4", 4, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.partTimer = 13; l.AttackVolleys(); }, {{{213, 0}, 4}}},
      {"hand volleys d2", 2, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.partTimer = 20; l.AttackVolleys(); },
       {{{214, 22}, 1}, {{213, 0}, 1}}},
      {"twin streams at the start", 0,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 4; b.streamAngle = 5.340703f; b.AttackTwinStreams(); }, {{{211, 0}, 2}}},
      {"twin streams just above 3.6128285", 0,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 4; b.streamAngle = 3.62f; b.AttackTwinStreams(); }, {{{211, 0}, 2}}},
      {"twin streams just below 3.6128285", 0,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 4; b.streamAngle = 3.61f; b.AttackTwinStreams(); }, {{{211, 0}, 4}}},
      {"twin streams just below 1.884954", 0,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 4; b.streamAngle = 1.88f; b.AttackTwinStreams(); }, {{{211, 0}, 6}}},
      {"twin streams off beat", 0,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 5; b.streamAngle = 1.88f; b.AttackTwinStreams(); }, {}},
      {"hand stream at the start", 0,
       [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.age = 7; l.streamAngle = 2.827431f; l.AttackStream(); }, {{{212, 0}, 1}}},
      {"hand stream at the end", 0,
       [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.age = 7; l.streamAngle = 6.28f; l.AttackStream(); }, {{{212, 0}, 3}}},
      {"sweeping stream", 0, [](auto&, Boss_Zarovek1_Hand& l, auto&) { l.age = 7; l.AttackSweepingStream(); }, {{{212, 3}, 3}}},
      {"flower d0", 0,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 2; b.attackCounter = 1; b.phaseTimer = 201; b.AttackBirds(); },
       {{{902, 33}, 1}, {{902, 34}, 4}, {{301, 35}, 4}}},
      {"bird streams d4", 4,
       [](Boss_Zarovek1& b, auto&, auto&) { b.age = 1; b.attackCounter = 1; b.phaseTimer = 2; b.AttackBirds(); },
       {{{211, 3}, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDifficulty(c.d);
    Boss_Zarovek1* boss = MakeZarovek();
    // Every case runs at full life of 1000, so no life share changes what a routine does.
    boss->hp = boss->maxHp = 1000;
    Boss_Zarovek1_Hand* left = boss->LeftHand();
    Boss_Zarovek1_Hand* right = boss->RightHand();
    EXPECT_EQ(Spawned([&] { c.fire(*boss, *left, *right); }), c.bullets);
    // Deleting the boss also deletes its hands. Particles are cleared separately.
    DeleteAllTasks(stage_->bossPool);
    DeleteAllTasks(stage_->particlePool);
  }
}

TEST_F(Zarovek1Test, RotatingRingsPlayTheirSoundOncePerShot) {
  SetDifficulty(4);
  Boss_Zarovek1* boss = MakeZarovek();
  recording_ = true;
  boss->LeftHand()->AttackRotatingRings(0);
  recording_ = false;
  // On d = 4 a ring has 32 shots, and the sound plays once per shot.
  EXPECT_EQ(Plays(se::kEShot_Normal4), 32);
}

TEST_F(Zarovek1Test, GappedFansOnLunaticCountEveryStepAndLeaveTheirGaps) {
  SetDifficulty(4);
  Boss_Zarovek1* boss = MakeZarovek();
  std::vector<int> perStep;
  for (int step = 0; step < 15; ++step) {
    // Ages 1, 10, 19, ... step nine frames at a time. The counter moves up on every call,
    // including calls that fire nothing, so it ends at 15.
    boss->age = 9 * step + 1;
    perStep.push_back(Spawned([&] { boss->AttackGappedFans(); })[{123, 0}]);
  }
  EXPECT_EQ(boss->attackCounter, 15);
  // Entry 6 is 5, which matches the table's "gapped d4 step 6" case.
  const std::vector<int> expected = {0, 8, 7, 0, 0, 0, 5, 7, 0, 0, 0, 5, 5, 0, 0};
  EXPECT_EQ(perStep, expected);
}

// vy = 0.2·cos(0.04188786666666666·t): the long factor is a double, its
// product with t rounds once, and so does 0.2 times the library's cosine.
TEST_F(Zarovek1Test, NonSpellOneSwaysByTheLongFactorRoundedOnce) {
  Boss_Zarovek1* boss = RunToPhase(1);
  for (int t = 1; t <= 150; ++t) {
    Frame();
    ASSERT_EQ(boss->phaseTimer, t);
    // The double factor times the float t is rounded to float once.
    const float arg = f32::Mul(0.04188786666666666, static_cast<float>(t));
    EXPECT_EQ(boss->vy, f32::Mul(0.2f, std::cos(static_cast<double>(arg)))) << t;
  }
}

// b = j·6.28318/n + g·0.07853975 is kept as a float; w = sin(j·c·6.28318/n)
// is not, so b + w rounds once, and so does each product with a sine.
TEST_F(Zarovek1Test, RotatingRingsAddTheWaveToTheKeptAngleInOneStep) {
  SetDifficulty(4);  // radius 40, 32 shots, wave 5, speed 3.4
  Boss_Zarovek1* boss = MakeZarovek();
  Boss_Zarovek1_Hand* hand = boss->LeftHand();
  ASSERT_NE(hand, nullptr);
  hand->x = 60.0f;
  hand->y = 100.0f;
  hand->age = 37;
  hand->AttackRotatingRings(0);
  const auto ring = Live<EShot>(stage_->eshotPool);
  ASSERT_EQ(ring.size(), 32u);
  for (int j = 0; j < 32; ++j) {
    SCOPED_TRACE(j);
    // Ring bullet j starts at radius 40 around the hand, at angle b. Its velocity direction adds
    // the wave to b.
    const float b = static_cast<float>(j) * 6.28318f / 32.0f + 37.0f * 0.07853975f;
    const double w = std::sin(static_cast<double>(static_cast<float>(j * 5) * 6.28318f / 32.0f));
    const float angle = f32::Add(b, w);
    EXPECT_EQ(ring[j]->x, 60.0f + f32::Mul(40.0f, std::sin(static_cast<double>(b))));
    EXPECT_EQ(ring[j]->y, 100.0f + f32::Mul(40.0f, std::cos(static_cast<double>(b))));
    EXPECT_EQ(ring[j]->vx, f32::Mul(3.4f, std::sin(static_cast<double>(angle))));
    EXPECT_EQ(ring[j]->vy, f32::Mul(3.4f, std::cos(static_cast<double>(angle))));
  }
}

// Non-spell 3: each hand rises by ρ = (1 − cos(m·3.14159/30))·0.5, rings at
// ρ = 1 and sinks by (cos((m − 110)·3.14159/30) + 1)·0.5, where 1 − cos and
// cos + 1 round once; m runs from u = 10 (left) or 85 (right).
TEST_F(Zarovek1Test, HandsRiseAndSinkByRhoWithTheCosineTermRoundedOnce) {
  struct Case {
    bool left;
    int m;
  };
  // Values of m outside 0 to 139, such as −5 and 140, give ρ = 0 and leave the hand at its resting
  // point: (60, 170) for the left hand and (300, 170) for the right.
  const Case cases[] = {{true, 21}, {true, 27}, {false, 21}, {true, -5}, {false, 60}, {true, 115}, {false, 139}, {true, 140}};
  Boss_Zarovek1* boss = MakeZarovek();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.left ? "left m " : "right m ") << c.m);
    Boss_Zarovek1_Hand* hand = c.left ? boss->LeftHand() : boss->RightHand();
    ASSERT_NE(hand, nullptr);
    hand->ownerPhase = 10;
    // The timer is set so that Act's count lands on the chosen m. The left hand starts counting m
    // at u = 10 and the right at u = 85.
    hand->partTimer = c.m + (c.left ? 10 : 85) - 1;
    hand->Act();
    float rho = 0.0f;
    if (c.m >= 0 && c.m < 30) {
      const float a = static_cast<float>(c.m) * 3.14159f / 30.0f;
      rho = qmtest::SumOnce(1.0, -std::cos(static_cast<double>(a))) * 0.5f;
    } else if (c.m >= 30 && c.m < 110) {
      rho = 1.0f;
    } else if (c.m >= 110 && c.m < 140) {
      const float a = static_cast<float>(c.m - 110) * 3.14159f / 30.0f;
      rho = qmtest::SumOnce(std::cos(static_cast<double>(a)), 1.0) * 0.5f;
    }
    EXPECT_EQ(hand->x, c.left ? 60.0f - 20.0f * rho : 300.0f + 20.0f * rho);
    EXPECT_EQ(hand->y, 170.0f - 70.0f * rho);
    EXPECT_EQ(hand->vx, 0.0f);
    EXPECT_EQ(hand->vy, 0.0f);
    DeleteAllTasks(stage_->eshotPool);
  }
}

TEST_F(Zarovek1Test, NonSpellOneNeedsLifeBelowZeroOrTheTimeOut) {
  Boss_Zarovek1* boss = RunToPhase(1);
  // With life exactly 0 and time left, the non-spell goes on, because only life below zero ends
  // it.
  boss->hp = boss->lifeSnapshot = 0;
  Frame();
  EXPECT_EQ(boss->phase, 1) << "exactly 0 life with time left";
  recording_ = true;
  boss->phaseTimer = boss->timeLimit;
  Frame();
  recording_ = false;
  EXPECT_EQ(boss->phase, 2);
  EXPECT_EQ(Plays(se::kCrash1), 1) << "a non-spell run out with 0 life still crashes";
  // After the non-spell ends, both hands take phase 2 and refuse damage.
  for (Boss_Zarovek1_Hand* hand : {boss->LeftHand(), boss->RightHand()}) {
    EXPECT_EQ(hand->ownerPhase, 2);
    EXPECT_EQ(hand->noDamage, 1);
  }
}

TEST_F(Zarovek1Test, FlowerShotsWhoseAnchorOrCentreIsGoneEndInsteadOfFollowingIt) {
  Boss_Zarovek1* boss = MakeZarovek();
  boss->hp = boss->maxHp = 1000;
  boss->age = 2;
  boss->attackCounter = 1;
  // These values reach a flower frame. The flower makes one graphic-902 centre with pattern 33,
  // four pattern-34 anchors and four graphic-301 shots.
  boss->phaseTimer = 201;
  DeleteAllTasks(stage_->eshotPool);
  boss->AttackBirds();
  ASSERT_EQ(Bullets(301).size(), 4u);
  for (EShot* b : Bullets(902))
    if (b->pattern == 33) delete b;  // the centre
  // After the centre is deleted, three updates end the anchors and the shots tied to them, which
  // leaves the bullet pool empty.
  for (int n = 0; n < 3; ++n) UpdateTasks(stage_->eshotPool);
  EXPECT_EQ(stage_->eshotPool->LiveCount(), 0);
}

}  // namespace
