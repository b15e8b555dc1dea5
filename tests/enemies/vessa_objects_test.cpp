#include "enemies/bosses/vessa/vessa_objects.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/exact.h"
#include "enemy_fixture.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "stage/score.h"

namespace {

using qmtest::MovesAt;

// The shooters' drawings, told apart by fake handles.
class VessaObjectTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    UseFakeImages();
  }
  static int Handle(int index) { return FakeImages::Handle(index); }
};

// The count of a draw sequence: how far the generator has moved since `seed`.
int DrawsSince(std::uint32_t seed, int limit = 2000) {
  const int next = RandomUpTo(1000000);
  SeedRandom(seed);
  for (int n = 0; n < limit; ++n)
    if (RandomUpTo(1000000) == next) return n;
  return -1;
}

std::vector<Enemy*> LiveEnemies(TaskPool* pool) {
  std::vector<Enemy*> out;
  for (Enemy* e : LiveTasks<Enemy>(pool)) out.push_back(e);
  return out;
}

// Bullets made by one frame of the enemy pool, by frame.
std::vector<int> BulletsPerFrame(EnemyFixture& f, int frames) {
  std::vector<int> out;
  for (int i = 0; i < frames; ++i) {
    const int before = f.BulletCount();
    f.Frame();
    out.push_back(f.BulletCount() - before);
  }
  return out;
}

TEST_F(VessaObjectTest, FirstRevolverSpraysAtItsRateAndDrawsFiveNumbersEveryFrame) {
  const struct {
    int d;
    std::vector<int> perFrame;  // a = 0..9
  } cases[] = {
      {0, {0, 0, 0, 1, 0, 1, 0, 0, 1, 0}},
      {4, {1, 1, 2, 2, 1, 2, 2, 1, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    ClearBullets();
    auto* rev = new (Enemies()) Vess1A1Rev1(180.0f, 225.0f, 0.0f);
    rev->vx = rev->vy = 0.0f;
    SeedRandom(77);
    EXPECT_EQ(BulletsPerFrame(*this, 10), c.perFrame);
    EXPECT_EQ(DrawsSince(77), 50);
    delete rev;
  }
}

TEST_F(VessaObjectTest, FirstRevolverBulletBlockFollowsItsDraws) {
  SetDifficulty(4);
  PutShip(100.0f, 400.0f);
  auto* rev = new (Enemies()) Vess1A1Rev1(180.0f, 225.0f, 0.0f);
  rev->vx = rev->vy = 0.0f;
  SeedRandom(9);
  const float r1 = GetRandSigned();
  const float r2 = GetRandSigned();
  const float r3 = GetRandSigned();
  const float r4 = GetRandSigned();
  const int k = RandomUpTo(1);
  SeedRandom(9);
  Frame();  // a = 0 makes one bullet on difficulty 4
  ASSERT_EQ(BulletCount(), 1);
  const EShot* b = Bullets()[0];
  EXPECT_EQ(b->x, 180.0f + 20.0f * r2);
  EXPECT_EQ(b->y, 225.0f + 20.0f * r1);
  EXPECT_EQ(b->graphic, 107);
  EXPECT_EQ(b->pattern, 13);
  EXPECT_EQ(b->f0, AngleToPlayer(180.0f, 225.0f) + 1.256636f * r3);
  EXPECT_EQ(b->f1, 0.2f);
  EXPECT_EQ(b->f2, -(0.00006f * 0.0f + 0.03f) * (1.0f + 0.08f * r4) / static_cast<float>(2 * k + 1));
  EXPECT_EQ(b->i0, 100);
  EXPECT_EQ(b->vx, 0.0f);
}

TEST_F(VessaObjectTest, SecondRevolverFiresThreeFansWithAParticleEach) {
  SetDifficulty(4);  // interval 8, fans of 7, speed 3.6
  auto* rev = new (Enemies()) Vess1A1Rev2(180.0f, 225.0f, 0.0f);
  EXPECT_EQ(rev->vy, 5.0f);
  rev->vx = rev->vy = 0.0f;
  EXPECT_EQ(BulletsPerFrame(*this, 10), (std::vector<int>{0, 21, 0, 0, 0, 0, 0, 0, 0, 21}));
  EXPECT_EQ(Particles().size(), 42u);
  for (const Particle* p : Particles()) EXPECT_EQ(p->kind, 16);
  const auto bullets = Bullets();
  for (int k = 1; k <= 3; ++k) {
    for (int j = 0; j < 7; ++j) {
      const EShot* b = bullets[(k - 1) * 7 + j];
      EXPECT_EQ(b->graphic, 210);
      // dir(j - (n - 1)·0.5)·S/k
      EXPECT_TRUE(MovesAt(b, 3.6f / static_cast<float>(k), static_cast<float>(j) - 6.0f * 0.5f)) << k << " " << j;
    }
  }
  // Within 10 pixels of an edge it holds fire.
  ClearBullets();
  rev->x = 9.0f;
  Frames(8);
  EXPECT_EQ(BulletCount(), 0);
}

TEST_F(VessaObjectTest, RevolversLive120FramesAtMost) {
  SetDifficulty(0);
  Enemy* revolvers[] = {new (Enemies()) Vess1A1Rev1(180.0f, 225.0f, 0.0f),
                        new (Enemies()) Vess1A1Rev2(180.0f, 225.0f, 0.0f)};
  for (Enemy* e : revolvers) e->vx = e->vy = 0.0f;
  Frames(120);
  for (Enemy* e : revolvers) EXPECT_TRUE(IsLive(e));
  Frame();
  for (Enemy* e : revolvers) EXPECT_FALSE(IsLive(e));
}

// Patterns 29 and 30 end where they leave the field and leave their revolver
// there, flying back along the bullet's line. The first revolver's draw is
// its constructor's: spent only when the enemy pool has room for it.
TEST_F(VessaObjectTest, RevolverBulletsReleaseTheirRevolverWhereTheyEnd) {
  const struct {
    int pattern;
    bool full;
    int kind, draws;
    float speed;
  } cases[] = {
      {29, false, kKindVess1A1Rev, 1, 8.0f},
      {29, true, 0, 0, 0.0f},
      {30, false, kKindVess1A1Rev, 0, 5.0f},
      {30, true, 0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << (c.full ? ", full" : ""));
    DeleteAllTasks(Enemies());
    ClearBullets();
    if (c.full)
      while (Enemies()->FreeCount() >= 2) new (Enemies()) Vess1S3Shot(0.0f, 0.0f);
    const int freeBefore = Enemies()->FreeCount();
    EShotParam p = EShotParam::Make(180.0f, 300.0f, 0.0f, 0.0f, c.pattern == 29 ? 401 : 402, c.pattern);
    p.f0 = 0.3f;
    EShot* bullet = CreateEShot(p);
    SeedRandom(41);
    float endX = 0.0f, endY = 0.0f;
    int frames = 0;
    for (; frames < 400; ++frames) {
      bool live = false;
      for (EShot* b : Bullets()) live = live || b == bullet;
      if (!live) break;
      endX = bullet->x + bullet->vx;
      endY = bullet->y + bullet->vy;
      UpdateTasks(BulletPool());
    }
    // Pattern 29 lives out its 120 frames; pattern 30 ends as it leaves.
    EXPECT_EQ(frames, c.pattern == 29 ? 121 : 65);
    EXPECT_EQ(DrawsSince(41), c.draws);
    if (c.full) {
      EXPECT_EQ(Enemies()->FreeCount(), freeBefore);
      continue;
    }
    const auto made = LiveEnemies(Enemies());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->kind, c.kind);
    EXPECT_EQ(made[0]->hp, 1);
    EXPECT_TRUE(made[0]->shotProof);
    EXPECT_EQ(made[0]->x, endX);
    EXPECT_EQ(made[0]->y, endY);
    EXPECT_TRUE(MovesAt(made[0], c.speed, 0.3f + 3.14159f));
    EXPECT_EQ(dynamic_cast<Vess1A1Rev2*>(made[0]) != nullptr, c.pattern == 30);
  }
}

// On the easy levels each sprayer bursts into two rings as it passes the edge
// it moves toward; on the harder ones it flies on until the common field test
// ends it.
TEST_F(VessaObjectTest, SprayerBurstsAtItsEdgeOnlyOnTheEasyLevels) {
  const struct {
    int d;
    bool leftward;
    int ringBullets;
    float fast, step;
    int life;  // frames until it is gone
  } cases[] = {
      {0, true, 24, 2.0f, 0.2f, 38},   // x < 0 after 37 moves of 5
      {1, false, 40, 2.4f, 0.6f, 27},  // x > 360 after 26 moves of 7
      {2, true, 0, 0.0f, 0.0f, 24},    // on past -50
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    ClearBullets();
    const float speed = c.d == 0 ? 5.0f : c.d == 1 ? 7.0f : 10.0f;
    auto* s = new (Enemies()) Vess1S1Shot(180.0f, 100.0f, c.leftward ? -speed : speed, c.leftward, 2);
    int frames = 0;
    while (IsLive(s) && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.life);
    std::vector<const EShot*> ring;
    for (const EShot* b : Bullets()) {
      if (b->pattern == 0) {
        ring.push_back(b);
      } else {
        EXPECT_EQ(b->pattern, 31);
        EXPECT_EQ(b->graphic, c.d <= 1 ? 107 : 109);  // row 2 on the harder levels
        EXPECT_EQ(b->vx, 0.0f);
        EXPECT_LT(b->vy, 0.0f);
      }
    }
    ASSERT_EQ(static_cast<int>(ring.size()), c.ringBullets);
    const int n = c.ringBullets / 2;
    for (int j = 0; j < c.ringBullets; ++j) {
      EXPECT_EQ(ring[j]->graphic, j < n ? 113 : 107);
      // Both rings at j·6.28318/n, the first straight down; the second S - step.
      const float angle = static_cast<float>(j % n) * 6.28318f / static_cast<float>(n);
      EXPECT_TRUE(MovesAt(ring[j], j < n ? c.fast : c.fast - c.step, angle)) << j;
    }
  }
}

TEST_F(VessaObjectTest, SprayerThrowsAtItsRateAndDrawsEveryCall) {
  SetDifficulty(2);  // rate 0.4
  auto* s = new (Enemies()) Vess1S1Shot(180.0f, 100.0f, 0.0f, false, 3);
  SeedRandom(5);
  const std::vector<int> made = BulletsPerFrame(*this, 5);  // a = 0..4
  EXPECT_EQ(made, (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(DrawsSince(5), 2 * 5 + 1);  // two a call, one per bullet
  const EShot* b = Bullets()[0];
  EXPECT_EQ(b->graphic, 113);
  EXPECT_EQ(b->f0, 1.0f);
  // Two draws a call (a = 0..3), then u = RandomUpTo(4) + 1 - 2 picks the
  // gravity and the fall speed together.
  SeedRandom(5);
  for (int i = 0; i < 8; ++i) RandomUpTo(100);
  const float u = static_cast<float>(RandomUpTo(4) + 1 - 2);
  EXPECT_EQ(b->f1, u * 0.008f + 0.025f);
  EXPECT_EQ(b->f2, u * 0.4f + 1.65f);
  (void)s;
}

TEST_F(VessaObjectTest, GatheringShooterFiresItsRunThenEnds) {
  const struct {
    int d;
    std::vector<int> times;
  } cases[] = {
      {0, {121, 126, 131, 136, 141, 146, 151}},
      {4, {121, 125, 129, 133, 137, 141, 145, 149, 153, 157, 161, 165}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    ClearBullets();
    auto* s = new (Enemies()) Vess1S3Shot(100.0f, 200.0f);
    std::vector<int> times;
    int t = 0;
    while (IsLive(s) && t < 300) {
      const int before = BulletCount();
      Frame();
      ++t;
      if (BulletCount() > before) times.push_back(t);
    }
    EXPECT_EQ(times, c.times);
    EXPECT_EQ(t, c.times.back()) << "ends in the frame of its last bullet";
    for (const EShot* b : Bullets()) {
      EXPECT_EQ(b->graphic, 403);
      EXPECT_EQ(b->pattern, 13);
      EXPECT_EQ(b->f0, AngleToPlayer(100.0f, 200.0f));
      EXPECT_EQ(b->f1, 0.1f);
      EXPECT_EQ(b->f2, -0.005f - 0.0005f * c.d);
      EXPECT_EQ(b->i0, 180);
    }
  }
}

TEST_F(VessaObjectTest, GatheringShooterDrawsOrbsAndFlashUntilAge120) {
  auto* s = new (Enemies()) Vess1S3Shot(100.0f, 200.0f);
  auto& calls = RecordKitCalls();
  const struct {
    int age, orbs, flashes;
  } cases[] = {{0, 6, 0}, {100, 6, 1}, {120, 6, 1}, {121, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    calls.clear();
    s->age = c.age;
    s->Draw();
    int orbs = 0, flashes = 0;
    for (const KitCall& k : calls) {
      if (std::strcmp(k.name, "DrawImageRotated") != 0) continue;
      if (k.handle == Handle(img::kEShotSecondFirst + 4)) ++orbs;
      if (k.handle == Handle(img::kFlash)) {
        ++flashes;
        EXPECT_EQ(k.ints[0], 100);
        EXPECT_NEAR(k.reals[0], (120 - c.age) * 0.2, 1e-6);
      }
    }
    EXPECT_EQ(orbs, c.orbs);
    EXPECT_EQ(flashes, c.flashes);
  }
  // At age 0 the orbs stand 60 pixels out; the first straight below.
  calls.clear();
  s->age = 0;
  s->Draw();
  ASSERT_FALSE(calls.empty());
  EXPECT_STREQ(calls[0].name, "SetBlendMode");
  EXPECT_EQ(calls[0].ints[0], 1);
  EXPECT_EQ(calls[0].ints[1], 240);
  EXPECT_EQ(calls[1].ints[0], 100);
  EXPECT_EQ(calls[1].ints[1], 260);
}

TEST_F(VessaObjectTest, CurvingShooterTurnsThenFiresPairsToItsSide) {
  const struct {
    int d;
    bool turnOther;
    std::vector<int> volleys;  // t of each pair
  } cases[] = {
      {0, false, {31, 36, 41, 46}},
      {4, true, {22, 31, 40, 49, 58, 67}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    SetDifficulty(c.d);
    ClearBullets();
    PutShip(-500.0f, -500.0f);
    auto* s = new (Enemies()) Vess1A3Shot(180.0f, 300.0f, 0.0f, c.turnOther);
    std::vector<int> volleys;
    for (int t = 1; t <= 80; ++t) {
      const int before = BulletCount();
      Frame();
      if (BulletCount() > before) {
        EXPECT_EQ(BulletCount() - before, 2);
        volleys.push_back(t);
      }
    }
    EXPECT_EQ(volleys, c.volleys);
    // After 20 frames of curving it flies straight, a little faster.
    // Each of the first 20 frames: ×1.005, then turned by σ·0.0314159·(d + 1.5).
    float vx = qmtest::SinTimes(3.0f, 0.0f);
    float vy = qmtest::CosTimes(3.0f, 0.0f);
    const float sigma = c.turnOther ? -1.0f : 1.0f;
    for (int a = 0; a < 20; ++a) {
      vx *= 1.005f;
      vy *= 1.005f;
      RotateVector(vx, vy, sigma * 0.0314159f * (static_cast<float>(c.d) + 1.5f));
    }
    EXPECT_EQ(s->vx, vx);
    EXPECT_EQ(s->vy, vy);
    for (const EShot* b : Bullets()) EXPECT_EQ(b->graphic, c.turnOther ? 403 : 404);
    if (c.d == 4) {
      // No jitter: the pair straddles the perpendicular of the course exactly.
      const float course = Atan2f(s->vx, s->vy);
      EXPECT_EQ(s->volleyAngle, course + 1.570795f);
      const auto bullets = Bullets();
      EXPECT_TRUE(MovesAt(bullets[0], s->volleySpeed, s->volleyAngle + (0.0f - 0.5f) * 0.7f));
      EXPECT_TRUE(MovesAt(bullets[1], s->volleySpeed, s->volleyAngle + (1.0f - 0.5f) * 0.7f));
    }
    delete s;
  }
}

TEST_F(VessaObjectTest, CurvingShooterFadesOutInItsFirst20Frames) {
  auto* s = new (Enemies()) Vess1A3Shot(180.0f, 100.0f, 0.0f, true);
  auto& calls = RecordKitCalls();
  for (const auto& [age, alpha] : {std::pair{0, 100}, std::pair{19, 5}, std::pair{30, 0}}) {
    calls.clear();
    s->age = age;
    s->Draw();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].ints[1], alpha);
    EXPECT_EQ(calls[1].handle, Handle(img::kEShotSecondFirst + 7));
  }
}

}  // namespace
