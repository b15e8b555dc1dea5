#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "my_ship_fixture.h"
#include "stage/input_log.h"
#include "platform/kit.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

using namespace log_bit;

constexpr float kKestraSpeed = 5.4f;

struct MoveCase {
  std::string name;
  float x, y;
  int analogX, analogY;
  bool slow;
  float speedFactor;
  float vx, vy;
};

TEST(StickVelocity, FollowsDeadZoneLinearRangeClampSlowAndBounds) {
  const float s = kKestraSpeed;
  const float diagonal = s * (s / std::sqrt(2.0f * s * s));
  const std::vector<MoveCase> cases = {
      {"dead zone edge", 180, 225, 127 + 30, 127 - 30, false, 1, 0, 0},
      {"first step of the linear range", 180, 225, 127 + 31, 127, false, 1, 1.0f * s / 70.0f, 0},
      {"middle of the linear range", 180, 225, 127 - 65, 127, false, 1, -35.0f * s / 70.0f, 0},
      {"end of the linear range", 180, 225, 127 + 100, 127, false, 1, s, 0},
      {"beyond it", 180, 225, 127 + 101, 127, false, 1, s, 0},
      {"full left (a direction key)", 180, 225, 0, 127, false, 1, -s, 0},
      {"diagonal is clamped to s", 180, 225, 254, 254, false, 1, diagonal, diagonal},
      {"slow halves it", 180, 225, 254, 254, true, 1, diagonal * 0.5f, diagonal * 0.5f},
      {"speed factor after slow", 180, 225, 254, 127, true, 0.3f, s * 0.5f * 0.3f, 0},
      {"left bound", 8, 225, 0, 127, false, 1, -1, 0},
      {"top bound", 180, 9, 127, 0, false, 1, 0, -2},
      {"right bound", 352.5f, 225, 254, 127, false, 1, 0.5f, 0},
      {"bottom bound", 180, 443, 127, 254, false, 1, 0, 0},
      {"bound puts a ship outside back", 3, 225, 127, 127, false, 1, 4, 0},
  };
  for (const MoveCase& c : cases) {
    const ShipVelocity v = StickVelocity(c.x, c.y, c.analogX, c.analogY, c.slow, s, c.speedFactor);
    EXPECT_FLOAT_EQ(v.vx, c.vx) << c.name;
    EXPECT_FLOAT_EQ(v.vy, c.vy) << c.name;
  }
  // The length after the clamp is s itself.
  const ShipVelocity v = StickVelocity(180, 225, 254, 0, false, s, 1);
  EXPECT_NEAR(std::sqrt(v.vx * v.vx + v.vy * v.vy), s, 1e-5f);
}

struct TriggerCase {
  int method;
  bool shotWithSlow;
  int window;
  bool lastFireWithShot;
  std::uint8_t held, pressed;
  ExShotTrigger expected;
};

TEST(DecideExShot, TableOfMethodsWindowsAndButtons) {
  using T = ExShotTrigger;
  const std::uint8_t kShotSlow = kShot | kSlow;
  const std::vector<TriggerCase> cases = {
      // Method 0: nothing while the window is closed, the ex button included.
      {0, false, 0, true, kShot | kExShot, kShot | kExShot, T::None},
      // Method 0, window open, shot-with-slow off: re-pressing shot after shot.
      {0, false, 5, true, kShot, kShot, T::FireAndStop},
      {0, false, 5, true, kShotSlow, kShotSlow, T::None},  // slow pressed with it
      {0, false, 5, true, kShotSlow, kShot, T::FireAndStop},  // slow only held
      // ... after a slow volley: re-pressing shot while slow is held.
      {0, false, 5, false, kShotSlow, kShot, T::FireAndStop},
      {0, false, 5, false, kShot, kShot, T::None},
      {0, false, 5, true, kExShot, kExShot, T::None},
      // Method 0, window open, shot-with-slow on: the button that fired last.
      {0, true, 5, true, kShot, kShot, T::FireAndStop},
      {0, true, 5, true, kSlow, kSlow, T::None},
      {0, true, 5, false, kSlow, kSlow, T::FireAndStop},
      {0, true, 5, false, kShot, kShot, T::None},
      // Method 1: the ex button alone, window or not; firing goes on.
      {1, false, 0, true, kExShot, kExShot, T::FireAndGoOn},
      {1, false, 9, true, kShot | kExShot, kShot | kExShot, T::FireAndGoOn},
      {1, false, 9, true, kShot, kShot, T::None},
      {1, true, 9, false, kSlow, kSlow, T::None},
      {1, false, 0, true, kExShot, 0, T::None},  // held, not newly pressed
      // Method 2: the ex button while the window is closed, re-press while open.
      {2, false, 0, true, kExShot, kExShot, T::FireAndGoOn},
      {2, false, 3, true, kExShot, kExShot, T::None},
      {2, false, 3, true, kShot, kShot, T::FireAndStop},
      {2, true, 3, false, kSlow, kSlow, T::FireAndStop},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TriggerCase& c = cases[i];
    EXPECT_EQ(DecideExShot(c.method, c.shotWithSlow, c.window, c.lastFireWithShot, c.held,
                           c.pressed),
              c.expected)
        << "case " << i;
  }
}

using ShipPlay = ShipField;

TEST_F(ShipPlay, MovesFromTheSceneInputAndHalvesWhenSlow) {
  Input(0, 254, 127);
  Frame();
  EXPECT_FLOAT_EQ(ship_->x, 180.0f + kKestraSpeed);
  EXPECT_EQ(g_gameStatus.stageSlowed, 0);
  Input(kSlow, 254, 127);
  Frame();
  EXPECT_FLOAT_EQ(ship_->x, 180.0f + kKestraSpeed + kKestraSpeed * 0.5f);
  EXPECT_EQ(g_gameStatus.stageSlowed, 1);
  // The speed factor is used once, then back to 1.
  ship_->speedFactor = 0.5f;
  Input(0, 127, 0);
  Frame();
  EXPECT_FLOAT_EQ(ship_->y, 400.0f - kKestraSpeed * 0.5f);
  EXPECT_FLOAT_EQ(ship_->speedFactor, 1.0f);
}

TEST_F(ShipPlay, TapFiresOneVolleyAndHeldFireRunsOnForSevenFrames) {
  // Kestra fires four shots every 4 frames while holdFrames is above 0.
  auto volleysOver = [&](const std::vector<std::uint8_t>& inputs) {
    int volleys = 0;
    for (std::uint8_t buttons : inputs) {
      const int before = scene_->myShotPool->LiveCount();
      Input(buttons);
      UpdateTasks(scene_->myShipPool);
      if (scene_->myShotPool->LiveCount() - before == 4) ++volleys;
      DeleteAllTasks(scene_->myShotPool);
    }
    return volleys;
  };
  EXPECT_EQ(volleysOver({kShot, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1);
  EXPECT_EQ(ship_->holdFrames, 0);
  EXPECT_EQ(ship_->cooldown, 0);
  // Ten frames held: volleys at frames 0, 4, 8; released, holdFrames runs down
  // from 8 over frames 10..16, with volleys at 12 and 16; none after.
  std::vector<std::uint8_t> held(10, kShot);
  held.resize(30, 0);
  EXPECT_EQ(volleysOver(held), 5);
  EXPECT_EQ(g_gameStatus.stageFired, 1);
}

TEST_F(ShipPlay, KestrasBeamStandsWhereTheShipWasBeforeItsMove) {
  Input(kShot | kSlow, 254, 127);
  UpdateTasks(scene_->myShipPool);
  const std::vector<MyShot*> first = Shots();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->kind, shot_kind::kBeam);
  EXPECT_FLOAT_EQ(first[0]->x, 180.0f);  // one frame behind the ship
  EXPECT_FLOAT_EQ(ship_->x, 180.0f + kKestraSpeed * 0.5f);
  EXPECT_EQ(first[0]->param, 0);         // the ship's age when it fired
  UpdateTasks(scene_->myShotPool);
  EXPECT_EQ(Shots().size(), 1u);         // lives for this frame's hits and drawing
  Frame();
  const std::vector<MyShot*> second = Shots();
  ASSERT_EQ(second.size(), 1u);          // the old beam is gone, a new one stands
  EXPECT_FLOAT_EQ(second[0]->x, 180.0f + kKestraSpeed * 0.5f);
  EXPECT_EQ(second[0]->param, 1);
  EXPECT_EQ(ship_->rePressWindow, 18);
  EXPECT_EQ(ship_->lastFireWithShot, 0);
}

TEST_F(ShipPlay, SabelsSpreadTakesFloatFractionsOfItsRandomDraws) {
  g_gameStatus.character = 1;
  SeedRandom(1234);
  int draws[5];
  for (int& d : draws) d = RandomUpTo(100);
  SeedRandom(1234);
  Input(kShot);
  UpdateTasks(scene_->myShipPool);
  const std::vector<MyShot*> shots = Shots();
  ASSERT_EQ(shots.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    const float r = static_cast<float>(draws[k] - 50) / 50.0f * 0.0942477f;
    const float a = 3.14159f + r;
    const float speed = 1.5f * k + 9.5f;
    EXPECT_EQ(shots[k]->kind, shot_kind::kSpread);
    EXPECT_FLOAT_EQ(shots[k]->vx, static_cast<float>(std::sin(static_cast<double>(a))) * speed);
    EXPECT_FLOAT_EQ(shots[k]->vy, static_cast<float>(std::cos(static_cast<double>(a))) * speed);
  }
  EXPECT_EQ(ship_->cooldown, 12);
}

TEST_F(ShipPlay, SabelsSpreadDrawsItsNumbersWithAFullShotPool) {
  g_gameStatus.character = 1;
  while (new (scene_->myShotPool) MyShot(shot_kind::kNeedle, 0, 0, 0, 0)) {
  }
  SeedRandom(99);
  for (int i = 0; i < 5; ++i) RandomUpTo(100);
  const int next = RandomUpTo(100);
  SeedRandom(99);
  Input(kShot);
  UpdateTasks(scene_->myShipPool);
  EXPECT_EQ(RandomUpTo(100), next);
}

// Frames from the bomb key until the ship can be hit again, by character and
// with the bomb pool full (then the ship times its bomb itself).
TEST_F(ShipPlay, BombingLastsTheBombsLengthEvenWithoutABomb) {
  struct Case {
    int character;
    bool fullPool;
    int bombingFrames;
  };
  for (const Case c : {Case{0, false, 240}, Case{0, true, 240}, Case{1, false, 180},
                       Case{1, true, 180}}) {
    SCOPED_TRACE(testing::Message() << "character " << c.character << " full " << c.fullPool);
    DeleteAllTasks(scene_->myBombPool);
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    g_gameStatus.bombs = 3;
    ship_->state = ShipState::Normal;
    if (c.fullPool) {
      while (new (scene_->myBombPool) MyBomb(bomb_type::kSilentWave, 0, 0, 1 << 30)) {
      }
    }
    Input(kBomb);
    Frame();
    EXPECT_EQ(ship_->state, ShipState::Bombing);
    EXPECT_EQ(g_gameStatus.bombs, 2);
    EXPECT_GE(g_gameStatus.stageBombsUsed, 1);
    EXPECT_EQ(ship_->captureOk, 0);
    Input(0);
    int frames = 1;
    while (ship_->state == ShipState::Bombing && frames < 1000) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.bombingFrames + 1);  // the bomb's update with age length + 1
    EXPECT_EQ(ship_->state, ShipState::AfterBomb);
    EXPECT_EQ(ship_->stateTimer, 0);
    Frame(59);
    EXPECT_EQ(ship_->state, ShipState::AfterBomb);
    Frame();
    EXPECT_EQ(ship_->state, ShipState::Normal);
    if (c.fullPool) {
      EXPECT_EQ(scene_->myBombPool->LiveCount(), 9);
    }
  }
}

TEST_F(ShipPlay, NoBombWhileBombingDyingOrWithoutStock) {
  g_gameStatus.bombs = 0;
  Input(kBomb);
  Frame();
  EXPECT_EQ(ship_->state, ShipState::Normal);
  g_gameStatus.bombs = 2;
  ship_->state = ShipState::Dying;
  Input(0);
  Frame();
  Input(kBomb);
  Frame();
  EXPECT_EQ(g_gameStatus.bombs, 2);
}

TEST_F(ShipPlay, MissDiesTeleportsRespawnsAndRecovers) {
  ship_->x = 50;
  ship_->y = 60;
  ship_->captureOk = 1;
  g_gameStatus.bombs = 1;
  ship_->Miss();
  EXPECT_EQ(ship_->state, ShipState::Dying);
  EXPECT_EQ(ship_->captureOk, 0);
  EXPECT_EQ(g_gameStatus.stageMisses, 1);
  EXPECT_EQ(g_gameStatus.stageBombsAtMisses, 1);
  ASSERT_EQ(Bombs().size(), 1u);
  EXPECT_EQ(Bombs()[0]->type, bomb_type::kWave);
  EXPECT_EQ(Bombs()[0]->duration, 120);
  // The stick does nothing while dying; the ship jumps home in the frame
  // whose Act sees stateTimer 45.
  Input(kShot, 254, 254);
  Frame(45);
  EXPECT_FLOAT_EQ(ship_->x, 50.0f);
  EXPECT_TRUE(Shots().empty());
  Frame();
  EXPECT_FLOAT_EQ(ship_->x, 180.0f);
  EXPECT_FLOAT_EQ(ship_->y, 400.0f);
  Input(0);
  Frame(43);
  EXPECT_EQ(ship_->state, ShipState::Dying);
  Frame();  // the 90th frame
  EXPECT_EQ(ship_->state, ShipState::Respawning);
  EXPECT_EQ(g_gameStatus.lives, 2);
  EXPECT_EQ(g_gameStatus.bombs, 3);
  Frame(119);
  EXPECT_EQ(ship_->state, ShipState::Respawning);
  Frame();
  EXPECT_EQ(ship_->state, ShipState::Normal);
}

// The stock a ship comes back with: one life less, bombs raised to three
// but never lowered; on its last life it is out and keeps what it had.
TEST_F(ShipPlay, TheRespawnTakesALifeAndTopsTheBombsUpToThree) {
  struct Case {
    int lives, bombs;
    ShipState after;
    int livesAfter, bombsAfter;
  };
  const Case cases[] = {
      {3, 1, ShipState::Respawning, 2, 3}, {3, 2, ShipState::Respawning, 2, 3},
      {3, 3, ShipState::Respawning, 2, 3}, {3, 4, ShipState::Respawning, 2, 4},
      {2, 0, ShipState::Respawning, 1, 3}, {1, 2, ShipState::Out, 1, 2},
      {0, 2, ShipState::Out, 0, 2},
  };
  Input(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lives " << c.lives << " bombs " << c.bombs);
    ship_->state = ShipState::Normal;
    g_gameStatus.lives = static_cast<std::uint16_t>(c.lives);
    g_gameStatus.bombs = static_cast<std::uint16_t>(c.bombs);
    ship_->Miss();
    Frame(90);
    EXPECT_EQ(ship_->state, c.after);
    EXPECT_EQ(g_gameStatus.lives, c.livesAfter);
    EXPECT_EQ(g_gameStatus.bombs, c.bombsAfter);
    DeleteAllTasks(scene_->myBombPool);
  }
}

// One bomb in stock is enough; the key takes exactly one.
TEST_F(ShipPlay, TheBombKeyNeedsOneBombInStock) {
  for (const int stock : {0, 1, 2}) {
    SCOPED_TRACE(stock);
    ship_->state = ShipState::Normal;
    g_gameStatus.bombs = static_cast<std::uint16_t>(stock);
    Input(0);
    Frame();
    Input(kBomb);
    Frame();
    EXPECT_EQ(ship_->state, stock > 0 ? ShipState::Bombing : ShipState::Normal);
    EXPECT_EQ(g_gameStatus.bombs, stock > 0 ? stock - 1 : 0);
    DeleteAllTasks(scene_->myBombPool);
  }
}

// Pressing the bomb key again and again while a bomb runs neither spends a
// bomb nor makes another, and the running bomb keeps its own end; the first
// press after it has ended bombs again.
TEST_F(ShipPlay, TheBombKeyDuringABombDoesNothing) {
  Input(kBomb);
  Frame();
  ASSERT_EQ(ship_->state, ShipState::Bombing);
  int frame = 1;
  while (ship_->state == ShipState::Bombing && frame < 1000) {
    Input(frame % 2 == 0 ? kBomb : 0);  // a new press every other frame
    Frame();
    SCOPED_TRACE(frame);
    EXPECT_EQ(g_gameStatus.bombs, 2);
    EXPECT_EQ(g_gameStatus.stageBombsUsed, 1);
    ASSERT_EQ(Bombs().size(), ship_->state == ShipState::Bombing ? 1u : 0u);
    ++frame;
  }
  // The bomb's 241st update ended it, in a frame whose key was pressed.
  EXPECT_EQ(frame, 241);
  EXPECT_EQ(ship_->state, ShipState::AfterBomb);
  EXPECT_TRUE(Bombs().empty());
  Input(0);
  Frame();
  Input(kBomb);
  Frame();
  EXPECT_EQ(ship_->state, ShipState::Bombing);
  EXPECT_EQ(g_gameStatus.bombs, 1);
  EXPECT_EQ(g_gameStatus.stageBombsUsed, 2);
  EXPECT_EQ(Bombs().size(), 1u);
}

// One press of the bomb key in each situation: what it spends and makes.
TEST_F(ShipPlay, WhenTheBombKeyStartsABomb) {
  struct Case {
    const char* name;
    int character;
    ShipState state;
    int stock;
    bool talking;
    StageState stage;
    bool heldBefore;  // the key was already down last frame
    bool starts;
  };
  const ShipState N = ShipState::Normal;
  const StageState P = StageState::Play;
  const Case cases[] = {
      {"normal", 0, N, 3, false, P, false, true},
      {"normal, Sabel", 1, N, 3, false, P, false, true},
      {"no bomb left", 0, N, 0, false, P, false, false},
      {"the last bomb", 0, N, 1, false, P, false, true},
      {"two left", 0, N, 2, false, P, false, true},
      {"bombing", 0, ShipState::Bombing, 3, false, P, false, false},
      {"bombing, Sabel", 1, ShipState::Bombing, 3, false, P, false, false},
      {"after a bomb", 0, ShipState::AfterBomb, 3, false, P, false, true},
      {"respawning", 0, ShipState::Respawning, 3, false, P, false, true},
      {"dying", 0, ShipState::Dying, 3, false, P, false, false},
      {"out", 0, ShipState::Out, 3, false, P, false, false},
      {"talking", 0, N, 3, true, P, false, false},
      {"tally (no shots, bombs still)", 0, N, 3, false, StageState::Tally, false, true},
      {"held, not newly pressed", 0, N, 3, false, P, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteAllTasks(scene_->myBombPool);
    DeleteAllTasks(scene_->informationPool);
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    g_gameStatus.bombs = static_cast<std::uint16_t>(c.stock);
    g_gameStatus.stageBombsUsed = 0;
    ship_->state = c.state;
    ship_->stateTimer = 0;
    ship_->captureOk = 1;
    scene_->talk.active = c.talking ? 1 : 0;
    scene_->state = c.stage;
    const int ownType = c.character == 0 ? bomb_type::kKestraBomb : bomb_type::kSabelBomb;
    if (c.state == ShipState::Bombing) {
      MyBomb* running = new (scene_->myBombPool) MyBomb(ownType, ship_->x, ship_->y, 0);
      running->owner = TaskRef::To(ship_);
    }
    const std::size_t bombsBefore = Bombs().size();
    Input(c.heldBefore ? kBomb : 0);
    Input(kBomb);
    UpdateTasks(scene_->myShipPool);

    const int spent = c.starts ? 1 : 0;
    EXPECT_EQ(g_gameStatus.bombs, c.stock - spent);
    EXPECT_EQ(g_gameStatus.stageBombsUsed, spent);
    EXPECT_EQ(Bombs().size(), bombsBefore + spent);
    if (c.starts && !Bombs().empty()) {
      EXPECT_EQ(Bombs().back()->type, ownType);
    }
    EXPECT_EQ(scene_->informationPool->LiveCount(), spent);
    EXPECT_EQ(ship_->state, c.starts ? ShipState::Bombing : c.state);
    EXPECT_EQ(ship_->captureOk, c.starts ? 0 : 1);
  }
}

// Holding fire counts up to 8 and no further, so the volleys run on for at
// most eight frames after the button is let go.
TEST_F(ShipPlay, HeldFireCountsUpToEight) {
  for (const int held : {7, 8, 9}) {
    SCOPED_TRACE(held);
    ship_->holdFrames = 0;
    Input(kShot);
    Frame(held);
    EXPECT_EQ(ship_->holdFrames, std::min(held, 8));
    Input(0);
    Frame(8);
    EXPECT_EQ(ship_->holdFrames, 0);
    DeleteAllTasks(scene_->myShotPool);
  }
}

TEST_F(ShipPlay, LastLifeEndsOut) {
  g_gameStatus.lives = 1;
  ship_->Miss();
  Frame(90);
  EXPECT_EQ(ship_->state, ShipState::Out);
  EXPECT_EQ(g_gameStatus.lives, 1);
  Frame(200);
  EXPECT_EQ(ship_->state, ShipState::Out);
}

TEST_F(ShipPlay, ExButtonFiresTheExShotAndTheVolleyInOneFrame) {
  scene_->exShotMethod = 1;
  scene_->exGauge = 9999;
  Input(kShot | kExShot);
  UpdateTasks(scene_->myShipPool);
  EXPECT_TRUE(Bombs().empty());  // not full
  Input(kShot);
  UpdateTasks(scene_->myShipPool);
  scene_->exGauge = 10000;
  DeleteAllTasks(scene_->myShotPool);
  ship_->cooldown = 0;
  Input(kShot | kExShot);
  UpdateTasks(scene_->myShipPool);
  ASSERT_EQ(Bombs().size(), 1u);
  EXPECT_EQ(Bombs()[0]->type, bomb_type::kKestraEx);
  EXPECT_LT(scene_->exGauge, 0);  // spent, climbing back from -300
  EXPECT_EQ(Shots().size(), 4u);
}

TEST_F(ShipPlay, RePressWithinTheWindowFiresTheExShot) {
  scene_->exShotMethod = 0;
  scene_->exGauge = 12400;
  Input(kShot);
  Frame();
  // Released for 17 frames: the window (18 at the last firing frame) is still open.
  Input(0);
  Frame(16);
  Input(kShot);
  Frame();
  EXPECT_LT(scene_->exGauge, 0);

  // Released for 18 frames: the window has closed, the press only fires.
  scene_->exGauge = 12400;
  Input(0);
  Frame();
  Input(kShot);
  Frame();
  Input(0);
  Frame(17);
  Input(kShot);
  Frame();
  EXPECT_GT(scene_->exGauge, 0);
}

TEST_F(ShipPlay, SabelsExShotMakesItsFocusOrbitersAndWave) {
  g_gameStatus.character = 1;
  ship_->x = 100.0f;
  ship_->vy = -2.0f;  // last frame's move
  scene_->exShotMethod = 1;
  scene_->exGauge = 10000;
  Input(kExShot | kSlow);
  UpdateTasks(scene_->myShipPool);
  Particle* focus = nullptr;
  for (Particle* p : LiveTasks<Particle>(scene_->particlePool)) focus = p;
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->kind, 52);
  EXPECT_FLOAT_EQ(focus->x, 260.0f);  // 360 - x while slow is held
  EXPECT_FLOAT_EQ(focus->y, 90.0f + 15.0f * -2.0f);
  int orbiters = 0;
  for (MyShot* s : Shots()) {
    if (s->kind != shot_kind::kOrbit) continue;
    EXPECT_EQ(s->homeOn.Get<Particle>(), focus);
    EXPECT_EQ(s->param, orbiters);
    ++orbiters;
  }
  EXPECT_EQ(orbiters, 8);
  ASSERT_EQ(Bombs().size(), 1u);
  EXPECT_EQ(Bombs()[0]->type, bomb_type::kSabelEx);
  EXPECT_EQ(Bombs()[0]->duration, 100);
  EXPECT_EQ(Bombs()[0]->Owner(), ship_);
}

TEST_F(ShipPlay, TargetIsTheNearestCandidateAndReadsNullOnceGone) {
  // Any Character will do as a candidate; bullets are at hand.
  EShot* far = CreateEShot(Param(180, 100, 0, 0, 101, 0));
  EShot* near = CreateEShot(Param(180, 300, 0, 0, 101, 0));
  EShot* tie = CreateEShot(Param(180, 500, 0, 0, 101, 0));  // also 100 away
  ship_->ConsiderTarget(far);
  ship_->ConsiderTarget(near);
  ship_->ConsiderTarget(tie);
  EXPECT_EQ(ship_->Target(), near);
  EXPECT_FLOAT_EQ(ship_->targetDistance, 100.0f);
  delete near;
  EXPECT_EQ(ship_->Target(), nullptr);
  Input(0);
  UpdateTasks(scene_->myShipPool);
  EXPECT_FLOAT_EQ(ship_->targetDistance, 999.0f);
}

TEST_F(ShipPlay, BlinksWhileRespawningWithTheHitPointOnTheOtherFrames) {
  // Which of the two drawings draws anything, by state and age.
  auto drawn = [&](ShipState state, int age) {
    ship_->state = state;
    ship_->age = age;
    KitCallLog log;
    ship_->Draw();
    const bool shipDrawn = !log.calls.empty();
    log.calls.clear();
    ship_->DrawHitPoint();
    return std::pair<bool, bool>{shipDrawn, !log.calls.empty()};
  };
  using P = std::pair<bool, bool>;
  EXPECT_EQ(drawn(ShipState::Normal, 0), (P{true, true}));
  EXPECT_EQ(drawn(ShipState::Bombing, 1), (P{true, true}));
  EXPECT_EQ(drawn(ShipState::AfterBomb, 2), (P{true, true}));
  EXPECT_EQ(drawn(ShipState::Respawning, 0), (P{false, true}));
  EXPECT_EQ(drawn(ShipState::Respawning, 1), (P{false, true}));
  EXPECT_EQ(drawn(ShipState::Respawning, 2), (P{true, false}));
  EXPECT_EQ(drawn(ShipState::Respawning, 3), (P{true, false}));
  EXPECT_EQ(drawn(ShipState::Respawning, 4), (P{false, true}));
  EXPECT_EQ(drawn(ShipState::Dying, 2), (P{false, false}));
  EXPECT_EQ(drawn(ShipState::Out, 2), (P{false, false}));
}

TEST_F(ShipPlay, PicksItsFrameByAgeTiltAndCharacter) {
  struct Case {
    int character, age;
    float vx;
    int image;
  };
  const std::vector<Case> cases = {
      {0, 0, 0.0f, img::kShipFirst + 1},
      {0, 7, -2.8f, img::kShipFirst + 3},       // frame 1, leaning left
      {0, 20, 2.7f, img::kShipFirst + 6 + 1},   // frame 2; 2.7 is not beyond Kestra's 2.7
      {0, 21, 2.75f, img::kShipFirst + 0 + 2},  // frame 0 again, leaning right
      {1, 0, 2.3f, img::kShipFirst + 9 + 2},    // Sabel leans from 2.2
      {1, 14, -2.2f, img::kShipFirst + 15 + 1},
  };
  for (const Case& c : cases) {
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    ship_->age = c.age;
    ship_->vx = c.vx;
    ship_->x = 100.9f;
    ship_->y = 200.2f;
    KitCallLog log;
    ship_->Draw();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].handle, Handle(c.image)) << c.character << " " << c.age;
    EXPECT_EQ(log.calls[0].ints[0], 74);
    EXPECT_EQ(log.calls[0].ints[1], 174);
  }
  // The hit point's dot brightens while an ex-shot is ready.
  for (const int gauge : {9999, 10000}) {
    scene_->exGauge = gauge;
    KitCallLog log;
    ship_->DrawHitPoint();
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().handle, Handle(img::kSparkFirst + (gauge >= 10000 ? 10 : 9)));
  }
}

}  // namespace
