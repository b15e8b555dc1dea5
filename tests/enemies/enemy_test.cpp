#include "enemies/enemy.h"

#include <cmath>
#include <numbers>

#include "enemies/stage1_enemies.h"
#include "enemy_fixture.h"

namespace {

using EnemyBaseTest = EnemyFixture;

TEST_F(EnemyBaseTest, PoolHoldsNinetyNineEnemiesAndCountsEachAsAppeared) {
  std::vector<Enemy*> made;
  for (int i = 0; i < 99; ++i) {
    Enemy* e = new (Enemies()) Book1(10.0f + i, 100.0f);
    ASSERT_NE(e, nullptr) << "enemy " << i + 1;
    made.push_back(e);
  }
  EXPECT_EQ(new (Enemies()) Book1(0.0f, 0.0f), nullptr);
  // A refused creation does not count as an appearance.
  EXPECT_EQ(g_gameStatus.stageEnemies, 99);

  // Live list in order of creation: the newest at the tail.
  int i = 0;
  for (Enemy* e : LiveTasks<Enemy>(Enemies())) EXPECT_EQ(e, made[i++]);
  EXPECT_EQ(i, 99);
}

TEST_F(EnemyBaseTest, FreedNodeIsTheNextOneTaken) {
  Enemy* a = new (Enemies()) Book1(1.0f, 1.0f);
  Enemy* b = new (Enemies()) Book1(2.0f, 2.0f);
  Enemy* c = new (Enemies()) Book1(3.0f, 3.0f);
  delete a;
  delete c;
  // The most recently freed node comes back first.
  Enemy* d = new (Enemies()) Book1(4.0f, 4.0f);
  Enemy* e = new (Enemies()) Book1(5.0f, 5.0f);
  EXPECT_EQ(static_cast<void*>(d), static_cast<void*>(c));
  EXPECT_EQ(static_cast<void*>(e), static_cast<void*>(a));
  // And joins the live list at its tail.
  EXPECT_EQ(Enemies()->Last(), e);
  EXPECT_EQ(Enemies()->First(), b);
}

TEST_F(EnemyBaseTest, ConstructionSetsTheSharedPart) {
  Enemy* e = new (Enemies()) ArrowElf2(50.0f, 200.0f);
  EXPECT_EQ(e->kind, kKindArrowElf2);
  EXPECT_EQ(e->age, 0);
  EXPECT_EQ(e->spare1, 0);
  EXPECT_EQ(e->spare2, 0);
  EXPECT_EQ(e->drawPass, 1);
  EXPECT_EQ(e->shotProof, 0);
  EXPECT_EQ(e->damageProof, 0);
  EXPECT_EQ(g_gameStatus.stageEnemies, 1);
}

TEST_F(EnemyBaseTest, ShootFiresOnePlainBulletFromTheEnemy) {
  Enemy* e = new (Enemies()) Book1(100.0f, 50.0f);
  const struct {
    float angle;
    float vx, vy;
  } cases[] = {
      {0.0f, 0.0f, 2.0f},                               // straight down
      {std::numbers::pi_v<float> / 2, 2.0f, 0.0f},      // toward +x
      {std::numbers::pi_v<float>, 0.0f, -2.0f},         // up
      {-std::numbers::pi_v<float> / 2, -2.0f, 0.0f},    // toward -x
  };
  for (const auto& c : cases) {
    ClearBullets();
    e->Shoot(2.0f, c.angle, 207);
    ASSERT_EQ(BulletCount(), 1);
    const EShot* b = Bullets()[0];
    EXPECT_NEAR(b->vx, c.vx, 1e-6f) << c.angle;
    EXPECT_NEAR(b->vy, c.vy, 1e-6f) << c.angle;
    EXPECT_EQ(b->x, 100.0f);
    EXPECT_EQ(b->y, 50.0f);
    EXPECT_EQ(b->graphic, 207);
    EXPECT_EQ(b->pattern, 0);
    EXPECT_EQ(b->f0, 0.0f);
    EXPECT_EQ(b->i0, 0);
  }
}

TEST_F(EnemyBaseTest, ShootIntoAFullBulletPoolMakesNothing) {
  Enemy* e = new (Enemies()) Book1(100.0f, 50.0f);
  while (BulletCount() < BulletPool()->Capacity() - 1) e->Shoot(1.0f, 0.0f, 101);
  const int full = BulletCount();
  e->Shoot(1.0f, 0.0f, 101);
  EXPECT_EQ(BulletCount(), full);
}

TEST_F(EnemyBaseTest, AngleToPlayerPointsAtTheShip) {
  PutShip(200.0f, 300.0f);
  Enemy* e = new (Enemies()) Book1(100.0f, 200.0f);
  EXPECT_FLOAT_EQ(e->AngleToPlayer(), std::atan2(100.0f, 100.0f));
}

}  // namespace
