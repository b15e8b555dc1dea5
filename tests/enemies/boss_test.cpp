/*
 * Tests the boss base class and each boss fight. They cover shot and bomb damage and score, hit
 * windows for each boss and shot kind, spell-card bonus arithmetic and record keeping, way-point
 * moves, item drops and death particles with their random draws, and parts that share a boss's
 * life bar. BossTest makes single bosses with MakeBoss and calls their methods directly, after
 * setting global game status such as power, difficulty and play mode. BossTimeLimitTest runs whole
 * fights frame by frame with Frame(). Random-draw tests reseed, replay the expected draws and
 * compare the next draw, which proves how many draws were used.
 */
#include "enemies/bosses/boss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>

#include "boss_fight_runner.h"
#include "enemies/bosses/boss_pirella.h"
#include "enemies/bosses/boss_quilla.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "enemies/bosses/boss_tessaly2.h"
#include "enemies/bosses/boss_zarovek2.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "frame/config.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"
#include "stage/information.h"
#include "stage/item.h"
#include "stage/my_bomb.h"
#include "stage/my_shot.h"
#include "stage/particle.h"

namespace {

using BossTest = BossFixture;

// ---- shots and bombs ----

struct DamageCase {
  // Kind passed to TakeShotDamage; in the table, kinds 2 and 7 deal nothing at any power.
  int shotKind;
  int power;
  // Frames the shot has lived; the truncation rows show kind 0 losing 0.25 per frame (age 8 at
  // full power: trunc(30 - 2) = 28).
  int shotAge;
  // Only kind 6 rows vary it; values 0 to 4 scale kind 6 down, to a tenth at 4.
  int difficulty;
  int damage;  // life lost
  // Every row fits (damage / 10) * 100 in integer division: 115 gives 1100, 67 gives 600, 9 gives
  // 0.
  int score;
};

// The rows pin where each truncation happens, so reordering the arithmetic in TakeShotDamage
// shifts a point here. Kind 0 at power 0 and age 33: 18 - 8.25 = 9.75 truncates to 9, one short of
// the 10 that scores.
TEST_F(BossTest, ShotDamageAndScoreByKindPowerAgeAndDifficulty) {
  const DamageCase cases[] = {
      {0, 0, 0, 0, 18, 100},      {0, 256, 0, 0, 30, 300},   {0, 256, 8, 0, 28, 200},
      {0, 0, 80, 0, 0, 0},        // trunc(18 - 20) = -2: no damage, no score
      {1, 0, 0, 0, 18, 100},      // the beam: trunc(1.5 * 12)
      {1, 256, 30, 0, 28, 200},   // trunc(1.5 * 19), no age term
      {3, 100, 10, 0, 50, 500},   {4, 256, 5, 0, 33, 300},   {5, 256, 0, 0, 115, 1100},
      {6, 0, 0, 0, 9, 0},         {6, 0, 0, 1, 7, 0},        {6, 0, 0, 2, 3, 0},
      {6, 0, 0, 3, 1, 0},         {6, 0, 0, 4, 0, 0},        // a tenth of 9, truncated
      {6, 256, 0, 4, 1, 0},       // trunc(0.4 * 39) = 15; trunc(1.5)
      // The power bonus is truncated before the age term is taken off:
      // trunc(30 - 0.25), trunc(68 - 0.1), trunc(115 - 0.3).
      {0, 256, 1, 0, 29, 200},    {3, 256, 1, 0, 67, 600},   {5, 256, 1, 0, 114, 1100},
      // Kind 6: trunc(0.4 * (39 - 1.44)) = 15, while the bracket truncated
      // first gives 0.4 * 37; trunc(0.4 * (39 - 1.8)) = 14, while 0.06 * 256
      // untruncated gives 0.4 * 37.56.
      {6, 256, 8, 0, 15, 100},    {6, 256, 10, 0, 14, 100},
      // The difficulty scales the truncated b: 0.4 * 12 (not 0.4 * 12.72),
      // 0.8 * 11 (not 0.8 * 11.64).
      {6, 256, 40, 2, 4, 0},      {6, 256, 55, 1, 8, 0},
      // Points start at a damage of 10; an old shot's -10 would take 100 away.
      {0, 0, 33, 0, 9, 0},        {0, 0, 32, 0, 10, 100},    {0, 0, 28, 0, 11, 100},
      {0, 0, 111, 0, 0, 0},       {0, 0, 112, 0, 0, 0},      {0, 0, 116, 0, 0, 0},
      {2, 256, 0, 0, 0, 0},       {7, 256, 0, 0, 0, 0},
  };
  // One boss serves every row; its life is reset per row, so earlier rows never carry over.
  Boss* boss = MakeBoss();
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.shotKind << " power " << c.power << " age " << c.shotAge
                                    << " d " << c.difficulty);
    // TakeShotDamage reads power and difficulty from the globals, so both are set before each
    // call.
    g_gameStatus.power = c.power;
    g_gameStatus.difficulty = static_cast<std::uint16_t>(c.difficulty);
    // 1000 is far above any expected damage, so the boss stays alive and 1000 - hp is the exact
    // damage.
    boss->hp = 1000;
    // Score accumulates across rows, so each row checks only its own increase.
    const std::int64_t before = Score();
    boss->TakeShotDamage(c.shotKind, c.shotAge);
    EXPECT_EQ(1000 - boss->hp, c.damage);
    EXPECT_EQ(Score() - before, c.score);
  }
}

// The expected return of HitTestShot: 0 for a miss, 1 for a hit by a normal shot, 2 for a hit by
// kind 1.
struct WindowCase {
  int bossKind;
  int shotKind;
  float dx, dy;  // shot position relative to the boss
  int result;
};

// Each window is open at its edge: Tessaly1 is hit by kind 0 at 87.9 but missed at 88.0, and
// Zarovek1's reach of 144 and Zarovek2's 103 for kind 4 behave the same way. For kind 1 the
// vertical window has no far limit (dy 300 still hits) but ends just before dy -16.
TEST_F(BossTest, ShotHitWindowsByBossAndShotKind) {
  const WindowCase cases[] = {
      {kBossTessaly1, 0, 87.9f, 0, 1},   {kBossTessaly1, 0, 88.0f, 0, 0},
      {kBossTessaly1, 3, 0, 76.9f, 1},   {kBossTessaly1, 4, 0, 77.0f, 0},
      {kBossTessaly1, 5, -103.9f, 0, 1}, {kBossTessaly1, 6, -104.0f, 0, 0},
      {kBossZarovek1, 0, 143.9f, 0, 1},  {kBossZarovek1, 0, 144.0f, 0, 0},
      {kBossZarovek2, 4, 102.9f, 0, 1},  {kBossZarovek2, 4, 103.0f, 0, 0},
      {kBossVessa1, 0, 87.9f, 0, 1},
      // The beam reaches up from 16 pixels below the ship, R + 24 to either side.
      {kBossTessaly1, 1, 87.9f, -15.5f, 2}, {kBossTessaly1, 1, 87.9f, -16.0f, 0},
      {kBossTessaly1, 1, 88.0f, 0, 0},      {kBossTessaly1, 1, 0, 300.0f, 2},
      {kBossTessaly1, 1, -87.9f, 0, 2},     {kBossTessaly1, 1, -88.0f, 0, 0},
      {kBossTessaly1, 2, 0, 0, 0},          {kBossTessaly1, 7, 0, 0, 0},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "boss " << c.bossKind << " shot " << c.shotKind << " at " << c.dx << ","
                                    << c.dy);
    // A fresh boss per row, because the boss kind chooses the window.
    Boss* boss = MakeBoss(c.bossKind);
    boss->x = 180.0f;
    boss->y = 200.0f;
    // Cleared first, because the same shot is then tested against an intangible boss and must give
    // 0 there.
    boss->intangible = 0;
    // Zero velocity keeps the shot where it was placed; the ASSERT catches a pool with no free
    // node.
    MyShot* shot = new (stage_->myShotPool) MyShot(c.shotKind, 180.0f + c.dx, 200.0f + c.dy, 0.0f, 0.0f);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(boss->HitTestShot(shot), c.result);
    boss->intangible = 1;
    EXPECT_EQ(boss->HitTestShot(shot), 0) << "an intangible boss is never hit";
    // Both are returned to their pools each row, so the pools do not fill up over the table.
    delete shot;
    delete boss;
  }
}

// HitTestBomb applies its damage itself and returns false while life remains. Each row starts at
// 100 life, above every expected damage, so 100 - hp is the damage. For types 0 and 1, a bomb
// level with the boss (by 200) does nothing, while by 201 does damage. Type 1 needs age 36. Types
// 2 and 3 fall off with distance to zero by 160 pixels, and type 4 never damages.
TEST_F(BossTest, BombDamageIgnoresTheHitFlags) {
  Boss* boss = MakeBoss();
  boss->x = 180.0f;
  boss->y = 200.0f;
  struct Case {
    int type, age;
    float bx, by;
    int damage;
  };
  const Case cases[] = {
      {0, 1, 180.0f, 260.0f, 15},   // above the parabola: 15 directly
      {0, 1, 280.0f, 260.0f, 0},    // 200 < 260 - 140 fails
      {0, 1, 180.0f, 200.0f, 0},    {0, 1, 180.0f, 201.0f, 15},  // level with the bomb, a pixel above
      {1, 36, 180.0f, 200.0f, 0},   {1, 36, 180.0f, 201.0f, 50},
      {1, 36, 190.0f, 300.0f, 35},  // 50 - trunc(5) - trunc(10)
      {1, 36, 181.0f, 207.0f, 50},  // 50 - trunc(0.5) - trunc(0.7): each term, not their sum
      {1, 35, 190.0f, 300.0f, 0},   // too young
      {2, 1, 180.0f, 200.0f, 6},    {3, 1, 180.0f, 200.0f, 15},
      {2, 1, 180.0f, 240.0f, 5},    // trunc(152 * 7.5 / 192 = 5.94)
      {3, 1, 180.0f, 258.0f, 12},   // trunc(102 * 20 / 160 = 12.75)
      {3, 1, 180.0f, 360.0f, 0},    {4, 1, 180.0f, 200.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    MyBomb* bomb = new (stage_->myBombPool) MyBomb(c.type, c.bx, c.by, 10);
    ASSERT_NE(bomb, nullptr);
    // Set directly so the age threshold of type 1 (35 fails, 36 works) can be tested without
    // running frames.
    bomb->age = c.age;
    boss->hp = 100;
    EXPECT_FALSE(boss->HitTestBomb(bomb));
    EXPECT_EQ(100 - boss->hp, c.damage);
    delete bomb;
  }
  // True once the life is gone; the flags that stop shots don't stop bombs.
  MyBomb* bomb = new (stage_->myBombPool) MyBomb(3, 180.0f, 200.0f, 10);
  // A type 3 bomb on the boss deals 15. At 16 life, 1 remains and the result is false. At 15, life
  // reaches exactly 0 and the result is already true. Life is not clamped: 14 ends at -1.
  for (const auto& [life, gone] : {std::pair{16, false}, std::pair{15, true}, std::pair{14, true}}) {
    boss->hp = life;
    EXPECT_EQ(boss->HitTestBomb(bomb), gone) << life;
    EXPECT_EQ(boss->hp, life - 15);
  }
}

// Vessa1 at phase 32 and Zarovek1 at phase 18 ignore both shots and bombs while the ship is
// Bombing. One phase earlier, or with the ship back to Normal, the same shot hits again. The
// unchanged hp of 100 shows the bomb did nothing.
TEST_F(BossTest, BossesInTheirGuardedPhasesIgnoreShotsAndBombsWhileTheShipBombs) {
  MyBomb* bomb = new (stage_->myBombPool) MyBomb(3, 180.0f, 200.0f, 10);
  for (auto [kind, phase] : {std::pair{kBossVessa1, 32}, std::pair{kBossZarovek1, 18}}) {
    Boss* boss = MakeBoss(kind);
    boss->x = 180.0f;
    boss->y = 200.0f;
    boss->intangible = 0;
    boss->hp = 100;
    // The shot sits exactly on the boss, so only the guard can turn the hit into 0.
    MyShot* shot = new (stage_->myShotPool) MyShot(0, 180.0f, 200.0f, 0.0f, 0.0f);
    boss->phase = phase;
    stage_->ship->state = ShipState::Bombing;
    EXPECT_EQ(boss->HitTestShot(shot), 0);
    EXPECT_FALSE(boss->HitTestBomb(bomb));
    EXPECT_EQ(boss->hp, 100);
    boss->phase = phase - 1;
    EXPECT_EQ(boss->HitTestShot(shot), 1);
    stage_->ship->state = ShipState::Normal;
    boss->phase = phase;
    EXPECT_EQ(boss->HitTestShot(shot), 1);
    delete shot;
    delete boss;
  }
}

// ---- attacks and spell cards ----

struct BonusCase {
  // Base bonus, the time limit in seconds, and phaseTimer when the card ended.
  int base, seconds, t;
  int bonus;
};

// SpellBonus reads timeLimit and phaseTimer from the boss and takes the base as an argument. Every
// expected value is a whole hundred. The rows hold single-precision results, which differ from a
// double-precision calculation in the 35,000,000 row.
TEST_F(BossTest, CardBonusRoundsEveryStepToSinglePrecision) {
  const BonusCase cases[] = {
      {3000000, 45, 1, 5548500},
      {35000000, 60, 1, 80482400},  // 80,482,500 in double precision
      {70000000, 99, 1, 242865000},
      {800000, 45, 2701, 399600},   // timed out: t = limit + 1
      {5000000, 45, 2701, 2497500},
      // Ended on the limit's last frame: 5,000,099.5 truncated, then to the
      // hundred below (rounding either step would pay 5,000,100).
      {10000199, 45, 2700, 5000000},
  };
  Boss* boss = MakeBoss();
  for (const BonusCase& c : cases) {
    // Limits are kept in frames at 60 per second; 45 s gives 2700, the same value StartAttack
    // stores.
    boss->timeLimit = c.seconds * 60;
    boss->phaseTimer = c.t;
    EXPECT_EQ(boss->SpellBonus(c.base), c.bonus) << c.base << " at t " << c.t;
  }
}

// A new boss registers itself as the stage boss, intangible and undamageable, holding, with no
// card and 99 stars. StartAttack(seconds, life, card) moves phase from 0 to 1, resets the timer
// and the move, opens the boss to damage, lets the ship capture, marks a spell card active, and
// counts one attempt for the card.
TEST_F(BossTest, StartAttackSetsTheAttackAndCountsTheCardAttempt) {
  Boss* boss = MakeBoss();
  EXPECT_EQ(stage_->boss, boss);
  EXPECT_EQ(stage_->bossPresent, 1);
  EXPECT_EQ(boss->intangible, 1);
  EXPECT_EQ(boss->noDamage, 1);
  EXPECT_EQ(boss->moveMode, kMoveHold);
  EXPECT_EQ(boss->spellId, kNoCard);
  EXPECT_EQ(boss->stars, 99);
  // Nonzero character and difficulty make the attempt index differ from the card number alone;
  // with both at 0, card 16 maps to 80, as a later test shows.
  g_gameStatus.character = 1;
  g_gameStatus.difficulty = 2;
  // Set to values StartAttack must change, so each reset is observed rather than assumed.
  stage_->ship->captureOk = 0;
  boss->phaseTimer = 40;
  boss->moving = 1;
  boss->StartAttack(45, 12000, 3);
  EXPECT_EQ(boss->phase, 1);
  EXPECT_EQ(boss->phaseTimer, 0);
  EXPECT_EQ(boss->hp, 12000);
  EXPECT_EQ(boss->maxHp, 12000);
  EXPECT_EQ(boss->timeLimit, 2700);
  EXPECT_EQ(boss->spellId, 3);
  EXPECT_EQ(boss->intangible, 0);
  EXPECT_EQ(boss->noDamage, 0);
  EXPECT_EQ(boss->attackRunning, 1);
  EXPECT_EQ(boss->moving, 0);
  EXPECT_EQ(boss->showStars, 1);
  EXPECT_EQ(stage_->ship->captureOk, 1);
  EXPECT_EQ(stage_->spellCardActive, 1);
  EXPECT_EQ(g_spellData.attempts[102], 1u);  // (3 + 17) * 5 + 2

  // EndAttack moves to the next phase, uses one star and leaves one type 4 bomb, a type the bomb
  // table shows never damages the boss.
  boss->EndAttack();
  EXPECT_EQ(boss->phase, 2);
  EXPECT_EQ(boss->stars, 98);
  EXPECT_EQ(boss->attackRunning, 0);
  const auto bombs = Live<MyBomb>(stage_->myBombPool);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(bombs[0]->type, 4);
  EXPECT_EQ(bombs[0]->duration, 30);
  EXPECT_EQ(bombs[0]->x, 180.0f);
  EXPECT_EQ(bombs[0]->y, 225.0f);
}

// EndSpellCard(result, base, card) pays SpellBonus into the score and posts one Information
// notice. The notice kind follows the result: 2 for captured, 4 for timed out, 3 for failed. It
// also counts the stage card totals, clears spellCardActive and advances the phase.
TEST_F(BossTest, EndSpellCardCountsPaysAndShowsTheBonus) {
  Boss* boss = MakeBoss();
  boss->StartAttack(99, 5000, 16);
  // Timer 1 with a 99 s limit and base 70,000,000 is the bonus-table row worth 242,865,000, more
  // than the notice can show.
  boss->phaseTimer = 1;
  boss->EndSpellCard(kCardCaptured, 70000000, 16);
  EXPECT_EQ(Score(), 242865000) << "paid in full";
  const auto notices = Live<Information>(stage_->informationPool);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->kind, 2);
  EXPECT_EQ(notices[0]->param, 99999999) << "shown at most 99,999,999";
  // Card 16, character 0 and difficulty 0 give index 80.
  EXPECT_EQ(g_spellData.captures[80], 1u);
  EXPECT_EQ(g_gameStatus.stageCardsCaptured, 1);
  EXPECT_EQ(g_gameStatus.stageCardsEnded, 1);
  EXPECT_EQ(stage_->spellCardActive, 0);
  EXPECT_EQ(boss->phase, 2);

  boss->StartAttack(45, 5000, 0);
  // 2701 is one frame past the 45 s limit, the timed-out row worth 399,600.
  boss->phaseTimer = 2701;
  boss->EndSpellCard(kCardTimedOut, 800000, 0);
  EXPECT_EQ(Score(), 242865000 + 399600);
  EXPECT_EQ(g_gameStatus.stageCardsTimedOut, 1);
  EXPECT_EQ(Live<Information>(stage_->informationPool).back()->kind, 4);

  boss->StartAttack(45, 5000, 0);
  // Neither this score nor the notice parameter is checked, only the notice kind and the counters.
  boss->EndSpellCard(kCardFailed, 100000, 0);
  EXPECT_EQ(Live<Information>(stage_->informationPool).back()->kind, 3);
  EXPECT_EQ(g_gameStatus.stageCardsEnded, 3);
  EXPECT_EQ(g_gameStatus.stageCardsCaptured, 1);
  // Two StartAttack calls with card 0 give two attempts; neither of them captured, so captures
  // stays 0.
  EXPECT_EQ(g_spellData.attempts[0], 2u);
  EXPECT_EQ(g_spellData.captures[0], 0u);
}

// In replay mode, the per-card attempt and capture records stay untouched, while spellCardActive
// and the stage counters still change as in normal play.
TEST_F(BossTest, PlaybackLeavesTheCardRecordsAlone) {
  g_gameStatus.playMode = kPlayReplay;
  Boss* boss = MakeBoss();
  boss->StartAttack(45, 5000, 1);
  EXPECT_EQ(stage_->spellCardActive, 1);
  boss->EndSpellCard(kCardCaptured, 3000000, 1);
  for (std::uint32_t n : g_spellData.attempts) EXPECT_EQ(n, 0u);
  for (std::uint32_t n : g_spellData.captures) EXPECT_EQ(n, 0u);
  EXPECT_EQ(g_gameStatus.stageCardsCaptured, 1);
  EXPECT_EQ(g_gameStatus.stageCardsEnded, 1);
}

// Cards 17 and above and negative cards change no record entry, yet each one still counts as a
// stage card ended.
TEST_F(BossTest, CardNumbersOutsideTheRecordsAreNotCounted) {
  Boss* boss = MakeBoss();
  for (int card : {17, 40, -2, 100000}) {
    boss->StartAttack(45, 5000, card);
    boss->EndSpellCard(kCardCaptured, 3000000, card);
  }
  for (std::uint32_t n : g_spellData.attempts) EXPECT_EQ(n, 0u);
  for (std::uint32_t n : g_spellData.captures) EXPECT_EQ(n, 0u);
  EXPECT_EQ(g_gameStatus.stageCardsEnded, 4);
}

// IsAlive stays true up to and including lastPhase and turns false once phase passes it. After the
// first call, hudX and hudY read a tenth of x and y (10 and 5 here).
TEST_F(BossTest, TheBossLivesUntilItsPhasePassesTheLastAndSmoothsItsHudPosition) {
  Boss* boss = MakeBoss();
  boss->lastPhase = 2;
  boss->x = 100.0f;
  boss->y = 50.0f;
  EXPECT_TRUE(boss->IsAlive());
  EXPECT_FLOAT_EQ(boss->hudX, 10.0f);
  EXPECT_FLOAT_EQ(boss->hudY, 5.0f);
  boss->phase = 2;
  EXPECT_TRUE(boss->IsAlive());
  boss->phase = 3;
  EXPECT_FALSE(boss->IsAlive());
}

// ---- way-point moves ----

TEST_F(BossTest, MoveToStartsOnThePreviousTargetAndDeceleratingMovesOvershoot) {
  // MoveTo(index, frames, mode) first snaps the boss onto the previous target,
  // waypoints[moveFrom], then aims at waypoints[index]. A decelerating move ends past its target,
  // while a linear move ends on it.
  Boss* boss = MakeBoss();
  boss->waypoints[0] = {100.0f, 100.0f};
  boss->waypoints[1] = {160.0f, 40.0f};
  boss->x = 0.0f;
  boss->y = 0.0f;
  // UpdateMove only sets vx and vy and counts moveTime; the lambda adds the velocity itself, as
  // the frame loop would.
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      boss->UpdateMove();
      EXPECT_EQ(boss->moveTime, i + 1);
      boss->x += boss->vx;
      boss->y += boss->vy;
    }
  };
  // The boss starts at (0, 0) with moveFrom 0, so the snap puts it on way-point 0 before the move
  // begins.
  boss->MoveTo(1, 30, kMoveDecelerate);
  EXPECT_EQ(boss->x, 100.0f) << "snapped to way-point 0";
  EXPECT_EQ(boss->y, 100.0f);
  EXPECT_EQ(boss->moveFrom, 0);
  EXPECT_EQ(boss->waypointIndex, 1);
  EXPECT_EQ(boss->moveTime, 0);
  run(30);
  EXPECT_EQ(boss->moving, 0);
  // The distance is 60 on each axis, and 60 * 31 / 30 = 62, so the boss ends near (162, 38), two
  // pixels past way-point 1.
  EXPECT_NEAR(boss->x, 100.0f + 60.0f * 31.0f / 30.0f, 1e-3);
  EXPECT_NEAR(boss->y, 100.0f - 60.0f * 31.0f / 30.0f, 1e-3);

  // A hold on the same way-point snaps back to it and stays.
  boss->MoveTo(1, 10, kMoveHold);
  // From (162, 38) the hold snaps back onto way-point 1 at (160, 40).
  EXPECT_EQ(boss->x, 160.0f);
  EXPECT_EQ(boss->y, 40.0f);
  run(10);
  EXPECT_EQ(boss->x, 160.0f);
  EXPECT_EQ(boss->y, 40.0f);
  EXPECT_EQ(boss->moveMode, kMoveHold);

  // The linear move from (160, 40) back to way-point 0 lands within 1e-3 of (100, 100).
  boss->MoveTo(0, 20, kMoveLinear);
  run(20);
  EXPECT_NEAR(boss->x, 100.0f, 1e-3);
  EXPECT_NEAR(boss->y, 100.0f, 1e-3);
  // The velocity stays after the move; nothing moves it without a move running.
  const float vx = boss->vx;
  boss->UpdateMove();
  EXPECT_EQ(boss->vx, vx);
}

TEST_F(BossTest, TheWalkRoundHoldsThenGlidesToTheNextOfFourWayPoints) {
  // StartWalkRound stores the current position as way-point 0 and the three given points as 1 to
  // 3. Each WalkRound(30, 40) call covers one frame, alternating a 40-frame hold on the current
  // way-point with a 30-frame decelerating glide to the next, and wrapping from 3 back to 0.
  TestBoss* boss = MakeBoss();
  boss->x = 100.0f;
  boss->y = 50.0f;
  boss->StartWalkRound({150.0f, 80.0f}, {180.0f, 70.0f}, {210.0f, 80.0f});
  EXPECT_EQ(boss->waypoints[0].x, 100.0f);
  EXPECT_EQ(boss->waypoints[0].y, 50.0f);
  EXPECT_EQ(boss->waypoints[3].x, 210.0f);
  // (way-point, frames, mode) of each move in turn: round 0 -> 1 -> 2 -> 3 -> 0.
  const std::tuple<int, int, int> moves[] = {
      {0, 40, kMoveHold}, {1, 30, kMoveDecelerate}, {1, 40, kMoveHold}, {2, 30, kMoveDecelerate},
      {2, 40, kMoveHold}, {3, 30, kMoveDecelerate}, {3, 40, kMoveHold}, {0, 30, kMoveDecelerate},
  };
  for (const auto& [index, frames, mode] : moves) {
    // The first call of each move sets it up; the inner loop then uses the move's remaining
    // frames, so the next outer call starts the next move.
    boss->WalkRound(30, 40);
    EXPECT_EQ(boss->waypointIndex, index);
    EXPECT_EQ(boss->moveFrames, frames);
    EXPECT_EQ(boss->moveMode, mode);
    for (int n = 1; n < frames; ++n) boss->WalkRound(30, 40);
  }
}

// EndNonSpell plays Crash1 once only when life is 0 or below. In every case it stops the boss's
// motion, ends the attack and leaves two bombs.
TEST_F(BossTest, ANonSpellEndsWithCrash1OnlyWhenItsLifeRanOut) {
  // Both are globals shared with other tests, so they are saved here and restored at the end.
  const int savedLevel = g_config.se;
  const int savedHandle = g_soundTable.se[se::kCrash1];
  g_config.se = 7;
  // A handle no other call uses, so the recorder can tell the crash sound apart from other sounds.
  g_soundTable.se[se::kCrash1] = 4711;
  for (const auto& [hp, crash] : {std::pair{5, false}, std::pair{1, false}, std::pair{0, true}, std::pair{-1, true}}) {
    SCOPED_TRACE(hp);
    TestBoss* boss = MakeBoss();
    boss->StartAttack(20, 1000, kNoCard);
    boss->hp = hp;
    boss->vx = 1.0f;
    int crashes = 0;
    // Counts only PlaySoundHandle calls made with the Crash1 handle.
    KitSetCallRecorder([&crashes](const KitCall& c) {
      if (c.handle == 4711 && std::string_view(c.name) == "PlaySoundHandle") ++crashes;
    });
    boss->EndNonSpell();
    // Removed right after the call, so the recorder never outlives the counter it captures.
    KitSetCallRecorder(nullptr);
    EXPECT_EQ(crashes, crash ? 1 : 0);
    EXPECT_EQ(boss->vx, 0.0f);
    EXPECT_EQ(boss->attackRunning, 0);
    EXPECT_EQ(Live<MyBomb>(stage_->myBombPool).size(), 2u) << "the clearing wave and the end of the attack";
    // The pools are emptied each round, so the next case counts only its own bombs.
    DeleteAllTasks(stage_->myBombPool);
    DeleteAllTasks(stage_->itemPool);
    delete boss;
  }
  g_soundTable.se[se::kCrash1] = savedHandle;
  g_config.se = savedLevel;
}

// Every boss class with the number of attacks of its fight.
struct FightCase {
  const char* name;
  int character;
  // Places the boss in the pool it is given and returns it.
  Boss* (*make)(TaskPool*);
  // Attacks that EachAttack must see before the boss is gone.
  int attacks;
};

const FightCase kFights[] = {
    {"Tessaly1", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Tessaly1(); }, 2},
    {"Tessaly2", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Tessaly2(); }, 5},
    {"Pirella", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Pirella(); }, 2},
    {"Quilla", 1, [](TaskPool* p) -> Boss* { return new (p) Boss_Quilla(); }, 2},
    {"Zarovek1", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Zarovek1(); }, 7},
    {"Zarovek2", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Zarovek2(); }, 2},
    {"Vessa1", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Vessa1(); }, 10},
};

// Runs complete fights, so the whole phase logic of each boss class is exercised, not just the
// base class.
class BossTimeLimitTest : public BossFightFixture {
 protected:
  // Runs the fight from its start and calls `atStart` with the boss in the
  // first frame of each attack, until the boss is gone; the attacks seen.
  template <class AtStart>
  int EachAttack(const FightCase& fight, AtStart atStart) {
    // The character is global status, so it is set before the boss is made and the fight runs.
    g_gameStatus.character = static_cast<std::uint16_t>(fight.character);
    fight.make(stage_->bossPool);
    int attacks = 0;
    // The 30000-frame cap stops a fight that never ends. HasFatalFailure stops the loop after an
    // ASSERT inside atStart, since such an ASSERT only leaves the lambda.
    for (int n = 0; n < 30000 && LiveBoss() != nullptr && !HasFatalFailure(); ++n) {
      Frame();
      Boss* boss = LiveBoss();
      // After Frame(), a running attack with phaseTimer 0 is in its first frame, so each attack is
      // counted once.
      if (boss == nullptr || !boss->attackRunning || boss->phaseTimer != 0) continue;
      ++attacks;
      SCOPED_TRACE(testing::Message() << "phase " << boss->phase);
      atStart(*boss);
    }
    return attacks;
  }
};

// Every attack of every boss, left at exactly 0 life: that never ends it; it
// runs through the frame before its limit and the limit's own frame, and
// ends in the frame after.
TEST_F(BossTimeLimitTest, EveryAttackEndsInTheFrameAfterItsLimitAndNotAtZeroLife) {
  for (const FightCase& c : kFights) {
    SCOPED_TRACE(c.name);
    const int attacks = EachAttack(c, [this](Boss& boss) {
      const int phase = boss.phase;
      const int limit = boss.timeLimit;
      // Exactly 0 life must not end the attack; only going below 0 does.
      boss.hp = 0;
      Frame();
      ASSERT_EQ(boss.phase, phase) << "ended at 0 life";
      // The next Frame() brings the timer to limit - 1, and each frame after that adds one, which
      // the loop checks.
      boss.phaseTimer = limit - 2;
      for (int t = limit - 1; t <= limit; ++t) {
        Frame();
        ASSERT_EQ(boss.phase, phase) << "ended in frame " << t << " of " << limit;
        ASSERT_EQ(boss.phaseTimer, t);
        ASSERT_EQ(boss.attackRunning, 1);
      }
      // Only the frame after the limit's own frame may end the attack.
      Frame();
      EXPECT_NE(boss.phase, phase) << "still running after " << limit;
      EXPECT_EQ(boss.attackRunning, 0);
    });
    EXPECT_EQ(LiveBoss(), nullptr) << "the fight ended";
    EXPECT_EQ(attacks, c.attacks);
    // Clears what the fight left behind before the next boss class runs.
    ClearField();
  }
}

// Every attack of every boss ended with 1, 0 and -1 life left: a card is
// captured only below 0 and times out at 0; a non-spell crashes at 0 too.
// Card 16 ends without the crash.
TEST_F(BossTimeLimitTest, EveryAttackSettlesByTheLifeLeftAtItsEnd) {
  // UseFakeSounds makes the Crash1 handle kEffectBase + se::kCrash1, which the recorder below
  // matches.
  constexpr int kEffectBase = 7000;
  UseFakeSounds(kEffectBase);
  g_config.se = 9;
  int crashes = 0;
  KitSetCallRecorder([&crashes](const KitCall& call) {
    // The comparison adds 1 for a matching call and 0 for any other.
    crashes += std::string_view(call.name) == "PlaySoundHandle" && call.handle == kEffectBase + se::kCrash1;
  });
  // Its destructor removes the recorder even when an ASSERT leaves the test early.
  struct StopRecording {
    ~StopRecording() { KitSetCallRecorder(nullptr); }
  } stopRecording;
  for (const FightCase& c : kFights) {
    SCOPED_TRACE(c.name);
    for (int life : {1, 0, -1}) {
      SCOPED_TRACE(testing::Message() << "life " << life);
      const int attacks = EachAttack(c, [&](Boss& boss) {
        const int phase = boss.phase;
        const int card = boss.spellId;
        boss.hp = life;
        // With life 1 or 0, the next frame passes the limit and times the attack out; with -1 the
        // attack ends on life instead.
        if (life >= 0) boss.phaseTimer = boss.timeLimit;  // the next frame is past the limit
        const int timedOut = g_gameStatus.stageCardsTimedOut;
        const int captured = g_gameStatus.stageCardsCaptured;
        // Reset for each attack, so only the sound of this attack's end is counted.
        crashes = 0;
        Frame();
        ASSERT_NE(boss.phase, phase) << "still running";
        // Non-spells crash at 0 or below and leave the card counters alone. Cards time out at 1
        // and 0, are captured at -1, and crash only when captured, except card 16.
        if (card == kNoCard) {
          EXPECT_EQ(crashes, life <= 0 ? 1 : 0);
          EXPECT_EQ(g_gameStatus.stageCardsTimedOut, timedOut);
          EXPECT_EQ(g_gameStatus.stageCardsCaptured, captured);
        } else {
          EXPECT_EQ(crashes, life < 0 && card != 16 ? 1 : 0) << "card " << card;
          EXPECT_EQ(g_gameStatus.stageCardsTimedOut - timedOut, life < 0 ? 0 : 1) << "card " << card;
          EXPECT_EQ(g_gameStatus.stageCardsCaptured - captured, life < 0 ? 1 : 0) << "card " << card;
        }
      });
      EXPECT_EQ(attacks, c.attacks);
      ClearField();
    }
  }
}

// A boss whose parts share its bar reads its life after folding in the
// parts' hits of the last frame: a part's single point that takes the bar
// from exactly 0 to below it ends the attack in that same Act.
TEST_F(BossTimeLimitTest, APartsHitThatTakesTheSharedBarBelowZeroEndsTheAttackAtOnce) {
  // Each row is a boss and an attack phase in which its parts share the boss's bar.
  struct Case {
    const char* name;
    Boss* (*make)(TaskPool*);
    int phase;  // an attack in which the parts stand
  };
  const Case cases[] = {
      {"Zarovek1 non-spell 1", [](TaskPool* p) -> Boss* { return new (p) Boss_Zarovek1(); }, 1},
      {"Zarovek2 non-spell", [](TaskPool* p) -> Boss* { return new (p) Boss_Zarovek2(); }, 3},
      {"Vessa1 card 15", [](TaskPool* p) -> Boss* { return new (p) Boss_Vessa1(); }, 29},
      {"Vessa1 card 16", [](TaskPool* p) -> Boss* { return new (p) Boss_Vessa1(); }, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(stage_->bossPool);
    // Each earlier attack is ended at once by setting -1 life. The run stops on the first frame
    // the target phase is running.
    ASSERT_TRUE(RunUntil([&c](Boss& b) {
      if (b.attackRunning && b.phase < c.phase) b.hp = -1;
      return b.phase == c.phase && b.attackRunning;
    }));
    Boss* boss = LiveBoss();
    // Exactly 0 must keep the attack running, which the next Frame() confirms.
    boss->hp = 0;
    Frame();
    ASSERT_EQ(boss->phase, c.phase) << "exactly 0";
    const auto parts = Live<HitBox>(stage_->hitBoxPool);
    ASSERT_FALSE(parts.empty());
    // One point of damage on the first live part; the next Frame() folds it into the bar, and -1
    // ends the attack in that same frame.
    parts.front()->damageThisFrame = 1;
    Frame();
    EXPECT_EQ(boss->hp, -1);
    EXPECT_EQ(boss->phase, c.phase + 1);
    ClearField();
  }
}

// ---- drops ----

TEST_F(BossTest, DropItemsZeroMakesNineItemsFromSixteenDraws) {
  // DropItems(0) makes one centre item on the boss, then eight around it with two draws each,
  // sixteen in all.
  Boss* boss = MakeBoss();
  boss->x = 180.0f;
  boss->y = 100.0f;
  SeedRandom(77);
  boss->DropItems(0);
  const auto items = Live<Item>(stage_->itemPool);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0]->kind, 0);
  EXPECT_EQ(items[0]->x, 180.0f);
  EXPECT_EQ(items[0]->y, 100.0f);
  // The same draws, in order: R then the distance, for each of eight items.
  SeedRandom(77);
  for (int n = 0; n < 8; ++n) {
    // Items 0 to 3 form ring 0 and items 4 to 7 ring 1. Ring 1 is turned a further 0.25 * pi, and
    // r spreads each item up to that much either way.
    const int ring = n / 4;
    const int i = n % 4;
    const float r = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
    const float a = static_cast<float>(i) * 1.570795f + 0.25f * 3.14159f * (r + static_cast<float>(ring));
    const float dist = static_cast<float>(RandomUpTo(48) + 10);
    const Item* item = items[1 + n];
    // At power 0, ring 0 gives kind 5 and ring 1 gives kind 4.
    EXPECT_EQ(item->kind, ring == 0 ? 5 : 4);
    // Exact equality holds only if the test repeats the drop code's arithmetic, hence f32::Mul
    // with the double sine.
    EXPECT_EQ(item->x, 180.0f + f32::Mul(dist, std::sin(static_cast<double>(a))));
    EXPECT_EQ(item->y, 100.0f + f32::Mul(dist, std::cos(static_cast<double>(a))));
  }
  // The replay uses RandomUpTo(100) for all sixteen draws, so the check relies on every draw
  // advancing the generator alike whatever its bound.
  const int next = RandomUpTo(1000000);
  SeedRandom(77);
  for (int n = 0; n < 16; ++n) RandomUpTo(100);
  EXPECT_EQ(RandomUpTo(1000000), next);
}

// The kind argument chooses the centre item: 0 gives kind 1 at full power, 1 gives 2, 2 gives 3,
// and 5 makes nothing. Kind 1 places its ring 30 to 54 pixels out.
TEST_F(BossTest, DropItemsByKindAndPowerAndTheDrawsOfAFullPool) {
  Boss* boss = MakeBoss();
  g_gameStatus.power = 256;
  boss->DropItems(0);
  auto items = Live<Item>(stage_->itemPool);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0]->kind, 1);
  for (int n = 1; n < 9; ++n) EXPECT_EQ(items[n]->kind, 5);
  DeleteAllTasks(stage_->itemPool);

  boss->DropItems(1);
  items = Live<Item>(stage_->itemPool);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0]->kind, 2);
  for (int n = 1; n < 9; ++n) {
    const float d = std::hypot(items[n]->x - boss->x, items[n]->y - boss->y);
    EXPECT_GE(d, 29.9f);
    EXPECT_LE(d, 54.1f);
  }
  DeleteAllTasks(stage_->itemPool);
  boss->DropItems(2);
  EXPECT_EQ(Live<Item>(stage_->itemPool)[0]->kind, 3);
  DeleteAllTasks(stage_->itemPool);

  boss->DropItems(5);
  EXPECT_EQ(stage_->itemPool->LiveCount(), 0);

  // Power items up to 255; at 256 the large and the small ones turn to points.
  for (const auto& [power, centre, small] : {std::tuple{255, 0, 4}, std::tuple{256, 1, 5}}) {
    g_gameStatus.power = power;
    boss->DropItems(0);
    items = Live<Item>(stage_->itemPool);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0]->kind, centre) << power;
    for (int n = 5; n < 9; ++n) EXPECT_EQ(items[n]->kind, small) << power;
    DeleteAllTasks(stage_->itemPool);
  }

  // A full pool makes no item but every draw.
  while (new (stage_->itemPool) Item(0, 0.0f, 0.0f) != nullptr) {
  }
  const int live = stage_->itemPool->LiveCount();
  SeedRandom(5);
  // With no free node, no item is made, yet the same sixteen draws are used, so later random
  // values do not depend on free pool space.
  boss->DropItems(0);
  EXPECT_EQ(stage_->itemPool->LiveCount(), live);
  const int next = RandomUpTo(1000000);
  SeedRandom(5);
  for (int n = 0; n < 16; ++n) RandomUpTo(100);
  EXPECT_EQ(RandomUpTo(1000000), next);
}

// Speed and angle are drawn for each of the six particles; the look only as
// an argument of a particle that gets its node.
TEST_F(BossTest, DeathEffectDrawsEachLookOnlyForAParticleItMakes) {
  // DeathEffect(3) makes six particles of kinds 30 to 32. For each it draws a speed, then an angle
  // around 3 + k radians, then a look that becomes p1.
  Boss* boss = MakeBoss(kBossTessaly2);
  boss->x = 150.0f;
  boss->y = 90.0f;
  static constexpr int kKind[6] = {30, 31, 32, 30, 32, 32};
  static constexpr float kSpeed[6] = {4.0f, 5.0f, 7.0f, 4.0f, 7.0f, 7.0f};
  static constexpr float kSpread[6] = {1.0f, 2.0f, 3.0f, 1.0f, 3.0f, 3.0f};
  SeedRandom(61);
  boss->DeathEffect(3);
  const auto debris = Live<Particle>(stage_->particlePool);
  ASSERT_EQ(debris.size(), 6u);
  SeedRandom(61);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const float rs = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
    const float s = kSpeed[k] + kSpread[k] * rs;
    const float ra = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
    const float theta = static_cast<float>(3 + k) + 0.2f * 3.14159f * ra;
    // The look is the third draw of each particle here, because every particle got a node.
    const int look = RandomUpTo(3);
    EXPECT_EQ(debris[k]->kind, kKind[k]);
    EXPECT_EQ(debris[k]->p1, look);
    EXPECT_EQ(debris[k]->vx, f32::Mul(s, std::sin(static_cast<double>(theta))));
    EXPECT_EQ(debris[k]->vy, f32::Mul(s, std::cos(static_cast<double>(theta))));
  }
  DeleteAllTasks(stage_->particlePool);

  while (stage_->particlePool->FreeCount() >= 2) new (stage_->particlePool) Particle(1, 0.0f, 0.0f, 0.0f, 0.0f);
  SeedRandom(62);
  boss->DeathEffect(3);
  const int next = RandomUpTo(1000000);
  SeedRandom(62);
  for (int n = 0; n < 12; ++n) RandomUpTo(100);
  // Twelve is two draws for each of six particles, with no look drawn.
  EXPECT_EQ(RandomUpTo(1000000), next) << "twelve draws with a full pool, not eighteen";
}

// ---- parts ----

TEST_F(BossTest, APartReachesItsBossByHandleAndEndsWithIt) {
  // A part keeps a handle to its boss, and Owner resolves it, giving null for a part made without
  // one. Deleting the boss deletes its own parts, leaves the others, and clears stage_->boss.
  Boss* boss = MakeBoss();
  TestPart* mine = new (stage_->hitBoxPool) TestPart(boss);
  TestPart* orphan = new (stage_->hitBoxPool) TestPart(nullptr);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->Owner(), boss);
  EXPECT_EQ(orphan->Owner(), nullptr);
  delete boss;
  EXPECT_EQ(stage_->boss, nullptr);
  const auto parts = Live<TestPart>(stage_->hitBoxPool);
  ASSERT_EQ(parts.size(), 1u) << "the boss's own part ended with it";
  EXPECT_EQ(parts[0], orphan);

  // A new boss in the same node is not the old owner.
  Boss* next = MakeBoss();
  // The handle is taken while its boss is live, so the checks below show it going stale.
  TestPart* part = new (stage_->hitBoxPool) TestPart(next);
  const TaskHandle old = part->OwnerHandle();
  delete next;
  // ResolveTask gives null for the old handle both before and after a new boss is made, so a
  // reused node does not revive it.
  EXPECT_EQ(ResolveTask<Boss>(stage_->bossPool, old), nullptr);
  MakeBoss();
  EXPECT_EQ(ResolveTask<Boss>(stage_->bossPool, old), nullptr);
}

// ShareLife lowers the bar by the larger of the boss's own damage and a part's damage, and keeps a
// snapshot of the bar before the part's excess. In frame 1 the own 30 takes 1000 to 970 (the
// snapshot), and the part's 50 sets the bar to 950. In frame 2 the excess of 20 is taken back from
// 970 and given again, so nothing is counted twice.
TEST_F(BossTest, TheSharedLifeBarFallsByTheLargestDamageAndCarriesAPartsExcess) {
  TestBoss* boss = MakeBoss();
  TestPart* left = new (stage_->hitBoxPool) TestPart(boss);
  // The null entry checks that ShareLife skips a missing part.
  const HitBox* right = nullptr;  // a part the pool had no node for
  boss->hp = 1000;
  std::int32_t snapshot = 1000;
  struct Frame {
    int own;       // the boss's own damage from the passes
    int part;      // the part's damage of the frame
    int hp;        // the bar after the correction
    int snapshot;
  };
  const Frame frames[] = {
      {30, 50, 950, 970},   // the part's 50, not 80
      {0, 0, 950, 950},     // the excess of 20 is taken back and given again
      {40, 10, 910, 910},   // own damage larger
      {0, 0, 910, 910},
  };
  for (const Frame& f : frames) {
    boss->hp -= f.own;
    left->damageThisFrame = f.part;
    // Called after the boss's own damage and the part's damage of the frame are in, as the frame
    // loop would call it.
    boss->ShareLife(snapshot, {left, right});
    EXPECT_EQ(boss->hp, f.hp);
    EXPECT_EQ(snapshot, f.snapshot);
  }
}

}  // namespace
