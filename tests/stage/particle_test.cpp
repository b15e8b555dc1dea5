#include "stage/particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "play_fixture/play_fixture.h"
#include "platform/kit.h"
#include "stage/item.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"

namespace {

constexpr std::uint32_t kSeed = 4711;

class ParticleTest : public playtest::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    MakeStage(kPlayStory, 1, 0, 0, kSeed);
  }

  TaskPool& Pool() { return *Stage().particlePool; }
  int Live() { return Pool().LiveCount(); }
  std::vector<Particle*> Particles() {
    std::vector<Particle*> out;
    for (Particle* p : LiveTasks<Particle>(Pool())) out.push_back(p);
    return out;
  }
  int CountKind(int kind) {
    int n = 0;
    for (Particle* p : LiveTasks<Particle>(Pool())) n += p->kind == kind;
    return n;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) UpdateTasks(&Pool());
  }
  // Frames until the pool is empty again (-1 when it outlives `limit`).
  int FramesToEmpty(int limit = 400) {
    for (int f = 1; f <= limit; ++f) {
      Step();
      if (Live() == 0) return f;
    }
    return -1;
  }

  // Fills the pool with long-lived fillers until fewer than two nodes are
  // free, keeping `keepFree` nodes beyond that.
  void FillPool(int keepFree = 0) {
    while (Pool().FreeCount() - keepFree >= 2) ASSERT_NE(new (Pool()) Particle(58, 0, 0, 0, 0), nullptr);
  }

  // Random values drawn since the generator was seeded with `seed`.
  static int DrawsSince(std::uint32_t seed) {
    const std::uint32_t next = RandomNext32();
    SeedRandom(seed);
    for (int n = 0; n < 100000; ++n)
      if (RandomNext32() == next) return n;
    return -1;
  }

  // The drawings one DrawLayer pass makes.
  int ImageDrawsInLayer(Particle* p, int layer) {
    calls_.Clear();
    p->DrawLayer(layer);
    int n = 0;
    for (const KitCall& c : calls_.All()) n += playtest::IsImageDraw(c) || std::string(c.name) == "DrawPoint";
    return n;
  }
  int BlendParam() {
    const auto blends = calls_.Named("SetBlendMode");
    return blends.empty() ? -9999 : blends.front().ints[1];
  }
};

TEST_F(ParticleTest, KindsDrawOnlyInTheirOwnLayer) {
  struct Case {
    int kind;
    std::int32_t p1;
    int layer;  // -1: never drawn
  };
  const Case cases[] = {{1, 0, 3},  {3, 0, 3},     {13, 0, 3},  {18, 0, 9}, {21, 0, 3},  {55, 0, 9},
                        {57, 0, 3}, {57, 10000, 2}, {58, 0, 7},  {63, 40, 3}, {39, 0, -1}, {50, 0, -1},
                        {52, 0, -1}, {56, 0, -1},  {62, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Particle* p = Particle::InitTimed(c.kind, 100, 100, 5, c.p1, 0, 0);
    ASSERT_NE(p, nullptr);
    for (int layer = 0; layer <= 10; ++layer)
      EXPECT_EQ(ImageDrawsInLayer(p, layer) > 0, layer == c.layer) << "layer " << layer;
    delete p;
  }
}

// Kind 57's point rings, whatever way they are worked out, land every point
// where its own angle puts it: the drawn pixels follow from these calls.
TEST_F(ParticleTest, Kind57PointsLieWhereTheirAnglesPutThem) {
  const float x = 123.37f, y = 201.8f;
  for (std::int32_t p1 : {0, 7, 10003, -5}) {
    for (int age = 0; age <= 62; ++age) {  // past its last drawn age too
      SCOPED_TRACE(testing::Message() << "p1 " << p1 << " age " << age);
      Particle* p = Particle::InitTimed(57, x, y, age, p1, 0, 0);
      ASSERT_NE(p, nullptr);
      calls_.Clear();
      p->DrawLayer(p->Layer());
      std::vector<std::pair<int, int>> drawn, expected;
      for (const KitCall& c : calls_.Named("DrawPoint")) drawn.push_back({c.ints[0], c.ints[1]});
      const float turn = (p1 % 2 == 1 ? -1.0f : 1.0f) * 0.2f * static_cast<float>(age);
      for (int j = 0; j < 3; ++j) {
        const int n = 7 - 2 * j;
        const float r = 3.0f * static_cast<float>(j + 1);
        for (int i = 0; i < n; ++i) {
          const float a = turn + static_cast<float>(i) * 6.28318f / static_cast<float>(n) +
                          3.14159f * static_cast<float>(j);
          expected.push_back({static_cast<int>(x + r * Sinf(a)), static_cast<int>(y + r * Cosf(a))});
        }
      }
      EXPECT_EQ(drawn, expected);
      delete p;
    }
  }
}

TEST_F(ParticleTest, LifetimesOfKindsThatEndTheirOwnWay) {
  // Kind 18 is gone at its first update: it is seen only in the frame it was made.
  Particle::InitTimed(18, 100, 100, 7, 3, 0, 0);
  EXPECT_EQ(FramesToEmpty(), 1);

  // Kind 21 counts down from its start age and ends when it reaches 1.
  Particle* trail = Particle::InitTimed(21, 100, 100, 14, 0, 0, 0);
  calls_.Clear();
  trail->DrawLayer(3);
  EXPECT_EQ(BlendParam(), 255);  // 19 * 14 clamped: full brightness
  Step();
  EXPECT_EQ(trail->age, 13);
  EXPECT_EQ(FramesToEmpty(), 12);

  // Kind 39 lives to age 3; its burst at age 2 makes five puffs of each kind.
  Particle::InitAt(39, 100, 100, 0, nullptr);
  Step(3);
  EXPECT_EQ(CountKind(37), 5);
  EXPECT_EQ(CountKind(38), 5);
  EXPECT_EQ(CountKind(39), 1);
  Step();
  EXPECT_EQ(CountKind(39), 0);

  // Kind 56 ends only when its maker raises p1.
  DeleteAllTasks(&Pool());
  Particle* orbit = Particle::InitAt(56, 100, 100, 0, Stage().ship);
  Step(300);
  EXPECT_EQ(CountKind(56), 1);
  orbit->p1 = Particle::kOrbitEnd;
  Step();
  EXPECT_EQ(CountKind(56), 0);

  // Kind 54 needs a current boss in phase 11.
  DeleteAllTasks(&Pool());
  Particle::InitAt(54, 100, 100, 0, nullptr);
  EXPECT_EQ(FramesToEmpty(), 1);
}

TEST_F(ParticleTest, Kind52ChargesWithNineSoundsAndFiresInItsLastLifetimeTest) {
  Particle* charge = Particle::InitAt(52, 120, 300, 0, nullptr);
  ASSERT_NE(charge, nullptr);
  const int chargeSound = playtest::EffectHandle(se::kSabel_ExCharge);
  const int shotSound = playtest::EffectHandle(se::kSabel_ExShot);
  Step(110);  // the Acts saw ages 0..109
  EXPECT_EQ(calls_.SoundCalls("PlaySoundHandle", chargeSound).size(), 9u);
  EXPECT_EQ(calls_.SoundCalls("PlaySoundHandle", shotSound).size(), 0u);
  EXPECT_EQ(Live(), 1);
  EXPECT_EQ(Stage().myBombPool->LiveCount(), 0);

  Step();  // age reaches 111
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(calls_.SoundCalls("PlaySoundHandle", shotSound).size(), 1u);
  ASSERT_EQ(Stage().myBombPool->LiveCount(), 1);
  const MyBomb* bomb = static_cast<const MyBomb*>(Stage().myBombPool->First());
  EXPECT_EQ(bomb->type, bomb_type::kSabelExBurst);
  EXPECT_EQ(bomb->x, 120.0f);
  EXPECT_EQ(bomb->y, 300.0f);
  EXPECT_EQ(bomb->duration, 0);
}

TEST_F(ParticleTest, RandomStartAgeIsAlwaysDrawnForTheRotatingStreaks) {
  // A seed whose first draw gives start age 40.
  std::uint32_t seed = 1;
  for (;; ++seed) {
    SeedRandom(seed);
    if (RandomUpTo(5) == 2) break;
  }
  SeedRandom(seed);
  Particle* p = Particle::InitEffect(3, 100, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->age, 40);
  calls_.Clear();
  p->DrawLayer(3);
  const auto draws = calls_.ImageDraws(img::kStreakFirst);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_NEAR(draws[0].reals[1], 2 * 3.14159 / 6, 1e-6);  // two steps of 30 degrees
  EXPECT_EQ(FramesToEmpty(), 19);                        // until age 59

  // Built directly, it still gets its random start: one draw.
  SeedRandom(seed);
  Particle* direct = new (Pool()) Particle(3, 0, 0, 0, 0);
  EXPECT_EQ(direct->age, 40);
  EXPECT_EQ(DrawsSince(seed), 1);
}

TEST_F(ParticleTest, DrawCountsWithAndWithoutFreeNodes) {
  struct Case {
    const char* what;
    int kind;
    std::int32_t p1;
    int steps;  // updates of the maker
    int withNodes;
    int withoutNodes;
  };
  const Case cases[] = {
      {"burst: four values a pair, drawn before the node", 39, 0, 3, 20, 20},
      {"warp: one value a spark, drawn before the node", 62, 0, 31, 7, 7},
      {"orbit trail: six values a trail particle that is made", 56, 0, 1, 54, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool full : {false, true}) {
      DeleteAllTasks(&Pool());
      Particle* maker = Particle::InitAt(c.kind, 100, 100, c.p1, Stage().ship);
      ASSERT_NE(maker, nullptr);
      if (full) FillPool();
      const int liveBefore = Live();
      SeedRandom(kSeed);
      Step(c.steps);
      EXPECT_EQ(DrawsSince(kSeed), full ? c.withoutNodes : c.withNodes) << (full ? "full" : "free");
      if (full) {
        EXPECT_LE(Live(), liveBefore);
      }
    }
  }

  // The makers that take a node first draw nothing when refused.
  for (int kind : {3, 19}) {
    DeleteAllTasks(&Pool());
    SeedRandom(kSeed);
    ASSERT_NE(Particle::InitEffect(kind, 100, 100), nullptr);
    EXPECT_EQ(DrawsSince(kSeed), 1);
    FillPool();
    SeedRandom(kSeed);
    EXPECT_EQ(Particle::InitEffect(kind, 100, 100), nullptr);
    EXPECT_EQ(new (Pool()) Particle(kind, 100, 100, 0, 0), nullptr);
    EXPECT_EQ(DrawsSince(kSeed), 0);
  }
}

TEST_F(ParticleTest, WarpWithoutSoundStillMakesItsFlashAndSevenSparks) {
  Particle::InitAt(62, 100, 100, 0, nullptr);
  Step(31);  // the sparks come when the Act sees age 30
  EXPECT_EQ(CountKind(60), 1);
  EXPECT_EQ(CountKind(61), 7);
  EXPECT_EQ(calls_.SoundCalls("PlaySoundHandle", playtest::EffectHandle(se::kWarp)).size(), 0u);

  DeleteAllTasks(&Pool());
  Particle::InitAt(62, 100, 100, 1, nullptr);
  Step(2);
  EXPECT_EQ(CountKind(60), 1);
  EXPECT_EQ(calls_.SoundCalls("PlaySoundHandle", playtest::EffectHandle(se::kWarp)).size(), 1u);
}

TEST_F(ParticleTest, AnchoredKindsFollowTheirObjectAndStayPutOnceItIsGone) {
  Item* anchor = new (Stage().itemPool) Item(item_kind::BigPower, 200, 200);
  ASSERT_NE(anchor, nullptr);
  Particle* gather = Particle::InitAt(33, -100, -100, 0, anchor);  // p1 0: straight below
  Particle* spiral = Particle::InitAt(58, -100, -100, 0, anchor);
  ASSERT_NE(gather, nullptr);
  ASSERT_NE(spiral, nullptr);
  EXPECT_EQ(gather->Anchor(), anchor);

  gather->Act();  // age 0: 4 * (0 - 30) along the angle
  EXPECT_FLOAT_EQ(gather->x, 200.0f);
  EXPECT_FLOAT_EQ(gather->y, 80.0f);
  spiral->age = 90;
  spiral->Act();  // radius 1.2 * -90 at angle 0.0314159 * 90
  EXPECT_NEAR(spiral->x, 200.0f - 108.0f * std::sin(2.827431), 1e-3);
  EXPECT_NEAR(spiral->y, 200.0f - 108.0f * std::cos(2.827431), 1e-3);

  // The anchor goes and another item takes its node: the handle no longer
  // names anything, and the particles keep their places.
  delete anchor;
  Item* other = new (Stage().itemPool) Item(item_kind::BigPower, 20, 20);
  ASSERT_EQ(static_cast<void*>(other), static_cast<void*>(anchor));  // same node, new generation
  EXPECT_EQ(gather->Anchor(), nullptr);
  const float gx = gather->x, gy = gather->y, sx = spiral->x, sy = spiral->y;
  gather->Act();
  spiral->Act();
  EXPECT_EQ(gather->x, gx);
  EXPECT_EQ(gather->y, gy);
  EXPECT_EQ(spiral->x, sx);
  EXPECT_EQ(spiral->y, sy);

  // Unset anchors leave kind 34 where it was made.
  Particle* lone = Particle::InitAt(34, 50, 60, 1, nullptr);
  lone->Act();
  EXPECT_EQ(lone->x, 50.0f);
  EXPECT_EQ(lone->y, 60.0f);
}

TEST_F(ParticleTest, IntegerAndRealArithmeticChoices) {
  // Kind 18: p1 / 4 is an integer division; 1.1 a float constant.
  Particle* beam = Particle::InitTimed(18, 100.0f, 200.0f, 0, 6, 0, 0);
  calls_.Clear();
  beam->DrawLayer(9);
  auto draws = calls_.ImageDraws(img::kShotFirst + 6);
  ASSERT_EQ(draws.size(), 1u);
  // w = 18, z = trunc(1.1f * 18 + 12) = 31, cx = 100 + 1.
  EXPECT_EQ(draws[0].ints[0], 101 - 31);
  EXPECT_EQ(draws[0].ints[1], 208 - 62);
  EXPECT_EQ(draws[0].ints[2], 101 + 31);
  EXPECT_EQ(draws[0].ints[3], 208);
  delete beam;

  // Kinds 30 to 32 fade over their life: age / life is real.
  Particle* charge = Particle::InitTimed(30, 100, 100, 60, 0, 0, 0);
  calls_.Clear();
  charge->DrawLayer(3);
  EXPECT_EQ(BlendParam(), 95);  // trunc(191 * 0.5)
  delete charge;

  // Kind 33 shrinks smoothly: the scale is real.
  Particle* gather = Particle::InitTimed(33, 100, 100, 15, 0, 0, 0);
  calls_.Clear();
  gather->DrawLayer(3);
  draws = calls_.ImageDraws(img::kSparkFirst + 11);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_DOUBLE_EQ(draws[0].reals[0], 1.0);
  delete gather;
}

TEST_F(ParticleTest, Kind40FlickersOnEvenAgesFromTen) {
  Particle* flash = Particle::InitTimed(40, 100, 100, 9, 0, 0, 0);
  std::vector<int> drawn;
  for (int age = 9; age <= 14; ++age) {
    flash->age = age;
    if (ImageDrawsInLayer(flash, 3) > 0) drawn.push_back(age);
  }
  EXPECT_EQ(drawn, (std::vector<int>{9, 10, 12, 14}));
}

}  // namespace
