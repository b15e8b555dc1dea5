/*
 * Tests the stage hit routines: shot reach by enemy and shot kind, boss-part immunity, shot and
 * bomb damage with its score, kill rewards, item drops with their random draws, and enemy bullets
 * against the ship (hits, slow fields, grazes, EX gauge). Each test builds its targets in the
 * HitField scene through the Add helpers and calls the static routine directly. It then checks the
 * return value, the globals in g_gameStatus and the scene's pools and gauges. Table-driven tests
 * build and delete fresh tasks for each case, so one case's targets do not take pool slots from
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/numeric.h"
#include "hit_tests_fixture.h"
#include "stage/hit_tests.h"
#include "stage/information.h"
#include "stage/my_ship.h"
#include "stage/score.h"

namespace {


// ---------------------------------------------------------------------------
// Shot hits

TEST_F(HitField, ShotReachByKindAndRadius) {
  // expected is HitTestShot's result: 0 for a miss, 1 for a hit, 2 for a beam (shot kind 1) hit.
  struct Case {
    const char* name;
    int enemyKind;
    int shotKind;
    float dx, dy;  // shot relative to the enemy
    int expected;
  };
  // A hit needs the distance strictly below enemy radius plus shot reach: kind 0 reaches 24
  // against 101's 16, so 39.9 hits and 40 misses; 105 with kind 5 is 48 + 20 = 68 against
  // √(48²+48²) ≈ 67.88. The beam hits 55 to either side of radius 32 and anywhere up to 15 past
  // the shot's tip.
  const Case cases[] = {
      {"kind 0 just inside 16 + 24", 101, 0, 39.9f, 0.0f, 1},
      {"kind 0 at exactly 16 + 24", 101, 0, 40.0f, 0.0f, 0},
      {"kind 3 inside 32 + 13", 103, 3, 0.0f, 44.9f, 1},
      {"kind 4 at 32 + 13", 103, 4, 0.0f, 45.0f, 0},
      {"kind 5 inside 48 + 20 on a diagonal", 105, 5, 48.0f, 48.0f, 1},  // 67.88
      {"kind 6 beyond 16 + 20", 110, 6, 36.5f, 0.0f, 0},
      {"kind 7 never hits", 101, 7, 0.0f, 0.0f, 0},
      {"unknown enemy kind has radius 0", 999, 0, 23.9f, 0.0f, 1},
      {"beam 55 to the side of a radius 32", 103, 1, -55.0f, 200.0f, 2},
      {"beam 56 to the side of a radius 32", 103, 1, 56.0f, 200.0f, 0},
      {"beam 55 to the other side", 103, 1, 55.0f, 200.0f, 2},
      {"beam 56 to the other side", 103, 1, -56.0f, 200.0f, 0},
      {"beam: enemy 15 below the shot", 103, 1, 0.0f, -15.0f, 2},
      {"beam: enemy 16 below the shot", 103, 1, 0.0f, -16.0f, 0},
  };
  for (const Case& c : cases) {
    TargetEnemy* enemy = AddEnemy(100.0f, 200.0f, c.enemyKind);
    MyShot* shot = AddShot(100.0f + c.dx, 200.0f + c.dy, c.shotKind);
    EXPECT_EQ(Enemy::HitTestShot(enemy, shot), c.expected) << c.name;
    delete enemy;
    delete shot;
  }
}

TEST_F(HitField, ShotProofEnemiesAndTheFlashOfAHit) {
  // Age 37 is read later: the beam's flash starts at the enemy's age.
  TargetEnemy* enemy = AddEnemy(100.0f, 200.0f, 101);
  enemy->age = 37;
  MyShot* shot = AddShot(110.0f, 220.0f, 0);
  enemy->shotProof = 1;
  EXPECT_EQ(Enemy::HitTestShot(enemy, shot), 0);
  EXPECT_TRUE(ParticleKinds().empty());
  enemy->shotProof = 0;
  ASSERT_EQ(Enemy::HitTestShot(enemy, shot), 1);
  // The spark lies halfway between enemy and shot: ((100+110)/2, (200+220)/2) = (105, 210).
  Particle* spark = All<Particle>(scene_->particlePool).at(0);
  EXPECT_EQ(spark->kind, 17);
  EXPECT_FLOAT_EQ(spark->x, 105.0f);
  EXPECT_FLOAT_EQ(spark->y, 210.0f);
  // Deleted so the beam's flash is the only particle left for the .at(0) below.
  delete spark;

  // The beam's flash stands on the beam at the enemy's height, offset by the
  // enemy's side distance clamped to 24, and starts at the enemy's age.
  MyShot* beam = AddShot(130.0f, 400.0f, 1);
  ASSERT_EQ(Enemy::HitTestShot(enemy, beam), 2);
  Particle* flash = All<Particle>(scene_->particlePool).at(0);
  EXPECT_EQ(flash->kind, 18);
  EXPECT_FLOAT_EQ(flash->x, 130.0f);
  EXPECT_FLOAT_EQ(flash->y, 200.0f);
  EXPECT_EQ(flash->age, 37);
  // Enemy x minus beam x is 100 − 130 = −30, clamped to −24.
  EXPECT_EQ(flash->p1, -24);
}

TEST_F(HitField, BossPartsAreImmuneInTheirBombingPhasesAndWhenIntangible) {
  struct Case {
    const char* name;
    int partKind;
    int ownerPhase;
    bool bombing;
    bool intangible;
    int expected;
  };
  // Immunity needs the ship to be bombing and a matching phase: kinds 1 and 2 in phases 18 and 32
  // (not 17), kind 5 in 32; kind 6 in phase 18 is still hit. Intangible alone makes a miss.
  const Case cases[] = {
      {"hand, phase 18, bombing", 1, 18, true, false, 0},
      {"hand, phase 32, bombing", 2, 32, true, false, 0},
      {"hand, phase 18, not bombing", 1, 18, false, false, 1},
      {"hand, phase 17, bombing", 2, 17, true, false, 1},
      {"sister, phase 32, bombing", 5, 32, true, false, 0},
      {"sister, phase 18, bombing", 6, 18, true, false, 1},
      {"intangible", 5, 0, false, true, 0},
  };
  for (const Case& c : cases) {
    // Set for each case because the bombing immunity reads the ship's state.
    scene_->ship->state = c.bombing ? ShipState::Bombing : ShipState::Normal;
    TargetPart* part = AddPart(100.0f, 100.0f, c.partKind);
    part->ownerPhase = c.ownerPhase;
    part->intangible = c.intangible ? 1 : 0;
    // 80 away: inside 72 + 24 and 64 + 24 for a kind 0 shot.
    MyShot* shot = AddShot(100.0f, 180.0f, 0);
    EXPECT_EQ(HitBox::HitTestShot(part, shot), c.expected) << c.name;
    delete part;
    delete shot;
  }
}

// ---------------------------------------------------------------------------
// Damage

TEST_F(HitField, ShotDamageAgainstEnemiesAndBossParts) {
  struct Case {
    int shotKind, age, power, difficulty;
    int enemyDamage;  // HP taken from the enemy (never negative)
    int score;
    int partDamage;   // the part's damage of the frame (may be negative)
  };
  // Enemies score 100 for each full 10 of damage (30 → 300, 28 → 200, 9 → 0) and never lose HP to
  // negative damage. For kind 6 the enemy's damage is scaled by difficulty (24 → 19, 9, 4, 2 for
  // difficulties 1 to 4), while the part keeps the unscaled value.
  const Case cases[] = {
      {0, 0, 256, 0, 30, 300, 30},
      {0, 8, 256, 0, 28, 200, 28},
      {0, 3, 100, 2, 22, 200, 22},   // 18 + 5 - 0.75
      {0, 80, 0, 0, 0, 0, -2},       // 18 - 20: no HP, no score
      {0, 33, 0, 0, 9, 0, 9},        // 18 - 8.25: below 10 scores nothing
      {0, 32, 0, 0, 10, 100, 10},    // 18 - 8: points start at 10
      {0, 28, 0, 0, 11, 100, 11},
      {0, 1, 256, 0, 29, 200, 29},   // 18 + trunc(12.8) - 0.25: the power bonus is truncated on its own
      {1, 100, 256, 4, 19, 100, 19},  // 12 + 7, no age term
      {3, 5, 256, 0, 67, 600, 67},   // 40 + 28 - 0.5
      {4, 10, 200, 0, 31, 300, 31},  // 26 + 7 - 1.2
      {5, 10, 50, 0, 84, 800, 84},   // 80 + 7 - 3
      {6, 0, 0, 0, 24, 200, 24},
      {6, 0, 0, 1, 19, 100, 24},
      {6, 0, 0, 2, 9, 0, 24},
      {6, 0, 0, 3, 4, 0, 24},
      {6, 0, 0, 4, 2, 0, 24},
      {6, 20, 256, 1, 28, 200, 35},  // 24 + 15 - 3.6 = 35, then 0.8
      {6, 200, 0, 1, 0, 0, -12},     // negative stays negative through the scaling
      // The scaling takes the truncated v: trunc(23.82) = 23, 0.8 * 23 = 18.4
      // (19 from 0.8 * 23.82); trunc(22.56) = 22, 0.4 * 22 = 8.8 (9 from 9.02).
      {6, 1, 0, 1, 18, 100, 23},
      {6, 8, 0, 2, 8, 0, 22},
      {7, 0, 256, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.shotKind << " age " << c.age << " power " << c.power
                                    << " difficulty " << c.difficulty);
    g_gameStatus.power = c.power;
    g_gameStatus.difficulty = static_cast<std::uint16_t>(c.difficulty);
    // Reset every case because Score() and StageScore() are compared as totals, not differences.
    g_gameStatus.scoreLow = g_gameStatus.stageScoreLow = 0;
    TargetEnemy* enemy = AddEnemy(0.0f, 0.0f, 101, 1000);
    // false: 1000 HP never runs out in these rows.
    EXPECT_FALSE(Enemy::TakeShotDamage(enemy, c.shotKind, c.age));
    EXPECT_EQ(1000 - enemy->hp, c.enemyDamage);
    EXPECT_EQ(Score(), c.score);
    EXPECT_EQ(StageScore(), c.score);

    TargetPart* part = AddPart(0.0f, 0.0f, 1, 1000);
    // Preset to 5 so the check shows the call adds to the frame's damage rather than replacing it.
    part->damageThisFrame = 5;
    EXPECT_FALSE(HitBox::TakeShotDamage(part, c.shotKind, c.age));
    EXPECT_EQ(part->damageThisFrame - 5, c.partDamage);
    // The part's HP falls by the damage only when it is positive; a negative frame damage leaves
    // HP alone.
    EXPECT_EQ(1000 - part->hp, std::max(c.partDamage, 0));
    EXPECT_EQ(Score(), c.score) << "parts score nothing";
    delete enemy;
    delete part;
  }
}

TEST_F(HitField, ShotDamageReportsTheKill) {
  // 30 HP: kind 0 at age 8 and full power takes 28 (as in the table), leaving 2; kind 4 then takes
  // 34 and reports the kill.
  TargetEnemy* enemy = AddEnemy(0.0f, 0.0f, 101, 30);
  g_gameStatus.power = 256;
  EXPECT_FALSE(Enemy::TakeShotDamage(enemy, 0, 8));
  EXPECT_EQ(enemy->hp, 2);
  EXPECT_FALSE(Enemy::TakeShotDamage(enemy, 0, 400)) << "an old shot's negative damage heals nothing";
  EXPECT_EQ(enemy->hp, 2);
  EXPECT_TRUE(Enemy::TakeShotDamage(enemy, 4, 0));
  EXPECT_EQ(enemy->hp, -32);  // 26 + 8 at full power
}

TEST_F(HitField, BombsAgainstEnemies) {
  struct Case {
    const char* name;
    int type, age, duration;
    float ex, ey;  // enemy; the bomb stands at (100, 300)
    bool shotProof;
    int hpBefore, hpAfter;
    bool destroyed;
    int score;
  };
  // Bomb damage scores 100 per point (55 → 5500, 9 → 900), except type 0, which scores nothing. An
  // enemy level with the bomb (ey = 300) is left alone by types 0 and 1. Type 2 falls off from 18
  // at the centre to 0 at 192: at 56, 18·136/192 = 12.75 → 12. Type 5 inside its ring reports
  // destroyed, even shot-proof, without touching HP; type 4 does nothing.
  const Case cases[] = {
      {"type 0 above the parabola", 0, 1, 100, 150.0f, 260.0f, false, 20, 10, false, 0},  // 300 - 35 = 265
      {"type 0 below the parabola", 0, 1, 100, 150.0f, 270.0f, false, 20, 20, false, 0},
      {"type 0 kills", 0, 1, 100, 100.0f, 200.0f, false, 10, 0, true, 0},
      {"type 0 level with the bomb", 0, 1, 100, 100.0f, 300.0f, false, 20, 20, false, 0},
      {"type 0 a pixel above the bomb", 0, 1, 100, 100.0f, 299.0f, false, 20, 10, false, 0},
      {"type 1 young", 1, 35, 100, 100.0f, 200.0f, false, 100, 100, false, 0},
      {"type 1 straight above", 1, 36, 100, 110.0f, 200.0f, false, 100, 45, false, 5500},  // 70-5-10
      {"type 1 far to the side: negative", 1, 36, 100, 260.0f, 290.0f, false, 100, 100, false, 0},
      // 70 - trunc(0.5 * |dx|) - trunc(0.5): points from a damage of 0 on.
      {"type 1 damage -1", 1, 36, 100, 242.0f, 295.0f, false, 100, 100, false, 0},
      {"type 1 damage 0", 1, 36, 100, 240.0f, 295.0f, false, 100, 100, false, 0},
      {"type 1 damage 1", 1, 36, 100, 238.0f, 295.0f, false, 100, 99, false, 100},
      {"type 1 level with the bomb", 1, 36, 100, 100.0f, 300.0f, false, 100, 100, false, 0},
      {"type 1 a pixel above the bomb", 1, 36, 100, 100.0f, 299.0f, false, 100, 30, false, 7000},
      // 70 - trunc(0.5) - trunc(0.7): each term on its own. Truncating their
      // sum (1.2) gives 69, truncating the whole 68.8 gives 68.
      {"type 1 each term truncated", 1, 36, 100, 101.0f, 293.0f, false, 100, 30, false, 7000},
      {"type 2 at 96 of 192", 2, 1, 100, 100.0f, 204.0f, false, 100, 91, false, 900},
      {"type 2 at the centre caps at 18", 2, 1, 100, 100.0f, 300.0f, false, 18, 0, true, 1800},
      {"type 2 at 56 truncates 12.75", 2, 1, 100, 100.0f, 244.0f, false, 100, 88, false, 1200},
      {"type 3 at 20 of 160 caps at 12", 3, 1, 100, 100.0f, 280.0f, false, 100, 88, false, 1200},
      {"type 3 at 96 of 160", 3, 1, 100, 100.0f, 204.0f, false, 100, 94, false, 600},
      {"type 3 at 56 truncates 9.75", 3, 1, 100, 100.0f, 244.0f, false, 100, 91, false, 900},
      {"shot-proof ignores type 2", 2, 1, 100, 100.0f, 300.0f, true, 5, 5, false, 0},
      {"type 5 inside its ring (64)", 5, 10, 100, 100.0f, 237.0f, true, 5, 5, true, 0},
      {"type 5 at its ring", 5, 10, 100, 100.0f, 236.0f, false, 5, 5, false, 0},
      {"type 4 does nothing to enemies", 4, 10, 100, 100.0f, 300.0f, false, 5, 5, false, 0},
  };
  for (const Case& c : cases) {
    // Score reset for each case; the bomb always stands at (100, 300) and only the enemy moves.
    g_gameStatus.scoreLow = 0;
    TargetEnemy* enemy = AddEnemy(c.ex, c.ey, 101, c.hpBefore);
    enemy->shotProof = c.shotProof ? 1 : 0;
    MyBomb* bomb = AddBomb(100.0f, 300.0f, c.type, c.age, c.duration);
    // HitTestBomb returns whether the enemy was destroyed, e.g. type 0 takes 10 HP to 0.
    EXPECT_EQ(Enemy::HitTestBomb(bomb, enemy), c.destroyed) << c.name;
    EXPECT_EQ(enemy->hp, c.hpAfter) << c.name;
    EXPECT_EQ(Score(), c.score) << c.name;
    delete enemy;
    delete bomb;
  }
}

// ---------------------------------------------------------------------------
// Kills

TEST_F(HitField, KillRowsSoundScoreDropsAndParticles) {
  struct Case {
    int kind;
    int sound;
    int score;
    int items;
    std::vector<int> particles;
  };
  // Each row gives the kill's single sound, the score added to both game and stage totals, the
  // items created and the particle kinds in creation order.
  const std::vector<Case> cases = {
      {101, se::kCrash1, 2000, 1, {7, 8, 9}},  // drop counter 0: a small item
      {103, se::kCrash2, 30000, 2, {13}},
      {105, se::kCrash1, 100000, 5, {47}},
      {109, se::kCrash1, 15000, 2, {1, 2, 3}},
      {211, se::kCrash5, 300000, 9, {50}},
      {305, se::kCrash1, 25000, 5, {1, 2, 3}},
      {307, se::kCrash1, 20000, 4, {4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_gameStatus.scoreLow = g_gameStatus.stageScoreLow = 0;
    g_gameStatus.dropCounter = 0;
    // Pools cleared and the drop counter reset so the counts and the single-item choice belong to
    // this kill alone.
    DeleteAllTasks(scene_->itemPool);
    DeleteAllTasks(scene_->particlePool);
    TargetEnemy* enemy = AddEnemy(100.0f, 100.0f, c.kind);
    enemy->age = 12;
    KitCallLog log;
    Enemy::Kill(enemy, false);
    EXPECT_EQ(PlayedSounds(log), std::vector<int>{c.sound});
    EXPECT_EQ(Score(), c.score);
    EXPECT_EQ(StageScore(), c.score);
    EXPECT_EQ(Count<Item>(scene_->itemPool), c.items);
    EXPECT_EQ(ParticleKinds(), c.particles);
    delete enemy;
  }
  // Seven loud kills, one per row, each counted once in both totals.
  EXPECT_EQ(g_gameStatus.stageKills, 7);
  EXPECT_EQ(g_gameStatus.gameKills, 7);
}

TEST_F(HitField, SilentKillsAndKindsWithoutARow) {
  TargetEnemy* enemy = AddEnemy(100.0f, 100.0f, 109);
  KitCallLog log;
  // A silent kill plays nothing, scores nothing, drops nothing and counts no kill, but still makes
  // the row's particles.
  Enemy::Kill(enemy, true);
  EXPECT_TRUE(PlayedSounds(log).empty());
  EXPECT_EQ(Score(), 0);
  EXPECT_EQ(Count<Item>(scene_->itemPool), 0);
  EXPECT_EQ(ParticleKinds(), (std::vector<int>{1, 2, 3})) << "the particles always come";
  EXPECT_EQ(g_gameStatus.stageKills, 0);
  EXPECT_EQ(g_gameStatus.gameKills, 0);

  DeleteAllTasks(scene_->particlePool);
  // A kind with no row still counts as a kill but makes no sound and no particles.
  enemy->kind = 4242;
  Enemy::Kill(enemy, false);
  EXPECT_EQ(g_gameStatus.stageKills, 1);
  EXPECT_TRUE(PlayedSounds(log).empty());
  EXPECT_TRUE(ParticleKinds().empty());
}

TEST_F(HitField, BirdsDropOnEveryFourthKillOfTheStage) {
  std::vector<int> dropsAtKill;
  for (int kill = 1; kill <= 8; ++kill) {
    TargetEnemy* bird = AddEnemy(100.0f, 100.0f, 110);
    const int before = g_gameStatus.dropCounter;
    Enemy::Kill(bird, false);
    // dropCounter moves only when a drop runs, so changes at kills 1 and 5 mark drops on every
    // fourth bird, starting with the first.
    if (g_gameStatus.dropCounter != before) dropsAtKill.push_back(kill);
    delete bird;
  }
  EXPECT_EQ(dropsAtKill, (std::vector<int>{1, 5}));
}

// ---------------------------------------------------------------------------
// Drops

TEST_F(HitField, DropCounterChoosesTheSingleItem) {
  struct Case {
    int counter, power;
    int kind;  // -1: nothing
  };
  // Counters 23 and 55 give a big item, 1 and 3 a small power item, 2 a small point item, 4
  // nothing. Full power (256, not 255) turns power items into point items.
  const Case cases[] = {
      {23, 0, item_kind::BigPower},   {23, 256, item_kind::BigPoint}, {55, 0, item_kind::BigPower},
      {1, 0, item_kind::SmallPower},  {1, 256, item_kind::SmallPoint}, {2, 0, item_kind::SmallPoint},
      {3, 0, item_kind::SmallPower},  {4, 0, -1},                      {0, 0, item_kind::SmallPower},
      {23, 255, item_kind::BigPower}, {1, 255, item_kind::SmallPower},  // full power is 256
  };
  TargetEnemy* enemy = AddEnemy(50.0f, 60.0f, 101);
  for (const Case& c : cases) {
    DeleteAllTasks(scene_->itemPool);
    g_gameStatus.dropCounter = c.counter;
    g_gameStatus.power = c.power;
    Enemy::DropItems(enemy, 0);
    // The counter grows by one on every call, also when nothing drops.
    EXPECT_EQ(g_gameStatus.dropCounter, c.counter + 1);
    const std::vector<Item*> items = All<Item>(scene_->itemPool);
    if (c.kind < 0) {
      EXPECT_TRUE(items.empty()) << c.counter;
    } else {
      ASSERT_EQ(items.size(), 1u) << c.counter;
      EXPECT_EQ(items[0]->kind, c.kind) << c.counter;
      EXPECT_EQ(items[0]->x, 50.0f);
    }
  }
}

TEST_F(HitField, ScatteredItemsLieAroundTheEnemyFromTheDrawsInOrder) {
  TargetEnemy* enemy = AddEnemy(100.0f, 200.0f, 104);
  SeedRandom(99);
  // The draws DropItems makes, in its order: one for the angle, then one radius per item.
  const int uDraw = RandomUpTo(100);
  const int r0 = RandomUpTo(24);
  const int r1 = RandomUpTo(24);
  // Reseeded so DropItems meets the same three numbers.
  SeedRandom(99);
  Enemy::DropItems(enemy, 1);
  const std::vector<Item*> items = All<Item>(scene_->itemPool);
  ASSERT_EQ(items.size(), 2u);
  const double u = (uDraw - 50) / 50.0;
  const int radii[2] = {4 + r0, 4 + r1};
  for (int k = 0; k < 2; ++k) {
    // The two items lie opposite each other: uDraw 75 gives u = 0.5, angles π/4 and π/4 + π.
    const double angle = 3.14159 * k + u * 3.14159 / 2;
    EXPECT_EQ(items[k]->kind, item_kind::SmallPower);
    EXPECT_NEAR(items[k]->x, 100.0 + radii[k] * std::sin(angle), 1e-3) << k;
    EXPECT_NEAR(items[k]->y, 200.0 + radii[k] * std::cos(angle), 1e-3) << k;
  }
}

TEST_F(HitField, DropsDrawTheSameNumbersWhenTheItemPoolIsFull) {
  struct Case {
    int code;
    int draws;
    int items;
  };
  // Draws and items per code: codes 0, 11 and 14 make one item with no draws, 1 and 2 make two
  // items from three draws, 3 and 4 five from five, 10 nine from nine, 7 nothing.
  const Case cases[] = {{0, 0, 1}, {1, 3, 2}, {2, 3, 2}, {3, 5, 5}, {4, 5, 5}, {10, 9, 9}, {11, 0, 1}, {14, 0, 1}, {7, 0, 0}};
  TargetEnemy* enemy = AddEnemy(100.0f, 200.0f, 101);
  for (const Case& c : cases) {
    DeleteAllTasks(scene_->itemPool);
    const int created = g_gameStatus.stageItemsCreated;
    g_gameStatus.dropCounter = 0;
    EXPECT_EQ(DrawsDuring([&] { Enemy::DropItems(enemy, c.code); }), c.draws) << "code " << c.code;
    EXPECT_EQ(g_gameStatus.stageItemsCreated - created, c.items) << "code " << c.code;
  }
  // With the item pool filled, the same codes must make the same draws and create nothing, so the
  // random sequence does not depend on room in the pool.
  Fill(scene_->itemPool, [&] { return new (scene_->itemPool) Item(0, 0.0f, 0.0f) != nullptr; });
  for (const Case& c : cases) {
    const int created = g_gameStatus.stageItemsCreated;
    g_gameStatus.dropCounter = 5;
    EXPECT_EQ(DrawsDuring([&] { Enemy::DropItems(enemy, c.code); }), c.draws) << "full pool, code " << c.code;
    EXPECT_EQ(g_gameStatus.stageItemsCreated, created) << "full pool, code " << c.code;
    if (c.code == 0) {
      EXPECT_EQ(g_gameStatus.dropCounter, 6) << "the counter grows without an item";
    }
  }
}

// ---------------------------------------------------------------------------
// Bullets against the ship

TEST_F(HitField, BulletHitsByGraphicRadius) {
  struct Case {
    const char* name;
    int graphic;
    int pattern;
    float distance;
    bool hit;
  };
  // A bullet hits strictly inside its radius plus 3: 3.5 for 0.5, 15.5 for 12.5, 35 for 32; an
  // unlisted graphic counts as radius 0, so 2.9 hits.
  const Case cases[] = {
      {"radius 0.5 inside 3.5", 101, 41, 3.4f, true},
      {"radius 0.5 at 3.5", 101, 41, 3.5f, false},
      {"radius 12.5 inside 15.5", 501, 41, 15.4f, true},
      {"radius 32 inside 35", 700, 41, 34.9f, true},
      {"unlisted kind: radius 0", 150, 41, 2.9f, true},
      {"harmless kind 900", 900, 41, 0.0f, false},
      {"harmless kind 902", 902, 41, 0.0f, false},
      {"pattern 40 never hits", 101, 40, 0.0f, false},
  };
  MyShip* ship = scene_->ship;
  for (const Case& c : cases) {
    // Zero velocity so no graze is counted; grazes need a speed above 1.
    EShot* bullet = AddBullet(ship->x + c.distance, ship->y, c.graphic, 0.0f, 0.0f, c.pattern);
    EXPECT_EQ(HitTestPlayerEShot(bullet, ship), c.hit) << c.name;
    delete bullet;
  }
  EShot* bullet = AddBullet(ship->x, ship->y, 101);
  EXPECT_FALSE(HitTestPlayerEShot(nullptr, ship));
  // In each of these states a bullet on the ship passes harmlessly.
  for (ShipState state : {ShipState::Bombing, ShipState::Respawning, ShipState::Dying, ShipState::AfterBomb}) {
    ship->state = state;
    EXPECT_FALSE(HitTestPlayerEShot(bullet, ship)) << static_cast<int>(state);
  }
}

TEST_F(HitField, SlowFieldsTakeTheStrongestAndNeverHit) {
  MyShip* ship = scene_->ship;
  // g is the distance less 3: field 1000 reaches 48, so 0.8·(24/48)² + 0.2 = 0.4.
  EShot* near = AddBullet(ship->x + 27.0f, ship->y, 1000);  // g = 24
  EXPECT_FALSE(HitTestPlayerEShot(near, ship));
  EXPECT_EQ(ship->speedFactor, 0.4f);
  // 39 − 3 = 36 is exactly field 1002's reach, so the factor stays 0.4.
  EShot* weaker = AddBullet(ship->x, ship->y + 39.0f, 1002);  // g = 36: outside its 36
  EXPECT_FALSE(HitTestPlayerEShot(weaker, ship));
  EXPECT_EQ(ship->speedFactor, 0.4f);
  // At the centre only the floor is left: 0.9·0 + 0.1.
  EShot* centre = AddBullet(ship->x, ship->y + 3.0f, 1001);  // g = 0: 0.1
  EXPECT_FALSE(HitTestPlayerEShot(centre, ship));
  EXPECT_EQ(ship->speedFactor, 0.1f);
  EShot* inside = AddBullet(ship->x, ship->y - 1.0f, 1002);  // g < 0 is still only slowing
  EXPECT_FALSE(HitTestPlayerEShot(inside, ship));
  EXPECT_EQ(g_gameStatus.stageGrazes, 0);
}

// Each field slows only strictly inside its reach, by depth·(q·q) + floor:
// at 11.75, 16 and 16 the order (depth·q)·q would round another way.
TEST_F(HitField, EachSlowFieldEndsAtItsReach) {
  struct Case {
    int graphic;
    float g;
    float depth, reach, floor;  // the field's factor inside: depth·(g/reach)² + floor
    bool slows;
  };
  const Case cases[] = {
      {1000, 47.75f, 0.8f, 48.0f, 0.2f, true},  {1000, 48.0f, 0.8f, 48.0f, 0.2f, false},
      {1000, 48.25f, 0.8f, 48.0f, 0.2f, false}, {1001, 71.5f, 0.9f, 72.0f, 0.1f, true},
      {1001, 72.0f, 0.9f, 72.0f, 0.1f, false},  {1001, 72.25f, 0.9f, 72.0f, 0.1f, false},
      {1002, 35.75f, 0.7f, 36.0f, 0.3f, true},  {1002, 36.0f, 0.7f, 36.0f, 0.3f, false},
      {1002, 36.25f, 0.7f, 36.0f, 0.3f, false}, {1000, 11.75f, 0.8f, 48.0f, 0.2f, true},
      {1001, 16.0f, 0.9f, 72.0f, 0.1f, true},   {1002, 16.0f, 0.7f, 36.0f, 0.3f, true},
  };
  MyShip* ship = scene_->ship;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "graphic " << c.graphic << " g " << c.g);
    ship->speedFactor = 1.0f;
    // The extra 3 makes g equal c.g for a radius 0 graphic.
    EShot* field = AddBullet(ship->x + c.g + 3.0f, ship->y, c.graphic);  // radius 0
    EXPECT_FALSE(HitTestPlayerEShot(field, ship));
    const float q = c.g / c.reach;
    // Compared exactly, so the expected value uses the same order of operations as the cases.
    EXPECT_EQ(ship->speedFactor, c.slows ? c.depth * (q * q) + c.floor : 1.0f);
    EXPECT_EQ(g_gameStatus.stageGrazes, 0);
    delete field;
  }
}

TEST_F(HitField, GrazeOnceForMovingBulletsWithItsReward) {
  MyShip* ship = scene_->ship;
  scene_->exGauge = 0;
  scene_->grazePulse = 0;
  g_gameStatus.difficulty = 1;
  // 99,999,000 plus the 2000 graze points carries into the high part: 100,001,000.
  g_gameStatus.scoreLow = 99999000;
  // Graphic 101 has radius 0.5, so g = 20 − 3.5 = 16.5.
  EShot* bullet = AddBullet(ship->x + 20.0f, ship->y, 101);  // g = 16.5
  KitCallLog log;
  EXPECT_FALSE(HitTestPlayerEShot(bullet, ship));
  // A second test of the same bullet does not graze again; its grazed flag stays 1.
  EXPECT_FALSE(HitTestPlayerEShot(bullet, ship));
  EXPECT_EQ(bullet->grazed, 1);
  EXPECT_EQ(g_gameStatus.stageGrazes, 1);
  EXPECT_EQ(g_gameStatus.gameGrazes, 1);
  EXPECT_EQ(Score(), 100001000) << "2000 points carried into the high part";
  EXPECT_EQ(StageScore(), 0) << "grazes are not stage score";
  EXPECT_EQ(scene_->grazePulse, 30);
  EXPECT_EQ(scene_->exGauge, 1500);
  EXPECT_EQ(PlayedSounds(log), std::vector<int>{se::kGraze});
  EXPECT_EQ(ParticleKinds(), (std::vector<int>{19, 20}));

  struct Case {
    const char* name;
    int character;
    float distance;
    float vx, vy;
    int pattern;
    bool grazes;
  };
  // Character 0 grazes only below g = 25 and character 1 below 20. Speed must exceed 1, and
  // pattern 3 never grazes.
  const Case cases[] = {
      {"Sabel at g = 19.5", 1, 23.0f, 0.0f, 2.0f, 41, true},
      {"Sabel at g = 20", 1, 23.5f, 0.0f, 2.0f, 41, false},
      {"Sabel at g = 20.5", 1, 24.0f, 0.0f, 2.0f, 41, false},
      {"Kestra at g = 24.5", 0, 28.0f, 0.0f, 2.0f, 41, true},
      {"Kestra at g = 25", 0, 28.5f, 0.0f, 2.0f, 41, false},
      {"Kestra at g = 25.5", 0, 29.0f, 0.0f, 2.0f, 41, false},
      {"speed exactly 1", 0, 10.0f, 0.0f, 1.0f, 41, false},
      {"speed just above 1", 0, 10.0f, 0.0f, 1.01f, 41, true},
      {"standing", 0, 10.0f, 0.0f, 0.0f, 41, false},
      {"pattern 3", 0, 10.0f, 0.0f, 2.0f, 3, false},
  };
  for (const Case& c : cases) {
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    const int before = g_gameStatus.stageGrazes;
    // Placed above the ship, so g = distance − 3.5 for graphic 101.
    EShot* b = AddBullet(ship->x, ship->y - c.distance, 101, c.vx, c.vy, c.pattern);
    EXPECT_FALSE(HitTestPlayerEShot(b, ship));
    EXPECT_EQ(g_gameStatus.stageGrazes - before, c.grazes ? 1 : 0) << c.name;
    delete b;
  }
  // The pulse jumps to 30 and climbs by one from there.
  for (const auto& [before, after] : {std::pair{28, 30}, std::pair{29, 30}, std::pair{30, 31}}) {
    scene_->grazePulse = before;
    EShot* b = AddBullet(ship->x, ship->y - 10.0f, 101);
    EXPECT_FALSE(HitTestPlayerEShot(b, ship));
    EXPECT_EQ(scene_->grazePulse, after) << before;
    delete b;
  }
}

TEST_F(HitField, GrazesFillingTheExGauge) {
  MyShip* ship = scene_->ship;
  g_gameStatus.difficulty = 0;
  // 9000 plus one graze at difficulty 0 reaches kExGaugeMax, and the first fill posts one
  // Information notice.
  scene_->exGauge = 9000;
  EShot* first = AddBullet(ship->x + 10.0f, ship->y, 101);
  HitTestPlayerEShot(first, ship);
  EXPECT_EQ(scene_->exGauge, kExGaugeMax);
  EXPECT_EQ(Count<Information>(scene_->informationPool), 1);

  EShot* second = AddBullet(ship->x - 10.0f, ship->y, 101);
  HitTestPlayerEShot(second, ship);
  EXPECT_EQ(scene_->exGauge, kExGaugeMax);
  EXPECT_EQ(Count<Information>(scene_->informationPool), 1) << "a full gauge shows no second notice";

  // A gauge at kExGaugeSpent takes no graze reward.
  scene_->exGauge = kExGaugeSpent;
  EShot* third = AddBullet(ship->x, ship->y - 10.0f, 101);
  HitTestPlayerEShot(third, ship);
  EXPECT_EQ(scene_->exGauge, kExGaugeSpent) << "a spent gauge takes nothing";
}

}  // namespace
