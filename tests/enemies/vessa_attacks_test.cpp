/*
 * Checks each of Boss_Vessa1's attack routines on its own: the test sets the phase timer and age,
 * calls the routine once through a member pointer, and compares the bullets, lasers and enemies it
 * adds with values rebuilt from the same formulas. The fixture fixes the boss at (180, 100) and
 * the companion at (150, 80), so bullets at x 150 come from the companion and bullets at x 180
 * from the boss. Cases clear their pools first, because Call returns only the bullets listed after
 * those already live. Filled pools together with DrawsSince show how many random draws an attack
 * spends when it has no room.
 */
#include <map>
#include <vector>

#include "boss_fixture.h"
#include "common/exact.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "frame/angles.h"
#include "frame/numeric.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/score.h"

namespace {

using qmtest::MovesAt;

// Vessa standing still with her companion beside her, and the laser pool her
// laser card needs. Each test calls one attack routine at chosen timers and
// reads what it made.
class VessaAttackTest : public BossFixture {
 protected:
  // The boss is built by placement in the stage's boss pool, and the fixed positions make every
  // aimed angle and spawn point below reproducible.
  void SetUp() override {
    BossFixture::SetUp();
    boss_ = new (stage_->bossPool) Boss_Vessa1();
    boss_->x = 180.0f;
    boss_->y = 100.0f;
    boss_->companion.x = 150.0f;
    boss_->companion.y = 80.0f;
  }
  void SetDifficulty(int d) { g_gameStatus.difficulty = static_cast<std::uint16_t>(d); }
  // Call relies on newly made bullets coming after the ones already live in this listing.
  std::vector<EShot*> Bullets() const { return Live<EShot>(stage_->eshotPool); }
  int BulletCount() const { return stage_->eshotPool->LiveCount(); }
  // Stops once fewer than two nodes are free, and the tests treat that state as leaving an attack
  // no room for its bullets.
  void FillBullets() {
    while (stage_->eshotPool->FreeCount() >= 2) CreateEShot(EShotParam::Make(0, 0, 0, 0, 101, 0));
  }
  // Same for the enemy pool, filled with Vess1S3Shot so that a later shooter spawn finds no node.
  void FillEnemies() {
    while (stage_->enemyPool->FreeCount() >= 2) new (stage_->enemyPool) Vess1S3Shot(0.0f, 0.0f);
  }
  // Bullets made by one call of `attack` at this phase timer and age.
  std::vector<EShot*> Call(void (Boss_Vessa1::*attack)(), int t, int age) {
    // Counted before the call so the slice below keeps only this call's bullets.
    const int before = BulletCount();
    // Both timers are set because the routines key some events to phaseTimer and others to age.
    boss_->phaseTimer = t;
    boss_->age = age;
    (boss_->*attack)();
    const auto all = Bullets();
    return {all.begin() + before, all.end()};
  }
  // How far the generator has moved since `seed`.
  static int DrawsSince(std::uint32_t seed) {
    // Takes the generator's next value, reseeds, and replays until that value comes up again, so
    // the index found is the number of draws spent since seeding. For example, six draws since
    // seed 12 put the next value at index 6. It returns -1 past 2000 draws and moves the generator
    // itself, so it has to run after everything that draws.
    const int next = RandomUpTo(1000000);
    SeedRandom(seed);
    for (int n = 0; n < 2000; ++n)
      if (RandomUpTo(1000000) == next) return n;
    return -1;
  }

  Boss_Vessa1* boss_ = nullptr;
};

// Single throws use pattern 29 toward a point beside the ship, on alternating sides, with an
// offset that shrinks on each throw. After them a pattern-30 pair straddles the aim line from the
// companion. At d = 0 the second throw comes 100 frames after the first, and at d = 4 it comes 76
// frames after.
TEST_F(VessaAttackTest, RevolverBurstsThrowTwoSinglesAndAPairEachCycle) {
  const float cx = 150.0f, cy = 80.0f;
  const float ax = 180.0f, ay = 400.0f;  // the ship
  struct Throw {
    int t, pattern;
    float f0;
  };
  const struct {
    int d;
    std::vector<Throw> throws;
  } cases[] = {
      {0,
       {{8, 29, Atan2f(ax + 360.0f - cx, ay - cy)},
        {108, 29, Atan2f(ax - (360.0f - 1.0f * (1.4f * 0.0f + 12.0f)) - cx, ay - cy)},  // the offset shrinks by 12
        {308, 30, AngleToPlayer(cx, cy) - 2.513272f / 2.0f},
        {308, 30, AngleToPlayer(cx, cy) + 2.513272f / 2.0f}}},
      {4,
       {{8, 29, Atan2f(ax + 360.0f - cx, ay - cy)},
        {84, 29, Atan2f(ax - (360.0f - 1.0f * (1.4f * 4.0f + 12.0f)) - cx, ay - cy)},  // by 1.4·4 + 12
        {236, 30, AngleToPlayer(cx, cy) - 1.570795f / 2.0f},
        {236, 30, AngleToPlayer(cx, cy) + 1.570795f / 2.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    DeleteAllTasks(stage_->eshotPool);
    boss_->attackCounter = 0;
    std::vector<Throw> made;
    // Spans 500 − 30·d frames, which is 500 at d = 0 and 380 at d = 4, with age kept equal to t.
    for (int t = 1; t <= 500 - 30 * c.d; ++t)
      for (const EShot* b : Call(&Boss_Vessa1::AttackRevolverBursts, t, t)) {
        made.push_back({t, b->pattern, b->f0});
        // Graphic 401 marks the single throws and 402 the pair, and vx is zero while the heading
        // sits in f0.
        EXPECT_EQ(b->graphic, b->pattern == 29 ? 401 : 402);
        EXPECT_EQ(b->x, cx);
        EXPECT_EQ(b->vx, 0.0f);
      }
    ASSERT_EQ(made.size(), c.throws.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i].t, c.throws[i].t) << i;
      EXPECT_EQ(made[i].pattern, c.throws[i].pattern) << i;
      EXPECT_EQ(made[i].f0, c.throws[i].f0) << i;
    }
    EXPECT_EQ(boss_->attackCounter, 2) << "the pair leaves the count alone";
  }
}

// With the shot pool full, the throw at t = 8 still moves the counter from 8 to 9. Once the pool
// is cleared, the throw at t = 508 again aims at the ship's x + 360, the first throw's offset, so
// the offsets start over after nine.
TEST_F(VessaAttackTest, RevolverBurstsCountAThrowThatWasNotMadeAndWrapAfterNine) {
  FillBullets();
  boss_->attackCounter = 8;
  Call(&Boss_Vessa1::AttackRevolverBursts, 8, 8);
  EXPECT_EQ(boss_->attackCounter, 9);
  DeleteAllTasks(stage_->eshotPool);
  const auto made = Call(&Boss_Vessa1::AttackRevolverBursts, 508, 508);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->f0, Atan2f(180.0f + 360.0f - 150.0f, 400.0f - 80.0f));
}

TEST_F(VessaAttackTest, ShooterCardRowsLasersAndRiders) {
  SetDifficulty(2);
  std::map<int, std::vector<float>> rowsAt;  // t -> heights of the riders made
  int lasers = 0;
  for (int t = 1; t <= 180; ++t) {
    const auto made = Call(&Boss_Vessa1::AttackShooterObjects, t, 0);
    for (Vess1S1Shot* s : Live<Vess1S1Shot>(stage_->enemyPool)) {
      // A rider still at age 0 is new this frame. Setting its age to 1 keeps later frames from
      // counting it again, since the loop never clears the enemy pool.
      if (s->age != 0) continue;
      rowsAt[t].push_back(s->y);
      s->age = 1;  // seen
    }
    if (!made.empty()) {
      ASSERT_EQ(made.size(), 4u) << t;
      lasers += 2;
    }
  }
  // Rows come every 6 frames from t = 58, each 20 pixels lower, with two riders per row. Each row
  // also makes two lasers of two end bullets each, so four rows give 8 lasers.
  const std::map<int, std::vector<float>> expected = {
      {58, {50.0f, 50.0f}}, {64, {70.0f, 70.0f}}, {70, {90.0f, 90.0f}}, {76, {110.0f, 110.0f}}};
  EXPECT_EQ(rowsAt, expected);
  EXPECT_EQ(stage_->laserPool->LiveCount(), lasers);
  EXPECT_EQ(lasers, 8);

  // The first row: the rightward laser (tail then head), the leftward one, then
  // the left rider before the right one.
  DeleteAllTasks(stage_->laserPool);
  DeleteAllTasks(stage_->enemyPool);
  DeleteAllTasks(stage_->eshotPool);
  const auto row0 = Call(&Boss_Vessa1::AttackShooterObjects, 58, 0);
  ASSERT_EQ(row0.size(), 4u);
  // Each tail sits 12 pixels behind its head, on the side the laser moves away from, so the
  // rightward tail is at 138 and the leftward tail at 162. Tails carry pattern 9 with i0 60, and
  // heads carry pattern 0.
  const struct {
    float x, vx;
    int pattern, i0;
  } ends[] = {{138.0f, 10.0f, 9, 60}, {150.0f, 10.0f, 0, 0}, {162.0f, -10.0f, 9, 60}, {150.0f, -10.0f, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row0[i]->x, ends[i].x) << i;
    EXPECT_EQ(row0[i]->y, 50.0f) << i;
    EXPECT_EQ(row0[i]->vx, ends[i].vx) << i;
    EXPECT_EQ(row0[i]->graphic, 900) << i;
    EXPECT_EQ(row0[i]->pattern, ends[i].pattern) << i;
    EXPECT_EQ(row0[i]->i0, ends[i].i0) << i;
  }
  const auto riders = Live<Vess1S1Shot>(stage_->enemyPool);
  ASSERT_EQ(riders.size(), 2u);
  EXPECT_EQ(riders[0]->vx, -10.0f);
  EXPECT_EQ(riders[0]->leftward, 1);
  EXPECT_EQ(riders[1]->vx, 10.0f);
  EXPECT_EQ(riders[1]->leftward, 0);
  EXPECT_EQ(riders[1]->kind, kKindVess1S1Shot);
  EXPECT_EQ(riders[1]->row, 0);
}

// The laser stops growing at 12 + 60·speed and then travels. With row speed 5 at d = 0 this gives
// 12 + 60·5 = 312, and with speed 10 at d = 2 it gives 12 + 60·10 = 612.
TEST_F(VessaAttackTest, ShooterCardLaserGrowsTo12Plus60SpeedsThenTravels) {
  for (const auto& [d, length] : {std::pair{0, 312.0f}, std::pair{2, 612.0f}}) {
    SCOPED_TRACE(d);
    SetDifficulty(d);
    DeleteAllTasks(stage_->laserPool);
    DeleteAllTasks(stage_->eshotPool);
    // The first row comes at t = 60 on difficulty 0 and at t = 58 on difficulty 2.
    Call(&Boss_Vessa1::AttackShooterObjects, d == 0 ? 60 : 58, 0);
    Laser* laser = Live<Laser>(stage_->laserPool).front();
    // The laser's ends are shot-pool bullets, so updating that pool is what stretches and moves
    // it.
    for (int i = 0; i < 70; ++i) UpdateTasks(stage_->eshotPool);
    ASSERT_TRUE(laser->HasEnds());
    EXPECT_EQ(laser->Head()->x - laser->Tail()->x, length);
  }
}

// Filling the laser pool with lasers that have no nodes leaves no room, so no end bullets are
// made, while the riders are made anyway.
TEST_F(VessaAttackTest, ShooterCardWithoutALaserNodeMakesNoEnds) {
  SetDifficulty(0);
  while (stage_->laserPool->FreeCount() >= 2) new (stage_->laserPool) Laser(nullptr, nullptr, 0);
  const auto made = Call(&Boss_Vessa1::AttackShooterObjects, 60, 0);
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(Live<Vess1S1Shot>(stage_->enemyPool).size(), 2u) << "the riders come all the same";
}

// At age 200 (200 mod 180 = 20) the boss fires no fan at d = 1, one bullet at d = 2 and five
// bullets at d = 4.
TEST_F(VessaAttackTest, ShooterCardAimedFansFromTheBoss) {
  const struct {
    int d, count;
    float spread, speed;
  } cases[] = {{1, 0, 0.0f, 0.0f}, {2, 1, 0.0f, 0.6f}, {4, 5, 0.314159f, 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    DeleteAllTasks(stage_->eshotPool);
    const auto made = Call(&Boss_Vessa1::AttackShooterObjects, 1, 200);  // age mod 180 = 20
    ASSERT_EQ(static_cast<int>(made.size()), c.count);
    const float aim = AngleToPlayer(180.0f, 100.0f);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(made[i]->graphic, 401);
      EXPECT_EQ(made[i]->x, 180.0f);
      // The integer offset i − (count − 1)/2 centres the fan: five bullets take offsets −2 to 2,
      // and a single bullet takes 0.
      EXPECT_TRUE(MovesAt(made[i], c.speed, aim + static_cast<float>(i - (c.count - 1) / 2) * c.spread)) << i;
    }
  }
}

// Difficulty 0 fires 6 bullets at age 6 and none at age 5, while difficulties 2 and 4 fire 20: two
// streams, two layers and five arms. Both angles are set before each call, so their turn shows
// even on a frame with no bullets.
TEST_F(VessaAttackTest, TwinSpiralsTwoStreamsOfArmsAndLayers) {
  const struct {
    int d, age, count;
  } cases[] = {{0, 6, 6}, {0, 5, 0}, {4, 6, 20}, {2, 16, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << " age " << c.age);
    SetDifficulty(c.d);
    DeleteAllTasks(stage_->eshotPool);
    boss_->angleA = 1.0f;
    boss_->angleB = -1.0f;
    const auto made = Call(&Boss_Vessa1::AttackTwinSpirals, 1, c.age);
    EXPECT_EQ(static_cast<int>(made.size()), c.count);
    EXPECT_NE(boss_->angleA, 1.0f) << "the angles turn every frame";
    EXPECT_NE(boss_->angleB, -1.0f);
  }
  // The last case, difficulty 2: stream A (graphic 201) then B, layer 1 then
  // 2, arms in order.
  const auto made = Bullets();
  // Bullets() after the loop holds only the last case's bullets, since each case clears the pool.
  // On that frame angle A turns by +0.008 and angle B by −0.011 before firing.
  const float a = 1.0f + 0.008f, b = -1.0f - 0.011f;
  for (int s = 0; s < 2; ++s) {
    for (int k = 1; k <= 2; ++k) {
      for (int i = 0; i < 5; ++i) {
        // The index s·10 + (k − 1)·5 + i follows the firing order: stream first, then layer, then
        // arm.
        const EShot* e = made[s * 10 + (k - 1) * 5 + i];
        EXPECT_EQ(e->graphic, s == 0 ? 201 : 202);
        EXPECT_EQ(e->pattern, 13);
        EXPECT_EQ(e->x, 150.0f);
        EXPECT_EQ(e->vx, 0.0f);
        // Arm i sits (i − 2) steps of 1.0995564 around its stream's turned angle, and layer k adds
        // 0.05·k. f1 and f2 scale with k as well.
        EXPECT_EQ(e->f0, (i - 2.0f) * 1.0995564f + (s == 0 ? a : b) + 0.05f * k);
        EXPECT_EQ(e->f1, 1.0f * k);
        EXPECT_EQ(e->f2, -0.012f * k);
        EXPECT_EQ(e->i0, 150);
      }
    }
  }
}

// Each drop spends three draws (u, r1, r2) whether or not a node is free, so the pair costs 6
// draws with or without room. The expected values are drawn in the same order after reseeding.
TEST_F(VessaAttackTest, RandomRingsRainDrawsForEveryDropEvenWithoutRoom) {
  SetDifficulty(3);  // rate 0.5: one pair at age 2
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    DeleteAllTasks(stage_->eshotPool);
    if (full) FillBullets();
    SeedRandom(12);
    float u[2], r1[2], r2[2];
    for (int i = 0; i < 2; ++i) {
      u[i] = RandomUpTo(100) / 100.0f;
      r1[i] = GetRandSigned();
      r2[i] = GetRandSigned();
    }
    SeedRandom(12);
    const auto made = Call(&Boss_Vessa1::AttackRandomRings, 5, 2);  // no spoke, no ring
    EXPECT_EQ(DrawsSince(12), 6);
    if (full) {
      EXPECT_TRUE(made.empty());
      continue;
    }
    ASSERT_EQ(made.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      // The first drop lands 120·u³ from the left edge and the second lands the same distance in
      // from 360. For example, u = 0.5 gives 15 and 345.
      const float across = 120.0f * u[i] * u[i] * u[i];
      EXPECT_EQ(made[i]->x, i == 0 ? across : 360.0f - across);
      EXPECT_EQ(made[i]->y, -30.0f);
      EXPECT_EQ(made[i]->graphic, 202);
      EXPECT_EQ(made[i]->pattern, 15);
      EXPECT_EQ(made[i]->f0, 0.004f);
      EXPECT_TRUE(MovesAt(made[i], 2.8f + 1.0f * r2[i], 0.0628318f * r1[i])) << i;
    }
  }
}

// On an odd age at difficulty 4, two graphic-209 spokes leave the boss with f1 mirrored around
// zero. Their angle is angleA after its turn of 0.08, so 0.5 + 0.08 = 0.58.
TEST_F(VessaAttackTest, RandomRingsMirroredSpokes) {
  SetDifficulty(4);
  boss_->angleA = 0.5f;
  std::vector<EShot*> made;
  for (EShot* b : Call(&Boss_Vessa1::AttackRandomRings, 5, 3))  // age mod 2 = 1
    if (b->graphic == 209) made.push_back(b);
  ASSERT_EQ(made.size(), 2u);
  const float a = 0.5f + 0.08f;
  EXPECT_EQ(made[0]->f1, -a);
  EXPECT_EQ(made[1]->f1, a);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(made[i]->graphic, 209);
    EXPECT_EQ(made[i]->pattern, 10);
    EXPECT_EQ(made[i]->x, 180.0f);
    EXPECT_EQ(made[i]->f0, 1.9f);
    EXPECT_EQ(made[i]->f2, 0.0025f);
  }
}

// Companion rings hold their turn rate in f0. The sign of that turn differs between a period's two
// rings, for example t = 20 and t = 30 at d = 2.
TEST_F(VessaAttackTest, RandomRingsTurningRingsFromTheCompanion) {
  const struct {
    int d, t;
    int bullets;   // ring bullets of this frame
    int counter;   // attackCounter afterwards, from 0
    float turn;
  } cases[] = {
      {0, 20, 32, 1, -0.0047123851f},  // both rings at once, turning the same way
      {2, 20, 24, 1, -0.005654862f},
      {2, 30, 24, 0, 0.005654862f},    // the second ring does not count
      {3, 130, 24, 1, -0.006911498f},  // the next period's first ring
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << " t " << c.t);
    SetDifficulty(c.d);
    DeleteAllTasks(stage_->eshotPool);
    boss_->attackCounter = 0;
    std::vector<EShot*> ring;
    for (EShot* b : Call(&Boss_Vessa1::AttackRandomRings, c.t, 0))
      if (b->graphic == 302) ring.push_back(b);
    ASSERT_EQ(static_cast<int>(ring.size()), c.bullets);
    EXPECT_EQ(boss_->attackCounter, c.counter);
    for (const EShot* b : ring) {
      EXPECT_EQ(b->pattern, 6);
      EXPECT_EQ(b->f0, c.turn);
      EXPECT_EQ(b->x, 150.0f);
      EXPECT_EQ(b->y, 80.0f);
    }
  }
}

// At t = 70 on difficulty 4 the boss fires 28 graphic-406 fan bullets. Bullet k of the first left
// fan moves at 0.6·k with heading α − 1.2, and its f1 and f2 hold the point at distance ρ = (58 −
// 2k)·k along the aim line from the boss: k = 1 gives 56 and k = 7 gives 308. The last bullet
// heads at α + 1.28.
TEST_F(VessaAttackTest, CompanionRingsFansCloseOnTheAimLine) {
  SetDifficulty(4);
  stage_->ship->x = 45.0f;  // off the vertical, where ρ·sin α rounded twice lands off
  std::vector<EShot*> fans;
  for (EShot* b : Call(&Boss_Vessa1::AttackCompanionRings, 70, 0))
    if (b->graphic == 406) fans.push_back(b);
  ASSERT_EQ(fans.size(), 28u);  // two sides, two fans, seven bullets
  const float alpha = AngleToPlayer(180.0f, 100.0f);
  for (int k = 1; k <= 7; ++k) {
    const EShot* b = fans[k - 1];  // left side, first fan
    const float rho = static_cast<float>((58 - 2 * k) * k);
    EXPECT_EQ(b->pattern, 19);
    EXPECT_TRUE(MovesAt(b, 0.6f * static_cast<float>(k), -1.2f + alpha)) << k;
    EXPECT_EQ(b->f0, 1.8f + 0.05f * k);
    // ρ·sin α rounds once: the sine kept as a float first lands off for some ρ.
    EXPECT_EQ(b->f1, 180.0f + qmtest::SinTimes(rho, alpha)) << k;
    EXPECT_EQ(b->f2, 100.0f + qmtest::CosTimes(rho, alpha)) << k;
    EXPECT_EQ(b->i0, 21);
    EXPECT_EQ(b->i1, 120);
  }
  EXPECT_TRUE(MovesAt(fans[27], 0.6f * 7.0f, 1.2f + 0.08f + alpha));
}

// On difficulty 4 a shooter spawns at ages 10, 40, and so on to 250, every 30 frames. The ring of
// 18 graphic-403 bullets comes only at age 1.
TEST_F(VessaAttackTest, CompanionRingsShootersAndBurstRing) {
  SetDifficulty(4);
  std::vector<int> shooterAges;
  for (int age = 0; age < 400; ++age) {
    const int before = stage_->enemyPool->LiveCount();
    const auto made = Call(&Boss_Vessa1::AttackCompanionRings, 1, age);
    if (stage_->enemyPool->LiveCount() > before) shooterAges.push_back(age);
    int ring = 0;
    for (const EShot* b : made) ring += b->graphic == 403;
    EXPECT_EQ(ring, age == 1 ? 18 : 0) << age;
  }
  EXPECT_EQ(shooterAges, (std::vector<int>{10, 40, 70, 100, 130, 160, 190, 220, 250}));

  // The place is drawn after the node is taken: r1 for y, then r2 for x.
  DeleteAllTasks(stage_->enemyPool);
  DeleteAllTasks(stage_->eshotPool);
  boss_->angleA = 0.0f;
  SeedRandom(3);
  const float r1 = GetRandSigned();
  const float r2 = GetRandSigned();
  SeedRandom(3);
  // Age 410 spawns one shooter, placed within 120 pixels of x = 180 and within 180 pixels of y =
  // 240.
  Call(&Boss_Vessa1::AttackCompanionRings, 1, 410);
  const auto shooters = Live<Vess1S3Shot>(stage_->enemyPool);
  ASSERT_EQ(shooters.size(), 1u);
  EXPECT_EQ(shooters[0]->x, 180.0f + 120.0f * r2);
  EXPECT_EQ(shooters[0]->y, 240.0f + 180.0f * r1);
  EXPECT_EQ(shooters[0]->kind, kKindVess1S3Shot);
}

// With no free enemy node the shooter is skipped together with both of its place draws. This
// differs from the rain drops of AttackRandomRings, which draw even without room.
TEST_F(VessaAttackTest, CompanionRingsShooterWithoutANodeDrawsNothing) {
  SetDifficulty(4);
  FillEnemies();
  // Age 10 on difficulty 4 is the first shooter's; the stream makes one bullet
  // (trunc(11·1.7) − trunc(10·1.7) = 1) with its three draws.
  SeedRandom(8);
  Call(&Boss_Vessa1::AttackCompanionRings, 1, 10);
  EXPECT_EQ(DrawsSince(8), 3) << "only the stream's three draws";
}

// Each age makes trunc((age + 1)·rate) − trunc(age·rate) stream bullets. At rate 0.4, age 2 gives
// trunc(1.2) − trunc(0.8) = 1 and age 3 gives trunc(1.6) − trunc(1.2) = 0. At rate 1.4, age 2
// gives 4 − 2 = 2. angleA is reset before each call so it shows one frame's turn, which is
// positive at d = 0 and negative at d = 3.
TEST_F(VessaAttackTest, CompanionRingsStreamCountsTheFrameAheadAndTurnsByDifficulty) {
  const struct {
    int d;
    std::vector<int> counts;  // ages 2..9
    float turn;
  } cases[] = {
      {0, {1, 0, 1, 0, 0, 1, 0, 1}, 0.04188787f},   // rate 0.4
      {3, {2, 1, 2, 1, 1, 2, 1, 2}, -0.04188787f},  // rate 1.4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    std::vector<int> counts;
    for (int age = 2; age <= 9; ++age) {
      boss_->angleA = 0.0f;
      int stream = 0;
      for (const EShot* b : Call(&Boss_Vessa1::AttackCompanionRings, 1, age)) {
        // Stream bullets are graphic 202 or 107, and any other graphic from the same call is
        // skipped.
        if (b->graphic != 202 && b->graphic != 107) continue;
        ++stream;
        EXPECT_EQ(b->x, 150.0f);
        EXPECT_EQ(b->pattern, 0);
      }
      counts.push_back(stream);
      EXPECT_EQ(boss_->angleA, c.turn);
    }
    EXPECT_EQ(counts, c.counts);
  }
}

}  // namespace
