// When every boss attack begins and when each of its strands first makes
// something: the whole script runs frame by frame (earlier attacks end at
// once, talks end at once), and each frame of the attack is searched for the
// objects it made. A strand that fires one frame late or early, or an attack
// that starts one frame off, changes what the player meets and every replay.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "boss_fight_runner.h"
#include "enemies/bosses/boss_pirella.h"
#include "enemies/bosses/boss_quilla.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "enemies/bosses/boss_tessaly2.h"
#include "enemies/bosses/boss_zarovek2.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "stage/eshot.h"

namespace {

// What a case watches: bullets of one graphic kind, or these.
constexpr int kAnyBullet = 0;
constexpr int kObjects = -1;  // attack objects on the enemy pool
constexpr int kLasers = -2;

// The t of the phase before at which an attack phase that follows a talk
// begins depends on the talk, not on the script.
constexpr int kAfterTalk = -1;

using MakeBoss = Boss* (*)();

struct FirstFrame {
  const char* attack;
  MakeBoss make;
  int d;
  int phase;  // the attack's phase
  int lead;   // t of the phase before in which the attack's phase begins
  int age0;   // the boss's and its parts' age in the attack's first Act (t = 1)
  int watch;
  int first;  // t after the frame that first makes one; 0 is the frame the phase begins in
  int count;  // how many that frame makes
};

std::ostream& operator<<(std::ostream& out, const FirstFrame& c) {
  return out << c.attack << " d" << c.d << " watching " << c.watch;
}

Boss* Tessaly1() { return new (CurrentStage->bossPool) Boss_Tessaly1(); }
Boss* Tessaly2() { return new (CurrentStage->bossPool) Boss_Tessaly2(); }
Boss* Pirella() { return new (CurrentStage->bossPool) Boss_Pirella(); }
Boss* Quilla() { return new (CurrentStage->bossPool) Boss_Quilla(); }
Boss* Zarovek1() { return new (CurrentStage->bossPool) Boss_Zarovek1(); }
Boss* Zarovek2() { return new (CurrentStage->bossPool) Boss_Zarovek2(); }
Boss* Vessa1() { return new (CurrentStage->bossPool) Boss_Vessa1(); }

// Ages are chosen so that an age-timed strand comes a few frames into the
// attack and its neighbours by one frame would fire on frames the check sees.
const FirstFrame kCases[] = {
    // Non-spell 1: the charge leads each 320-frame cycle by 50 frames; the
    // streams follow the age; the fans and bursts the cycle from t = 60.
    {"Tessaly1 charged spreads: charge", Tessaly1, 0, 1, 61, 1, kObjects, 10, 1},
    {"Tessaly1 charged spreads: streams", Tessaly1, 0, 1, 61, 78, 304, 4, 5},
    {"Tessaly1 charged spreads: fan rings", Tessaly1, 0, 1, 61, 1, 204, 80, 35},
    {"Tessaly1 charged spreads: fan rings", Tessaly1, 4, 1, 61, 1, 204, 10, 35},
    {"Tessaly1 charged spreads: bursts", Tessaly1, 0, 1, 61, 1, 213, 75, 20},
    {"Tessaly1 card 0: rings", Tessaly1, 0, 4, 91, 1, 203, 12, 3},
    {"Tessaly1 card 0: rings", Tessaly1, 4, 4, 91, 1, 203, 4, 6},
    {"Tessaly1 card 0: fans", Tessaly1, 0, 4, 91, 1, 213, 30, 5},
    {"Tessaly1 card 0: wave", Tessaly1, 0, 4, 91, 1, 1001, 145, 3},
    {"Tessaly1 card 0: wave", Tessaly1, 4, 4, 91, 1, 1001, 145, 7},

    {"Tessaly2 aimed volleys: timers", Tessaly2, 0, 3, 61, 1, 901, 10, 3},
    {"Tessaly2 aimed volleys: first volley", Tessaly2, 0, 3, 61, 1, 203, 10, 5},
    {"Tessaly2 aimed volleys: first volley", Tessaly2, 4, 3, 61, 1, 203, 12, 5},
    {"Tessaly2 aimed volleys: opening ring", Tessaly2, 4, 3, 61, 1, 204, 1, 60},
    {"Tessaly2 card 1: rows", Tessaly2, 0, 6, 91, 1, 202, 1, 18},
    {"Tessaly2 card 1: stream", Tessaly2, 0, 6, 91, 1, 304, 2, 1},
    // The fan attack starts on t = 75 of the pause after card 1.
    {"Tessaly2 sweeping fans: sweeps", Tessaly2, 0, 8, 75, 1, 122, 7, 2},
    {"Tessaly2 sweeping fans: sweeps", Tessaly2, 4, 8, 75, 1, 122, 1, 1},
    {"Tessaly2 sweeping fans: ring", Tessaly2, 0, 8, 75, 1, 203, 50, 13},
    {"Tessaly2 sweeping fans: ring", Tessaly2, 4, 8, 75, 1, 203, 50, 99},
    {"Tessaly2 card 2: charge", Tessaly2, 0, 11, 91, 1, kObjects, 5, 1},
    {"Tessaly2 card 2: scatter", Tessaly2, 0, 11, 91, 1, 503, 75, 1},
    {"Tessaly2 card 2: scatter", Tessaly2, 3, 11, 91, 1, 122, 75, 3},
    {"Tessaly2 card 2: ring", Tessaly2, 0, 11, 91, 1, 1000, 95, 12},
    {"Tessaly2 card 3: spray", Tessaly2, 0, 14, 91, 1, 204, 1, 1},
    {"Tessaly2 card 3: spray", Tessaly2, 2, 14, 91, 1, 204, 1, 2},
    {"Tessaly2 card 3: charges", Tessaly2, 0, 14, 91, 1, kObjects, 29, 11},
    {"Tessaly2 card 3: fan", Tessaly2, 0, 14, 91, 1, 503, 100, 1},
    {"Tessaly2 card 3: companion", Tessaly2, 0, 14, 91, 23, 1000, 3, 1},
    {"Tessaly2 card 3: charge", Tessaly2, 3, 14, 91, 1, kObjects, 1, 1},
    {"Tessaly2 card 3: fan", Tessaly2, 3, 14, 91, 1, 503, 71, 1},

    {"Pirella waves and fans: waves", Pirella, 0, 5, 61, 1, 202, 5, 50},
    {"Pirella waves and fans: fans", Pirella, 0, 5, 61, 38, 113, 3, 24},
    {"Pirella waves and fans: fans", Pirella, 3, 5, 61, 38, 113, 3, 60},
    {"Pirella waves and fans: fans", Pirella, 4, 5, 61, 28, 113, 3, 60},
    {"Pirella card 4: first pair", Pirella, 0, 8, 91, 1, 208, 1, 2},
    {"Pirella card 4: first pair", Pirella, 3, 8, 91, 1, 302, 1, 2},
    {"Quilla spawner fans", Quilla, 0, 5, 61, 1, 501, 1, 4},
    {"Quilla card 5: rings", Quilla, 0, 8, 91, 1, 202, 4, 2},
    {"Quilla card 5: rings", Quilla, 2, 8, 91, 1, kAnyBullet, 3, 3},

    {"Zarovek1 aimed volleys", Zarovek1, 0, 1, 181, 18, 214, 3, 3},
    {"Zarovek1 aimed volleys", Zarovek1, 4, 1, 181, 18, 214, 3, 15},
    {"Zarovek1 aimed fans", Zarovek1, 0, 5, 61, 10, 213, 3, 5},
    {"Zarovek1 aimed fans", Zarovek1, 3, 5, 61, 4, 213, 3, 7},
    {"Zarovek1 swinging pairs: left hand", Zarovek1, 0, 5, 61, 1, 117, 0, 1},
    {"Zarovek1 card 6: contact", Zarovek1, 0, 8, 91, 1, 700, 200, 1},
    {"Zarovek1 card 6: scatter", Zarovek1, 4, 8, 91, 1, 302, 140, 1},
    {"Zarovek1 card 6: jitter spiral, left hand", Zarovek1, 0, 8, 91, 1, 202, 0, 1},
    // Only while t mod 360 > 180.
    {"Zarovek1 gapped fans", Zarovek1, 0, 10, 75, 51, 123, 181, 3},
    {"Zarovek1 gapped fans", Zarovek1, 0, 10, 75, 52, 123, 250, 3},
    {"Zarovek1 rotating rings: left hand", Zarovek1, 0, 10, 75, 1, 601, 39, 8},
    {"Zarovek1 rotating rings: right hand", Zarovek1, 0, 10, 75, 1, 603, 114, 8},
    {"Zarovek1 card 7: rings", Zarovek1, 0, 13, 91, 1, 117, 15, 11},
    {"Zarovek1 card 7: triple bursts", Zarovek1, 0, 13, 91, 78, 216, 4, 1},
    {"Zarovek1 aimed shots", Zarovek1, 0, 15, 75, 1, 501, 15, 1},
    {"Zarovek1 volleys: both hands", Zarovek1, 0, 15, 75, 1, 213, 0, 4},
    // The declaration of card 8 streams from its t = 50.
    {"Zarovek1 twin streams", Zarovek1, 0, 17, 76, 51, 211, 50, 2},
    {"Zarovek1 twin streams", Zarovek1, 0, 17, 76, 49, 211, 52, 2},
    {"Zarovek1 card 8: twin streams", Zarovek1, 0, 18, 91, 3, 211, 2, 2},

    {"Zarovek2 aimed rings", Zarovek2, 0, 3, 61, 1, 111, 19, 12},
    {"Zarovek2 aimed rings", Zarovek2, 4, 3, 61, 1, 105, 19, 18},
    {"Zarovek2 aimed lasers: left hand", Zarovek2, 0, 3, 61, 1, kLasers, 0, 1},
    {"Zarovek2 aimed lasers: left hand", Zarovek2, 4, 3, 61, 1, kLasers, 0, 5},
    {"Zarovek2 card 9: spiral stream", Zarovek2, 0, 6, 91, 1, kAnyBullet, 1, 1},
    {"Zarovek2 card 9: spiral stream", Zarovek2, 2, 6, 91, 1, kAnyBullet, 1, 3},
    {"Zarovek2 card 9: rings", Zarovek2, 3, 6, 91, 1, 301, 246, 8},
    {"Zarovek2 card 9: rings", Zarovek2, 4, 6, 91, 1, 301, 241, 12},
    {"Zarovek2 card 9: streams", Zarovek2, 3, 6, 91, 8, 601, 3, 4},

    {"Vessa1 revolver bursts", Vessa1, 0, 3, 61, 1, 401, 8, 1},
    {"Vessa1 revolver bursts", Vessa1, 4, 3, 61, 1, 401, 8, 1},
    {"Vessa1 card 10: lasers", Vessa1, 0, 6, 91, 1, kLasers, 60, 2},
    {"Vessa1 card 10: lasers", Vessa1, 2, 6, 91, 1, kLasers, 58, 2},
    {"Vessa1 card 10: shooters", Vessa1, 0, 6, 91, 1, kObjects, 60, 2},
    {"Vessa1 card 10: aimed", Vessa1, 3, 6, 91, 18, 401, 3, 3},
    {"Vessa1 twin spirals", Vessa1, 0, 8, 75, 4, 201, 3, 3},
    {"Vessa1 twin spirals", Vessa1, 4, 8, 75, 4, 201, 3, 10},
    {"Vessa1 card 11: rain", Vessa1, 0, 11, 91, 8, 202, 3, 2},
    {"Vessa1 card 11: spokes", Vessa1, 0, 11, 91, 8, 209, 4, 2},
    {"Vessa1 card 11: rings", Vessa1, 0, 11, 91, 8, 302, 20, 32},
    {"Vessa1 card 12: fans", Vessa1, 0, 14, 91, 1, 406, 70, 10},
    {"Vessa1 card 12: burst ring", Vessa1, 0, 14, 91, 499, 403, 3, 6},
    {"Vessa1 card 12: shooters", Vessa1, 0, 14, 91, 499, kObjects, 12, 1},
    {"Vessa1 curving shooters", Vessa1, 0, 19, 75, 1, kObjects, 10, 6},
    {"Vessa1 curving shooters: ring", Vessa1, 0, 19, 75, 149, 202, 3, 24},
    {"Vessa1 card 13: figures", Vessa1, 0, 22, 91, 1, kObjects, 0, 3},
    {"Vessa1 card 14: first burst", Vessa1, 0, 25, 91, 1, 301, 31, 28},
    {"Vessa1 card 15: left sister's lasers", Vessa1, 0, 29, 91, 1, kLasers, 32, 1},
    {"Vessa1 card 15: right sister's rings", Vessa1, 0, 29, 91, 1, 401, 10, 6},
    {"Vessa1 card 16: right sister's arcs", Vessa1, 0, 32, 91, 1, 202, 1, 18},
    {"Vessa1 card 16: left sister's fans", Vessa1, 0, 32, 91, 1, 404, 10, 5},
    {"Vessa1 card 16: clusters", Vessa1, 0, 32, 91, 1, kLasers, 300, 3},
    {"Vessa1 card 16: clusters", Vessa1, 4, 32, 91, 1, kLasers, 175, 3},
};

class AttackFirstFrameTest : public BossFightFixture {
 protected:
  // What one frame made of the watched kind. Bullets and lasers are cleared
  // first so that the pools never fill over a long run.
  int StepCounting(int watch) {
    DeleteAllTasks(stage_->laserPool);
    DeleteAllTasks(stage_->eshotPool);
    const int enemiesBefore = stage_->enemyPool->LiveCount();
    Frame();
    if (watch == kObjects) return stage_->enemyPool->LiveCount() - enemiesBefore;
    if (watch == kLasers) return stage_->laserPool->LiveCount();
    int n = 0;
    for (const EShot* b : LiveTasks<EShot>(stage_->eshotPool)) n += watch == kAnyBullet || b->graphic == watch;
    return n;
  }

  struct Run {
    int lead = 0;
    std::vector<int> made;  // by t, from the frame the phase began in (t = 0)
  };

  void ClearFight() {
    DeleteAllTasks(stage_->bossPool);
    DeleteAllTasks(stage_->hitBoxPool);
    DeleteAllTasks(stage_->enemyPool);
    DeleteAllTasks(stage_->laserPool);
    DeleteAllTasks(stage_->eshotPool);
    stage_->boss = nullptr;
    stage_->bossPresent = 0;
  }

  // Runs the fight to the attack's phase and on to its frame `last`.
  Run RunAttack(const FirstFrame& c, int last) {
    g_gameStatus.difficulty = static_cast<std::uint16_t>(c.d);
    c.make();
    Run run;
    for (int n = 0; n < 20000; ++n) {
      Boss* boss = LiveBoss();
      if (boss == nullptr) break;
      const int phaseBefore = boss->phase;
      const int tBefore = boss->phaseTimer;
      const int made = StepCounting(c.watch);
      boss = LiveBoss();
      if (boss == nullptr) break;
      if (boss->phase < c.phase) {
        if (boss->attackRunning && boss->phaseTimer == 0) boss->hp = -1;
        continue;
      }
      if (run.made.empty()) {
        run.lead = phaseBefore == c.phase - 1 ? tBefore + 1 : kAfterTalk;
        boss->age = c.age0;
        for (HitBox* part : LiveTasks<HitBox>(stage_->hitBoxPool)) part->age = c.age0;
      }
      if (boss->phase != c.phase || boss->phaseTimer != static_cast<int>(run.made.size())) break;
      run.made.push_back(made);
      if (boss->phaseTimer == last) break;
    }
    return run;
  }
};

TEST_F(AttackFirstFrameTest, EachAttackBeginsAndFirstFiresOnItsFrame) {
  for (const FirstFrame& c : kCases) {
    SCOPED_TRACE(testing::Message() << c);
    const Run run = RunAttack(c, c.first);
    if (c.lead != kAfterTalk) {
      EXPECT_EQ(run.lead, c.lead) << "the attack's phase began one frame off";
    }
    ASSERT_EQ(static_cast<int>(run.made.size()), c.first + 1) << "the attack ended before its first frame";
    for (int t = 0; t < c.first; ++t) EXPECT_EQ(run.made[static_cast<std::size_t>(t)], 0) << "made at t = " << t;
    EXPECT_EQ(run.made.back(), c.count) << "made at t = " << c.first;
    ClearFight();
  }
}

// The hands' sprays of the first attack run from u = 41 on a clock that
// starts at each hand's draw of u = 40. The draw is replaced here by one
// that puts a spray on u = 41 itself, or on u = 40 where none may come yet.
TEST_F(AttackFirstFrameTest, HandSpraysBeginAfterTheirDrawOnTheirOwnClock) {
  struct Case {
    int counter;
    int firstU;
  };
  // Easy: period 15, two shots a hand.
  for (const Case c : {Case{5, 41}, Case{6, 55}}) {
    SCOPED_TRACE(c.counter);
    g_gameStatus.difficulty = 0;
    Zarovek1();
    const auto hands = [this] { return Live<Boss_Zarovek1_Hand>(stage_->hitBoxPool); };
    ASSERT_TRUE(RunUntil([&](const Boss& b) { return b.phase == 1 && hands().front()->partTimer == 40; }));
    ASSERT_EQ(hands().size(), 2u);
    for (Boss_Zarovek1_Hand* hand : hands()) hand->handCounter = c.counter;
    for (int u = 41; u <= c.firstU; ++u) {
      const int made = StepCounting(301);
      ASSERT_EQ(hands().front()->partTimer, u);
      EXPECT_EQ(made, u == c.firstU ? 4 : 0) << "u = " << u;
    }
    ClearFight();
  }
}

}  // namespace
