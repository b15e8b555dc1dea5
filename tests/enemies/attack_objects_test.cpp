/*
 * Checks the attack objects made by boss attacks: the charge, the burst, the sweeper and the bird.
 * Each test puts one object in the enemy pool, steps frames through EnemyFixture and compares the
 * bullets or particles it made with a schedule worked out here. Where the random source matters, a
 * test seeds it, makes the same draws in the same order to get the expected values, then seeds it
 * again before the object runs.
 */
#include "enemies/bosses/attack_objects.h"

#include <cstdint>
#include <vector>

#include "common/exact.h"
#include "enemies/bosses/boss.h"
#include "enemy_fixture.h"
#include "frame/angles.h"

namespace {

using AttackObjectTest = EnemyFixture;

// A boss that only stands there, to own a charge.
class StandInBoss : public Boss {
 public:
  // Uses the Tessaly1 boss kind only so there is a live Boss in the boss pool; every override does
  // nothing.
  StandInBoss() : Boss(kBossTessaly1) {}
  void Act() override {}
  void Draw() override {}
  void DrawCutIn() override {}
  void DrawSpellBackground() override {}
};

struct Emitted {
  int t, kind, p1;
};

// Steps the charge until it is gone; notes every particle with the age
// IsAlive saw when it was made.
std::vector<Emitted> RunCharge(EnemyFixture& f, Tess_Charge* charge, int* life) {
  std::vector<Emitted> out;
  std::size_t seen = 0;
  *life = 0;
  while (f.IsLive(charge) && *life < 100) {
    // Noted before Frame, so t is the age the charge reaches during that frame.
    const int t = charge->age + 1;
    f.Frame();
    ++*life;
    const auto particles = f.Particles();
    // `seen` moves forward only over new particles, so each one is recorded once, in the order it
    // was made.
    for (; seen < particles.size(); ++seen) out.push_back({t, particles[seen]->kind, particles[seen]->p1});
  }
  return out;
}

TEST_F(AttackObjectTest, ChargeEmitsItsScheduleAndEndsAtAge71) {
  auto* boss = new (stage_->bossPool) StandInBoss();
  auto* charge = new (Enemies()) Tess_Charge(boss);
  EXPECT_EQ(charge->x, -100.0f);
  EXPECT_TRUE(charge->shotProof);
  EXPECT_TRUE(charge->damageProof);
  int life = 0;
  const auto emitted = RunCharge(*this, charge, &life);
  EXPECT_EQ(life, 71);

  std::vector<Emitted> expected;
  for (int t = 1; t <= 70; ++t) {
    // Kind 33 comes on t = 2, 5, …, 38 (13 particles) and kind 34 on t = 2, 7, 12, 17, 22 (5
    // particles), 18 in all. On t = 2 and t = 17 both come, with 33 first.
    if (t < 40 && t % 3 == 2) expected.push_back({t, 33, t / 3});
    if (t < 25 && t % 5 == 2) expected.push_back({t, 34, t / 5});
  }
  ASSERT_EQ(emitted.size(), 18u);
  ASSERT_EQ(emitted.size(), expected.size());
  for (std::size_t i = 0; i < emitted.size(); ++i) {
    EXPECT_EQ(emitted[i].t, expected[i].t) << i;
    EXPECT_EQ(emitted[i].kind, expected[i].kind) << i;
    EXPECT_EQ(emitted[i].p1, expected[i].p1) << i;
  }
  // Every particle, including those still alive from the early frames, must point at the boss that
  // made the charge.
  for (const Particle* p : Particles()) EXPECT_EQ(p->Anchor(), boss);
}

TEST_F(AttackObjectTest, ChargeOutlivingItsBossAnchorsNothing) {
  auto* boss = new (stage_->bossPool) StandInBoss();
  auto* charge = new (Enemies()) Tess_Charge(boss);
  Frames(3);  // the first particles follow the boss
  ASSERT_FALSE(Particles().empty());
  const auto oldNode = reinterpret_cast<std::uintptr_t>(boss);
  delete boss;
  // A new boss in the same node must not be taken for the old one.
  auto* next = new (stage_->bossPool) StandInBoss();
  // Without the same address the test could not show that a new boss in the freed node is not
  // taken for the old one.
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(next), oldNode);
  const std::size_t before = Particles().size();
  Frames(10);
  const auto particles = Particles();
  ASSERT_GT(particles.size(), before);
  // Only particles made after the delete are checked; the earlier ones may still point at the old
  // node.
  for (std::size_t i = before; i < particles.size(); ++i) EXPECT_EQ(particles[i]->Anchor(), nullptr);
  (void)charge;
}

TEST_F(AttackObjectTest, BurstVolleysBySpeedAndDifficulty) {
  const struct {
    int d, volleys, perVolley;
    float speed;
    int bound, interval;
    float jitter;
  } cases[] = {
      {0, 3, 3, 1.2f + 0.02f, 13, 4, 0.12f}, {1, 4, 3, 1.2f + 0.02f, 17, 4, 0.12f},
      {2, 6, 3, 1.2f + 0.02f, 17, 3, 0.2f},  {3, 7, 4, 1.5f + 0.5f, 22, 3, 0.2f},
      {4, 11, 3, 1.8f + 0.24f, 22, 2, 0.3f},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    SeedRandom(41);
    auto* burst = new (Enemies()) Tess_Burst(150.0f, 200.0f);
    EXPECT_TRUE(burst->shotProof);
    Frames(40);
    ASSERT_TRUE(IsLive(burst)) << "d " << c.d;
    Frame();
    EXPECT_FALSE(IsLive(burst)) << "gone in the frame its age reaches 41";
    ASSERT_EQ(BulletCount(), c.volleys * c.perVolley) << "d " << c.d;
    // The draws again: the base angle, then one per bullet just before its
    // angle 0.2·t + base + j·6.28318/n + J·r.
    SeedRandom(41);
    // The base angle is the first draw after seeding, so the burst is built after SeedRandom(41)
    // and this replay starts at the same point.
    const float base = 3.14159f * (static_cast<float>(RandomUpTo(100) - 50) / 50.0f);
    std::vector<float> angles;
    for (int t = 1; t < c.bound; t += c.interval) {
      for (int j = 0; j < c.perVolley; ++j) {
        const float r = static_cast<float>(RandomUpTo(100) - 50) / 50.0f;
        angles.push_back(0.2f * static_cast<float>(t) + base +
                         static_cast<float>(j) * 6.28318f / static_cast<float>(c.perVolley) + c.jitter * r);
      }
    }
    const auto bullets = Bullets();
    ASSERT_EQ(angles.size(), bullets.size());
    for (std::size_t k = 0; k < bullets.size(); ++k) {
      const EShot* b = bullets[k];
      EXPECT_TRUE(qmtest::MovesAt(b, c.speed, angles[k])) << "d " << c.d << ", bullet " << k;
      EXPECT_EQ(b->graphic, 204);
      EXPECT_EQ(b->pattern, 0);
      EXPECT_EQ(b->x, 150.0f);
    }
  }
}

TEST_F(AttackObjectTest, BurstFiresAtTheStatedFramesOnEasy) {
  SetDifficulty(0);
  new (Enemies()) Tess_Burst(150.0f, 200.0f);
  std::vector<int> counts;
  for (int t = 1; t <= 12; ++t) {
    Frame();
    counts.push_back(BulletCount());
  }
  // t = 1, 5 and 9.
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 3, 6, 6, 6, 6, 9, 9, 9, 9}));
}

TEST_F(AttackObjectTest, BurstDrawsItsJitterEvenWhenNoBulletIsMade) {
  SetDifficulty(3);
  new (Enemies()) Tess_Burst(150.0f, 200.0f);
  while (BulletPool()->FreeCount() >= 2) FireBullet(0.0f, 0.0f, 0.0f, 1.0f, 101);
  SeedRandom(5);
  for (int j = 0; j < 4; ++j) RandomUpTo(100);
  const int next = RandomUpTo(100);
  SeedRandom(5);
  // The burst was built before the reseed, so the only draws in this frame are the four jitters;
  // the fifth value must still be next.
  Frame();  // t = 1: a volley of four, none made
  EXPECT_EQ(RandomUpTo(100), next);
}

TEST_F(AttackObjectTest, SweeperCrossesAwayFromItsEdge) {
  const struct {
    int d, side;
    float vx, vy;
    int graphic;
  } cases[] = {
      {0, 1, 5.0f, 0.0f, 114}, {0, 4, 0.0f, -5.0f, 113}, {4, 2, -9.0f, 0.0f, 114}, {3, 3, 0.0f, 7.5f, 113},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    PutShip(-300.0f, -300.0f);  // far from every path
    auto* q = new (Enemies()) Qil_Atk1(180.0f, 225.0f, c.side);
    EXPECT_EQ(q->vx, c.vx);
    EXPECT_EQ(q->vy, c.vy);
    Frames(2);  // a = 1 fires
    ASSERT_EQ(BulletCount(), 1) << "side " << c.side;
    const EShot* b = Bullets()[0];
    EXPECT_EQ(b->graphic, c.graphic);
    EXPECT_EQ(b->pattern, 12);
    EXPECT_EQ(b->f0, 0.01f);
    EXPECT_EQ(b->i1, 100);
    EXPECT_EQ(b->f1, q->spinAngle);
    EXPECT_TRUE(qmtest::MovesAt(b, 0.1f, q->spinAngle));
    delete q;
  }
}

TEST_F(AttackObjectTest, SweeperHoldsFireNearTheShipAndLeavesPastTheEdge) {
  SetDifficulty(0);  // interval 10, keeps 80 pixels away
  auto* q = new (Enemies()) Qil_Atk1(180.0f, 455.0f, 4);
  PutShip(180.0f, 400.0f);
  Frames(30);  // a = 1, 11 and 21 fall within 80 pixels of the ship
  EXPECT_EQ(BulletCount(), 0);
  Frames(2);  // a = 31: now 100 pixels above
  EXPECT_EQ(BulletCount(), 1);
  // Counts the frames since the sweeper was made; the two Frames calls above make 32.
  int frames = 32;
  while (IsLive(q) && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_FALSE(IsLive(q));
  EXPECT_EQ(frames, 93);  // 455 - 93·5 = -10: no longer above -10
}

TEST_F(AttackObjectTest, BirdDrawsHeightClockThenSpeed) {
  SeedRandom(11);
  // Draws the three values in the order the bird's constructor is expected to use them, then
  // reseeds so the constructor gets the same values.
  const float r1 = GetRandSigned();
  const int clock = RandomUpTo(5);
  const float r2 = GetRandSigned();
  SeedRandom(11);
  auto* bird = new (Enemies()) ZarBird(true);
  EXPECT_EQ(bird->x, -100.0f);
  EXPECT_EQ(bird->y, 80.0f + 40.0f * r1);
  EXPECT_EQ(bird->clockOffset, clock);
  EXPECT_EQ(bird->vx, 1.2f * r2 + 2.0f);
  EXPECT_EQ(bird->hp, 1);
  EXPECT_TRUE(bird->shotProof);
  EXPECT_FALSE(bird->damageProof);
}

TEST_F(AttackObjectTest, BirdsWrapAroundToTheirOwnSide) {
  auto* leftward = new (Enemies()) ZarBird(false);
  auto* rightward = new (Enemies()) ZarBird(true);
  Frame();
  EXPECT_GE(leftward->x, 420.0f);
  EXPECT_LE(leftward->x, 500.0f);
  EXPECT_LT(leftward->vx, 0.0f);
  EXPECT_GT(rightward->vx, 0.0f);
  EXPECT_LT(rightward->x, -90.0f);
  // Puts the rightward bird just past the right side, so the next frame must send it back past the
  // left side.
  rightward->x = 441.0f;
  Frame();
  EXPECT_LE(rightward->x, -60.0f);
  EXPECT_TRUE(IsLive(leftward) && IsLive(rightward));
}

TEST_F(AttackObjectTest, BirdVolleyOnLunatic) {
  SetDifficulty(4);
  PutShip(180.0f, 400.0f);
  auto* bird = new (Enemies()) ZarBird(true);
  bird->x = 100.0f;
  bird->y = 100.0f;
  bird->vx = 0.0f;
  // With the bird still and its clock offset at 0, the shots fall on ages 1, 9, …, 41, six in 60
  // frames.
  bird->clockOffset = 0;
  std::vector<int> made;
  for (int i = 0; i < 60; ++i) {
    const int age = bird->age;
    const int before = BulletCount();
    Frame();
    if (BulletCount() > before) made.push_back(age);
  }
  ASSERT_EQ(made.size(), 6u);
  // The ship is 80 right of the bird and 300 below it.
  const float aim = Atan2f(80.0f, 300.0f);
  const auto bullets = Bullets();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(made[i], 1 + 8 * i);
    // The ship is to the right: the fan sweeps the other way (sigma -1).
    const float angle = aim + (static_cast<float>(i) - 5.0f * 0.5f) * 0.05f * -1.0f;
    // Each shot in the volley is 0.2 slower: 3.6 down to 2.6.
    EXPECT_TRUE(qmtest::MovesAt(bullets[i], 3.6f + static_cast<float>(i) * -0.2f, angle)) << i;
  }
}

TEST_F(AttackObjectTest, BirdSkipsAShotWhileTheShipIsClose) {
  SetDifficulty(4);
  auto* bird = new (Enemies()) ZarBird(true);
  bird->x = 100.0f;
  bird->y = 100.0f;
  bird->vx = 0.0f;
  bird->clockOffset = 0;
  Frames(9);  // shot 0 at a = 1
  PutShip(110.0f, 110.0f);
  Frame();  // a = 9: too close
  PutShip(180.0f, 400.0f);
  Frames(40);
  // 50 frames cover ages 1 to 41, six shots, and the one at age 9 is skipped: 5 bullets.
  EXPECT_EQ(BulletCount(), 5);
}

TEST_F(AttackObjectTest, BirdFixesItsSweepAtTheFirstShotOfAPass) {
  SetDifficulty(4);
  auto* bird = new (Enemies()) ZarBird(true);
  bird->x = 100.0f;
  bird->y = 100.0f;
  bird->clockOffset = 0;
  bird->directionFixed = 0;  // just re-entered
  const struct {
    int age;
    float shipX;
    int sweep;
  } steps[] = {
      {9, 50.0f, 1},   // shot 1, the first of this pass: the ship is to the left
      {17, 300.0f, 1}, // shot 2 keeps the fixed direction
      {91, 300.0f, 0}, // shot 0 of the next volley fixes it anew
  };
  for (const auto& s : steps) {
    PutShip(s.shipX, 400.0f);
    bird->age = s.age;
    // Sets the age and calls Act directly, so each step is one frame at that age. Each of the
    // three fires one bullet, so 3 bullets are expected.
    bird->Act();
    EXPECT_EQ(bird->sweep, s.sweep) << "age " << s.age;
    EXPECT_EQ(bird->directionFixed, 1);
  }
  EXPECT_EQ(BulletCount(), 3);
}

}  // namespace
