/*
 * Checks the stage-two small enemies and their bursts against per-difficulty tables: bullet
 * counts, fields, ages, kill rewards and draw calls. Each case builds an enemy by placement new in
 * the enemy pool, sets the difficulty and clears bullets first, then steps frames and deletes the
 * enemy. RunAndNote tags each new bullet with its maker's age at that frame. Kit calls are
 * recorded between RecordKitCalls and KitSetCallRecorder(nullptr) and checked by name, handle and
 * values. The fixture adds an item pool, because kills drop items into it.
 */
#include "enemies/stage2_enemies.h"

#include <string>
#include <vector>

#include "common/exact.h"
#include "enemy_fixture.h"
#include "frame/angles.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "stage/item.h"
#include "stage/score.h"

namespace {

using qmtest::MovesAt;

// The enemy fixture with an item pool, for kills and their drops.
class Stage2Test : public EnemyFixture {
 protected:
  // The item pool is made after the base SetUp and freed before the base TearDown, the reverse
  // order.
  void SetUp() override {
    EnemyFixture::SetUp();
    const PoolSpec& spec = PoolSpecOf(PoolId::Item);
    stage_->Pool(PoolId::Item) = new TaskPool(spec.nodeSize, spec.capacity);
    // Power, drop counter and scores are zeroed so each test's kill rewards are read against zero;
    // the drop counter also decides which item a kill drops.
    g_gameStatus.power = 0;
    g_gameStatus.dropCounter = 0;
    g_gameStatus.scoreLow = g_gameStatus.scoreHigh = 0;
    g_gameStatus.stageScoreLow = g_gameStatus.stageScoreHigh = 0;
  }
  // Live items are deleted before their pool, and the stage slot is set back to null so nothing
  // holds the freed pool.
  void TearDown() override {
    TaskPool*& pool = stage_->Pool(PoolId::Item);
    DeleteAllTasks(pool);
    delete pool;
    pool = nullptr;
    EnemyFixture::TearDown();
  }

  // Items are collected in pool order, so a test can compare the kinds of a kill's drops in the
  // order they were made.
  std::vector<Item*> Items() const {
    std::vector<Item*> out;
    for (Item* i : LiveTasks<Item>(stage_->itemPool)) out.push_back(i);
    return out;
  }
  template <class T>
  std::vector<T*> EnemiesOfKind(std::int32_t kind) const {
    std::vector<T*> out;
    for (Enemy* e : LiveTasks<Enemy>(Enemies()))
      if (e->kind == kind) out.push_back(static_cast<T*>(e));
    return out;
  }
  // Book2s are added while at least two nodes are free, so the pool ends with zero or one free
  // node.
  void FillEnemyPool() {
    while (Enemies()->FreeCount() >= 2) new (Enemies()) Book2(180.0f, 100.0f);
  }
};

// Elf2 course 9 stands still.
constexpr float kStandStill = 9.0f;

// Each bullet of a run with the age its maker had when it fired.
struct Made {
  // The maker's age read before the frame in which the bullet appeared.
  int age;
  const EShot* bullet;
};
// The attribution assumes that a frame's new bullets come after all older ones in Bullets() and
// that no older bullet vanishes in that frame; otherwise the indices from before would be shifted.
std::vector<Made> RunAndNote(EnemyFixture& f, const Enemy* e, int frames) {
  std::vector<Made> made;
  for (int i = 0; i < frames; ++i) {
    const int before = f.BulletCount();
    const int age = e->age;
    f.Frame();
    const auto bullets = f.Bullets();
    for (int k = before; k < static_cast<int>(bullets.size()); ++k) made.push_back({age, bullets[k]});
  }
  return made;
}

// ---------------------------------------------------------------- Elf2

TEST_F(Stage2Test, Elf2KindsAreSwappedAgainstTheirRevenge) {
  // Courses 0 and 1 give opposite starting horizontal speeds, ±1.5. Plain and revenge swap kinds:
  // plain is 202 with 320 hp and revenge is 201 with 500.
  auto* plain = new (Enemies()) Elf2(100.0f, 100.0f, 0.0f, false);
  auto* revenge = new (Enemies()) Elf2(100.0f, 100.0f, 1.0f, true);
  EXPECT_EQ(plain->kind, 202);
  EXPECT_EQ(plain->hp, 320);
  EXPECT_EQ(revenge->kind, 201);
  EXPECT_EQ(revenge->hp, 500);
  EXPECT_EQ(plain->vx, 1.5f);
  EXPECT_EQ(revenge->vx, -1.5f);
}

TEST_F(Stage2Test, Elf2KillRewardsFollowTheSwappedKinds) {
  const struct {
    bool revenge;
    std::int32_t score;
    std::vector<std::int32_t> items;
  } cases[] = {
      {false, 10000, {item_kind::SmallPoint, item_kind::SmallPoint}},  // code 2
      {true, 2000, {item_kind::SmallPower}},  // code 0 with drop counter 0 (0 mod 3 = 0)
  };
  // Items, scores and drop counter are reset for each case so only this single kill is measured.
  for (const auto& c : cases) {
    DeleteAllTasks(stage_->itemPool);
    g_gameStatus.scoreLow = g_gameStatus.stageScoreLow = 0;
    g_gameStatus.dropCounter = 0;
    auto* elf = new (Enemies()) Elf2(100.0f, 100.0f, kStandStill, c.revenge);
    Enemy::Kill(elf, false);
    EXPECT_EQ(g_gameStatus.scoreLow, c.score) << c.revenge;
    EXPECT_EQ(g_gameStatus.stageScoreLow, c.score) << c.revenge;
    std::vector<std::int32_t> kinds;
    for (const Item* i : Items()) kinds.push_back(i->kind);
    EXPECT_EQ(kinds, c.items) << c.revenge;
    // Only the revenge kind's kill advances the drop counter; the plain kind's two small points
    // leave it at 0.
    EXPECT_EQ(g_gameStatus.dropCounter, c.revenge ? 1 : 0);
    delete elf;
  }
}

TEST_F(Stage2Test, Elf2FansBySideAndDifficulty) {
  const struct {
    int d;
    bool revenge;
    int count, period, graphic;
    float spread, change;
  } cases[] = {
      {0, false, 3, 120, 101, 0.02f, 0.8f},  {1, false, 4, 100, 101, 0.025f, 0.8f},
      {3, false, 6, 90, 107, 0.024f, 0.83f}, {4, false, 7, 80, 107, 0.026f, 0.85f},
      {0, true, 5, 100, 107, 0.04f, 0.8f},   {3, true, 5, 70, 113, 0.08f, 0.8f},
      {4, true, 7, 60, 113, 0.07f, 0.83f},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) Elf2(120.0f, 100.0f, kStandStill, c.revenge);
    elf->phase = 0;
    // With P = 120 on difficulty 0, 131 frames cover ages 0..130, which is just enough for the
    // volleys at 10 and 130 and no third.
    const auto made = RunAndNote(*this, elf, c.period + 11);  // volleys at ages 10 and P + 10
    ASSERT_EQ(static_cast<int>(made.size()), 2 * c.count) << "d " << c.d << " revenge " << c.revenge;
    // The aim is read after the run; it still equals the firing aim, because course 9 stands still
    // and the ship has not moved.
    const float aim = elf->AngleToPlayer();
    for (int i = 0; i < 2 * c.count; ++i) {
      const EShot* b = made[i].bullet;
      EXPECT_EQ(made[i].age, i < c.count ? 10 : c.period + 10);
      EXPECT_EQ(b->pattern, 13);
      EXPECT_EQ(b->graphic, c.graphic);
      EXPECT_EQ(b->f1, 8.0f);
      EXPECT_EQ(b->f2, c.change);
      EXPECT_EQ(b->i0, 8);
      // Even fans lean: the offsets run from -(n - 1) / 2 (integer) upward.
      const int k = i % c.count;
      // For 4 bullets, (4 - 1) / 2 = 1, so the offsets are -1, 0, 1, 2 spreads; for 3 they are -1,
      // 0, 1, centred on the aim.
      EXPECT_EQ(b->f0, aim + static_cast<float>(k - (c.count - 1) / 2) * c.spread);
    }
    delete elf;
  }
}

TEST_F(Stage2Test, Elf2FiresOutsideItsWindowWhenTheShipIsClose) {
  // Below y = 430 it fires only with the ship within 48 pixels.
  for (const auto& [shipY, bullets] : {std::pair{400.0f, 3}, std::pair{387.0f, 3}, std::pair{386.0f, 0}}) {
    ClearBullets();
    PutShip(180.0f, shipY);
    auto* elf = new (Enemies()) Elf2(180.0f, 435.0f, kStandStill, false);
    elf->phase = 0;
    Frames(11);
    EXPECT_EQ(BulletCount(), bullets) << "ship at " << shipY;
    delete elf;
  }
}

TEST_F(Stage2Test, Elf2ShotsOnDeathSpeedUpFromRest) {
  const struct {
    int d, graphic, frames;
    float speedUp;
    std::vector<float> offsets;
  } cases[] = {
      {0, 0, 0, 0.0f, {}},
      {1, 120, 80, 0.02f, {0.0f}},
      {2, 501, 80, 0.02f, {0.0f}},
      {3, 501, 100, 0.02f, {-1.570795f, 0.0f, 1.570795f}},
      {4, 501, 100, 0.024f, {-0.4f, 0.0f, 0.4f}},
  };
  for (const auto& c : cases) {
    for (bool revenge : {false, true}) {
      SetDifficulty(c.d);
      ClearBullets();
      // From here both components of (sin aim, cos aim)·0.01 differ when the
      // sine is rounded before the product.
      auto* elf = new (Enemies()) Elf2(100.0f, 80.0f, kStandStill, revenge);
      // OnKilled is called directly rather than through Kill, so only the death shots are made and
      // no score or drop follows.
      elf->OnKilled();
      const float aim = elf->AngleToPlayer();
      const auto bullets = Bullets();
      // Difficulty 0 fires nothing, 1 and 2 fire one bullet on the aim, and 3 and 4 fire three
      // around it.
      ASSERT_EQ(bullets.size(), c.offsets.size()) << "d " << c.d;
      for (std::size_t i = 0; i < bullets.size(); ++i) {
        const EShot* b = bullets[i];
        EXPECT_EQ(b->pattern, 13);
        EXPECT_EQ(b->graphic, c.graphic);
        EXPECT_EQ(b->f0, aim + c.offsets[i]);
        EXPECT_EQ(b->f1, 0.01f);
        // The bullet starts at 0.01 with the speed-up stored negated in f2; graphic, frame count
        // and offsets change with difficulty.
        EXPECT_EQ(b->f2, -c.speedUp);
        EXPECT_EQ(b->i0, c.frames);
        EXPECT_TRUE(MovesAt(b, 0.01f, aim));
      }
      delete elf;
    }
  }
}

// ---------------------------------------------------------------- ItemElf2

TEST_F(Stage2Test, ItemElf2SweepsAcrossTheAimFromTheFirstBulletsSide) {
  const struct {
    int d, count;
    float spread, speedStep;
  } cases[] = {{0, 2, 0.005f, -0.5f}, {2, 3, 0.02f, -0.5f}, {4, 5, 0.05f, -0.2f}};
  for (const auto& c : cases) {
    // The elf stands at x 150, so a ship at 300 is to its right and a ship at 20 to its left.
    for (const float shipX : {300.0f, 20.0f}) {
      SetDifficulty(c.d);
      ClearBullets();
      PutShip(shipX, 400.0f);
      auto* elf = new (Enemies()) ItemElf2(150.0f, 150.0f, 9);  // course 9 stands still
      elf->phase = 0;
      const float aim = elf->AngleToPlayer();
      Frame();
      // The second frame is the Act of age 1, and the first bullet made there fixes sweepSide.
      Frame();  // age 1: the first bullet decides the side
      // 360 - shipX moves the ship to the other side of x 150 (300 becomes 60, 20 becomes 340).
      // The later bullets aim at that new place, but the sweep's sign does not change.
      PutShip(360.0f - shipX, 400.0f);  // the ship crosses; the sweep keeps its side
      Frames(5 * c.count);
      const auto bullets = Bullets();
      ASSERT_EQ(static_cast<int>(bullets.size()), c.count) << "d " << c.d;
      // A ship on the left gives sweepSide 1 and offsets counted upward; a ship on the right gives
      // 0 and offsets counted downward.
      const float sign = shipX < 150.0f ? 1.0f : -1.0f;
      EXPECT_EQ(elf->sweepSide, shipX < 150.0f ? 1 : 0);
      // Each bullet aims anew: the later ones at the ship where it crossed to.
      const float crossedAim = Atan2f(360.0f - shipX - 150.0f, 400.0f - 150.0f);
      for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(bullets[i]->graphic, 204);
        // Example, difficulty 4: five bullets at offsets -2..2 of 0.05 times the sign, with speeds
        // 3.6, 3.4, 3.2, 3.0, 2.8. Only bullet 0 uses the aim taken before the ship moved.
        const float angle = (i == 0 ? aim : crossedAim) + sign * static_cast<float>(i - (c.count - 1) / 2) * c.spread;
        EXPECT_TRUE(MovesAt(bullets[i], 3.6f + static_cast<float>(i) * c.speedStep, angle)) << "d " << c.d << " " << i;
      }
      delete elf;
    }
  }
}

TEST_F(Stage2Test, ItemElf2ShotsOnDeath) {
  const struct {
    int d;
    std::vector<int> patterns;
  } cases[] = {{2, {}}, {3, {0}}, {4, {13, 13}}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) ItemElf2(100.0f, 100.0f, 0);
    // Every ItemElf2 starts with 60 hp. On death, difficulty 2 fires nothing, 3 fires one
    // pattern-0 bullet and 4 fires two pattern-13 bullets, all with graphic 108.
    EXPECT_EQ(elf->hp, 60);
    elf->OnKilled();
    std::vector<int> patterns;
    for (const EShot* b : Bullets()) {
      patterns.push_back(b->pattern);
      EXPECT_EQ(b->graphic, 108);
    }
    EXPECT_EQ(patterns, c.patterns) << "d " << c.d;
    delete elf;
  }
}

// ---------------------------------------------------------------- ArrowElf3

TEST_F(Stage2Test, ArrowElf3AppearsHoversFiringFixedFansAndLeaves) {
  // Totals for difficulties 0..4 over the hover. They split into fans of three below difficulty 3
  // (6 and 9 fans) and of five from there on (12 and 15 fans).
  const int bullets[] = {18, 27, 27, 60, 75};
  for (int d = 0; d < 5; ++d) {
    SetDifficulty(d);
    ClearBullets();
    auto* elf = new (Enemies()) ArrowElf3(180.0f, 100.0f);
    EXPECT_EQ(elf->drawPass, 0);
    // During ages 0..110 it cannot be shot and does not fire; the next frame makes it shootable
    // and moves it to draw pass 1.
    Frames(111);  // appearing: Act ages 0..110
    EXPECT_TRUE(elf->shotProof);
    EXPECT_EQ(BulletCount(), 0);
    Frame();
    EXPECT_FALSE(elf->shotProof);
    EXPECT_EQ(elf->drawPass, 1);
    Frames(180);  // hovering: the last Act (age 181) turns it away
    EXPECT_TRUE(elf->leaving) << "d " << d;
    EXPECT_EQ(BulletCount(), bullets[d]) << "d " << d;
    for (const EShot* b : Bullets()) EXPECT_EQ(b->graphic, 209);
    // The middle bullet of a fan flies straight down, whatever the aim.
    EXPECT_EQ(Bullets()[d < 3 ? 1 : 2]->vx, 0.0f);
    delete elf;
  }
}

TEST_F(Stage2Test, ArrowElf3LeavesTowardTheShipGainingPointOnePerFrame) {
  PutShip(300.0f, 400.0f);
  auto* elf = new (Enemies()) ArrowElf3(180.0f, 100.0f);
  // These 112 + 179 frames bring it to the last hovering frame; the next one turns it toward the
  // ship.
  Frames(112 + 179);
  const float x0 = elf->x;
  const float y0 = elf->y;
  Frame();  // turns to the ship from (x0, y0) at age 1
  ASSERT_TRUE(elf->leaving);
  const float aim = Atan2f(300.0f - x0, 400.0f - y0);
  float vx = qmtest::SinTimes(0.1f, aim);
  float vy = qmtest::CosTimes(0.1f, aim);
  // Speeds 0.2, 0.3, 0.4, 0.5: each frame scaled by (age + 1)/age.
  for (int age = 1; age <= 4; ++age) {
    // Age 1 gives k = 2 (0.1 to 0.2), then 3/2, 4/3 and 5/4 give 0.3, 0.4 and 0.5. The expected
    // components are multiplied in the same order, so each float rounding matches play.
    const float k = static_cast<float>(age + 1) / static_cast<float>(age);
    vx *= k;
    vy *= k;
    EXPECT_EQ(elf->vx, vx) << "age " << age;
    EXPECT_EQ(elf->vy, vy) << "age " << age;
    Frame();
  }
}

TEST_F(Stage2Test, ArrowElf3SwoopsInGrowingFromItsCentre) {
  auto* elf = new (Enemies()) ArrowElf3(100.0f, 100.0f);
  elf->age = 55;  // half grown, 20 pixels below its place
  auto& calls = RecordKitCalls();
  elf->Draw();
  KitSetCallRecorder(nullptr);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].ints[1], 127);
  EXPECT_STREQ(calls[1].name, "DrawImageStretched");
  // The stretched draw spans 93..117 by 113..137, a 24-pixel square at the half-grown age.
  EXPECT_EQ(std::vector<int>(calls[1].ints.begin(), calls[1].ints.begin() + 4), (std::vector<int>{93, 113, 117, 137}));
}

// ---------------------------------------------------------------- Skull1

TEST_F(Stage2Test, Skull1CannotBeShotAndKeepsHomingUntilAge60) {
  auto* skull = new (Enemies()) Skull1(180.0f, 380.0f);  // 20 pixels from the ship
  // For 59 frames it is shot-proof and its fuse is unlit. The frame after that clears shot-proof,
  // and only the Act of age 60 can light the fuse.
  Frames(59);
  EXPECT_TRUE(skull->shotProof);
  EXPECT_EQ(skull->fuse, 0);
  Frame();  // Act age 59, IsAlive age 60
  EXPECT_FALSE(skull->shotProof);
  EXPECT_EQ(skull->fuse, 0) << "still homing";
  Frame();  // Act age 60: close enough, the fuse starts and the skull stops
  // A lit fuse starts at 2. The skull stops falling and only creeps sideways at 0.001.
  EXPECT_EQ(skull->fuse, 2);
  EXPECT_EQ(skull->vy, 0.0f);
  EXPECT_EQ(std::fabs(skull->vx), 0.001f);
}

TEST_F(Stage2Test, Skull1FuseEndsInOneBurstOfPairs) {
  SetDifficulty(0);
  PutShip(180.0f, 400.0f);
  // Handle 901 stands for the crash effect so its plays can be counted among the recorded calls;
  // the old handle is put back at the end.
  const int savedCrash = g_soundTable.se[se::kCrash1];
  g_soundTable.se[se::kCrash1] = 901;
  auto* skull = new (Enemies()) Skull1(180.0f, 300.0f);
  // Homing for 60 frames moves it from y 300 to 330, which is 70 short of the ship at 400, and the
  // fuse lights there.
  Frames(60);  // Act ages 0..59: homes 30 pixels
  Frames(43);  // the fuse burns from 2 to 44
  ASSERT_TRUE(IsLive(skull));
  EXPECT_TRUE(EnemiesOfKind<Skull1_Explode>(kKindSkull1Explode).empty());
  auto& calls = RecordKitCalls();
  Frame();
  KitSetCallRecorder(nullptr);
  EXPECT_FALSE(IsLive(skull));
  const auto bursts = EnemiesOfKind<Skull1_Explode>(kKindSkull1Explode);
  ASSERT_EQ(bursts.size(), 1u);
  // killed 0 marks a burst from a burnt fuse, whose rings fire pairs.
  EXPECT_EQ(bursts[0]->killed, 0);
  // It crept 0.001 a frame in the 44 frames of its fuse, and aims from there.
  float x = 180.0f;
  // Adding 0.001 forty-four times in float reproduces the rounding the creep builds up, which a
  // single 180.044 would not.
  for (int i = 0; i < 44; ++i) x += 0.001f;
  EXPECT_EQ(bursts[0]->x, x);
  EXPECT_EQ(bursts[0]->y, 330.0f);
  EXPECT_EQ(bursts[0]->direction, Atan2f(180.0f - x, 400.0f - 330.0f));
  std::vector<int> particleKinds;
  for (const Particle* p : Particles()) particleKinds.push_back(p->kind);
  EXPECT_EQ(particleKinds, (std::vector<int>{7, 8, 9}));
  int crashes = 0;
  // Exactly one crash effect plays, in the frame where the skull turns into its burst.
  for (const KitCall& c : calls) crashes += c.name == std::string("PlaySoundHandle") && c.handle == 901;
  EXPECT_EQ(crashes, 1);
  g_soundTable.se[se::kCrash1] = savedCrash;
}

TEST_F(Stage2Test, Skull1FuseStartsByTimeWhenTheShipIsFar) {
  for (int d : {0, 4}) {
    SetDifficulty(d);
    DeleteAllTasks(Enemies());
    PutShip(180.0f, 1000.0f);
    auto* skull = new (Enemies()) Skull1(180.0f, 10.0f);
    // Difficulty 0 waits 300 frames and difficulty 4 waits 180, (10 - d) × 30; the fuse lights on
    // the next frame even with the ship 990 away.
    Frames((10 - d) * 30);
    EXPECT_EQ(skull->fuse, 0) << "d " << d;
    Frame();
    EXPECT_EQ(skull->fuse, 2) << "d " << d;
  }
}

TEST_F(Stage2Test, Skull1ShotDownBurstsInSingles) {
  auto* skull = new (Enemies()) Skull1(100.0f, 200.0f);
  Enemy::Kill(skull, false);
  delete skull;
  const auto bursts = EnemiesOfKind<Skull1_Explode>(kKindSkull1Explode);
  ASSERT_EQ(bursts.size(), 1u);
  // Shot down, the burst has killed 1 and fires single bullets. It aims from (100, 200) toward the
  // ship: 80 across and 200 down.
  EXPECT_EQ(bursts[0]->killed, 1);
  EXPECT_EQ(bursts[0]->direction, Atan2f(80.0f, 200.0f));
  EXPECT_EQ(g_gameStatus.scoreLow, 20000);
  // The kill pays 20000 and drops two items.
  EXPECT_EQ(Items().size(), 2u);  // code 1
}

TEST_F(Stage2Test, Skull1WithNoFreeNodeStillEnds) {
  auto* skull = new (Enemies()) Skull1(180.0f, 380.0f);
  FillEnemyPool();
  // Fuse 44 and age 100 put it at the last frame of its fuse, past the shot-proof and homing ages.
  skull->fuse = 44;
  skull->age = 100;
  Frame();
  // With the pool nearly full the skull still goes away, and no burst is made.
  EXPECT_FALSE(IsLive(skull));
  EXPECT_TRUE(EnemiesOfKind<Skull1_Explode>(kKindSkull1Explode).empty());
}

TEST_F(Stage2Test, Skull1BlinksWhileItsFuseBurns) {
  // FakeImages gives image id n the handle 1000 + n, so the handles checked below identify images.
  const FakeImages images(1000);
  auto* skull = new (Enemies()) Skull1(100.7f, 50.2f);
  const struct {
    int age, fuse;
    float vx;
    std::vector<std::string> calls;
    int dx;
  } cases[] = {
      {30, 0, -0.1f, {"SetBlendMode", "DrawImage", "SetBlendMode"}, -18},
      {70, 4, 0.001f, {"DrawImageMirrored"}, -19},
      {70, 5, 0.001f, {}, 0},
      {70, 45, 0.001f, {}, 0},
  };
  for (const auto& c : cases) {
    skull->age = c.age;
    skull->fuse = c.fuse;
    skull->vx = c.vx;
    auto& calls = RecordKitCalls();
    skull->Draw();
    KitSetCallRecorder(nullptr);
    std::vector<std::string> names;
    for (const KitCall& k : calls) names.push_back(k.name);
    EXPECT_EQ(names, c.calls) << "fuse " << c.fuse;
    for (const KitCall& k : calls) {
      if (k.name == std::string("SetBlendMode") && k.ints[0] == 1) {
        EXPECT_EQ(k.ints[1], c.age * 255 / 60);
      }
      if (k.name != std::string("SetBlendMode")) {
        EXPECT_EQ(k.handle, 1000 + img::kExploder);
        // The position 100.7, 50.2 is drawn from 100 and 50, so the image's corner is at 100 + dx
        // and 50 - 18 = 32.
        EXPECT_EQ(k.ints[0], 100 + c.dx);
        EXPECT_EQ(k.ints[1], 50 - 18);
      }
    }
  }
}

TEST_F(Stage2Test, Skull1ExplodeRingsByCaseAndDifficulty) {
  const struct {
    bool killed;
    int d, bullets, graphic, lastRingAge;
  } cases[] = {
      {false, 0, 12, 302, 6},  {false, 1, 18, 302, 11}, {false, 2, 30, 302, 17},
      {false, 3, 50, 302, 17}, {false, 4, 80, 302, 29}, {true, 0, 9, 301, 17},
      {true, 1, 18, 301, 17},  {true, 2, 30, 301, 25},  {true, 3, 48, 301, 29},
      {true, 4, 64, 301, 29},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    // The burst starts with direction 0.3, and both kinds are shot-proof.
    auto* burst = new (Enemies()) Skull1_Explode(180.0f, 200.0f, 0.3f, c.killed);
    EXPECT_TRUE(burst->shotProof);
    const auto made = RunAndNote(*this, burst, 50);
    ASSERT_EQ(static_cast<int>(made.size()), c.bullets) << "killed " << c.killed << " d " << c.d;
    EXPECT_EQ(made.front().age, 1);
    // The first ring comes at age 1. The table's last ring age varies by case, from 6 up to 29.
    EXPECT_EQ(made.back().age, c.lastRingAge);
    for (const Made& m : made) EXPECT_EQ(m.bullet->graphic, c.graphic);
    // Age 50 is its last frame; one more frame removes it.
    ASSERT_TRUE(IsLive(burst)) << "age 50 is its last";
    Frame();
    EXPECT_FALSE(IsLive(burst));
  }
}

TEST_F(Stage2Test, Skull1ExplodeSpawnsOnItsRingAndSplitsPairs) {
  // One ring each: way i at θ = direction + i·6.28318/W, spawned at
  // r·(sin θ, cos θ) from the burst; a fuse's ring fires pairs at θ ∓ σ.
  const struct {
    bool killed;
    int d, ring, ways;
    float radius, radiusStep, speed, speedStep, split, splitStep;
  } cases[] = {
      {false, 0, 1, 3, 0.0f, 3.5f, 1.6f, 0.6f, 1.54159f, 0.8f},  // age 6
      {true, 2, 2, 6, 10.0f, -1.5f, 0.8f, 0.7f, 0.0f, 0.0f},     // age 13
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    // At the origin the spawn point is r·sin θ itself, not rounded again
    // into a larger sum.
    auto* burst = new (Enemies()) Skull1_Explode(0.0f, 0.0f, 0.3f, c.killed);
    const auto made = RunAndNote(*this, burst, 14);
    const int perWay = c.killed ? 1 : 2;
    // Case 1 uses ring 1 with 3 ways of 2 bullets, so it reads bullets 6..11. Case 2 uses ring 2
    // with 6 single ways, so bullets 12..17.
    const int first = c.ring * c.ways * perWay;
    ASSERT_GE(static_cast<int>(made.size()), first + c.ways * perWay) << "killed " << c.killed;
    const float k = static_cast<float>(c.ring);
    // Case 1 gives r = 3.5, speed 2.2 and split 2.34159. Case 2 gives r = 10 - 3 = 7, speed 0.8 +
    // 1.4 = 2.2 and split 0.
    const float r = c.radius + k * c.radiusStep;
    const float speed = c.speed + k * c.speedStep;
    const float split = c.split + k * c.splitStep;
    for (int i = 0; i < c.ways; ++i) {
      const float theta = 0.3f + static_cast<float>(i) * 6.28318f / static_cast<float>(c.ways);
      for (int j = 0; j < perWay; ++j) {
        const EShot* b = made[first + i * perWay + j].bullet;
        SCOPED_TRACE(testing::Message() << "killed " << c.killed << " way " << i << " bullet " << j);
        EXPECT_EQ(b->x, qmtest::SinTimes(r, theta));
        EXPECT_EQ(b->y, qmtest::CosTimes(r, theta));
        const float angle = c.killed ? theta : j == 0 ? theta - split : theta + split;
        EXPECT_TRUE(MovesAt(b, speed, angle));
      }
    }
    delete burst;
  }
}

// ---------------------------------------------------------------- Book2

TEST_F(Stage2Test, Book2SalvosOfBrakingBullets) {
  const struct {
    int d, count, salvos, brake, speedUpFrames;
    float speedUp, speedUpStep;
  } cases[] = {
      {0, 1, 5, 60, 30, 0.12f, -0.01f},  {1, 1, 8, 50, 25, 0.13f, -0.008f}, {2, 3, 8, 45, 30, 0.15f, -0.008f},
      {3, 3, 10, 45, 30, 0.18f, -0.01f}, {4, 5, 12, 40, 30, 0.2f, -0.01f},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* book = new (Enemies()) Book2(180.0f, 100.0f);
    // Hit points grow 50 per difficulty: 400 on 0 and 600 on 4.
    EXPECT_EQ(book->hp, (c.d + 8) * 50);
    EXPECT_EQ(book->kind, kKindBook2);
    EXPECT_TRUE(book->shotProof);
    // After 70 + 125 + 68 frames the book has closed and left the pool.
    const auto made = RunAndNote(*this, book, 70 + 125 + 68);
    EXPECT_FALSE(IsLive(book)) << "closed and gone";
    ASSERT_EQ(static_cast<int>(made.size()), c.count * c.salvos) << "d " << c.d;
    for (int i = 0; i < static_cast<int>(made.size()); ++i) {
      const int k = i / c.count;
      const EShot* b = made[i].bullet;
      // Salvo k comes at age 31 + 3k, so on difficulty 0 the five salvos are at 31, 34, 37, 40 and
      // 43.
      EXPECT_EQ(made[i].age, 31 + 3 * k);
      EXPECT_EQ(b->pattern, 26);
      EXPECT_EQ(b->graphic, 209);
      EXPECT_EQ(b->f1, 4.0f);
      // The speed-up falls per salvo: on difficulty 0 it goes 0.12, 0.11, 0.10 and so on.
      EXPECT_EQ(b->f2, c.speedUp + static_cast<float>(k) * c.speedUpStep);
      EXPECT_EQ(b->i0, c.brake);
      EXPECT_EQ(b->i1, c.speedUpFrames);
    }
  }
}

TEST_F(Stage2Test, Book2SalvosTurnTowardTheShipAtMostByItsLimit) {
  for (const auto& [d, turn] : {std::pair{2, 0.0f}, std::pair{4, 0.04f}}) {
    SetDifficulty(d);
    ClearBullets();
    PutShip(180.0f, 400.0f);
    auto* book = new (Enemies()) Book2(180.0f, 100.0f);
    // The first salvo comes at age 31, while the ship is straight below, so its middle bullet has
    // angle 0.
    Frames(70 + 32);  // the first salvo, straight down
    PutShip(500.0f, 100.0f);  // far to the side
    // Seven frames cover the next two salvos, three frames apart, after the ship moved far to the
    // right.
    Frames(7);        // two more salvos
    std::vector<float> middles;
    const auto bullets = Bullets();
    const int count = d == 2 ? 3 : 5;
    ASSERT_EQ(static_cast<int>(bullets.size()), 3 * count);
    // (count - 1) / 2 picks the middle bullet: index 1 of 3 and 2 of 5.
    for (int k = 0; k < 3; ++k) middles.push_back(bullets[k * count + (count - 1) / 2]->f0);
    EXPECT_EQ(middles[0], 0.0f);
    // Difficulty 2 does not turn at all, while 4 turns 0.04 more per salvo: 0.04, then 0.04 +
    // 0.04.
    EXPECT_EQ(middles[1], turn) << "d " << d;
    EXPECT_EQ(middles[2], turn + turn) << "d " << d;
    delete book;
  }
}

TEST_F(Stage2Test, Book2DrawsItsOwnPictures) {
  const FakeImages images(1000);
  auto* book = new (Enemies()) Book2(100.0f, 100.0f);
  book->open = 1;
  // With the book open, age 30 still shows picture 4; from age 31 on, the last call draws picture
  // 5.
  for (const auto& [age, picture] : {std::pair{30, 4}, std::pair{31, 5}, std::pair{151, 5}}) {
    book->age = age;
    auto& calls = RecordKitCalls();
    book->Draw();
    KitSetCallRecorder(nullptr);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().handle, 1000 + img::kBookFirst + picture) << "age " << age;
  }
}

}  // namespace
