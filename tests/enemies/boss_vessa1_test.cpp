/*
 * Tests Boss_Vessa1 from several sides: the whole fight run through RunFight, its conversations
 * and music notices, the life bar shared with her two sisters, the frame delay and camera release
 * at the ends of her phases, the second speaker's name in dialogue, and the attack routines called
 * one at a time. Each boss is built with placement new in the stage's boss pool and set straight
 * into a phase, so a test can run a single Act or attack call and read the result from pools and
 * fields. Stage pools stay shared across the rows of a test, so each row deletes its boss and
 * clears the pools it filled before the next row starts.
 */
#include "enemies/bosses/vessa/boss_vessa1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "boss_fight_runner.h"
#include "common/exact.h"
#include "enemies/bosses/vessa/corpse_party.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "enemies/bosses/vessa/vessa_sister.h"
#include "frame/sound_table.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/item.h"
#include "stage/laser.h"
#include "stage/particle.h"
#include "texts.h"

namespace {

class Vessa1Test : public BossFightFixture {
 protected:
  // Difficulty is global game state, so it has to be set before the boss is built or the attack is
  // called whenever a test reads difficulty tables.
  void SetDifficulty(int d) { g_gameStatus.difficulty = static_cast<std::uint16_t>(d); }

  Boss_Vessa1* MakeVessa() { return new (stage_->bossPool) Boss_Vessa1(); }

  // A boss standing in `phase` with its timer at t - 1, so that the next Act runs frame t.
  Boss_Vessa1* VessaAt(int phase, int t) {
    Boss_Vessa1* boss = MakeVessa();
    boss->phase = phase;
    boss->phaseTimer = t - 1;
    boss->x = 180.0f;
    boss->y = 100.0f;
    // Life, maximum and snapshot start equal, so no damage is waiting to be folded into the bar on
    // the first Act.
    boss->hp = boss->maxHp = boss->lifeSnapshot = 10000;
    // This limit is far beyond any frame these tests reach, so no card ends by timing out unless a
    // test sets that up.
    boss->timeLimit = 100000;
    return boss;
  }

  // Fills the bullet pool until `free` nodes are left.
  void FillBullets(int free) {
    // Each filler bullet uses graphic 202, the same graphic as the curving shooters' ring, so a
    // test that fills the pool and also counts Bullets(202) sees the fillers as well.
    while (stage_->eshotPool->FreeCount() > free) {
      CreateEShot(EShotParam::Make(0.0f, 0.0f, 0.0f, 0.0f, 202, 0));
    }
  }

  std::vector<EShot*> Bullets(int graphic) const {
    std::vector<EShot*> out;
    for (EShot* b : LiveTasks<EShot>(stage_->eshotPool))
      if (b->graphic == graphic) out.push_back(b);
    return out;
  }
};

// ---- the phase script ----

TEST_F(Vessa1Test, FightsTenAttacksInOrderWithTheirLivesAndLimits) {
  // The seven spell cards are taken across all five difficulties in a single fixture, so the
  // cards-ended counter keeps growing: 7 after difficulty 0, 14 after difficulty 1, and 7·(d + 1)
  // in general.
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    Boss* boss = MakeVessa();
    EXPECT_EQ(boss->kind, kBossVessa1);
    EXPECT_EQ(boss->lastPhase, 34);
    EXPECT_EQ(boss->stars, 5);
    EXPECT_EQ(stage_->boss, boss);
    // Each row holds the phase, the card (kNoCard for a non-spell), the limit in seconds and the
    // life. For example, at d = 2 card 10 runs in phase 6 with 26000 life and 45 seconds, and the
    // last card has 3000·17 = 51000 life and 99 seconds.
    const std::vector<AttackSeen> expected = {
        {3, kNoCard, 20, 15000 + 2000 * d},  {6, 10, 45, 20000 + 3000 * d}, {8, kNoCard, 20, 8500 + 1200 * d},
        {11, 11, 45, 20000 + 1200 * d},      {14, 12, 60, 25000 + 1200 * d}, {19, kNoCard, 25, 200 * (d + 55)},
        {22, 13, 45, 20000 + 6000 * d},      {25, 14, 60, 25000 + 1200 * d}, {29, 15, 60, 25000 + 1200 * d},
        {32, 16, 99, 3000 * (d + 15)},
    };
    EXPECT_EQ(RunFight(), expected);
    EXPECT_EQ(stage_->bossPool->LiveCount(), 0);
    EXPECT_EQ(stage_->boss, nullptr);
    EXPECT_EQ(stage_->bossPresent, 0);
    EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0) << "the sisters left with her";
    EXPECT_EQ(stage_->extraFrameDelay, 0);
    EXPECT_EQ(g_gameStatus.stageCardsEnded, 7 * (d + 1));
    // Spell data and leftover enemies are cleared so that the next difficulty's fight starts from
    // a clean stage.
    g_spellData.Reset();
    DeleteAllTasks(stage_->enemyPool);
  }
}

// What the stage's dialogue file has to hold: five conversations, the last
// two fast, and the first under Vessa's name.
TEST_F(Vessa1Test, StartsFiveConversationsAndTheMusicOfBothForms) {
  MakeVessa();
  struct TalkSeen {
    int phase;
    int fast;
    bool operator==(const TalkSeen&) const = default;
  };
  std::vector<TalkSeen> talks;
  std::vector<int> notices;
  // The loop is capped at 20000 frames, so a fight that never ends fails the test instead of
  // hanging it.
  for (int n = 0; n < 20000 && LiveBoss() != nullptr; ++n) {
    UpdateTasks(stage_->bossPool);
    Boss* boss = LiveBoss();
    // Each talk that starts is recorded with the phase it began in, and is then switched off, so
    // the script goes on at once.
    if (stage_->talk.active) {
      talks.push_back({boss ? boss->phase : -1, stage_->talk.fast});
      if (talks.size() == 1) {
        EXPECT_STREQ(stage_->talk.nameB, txt::VessaName);
      }
      stage_->talk.active = 0;
    }
    for (Information* info : LiveTasks<Information>(stage_->informationPool)) {
      // Only notices of kind 110 are kept. The test expects two of them, with params 6 and 8, one
      // for each form's music. Each notice is deleted after it is read, so it is not counted again
      // on the next frame.
      if (info->kind == 110) notices.push_back(info->param);
      delete info;
    }
    // An attack is ended on its first frame by dropping the life below zero, which walks the fight
    // through every phase quickly.
    if (boss != nullptr && boss->attackRunning && boss->phaseTimer == 0) boss->hp = -1;
  }
  // There are five talks, in phases 1, 15, 17, 27 and 30. Only the last two have the fast flag
  // set.
  const std::vector<TalkSeen> expected = {{1, 0}, {15, 0}, {17, 0}, {27, 1}, {30, 1}};
  EXPECT_EQ(talks, expected);
  EXPECT_EQ(notices, (std::vector<int>{6, 8}));
}

// Damage from the frame is not summed; the bar is set to its snapshot minus the largest single
// hit. In row three, the boss's own 50 takes hp to 870, but the left sister's 80 is larger, so the
// bar lands at 920 - 80 = 840.
TEST_F(Vessa1Test, SharedLifeBarFallsByTheLargestDamageOfTheFrame) {
  auto* boss = VessaAt(29, 1);
  boss->hp = boss->lifeSnapshot = 1000;
  auto* left = new (stage_->hitBoxPool) Vessa_Sister(1, boss);
  auto* right = new (stage_->hitBoxPool) Vessa_Sister(0, boss);
  boss->leftSister = HandleOf(left);
  boss->rightSister = HandleOf(right);
  struct Row {
    int own, left, right, hp;
  };
  // Each row with no damage shows that a hit from the frame before is not applied a second time.
  // In row five, 80, 30 and 60 give 840 - 80 = 760.
  const Row rows[] = {{0, 80, 0, 920}, {0, 0, 0, 920}, {50, 80, 0, 840},
                      {0, 0, 0, 840},  {80, 30, 60, 760}, {0, 0, 0, 760}};
  for (const Row& row : rows) {
    boss->hp -= row.own;
    left->damageThisFrame = row.left;
    right->damageThisFrame = row.right;
    boss->Act();
    EXPECT_EQ(boss->hp, row.hp) << row.own << " " << row.left << " " << row.right;
  }
  // A sister that has gone is skipped.
  delete left;
  // After a sister is deleted, her handle no longer resolves, so only the right sister's 40
  // counts: 760 - 40 = 720.
  EXPECT_EQ(boss->LeftSister(), nullptr);
  right->damageThisFrame = 40;
  boss->Act();
  EXPECT_EQ(boss->hp, 720);
}

TEST_F(Vessa1Test, ChargeAndDeathSlowTheGameByTheirExtraFrameDelay) {
  struct Row {
    int phase, t, delay;
  };
  // The charge in phase 33 raises the delay from 8 at frame 1 to 18 at frame 80. Death in phase 34
  // lowers it from 17 to 1 by frame 28, and from frame 29 on it is 0.
  const Row rows[] = {{33, 1, 8},  {33, 40, 10}, {33, 79, 17}, {33, 80, 18}, {34, 1, 17},
                      {34, 28, 1}, {34, 29, 0},  {34, 30, 0},  {34, 200, 0}};
  for (const Row& row : rows) {
    auto* boss = VessaAt(row.phase, row.t);
    // The delay is set to -1 first, so a 0 seen afterwards must have been written by Act.
    stage_->extraFrameDelay = -1;
    boss->Act();
    EXPECT_EQ(stage_->extraFrameDelay, row.delay) << row.phase << " " << row.t;
    EXPECT_EQ(boss->intangible, 1);
    delete boss;
  }
}

// The stage's camera script waits on her three times: for the end of her
// transformation, of the pause before the curving shooters, and of her death.
TEST_F(Vessa1Test, LetsTheWaitingCameraGoOnTheFramesHerPhasesEnd) {
  struct Row {
    int phase, t;
    bool released;
  };
  // Each camera release happens one frame after the last waiting frame: 241 for the
  // transformation, 75 for the pause and 300 for death.
  const Row rows[] = {{kPhaseTransform, 240, false}, {kPhaseTransform, 241, true}, {kPhasePause18, 74, false},
                      {kPhasePause18, 75, true},     {kPhaseDeath, 299, false},    {kPhaseDeath, 300, true}};
  for (const Row& row : rows) {
    auto* boss = VessaAt(row.phase, row.t);
    stage_->cameraWaiting = 1;
    boss->Act();
    EXPECT_EQ(stage_->cameraWaiting, row.released ? 0 : 1) << row.phase << " " << row.t;
    // The talk is switched off, since an Act at these frames may start one and leave it running
    // into the next row.
    stage_->talk.active = 0;
    delete boss;
  }
}

TEST_F(Vessa1Test, NamesTheSecondSpeakerByTheLineCodeIndex) {
  struct Row {
    int character, codeIndex;
    const char* name;  // nullptr: unchanged
  };
  // For character 0, codes 76 and 83 name Pirella and 77 names Quilla. For character 1, 81 names
  // Pirella and 88 names Quilla. Any other code leaves the name as it was.
  const Row rows[] = {{0, 76, txt::PirellaName}, {0, 83, txt::PirellaName},
                      {0, 77, txt::QuillaName},  {0, 81, nullptr},
                      {0, 88, nullptr},                 {1, 81, txt::PirellaName},
                      {1, 88, txt::QuillaName},  {1, 76, nullptr},
                      {1, 77, nullptr}};
  auto* boss = VessaAt(27, 1);
  for (const Row& row : rows) {
    for (int newLine : {0, 1}) {
      g_gameStatus.character = static_cast<std::uint8_t>(row.character);
      // The name is reset to "-" so a test can tell whether this Act wrote one. A name is written
      // only on a frame that starts a new line.
      stage_->talk.SetNameB("-");
      stage_->talk.codeIndex = row.codeIndex;
      stage_->talk.newLine = static_cast<std::uint8_t>(newLine);
      boss->phaseTimer = 1;
      boss->Act();
      const char* want = newLine && row.name ? row.name : "-";
      EXPECT_STREQ(stage_->talk.nameB, want) << row.character << " " << row.codeIndex << " " << newLine;
    }
  }
}

TEST_F(Vessa1Test, LastCardPaysItsBonusWithoutSoundOrItemsAndEndsTheOrbits) {
  struct Row {
    int t;         // the frame the card ends in
    bool lifeGone;
    std::int64_t bonus;
  };
  // The first row ends the card by life at its first frame. The second ends it by the 99-second
  // limit, at frame 99·60 + 1 = 5941, and pays far less.
  const Row rows[] = {{1, true, 242865000}, {99 * 60 + 1, false, 22477500}};
  for (const Row& row : rows) {
    // One Act from phase 31 at frame 91 moves into phase 32, which the asserts check as card 16.
    auto* boss = VessaAt(31, 91);
    boss->Act();
    ASSERT_EQ(boss->phase, 32);
    ASSERT_EQ(boss->spellId, 16);
    Particle* orbit = Particle::InitAt(56, boss->x, boss->y, 0, boss);
    boss->effectA = HandleOf(orbit);
    // Items are cleared and capture is allowed, so the item count of 0 afterwards shows that
    // ending this card makes no items.
    DeleteAllTasks(stage_->itemPool);
    stage_->ship->captureOk = 1;
    const std::int64_t before = Score();
    boss->phaseTimer = row.t - 1;
    if (row.lifeGone) boss->hp = -1;
    boss->Act();
    EXPECT_EQ(boss->phase, 33);
    EXPECT_EQ(Score() - before, row.bonus);
    EXPECT_EQ(stage_->itemPool->LiveCount(), 0);
    // When the card ends, the orbit effect attached as effectA is told to finish.
    EXPECT_EQ(orbit->p1, Particle::kOrbitEnd);
    delete boss;
  }
}

TEST_F(Vessa1Test, CardThirteenNamesANewFigureEveryThreeHundredFrames) {
  // One Act from phase 21 at frame 91 starts card 13 in phase 22. The card comes with three
  // CorpseParty enemies.
  auto* boss = VessaAt(21, 91);
  boss->Act();
  ASSERT_EQ(boss->phase, 22);
  EXPECT_EQ(Live<CorpseParty>(stage_->enemyPool).size(), 3u);
  int last = 0;
  // Over the card's 45 seconds, counterB stays 0 until frame 30. After that it changes only on
  // frames where t mod 300 is 30, and each time it takes a different value from 1 to 3.
  for (int t = 1; t <= 45 * 60; ++t) {
    boss->Act();
    if (t < 30) {
      EXPECT_EQ(boss->counterB, 0);
    }
    if (t % 300 == 30) {
      EXPECT_NE(boss->counterB, last) << t;
      EXPECT_GE(boss->counterB, 1);
      EXPECT_LE(boss->counterB, 3);
    } else {
      EXPECT_EQ(boss->counterB, last) << t;
    }
    last = boss->counterB;
  }
}

TEST_F(Vessa1Test, CardElevenWalksSeventyFramesOnNormalAndBetweenTwoPointsAbove) {
  for (int d : {2, 3}) {
    SetDifficulty(d);
    auto* boss = VessaAt(10, 91);
    boss->Act();
    ASSERT_EQ(boss->phase, 11);
    std::set<int> points;
    // Bullets are deleted every frame so that 1500 frames of firing never fill the pool.
    for (int n = 0; n < 1500; ++n) {
      boss->Act();
      if (boss->moveMode == kMoveDecelerate) {
        // Difficulty 2 walks for 70 frames and difficulty 3 for 60. On difficulty 3 the
        // decelerating moves switch between waypoints 0 and 1.
        EXPECT_EQ(boss->moveFrames, d == 2 ? 70 : 60);
        points.insert(boss->waypointIndex);
      }
      DeleteAllTasks(stage_->eshotPool);
    }
    if (d == 3) {
      EXPECT_EQ(points, (std::set<int>{0, 1}));
    }
    delete boss;
  }
}

// ---- the attacks after the transformation ----

TEST_F(Vessa1Test, CurvingShootersRingOfShootersAndTheTurningRing) {
  struct Row {
    int shooters, period, ringPeriod, ring;
  };
  // The columns are the shooter count, the frames between shooter rounds, the frames between
  // rings, and the ring size. For example, d = 3 makes 7 shooters every 50 frames and a 32-bullet
  // ring every 90 frames.
  const Row rows[5] = {{6, 60, 150, 24}, {6, 55, 120, 32}, {6, 50, 100, 32}, {7, 50, 90, 32}, {7, 50, 170, 32}};
  const int moveHandle = g_soundTable.se[se::kEShot_Move];
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    auto* boss = VessaAt(19, 1);
    boss->companion.x = 150.0f;
    boss->companion.y = 60.0f;
    boss->age = 2;
    for (int round = 0; round < 2; ++round) {
      // Two rounds, one period apart, check that the rounds alternate turnFlag and that
      // attackCounter goes up by 1 per round.
      boss->phaseTimer = 10 + round * rows[d].period;
      boss->AttackCurvingShooters();
      const auto shooters = Live<Vess1A3Shot>(stage_->enemyPool);
      ASSERT_EQ(static_cast<int>(shooters.size()), rows[d].shooters);
      for (Vess1A3Shot* s : shooters) EXPECT_EQ(s->turnFlag, round) << "rings curve in turn";
      // The first shooter is placed at the companion's x of 150.
      EXPECT_EQ(shooters[0]->x, 150.0f);
      EXPECT_EQ(boss->attackCounter, round + 1);
      DeleteAllTasks(stage_->enemyPool);
    }
    // The shooter rounds make no bullets directly.
    EXPECT_EQ(stage_->eshotPool->LiveCount(), 0);
    boss->phaseTimer = 11;
    // An age of ringPeriod + 1 reaches a ring frame. Each ring bullet comes with one graphic-901
    // timer bullet, so the two counts are equal.
    boss->age = rows[d].ringPeriod + 1;
    boss->AttackCurvingShooters();
    const auto timers = Bullets(901);
    const auto ring = Bullets(202);
    ASSERT_EQ(static_cast<int>(timers.size()), rows[d].ring);
    ASSERT_EQ(static_cast<int>(ring.size()), rows[d].ring);
    EXPECT_EQ(timers[0]->pattern, 32);
    EXPECT_EQ(timers[0]->i0, moveHandle);
    EXPECT_EQ(timers[0]->i1, 60);
    EXPECT_EQ(ring[0]->pattern, 19);
    EXPECT_EQ(ring[0]->i0, 20);
    EXPECT_EQ(ring[0]->i1, 60);
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }
}

TEST_F(Vessa1Test, RingBurstsFirstComeOnTheThirtyFirstFrameAndReachFurtherLater) {
  const int kBullets[5] = {14, 18, 22, 24, 28};
  const int kTravel[5] = {180, 170, 150, 140, 120};
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    auto* boss = VessaAt(24, 91);
    // One Act from phase 24 at frame 91 starts the ring bursts in phase 25.
    boss->Act();
    ASSERT_EQ(boss->phase, 25);
    int frame = 0;
    // The routine is called until the first bullets appear. It takes 31 calls, and a cap of 100
    // calls keeps a silent routine from hanging the test.
    while (stage_->eshotPool->LiveCount() == 0 && frame < 100) {
      boss->AttackRingBursts();
      ++frame;
    }
    EXPECT_EQ(frame, 31);
    const auto burst = Bullets(301);
    // A burst has two rings, so 2·14 = 28 bullets on difficulty 0.
    ASSERT_EQ(static_cast<int>(burst.size()), 2 * kBullets[d]);
    EXPECT_EQ(burst[0]->pattern, 36);
    EXPECT_EQ(burst[0]->f1, 100.0f);
    // The first bursts use a quarter of the travel (45 on difficulty 0 instead of 180) and an f1
    // of 100 instead of 400.
    EXPECT_EQ(burst[0]->i0, kTravel[d] / 4);
    EXPECT_EQ(burst[0]->i1, 302);
    // From the fourth burst on: the full reach.
    for (int n = 0; n < 3; ++n) {
      DeleteAllTasks(stage_->eshotPool);
      while (stage_->eshotPool->LiveCount() == 0) boss->AttackRingBursts();
    }
    EXPECT_EQ(Bullets(301)[0]->f1, 400.0f);
    EXPECT_EQ(Bullets(301)[0]->i0, kTravel[d]);
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }
}

TEST_F(Vessa1Test, RingBurstsCountDownFasterAsTheLifeRunsOut) {
  struct Row {
    int hp;  // of 1000
    int low;
  };
  // After a burst, counterB is a random step within a range of three. At full life the range is 9
  // to 11. Half life adds 1, 5 % adds 6, and life below zero adds 7.
  const Row rows[] = {{1000, 9}, {500, 10}, {50, 15}, {-1, 16}};
  for (const Row& row : rows) {
    std::set<int> steps;
    // Sixty fresh bosses per row give each of the three random values a chance to show up.
    for (int n = 0; n < 60; ++n) {
      auto* boss = VessaAt(25, 1);
      boss->maxHp = 1000;
      boss->hp = row.hp;
      boss->counterA = 5;
      boss->counterB = 10;
      boss->AttackRingBursts();
      steps.insert(boss->counterB);
      EXPECT_EQ(boss->attackCounter, 1);
      DeleteAllTasks(stage_->eshotPool);
      DeleteAllTasks(stage_->particlePool);
      delete boss;
    }
    EXPECT_EQ(steps, (std::set<int>{row.low, row.low + 1, row.low + 2})) << row.hp;
  }
}

// Each tenth of life from 60 % down quickens the countdown by one step once
// the life is below it: every share at its value and one point either side
// (of 1000, so each share is a whole point), against the same draws at full life.
TEST_F(Vessa1Test, RingBurstsQuickenOnceTheLifeIsBelowEachTenth) {
  const auto stepAfterBurst = [this](int hp) {
    auto* boss = VessaAt(25, 1);
    boss->maxHp = 1000;
    boss->hp = hp;
    boss->counterA = 5;
    boss->counterB = 10;
    // The same seed for every call keeps the random part of the step fixed, so the difference from
    // full life is only the life's share.
    SeedRandom(4242);
    boss->AttackRingBursts();
    const int step = boss->counterB;
    DeleteAllTasks(stage_->eshotPool);
    DeleteAllTasks(stage_->particlePool);
    delete boss;
    return step;
  };
  const int full = stepAfterBurst(1000);
  struct Row {
    int hp, quicker;
  };
  // Reaching a tenth exactly does not count: 600 quickens by 0 and 599 by 1. Life of 0 or 1 gives
  // 6, and only life below zero adds the seventh step. These agree with the previous test, where
  // 500, 50 and -1 give lows of 10, 15 and 16 against 9.
  const Row rows[] = {
      {601, 0}, {600, 0}, {599, 1}, {501, 1}, {500, 1}, {499, 2}, {401, 2}, {400, 2}, {399, 3},
      {301, 3}, {300, 3}, {299, 4}, {201, 4}, {200, 4}, {199, 5}, {101, 5}, {100, 5}, {99, 6},
      {1, 6},   {0, 6},   {-1, 7},
  };
  for (const Row& row : rows) EXPECT_EQ(stepAfterBurst(row.hp) - full, row.quicker) << row.hp << " of 1000";
}

TEST_F(Vessa1Test, OrbitingClustersFireEveryPeriodAndSpinByTurns) {
  SetDifficulty(0);
  auto* boss = VessaAt(32, 1);
  boss->orbitRadius = 130.0f;
  std::vector<int> fired;
  std::vector<float> spins;
  // The timer is set directly, from 1 to 1600. The clusters fire only at 300, 900 and 1500, which
  // is 300 and then every 600 frames.
  for (int t = 1; t <= 1600; ++t) {
    boss->phaseTimer = t;
    boss->AttackOrbitingClusters();
    if (stage_->laserPool->LiveCount() == 0) continue;
    fired.push_back(t);
    // Each firing makes three arms. Each arm has a laser, a graphic-902 centre and two graphic-900
    // ends, and all the ends share the same spin in f2.
    EXPECT_EQ(stage_->laserPool->LiveCount(), 3);
    EXPECT_EQ(Bullets(902).size(), 3u);
    const auto ends = Bullets(900);
    ASSERT_EQ(ends.size(), 6u);
    spins.push_back(ends[0]->f2);
    for (EShot* end : ends) EXPECT_EQ(end->f2, spins.back());
    DeleteAllTasks(stage_->laserPool);
    DeleteAllTasks(stage_->eshotPool);
  }
  EXPECT_EQ(fired, (std::vector<int>{300, 900, 1500}));
  ASSERT_EQ(spins.size(), 3u);
  // The spin changes sign from one firing to the next.
  EXPECT_GT(spins[0], 0.0f);
  EXPECT_LT(spins[1], 0.0f);
  EXPECT_GT(spins[2], 0.0f);
}

// Card 16's arms lengthen and spin faster as the life falls, by the life's
// share read left to right: 0.4·hp, then / maxHp (and 0.8·hp / maxHp for the
// spin). At 50985 of 51000 the share taken first lands one unit away.
TEST_F(Vessa1Test, CardSixteenArmsLengthenAndSpinFasterAsTheLifeFalls) {
  SetDifficulty(2);
  constexpr int kLife = 51000;  // the card's life on difficulty 2
  constexpr int kT = 100;       // no firing frame: t mod 450 is not 225
  const auto shareOf = [](float k, int hp) { return k * static_cast<float>(hp) / static_cast<float>(kLife); };
  for (int hp : {kLife, 50985}) {
    SCOPED_TRACE(hp);
    // The expected values follow the routine's order of float steps exactly. Writing them another
    // way could round differently and fail on the exact compares.
    const float radius = 130.0f + 15.0f * 2.0f * (1.2f - shareOf(0.4f, hp));
    const float turn = static_cast<float>(kT) * 6.28318f / 900.0f;
    const float spin = qmtest::SinTimes(1.8f - shareOf(0.8f, hp), turn) * 0.0083775735f;
    if (hp != kLife) {
      const float taken = static_cast<float>(hp) / static_cast<float>(kLife);
      // These asserts make sure the chosen life really splits the two orders of steps. Without
      // them, the test could pass even if the order were wrong.
      ASSERT_NE(radius, 130.0f + 15.0f * 2.0f * (1.2f - 0.4f * taken));
      ASSERT_NE(spin, qmtest::SinTimes(1.8f - 0.8f * taken, turn) * 0.0083775735f);
    }
    auto* boss = VessaAt(32, kT);
    boss->hp = boss->lifeSnapshot = hp;
    boss->maxHp = kLife;
    boss->angleA = 0.0f;
    boss->Act();
    EXPECT_EQ(boss->orbitRadius, radius) << qmtest::Hex(boss->orbitRadius) << " for " << qmtest::Hex(radius);
    EXPECT_EQ(boss->angleA, spin) << qmtest::Hex(boss->angleA) << " for " << qmtest::Hex(spin);
    delete boss;
  }
}

// With too few bullet nodes the cluster stops where it is; an end made for a
// laser that never comes is released at once.
TEST_F(Vessa1Test, OrbitingClustersStopAtAMissingBulletAndReleaseOrphanEnds) {
  struct Row {
    int freeBullets;
    bool fillLasers;
    size_t centres, ends, released;
  };
  const Row rows[] = {
      {2, false, 1, 0, 0},  // the outer end fails
      {3, false, 1, 1, 1},  // the inner end fails: the outer one goes
      {20, true, 3, 6, 6},  // no laser node: both ends of each arm go
  };
  for (const Row& row : rows) {
    SetDifficulty(0);
    auto* boss = VessaAt(32, 300);
    boss->orbitRadius = 130.0f;
    boss->angleA = 0.5f;
    if (row.fillLasers) {
      while (stage_->laserPool->FreeCount() > 1) new (stage_->laserPool) Laser(nullptr, nullptr, 0);
    }
    const int lasersBefore = stage_->laserPool->LiveCount();
    // The bullet pool is filled just before the firing frame, so the only nodes left are the ones
    // this row allows.
    FillBullets(row.freeBullets);
    boss->phaseTimer = 300;
    boss->AttackOrbitingClusters();
    EXPECT_EQ(Bullets(902).size(), row.centres) << row.freeBullets;
    const auto ends = Bullets(900);
    EXPECT_EQ(ends.size(), row.ends);
    size_t released = 0;
    // A released end is marked by pattern 40.
    for (EShot* end : ends) released += end->pattern == 40 ? 1 : 0;
    EXPECT_EQ(released, row.released);
    // In every row, the number of live lasers is the same as before the call.
    EXPECT_EQ(stage_->laserPool->LiveCount(), lasersBefore);
    if (!row.fillLasers) {
      EXPECT_EQ(boss->angleA, 0.5f) << "the frame ended before the turn";
    }
    DeleteAllTasks(stage_->laserPool);
    DeleteAllTasks(stage_->eshotPool);
    delete boss;
  }
}

TEST_F(Vessa1Test, ArmsEndWithTheirCentre) {
  auto* boss = VessaAt(32, 300);
  boss->orbitRadius = 130.0f;
  boss->phaseTimer = 300;
  boss->AttackOrbitingClusters();
  ASSERT_EQ(stage_->laserPool->LiveCount(), 3);
  // The three centres are deleted, and one bullet update follows, so the ends can see that their
  // centre has gone.
  for (EShot* centre : Bullets(902)) delete centre;
  UpdateTasks(stage_->eshotPool);
  EXPECT_EQ(Bullets(900).size(), 0u);
  // Once its centre is gone, each laser's Update returns false.
  for (Laser* laser : LiveTasks<Laser>(stage_->laserPool)) EXPECT_FALSE(laser->Update());
}

// ---- lifetimes ----

TEST_F(Vessa1Test, NeitherSistersNorOrbitingEffectsOutliveHer) {
  auto* boss = VessaAt(26, 41);
  // One Act from phase 26 at frame 41 enters phase 27 with both sisters made. The left sister is
  // side 1 and is tied to phase 27, and the talk starts in fast mode.
  boss->Act();
  ASSERT_EQ(boss->phase, 27);
  ASSERT_NE(boss->LeftSister(), nullptr);
  ASSERT_NE(boss->RightSister(), nullptr);
  EXPECT_EQ(boss->LeftSister()->side, 1);
  EXPECT_EQ(boss->LeftSister()->ownerPhase, 27);
  EXPECT_EQ(stage_->talk.fast, 1);
  // The boss is forced into phase 17 at frame 0 with a talk running. The Act that follows attaches
  // an effect anchored to her.
  boss->phase = 17;
  boss->phaseTimer = 0;
  stage_->talk.active = 1;
  boss->Act();
  Particle* effect = boss->EffectA();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->Anchor(), boss);
  // Deleting the boss removes her sisters from the hit-box pool and clears the effect's anchor.
  // The particle update that follows then runs with no anchor.
  delete boss;
  EXPECT_EQ(stage_->hitBoxPool->LiveCount(), 0);
  EXPECT_EQ(effect->Anchor(), nullptr);
  UpdateTasks(stage_->particlePool);
}

TEST_F(Vessa1Test, AGoneEffectOrSisterIsSkipped) {
  auto* boss = VessaAt(31, 91);
  boss->Act();
  Particle* effect = Particle::InitAt(56, 0.0f, 0.0f, 0, boss);
  boss->effectA = HandleOf(effect);
  // The effect and the sister are deleted before the card ends. Ending the card must then skip
  // both handles and still reach phase 33.
  delete effect;
  auto* sister = new (stage_->hitBoxPool) Vessa_Sister(1, boss);
  boss->leftSister = HandleOf(sister);
  delete sister;
  boss->hp = -1;
  boss->Act();
  EXPECT_EQ(boss->phase, 33);
  EXPECT_EQ(boss->EffectA(), nullptr);
}

}  // namespace
