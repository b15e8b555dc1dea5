#include "enemies/enemy.h"

#include <cmath>
#include <numbers>

#include "common/exact.h"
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
  // Down, toward +x, up, toward -x, and two angles where a sine rounded to a
  // float before the product lands on another float.
  const float angles[] = {0.0f, std::numbers::pi_v<float> / 2, std::numbers::pi_v<float>,
                          -std::numbers::pi_v<float> / 2, 0.1f, 2.4f};
  for (const float angle : angles) {
    ClearBullets();
    e->Shoot(3.6f, angle, 207);
    ASSERT_EQ(BulletCount(), 1);
    const EShot* b = Bullets()[0];
    EXPECT_TRUE(qmtest::MovesAt(b, 3.6f, angle));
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
  Enemy* e = new (Enemies()) Book1(100.0f, 230.5f);
  // atan2 in double, kept as a float.
  EXPECT_EQ(e->AngleToPlayer(), static_cast<float>(std::atan2(100.0, 69.5)));
}

}  // namespace
