#include "enemies/stage1_enemies.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <string>

#include "common/exact.h"
#include "enemy_fixture.h"
#include "frame/angles.h"
#include "frame/config.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "texts.h"

namespace {

using Stage1Test = EnemyFixture;

// An Elf1 of an unknown course stands still, which keeps the burst origin on it.
constexpr float kStandStill = 7.0f;

struct Made {
  int age;
  const EShot* bullet;
};

// Runs `frames` frames and notes each bullet with the age its maker had when
// it fired (Act's age).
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

// Would a sine or cosine rounded to a float before the product with the speed
// give other bits here? The aims below are picked so that it would.
bool RoundingTwiceDiffers(float speed, float angle) {
  return Sinf(angle) * speed != qmtest::SinTimes(speed, angle) ||
         Cosf(angle) * speed != qmtest::CosTimes(speed, angle);
}

TEST_F(Stage1Test, Elf1WithoutRevengeFiresByItsPeriod) {
  PutShip(80.0f, 321.0f);
  const float aim = Atan2f(80.0f - 180.0f, 321.0f - 100.0f);
  EXPECT_TRUE(RoundingTwiceDiffers(3.5f, aim));
  const struct {
    int d, frames, bullets;
    float speed;
  } cases[] = {
      {0, 400, 1, 0.0f},  // only phase + age = 0, a motionless bullet
      {1, 400, 1, 0.0f},
      {2, 241, 3, 3.5f},  // ages 0, 120, 240
      {4, 91, 4, 3.5f},   // ages 0, 30, 60, 90
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) Elf1(180.0f, 100.0f, kStandStill, false);
    elf->phase = 0;
    Frames(c.frames);
    ASSERT_EQ(BulletCount(), c.bullets) << "d " << c.d;
    for (const EShot* b : Bullets()) {
      EXPECT_TRUE(qmtest::MovesAt(b, c.speed, aim)) << "d " << c.d;
      EXPECT_EQ(b->graphic, 201);
    }
    delete elf;
  }
}

// Bullet k (counted from 1, the counter over g) flies at S0 + k·dS: the
// product rounded, then the sum; the aim is the one taken at the trigger.
TEST_F(Stage1Test, Elf1RevengeBurstTable) {
  PutShip(97.0f, 383.0f);
  const float aim = Atan2f(97.0f - 180.0f, 383.0f - 100.0f);
  const struct {
    int d;
    float s0, ds;
    std::vector<int> ages;
  } cases[] = {
      {0, 3.0f, 0.0f, {9}},
      {2, 3.0f, 0.0f, {2, 5, 8}},
      {3, 3.6f, -0.5f, {2, 5, 8, 11}},
      {4, 3.6f, -0.4f, {2, 5, 8, 11, 14}},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) Elf1(180.0f, 100.0f, kStandStill, true);
    elf->phase = 0;  // the burst starts at age 0
    const auto made = RunAndNote(*this, elf, 30);
    ASSERT_EQ(made.size(), c.ages.size()) << "d " << c.d;
    for (std::size_t i = 0; i < made.size(); ++i) {
      const float k = static_cast<float>(i + 1);
      EXPECT_EQ(made[i].age, c.ages[i]) << "d " << c.d << " bullet " << i;
      EXPECT_TRUE(qmtest::MovesAt(made[i].bullet, c.s0 + k * c.ds, aim)) << "d " << c.d << " bullet " << i;
    }
    delete elf;
  }
}

// The turning courses rotate the velocity in Act, before Update moves by it.
TEST_F(Stage1Test, Elf1TurningCoursesRotateTheirVelocityEveryFrame) {
  const struct {
    float course, degrees, vx, vy;
  } cases[] = {{0.0f, -5.0f, 1.2f, 0.4f}, {1.0f, 5.0f, -1.2f, 0.4f}, {5.0f, 60.0f, 0.0f, 3.4906559f},
               {6.0f, -60.0f, 0.0f, 3.4906559f}};
  for (const auto& c : cases) {
    auto* elf = new (Enemies()) Elf1(180.0f, 100.0f, c.course, false);
    float vx = c.vx, vy = c.vy, x = 180.0f, y = 100.0f;
    for (int frame = 0; frame < 40; ++frame) {
      RotateVectorPerSecond(vx, vy, c.degrees);
      x += vx;
      y += vy;
      Frame();
      ASSERT_EQ(elf->vx, vx) << "course " << c.course << " frame " << frame;
      ASSERT_EQ(elf->vy, vy) << "course " << c.course << " frame " << frame;
      ASSERT_EQ(elf->x, x) << "course " << c.course << " frame " << frame;
      ASSERT_EQ(elf->y, y) << "course " << c.course << " frame " << frame;
    }
    delete elf;
  }
}

// Origin: the trigger position plus vx·g·n/2 read left to right, each step
// rounded (g = 3, n = 5 on d = 4).
TEST_F(Stage1Test, Elf1BurstStartsAheadOfAMovingElfAndAimsOnce) {
  SetDifficulty(4);
  PutShip(100.0f, 400.0f);
  auto* elf = new (Enemies()) Elf1(30.0f, 100.0f, kStandStill, true);
  elf->phase = 0;
  elf->vx = 1.49f;  // a course that flies straight keeps the velocity it is given
  elf->vy = 0.4f;
  const float bx = 30.0f + 1.49f * 3.0f * 5.0f / 2.0f;
  const float by = 100.0f + 0.4f * 3.0f * 5.0f / 2.0f;
  EXPECT_NE(bx, 30.0f + 1.49f * 7.5f) << "this velocity should tell the orders apart";
  EXPECT_NE(bx, static_cast<float>(30.0 + static_cast<double>(1.49f) * 7.5)) << "and a sum in double";
  Frames(20);
  ASSERT_EQ(BulletCount(), 5);
  const float aim = Atan2f(100.0f - 30.0f, 400.0f - 100.0f);
  const auto bullets = Bullets();
  for (std::size_t i = 0; i < bullets.size(); ++i) {
    EXPECT_EQ(bullets[i]->x, bx);
    EXPECT_EQ(bullets[i]->y, by);
    EXPECT_TRUE(qmtest::MovesAt(bullets[i], 3.6f + static_cast<float>(i + 1) * -0.4f, aim)) << "bullet " << i;
  }
}

TEST_F(Stage1Test, Elf1BurstPausesOutsideTheFiringWindowAndResumes) {
  SetDifficulty(4);
  PutShip(97.0f, 383.0f);
  const float aim = Atan2f(97.0f - 180.0f, 383.0f - 100.0f);
  auto* elf = new (Enemies()) Elf1(180.0f, 100.0f, kStandStill, true);
  elf->phase = 0;
  auto made = RunAndNote(*this, elf, 6);  // bullets at ages 2 and 5
  ASSERT_EQ(made.size(), 2u);
  PutShip(190.0f, 100.0f);  // closer than 48: the elf holds fire
  Frames(10);
  EXPECT_EQ(BulletCount(), 2);
  PutShip(180.0f, 400.0f);  // the burst keeps its first aim
  made = RunAndNote(*this, elf, 12);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].age, 18);
  EXPECT_TRUE(qmtest::MovesAt(made[0].bullet, 3.6f + 3.0f * -0.4f, aim));
  EXPECT_EQ(made[2].age, 24);
}

// Directions aim ± an offset, the float sum; the offsets as printed, so the
// test can see that this aim tells a sum in double apart.
TEST_F(Stage1Test, Elf1ShotsOnDeath) {
  const struct {
    int d;
    bool revenge;
    std::vector<double> offsets;
  } cases[] = {
      {2, true, {}},
      {3, true, {-0.05, 0.05}},
      {4, true, {-0.15, 0.0, 0.15}},
      {4, false, {}},
  };
  for (const auto& c : cases) {
    int apartFromDouble = 0;
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) Elf1(176.0f, 78.0f, kStandStill, c.revenge);
    elf->OnKilled();
    const float aim = elf->AngleToPlayer();
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), c.offsets.size()) << "d " << c.d;
    for (std::size_t i = 0; i < bullets.size(); ++i) {
      const EShot* b = bullets[i];
      EXPECT_EQ(b->pattern, 13);
      EXPECT_EQ(b->graphic, 113);
      const float expected = aim + static_cast<float>(c.offsets[i]);
      EXPECT_EQ(b->f0, expected) << "d " << c.d << " bullet " << i << ": " << qmtest::Hex(b->f0) << " for "
                                 << qmtest::Hex(expected);
      apartFromDouble += f32::Add(aim, c.offsets[i]) != expected;
      EXPECT_EQ(b->f1, 7.0f);
      EXPECT_EQ(b->f2, 0.2f);
      EXPECT_EQ(b->i0, 20);
      EXPECT_EQ(b->x, 176.0f);
      EXPECT_EQ(b->y, 78.0f);
    }
    if (!c.offsets.empty()) {
      EXPECT_GT(apartFromDouble, 0) << "d " << c.d << ": this aim should tell the readings apart";
    }
    delete elf;
  }
}

TEST_F(Stage1Test, Book1OpensFiresAndClosesAway) {
  const struct {
    int d, bullets, life;
  } cases[] = {
      {0, 18, 70 + 215 + 68},
      {2, 3 * 6 + 6, 70 + 285 + 68},
      {4, 75, 70 + 355 + 68},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* book = new (Enemies()) Book1(180.0f, 100.0f);
    EXPECT_EQ(book->hp, (c.d + 16) * 30);
    Frames(70);
    EXPECT_TRUE(book->shotProof) << "still opening";
    Frame();
    EXPECT_FALSE(book->shotProof);
    Frames(c.life - 72);
    ASSERT_TRUE(IsLive(book)) << "d " << c.d;
    Frame();
    EXPECT_FALSE(IsLive(book)) << "d " << c.d;
    EXPECT_EQ(BulletCount(), c.bullets) << "d " << c.d;
  }
}

TEST_F(Stage1Test, Book1WedgeRowsLieAcrossTheAimLine) {
  SetDifficulty(4);
  PutShip(180.0f, 400.0f);  // straight below: the rows run along x
  new (Enemies()) Book1(180.0f, 100.0f);
  Frames(70 + 35 + 20 + 1);  // the first cycle's five rows
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 15u);
  // The last row: five bullets 2·8 pixels apart, centred on the book.
  const float expected[] = {212.0f, 196.0f, 180.0f, 164.0f, 148.0f};
  for (int j = 0; j < 5; ++j) {
    const EShot* b = bullets[10 + j];
    EXPECT_EQ(b->x, expected[j]);
    EXPECT_EQ(b->y, 100.0f);
    EXPECT_TRUE(qmtest::MovesAt(b, 3.5f, 0.0f));
    EXPECT_EQ(b->graphic, 301);
  }
}

// Each offset is (cos(aim)·j)·w left to right, the cosine the library's
// double: the product with j rounds once, then the product with w.
TEST_F(Stage1Test, Book1WedgeOffsetsRoundLeftToRight) {
  SetDifficulty(3);  // four rows, 4 frames apart, w = 6
  PutShip(7.0f, 183.0f);
  new (Enemies()) Book1(180.0f, 100.0f);
  Frames(70 + 35 + 12 + 1);
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 10u);
  const float aim = Atan2f(7.0f - 180.0f, 183.0f - 100.0f);
  const double c = std::cos(static_cast<double>(aim));
  const double s = std::sin(static_cast<double>(aim));
  int i = 0;
  int apartFromGrouped = 0;
  for (int k = 0; k < 4; ++k) {
    for (int j = -k; j <= k; j += 2, ++i) {
      const float cj = qmtest::ProductOnce(c, j);
      const float sj = qmtest::ProductOnce(s, j);
      const float acrossX = cj * 6.0f;
      const float acrossY = sj * 6.0f;
      EXPECT_EQ(bullets[i]->x, 180.0f - acrossX) << "row " << k << " j " << j;
      EXPECT_EQ(bullets[i]->y, 100.0f + acrossY) << "row " << k << " j " << j;
      const float jw = static_cast<float>(j) * 6.0f;
      if (bullets[i]->x != 180.0f - Cosf(aim) * jw || bullets[i]->y != 100.0f + Sinf(aim) * jw) ++apartFromGrouped;
    }
  }
  EXPECT_GT(apartFromGrouped, 0) << "this aim should tell the orders apart";
}

// Arriving, vy starts at (y + 40)/40 and is multiplied each frame by the
// factor (80 - age)/(81 - age), that quotient rounded first.
TEST_F(Stage1Test, ArrowElf1ArrivesHoversAndFiresThreeVolleys) {
  const int perVolley[] = {2, 3, 5, 10, 10};
  for (int d = 0; d < 5; ++d) {
    SetDifficulty(d);
    ClearBullets();
    auto* arrow = new (Enemies()) ArrowElf1(100.0f, 153.0f, true);
    EXPECT_EQ(arrow->x, 60.0f);
    EXPECT_EQ(arrow->y, -40.0f);
    float x = 60.0f, y = -40.0f, vy = (153.0f + 40.0f) / 40.0f;
    EXPECT_EQ(arrow->vy, vy);
    for (int age = 0; age < 80; ++age) {
      vy *= static_cast<float>(80 - age) / static_cast<float>(81 - age);
      x += 0.5f;
      y += vy;
      EXPECT_TRUE(RunAndNote(*this, arrow, 1).empty());
      ASSERT_EQ(arrow->vy, vy) << "age " << age;
      ASSERT_EQ(arrow->x, x) << "age " << age;
      ASSERT_EQ(arrow->y, y) << "age " << age;
    }
    EXPECT_EQ(arrow->age, 80);
    EXPECT_EQ(arrow->x, 100.0f);
    const auto volleys = RunAndNote(*this, arrow, 300);
    ASSERT_EQ(static_cast<int>(volleys.size()), 3 * perVolley[d]) << "d " << d;
    for (int v = 0; v < 3; ++v)
      for (int k = 1; k <= perVolley[d]; ++k)
        EXPECT_EQ(volleys[v * perVolley[d] + k - 1].age, 80 + 100 * v + 5 * k) << "d " << d;
    EXPECT_EQ(arrow->x, 100.0f) << "still hovering at age 379";
    EXPECT_EQ(arrow->y, y) << "still hovering at age 379";
    Frames(60);
    EXPECT_LT(arrow->vy, 0.0f);
    EXPECT_GT(arrow->x, 100.0f);
    EXPECT_EQ(BulletCount(), 3 * perVolley[d]);
    delete arrow;
  }
}

// Shot k flies at S0 + k·dS, the product rounded and then the sum, along the
// aim taken at k = 0.
TEST_F(Stage1Test, ArrowElf1VolleySpeedsRiseShotByShot) {
  const struct {
    int d, count;
    double s0, ds;
  } cases[] = {{1, 3, 2.4, 0.5}, {3, 10, 2.0, 0.8}};
  int apartFromDouble = 0;
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* arrow = new (Enemies()) ArrowElf1(100.0f, 150.0f, false);
    EXPECT_EQ(arrow->x, 140.0f);
    const auto made = RunAndNote(*this, arrow, 80 + 5 * c.count + 1);
    ASSERT_EQ(static_cast<int>(made.size()), c.count) << "d " << c.d;
    const float aim = Atan2f(180.0f - arrow->x, 400.0f - arrow->y);
    for (int k = 1; k <= c.count; ++k) {
      const float speed = static_cast<float>(c.s0) + static_cast<float>(k) * static_cast<float>(c.ds);
      EXPECT_TRUE(qmtest::MovesAt(made[k - 1].bullet, speed, aim)) << "d " << c.d << " k " << k;
      apartFromDouble += static_cast<float>(c.s0 + k * c.ds) != speed;
    }
    delete arrow;
  }
  EXPECT_GT(apartFromDouble, 0) << "a speed worked out in double should differ";
}

TEST_F(Stage1Test, FlowerElf1RingsPerCycle) {
  const struct {
    int d, rings, ways, period;
  } cases[] = {{0, 0, 3, 70}, {1, 2, 3, 70}, {2, 4, 4, 80}, {3, 6, 5, 90}, {4, 9, 5, 90}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* flower = new (Enemies()) FlowerElf1(180.0f);
    flower->y = 100.0f;
    EXPECT_TRUE(flower->damageProof);
    Frames(2 * c.period - 1);  // one ring cycle, up to the next trigger
    int ringBullets = 0;
    for (const EShot* b : Bullets()) {
      if (b->graphic != 113) continue;
      ++ringBullets;
      EXPECT_TRUE(b->x == 140.0f || b->x == 220.0f) << b->x;
    }
    EXPECT_EQ(ringBullets, c.rings * c.ways * 2) << "d " << c.d;
    EXPECT_FALSE(flower->damageProof);
    delete flower;
  }
}

TEST_F(Stage1Test, FlowerElf1StaysDamageProofUntilItFirstFires) {
  SetDifficulty(4);
  auto* flower = new (Enemies()) FlowerElf1(180.0f);
  flower->y = 100.0f;
  Frames(30);
  EXPECT_TRUE(flower->damageProof);
  EXPECT_EQ(BulletCount(), 0);
  Frame();  // age 30: the first fan, 9 bullets of graphic 117
  EXPECT_FALSE(flower->damageProof);
  ASSERT_EQ(BulletCount(), 9);
  EXPECT_EQ(Bullets()[0]->graphic, 117);
}

TEST_F(Stage1Test, ItemElf1VolleyOfSlowingBullets) {
  const struct {
    int d, count;
    float speed, change;
    int frames;
  } cases[] = {{0, 1, 2.4f, 0.0f, 0}, {2, 2, 3.0f, 0.05f, 4}, {4, 3, 4.0f, 0.1f, 10}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) ItemElf1(100.0f, 100.0f, 9, false);  // course 9 stands still
    elf->phase = 0;
    Frames(41);  // (phase + age) mod P = 40 at age 40
    const auto bullets = Bullets();
    ASSERT_EQ(static_cast<int>(bullets.size()), c.count) << "d " << c.d;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(bullets[i]->pattern, 13);
      EXPECT_EQ(bullets[i]->graphic, 107);
      EXPECT_EQ(bullets[i]->f1, c.speed);
      EXPECT_EQ(bullets[i]->f2, c.change);
      EXPECT_EQ(bullets[i]->i0, i * c.frames);
    }
    delete elf;
  }
}

// Direction aim + (i - (K' - 1)/2)·D', the product rounded and then the sum.
TEST_F(Stage1Test, ItemElf1ShotsOnDeathLeanToOneSide) {
  // (count - 1) / 2 is an integer division, so the fan is not centred on the aim.
  const struct {
    int d;
    std::vector<int> steps;
    double spread;
    int frames;
  } cases[] = {
      {0, {0, 1}, 1.570795, 28},
      {3, {-1, 0, 1, 2}, 0.3, 28},
      {4, {-1, 0, 1, 2}, 0.2, 30},
  };
  for (const auto& c : cases) {
    int apartFromDouble = 0;
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) ItemElf1(156.0f, 72.0f, 0, true);
    elf->OnKilled();
    const float aim = elf->AngleToPlayer();
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), c.steps.size());
    for (std::size_t i = 0; i < bullets.size(); ++i) {
      const float expected = aim + static_cast<float>(c.steps[i]) * static_cast<float>(c.spread);
      EXPECT_EQ(bullets[i]->f0, expected) << "d " << c.d << " bullet " << i << ": " << qmtest::Hex(bullets[i]->f0)
                                          << " for " << qmtest::Hex(expected);
      apartFromDouble += f32::Add(aim, c.steps[i] * c.spread) != expected;
      EXPECT_EQ(bullets[i]->graphic, 108);
      EXPECT_EQ(bullets[i]->f1, 7.5f);
      EXPECT_EQ(bullets[i]->i0, c.frames);
    }
    EXPECT_GT(apartFromDouble, 0) << "d " << c.d << ": this aim should tell the readings apart";
    delete elf;
  }
}

TEST_F(Stage1Test, ArrowElf2DivesStopsBurstsAndLeaves) {
  const int bullets[] = {6, 12, 24, 96, 192};
  for (int d = 0; d < 5; ++d) {
    SetDifficulty(d);
    ClearBullets();
    auto* arrow = new (Enemies()) ArrowElf2(150.0f, 120.0f);
    int frames = 0;
    while (!arrow->stopped && frames < 100) {
      Frame();
      ++frames;
    }
    ASSERT_TRUE(arrow->stopped);
    // Braking from y = 100 (> 120 - 25) by 0.5 a frame: 104.5, 108.5, ...,
    // 122.5, then a frame at vy 0, and the frame whose vy falls below 0 stops.
    EXPECT_EQ(arrow->y, 122.5f);
    EXPECT_EQ(frames, 28 + 11);
    Frames(40);
    EXPECT_EQ(BulletCount(), bullets[d]) << "d " << d;
    EXPECT_LT(arrow->vy, 0.0f);
    delete arrow;
  }
}

TEST_F(Stage1Test, ArrowElf2LayersSpeedUpOneAfterAnother) {
  SetDifficulty(1);
  auto* arrow = new (Enemies()) ArrowElf2(150.0f, 120.0f);
  Frames(60);
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 12u);
  for (std::size_t k = 0; k < bullets.size(); ++k) {
    EXPECT_EQ(bullets[k]->graphic, 205);
    EXPECT_EQ(bullets[k]->f1, 4.0f);
    EXPECT_EQ(bullets[k]->f2, -0.2f);
    EXPECT_EQ(bullets[k]->i0, k % 2 == 0 ? 0 : 3);
  }
  (void)arrow;
}

// Each elf starts at height + 40·(r - 50)/50 (integer, truncated) on its side
// and is stepped from the frame it is made in: course 0 from the left turning
// by -5 degrees a second, course 1 from the right by +5.
TEST_F(Stage1Test, ElfGenerator1SideComesFromTheHeightsParity) {
  const struct {
    int height;
    float x, vx, degrees;
  } cases[] = {{101, -40.0f, 1.2f, -5.0f},
               {100, 400.0f, -1.2f, 5.0f},
               {-101, 400.0f, -1.2f, 5.0f},
               {0, 400.0f, -1.2f, 5.0f}};
  for (const auto& c : cases) {
    DeleteAllTasks(Enemies());
    SeedRandom(31);
    int draws[3];
    for (int& r : draws) {
      r = RandomUpTo(100);
      RandomUpTo(30);  // the new elf's phase
    }
    SeedRandom(31);
    new (Enemies()) ElfGenerator1(c.height, 10, 30);
    Frames(31);
    std::vector<Enemy*> elves;
    for (Enemy* e : LiveTasks<Enemy>(Enemies()))
      if (e->kind == kKindElf1) elves.push_back(e);
    ASSERT_EQ(elves.size(), 3u) << c.height;
    for (int m = 0; m < 3; ++m) {
      // Made at generator age 1 + 10m and stepped in that frame and after.
      float x = c.x, y = static_cast<float>(c.height + 40 * (draws[m] - 50) / 50);
      float vx = c.vx, vy = 0.4f;
      for (int step = 0; step < 30 - 10 * m; ++step) {
        RotateVectorPerSecond(vx, vy, c.degrees);
        x += vx;
        y += vy;
      }
      EXPECT_EQ(elves[m]->x, x) << c.height << " elf " << m;
      EXPECT_EQ(elves[m]->y, y) << c.height << " elf " << m << " draw " << draws[m];
      EXPECT_EQ(elves[m]->vx, vx) << c.height << " elf " << m;
    }
  }
}

TEST_F(Stage1Test, ElfGenerator1GivesRevengeByItsSpawnCounter) {
  SetDifficulty(4);  // every 13 - 8 = 5th elf, starting with the second
  new (Enemies()) ElfGenerator1(101, 2, 15);
  Frames(16);
  std::vector<int> revenge;
  for (Enemy* e : LiveTasks<Enemy>(Enemies()))
    if (e->kind == kKindElf1) revenge.push_back(static_cast<Elf1*>(e)->revenge);
  EXPECT_EQ(revenge, (std::vector<int>{0, 1, 0, 0, 0, 0, 1, 0}));
}

// Fills the rest of the enemy pool with resting books.
void FillEnemyPool(TaskPool* pool) {
  while (pool->FreeCount() >= 2) new (pool) Book1(180.0f, 100.0f);
}

TEST_F(Stage1Test, GeneratorsDrawNothingWhenThePoolIsFull) {
  auto* birds = new (Enemies()) BirdGenerator1(0, 360, 100);
  auto* elves = new (Enemies()) ElfGenerator1(100, 10, 100);
  FillEnemyPool(Enemies());
  SeedRandom(77);
  const int firstDraw = RandomUpTo(100);
  SeedRandom(77);
  birds->age = 1;  // column 0 is due
  birds->Act();
  elves->age = 1;
  elves->Act();
  EXPECT_EQ(elves->spawnCounter, 1) << "the counter grows without a node";
  EXPECT_EQ(RandomUpTo(100), firstDraw) << "no draw was made";
  EXPECT_EQ(g_gameStatus.stageEnemies, 99);
}

TEST_F(Stage1Test, GeneratorsDrawOncePerEnemyMade) {
  auto* elves = new (Enemies()) ElfGenerator1(100, 10, 100);
  SeedRandom(77);
  const int r = RandomUpTo(100);
  const int phase = RandomUpTo(30);
  SeedRandom(77);
  elves->age = 1;
  elves->Act();
  auto* elf = static_cast<Elf1*>(Enemies()->Last());
  ASSERT_EQ(elf->kind, kKindElf1);
  // The generator's draw first, then the new elf's phase.
  EXPECT_EQ(elf->y, static_cast<float>(100 + 40 * (r - 50) / 50));
  EXPECT_EQ(elf->phase, phase);
}

TEST_F(Stage1Test, GeneratorsAreProofAgainstShotsAndDamageAndLiveTheirDuration) {
  EnemyGenerator* generators[] = {new (Enemies()) BirdGenerator1(0, 360, 40),
                                  new (Enemies()) ElfGenerator1(100, 10, 40)};
  for (EnemyGenerator* g : generators) {
    EXPECT_EQ(g->shotProof, 1) << g->kind;
    EXPECT_EQ(g->damageProof, 1) << g->kind;
    EXPECT_EQ(g->x, 180.0f) << g->kind;
    g->age = 40;
    EXPECT_TRUE(g->IsAlive()) << g->kind;
    g->age = 41;
    EXPECT_FALSE(g->IsAlive()) << g->kind;
  }
}

TEST_F(Stage1Test, ElfGenerator1WithAPeriodBelowTwoEndsAtOnceAndSaysWhy) {
  for (int period : {1, 0, -7}) {
    DeleteAllTasks(Enemies());
    auto* g = new (Enemies()) ElfGenerator1(101, period, 600);
    Frame();
    EXPECT_FALSE(IsLive(g)) << period;
    EXPECT_EQ(Enemies()->LiveCount(), 0) << period;
  }
  std::ifstream log("Log.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  const std::string line(txt::EnemyGeneratorBadPeriod, txt::Length(txt::EnemyGeneratorBadPeriod));
  EXPECT_NE(text.find(line.substr(0, line.size() - 1)), std::string::npos);
}

TEST_F(Stage1Test, BirdGenerator1ReleasesOneBirdPerColumnAndPeriod) {
  SetDifficulty(0);  // period 30
  new (Enemies()) BirdGenerator1(0, 360, 1000);
  Frames(30);
  int birds = 0;
  for (Enemy* e : LiveTasks<Enemy>(Enemies())) birds += e->kind == kKindBird1;
  EXPECT_EQ(birds, 12);  // columns at 15, 45, ..., 345
}

TEST_F(Stage1Test, BirdGenerator1SurvivesExtremeColumns) {
  SetDifficulty(0);
  new (Enemies()) BirdGenerator1(INT_MIN, INT_MAX, 1000);
  Frames(30);
  // Only the columns within reach of the field are walked.
  const long long first = static_cast<long long>(INT_MIN) + 15;
  int columns = 0;
  for (long long a = -240; a < 600; ++a)
    if (((a - first) % 30 + 30) % 30 == 0) ++columns;
  // Birds released far out leave at once; each still counts as appeared.
  EXPECT_EQ(g_gameStatus.stageEnemies - 1, columns);
}

TEST_F(Stage1Test, GeneratorsAreProofAndEndAfterTheirDuration) {
  auto* g = new (Enemies()) BirdGenerator1(1000, 1000, 5);
  EXPECT_TRUE(g->shotProof);
  EXPECT_TRUE(g->damageProof);
  Frames(5);
  EXPECT_TRUE(IsLive(g));
  Frame();
  EXPECT_FALSE(IsLive(g));
}

// Effects play at the configured level, which runs 1..12: even level 1, whose
// volume is 0, starts the effect.
TEST_F(Stage1Test, EffectsPlayAtTheConfiguredLevel) {
  const int savedLevel = g_config.se;
  const int savedHandle = g_soundTable.se[se::kEShot_Burst2];
  g_soundTable.se[se::kEShot_Burst2] = 901;
  for (const auto& [level, volume] : {std::pair{1, 0}, std::pair{7, 127}, std::pair{12, 255}}) {
    g_config.se = level;
    DeleteAllTasks(Enemies());
    new (Enemies()) Book1(180.0f, 100.0f);
    Frames(70 + 35);
    auto& calls = RecordKitCalls();
    Frame();  // open age 35: the book aims and sounds
    KitSetCallRecorder(nullptr);
    std::vector<std::string> names;
    for (const KitCall& c : calls) {
      if (c.handle != 901) continue;
      names.push_back(c.name);
      if (names.back() == "SetSoundVolume") {
        EXPECT_EQ(c.ints[0], volume) << "level " << level;
      }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SetSoundVolume", "PlaySoundHandle"})) << "level " << level;
  }
  g_config.se = savedLevel;
  g_soundTable.se[se::kEShot_Burst2] = savedHandle;
}

TEST_F(Stage1Test, Elf1PicksItsFrameAndFacing) {
  const FakeImages images(1000);
  const struct {
    float vx;
    int age;
    bool revenge;
    const char* call;
    int frame, dx;
  } cases[] = {
      {0.5f, 2, false, "DrawImage", 0, -15},          // slow: frames 0, 1
      {0.5f, 3, false, "DrawImage", 1, -15},
      {1.2f, 3, false, "DrawImage", 3, -15},          // fast: frames 2, 3
      {-1.2f, 4, false, "DrawImageMirrored", 2, -16},
      {-0.4f, 5, true, "DrawImageMirrored", 1, -16},
  };
  for (const auto& c : cases) {
    auto* elf = new (Enemies()) Elf1(100.7f, 50.2f, kStandStill, c.revenge);
    elf->vx = c.vx;
    elf->age = c.age;
    auto& calls = RecordKitCalls();
    elf->Draw();
    KitSetCallRecorder(nullptr);
    ASSERT_FALSE(calls.empty());
    if (c.revenge) {
      ASSERT_EQ(calls.size(), 4u);
      EXPECT_STREQ(calls[0].name, "SetBlendMode");
      EXPECT_EQ(calls[0].ints[0], 2);
      EXPECT_STREQ(calls[1].name, "DrawImageRotated");
      EXPECT_EQ(calls[1].handle, 1000 + img::kSparkFirst);
      EXPECT_EQ(calls[1].reals[0], 1.2);
      EXPECT_STREQ(calls[2].name, "SetBlendMode");
      EXPECT_EQ(calls[2].ints[0], 0);
    }
    const KitCall& body = calls.back();
    EXPECT_STREQ(body.name, c.call);
    EXPECT_EQ(body.handle, 1000 + img::kSmallEnemyFirst + c.frame);
    EXPECT_EQ(body.ints[0], 105 + c.dx);
    EXPECT_EQ(body.ints[1], 55 - 15);
    delete elf;
  }
}

}  // namespace
