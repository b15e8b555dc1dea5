/*
 * Checks the stage-two script ids and the larger enemies: the ghost generator, ghost courses and
 * intangibility, FlowerElf2, and Goyle1's rows and scatters. Expected numbers are rebuilt in
 * float, step by step, in the order the enemy computes them, so exact equality holds. Random draws
 * are predicted by seeding, drawing and seeding again with the same value, so the enemy's own
 * draws repeat the predicted ones. The local Step runs Act and Update without the pool, so an
 * enemy that leaves the field is still there to inspect.
 */
#include "enemies/stage2_large_enemies.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "enemies/stage2_enemies.h"
#include "common/exact.h"
#include "enemy_fixture.h"
#include "frame/angles.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "stage/score.h"
#include "stage/stage_script.h"

namespace {

using qmtest::MovesAt;

class Stage2LargeTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    g_gameStatus.scoreLow = g_gameStatus.scoreHigh = 0;
    g_gameStatus.stageScoreLow = g_gameStatus.stageScoreHigh = 0;
    g_gameStatus.dropCounter = 0;
  }

  template <class T>
  std::vector<T*> EnemiesOfKind(std::int32_t kind) const {
    std::vector<T*> out;
    for (Enemy* e : LiveTasks<Enemy>(Enemies()))
      if (e->kind == kind) out.push_back(static_cast<T*>(e));
    return out;
  }
  // Bullets are counted by graphic, which separates patterns fired together, such as rows and
  // scatters.
  std::map<int, int> BulletsByGraphic() const {
    std::map<int, int> out;
    for (const EShot* b : Bullets()) ++out[b->graphic];
    return out;
  }
};

// Steps one enemy as the pool would, but keeps it when it leaves the field.
void Step(Enemy* e, int frames) {
  for (int i = 0; i < frames; ++i) {
    e->Act();
    e->Update();
  }
}

// A scatter bullet's turn from its remembered aim for the draw r0:
// (1 - w)·sign·A' with q = (r0 - 50)/50 and w = √(√|q|), each root rounded.
float ScatterTurn(int r0, float spread) {
  // Example: r0 = 66 gives q = 0.32, root 0.5657 and w 0.7521, a turn of about +0.0496. r0 = 0 or
  // 100 gives |q| = 1 and no turn. r0 = 50 gives q = 0, which is not above zero, so the turn is
  // -spread.
  const float q = static_cast<float>(r0 - 50) / 50.0f;
  const float root = static_cast<float>(std::sqrt(static_cast<double>(std::fabs(q))));
  const float w = static_cast<float>(std::sqrt(static_cast<double>(root)));
  return (1.0f - w) * (q > 0.0f ? 1.0f : -1.0f) * spread;
}

// ---------------------------------------------------------------- script ids

TEST_F(Stage2LargeTest, ScriptIdsMakeTheStageTwoClasses) {
  const PoolSpec& spec = PoolSpecOf(PoolId::StageLoader);
  TaskPool loaders(spec.nodeSize, spec.capacity);
  const struct {
    int id, kind;
  } cases[] = {{201, 202}, {202, 201}, {203, 203}, {204, 204}, {205, 205}, {206, 0},
               {207, 207}, {208, 208}, {209, 0},   {210, 210}, {211, 211}};
  for (const auto& c : cases) {
    DeleteAllTasks(Enemies());
    StageScriptRecord record;
    record.id = c.id;
    record.x = 120;
    record.y = 90;
    record.param = 2;
    (new (loaders) StageLoader(record))->Execute();
    DeleteAllTasks(&loaders);
    if (c.kind == 0) {
      EXPECT_EQ(Enemies()->LiveCount(), 0) << c.id << " makes nothing";
      continue;
    }
    ASSERT_EQ(Enemies()->LiveCount(), 1) << c.id;
    const auto* e = static_cast<const Enemy*>(Enemies()->First());
    EXPECT_EQ(e->kind, c.kind) << c.id;
    EXPECT_EQ(e->x, 120.0f) << c.id;
    // Id 208 starts at y -40 whatever the record's y.
    EXPECT_EQ(e->y, c.id == 208 ? -40.0f : 90.0f) << c.id;
  }
}

// ---------------------------------------------------------------- Ghost1_Generator

TEST_F(Stage2LargeTest, Ghost1GeneratorReleasesOneGhostPerWave) {
  const struct {
    int course, ghosts, period;
  } cases[] = {{0, 21, 40}, {3, 13, 40}, {6, 9, 40}, {7, 9, 55}, {10, 9, 75}, {12, 13, 60}, {99, 13, 40}};
  for (const auto& c : cases) {
    DeleteAllTasks(Enemies());
    DeleteAllTasks(BulletPool());
    g_gameStatus.stageEnemies = 0;
    auto* generator = new (Enemies()) Ghost1_Generator(180.0f, 100.0f, c.course);
    EXPECT_TRUE(generator->shotProof);
    EXPECT_FALSE(generator->damageProof);
    std::vector<int> madeAt;
    int lastAge = -1;
    // A ghost's release shows as a rise in stageEnemies; the age before the frame is taken as the
    // wave's age.
    while (IsLive(generator)) {
      const int before = g_gameStatus.stageEnemies;
      lastAge = generator->age;
      Frame();
      ASSERT_LT(lastAge, 2000);
      if (g_gameStatus.stageEnemies == before) continue;
      madeAt.push_back(lastAge);
      // The newest enemy is the pool's last, and its wave index counts from 0.
      const auto* ghost = static_cast<const Ghost1*>(Enemies()->Last());
      EXPECT_EQ(ghost->wave, static_cast<int>(madeAt.size()) - 1);
      EXPECT_EQ(ghost->clock, lastAge + 1) << "its clock starts at the generator's age";
      EXPECT_EQ(ghost->course, c.course);
    }
    ASSERT_EQ(static_cast<int>(madeAt.size()), c.ghosts) << "course " << c.course;
    // Course 0 releases 21 ghosts at ages 1, 41, ..., 801 and ends at age 802. Course 99 behaves
    // like course 3.
    for (int w = 0; w < c.ghosts; ++w) EXPECT_EQ(madeAt[w], 1 + w * c.period) << "course " << c.course;
    EXPECT_EQ(lastAge, (c.ghosts - 1) * c.period + 2) << "ends two frames after its last wave";
  }
}

TEST_F(Stage2LargeTest, GhostsOnCoursesOneToFourStayAndCourseZeroDrifts) {
  for (int course : {0, 1, 2, 3, 4}) {
    auto* ghost = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, course);
    Step(ghost, 200);
    // Course 0 has drifted 100 to the right after 200 frames.
    EXPECT_EQ(ghost->x, course == 0 ? 280.0f : 180.0f) << course;
    EXPECT_EQ(ghost->y, 100.0f) << course;
    delete ghost;
  }
}

TEST_F(Stage2LargeTest, GhostCoursesComeInMirroredPairs) {
  for (const auto& [a, b] : {std::pair{5, 6}, std::pair{7, 8}, std::pair{9, 10}, std::pair{11, 12}}) {
    auto* left = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, a);
    auto* right = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, b);
    // Velocities and y are compared every 100 frames for 1200 frames.
    for (int frame = 0; frame < 1200; frame += 100) {
      Step(left, 100);
      Step(right, 100);
      // Mirrored velocities exactly; x itself rounds differently either side of 180.
      EXPECT_EQ(left->vx, -right->vx) << a << " frame " << frame;
      EXPECT_EQ(left->vy, right->vy) << a << " frame " << frame;
      EXPECT_EQ(left->y, right->y) << a << " frame " << frame;
    }
    delete left;
    delete right;
  }
}

TEST_F(Stage2LargeTest, GhostCourseMilestones) {
  auto* curve = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, 5);
  Step(curve, 50);  // Act age 49 set the velocity
  // At Act age 49 course 5's speed is 3 - 0.98 = 2.02.
  EXPECT_TRUE(MovesAt(curve, 3.0f - 0.02f * 49.0f, 1.884954f));
  auto* loop = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, 7);
  Step(loop, 151);
  EXPECT_EQ(loop->heading, 0.7853975f);
  EXPECT_EQ(loop->speed, 0.75f);
  auto* rise = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, 9);
  Step(rise, 161);
  EXPECT_EQ(rise->vx, 0.0f);
  EXPECT_EQ(rise->vy, 0.0f);
  Step(rise, 19);  // ages 161..179
  float vx = 0.0f;
  // Course 9 is still until age 160, then gains 0.025 of vx a frame; the sum is built in float, as
  // the play does.
  for (int i = 0; i < 19; ++i) vx += 0.025f;
  EXPECT_EQ(rise->vx, vx);
  auto* spiral = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, 11);
  EXPECT_EQ(spiral->speed, 4.0f);
  Step(spiral, 570);  // 540 frames of slowing
  float speed = 4.0f;
  // 540 × 0.007037037 is about 3.8, so the spiral slows from 4 to about 0.2, then speeds back up
  // over the next 540 frames.
  for (int i = 0; i < 540; ++i) speed -= 0.007037037f;
  EXPECT_EQ(spiral->speed, speed);
  Step(spiral, 540);
  for (int i = 0; i < 540; ++i) speed += 0.007037037f;
  EXPECT_EQ(spiral->speed, speed);
}

// ---------------------------------------------------------------- Ghost1

TEST_F(Stage2LargeTest, GhostSwitchPaysAndTurnsIntangibleForQPlusOneFrames) {
  const struct {
    int d, damage, frames;
  } cases[] = {{0, 50, 300}, {2, 70, 220}, {4, 90, 180}};
  for (const auto& c : cases) {
    for (int wave : {0, 1}) {
      SetDifficulty(c.d);
      DeleteAllTasks(Enemies());
      DeleteAllTasks(stage_->particlePool);
      g_gameStatus.scoreLow = g_gameStatus.stageScoreLow = 0;
      g_gameStatus.dropCounter = 0;
      PutShip(180.0f, 1000.0f);
      auto* ghost = new (Enemies()) Ghost1(180.0f, 100.0f, wave, 0, 1);
      // With T the table's damage, hp 10000 - T keeps it solid, for example 9950 on difficulty 0;
      // one more point, 9949, switches it.
      ghost->hp = 10000 - c.damage;  // exactly T: not yet
      Frame();
      ASSERT_EQ(ghost->ghost, 0);
      ghost->hp -= 1;
      Frame();
      ASSERT_EQ(ghost->ghost, 1) << "d " << c.d;
      EXPECT_TRUE(ghost->shotProof && ghost->damageProof);
      // The switch restores hp to 10000, pays 2000, makes particles 14 and 15, and adds a drop
      // only on wave 1.
      EXPECT_EQ(ghost->hp, 10000);
      EXPECT_EQ(g_gameStatus.scoreLow, 2000);
      EXPECT_EQ(g_gameStatus.stageScoreLow, 2000);
      EXPECT_EQ(g_gameStatus.dropCounter, wave) << "a drop on odd waves";
      std::vector<int> particles;
      for (const Particle* p : Particles()) particles.push_back(p->kind);
      EXPECT_EQ(particles, (std::vector<int>{14, 15}));
      // It stays intangible for the table's frames and turns back on the frame after, 301 frames
      // in all on difficulty 0.
      Frames(c.frames);
      EXPECT_EQ(ghost->ghost, 1) << "d " << c.d << ": Q frames after the switch";
      Frame();
      EXPECT_EQ(ghost->ghost, 0) << "d " << c.d;
      EXPECT_FALSE(ghost->shotProof || ghost->damageProof);
      EXPECT_EQ(ghost->hp, 10000);
      EXPECT_EQ(g_gameStatus.scoreLow, 2000) << "coming back pays nothing";
    }
  }
}

TEST_F(Stage2LargeTest, GhostFiresByClockAndWaveDrawingAimThenSpeed) {
  const struct {
    int d, wave, frames;
    std::vector<int> ages;
    int graphic;
  } cases[] = {
      {0, 0, 200, {22, 95, 168}, 214},
      {4, 1, 50, {7, 24, 41}, 202},
  };
  const float speeds[] = {2.4f, 2.7f, 3.0f, 3.2f, 3.4f};
  const float speedSpread[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.5f};
  const float aimSpread[] = {0.0f, 0.0f, 0.0f, 0.05f, 0.08f};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* ghost = new (Enemies()) Ghost1(180.0f, 100.0f, c.wave, 0, 1);
    // The first draw after seed 99 turns the aim and the second changes the speed; reseeding makes
    // the ghost draw the same two.
    SeedRandom(99);
    const int r1 = RandomUpTo(100);
    const int r2 = RandomUpTo(100);
    SeedRandom(99);
    std::vector<int> ages;
    std::vector<const EShot*> bullets;
    for (int i = 0; i < c.frames; ++i) {
      const int before = BulletCount();
      const int age = ghost->age;
      Frame();
      if (BulletCount() > before) {
        ages.push_back(age);
        bullets.push_back(Bullets().back());
      }
    }
    // Difficulty 0, wave 0 fires at 22, 95 and 168, 73 frames apart; difficulty 4, wave 1 fires at
    // 7, 24 and 41, 17 frames apart.
    EXPECT_EQ(ages, c.ages) << "d " << c.d;
    ASSERT_FALSE(bullets.empty());
    EXPECT_EQ(bullets[0]->graphic, c.graphic);
    // Example: on difficulty 4 the speed is 3.4 + 0.5 × (r2 - 50) / 50, so from 2.9 to 3.9; the
    // aim spread is 0.08.
    const float speed = speeds[c.d] + speedSpread[c.d] * static_cast<float>(r2 - 50) / 50.0f;
    const float angle = ghost->AngleToPlayer() + aimSpread[c.d] * static_cast<float>(r1 - 50) / 50.0f;
    EXPECT_TRUE(MovesAt(bullets[0], speed, angle)) << "d " << c.d;
    delete ghost;
  }
}

TEST_F(Stage2LargeTest, GhostBackFromIntangibleWaitsBeforeFiring) {
  SetDifficulty(4);  // fires every 17 frames once its timer passes 100 - 76 = 24
  auto* ghost = new (Enemies()) Ghost1(180.0f, 100.0f, 0, 0, 1);
  ghost->ghost = 1;
  ghost->timer = 180;  // comes back in its next Act
  Frame();
  ASSERT_EQ(ghost->ghost, 0);
  Frames(24);  // timer 1..24
  EXPECT_EQ(BulletCount(), 0);
  Frames(17);
  // The first bullet comes at timer 24 + 17 = 41.
  EXPECT_EQ(BulletCount(), 1);
}

TEST_F(Stage2LargeTest, GhostDestroyedOutrightGivesNothing) {
  auto* ghost = new (Enemies()) Ghost1(180.0f, 100.0f, 1, 0, 1);
  g_gameStatus.stageKills = 0;
  Enemy::Kill(ghost, false);
  // An outright kill still counts as a stage kill, but pays no score, no drop and no particles.
  EXPECT_EQ(g_gameStatus.stageKills, 1);
  EXPECT_EQ(g_gameStatus.scoreLow, 0);
  EXPECT_EQ(g_gameStatus.dropCounter, 0);
  EXPECT_TRUE(Particles().empty());
  delete ghost;
}

TEST_F(Stage2LargeTest, GhostDrawFadesWhileIntangible) {
  const FakeImages images(1000);
  auto* ghost = new (Enemies()) Ghost1(100.7f, 50.2f, 0, 0, 1);
  const struct {
    bool intangible;
    float vx;
    int age, alpha, body, bodyDx, flame;
    const char* call;
  } cases[] = {
      {false, 0.0f, 3, 224, 8 + 1, -10, 1 + 0, "DrawImage"},        // slow; flame (3 / 7) mod 3
      {false, -0.5f, 14, 224, 10 + 0, -11, 1 + 2, "DrawImageMirrored"},
      {true, 0.5f, 22, 91, 10 + 0, -10, 0, "DrawImage"},           // the ghost's own flame
  };
  for (const auto& c : cases) {
    ghost->ghost = c.intangible ? 1 : 0;
    ghost->vx = c.vx;
    ghost->age = c.age;
    auto& calls = RecordKitCalls();
    ghost->Draw();
    KitSetCallRecorder(nullptr);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].ints[0], 1);
    EXPECT_EQ(calls[0].ints[1], c.alpha);
    EXPECT_STREQ(calls[1].name, c.call);
    EXPECT_EQ(calls[1].handle, 1000 + img::kSmallEnemyFirst + c.body);
    EXPECT_EQ(calls[1].ints[0], 100 + c.bodyDx);
    // Drawn from 100.7 and 50.2, the body's corner lands at 100 + bodyDx and y 40, and the flame
    // at 94 and 19.
    EXPECT_EQ(calls[1].ints[1], 55 - 15);
    EXPECT_EQ(calls[2].ints[0], 2);
    EXPECT_EQ(calls[2].ints[1], c.alpha);
    EXPECT_EQ(calls[3].handle, 1000 + img::kGhostFirst + c.flame);
    EXPECT_EQ(calls[3].ints[0], 94);
    EXPECT_EQ(calls[3].ints[1], 55 - 36);
  }
}

// ---------------------------------------------------------------- FlowerElf2

TEST_F(Stage2LargeTest, FlowerElf2DivesBrakesFiresAndDriftsAway) {
  const struct {
    int d, wedgeBullets, wingBullets;
  } cases[] = {{0, 9, 16}, {1, 18, 24}, {4, 63, 180}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    PutShip(300.0f, 400.0f);
    auto* flower = new (Enemies()) FlowerElf2(180.0f, 120.0f);
    // It enters from y -40 whatever y it was given; the 120 is where it stops.
    EXPECT_EQ(flower->y, -40.0f);
    float deepest = flower->y;
    while (!flower->stopped) {
      // Braking is read from y before the frame. It cannot be damaged while y ≤ 50 and can once y
      // + 100 passes 150.
      const bool braking = flower->y + 100.0f > 150.0f;
      Frame();
      EXPECT_EQ(flower->damageProof, braking ? 0 : 1);
      deepest = std::max(deepest, flower->y);
      ASSERT_LT(flower->age, 200);
    }
    // From y + 100 > 150 on, vy loses 0.08 a frame; it sinks about 30 below
    // its stop height and stops on the way back up, once above it.
    float y = -40.0f;
    float vy = 4.0f;
    float sunk = y;
    for (bool stop = false; !stop;) {
      if (y + 100.0f > 150.0f) vy -= 0.08f;
      // It stops only when it is back above 120 and moving up, so it first sinks past 120 and the
      // deepest point is reached on the way down.
      stop = y < 120.0f && vy < 0.0f;
      if (stop) vy = 0.0f;
      y += vy;
      sunk = std::max(sunk, y);
    }
    EXPECT_EQ(deepest, sunk);
    EXPECT_EQ(flower->y, y);
    EXPECT_EQ(BulletCount(), 0);
    Frames(209);  // Act ages 1..209
    auto made = BulletsByGraphic();
    // Graphic 113 counts the wedge bullets and 211 the wing bullets. Difficulty 4 makes 63 and
    // 180.
    EXPECT_EQ(made[113], c.wedgeBullets) << "d " << c.d;
    EXPECT_EQ(made[211], c.wingBullets) << "d " << c.d;
    EXPECT_EQ(flower->vy, 0.0f);
    Frame();  // age 210: away from the ship, which is to its right
    // At age 210 it drifts away from a ship to its right: vx -0.8 and vy 0.1. The next 100 frames
    // add no bullets.
    EXPECT_EQ(flower->vx, -0.8f);
    EXPECT_EQ(flower->vy, 0.1f);
    Frames(100);
    EXPECT_EQ(BulletCount(), c.wedgeBullets + c.wingBullets);
    delete flower;
  }
}

TEST_F(Stage2LargeTest, FlowerElf2WingsAimFromTheWings) {
  SetDifficulty(3);
  PutShip(180.0f, 400.0f);
  auto* flower = new (Enemies()) FlowerElf2(180.0f, 120.0f);
  flower->y = 120.0f;
  flower->vy = 0.0f;
  flower->stopped = 1;
  flower->age = 10;
  flower->Act();
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 6u);  // three a wing, alternating left and right
  // The wings fire from 40 either side of x 180 and 12 above y 120, each aiming at the ship from
  // its own point.
  const float left = Atan2f(180.0f - 140.0f, 400.0f - 108.0f);
  const float right = Atan2f(180.0f - 220.0f, 400.0f - 108.0f);
  for (int i = 0; i < 3; ++i) {
    const EShot* l = bullets[2 * i];
    const EShot* r = bullets[2 * i + 1];
    EXPECT_EQ(l->x, 140.0f);
    EXPECT_EQ(r->x, 220.0f);
    EXPECT_EQ(l->y, 108.0f);
    // Each wing fires three bullets at 3.2, at -0.5, 0 and +0.5 from its aim, alternating left and
    // right in the bullet order.
    EXPECT_TRUE(MovesAt(l, 3.2f, left + static_cast<float>(i - 1) * 0.5f)) << i;
    EXPECT_TRUE(MovesAt(r, 3.2f, right + static_cast<float>(i - 1) * 0.5f)) << i;
  }
}

TEST_F(Stage2LargeTest, FlowerElf2WingsFadeInAsItBrakes) {
  auto* flower = new (Enemies()) FlowerElf2(180.0f, 120.0f);
  // Alpha rises as vy falls: 0 at 4, 127 at 2 and 286 at -0.5; values above 255 are passed on
  // unclamped.
  for (const auto& [vy, alpha] : {std::pair{4.0f, 0}, std::pair{2.0f, 127}, std::pair{-0.5f, 286}}) {
    flower->vy = vy;
    auto& calls = RecordKitCalls();
    flower->Draw();
    KitSetCallRecorder(nullptr);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_STREQ(calls[1].name, "SetBlendMode");
    EXPECT_EQ(calls[1].ints[0], 1);
    EXPECT_EQ(calls[1].ints[1], alpha) << vy;  // the kit clamps it
  }
}

// ---------------------------------------------------------------- Goyle1

TEST_F(Stage2LargeTest, Goyle1FiresOneGreatPatternAndRises) {
  const struct {
    int d, rows, scatter, markers;
  } cases[] = {{0, 14, 18, 1}, {1, 14, 33, 1}, {2, 28, 39, 1}, {3, 28, 54, 2}, {4, 66, 78, 2}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    DeleteAllTasks(stage_->particlePool);
    auto* goyle = new (Enemies()) Goyle1(180.0f, 150.0f);
    EXPECT_EQ(goyle->drawPass, 0);
    Frames(120);
    EXPECT_TRUE(goyle->shotProof);
    // It is shot-proof through the Act of age 119 and loses that at 120; drawPass stays 0
    // throughout.
    Frame();  // age 120: active
    EXPECT_FALSE(goyle->shotProof);
    EXPECT_EQ(goyle->drawPass, 0);
    Frames(320);
    auto made = BulletsByGraphic();
    EXPECT_EQ(made[209] + made[210], c.rows) << "d " << c.d;
    EXPECT_EQ(made[209], made[210]) << "d " << c.d;
    // Rows are split evenly between graphics 209 and 210. Graphic 301 counts the scatter bullets,
    // and particle kind 55 the markers.
    EXPECT_EQ(made[301], c.scatter) << "d " << c.d;
    int markers = 0;
    for (const Particle* p : Particles()) markers += p->kind == 55;
    EXPECT_EQ(markers, c.markers) << "d " << c.d;
    EXPECT_EQ(goyle->vy, -0.5f) << "risen to full speed";
    delete goyle;
  }
}

TEST_F(Stage2LargeTest, Goyle1WingRowsSlowToTheirEndSpeed) {
  SetDifficulty(0);
  PutShip(180.0f, 400.0f);  // straight below: wave aim 0
  auto* goyle = new (Enemies()) Goyle1(180.0f, 150.0f);
  goyle->active = 1;
  goyle->shotProof = 0;
  goyle->age = 3;  // row k = 2 of volley 0
  goyle->Act();
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 2u);
  for (const auto& [b, side, graphic] : {std::tuple{bullets[0], -1.0f, 209}, std::tuple{bullets[1], 1.0f, 210}}) {
    EXPECT_EQ(b->pattern, 13);
    EXPECT_EQ(b->graphic, graphic);
    // Row k = 2 gives f0 = ±0.45 × (2 - 3.75) = ∓0.7875 and f2 = (8 - 0.74) / 8 = 0.9075.
    EXPECT_EQ(b->f0, side * 0.45f * (2.0f - 3.75f));
    EXPECT_EQ(b->f1, 8.0f);
    EXPECT_EQ(b->f2, (8.0f - (0.5f + 0.12f * 2.0f)) / 8.0f);
    EXPECT_EQ(b->i0, 8);
  }
}

// Each bullet of a burst draws r0 then r1, one bullet after the other, and
// flies at 4.0·r1/100 + 0.5 + 0.3·t along the remembered aim turned by
// (1 - w)·sign·A'; every step rounded to a float.
TEST_F(Stage2LargeTest, Goyle1ScattersFlyWhereTheShipWas) {
  SetDifficulty(0);  // two bullets a frame for t = 0..8
  PutShip(97.0f, 400.0f);
  auto* goyle = new (Enemies()) Goyle1(180.0f, 150.0f);
  goyle->active = 1;
  goyle->age = 1;
  // The Act at age 1 stores the aim to the ship at (97, 400) as firstScatterAim. The later
  // scatters use that aim after the ship has moved.
  goyle->Act();  // remembers where the ship is now
  goyle->Update();
  const float remembered = Atan2f(97.0f - 180.0f, 400.0f - 150.0f);
  EXPECT_EQ(goyle->firstScatterAim, remembered);
  PutShip(20.0f, 160.0f);
  // These 78 steps cover ages 2..79, so the next Act is at age 80, the first scatter frame.
  Step(goyle, 78);
  int apartFromDouble = 0;
  for (int t = 0; t <= 8; ++t) {
    ClearBullets();
    const unsigned seed = 5 + static_cast<unsigned>(t);
    SeedRandom(seed);
    int draws[4];
    // Two bullets a frame take two draws each, r0 then r1, four in all, in bullet order.
    for (int& r : draws) r = RandomUpTo(100);
    SeedRandom(seed);
    goyle->Act();  // age 80 + t
    goyle->Update();
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 2u) << "t " << t;
    for (int n = 0; n < 2; ++n) {
      const int r0 = draws[2 * n];
      const int r1 = draws[2 * n + 1];
      const float speed = 4.0f * static_cast<float>(r1) / 100.0f + 0.5f + 0.3f * static_cast<float>(t);
      // This counts speeds where one double rounding differs from the float steps, which shows the
      // check can tell the two apart.
      apartFromDouble += static_cast<float>(4.0 * r1 / 100.0 + 0.5 + 0.3 * t) != speed;
      EXPECT_TRUE(MovesAt(bullets[n], speed, remembered + ScatterTurn(r0, 0.2f)))
          << "t " << t << " bullet " << n << " draws " << r0 << ", " << r1;
    }
  }
  EXPECT_GT(apartFromDouble, 0) << "a speed worked out in double should differ";
}

// w = √(√|q|) with each root rounded to a float, as every root of play is;
// taking the fourth root in double and rounding once is a bit off for some
// draws. The velocity is speed·sin(angle), one rounding of the product.
TEST_F(Stage2LargeTest, Goyle1ScatterRoundsEachRoot) {
  SetDifficulty(0);
  PutShip(180.0f, 400.0f);
  bool sawOneRoundingDiffer = false;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    ClearBullets();
    auto* goyle = new (Enemies()) Goyle1(180.0f, 150.0f);
    goyle->active = 1;
    // Setting the aim and age directly starts at the first scatter frame without the earlier
    // frames.
    goyle->firstScatterAim = 0.25f;
    goyle->age = 80;
    SeedRandom(seed);
    const int r0 = RandomUpTo(100);
    const int r1 = RandomUpTo(100);
    SeedRandom(seed);
    goyle->Act();
    // Deleting the goyle leaves its bullets in the bullet pool.
    delete goyle;
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 2u);
    const float q = static_cast<float>(r0 - 50) / 50.0f;
    const float once = static_cast<float>(std::sqrt(std::sqrt(static_cast<double>(std::fabs(q)))));
    const float sign = q > 0.0f ? 1.0f : -1.0f;
    // This records whether some seed's turn differs between rounding each root and rounding the
    // fourth root once.
    sawOneRoundingDiffer |= ScatterTurn(r0, 0.2f) != (1.0f - once) * sign * 0.2f;
    const float angle = 0.25f + ScatterTurn(r0, 0.2f);
    const float speed = 4.0f * static_cast<float>(r1) / 100.0f + 0.5f;
    EXPECT_TRUE(MovesAt(bullets[0], speed, angle)) << "r0 " << r0;
  }
  EXPECT_TRUE(sawOneRoundingDiffer) << "no draw among the seeds tells the two roundings apart";
}

TEST_F(Stage2LargeTest, Goyle1ScatterDrawsEvenWithAFullBulletPool) {
  SetDifficulty(0);
  while (BulletPool()->FreeCount() >= 2) CreateEShot(EShotParam::Make(10.0f, 10.0f, 0.0f, 0.0f, 101, 0));
  auto* goyle = new (Enemies()) Goyle1(180.0f, 150.0f);
  goyle->active = 1;
  goyle->age = 80;
  const int bullets = BulletCount();
  SeedRandom(5);
  goyle->Act();  // two bullets that cannot be made, four draws all the same
  const int after = RandomUpTo(100);
  EXPECT_EQ(BulletCount(), bullets);
  SeedRandom(5);
  for (int i = 0; i < 4; ++i) RandomUpTo(100);
  // The fifth draw after seed 5 matches, so the Act used all four draws even though no bullet was
  // made, and the random sequence stays in step.
  EXPECT_EQ(RandomUpTo(100), after);
}

}  // namespace
