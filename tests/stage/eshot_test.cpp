#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/exact.h"
#include "enemies/bosses/attack_objects.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "eshot_fixture.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"

namespace {

struct PatternCase {
  std::string name;
  EShotParam param;
  int frames;
  // The one bullet left after that many frames.
  int pattern;
  int graphic;
  float x, y;
  float vx, vy;
};

EShotParam With(EShotParam p, float f0, float f1, float f2, int i0, int i1) {
  p.f0 = f0;
  p.f1 = f1;
  p.f2 = f2;
  p.i0 = i0;
  p.i1 = i1;
  return p;
}

using EShotPatterns = BulletField;

// A bullet's course worked out in the test from each pattern's rule, one
// rounding per operation.
struct Track {
  float x, y, vx = 0.0f, vy = 0.0f;
  void Dir(float a, float s) {
    vx = qmtest::SinTimes(s, a);
    vy = qmtest::CosTimes(s, a);
  }
  void Scale(float k) {
    vx = vx * k;
    vy = vy * k;
  }
  void Move() {
    x = x + vx;
    y = y + vy;
  }
  // At rest in frame 0, launched along a at s in frame 1, braked to a stop by
  // frame T - 1.
  void LaunchAndBrake(float a, float s, int T);
};

// The brake factor (T - t - 1) / (T - t), a quotient of two floats.
float BrakeAt(int T, int t) { return static_cast<float>(T - t - 1) / static_cast<float>(T - t); }

void Track::LaunchAndBrake(float a, float s, int T) {
  Move();
  Dir(a, s);
  Move();
  for (int t = 2; t < T; ++t) {
    Scale(BrakeAt(T, t));
    Move();
  }
}

float Aim(float x, float y) {
  return static_cast<float>(std::atan2(static_cast<double>(180.0f - x), static_cast<double>(400.0f - y)));
}

// The ship stands at (180, 400); difficulty 0. Each course is stepped in the
// test; the comments give it in round figures.
TEST_F(EShotPatterns, MoveBulletsAsTheirRulesSay) {
  const EShotParam brake = With(Param(100, 100, 0.7f, 2.6f, 101, 19), 0, 0, 0, 0, 12);
  const EShotParam aim = With(Param(150, 361, 0, 0, 201, 20), 5.3f, 0, 0, 0, 0);
  const EShotParam mirror = With(Param(1.5f, 100, -3, 1, 101, 22), 0, 0, 0, 105, 0);
  const EShotParam relay = With(Param(100, 100, 0, 0, 203, 36), 0.5f, 60, 0.3f, 30, 205);
  const EShotParam pause = With(Param(100, 100, 0, 0, 201, 24), 0.5f, 2.4f, 2, 60, 60);
  const EShotParam drift = With(Param(100, 100, 0, 0, 101, 17), 0.1f, 2.4f, 0.9f, 0, 0);
  const EShotParam turnThenSpeed = With(Param(100, 100, 0, 1, 101, 7), 0.15f, 4.1f, 0, 2, 0);
  const EShotParam restingTurn = With(Param(100, 100, 0, 0, 101, 7), 0.1f, 2, 0, 3, 0);

  // Down at 2.6·11/12, 2.6·10/12, ... 0 in frames 0..11: about 14.3 pixels,
  // then at rest.
  Track braked{100, 100, 0.7f, 2.6f};
  for (int t = 0; t < 12; ++t) {
    braked.Scale(BrakeAt(12, t));
    braked.Move();
  }
  // Still in frame 0, aimed at speed 5.3 from frame 1 on.
  Track aimed{150, 361};
  aimed.Move();
  aimed.Dir(Aim(aimed.x, aimed.y), 5.3f);
  aimed.Move();
  aimed.Move();
  // About 4 pixels in frame 1, then 54 while braking until frame 29; the
  // successor starts there at rest and turns to f0 + f2 at 0.8 in its frame 1.
  Track relayed{100, 100};
  relayed.LaunchAndBrake(0.5f, 2.0f * 60.0f / 30.0f, 30);
  Track successor{relayed.x, relayed.y};
  successor.Dir(0.5f + 0.3f, 0.8f);
  successor.Move();
  // About 59 pixels along f0 by frame 59; the pause takes sin(f0) and sin(f1)
  // times 0.001 for 20 frames (sine in both); then off along f0 + f1 at 2.
  Track paused{100, 100};
  paused.LaunchAndBrake(0.5f, 2.0f * 60.0f / 60.0f, 60);
  for (int t = 60; t < 80; ++t) {
    paused.vx = qmtest::ProductOnce(std::sin(static_cast<double>(0.5f)), 0.001f);
    paused.vy = qmtest::ProductOnce(std::sin(static_cast<double>(2.4f)), 0.001f);
    paused.Move();
  }
  const Track resting = paused;
  paused.Dir(0.5f + 2.4f, 2.0f);
  paused.Move();
  // (v + sin(f0)·f1)·f2 across, (v + cos(f1)·f1)·f2 down.
  Track drifted{100, 100};
  for (int t = 0; t < 2; ++t) {
    drifted.vx = (drifted.vx + qmtest::ProductOnce(std::sin(static_cast<double>(0.1f)), 2.4f)) * 0.9f;
    drifted.vy = (drifted.vy + qmtest::ProductOnce(std::cos(static_cast<double>(2.4f)), 2.4f)) * 0.9f;
    drifted.Move();
  }
  // Turning by 0.15 a frame at 1 until i0 = 2, then the speed becomes f1 = 4.1.
  Track turned{100, 100, 0, 1};
  for (int t = 0; t < 4; ++t) {
    if (t < 2) {
      const double c = std::cos(static_cast<double>(0.15f));
      const double s = std::sin(static_cast<double>(0.15f));
      const float nx = qmtest::ProductOnce(turned.vx, c) - qmtest::ProductOnce(turned.vy, s);
      const float ny = qmtest::ProductOnce(turned.vx, s) + qmtest::ProductOnce(turned.vy, c);
      turned.vx = nx;
      turned.vy = ny;
    } else if (t == 2) {
      const float length =
          static_cast<float>(std::sqrt(static_cast<double>(turned.vx * turned.vx + turned.vy * turned.vy)));
      turned.Scale(4.1f / length);
    }
    turned.Move();
  }

  const std::vector<PatternCase> cases = {
      {"brake stops", brake, 12, 19, 101, braked.x, braked.y, braked.vx, braked.vy},
      // After frame 12 it has turned into pattern i0 (0) where it stopped.
      {"brake hands over", brake, 13, 0, 101, braked.x, braked.y, 0, 0},
      {"aim waits a frame", aim, 1, 20, 201, 150, 361, 0, 0},
      {"aim", aim, 3, 20, 201, aimed.x, aimed.y, aimed.vx, aimed.vy},
      // Leaves the left edge at -1.5 and comes back at 1.5; the mirrored bullet
      // takes its first step in the same frame.
      {"reflect", mirror, 1, 0, 105, 4.5f, 102, 3, 1},
      {"reflect once", mirror, 2, 0, 105, 7.5f, 103, 3, 1},
      {"travel then brake", relay, 30, 36, 203, relayed.x, relayed.y, relayed.vx, relayed.vy},
      {"successor", relay, 31, 37, 205, relayed.x, relayed.y, 0, 0},
      {"successor moves", relay, 32, 37, 205, successor.x, successor.y, successor.vx, successor.vy},
      {"pausing", pause, 80, 24, 201, resting.x, resting.y, resting.vx, resting.vy},
      {"arrive, pause, leave", pause, 81, 24, 201, paused.x, paused.y, paused.vx, paused.vy},
      {"drift", drift, 2, 17, 101, drifted.x, drifted.y, drifted.vx, drifted.vy},
      {"speed set after turning", turnThenSpeed, 4, 7, 101, turned.x, turned.y, turned.vx, turned.vy},
      // At rest there is no direction to keep: it stays at rest, not NaN.
      {"speed set at rest", restingTurn, 5, 7, 101, 100, 100, 0, 0},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CreateEShot(c.param);
    StepBullets(c.frames);
    const std::vector<EShot*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->pattern, c.pattern);
    EXPECT_EQ(bullets[0]->graphic, c.graphic);
    EXPECT_EQ(bullets[0]->x, c.x) << qmtest::Hex(bullets[0]->x) << " vs " << qmtest::Hex(c.x);
    EXPECT_EQ(bullets[0]->y, c.y) << qmtest::Hex(bullets[0]->y) << " vs " << qmtest::Hex(c.y);
    EXPECT_EQ(bullets[0]->vx, c.vx) << qmtest::Hex(bullets[0]->vx) << " vs " << qmtest::Hex(c.vx);
    EXPECT_EQ(bullets[0]->vy, c.vy) << qmtest::Hex(bullets[0]->vy) << " vs " << qmtest::Hex(c.vy);
  }
}

// Where a pattern multiplies by a sine or cosine, the product takes the
// library's double whole and rounds once; the sums round after it.
TEST_F(EShotPatterns, SinesEnterTheirProductsWhole) {
  using qmtest::ProductOnce;
  const auto sinOf = [](float a) { return std::sin(static_cast<double>(a)); };
  const auto cosOf = [](float a) { return std::cos(static_cast<double>(a)); };
  {
    SCOPED_TRACE("pattern 2 at t = 1: dir(f1)·f0");
    CreateEShot(With(Param(100, 100, 0, 0, 101, 2), 3.6f, 0.2f, 0, 0, 0));
    StepBullets(2);
    EXPECT_EQ(Bullets()[0]->vx, ProductOnce(3.6f, sinOf(0.2f)));
    EXPECT_EQ(Bullets()[0]->vy, ProductOnce(3.6f, cosOf(0.2f)));
  }
  {
    SCOPED_TRACE("pattern 17: (v + sin(f0)·f1)·f2, the cosine of f1");
    TearDown();
    SetUp();
    CreateEShot(With(Param(100, 100, 0, 0, 101, 17), 0.2f, 2.4f, 1.0f, 0, 0));
    StepBullets(1);
    EXPECT_EQ(Bullets()[0]->vx, (0.0f + ProductOnce(sinOf(0.2f), 2.4f)) * 1.0f);
    EXPECT_EQ(Bullets()[0]->vy, (0.0f + ProductOnce(cosOf(2.4f), 2.4f)) * 1.0f);
  }
  {
    SCOPED_TRACE("pattern 34: sin(f0)·f1 + c.x − x");
    TearDown();
    SetUp();
    EShot* centre = CreateEShot(Param(10, 10, 0, 0, 902, 0));
    EShotParam p = With(Param(10.5f, 14.5f, 0, 0, 900, 34), 0.1f, 4.5f, 0.05f, 0, 0);
    p.i2 = EShotRef(centre);
    EShot* follower = CreateEShot(p);
    StepBullets(1);
    EXPECT_EQ(follower->vx, ProductOnce(sinOf(0.1f), 4.5f) + 10.0f - 10.5f);
    EXPECT_EQ(follower->vy, ProductOnce(cosOf(0.1f), 4.5f) + 10.0f - 14.5f);
  }
}

TEST_F(EShotPatterns, AimedVolleyByDifficultyThenTheBulletEnds) {
  struct Case {
    int difficulty;
    std::vector<float> speeds;
  };
  const std::vector<Case> cases = {{0, {3.0f}}, {1, {3.0f}}, {2, {3.5f}}, {3, {4.0f}},
                                   {4, {3.0f, 4.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    TearDown();
    SetUp();
    g_gameStatus.difficulty = static_cast<std::uint16_t>(c.difficulty);
    // Off the ship's column, so the aim has a sine and a cosine to round.
    CreateEShot(Param(150, 100, 0, 0, 101, 8));
    StepBullets(120);
    ASSERT_EQ(Bullets().size(), 1u);
    StepBullets(1);
    const std::vector<EShot*> shots = Bullets();
    ASSERT_EQ(shots.size(), c.speeds.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
      EXPECT_EQ(shots[i]->graphic, 203);
      EXPECT_EQ(shots[i]->pattern, 0);
      // At the ship, first step already taken.
      EXPECT_TRUE(qmtest::MovesAt(shots[i], c.speeds[i], Aim(150, 100)));
      EXPECT_EQ(shots[i]->x, 150 + shots[i]->vx);
      EXPECT_EQ(shots[i]->y, 100 + shots[i]->vy);
    }
  }
}

TEST_F(EShotPatterns, LifetimeOverridesComeFirst) {
  struct Case {
    std::string name;
    EShotParam param;
    int frames;
    bool alive;
  };
  // Far outside the field and moving away: only an override keeps it.
  const EShotParam away = Param(-300, -300, -1, -1, 101, 0);
  EShotParam ender = Param(100, 100, 0, 0, 900, 40);
  EShotParam keeper = away;
  keeper.graphic = 900;
  EShotParam timed = away;
  timed.pattern = 4;
  timed.i0 = 3;
  EShotParam held = away;
  held.pattern = 6;
  held.i0 = 3;
  const std::vector<Case> cases = {
      {"pattern 40 ends at once, also as kind 900", ender, 1, false},
      {"outside the field", away, 1, false},
      {"kind 900 never ends by itself", keeper, 1, true},
      {"kind 900 past the age limit", keeper, 3001, true},
      {"pattern 4 lives until i0 wherever it is", timed, 2, true},
      {"pattern 4 ends at i0", timed, 3, false},
      {"pattern 6 lives while younger than i0", held, 2, true},
      {"pattern 6 then takes the field rule", held, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CreateEShot(c.param);
    StepBullets(c.frames);
    EXPECT_EQ(Bullets().size(), c.alive ? 1u : 0u);
  }
}

// A sweeper takes the bullet's place where it crossed the field's edge, the
// edges tested left, right, top, bottom.
TEST_F(EShotPatterns, EdgeCrossingReleasesASweeperForThatSide) {
  struct Case {
    float x, y, vx, vy;
    int side;
  };
  for (const Case& c : {Case{-4, 100, -2, 0, 1}, Case{364, 100, 2, 0, 2}, Case{100, -4, 0, -2, 3},
                        Case{100, 454, 0, 2, 4}, Case{-4, -4, -2, -2, 1}}) {
    SCOPED_TRACE(c.side);
    TearDown();
    SetUp();
    CreateEShot(Param(c.x, c.y, c.vx, c.vy, 501, 28));
    StepBullets(1);
    EXPECT_TRUE(Bullets().empty());
    const std::vector<Qil_Atk1*> sweepers = [&] {
      std::vector<Qil_Atk1*> out;
      for (Qil_Atk1* e : LiveTasks<Qil_Atk1>(scene_->enemyPool)) out.push_back(e);
      return out;
    }();
    ASSERT_EQ(sweepers.size(), 1u);
    EXPECT_EQ(sweepers[0]->side, c.side);
    EXPECT_EQ(sweepers[0]->x, c.x + c.vx);
    EXPECT_EQ(sweepers[0]->y, c.y + c.vy);
  }
}

// The object a bullet leaves when it ends draws in its constructor: with no
// node for it nothing is made and nothing is drawn, as if nothing had been
// asked.
TEST_F(EShotPatterns, ReleasedObjectsDrawOnlyWhenTheyGetTheirNode) {
  struct Case {
    const char* name;
    EShotParam param;
    int frames;  // until the bullet ends
    int kind;
  };
  const Case cases[] = {
      {"pattern 27 burst", With(Param(100, 100, 0, 2, 201, 27), 0, 0, 0, 2, 0), 3, kKindTessBurst},
      {"pattern 28 sweeper", Param(-4, 100, -2, 0, 501, 28), 1, kKindQilAtk1},
      // Outside the field from the start, so it fires nothing, and ends after t = 120.
      {"pattern 29 revolver", With(Param(-200, 100, 0, 0, 401, 29), -1.570795f, 0, 0, 0, 0), 121, kKindVess1A1Rev},
  };
  for (const Case& c : cases) {
    for (bool full : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (full ? ", full pool" : ", room"));
      TearDown();
      SetUp();
      if (full)
        while (scene_->enemyPool->FreeCount() >= 2) new (scene_->enemyPool) Tess_Burst(0, 0);
      const int before = scene_->enemyPool->FreeCount();
      CreateEShot(c.param);
      SeedRandom(31);
      const int first = RandomUpTo(100);
      const int second = RandomUpTo(100);
      SeedRandom(31);
      StepBullets(c.frames);
      EXPECT_TRUE(Bullets().empty());
      if (full) {
        EXPECT_EQ(scene_->enemyPool->FreeCount(), before);
        EXPECT_EQ(RandomUpTo(100), first) << "no object, no draw";
        continue;
      }
      EXPECT_EQ(RandomUpTo(100), second) << "one draw, in the constructor";
      std::vector<Enemy*> made;
      for (Enemy* e : LiveTasks<Enemy>(scene_->enemyPool)) made.push_back(e);
      ASSERT_EQ(made.size(), 1u);
      ASSERT_EQ(made[0]->kind, c.kind);
      if (c.kind == kKindVess1A1Rev) continue;  // its draw is not used
      const float angle = c.kind == kKindTessBurst ? static_cast<Tess_Burst*>(made[0])->baseAngle
                                                   : static_cast<Qil_Atk1*>(made[0])->spinAngle;
      EXPECT_EQ(angle, 3.14159f * (static_cast<float>(first - 50) / 50.0f));
    }
  }
}

TEST_F(EShotPatterns, PlainBulletsEndAfterThreeThousandFrames) {
  CreateEShot(Param(180, 225, 0, 0, 101, 41));
  StepBullets(3000);
  EXPECT_EQ(Bullets().size(), 1u);
  StepBullets(1);
  EXPECT_EQ(Bullets().size(), 0u);
}

// An orbiting bullet stands on its circle around the centre after each move:
// about (2, 12), (13, 2), (4, -8), (-5, 2). The centre moves
// first, so the follower reads where it has just gone.
TEST_F(EShotPatterns, FollowerOrbitsItsCentre) {
  EShot* centre = CreateEShot(Param(1, 2, 1, 0, 902, 0));
  EShotParam p = Param(1, 12, 0, 0, 900, 35);
  p.f0 = 0.2f;
  p.f1 = 10.3f;
  p.f2 = 1.570795f;
  p.i2 = EShotRef(centre);
  EShot* follower = CreateEShot(p);
  float cx = 1, x = 1, y = 12, f0 = 0.2f;
  for (int frame = 0; frame < 4; ++frame) {
    StepBullets(1);
    cx = cx + 1.0f;
    const float vx = qmtest::ProductOnce(std::sin(static_cast<double>(f0)), 10.3f) + cx - x;
    const float vy = qmtest::ProductOnce(std::cos(static_cast<double>(f0)), 10.3f) + 2.0f - y;
    f0 = f0 + 1.570795f;
    x = x + vx;
    y = y + vy;
    EXPECT_EQ(follower->vx, vx) << frame;
    EXPECT_EQ(follower->vy, vy) << frame;
    EXPECT_EQ(follower->x, x) << frame;
    EXPECT_EQ(follower->y, y) << frame;
    EXPECT_EQ(follower->f0, f0) << frame;
  }
}

// A follower whose leader is gone, or whose handle now names a newer bullet in
// the same node, ends instead of reading it.
TEST_F(EShotPatterns, FollowerEndsWhenItsLeaderIsGone) {
  for (int pattern : {34, 35, 39}) {
    for (bool reuseNode : {false, true}) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << (reuseNode ? ", node reused" : ""));
      TearDown();
      SetUp();
      EShot* centre = CreateEShot(Param(200, 200, 0, 0, 902, 0));
      EShotParam p = Param(200, 210, 0, 0, 900, pattern);
      p.f1 = 10.0f;
      p.i1 = 1000;  // pattern 39's lifetime
      (pattern == 39 ? p.i0 : p.i2) = EShotRef(centre);
      CreateEShot(p);
      StepBullets(1);
      ASSERT_EQ(Bullets().size(), 2u);
      delete centre;
      if (reuseNode) {
        const EShot* newcomer = CreateEShot(Param(50, 50, 0, 0, 101, 0));
        ASSERT_EQ(static_cast<const void*>(newcomer), static_cast<const void*>(centre));
      }
      StepBullets(1);
      const std::vector<EShot*> left = Bullets();
      ASSERT_EQ(left.size(), reuseNode ? 1u : 0u);
      if (reuseNode) {
        EXPECT_EQ(left[0]->graphic, 101);
      }
    }
  }
}

TEST_F(EShotPatterns, FollowerWithoutALeaderEndsInItsFirstFrame) {
  EShotParam p = Param(200, 210, 0, 0, 900, 35);
  p.f1 = 10.0f;
  p.i2 = EShotRef(nullptr);
  CreateEShot(p);
  StepBullets(1);
  EXPECT_TRUE(Bullets().empty());
}

TEST(EShotParamTest, DefaultsToPlainFlight) {
  const EShotParam p;
  EXPECT_EQ(p.pattern, 41);
  EXPECT_EQ(p.graphic, 0);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.vy, 0.0f);
  EXPECT_EQ(p.f2, 0.0f);
  EXPECT_EQ(p.i0, 0);
  EXPECT_EQ(p.i2, 0);
}

TEST(EShotKinds, LayersOfEachKind) {
  struct Case {
    int kind;
    std::vector<int> layers;
  };
  const std::vector<Case> cases = {
      {101, {10}}, {112, {9}},    {118, {5}},     {124, {3}},  {204, {9}},    {208, {7}},
      {212, {6}},  {215, {4}},    {216, {2, 7}},  {217, {9}},  {218, {}},     {221, {2, 9}},
      {304, {2, 10}}, {402, {1}}, {406, {4}},     {503, {2}},  {602, {2, 7}}, {700, {}},
      {900, {}},   {910, {3}},    {1000, {0}},    {1001, {0}}, {1002, {2}},   {0, {}},
      {-5, {}},    {5000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::uint16_t expected = 0;
    for (int layer : c.layers) expected = static_cast<std::uint16_t>(expected | (1u << layer));
    EXPECT_EQ(EShotLayerMask(c.kind), expected);
  }
}

using EShotDrawing = BulletField;

// Every kind draws only in its own layers and leaves the blend mode and the
// brightness as it found them.
TEST_F(EShotDrawing, EveryKindRestoresTheDrawingState) {
  EShot* bullet = CreateEShot(Param(100, 100, 1, 2, 0, 0));
  bullet->age = 37;
  for (int kind = -1; kind <= 1100; ++kind) {
    bullet->graphic = kind;
    for (int layer = 0; layer <= 10; ++layer) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", layer " << layer);
      KitCallLog log;
      bullet->DrawLayer(layer);
      const bool inLayer = (EShotLayerMask(kind) >> layer) & 1u;
      int draws = 0;
      const KitCall* lastBlend = nullptr;
      const KitCall* lastBrightness = nullptr;
      for (const KitCall& call : log.calls) {
        const std::string name = call.name;
        if (name == "SetBlendMode") lastBlend = &call;
        if (name == "SetDrawBrightness") lastBrightness = &call;
        if (name.rfind("Draw", 0) == 0) ++draws;
      }
      EXPECT_EQ(draws > 0, inLayer);
      if (lastBlend) {
        EXPECT_EQ(lastBlend->ints[0], 0);
        EXPECT_EQ(lastBlend->ints[1], 255);
      }
      if (lastBrightness) {
        EXPECT_EQ(lastBrightness->ints[0], 255);
        EXPECT_EQ(lastBrightness->ints[1], 255);
        EXPECT_EQ(lastBrightness->ints[2], 255);
      }
    }
  }
}

TEST_F(EShotDrawing, Kind216FacesLeftOnlyWhileMovingLeft) {
  struct Case {
    float vx;
    const char* call;
  };
  for (const Case& c : {Case{-0.5f, "DrawImage"}, Case{0.0f, "DrawImageMirrored"},
                        Case{0.5f, "DrawImageMirrored"}}) {
    SCOPED_TRACE(c.vx);
    EShot* bullet = CreateEShot(Param(100.7f, 50.2f, c.vx, 1, 216, 0));
    KitCallLog log;
    bullet->DrawLayer(7);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_STREQ(log.calls[0].name, c.call);
    EXPECT_EQ(log.calls[0].handle, img::kEShotFirst + 39);
    EXPECT_EQ(log.calls[0].ints[0], 100 + 5 - 15);
    EXPECT_EQ(log.calls[0].ints[1], 50 + 5 - 15);
    delete bullet;
  }
}

// Screen points truncate toward zero; a position beyond drawing draws nothing.
TEST_F(EShotDrawing, ScreenPointTruncatesTowardZero) {
  struct Case {
    float x, y;
    int calls;
    int left, top;
  };
  const float nan = std::nanf("");
  for (const Case& c : {Case{-0.7f, 10.9f, 1, 0 + 5 - 15, 10 + 5 - 15},
                        Case{3e9f, 100, 0, 0, 0}, Case{nan, 100, 0, 0, 0}}) {
    SCOPED_TRACE(c.x);
    EShot* bullet = CreateEShot(Param(c.x, c.y, 0, 0, 101, 0));
    KitCallLog log;
    bullet->DrawLayer(10);
    ASSERT_EQ(log.calls.size(), static_cast<std::size_t>(c.calls));
    if (c.calls > 0) {
      EXPECT_EQ(log.calls[0].ints[0], c.left);
      EXPECT_EQ(log.calls[0].ints[1], c.top);
    }
    delete bullet;
  }
}

TEST_F(EShotDrawing, GlowOfKind401PulsesWithAge) {
  struct Case {
    int age;
    int p;
  };
  for (const Case& c : {Case{0, 16}, Case{31, 31}, Case{32, 16}}) {
    SCOPED_TRACE(c.age);
    EShot* bullet = CreateEShot(Param(100, 100, 0, 0, 401, 0));
    bullet->age = c.age;
    KitCallLog log;
    bullet->DrawLayer(1);
    const KitCall* stretched = nullptr;
    for (const KitCall& call : log.calls)
      if (std::string(call.name) == "DrawImageStretched") stretched = &call;
    ASSERT_NE(stretched, nullptr);
    EXPECT_EQ(stretched->ints[0], 105 - c.p);
    EXPECT_EQ(stretched->ints[1], 105 - c.p);
    EXPECT_EQ(stretched->ints[2], 105 + c.p + 1);
    EXPECT_EQ(stretched->ints[3], 105 + c.p + 1);
    delete bullet;
  }
}

}  // namespace
