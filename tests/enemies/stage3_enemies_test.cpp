/*
 * Exercises the stage-three enemies (a rotating laser emitter, a book, three kinds of fairy and a
 * fairy generator) by placing them directly or through stage-script records, stepping the stage
 * pools frame by frame and checking the bullets, lasers and random draws they produce. Most checks
 * compare floats bit for bit, so the expected values repeat the same constants and the same order
 * of operations as the enemies. The fixture's pools, difficulty, random seed, game status and
 * sound table are shared state, which is why each case first clears bullets, lasers or enemies and
 * reseeds before it draws. Frame and Frames step only the enemy pool; PlayFrame also steps bullets
 * and lasers.
 */
#include "enemies/stage3_enemies.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "common/exact.h"
#include "common/test_env.h"
#include "enemy_fixture.h"
#include "frame/angles.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "stage/laser.h"
#include "stage/script_record.h"
#include "stage/stage_script.h"
#include "texts.h"

namespace {

using qmtest::MovesAt;

// Uses 3.14159f rather than a library pi and multiplies before dividing, so the result matches the
// enemies' own conversion to the bit; for example 90 gives 90 * 3.14159f, then / 180.
float GameRadians(float degrees) { return degrees * 3.14159f / 180.0f; }

// PlayFrame steps the enemies, bullets and lasers in the play scene's order.
class Stage3Test : public EnemyFixture {
 public:
  // Enemies run first, so bullets fired in this call are stepped by the bullet pass of the same
  // call, and lasers are updated last, after their end bullets have moved; the exact-position
  // checks depend on this order.
  void PlayFrame() {
    UpdateTasks(stage_->enemyPool);
    UpdateTasks(stage_->eshotPool);
    stage_->UpdateLasers();
  }
  // A count of zero or below steps nothing.
  void PlayFrames(int n) {
    for (int i = 0; i < n; ++i) PlayFrame();
  }

  // Runs one enemy record of the stage script; the enemy it made, if any.
  Enemy* Place(int id, int x, int y, int param) {
    // Zero-initialised so every record field the loader might read, other than the five set here,
    // is zero.
    StageScriptRecord record{};
    record.kind = script_kind::kEnemy;
    record.id = id;
    record.x = x;
    record.y = y;
    record.param = param;
    // New enemies are appended to the pool's list, so comparing the last task before and after
    // tells whether the record made one; an unchanged last task means nothing was made and nullptr
    // is returned.
    Task* last = Enemies()->Last();
    // The loader lives in its own pool, runs once and is deleted at once so it never stays on as a
    // live task.
    auto* loader = new (stage_->stageLoaderPool) StageLoader(record);
    loader->Execute();
    delete loader;
    Task* made = Enemies()->Last();
    return made == last ? nullptr : static_cast<Enemy*>(made);
  }

  // Copies the live lasers in pool order so tests can index them by way number.
  std::vector<Laser*> Lasers() const {
    std::vector<Laser*> out;
    for (Laser* l : LiveTasks<Laser>(stage_->laserPool)) out.push_back(l);
    return out;
  }

  // Leaves `free` nodes of the bullet pool free.
  void FillBulletsLeaving(int free) {
    while (BulletPool()->FreeCount() > free) CreateEShot(EShotParam::Make(180.0f, 225.0f, 0.0f, 0.0f, 900, 0));
  }
};

// Counts the bullets made while `frames` frames of the enemy pool run.
int BulletsMadeOver(EnemyFixture& f, int frames) {
  // A net count: bullets that end during the frames lower it, so it equals the number made only
  // while none end.
  const int before = f.BulletCount();
  f.Frames(frames);
  return f.BulletCount() - before;
}

// ---------------------------------------------------------------- the script's records

TEST_F(Stage3Test, ScriptParamsDecode) {
  // Laser params split |param| into heading = |param| / 1000 and start = |param| mod 1000; for
  // example 180045 gives 180 and 45. Only a positive param sets reverse, so 0 and INT_MIN do not;
  // INT_MIN's magnitude is read as 2147483648, giving 2147483 and 648.
  const struct {
    int param;
    float heading, start;
    bool reverse;
  } lasers[] = {
      {180045, 180.0f, 45.0f, true},
      {-180045, 180.0f, 45.0f, false},
      {0, 0.0f, 0.0f, false},
      {INT_MIN, 2147483.0f, 648.0f, false},  // |INT_MIN| has no 32-bit value
      {INT_MAX, 2147483.0f, 647.0f, true},
  };
  for (const auto& c : lasers) {
    auto* laser = static_cast<RotateLaser*>(Place(301, 100, 50, c.param));
    ASSERT_NE(laser, nullptr) << c.param;
    EXPECT_EQ(laser->kind, kKindRotateLaser);
    EXPECT_EQ(laser->heading, GameRadians(c.heading)) << c.param;
    EXPECT_EQ(laser->startAngle, GameRadians(c.start)) << c.param;
    EXPECT_EQ(laser->reverse, c.reverse ? 1 : 0) << c.param;
    delete laser;
  }

  // Generator params split as course = param / 100000, period = (param / 100) mod 100 and count =
  // param mod 100, truncating toward zero, so a negative param makes all three negative; INT_MIN
  // gives -21474, -36 and -48.
  const struct {
    int param, course, period, count;
  } generators[] = {
      {312345, 3, 23, 45},  // the ten-thousands digit (1) is not read
      {-312345, -3, -23, -45},
      {INT_MIN, -21474, -36, -48},
      {99, 0, 0, 99},
  };
  for (const auto& c : generators) {
    auto* g = static_cast<ElfGenerator3*>(Place(306, 100, 50, c.param));
    ASSERT_NE(g, nullptr) << c.param;
    EXPECT_EQ(g->kind, c.course) << c.param;
    EXPECT_EQ(g->period, c.period) << c.param;
    EXPECT_EQ(g->count, c.count) << c.param;
    EXPECT_EQ(g->x, 100.0f);
    EXPECT_EQ(g->y, 50.0f);
    delete g;
  }

  // Ids 303 and 304 make one kind; only revenge and HP differ.
  auto* plain = static_cast<Elf3*>(Place(303, 100, 50, 1));
  // The same record fields with id 304 rather than 303 give a revenge fairy with three times the
  // HP.
  auto* revenge = static_cast<Elf3*>(Place(304, 100, 50, 1));
  EXPECT_EQ(plain->kind, kKindElf3);
  EXPECT_EQ(revenge->kind, kKindElf3);
  EXPECT_EQ(plain->revenge, 0);
  EXPECT_EQ(revenge->revenge, 1);
  EXPECT_EQ(plain->hp, 40);
  EXPECT_EQ(revenge->hp, 120);
  EXPECT_EQ(plain->vx, -1.2f);
  // Param 0 places the arrow fairy 40 left of the script's x and param 7 places it 40 right.
  EXPECT_EQ(static_cast<ArrowElf4*>(Place(305, 100, 50, 0))->x, 60.0f);
  EXPECT_EQ(static_cast<ArrowElf4*>(Place(305, 100, 50, 7))->x, 140.0f);
  EXPECT_EQ(Place(302, 100, 50, 0)->kind, kKindBook3);
  EXPECT_EQ(static_cast<ItemElf3*>(Place(307, 100, 50, 1))->vx, -1.0f);
}

// ---------------------------------------------------------------- RotateLaser

TEST_F(Stage3Test, RotateLaserLeavesAWheelOfBeamsAroundADriftingCentre) {
  // Per difficulty, the number of beams (ways) in the wheel and the distance L from centre to
  // head.
  const struct {
    int d, ways;
    float length;
  } cases[] = {{0, 3, 70.0f}, {1, 3, 100.0f}, {2, 4, 100.0f}, {3, 4, 130.0f}, {4, 5, 150.0f}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    DeleteAllTasks(stage_->laserPool);
    // Arguments are x, y, heading in degrees, start angle in degrees and reverse.
    auto* emitter = new (Enemies()) RotateLaser(180.0f, 100.0f, 90.0f, 30.0f, false);
    EXPECT_TRUE(emitter->shotProof && emitter->damageProof);
    PlayFrame();
    EXPECT_EQ(BulletCount(), 0) << "nothing at age 0";
    // Age 1: centre, then tail, head and beam per way. The bullets take their
    // first step in the same frame.
    UpdateTasks(stage_->enemyPool);
    const auto bullets = Bullets();
    // One centre, then a tail and head per way; at difficulty 4, for example, 1 + 2 * 5 = 11
    // bullets.
    ASSERT_EQ(static_cast<int>(bullets.size()), 1 + 2 * c.ways) << "d " << c.d;
    const EShot* centre = bullets[0];
    EXPECT_EQ(centre->graphic, 910);
    EXPECT_EQ(centre->pattern, 33);
    // Heading 90 degrees: toward +x, each component the sine or cosine rounded.
    EXPECT_EQ(centre->vx, static_cast<float>(std::sin(static_cast<double>(GameRadians(90.0f)))));
    EXPECT_EQ(centre->vy, static_cast<float>(std::cos(static_cast<double>(GameRadians(90.0f)))));
    const auto lasers = Lasers();
    ASSERT_EQ(static_cast<int>(lasers.size()), c.ways);
    for (int i = 0; i < c.ways; ++i) {
      const EShot* tail = bullets[1 + 2 * i];
      const EShot* head = bullets[2 + 2 * i];
      // Way i sits 6.28318 / ways past the start angle; with three ways and a 30-degree start, way
      // 1 is at GameRadians(30) + 2.0944.
      const float theta = GameRadians(30.0f) + static_cast<float>(i) * 6.28318f / static_cast<float>(c.ways);
      EXPECT_EQ(tail->f1, 1.0f);
      EXPECT_EQ(head->f1, c.length);
      // The tail at x + sin θ, one rounding; the head at x + L·sin θ, two.
      const double s = std::sin(static_cast<double>(theta));
      const double co = std::cos(static_cast<double>(theta));
      EXPECT_EQ(tail->x, qmtest::SumOnce(180.0f, s));
      EXPECT_EQ(tail->y, qmtest::SumOnce(100.0f, co));
      EXPECT_EQ(head->x, 180.0f + qmtest::ProductOnce(c.length, s));
      EXPECT_EQ(head->y, 100.0f + qmtest::ProductOnce(c.length, co));
      for (const EShot* end : {tail, head}) {
        EXPECT_EQ(end->graphic, 900);
        EXPECT_EQ(end->pattern, 35);
        EXPECT_EQ(end->f0, theta);
        EXPECT_EQ(end->f2, 0.015f);
        // Each end holds its centre through a handle in i2, resolved back to the centre bullet.
        EXPECT_EQ(ResolveEShot(end->i2), centre);
      }
      EXPECT_EQ(lasers[i]->kind, 5);
      EXPECT_EQ(lasers[i]->Head(), head);
      EXPECT_EQ(lasers[i]->Tail(), tail);
    }
    // Completes the age-1 frame by hand; the PlayFrame that follows is age 2, after which the
    // emitter is gone.
    UpdateTasks(stage_->eshotPool);
    stage_->UpdateLasers();
    PlayFrame();
    EXPECT_FALSE(IsLive(emitter)) << "it lives three frames";
    // Ten more frames, then one bullet step: the head stands at L·(sin f0,
    // cos f0) from where the centre has just moved, f0 turning by 0.015.
    PlayFrames(10);
    // The first laser's head; its position and turning angle are read just before one more bullet
    // step.
    const EShot* head = Lasers()[0]->Head();
    const float x = head->x, y = head->y, f0 = head->f0;
    UpdateTasks(stage_->eshotPool);
    // The head's velocity is whatever moves it from its current spot to L·(sin f0, cos f0) from
    // the centre's new position, using f0 from before this step's turn.
    const float vx = qmtest::ProductOnce(std::sin(static_cast<double>(f0)), c.length) + centre->x - x;
    const float vy = qmtest::ProductOnce(std::cos(static_cast<double>(f0)), c.length) + centre->y - y;
    EXPECT_EQ(head->vx, vx);
    EXPECT_EQ(head->vy, vy);
    EXPECT_EQ(head->x, x + vx);
    EXPECT_EQ(head->y, y + vy);
    EXPECT_EQ(head->f0, f0 + 0.015f);
    // Ten frames of turning lose no beams while the centre lives.
    EXPECT_EQ(static_cast<int>(Lasers().size()), c.ways);
  }
}

// A positive param turns the ends with a negative step; the centre's vy comes from the heading: -1
// for 180 degrees, +1 for 0.
TEST_F(Stage3Test, RotateLaserTurnsBackwardWithAPositiveParam) {
  const struct {
    int param;
    float turn, centreVy;
  } cases[] = {{180045, -0.015f, -1.0f}, {-180045, 0.015f, -1.0f}, {0, 0.015f, 1.0f}};
  for (const auto& c : cases) {
    ClearBullets();
    DeleteAllTasks(stage_->laserPool);
    Place(301, 180, 100, c.param);
    // Ages 0 and 1, so the wheel exists and has taken one step.
    PlayFrames(2);
    for (const EShot* b : Bullets()) {
      // Pattern 35 marks the laser ends; the centre uses 33.
      if (b->pattern == 35) {
        EXPECT_EQ(b->f2, c.turn) << c.param;
      }
    }
    // The centre is made before any end, so it is the first bullet.
    EXPECT_EQ(Bullets()[0]->vy, c.centreVy) << "heading 180 drifts up, 0 down";
  }
}

TEST_F(Stage3Test, RotateLaserEndsGoWithTheirCentre) {
  new (Enemies()) RotateLaser(180.0f, 100.0f, 0.0f, 0.0f, false);
  PlayFrames(5);
  ASSERT_EQ(Lasers().size(), 3u);
  delete Bullets()[0];  // the centre
  // Once the centre is deleted, the ends end on their next step and each laser goes with its ends,
  // leaving neither bullets nor lasers.
  PlayFrame();  // the ends find it gone and end, and so do their beams
  EXPECT_EQ(BulletCount(), 0);
  EXPECT_TRUE(Lasers().empty());
}

// Each tail at (x + sin θ, y + cos θ) takes the library's sine and cosine as
// they come, one rounding per coordinate. At these start angles a sine or
// cosine rounded on its own first puts a tail one unit off.
TEST_F(Stage3Test, RotateLaserTailsAddTheSineAndCosineInOneRounding) {
  const struct {
    float x, y, start;
  } cases[] = {{180.0f, 100.0f, 16.0f}, {100.0f, 100.0f, 215.0f}, {60.0f, 60.0f, 270.0f}, {60.0f, 100.0f, 154.0f}};
  SetDifficulty(0);  // three ways
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    ClearBullets();
    DeleteAllTasks(stage_->laserPool);
    new (Enemies()) RotateLaser(c.x, c.y, 0.0f, c.start, false);
    // Only the enemy pool is stepped, so the tails are checked where they were made, before any
    // bullet step moves them.
    UpdateTasks(stage_->enemyPool);
    UpdateTasks(stage_->enemyPool);  // age 1: the wheel
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 7u);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const EShot* tail = bullets[1 + 2 * i];
      const float theta = GameRadians(c.start) + static_cast<float>(i) * 6.28318f / 3.0f;
      EXPECT_EQ(tail->f1, 1.0f);
      EXPECT_EQ(tail->x, qmtest::SumOnce(c.x, std::sin(static_cast<double>(theta))));
      EXPECT_EQ(tail->y, qmtest::SumOnce(c.y, std::cos(static_cast<double>(theta))));
    }
    // Removes the emitter so the next case's bullet list holds only its own wheel.
    DeleteAllTasks(stage_->enemyPool);
  }
}

// When the bullet pool runs out partway through the wheel, the test expects a tail without a head
// to be marked for ending rather than left as a loose end.
TEST_F(Stage3Test, RotateLaserShortOfBulletsKeepsNoUnpairedEnd) {
  // Room for the centre and one tail only.
  FillBulletsLeaving(3);
  const int filler = BulletCount();
  new (Enemies()) RotateLaser(180.0f, 100.0f, 0.0f, 0.0f, false);
  Frames(2);
  ASSERT_EQ(BulletCount(), filler + 2);
  // The unpaired tail carries pattern 40 instead of 35, and no laser is made for it.
  EXPECT_EQ(Bullets().back()->pattern, 40);
  EXPECT_TRUE(Lasers().empty());
  UpdateTasks(stage_->eshotPool);
  // One bullet step ends the pattern-40 tail, while the centre keeps moving.
  EXPECT_EQ(BulletCount(), filler + 1) << "the tail ends; the centre flies on";

  // With no room for the centre nothing at all is made.
  ClearBullets();
  FillBulletsLeaving(1);
  new (Enemies()) RotateLaser(180.0f, 100.0f, 0.0f, 0.0f, false);
  // Counted after the emitter is placed; the emitter is in the enemy pool, not the bullet pool.
  const int full = BulletCount();
  Frames(2);
  EXPECT_EQ(BulletCount(), full);
}

// Filling the laser pool down to one free node still lets the emitter make its full set of
// bullets: a centre and three tail and head pairs.
TEST_F(Stage3Test, RotateLaserWithoutLaserRoomKeepsMakingTheEnds) {
  while (stage_->laserPool->FreeCount() >= 2) new (stage_->laserPool) Laser(nullptr, nullptr, 0);
  new (Enemies()) RotateLaser(180.0f, 100.0f, 0.0f, 0.0f, false);
  Frames(2);
  EXPECT_EQ(BulletCount(), 1 + 2 * 3);
}

// ---------------------------------------------------------------- Book3

TEST_F(Stage3Test, Book3FiresOneRosetteCycleAndClosesAway) {
  // Bullets equal ways times volleys times twelve; the graphic depends only on the chosen
  // character, 303 for 0 and 302 for 1.
  const struct {
    int d, character, bullets, graphic;
  } cases[] = {
      {0, 0, 3 * 1 * 12, 303}, {1, 1, 3 * 1 * 12, 302}, {2, 0, 4 * 1 * 12, 303},
      {3, 0, 3 * 2 * 12, 303}, {4, 1, 6 * 2 * 12, 302},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    ClearBullets();
    auto* book = new (Enemies()) Book3(180.0f, 100.0f);
    // HP grows by 50 per difficulty step: 400 at difficulty 0, 600 at difficulty 4.
    EXPECT_EQ(book->hp, (c.d + 8) * 50);
    // The first 70 frames are the opening, during which the book cannot be shot; the 71st frame is
    // open age 0.
    Frames(70);
    EXPECT_TRUE(book->shotProof) << "still opening";
    Frame();
    EXPECT_FALSE(book->shotProof);
    // Open ages 1 to 191 keep it alive, and the next frame removes it: 263 frames in all.
    Frames(125 + 68 - 2);
    ASSERT_TRUE(IsLive(book)) << "d " << c.d;
    Frame();
    EXPECT_FALSE(IsLive(book)) << "d " << c.d;
    ASSERT_EQ(BulletCount(), c.bullets) << "d " << c.d;
    for (const EShot* b : Bullets()) {
      EXPECT_EQ(b->graphic, c.graphic);
      EXPECT_EQ(b->pattern, 24);
    }
  }
}

TEST_F(Stage3Test, Book3NeverLeavesByPosition) {
  // Placed far off screen, it is not removed by position for 200 frames.
  auto* book = new (Enemies()) Book3(-200.0f, -200.0f);
  Frames(200);
  EXPECT_TRUE(IsLive(book));
}

// Way w's bullets lie along base + w·(3.14159/3)/W + j·6.28318/6 + 0.005·s
// and turn aside by s·1.570795. The first volley's brakes end in the same
// frame for every way; the bullets rest there at 0.001·(sin f0, sin f1) and
// leave together at F along f0 + f1. Every step rounded to a float.
TEST_F(Stage3Test, Book3FirstVolleyStopsAndLeavesTogether) {
  SetDifficulty(4);  // two volleys of six ways, five frames apart; F = 1.7
  // Seeds, takes the draw the constructor will make, then reseeds so the book draws the same r.
  SeedRandom(15);
  const int r = RandomUpTo(100);
  SeedRandom(15);
  auto* book = new (Enemies()) Book3(180.0f, 150.0f);
  // The base angle is (r - 50) / 50 * 3.14159 in that order; the next check makes sure this seed
  // gives an r where the other order rounds differently.
  const float base = static_cast<float>(r - 50) / 50.0f * 3.14159f;
  EXPECT_EQ(book->baseAngle, base) << "draw " << r;
  EXPECT_NE(base, static_cast<float>(r - 50) * 3.14159f / 50.0f) << "this draw should tell the orders apart";
  PlayFrames(70);  // opening; the next frame is open age 0
  // The last of six ways fires at open age 31 + 5 * 5 = 56, so this reaches open age 56 with all
  // 144 bullets made.
  PlayFrames(31 + 5 * 5 + 1);  // every way fired
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 6u * 2 * 12);
  // The first volley: way w's first twelve bullets, j = 0..5, s = -1 then +1.
  struct First {
    const EShot* b;
    float f0, f1;
  };
  std::vector<First> first;
  int apartWayOrder = 0, apartSpokeOrder = 0, apartFromSineAsFloat = 0;
  for (int w = 0; w < 6; ++w) {
    const float way = base + static_cast<float>(w) * (3.14159f / 3.0f) / 6.0f;
    const float wayInOrder = base + static_cast<float>(w) * 3.14159f / 3.0f / 6.0f;
    for (int j = 0; j < 6; ++j) {
      for (int s = -1; s <= 1; s += 2) {
        // Each way made 24 bullets, the first volley's twelve first, and within a volley spoke j
        // gives its s = -1 then s = +1 bullet; way 1, spoke 2, s = +1 is index 24 + 4 + 1 = 29.
        const EShot* b = bullets[static_cast<std::size_t>(w * 24 + j * 2 + (s + 1) / 2)];
        const float f0 = way + static_cast<float>(j) * 6.28318f / 6.0f + 0.005f * static_cast<float>(s);
        const float f1 = static_cast<float>(s) * 1.570795f;
        // Way 0 brakes for 89 frames and each later way 5 fewer, matching the five-frame gap
        // between ways, so all first volleys stop at open age 119.
        EXPECT_EQ(b->i1, 89 - 5 * w);
        EXPECT_EQ(b->f0, f0) << "way " << w << " j " << j << " s " << s << ": " << qmtest::Hex(b->f0) << " for "
                             << qmtest::Hex(f0);
        EXPECT_EQ(b->f1, f1);
        EXPECT_EQ(b->f2, 1.7f);
        // These counters record where other orders of the same operations give different floats,
        // so the checks below can tell the orders apart.
        apartWayOrder += wayInOrder + static_cast<float>(j) * 6.28318f / 6.0f + 0.005f * static_cast<float>(s) != f0;
        apartSpokeOrder += way + static_cast<float>(j) * (6.28318f / 6.0f) + 0.005f * static_cast<float>(s) != f0;
        apartFromSineAsFloat += Sinf(f0) * 0.001f != qmtest::ProductOnce(std::sin(static_cast<double>(f0)), 0.001f);
        first.push_back({b, f0, f1});
      }
    }
  }
  EXPECT_GT(apartWayOrder, 0) << "this base angle should tell w·(3.14159/3)/W from w·3.14159/3/W";
  EXPECT_GT(apartSpokeOrder, 0) << "this base angle should tell j·6.28318/6 from j·(6.28318/6)";
  EXPECT_GT(apartFromSineAsFloat, 0) << "these directions should tell the roundings apart";
  // Open age 119 is the last braking frame: the factor (T - t - 1)/(T - t) is 0.
  for (int open = 31 + 5 * 5 + 1; open < 170; ++open) {
    PlayFrame();
    for (std::size_t i = 0; i < first.size(); ++i) {
      const First& f = first[i];
      float vx, vy;
      // Before the last braking frame only movement is required, since the braked speeds are not
      // traced.
      if (open < 119) {
        ASSERT_TRUE(f.b->vx != 0.0f || f.b->vy != 0.0f) << "open " << open << " bullet " << i;
        continue;
      }
      if (open == 119) {
        vx = vy = 0.0f;
      } else if (open < 140) {
        vx = qmtest::ProductOnce(std::sin(static_cast<double>(f.f0)), 0.001f);
        vy = qmtest::ProductOnce(std::sin(static_cast<double>(f.f1)), 0.001f);
      } else {
        vx = qmtest::SinTimes(1.7f, f.f0 + f.f1);
        vy = qmtest::CosTimes(1.7f, f.f0 + f.f1);
      }
      ASSERT_EQ(f.b->vx, vx) << "open " << open << " bullet " << i;
      ASSERT_EQ(f.b->vy, vy) << "open " << open << " bullet " << i;
    }
  }
}

// ---------------------------------------------------------------- Elf3

// Elves of an unknown course stand still.
constexpr float kStandStill = 7.0f;

// Shot counts cover ages 0 to 60, where a shot comes whenever age mod P is 1, and P shrinks with
// difficulty and for revenge fairies.
TEST_F(Stage3Test, Elf3FiresSingleAimedShots) {
  const struct {
    int d;
    bool revenge;
    int shots;  // ages 0..60 with age mod P = 1
    float speed;
  } cases[] = {
      {0, false, 1, 2.4f}, {1, false, 1, 2.7f}, {2, false, 2, 3.0f}, {4, false, 3, 3.2f},
      {0, true, 1, 2.4f},  {3, true, 3, 3.5f},  {4, true, 5, 3.5f},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) Elf3(150.0f, 100.0f, kStandStill, c.revenge);
    // Zeroing the phase fixes which ages fire, independent of any phase the constructor set.
    elf->phase = 0;
    EXPECT_EQ(BulletsMadeOver(*this, 61), c.shots) << "d " << c.d << " revenge " << c.revenge;
    // Aims from the fairy toward (180, 400), with the x difference given first, as in the
    // sine-for-x convention.
    const float aim = Atan2f(180.0f - 150.0f, 400.0f - 100.0f);
    for (const EShot* b : Bullets()) {
      EXPECT_TRUE(MovesAt(b, c.speed, aim)) << "d " << c.d << " revenge " << c.revenge;
      // Revenge fairies fire graphic 201 and plain ones 202.
      EXPECT_EQ(b->graphic, c.revenge ? 201 : 202);
    }
    delete elf;
  }
}

// On being killed, a fairy drops a row of bullets spaced H apart in vx, starting at rest in vy,
// with count, spacing and f0 set by difficulty and revenge.
TEST_F(Stage3Test, Elf3DropsFallingBulletsWhenDestroyed) {
  const struct {
    int d;
    bool revenge;
    int count;
    float spread, fall;
    int graphic;
  } cases[] = {
      {0, false, 1, 0.0f, 0.015f, 107}, {1, true, 1, 0.0f, 0.02f, 119}, {2, true, 3, 1.0f, 0.025f, 119},
      {4, false, 1, 0.0f, 0.025f, 119}, {4, true, 7, 0.7f, 0.035f, 119},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) Elf3(120.0f, 80.0f, kStandStill, c.revenge);
    // Calls the kill handler directly, so only the bullets it makes are counted.
    elf->OnKilled();
    const auto bullets = Bullets();
    ASSERT_EQ(static_cast<int>(bullets.size()), c.count) << "d " << c.d;
    for (int i = 0; i < c.count; ++i) {
      // (i - (N - 1)/2)·H: -3·0.7 is not the float nearest -2.1.
      EXPECT_EQ(bullets[i]->vx, static_cast<float>(i - (c.count - 1) / 2) * c.spread) << "d " << c.d << " " << i;
      EXPECT_EQ(bullets[i]->vy, 0.0f);
      EXPECT_EQ(bullets[i]->pattern, 15);
      EXPECT_EQ(bullets[i]->f0, c.fall);
      EXPECT_EQ(bullets[i]->graphic, c.graphic);
      EXPECT_EQ(bullets[i]->x, 120.0f);
    }
    delete elf;
  }
}

// ---------------------------------------------------------------- ArrowElf4

TEST_F(Stage3Test, ArrowElf4ArrivesHoversFiresAndLeaves) {
  // Volleys fired during the 300 hovering frames, and bullets per volley, for difficulties 0 to 4.
  const int volleys[] = {12, 15, 20, 25, 15};
  const int perVolley[] = {1, 1, 1, 1, 3};
  for (int d = 0; d < 5; ++d) {
    SetDifficulty(d);
    ClearBullets();
    auto* arrow = new (Enemies()) ArrowElf4(100.0f, 150.0f, true);
    EXPECT_EQ(arrow->hp, 1000);
    // No shots during the 50 arrival frames.
    EXPECT_EQ(BulletsMadeOver(*this, 50), 0);
    // 25 pixels sideways; vy = 2·(y + 40)/50 scaled by (50 - age)/(51 - age)
    // each frame comes to rest near the script's y.
    float y = -40.0f;
    float vy = 2.0f * (150.0f + 40.0f) / 50.0f;
    for (int age = 0; age < 50; ++age) {
      // The factor is (50 - age) / (51 - age), reaching 1/2 at age 49 and never zero, so y keeps
      // creeping toward its rest point.
      vy *= static_cast<float>(50 - age) / static_cast<float>(51 - age);
      y += vy;
    }
    EXPECT_EQ(arrow->x, 85.0f);
    EXPECT_EQ(arrow->y, y);
    // At difficulty 4, for example, 15 volleys of 3 make 45 bullets.
    EXPECT_EQ(BulletsMadeOver(*this, 300), volleys[d] * perVolley[d]) << "d " << d;
    EXPECT_EQ(arrow->x, 85.0f);
    EXPECT_EQ(arrow->y, y);
    Frames(20);
    // After the hover it leaves upward while drifting right at 0.5.
    EXPECT_LT(arrow->vy, 0.0f);
    EXPECT_EQ(arrow->vx, 0.5f);
    delete arrow;
  }
}

TEST_F(Stage3Test, ArrowElf4VolleyTurnsAndBrakesByOneDraw) {
  SetDifficulty(4);
  auto* arrow = new (Enemies()) ArrowElf4(180.0f, 150.0f, false);
  // Brings it to the frame before its first volley at age 61.
  Frames(61);  // up to age 60; the first volley comes at age 61
  const float aim = arrow->AngleToPlayer();
  const std::uint32_t seed = 99;
  SeedRandom(seed);
  // One draw in [-100, 100) both turns the volley by 0.0024 per unit and raises the braking factor
  // by 0.002 per unit of |r|.
  const int r = RandomUpTo(200) - 100;
  SeedRandom(seed);
  Frame();
  const auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The three bullets fan out 0.3 apart around the turned aim, the middle one on it.
    const float theta = aim + 0.0024f * static_cast<float>(r) + 0.3f * static_cast<float>(i - 1);
    EXPECT_EQ(bullets[i]->pattern, 13);
    EXPECT_EQ(bullets[i]->graphic, 202);
    EXPECT_EQ(bullets[i]->f0, theta);
    EXPECT_EQ(bullets[i]->f1, 10.4f);
    EXPECT_EQ(bullets[i]->f2, 0.9f + 0.002f * static_cast<float>(std::abs(r)));
    EXPECT_EQ(bullets[i]->i0, 8);
    EXPECT_TRUE(MovesAt(bullets[i], 10.4f, theta)) << i;
  }
  // One draw per volley, also when no bullet could be made.
  ClearBullets();
  // Skips the first draw so that next is the second; after reseeding, exactly one draw must be
  // used by the next volley even when the pool cannot take its bullets.
  FillBulletsLeaving(1);
  SeedRandom(seed);
  RandomUpTo(200);
  const int next = RandomUpTo(200);
  SeedRandom(seed);
  Frames(20);
  EXPECT_EQ(RandomUpTo(200), next);
}

// ---------------------------------------------------------------- ElfGenerator3

TEST_F(Stage3Test, ElfGenerator3ReleasesItsTrainWithRevengeByTheCount) {
  // With seven fairies, revenge goes to the one released with six remaining at difficulty 0 and to
  // every second one at difficulty 4; at difficulty 3 a train of three makes only its first a
  // revenge fairy.
  const struct {
    int d, count;
    std::vector<int> revenge;
  } cases[] = {
      {0, 7, {0, 1, 0, 0, 0, 0, 0}},  // remaining counts 7..1: revenge at 6
      {4, 7, {0, 1, 0, 1, 0, 1, 0}},  // every second
      {3, 3, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    DeleteAllTasks(Enemies());
    // Arguments are x, y, course, period and count; the course is stored in the kind field.
    auto* g = new (Enemies()) ElfGenerator3(40.0f, 60.0f, 5, 3, c.count);
    EXPECT_TRUE(g->shotProof && g->damageProof);
    EXPECT_EQ(g->kind, 5);
    // Releases come at ages 1, 4, 7 and so on; with seven fairies, 19 frames cover ages 0 to 18
    // and release six, and age 19 releases the last and ends the generator.
    Frames(3 * (c.count - 1) + 1);
    ASSERT_TRUE(IsLive(g)) << "one fairy to go";
    Frame();
    EXPECT_FALSE(IsLive(g));
    std::vector<int> revenge;
    for (Enemy* e : LiveTasks<Enemy>(Enemies())) {
      ASSERT_EQ(e->kind, kKindElf3);
      revenge.push_back(static_cast<Elf3*>(e)->revenge);
      EXPECT_EQ(static_cast<Elf3*>(e)->course, 5);
    }
    EXPECT_EQ(revenge, c.revenge) << "d " << c.d;
  }
}

TEST_F(Stage3Test, ElfGenerator3ReleasesAtItsOwnPositionFromAge1) {
  // Period 10 with two fairies releases at ages 1 and 11, each at the generator's own position.
  auto* g = new (Enemies()) ElfGenerator3(40.0f, 60.0f, 9, 10, 2);
  Frame();
  EXPECT_EQ(Enemies()->LiveCount(), 1);
  Frame();
  ASSERT_EQ(Enemies()->LiveCount(), 2);
  EXPECT_EQ(static_cast<Enemy*>(Enemies()->Last())->x, 40.0f);
  EXPECT_EQ(static_cast<Enemy*>(Enemies()->Last())->y, 60.0f);
  Frames(10);
  EXPECT_EQ(Enemies()->LiveCount(), 2) << "the second at age 11, then it ends";
  EXPECT_FALSE(IsLive(g));
}

TEST_F(Stage3Test, ElfGenerator3WithCountZeroEndsAfterItsFirstFrame) {
  // A zero count ends the generator after its first frame without releasing anything.
  auto* g = new (Enemies()) ElfGenerator3(40.0f, 60.0f, 0, 10, 0);
  Frame();
  EXPECT_FALSE(IsLive(g));
  EXPECT_EQ(Enemies()->LiveCount(), 0);
}

TEST_F(Stage3Test, ElfGenerator3LosesReleasesWithoutRoomAndDrawsNothingForThem) {
  auto* g = new (Enemies()) ElfGenerator3(40.0f, 60.0f, 0, 2, 5);
  while (Enemies()->FreeCount() >= 2) new (Enemies()) Book3(180.0f, 100.0f);
  SeedRandom(5);
  const int first = RandomUpTo(30);
  SeedRandom(5);
  // Runs the age-1 release directly; the count still falls from 5 to 4, but no phase is drawn for
  // the fairy that was never made.
  g->age = 1;
  g->Act();
  EXPECT_EQ(g->count, 4);
  EXPECT_EQ(RandomUpTo(30), first) << "no fairy, no phase drawn";
}

// Course 0 puts kind 0 in the kind field, a kind with no kill row: a clearing
// wave takes the generator away without effects or draws.
TEST_F(Stage3Test, ElfGenerator3OfCourseZeroDiesWithoutEffects) {
  // Both silent and non-silent kills must leave no particles, no score and no random draw.
  for (bool silent : {true, false}) {
    DeleteAllTasks(Enemies());
    DeleteAllTasks(stage_->particlePool);
    g_gameStatus.scoreLow = 0;
    auto* g = new (Enemies()) ElfGenerator3(40.0f, 60.0f, 0, 10, 5);
    ASSERT_EQ(g->kind, 0);
    SeedRandom(5);
    const int first = RandomUpTo(100);
    SeedRandom(5);
    Enemy::Kill(g, silent);
    delete g;
    EXPECT_TRUE(Particles().empty()) << silent;
    EXPECT_EQ(g_gameStatus.scoreLow, 0) << silent;
    EXPECT_EQ(RandomUpTo(100), first) << silent;
  }
}

TEST_F(Stage3Test, ElfGenerator3WithAPeriodBelowTwoEndsAtOnceAndSaysWhy) {
  // Periods 1, 0 and -23 all end the generator on its first frame, release nothing and write a
  // line to the log.
  for (int period : {1, 0, -23}) {
    DeleteAllTasks(Enemies());
    auto* g = new (Enemies()) ElfGenerator3(40.0f, 60.0f, 0, period, 45);
    Frame();
    EXPECT_FALSE(IsLive(g)) << period;
    EXPECT_EQ(Enemies()->LiveCount(), 0) << period;
  }
  // The line without its break (the kit's log may end lines its own way).
  const std::string said(txt::EnemyGeneratorBadPeriod, txt::Length(txt::EnemyGeneratorBadPeriod) - 1);
  EXPECT_NE(qmtest::ReadFile("Log.txt").find(said), std::string::npos);
}

// ---------------------------------------------------------------- ItemElf3

TEST_F(Stage3Test, ItemElf3FiresRingsOfBrakingBullets) {
  // Per difficulty: rings fired at once, bullets per ring, the base speed and the base change;
  // ring k scales both by k.
  const struct {
    int d, rings, ways;
    float speed, change;
  } cases[] = {{0, 1, 5, 7.0f, 1.0f}, {1, 1, 8, 8.0f, 1.1f}, {2, 2, 6, 4.0f, 0.5f},
               {3, 2, 12, 4.2f, 0.5f}, {4, 3, 12, 2.8f, 0.35f}};
  // Gives the normal shot sound a known handle so its play can be found among the recorded kit
  // calls; the old value is restored after the loop.
  const int savedSound = g_soundTable.se[se::kEShot_Normal];
  constexpr int kSound = 902;
  g_soundTable.se[se::kEShot_Normal] = kSound;
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) ItemElf3(100.0f, 100.0f, 9);
    elf->phase = 0;
    // Ten frames, ages 0 to 9, make nothing with phase 0 and param 9.
    EXPECT_EQ(BulletsMadeOver(*this, 10), 0);
    auto& calls = RecordKitCalls();
    Frame();  // (phase + age) mod P = 10
    KitSetCallRecorder(nullptr);
    const auto bullets = Bullets();
    ASSERT_EQ(static_cast<int>(bullets.size()), c.rings * c.ways) << "d " << c.d;
    const float aim = elf->AngleToPlayer();
    for (int k = 1; k <= c.rings; ++k) {
      for (int i = 0; i < c.ways; ++i) {
        const EShot* b = bullets[(k - 1) * c.ways + i];
        EXPECT_EQ(b->pattern, 13);
        // Bullet i of every ring is 6.28318 / ways past the aim at the player.
        EXPECT_EQ(b->f0, aim + static_cast<float>(i) * 6.28318f / static_cast<float>(c.ways));
        EXPECT_EQ(b->f1, static_cast<float>(k) * c.speed);
        EXPECT_EQ(b->f2, static_cast<float>(k) * c.change);
        EXPECT_EQ(b->i0, 5);
        // The outermost ring uses graphic 113 and the inner rings 107.
        EXPECT_EQ(b->graphic, k == c.rings ? 113 : 107);
      }
    }
    int plays = 0;
    for (const KitCall& call : calls)
      plays += std::string(call.name) == "PlaySoundHandle" && call.handle == kSound;
    // One sound per volley, however many rings it has.
    EXPECT_EQ(plays, 1);
    delete elf;
  }
  g_soundTable.se[se::kEShot_Normal] = savedSound;
}

TEST_F(Stage3Test, ItemElf3ShotsOnDeath) {
  const struct {
    int d, count;
    float spread, speed;
  } cases[] = {{0, 0, 0.0f, 0.0f}, {1, 1, 0.0f, 2.5f}, {2, 3, 0.02f, 3.0f}, {4, 5, 0.03f, 3.5f}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    ClearBullets();
    auto* elf = new (Enemies()) ItemElf3(100.0f, 100.0f, 0);
    elf->OnKilled();
    const float aim = elf->AngleToPlayer();
    const auto bullets = Bullets();
    ASSERT_EQ(static_cast<int>(bullets.size()), c.count) << "d " << c.d;
    for (int i = 0; i < c.count; ++i) {
      const float angle = aim + static_cast<float>(i - (c.count - 1) / 2) * c.spread;
      EXPECT_TRUE(MovesAt(bullets[i], c.speed, angle)) << "d " << c.d << " " << i;
      EXPECT_EQ(bullets[i]->graphic, 201);
      EXPECT_EQ(bullets[i]->pattern, 0);
    }
    delete elf;
  }
}

// With param 2 the fairy flies straight at vx 1 until age 180, rotates its velocity by a fixed
// step each frame for ages 181 to 314 (134 steps), then flies straight again.
TEST_F(Stage3Test, ItemElf3CurvesOnlyBetweenAges181And314) {
  auto* elf = new (Enemies()) ItemElf3(20.0f, 100.0f, 2);
  Frames(181);
  EXPECT_EQ(elf->vx, 1.0f);
  EXPECT_EQ(elf->vy, 0.0f);
  float vx = 1.0f;
  float vy = 0.0f;
  // The expected velocity goes through the same rotation routine, so each step rounds just as the
  // fairy's does.
  RotateVector(vx, vy, 0.0097738355f);
  Frame();  // age 181
  EXPECT_EQ(elf->vx, vx);
  EXPECT_EQ(elf->vy, vy);
  for (int age = 182; age <= 314; ++age) RotateVector(vx, vy, 0.0097738355f);
  Frames(314 - 181);  // ages 182..314
  EXPECT_EQ(elf->vx, vx);
  EXPECT_EQ(elf->vy, vy);
  Frame();  // age 315: straight on
  EXPECT_EQ(elf->vx, vx);
  EXPECT_EQ(elf->vy, vy);
}

// ---------------------------------------------------------------- drawing

TEST_F(Stage3Test, Book3AndItemElf3PickTheirPictures) {
  // Fake images get handles of 1000 plus their index, as the expectations below assume.
  const FakeImages images(1000);
  // Records kit calls only around one Draw and returns the last one, the picture actually drawn.
  auto lastDraw = [this](Enemy* e) {
    auto& calls = RecordKitCalls();
    e->Draw();
    KitSetCallRecorder(nullptr);
    return calls.back();
  };
  auto* book = new (Enemies()) Book3(100.0f, 100.0f);
  // Marks the book as open so its page picture depends on age.
  book->open = 1;
  const struct {
    int age, image;
  } pages[] = {
      {30, img::kBookFirst + 1}, {31, img::kBookFirst + 2}, {119, img::kBookFirst + 2}, {120, img::kBookFirst + 1},
  };
  for (const auto& p : pages) {
    book->age = p.age;
    EXPECT_EQ(lastDraw(book).handle, 1000 + p.image) << "age " << p.age;
  }
  auto* elf = new (Enemies()) ItemElf3(100.0f, 100.0f, 0);
  elf->age = 13;  // frame 2
  KitCall call = lastDraw(elf);
  EXPECT_STREQ(call.name, "DrawImage");
  EXPECT_EQ(call.handle, 1000 + img::kCarrierFirst + 8 + 2);
  EXPECT_EQ(call.ints[0], 105 - 24);
  // A leftward velocity makes the fairy draw mirrored.
  elf->vx = -1.0f;
  EXPECT_STREQ(lastDraw(elf).name, "DrawImageMirrored");
}

}  // namespace
