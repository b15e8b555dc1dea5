/*
 * These tests exercise the player's bombs inside a live play scene. They check how many updates
 * each bomb type survives, how an owned bomb tracks the ship and sets its speed, which bullets and
 * laser heads each type cancels and over what reach, and what a cancel pays in shots, power and
 * score. Bombs are placed straight into the scene's bomb pool and are tied to the fixture's ship
 * through owner where the type needs it. They are then driven either by UpdateMyBombs or by the
 * hit tests HitTestBombEShot and HitTestBombLaser. Cases inside one test share a single scene, so
 * each loop clears pools or game-status fields before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/game_status.h"
#include "my_ship_fixture.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/scene_stage.h"

namespace {

using BombPlay = ShipField;

// A bomb of `type` at (100, 300) that has had `age` updates.
MyBomb* BombAt(int type, int duration, int age) {
  // Setting age directly lets a hit test see the bomb at any moment of its life without running
  // that many updates. No owner is set here, so callers that need the ship attach it themselves.
  MyBomb* bomb = new (CurrentStage->myBombPool) MyBomb(type, 100, 300, duration);
  bomb->age = age;
  return bomb;
}

TEST_F(BombPlay, LiveUntilTheirTypesEndRule) {
  struct Case {
    int type;
    int duration;
    int updates;  // updates the bomb survives; it ends in the next one
  };
  // For example, a wave of duration 120 survives 119 updates and ends in its 120th, while type 57
  // ends in its first update.
  const std::vector<Case> cases = {
      {bomb_type::kKestraBomb, 0, 240}, {bomb_type::kKestraEx, 0, 70},
      {bomb_type::kSabelBomb, 0, 180},  {bomb_type::kSabelExBurst, 0, 64},
      {bomb_type::kWave, 120, 119},     {bomb_type::kSilentWave, 20, 19},
      {bomb_type::kSabelEx, 100, 4},    {bomb_type::kSelectiveWave, 80, 1},
      {57, 0, 0},  // no such type: gone at once
  };
  for (const Case& c : cases) {
    // Emptying the pool first means LiveCount() == 1 identifies this case's bomb alone.
    DeleteAllTasks(scene_->myBombPool);
    MyBomb* bomb = new (scene_->myBombPool) MyBomb(c.type, 100, 300, c.duration);
    // These two types are owned by the ship, which matches the way the ship creates them.
    if (c.type == bomb_type::kKestraBomb || c.type == bomb_type::kSabelBomb) {
      bomb->owner = TaskRef::To(ship_);
    }
    int survived = 0;
    // The cap of 1000 stops the loop if a type never ends. The ending update is not counted,
    // because survived only grows while the bomb is still live afterwards.
    while (scene_->myBombPool->LiveCount() == 1 && survived < 1000) {
      UpdateMyBombs(scene_->myBombPool);
      if (scene_->myBombPool->LiveCount() == 1) ++survived;
    }
    EXPECT_EQ(survived, c.updates) << "type " << c.type;
  }
  EXPECT_EQ(scene_->shakeOn, 0);
}

TEST_F(BombPlay, OwnedBombsFollowTheShipAndSetItsSpeed) {
  for (const int type : {bomb_type::kKestraBomb, bomb_type::kSabelBomb}) {
    // The bomb is made at (0, 0), so the expected (180, 400) after one update can only come from
    // following the ship's start position.
    MyBomb* bomb = new (scene_->myBombPool) MyBomb(type, 0, 0, 0);
    bomb->owner = TaskRef::To(ship_);
    UpdateMyBombs(scene_->myBombPool);
    EXPECT_EQ(bomb->age, 1);
    EXPECT_EQ(bomb->x, 180.0f);
    EXPECT_EQ(bomb->y, 400.0f);
    // Kestra's bomb slows the ship to 0.3 and shakes the screen, while Sabel's bomb speeds it to
    // 1.4 without shaking.
    EXPECT_EQ(ship_->speedFactor, type == bomb_type::kKestraBomb ? 0.3f : 1.4f);
    EXPECT_EQ(scene_->shakeOn, type == bomb_type::kKestraBomb ? 1 : 0);
    delete bomb;
    // Resetting the shake keeps Kestra's shake from leaking into Sabel's case.
    scene_->shakeOn = 0;
  }
}

TEST_F(BombPlay, SomeBulletsSurviveEveryBomb) {
  struct Case {
    int pattern, graphic;
    bool cancelled;
  };
  // Each bullet sits 10 below the bomb, well inside both types' reach, so only pattern and graphic
  // decide whether it is cancelled.
  const std::vector<Case> cases = {
      {0, 101, true},   {41, 203, true},
      {40, 101, false},  // ends of lasers about to go
      {33, 101, false},  // orbit centres
      {34, 101, false},  // and their orbiters
      {0, 900, false},  {0, 902, false},
      {0, 901, true},   {3, 101, true},
  };
  for (const int type : {bomb_type::kKestraBomb, bomb_type::kWave}) {
    // At age 60 of 120 the wave's radius is trunc(60 * 630 / 120) + 1 = 316, so the 10-pixel
    // offset is far inside it.
    MyBomb* bomb = BombAt(type, 120, 60);
    for (const Case& c : cases) {
      EShot* bullet = CreateEShot(Param(100, 310, 0, 0, c.graphic, c.pattern));
      EXPECT_EQ(HitTestBombEShot(bullet, bomb), c.cancelled)
          << "bomb " << type << " pattern " << c.pattern << " graphic " << c.graphic;
      delete bullet;
    }
    delete bomb;
  }
}

TEST_F(BombPlay, ReachOfEachTypeOnBullets) {
  struct Case {
    std::string name;
    int type, duration, age;
    float dx, dy;  // bullet position relative to the bomb
    int graphic;
    bool cancelled;
  };
  const std::vector<Case> cases = {
      // The wave's radius trunc(age * 630 / duration) + 1 in integers:
      // 6 in its first update, 625 in its last.
      {"wave, first update, inside", bomb_type::kWave, 120, 1, 0, 5.5f, 101, true},
      {"wave, first update, at the edge", bomb_type::kWave, 120, 1, 0, 6, 101, false},
      {"wave, last update, inside", bomb_type::kWave, 120, 119, 0, 624.5f, 101, true},
      {"wave, last update, at the edge", bomb_type::kWave, 120, 119, 0, 625, 101, false},
      // 7 * 630 / 20 = 220.5: an integer quotient gives 221, not 221.5.
      {"wave radius is an integer", bomb_type::kWave, 20, 7, 221, 0, 101, false},
      {"wave radius inside", bomb_type::kWave, 20, 7, 220.5f, 0, 101, true},
      // A wave made without a length (tested before its first update) stays at
      // radius 1 instead of dividing by zero.
      {"wave without a length", bomb_type::kWave, 0, 0, 0, 0.5f, 101, true},
      {"wave without a length, edge", bomb_type::kWave, 0, 0, 1, 0, 101, false},
      // Kestra's ex-shot: age 37 only, a column 60 wide from 30 to 430 above.
      {"ex beam", bomb_type::kKestraEx, 0, 37, 29, -429, 101, true},
      {"ex beam bottom", bomb_type::kKestraEx, 0, 37, 0, -31, 101, true},
      {"ex beam below", bomb_type::kKestraEx, 0, 37, 0, -30, 101, false},
      {"ex beam side", bomb_type::kKestraEx, 0, 37, 30, -200, 101, false},
      {"ex beam too early", bomb_type::kKestraEx, 0, 36, 0, -200, 101, false},
      {"ex beam too late", bomb_type::kKestraEx, 0, 38, 0, -200, 101, false},
      {"sabel bomb", bomb_type::kSabelBomb, 0, 5, 0, 191.5f, 101, true},
      {"sabel bomb edge", bomb_type::kSabelBomb, 0, 5, 0, 192, 101, false},
      {"sabel ex", bomb_type::kSabelEx, 100, 1, 99.5f, 0, 101, true},
      {"sabel ex edge", bomb_type::kSabelEx, 100, 1, 100, 0, 101, false},
      {"selective", bomb_type::kSelectiveWave, 80, 1, 0, 10, 202, true},
      {"selective other kind", bomb_type::kSelectiveWave, 80, 1, 0, 10, 201, false},
      {"selective outside", bomb_type::kSelectiveWave, 80, 1, 0, 80, 202, false},
      {"burst", bomb_type::kSabelExBurst, 0, 10, 0, 0, 101, false},
      {"silent wave", bomb_type::kSilentWave, 20, 10, 0, 0, 101, false},
  };
  // Every offset is measured from the bomb's position (100, 300).
  for (const Case& c : cases) {
    MyBomb* bomb = BombAt(c.type, c.duration, c.age);
    // Owner is set in every case because Sabel's bomb sends its cancelled bullets back as shots
    // tied to the owning ship.
    bomb->owner = TaskRef::To(ship_);
    EShot* bullet = CreateEShot(Param(100 + c.dx, 300 + c.dy, 0, 0, c.graphic, 0));
    EXPECT_EQ(HitTestBombEShot(bullet, bomb), c.cancelled) << c.name;
    delete bullet;
    delete bomb;
  }
}

TEST_F(BombPlay, SabelsBombTurnsBulletsBackAsHomingShots) {
  MyBomb* bomb = BombAt(bomb_type::kSabelBomb, 0, 5);
  bomb->owner = TaskRef::To(ship_);
  EShot* first = CreateEShot(Param(100, 250, 1, 2, 101, 0));
  EShot* second = CreateEShot(Param(120, 300, -3, 0, 101, 0));
  EShot* grounded = CreateEShot(Param(100, 320, 0, 1, 101, 3));  // pattern 3: no shot back
  EXPECT_TRUE(HitTestBombEShot(first, bomb));
  EXPECT_TRUE(HitTestBombEShot(second, bomb));
  EXPECT_TRUE(HitTestBombEShot(grounded, bomb));
  // Duration acts as a count here. The two bullets turned back raise it to 2, while the pattern-3
  // bullet is cancelled without adding to it.
  EXPECT_EQ(bomb->duration, 2);
  const std::vector<MyShot*> shots = Shots();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0]->kind, shot_kind::kReflected);
  EXPECT_EQ(shots[0]->x, 100.0f);
  // The shot starts at the bullet's x and reverses its velocity: (1, 2) becomes (-1, -2).
  EXPECT_EQ(shots[0]->vx, -1.0f);
  EXPECT_EQ(shots[0]->vy, -2.0f);
  EXPECT_EQ(shots[0]->param, 0);  // count 1: odd
  EXPECT_EQ(shots[1]->param, 1);  // count 2: even
  EXPECT_EQ(shots[1]->ship.Get<MyShip>(), ship_);

  // A full shot pool still cancels and counts.
  while (new (scene_->myShotPool) MyShot(shot_kind::kNeedle, 0, 0, 0, 0)) {
  }
  EShot* third = CreateEShot(Param(100, 250, 1, 2, 101, 0));
  EXPECT_TRUE(HitTestBombEShot(third, bomb));
  // The count still rises even though no reflected shot could be made.
  EXPECT_EQ(bomb->duration, 3);
}

// Power for bullets cancelled by an ex-shot: trunc(n * f) - trunc((n - 1) * f)
// for the n-th cancel of the stage, with single-precision products.
TEST_F(BombPlay, ExShotCancelBonusFollowsTheStagesCount) {
  struct Case {
    std::string name;
    int character, difficulty, cancelsBefore;
    int power;
  };
  const std::vector<Case> cases = {
      {"Kestra Lunatic, first", 0, 4, 0, 0},   // trunc(0.5) - trunc(0)
      {"Kestra Lunatic, second", 0, 4, 1, 1},  // trunc(1.0) - trunc(0.5)
      {"Kestra Easy", 0, 0, 3, 2},
      // 5 * 1.4f is 7 in single precision (6.99999988 in double): 7 - 5.
      {"Kestra Normal, float product", 0, 2, 4, 2},
      {"Sabel Lunatic", 1, 4, 2, 0},  // trunc(0.9) - trunc(0.6)
      {"Sabel Lunatic, later", 1, 4, 3, 1},  // trunc(1.2) - trunc(0.9)
      {"Sabel Hard", 1, 3, 4, 1},     // trunc(3.0) - trunc(2.4)
  };
  for (const Case& c : cases) {
    // Every case writes the status fields it reads, because the cases share one scene and one
    // status.
    g_gameStatus.character = static_cast<std::uint16_t>(c.character);
    g_gameStatus.difficulty = static_cast<std::uint16_t>(c.difficulty);
    g_gameStatus.stageCancels = c.cancelsBefore;
    g_gameStatus.power = 0;
    g_gameStatus.scoreLow = 0;
    g_gameStatus.scoreHigh = 0;
    // A Sabel ex-shot of duration 100 at age 1 reaches 100 pixels, so a bullet at its centre is
    // always cancelled.
    MyBomb* bomb = BombAt(bomb_type::kSabelEx, 100, 1);
    EShot* bullet = CreateEShot(Param(100, 300, 0, 0, 101, 0));
    EXPECT_TRUE(HitTestBombEShot(bullet, bomb)) << c.name;
    EXPECT_EQ(g_gameStatus.power, c.power) << c.name;
    EXPECT_EQ(g_gameStatus.stageCancels, c.cancelsBefore + 1) << c.name;
    // Each cancel pays 20000 score, whatever the character and difficulty.
    EXPECT_EQ(g_gameStatus.scoreLow, 20000) << c.name;
    delete bullet;
    delete bomb;
  }
}

TEST_F(BombPlay, CancelLasersByTheirHeads) {
  struct Case {
    std::string name;
    int type, duration, age;
    int laserKind;
    int cancelBefore;
    // The tail sits 50 further below the head, so only the head's distance decides the cancel.
    float headDy;  // head position relative to the bomb, straight below
    bool cancelled;
    int points;
  };
  // For the wave at age 60 of 120, the radius is trunc(60 * 630 / 120) + 1 = 316, so a head at 315
  // is cancelled and one at 316 is not. Points differ by type: 10000 for bombs, 2000 for the wave,
  // and 100000 for Kestra's ex beam.
  const std::vector<Case> cases = {
      {"kestra bomb", bomb_type::kKestraBomb, 0, 5, 1, 0, 400, true, 10000},
      {"kind 5 cannot be cancelled", bomb_type::kKestraBomb, 0, 5, 5, 0, 10, false, 0},
      {"already fading", bomb_type::kKestraBomb, 0, 5, 1, 3, 10, false, 0},
      {"ex beam", bomb_type::kKestraEx, 0, 37, 1, 0, -100, true, 100000},
      {"ex beam off age", bomb_type::kKestraEx, 0, 38, 1, 0, -100, false, 0},
      {"sabel bomb", bomb_type::kSabelBomb, 0, 5, 1, 0, 191, true, 10000},
      {"sabel bomb far", bomb_type::kSabelBomb, 0, 5, 1, 0, 192, false, 0},
      {"wave", bomb_type::kWave, 120, 60, 1, 0, 315, true, 2000},
      {"wave edge", bomb_type::kWave, 120, 60, 1, 0, 316, false, 0},
      {"sabel ex", bomb_type::kSabelEx, 100, 1, 1, 0, 99, true, 10000},
      {"selective", bomb_type::kSelectiveWave, 80, 1, 1, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    g_gameStatus.scoreLow = 0;
    MyBomb* bomb = BombAt(c.type, c.duration, c.age);
    EShot* head = End(100, 300 + c.headDy);
    EShot* tail = End(100, 300 + c.headDy + 50);
    Laser* laser = new (scene_->laserPool) Laser(head, tail, c.laserKind);
    // A nonzero cancel marks a laser that is already fading, which no bomb cancels again.
    laser->cancel = c.cancelBefore;
    EXPECT_EQ(HitTestBombLaser(bomb, laser), c.cancelled) << c.name;
    EXPECT_EQ(g_gameStatus.scoreLow, c.points) << c.name;
    // The laser is deleted before the two bullets it joins.
    delete laser;
    delete head;
    delete tail;
    delete bomb;
  }
}

}  // namespace
