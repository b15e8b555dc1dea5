/*
 * Drives Vessa_Sister parts frame by frame without stepping their boss, and checks their glides,
 * step timing, hit rules, lasers, bullet patterns per difficulty, leaving and drawing. The fixture
 * puts a known handle in the laser sound's table entry so recorded PlaySoundHandle calls can be
 * counted, and restores the entry after. Sync stands in for the boss at a phase change by setting
 * ownerPhase and zeroing the step and timers, so a test starts a sister at the first frame of a
 * card. Run then updates only the hit-box pool, logs each frame's step, bullets, lasers and laser
 * sounds, and empties the shot and laser pools so the next frame's log holds only what that frame
 * made.
 */
#include "enemies/bosses/vessa/vessa_sister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "boss_fixture.h"
#include "common/exact.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "frame/config.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_shot.h"
#include "stage/particle.h"

namespace {

using qmtest::MovesAt;

// What one frame of a sister made, with the step the attack saw.
struct FrameLog {
  // Read from the first live hit box after the frame's update; -1 when the pool is empty.
  int step, stepTimer;
  int bullets = 0;
  // A std::map, so begin() gives the lowest graphic of the frame, which the ring test reads.
  std::map<int, int> byGraphic;
  // One entry per laser made this frame, since Run empties the laser pool after every frame.
  std::vector<int> laserKinds;
  // Counted apart from the lasers so a test can see the sound on a frame where no laser could be
  // made.
  int laserSounds = 0;
};

// Written into the laser slot of g_soundTable for each test so the recorder can tell that sound's
// calls from any other PlaySoundHandle call.
constexpr int kLaserSound = 4712;

// Where a glide from `from` toward `to` at (to - from)/frames a frame stands
// after `moves` frames.
float Glide(float from, float to, float frames, int moves) {
  // The step is worked out once and added frame by frame, so float rounding builds up as in a
  // per-frame move; the exact position checks need that sum, which from + moves·v need not equal.
  // With moves above frames the result runs past `to`: Glide(0, 73, 73, 74) gives about 74.
  const float v = (to - from) / frames;
  for (int i = 0; i < moves; ++i) from += v;
  return from;
}

class VessaSisterTest : public BossFixture {
 protected:
  void SetUp() override {
    BossFixture::SetUp();
    UseFakeImages();
    // The sound table is global: TearDown puts the saved handle back so other tests see the real
    // one.
    savedLaserSound_ = g_soundTable.se[se::kEShot_Laser];
    g_soundTable.se[se::kEShot_Laser] = kLaserSound;
    // One boss for every sister of the test; each sister reports it as Owner() and MakeSister
    // stores her handle on it.
    boss_ = new (stage_->bossPool) Boss_Vessa1();
  }
  void TearDown() override {
    // Tests leave recorders whose lambdas capture their own locals; clearing it first keeps a
    // later kit call from reaching a stack frame that has ended.
    KitSetCallRecorder(nullptr);
    g_soundTable.se[se::kEShot_Laser] = savedLaserSound_;
    BossFixture::TearDown();
  }

  void SetDifficulty(int d) { g_gameStatus.difficulty = static_cast<std::uint16_t>(d); }

  Vessa_Sister* MakeSister(int side, float x, float y) {
    // A nonzero side is the left sister: she starts at x 80 with kind 5, side 0 at x 280 with kind
    // 6, as the first test shows.
    auto* s = new (stage_->hitBoxPool) Vessa_Sister(side, boss_);
    (side ? boss_->leftSister : boss_->rightSister) = HandleOf(s);
    s->x = x;
    s->y = y;
    return s;
  }
  // What the boss does at each of its phase changes.
  static void Sync(Vessa_Sister* s, int phase) {
    // ownerPhase alone picks the sister's script here, since Frame never runs the boss; with the
    // timers zeroed the next frame is the card's first.
    s->ownerPhase = phase;
    s->partTimer = 0;
    s->stepTimer = 0;
    s->step = 0;
  }

  // Only the hit-box pool is updated, so sisters move and fire while the boss is never stepped.
  void Frame() { UpdateTasks(stage_->hitBoxPool); }

  // Frames of the part pool, logging what each made; bullets and lasers are
  // cleared after each frame.
  std::vector<FrameLog> Run(int frames) {
    int sounds = 0;
    // Other sounds pass uncounted; `sounds` is reset before each frame so each log holds one
    // frame's calls.
    KitSetCallRecorder([&sounds](const KitCall& c) {
      if (std::string(c.name) == "PlaySoundHandle" && c.handle == kLaserSound) ++sounds;
    });
    std::vector<FrameLog> log;
    for (int i = 0; i < frames; ++i) {
      sounds = 0;
      Frame();
      // RunPhase deletes every other hit box first, so the first live one is the sister under
      // test.
      const auto* s = static_cast<Vessa_Sister*>(stage_->hitBoxPool->First());
      FrameLog f{s ? s->step : -1, s ? s->stepTimer : -1, 0, {}, {}, 0};
      for (const EShot* b : LiveTasks<EShot>(stage_->eshotPool)) {
        // Graphic 900 stays out of both counts, so the expected numbers in the tests below leave
        // those shots out.
        if (b->graphic == 900) continue;
        ++f.bullets;
        ++f.byGraphic[b->graphic];
      }
      for (const Laser* l : LiveTasks<Laser>(stage_->laserPool)) f.laserKinds.push_back(l->kind);
      f.laserSounds = sounds;
      log.push_back(f);
      // Clearing after logging keeps each log to its own frame's shots and keeps the pools from
      // filling over runs of 1450 frames.
      DeleteAllTasks(stage_->laserPool);
      DeleteAllTasks(stage_->eshotPool);
    }
    // The lambda captures `sounds`, a local of this call, so it must not outlive it.
    KitSetCallRecorder(nullptr);
    return log;
  }

  // A sister alone from the first frame of the boss's `phase` at difficulty d.
  std::vector<FrameLog> RunPhase(int d, int side, float x, float y, int phase, int frames) {
    SetDifficulty(d);
    // Sisters left by an earlier call are removed so Run's First() finds only this one.
    DeleteAllTasks(stage_->hitBoxPool);
    Sync(MakeSister(side, x, y), phase);
    return Run(frames);
  }

  Boss_Vessa1* boss_ = nullptr;

 private:
  int savedLaserSound_ = 0;
};

// A new sister is intangible but not damage-proof, never destroyable, and starts at y -80
// whichever side she is.
TEST_F(VessaSisterTest, BuiltAsPartsOfTheirSides) {
  auto* left = new (stage_->hitBoxPool) Vessa_Sister(1, boss_);
  auto* right = new (stage_->hitBoxPool) Vessa_Sister(0, boss_);
  EXPECT_EQ(left->x, 80.0f);
  EXPECT_EQ(right->x, 280.0f);
  EXPECT_EQ(left->y, -80.0f);
  EXPECT_EQ(left->kind, 5);
  EXPECT_EQ(right->kind, 6);
  EXPECT_EQ(left->intangible, 1);
  EXPECT_EQ(left->noDamage, 0);
  EXPECT_EQ(left->destroyable, 0);
  EXPECT_EQ(left->Owner(), boss_);
}

// Phase 27 keeps shots off her for every one of 240 frames; in 28 she is hit and takes damage
// until hp is below zero, yet stays in the pool, and that frame's damage is cleared on her next
// update.
TEST_F(VessaSisterTest, ShotProofUntilCardFifteenIsDeclaredThenHitButNeverKilled) {
  auto* s = MakeSister(1, 180.0f, 100.0f);
  Sync(s, 27);
  auto* shot = new (stage_->myShotPool) MyShot(0, 180.0f, 100.0f, 0.0f, 0.0f);
  for (int i = 0; i < 240; ++i) {
    Frame();
    // The shot is put on her each frame, so a miss can only come from her own state, not from
    // distance.
    shot->x = s->x;
    shot->y = s->y;
    ASSERT_EQ(HitBox::HitTestShot(s, shot), 0) << "dialogue frame " << i;
  }
  Sync(s, 28);
  Frame();
  EXPECT_EQ(s->intangible, 0);
  EXPECT_EQ(s->noDamage, 0);
  shot->x = s->x;
  shot->y = s->y;
  EXPECT_NE(HitBox::HitTestShot(s, shot), 0);
  // 200 hits drive hp below zero; the checks after show she is not removed for it.
  for (int i = 0; i < 200; ++i) HitBox::TakeShotDamage(s, 0, 0);
  EXPECT_GT(s->damageThisFrame, 0);
  EXPECT_LT(s->hp, 0);
  Frame();
  EXPECT_EQ(s->damageThisFrame, 0) << "read by the boss, cleared by IsAlive";
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 1);
}

// Phase 27 brings both sisters down from y -80 toward each other; phase 28 then swaps their sides.
TEST_F(VessaSisterTest, JoiningAndDeclarationGlides) {
  auto* left = MakeSister(1, 80.0f, -80.0f);
  auto* right = MakeSister(0, 280.0f, -80.0f);
  Sync(left, 27);
  Sync(right, 27);
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(left->vx, 0.0f);
  // While p < 80: (0.6σ, 5.5·(80 - p)/80).
  float leftX = 80.0f;
  float rightX = 280.0f;
  float y = -80.0f;
  // p runs 1..79: 79 moves, σ being +1 for the left sister and -1 for the right. The first move
  // adds 5.5·79/80 = 5.43125 to y and the last 5.5/80 = 0.06875; from p = 80 she stands still, as
  // vx 0 after 100 frames shows.
  for (int p = 1; p < 80; ++p) {
    leftX += 0.6f;
    rightX += -0.6f;
    y += 5.5f * static_cast<float>(80 - p) / 80.0f;
  }
  EXPECT_EQ(left->x, leftX);
  EXPECT_EQ(right->x, rightX);
  EXPECT_EQ(left->y, y);
  EXPECT_EQ(right->y, y);
  Sync(left, 28);
  Sync(right, 28);
  // 90 frames at 1/90 of the way land on the crossed places: left at x 285, right at x 75, both at
  // y 120.
  for (int i = 0; i < 90; ++i) Frame();
  // They cross over, 1/90 of the way a frame.
  EXPECT_EQ(left->x, Glide(leftX, 285.0f, 90.0f, 90));
  EXPECT_EQ(right->x, Glide(rightX, 75.0f, 90.0f, 90));
  EXPECT_EQ(left->y, Glide(y, 120.0f, 90.0f, 90));
}

TEST_F(VessaSisterTest, LeftSisterStepScriptTimeline) {
  auto* s = MakeSister(1, 285.0f, 120.0f);
  // She starts on step 0's own target, so step 0 just waits its 30 frames.
  Sync(s, 29);
  // Durations and targets of steps 0..16; step 0 only once.
  const int frames[17] = {30, 90, 60, 90, 30, 40, 240, 40, 120, 90, 60, 90, 30, 40, 240, 40, 120};
  const float tx[17] = {285, 75, 75, 285, 285, 180, 180, 75, 75, 285, 285, 75, 75, 180, 180, 285, 285};
  const float ty[17] = {120, 120, 120, 120, 120, 200, 200, 120, 120, 120, 120, 120, 120, 200, 200, 120, 120};
  std::vector<std::pair<int, int>> changes;  // (frame, new step)
  std::vector<std::pair<float, float>> reached;
  int previous = s->step;
  // 1450 frames are step 0 plus one pass of steps 1..16 (30 + 1420); 90 + 60 more see steps 1 and
  // 2 again after the wrap.
  for (int frame = 1; frame <= 1450 + 90 + 60; ++frame) {
    Frame();
    if (s->step != previous) {
      changes.push_back({frame, s->step});
      reached.push_back({s->x, s->y});
      previous = s->step;
    }
  }
  std::vector<std::pair<int, int>> expected;
  int at = 0;
  int stepNow = 0;
  // 19 changes: 0→1 at frame 30, on to 16→1 at 1450 (the 17th), then 1→2 at 1540 and 2→3 at 1600;
  // after 16 the script goes back to 1, never to 0.
  for (int n = 0; n < 19; ++n) {
    at += frames[stepNow];
    stepNow = stepNow == 16 ? 1 : stepNow + 1;
    expected.push_back({at, stepNow});
  }
  ASSERT_EQ(changes, expected);
  // Every step moves D frames at 1/D of the way to its target a frame.
  stepNow = 0;
  float x = 285.0f;
  float y = 120.0f;
  // Each place is taken on the frame the step changes, after exactly D moves of that step. Step 5
  // from (285, 120) toward (180, 200) over 40 frames adds (-2.625, 2) a frame.
  for (std::size_t i = 0; i < reached.size(); ++i) {
    const float d = static_cast<float>(frames[stepNow]);
    x = Glide(x, tx[stepNow], d, frames[stepNow]);
    y = Glide(y, ty[stepNow], d, frames[stepNow]);
    EXPECT_EQ(reached[i].first, x) << "step " << stepNow;
    EXPECT_EQ(reached[i].second, y) << "step " << stepNow;
    stepNow = stepNow == 16 ? 1 : stepNow + 1;
  }
}

TEST_F(VessaSisterTest, RightSisterWaits132AndGlides74FramesPastHerTarget) {
  // The right sister waits 132 frames in step 1, then glides in step 2 toward a random point for
  // 74 frames at 1/73 of the way a frame.
  auto* s = MakeSister(0, 75.0f, 120.0f);
  Sync(s, 29);
  Frame();
  EXPECT_EQ(s->step, 1) << "step 0 ends on the card's first frame";
  EXPECT_EQ(s->vx, 0.0f);
  for (int i = 0; i < 131; ++i) Frame();
  EXPECT_EQ(s->step, 1);
  // A seed whose draw puts the target where 120·sin θ rounded once differs
  // from the sine rounded first.
  auto thetaOf = [](int draw) { return 3.14159f * static_cast<float>(draw - 50) / 50.0f; };
  std::uint32_t seed = 1;
  // The search picks a seed whose angle makes the two rounding orders give different x, so the vx
  // check below can tell them apart; finding none under 1000 stops the test.
  for (;; ++seed) {
    ASSERT_LT(seed, 1000u);
    SeedRandom(seed);
    const float t = thetaOf(RandomUpTo(100));
    if (qmtest::SinTimes(120.0f, t) + 180.0f != 120.0f * Sinf(t) + 180.0f) break;
  }
  // The first seeding reads the draw the sister will take; the second hands her that same draw on
  // the next frame.
  SeedRandom(seed);
  const int draw = RandomUpTo(100);
  SeedRandom(seed);
  // The speed is worked from her place when step 2 begins.
  const float x0 = s->x, y0 = s->y;
  Frame();  // the 132nd frame of the wait
  ASSERT_EQ(s->step, 2);
  const float theta = thetaOf(draw);
  // The target lies on an ellipse about (180, 100), reaching 120 either side in x and 40 in y.
  const float targetX = 180.0f + qmtest::SinTimes(120.0f, theta);
  const float targetY = 100.0f + qmtest::CosTimes(40.0f, theta);
  EXPECT_EQ(s->vx, (targetX - x0) / 73.0f);
  EXPECT_EQ(s->vy, (targetY - y0) / 73.0f);
  for (int i = 0; i < 73; ++i) Frame();
  EXPECT_EQ(s->step, 2);
  // The 74th move turns the step to 3 and leaves her one speed-step past the target, having moved
  // 74 times at 1/73 of the way.
  Frame();
  EXPECT_EQ(s->step, 3);
  EXPECT_EQ(s->x, Glide(x0, targetX, 73.0f, 74));
  EXPECT_EQ(s->y, Glide(y0, targetY, 73.0f, 74));
}

TEST_F(VessaSisterTest, CardSixteenGlidesAcrossTheTopIn241Frames) {
  // Each sister crosses the top to the other's x, 200 away at 1/240 of it a frame, moving 241
  // frames.
  auto* left = MakeSister(1, 80.0f, 60.0f);
  auto* right = MakeSister(0, 280.0f, 60.0f);
  Sync(left, 32);
  Sync(right, 32);
  boss_->phase = 32;
  Frame();
  EXPECT_EQ(left->step, 2);
  EXPECT_EQ(left->vx, 200.0f / 240.0f);
  EXPECT_EQ(right->vx, -200.0f / 240.0f);
  std::vector<int> changes;
  int previous = left->step;
  for (int frame = 2; frame <= 1200; ++frame) {
    Frame();
    if (left->step != previous) {
      changes.push_back(frame);
      previous = left->step;
    }
  }
  // Glide 241 frames, wait 301, glide back, wait.
  EXPECT_EQ(changes, (std::vector<int>{242, 543, 784, 1085}));
}

TEST_F(VessaSisterTest, LaserPairsByStepAndDifficulty) {
  // Per difficulty: lasers made in each fan step (1, 3, 9, 11) and their kind, lasers made in each
  // hold step (6, 14) and their kind.
  const struct {
    int d, fan, fanKind, holds, holdKind, hold;
  } cases[] = {
      {0, 9, 9, 12, 11, 120}, {1, 11, 9, 16, 11, 140}, {2, 12, 9, 16, 11, 140},
      {3, 9, 13, 20, 13, 140}, {4, 12, 13, 24, 13, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    // One pass of the left sister's script; every other step makes no laser, and each laser comes
    // with one laser sound.
    const auto log = RunPhase(c.d, 1, 285.0f, 120.0f, 29, 1450);
    std::map<int, int> perStep, sounds;
    for (const FrameLog& f : log) {
      perStep[f.step] += static_cast<int>(f.laserKinds.size());
      sounds[f.step] += f.laserSounds;
      for (int kind : f.laserKinds) EXPECT_EQ(kind, f.step == 6 || f.step == 14 ? c.holdKind : c.fanKind);
    }
    for (int step = 0; step <= 16; ++step) {
      const bool fan = step == 1 || step == 3 || step == 9 || step == 11;
      const bool hold = step == 6 || step == 14;
      EXPECT_EQ(perStep[step], fan ? c.fan : hold ? c.holds : 0) << "step " << step;
      EXPECT_EQ(sounds[step], perStep[step]) << "step " << step;
    }
  }
}

TEST_F(VessaSisterTest, LaserPairEndsHoldThenFollowAndTheSoundPlaysWithoutALaser) {
  // Step 1 with its timer at 1, two frames before the fan's first pair.
  auto* s = MakeSister(1, 75.0f, 120.0f);
  Sync(s, 29);
  s->step = 1;
  s->stepTimer = 1;  // the fan's first pair at stepTimer 3
  Frame();
  Frame();
  // One pair is one laser: its tail end has pattern 9 with i0 120, its head end pattern 0, and
  // reflectLength 120.
  ASSERT_EQ(stage_->laserPool->LiveCount(), 1);
  const Laser* laser = static_cast<Laser*>(stage_->laserPool->First());
  ASSERT_NE(laser->Tail(), nullptr);
  EXPECT_EQ(laser->Tail()->pattern, 9);
  EXPECT_EQ(laser->Tail()->i0, 120);
  EXPECT_EQ(laser->Head()->pattern, 0);
  EXPECT_EQ(laser->reflectLength, 120);
  // x - vx is where she stood before this frame's move, so the pair is made before she moves.
  EXPECT_EQ(laser->Head()->x, s->x - s->vx) << "made at the sister before her move";

  DeleteAllTasks(stage_->eshotPool);
  while (stage_->laserPool->FreeCount() >= 2) new (stage_->laserPool) Laser(nullptr, nullptr, 0);
  const int lasersBefore = stage_->laserPool->LiveCount();
  s->stepTimer = 8;  // the next pair at stepTimer 12
  int sounds = 0;
  KitSetCallRecorder([&sounds](const KitCall& c) {
    if (std::string(c.name) == "PlaySoundHandle" && c.handle == kLaserSound) ++sounds;
  });
  for (int i = 0; i < 4; ++i) Frame();
  // Without room the sound still plays once and nothing is added: no laser and no end shots.
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(stage_->laserPool->LiveCount(), lasersBefore);
  EXPECT_EQ(stage_->eshotPool->LiveCount(), 0) << "no ends without a laser";
}

TEST_F(VessaSisterTest, RotatingRingsOnlyWhileWaiting) {
  // Per difficulty: volleys per wait, frames between them, bullets per ring.
  const struct {
    int d, volleys, spacing, ring;
  } cases[] = {{0, 3, 33, 6}, {1, 5, 23, 6}, {2, 5, 21, 8}, {3, 8, 13, 8}, {4, 10, 11, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    // 1 + 2·(132 + 74) frames: step 0's one frame, then two waits of 132 and two glides of 74, so
    // steps 1..4.
    const auto log = RunPhase(c.d, 0, 180.0f, 100.0f, 29, 1 + 2 * (132 + 74));  // steps 1..4
    for (const FrameLog& f : log) {
      const bool waiting = f.step % 2 == 1;
      const int j = (f.stepTimer - 10) / c.spacing;
      // A volley falls when the wait's timer is 10 plus a multiple of spacing, for the first
      // `volleys` of them. At difficulty 0 that is timers 10, 43 and 76, six bullets each; at 4,
      // ten volleys from 10 to 109, twelve each.
      const bool volley = waiting && f.stepTimer >= 10 && (f.stepTimer - 10) % c.spacing == 0 && j < c.volleys;
      EXPECT_EQ(f.bullets, volley ? c.ring : 0) << "step " << f.step << " timer " << f.stepTimer;
      if (volley) {
        // By step % 4: the step 1 ring uses graphic 401 and the step 3 ring 402.
        EXPECT_EQ(f.byGraphic.begin()->first, f.step % 4 == 1 ? 401 : 402);
      }
    }
  }
}

TEST_F(VessaSisterTest, ArcsWhileGlidingRingWhileWaiting) {
  const struct {
    // Per difficulty: frames between arcs, bullets per arc, bullets in the one ring of each wait.
    int d, period, cluster, ring;
  } cases[] = {{0, 50, 18, 18}, {1, 44, 27, 24}, {2, 40, 45, 30}, {3, 33, 44, 36}, {4, 25, 52, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    const auto log = RunPhase(c.d, 0, 280.0f, 60.0f, 32, 1100);
    for (const FrameLog& f : log) {
      int expected = 0;
      // Arcs on glide steps at timers 1, 1 + period, and so on (1, 51, 101 at difficulty 0); each
      // wait fires its one ring at timer 30.
      if ((f.step == 0 || f.step == 2) && f.stepTimer % c.period == 1) expected = c.cluster;
      if ((f.step == 1 || f.step == 3) && f.stepTimer == 30) expected = c.ring;
      EXPECT_EQ(f.bullets, expected) << "step " << f.step << " timer " << f.stepTimer;
    }
  }
}

TEST_F(VessaSisterTest, AimedFansWhileWaitingDriftersWhileGliding) {
  const struct {
    // Per difficulty: fans per wait, frames between fans, bullets per fan, frames between drifter
    // groups, drifters per group.
    int d, fans, spacing, perFan, period, drifters;
  } cases[] = {{0, 5, 40, 5, 60, 5}, {1, 7, 24, 6, 50, 7}, {2, 7, 15, 8, 50, 10}, {3, 9, 13, 10, 45, 15},
               {4, 11, 9, 14, 40, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    const auto log = RunPhase(c.d, 1, 80.0f, 60.0f, 32, 1100);
    for (const FrameLog& f : log) {
      int expected = 0;
      // Drifters on glide steps when the timer is 10 past a multiple of period: 10, 70, 130 at
      // difficulty 0.
      if ((f.step == 0 || f.step == 2) && f.stepTimer % c.period == 10) expected = c.drifters;
      const int k = (f.stepTimer - 30) / c.spacing;
      // Fans from timer 30, spaced by `spacing`, `fans` of them: 30, 70, 110, 150 and 190 at
      // difficulty 0.
      if ((f.step == 1 || f.step == 3) && f.stepTimer >= 30 && (f.stepTimer - 30) % c.spacing == 0 && k < c.fans)
        expected = c.perFan;
      EXPECT_EQ(f.bullets, expected) << "step " << f.step << " timer " << f.stepTimer;
    }
  }
}

TEST_F(VessaSisterTest, DrifterDrawsAngleThenRun) {
  auto* s = MakeSister(1, 180.0f, 60.0f);
  Sync(s, 32);
  s->partTimer = 5;  // past the card's first frame
  s->step = 2;
  // This frame's update brings the timer to 10, when drifters fire.
  s->stepTimer = 9;
  SeedRandom(7);
  // The first draw, from 100, gives the angle and the second, from 70, the run; reseeding hands
  // the same draws to the sister.
  const int a1 = RandomUpTo(100);
  const int r1 = RandomUpTo(70);
  SeedRandom(7);
  Frame();
  const EShot* first = static_cast<EShot*>(stage_->eshotPool->First());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pattern, 13);
  EXPECT_EQ(first->i0, 110 + r1);
  // Her x and the aim point's x are both 180, so beta is 0; the draw turns it by at most 0.942477
  // either way.
  const float beta = Atan2f(180.0f - 180.0f, 400.0f - 60.0f);
  EXPECT_EQ(first->f0, beta + 0.942477f * static_cast<float>(a1 - 50) / 50.0f);
}

TEST_F(VessaSisterTest, LeaveAtPhase34AndNeverOutliveTheirBoss) {
  // Phase 33 slows a sister; phase 34 sends her away.
  auto* left = MakeSister(1, 100.0f, 100.0f);
  auto* right = MakeSister(0, 200.0f, 100.0f);
  Sync(left, 33);
  Sync(right, 33);
  left->vx = 1.0f;
  Frame();
  // Each frame of phase 33 keeps 0.9 of vx, so 1.0 becomes 0.9.
  EXPECT_EQ(left->vx, 0.9f);
  Sync(left, 34);
  // On phase 34's first frame the left sister is gone and the boss's left slot is back to kNoTask;
  // the right one, still in 33, stays.
  Frame();
  EXPECT_EQ(boss_->leftSister, kNoTask);
  EXPECT_EQ(boss_->rightSister, HandleOf(right));
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 1);
  // Deleting the boss takes its remaining sister out of the pool too.
  delete boss_;
  boss_ = nullptr;
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0);
}

TEST_F(VessaSisterTest, CompanionStaysInXWhileSheGlidesAwayAndGoesWithItsWarp) {
  auto* s = MakeSister(0, 75.0f, 120.0f);
  Sync(s, 29);
  for (int i = 0; i < 10; ++i) Frame();
  // After 10 frames of phase 29 companionX holds the point the companion keeps through the next
  // card.
  const float cx = s->companionX;
  Sync(s, 30);
  for (int i = 0; i < 231; ++i) Frame();
  EXPECT_EQ(s->companionX, cx);
  // 231 frames at 1/230 of the way from 75 to 280 pass 280 by one step.
  EXPECT_EQ(s->x, Glide(75.0f, 280.0f, 230.0f, 231));
  Sync(s, 31);
  const std::size_t before = stage_->particlePool->LiveCount();
  Frame();
  // Phase 31's first frame makes exactly one particle, the warp, at the companion's x.
  ASSERT_EQ(static_cast<std::size_t>(stage_->particlePool->LiveCount()), before + 1);
  const Particle* warp = static_cast<Particle*>(stage_->particlePool->Last());
  EXPECT_EQ(warp->kind, 62);
  EXPECT_EQ(warp->p1, 0) << "without the warp sound";
  EXPECT_EQ(warp->x, cx);

  std::vector<KitCall> calls;
  KitSetCallRecorder([&calls](const KitCall& c) { calls.push_back(c); });
  // The count below finds draws of this image among every recorded kit call.
  const int companion = g_imageTable[img::kSisterSmallFirst + 2];
  auto companionDraws = [&] {
    int n = 0;
    for (const KitCall& c : calls) n += c.handle == companion;
    return n;
  };
  for (int i = 0; i < 28; ++i) Frame();  // p = 29
  s->Draw();
  EXPECT_EQ(companionDraws(), 1);
  calls.clear();
  Frame();  // p = 30
  s->Draw();
  // From p = 30 the companion is no longer drawn.
  EXPECT_EQ(companionDraws(), 0);
}

TEST_F(VessaSisterTest, ACompanionLevelWithItsSisterIsMirrored) {
  auto* s = MakeSister(1, 100.0f, 100.0f);
  Sync(s, 27);
  // A companion at her own x is drawn mirrored: the one call with its image is DrawImageMirrored.
  s->companionX = s->x;
  std::vector<KitCall> calls;
  KitSetCallRecorder([&calls](const KitCall& c) { calls.push_back(c); });
  s->Draw();
  const int companion = g_imageTable[img::kSisterSmallFirst + 1];
  int mirrored = 0;
  for (const KitCall& c : calls) mirrored += c.handle == companion && std::string(c.name) == "DrawImageMirrored";
  EXPECT_EQ(mirrored, 1);
}

}  // namespace
