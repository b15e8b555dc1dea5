/*
 * Tests the stage's collision passes on a HitField scene. Each test puts bullets, lasers, shots,
 * bombs, enemies, boss parts, a boss or items into the scene's pools through the fixture helpers.
 * It then calls one pass and checks hit points, the miss, graze and kill counts in g_gameStatus,
 * and which tasks stay in the pools. Several tests run a pass twice to show what one hit per frame
 * leaves for the next frame. TargetBoss fixes a boss's place and life and empties its per-frame
 * hooks, so only the collision pass changes it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hit_tests_fixture.h"
#include "stage/hit_tests.h"
#include "stage/laser.h"
#include "stage/my_ship.h"

namespace {

// Adds nothing to HitField; it only names the fixture for these tests.
class PassField : public HitField {};

class TargetBoss : public Boss {
 public:
  TargetBoss(float x0, float y0, std::int32_t life) : Boss(kBossTessaly1) {
    x = x0;
    y = y0;
    // hp and maxHp start equal, and intangible and noDamage are cleared so every shot that reaches
    // the boss counts.
    hp = maxHp = life;
    intangible = 0;
    noDamage = 0;
  }
  // Empty hooks keep the boss still and drawing nothing, so hp changes come only from the passes
  // under test.
  void Act() override {}
  void Draw() override {}
  void DrawCutIn() override {}
  void DrawSpellBackground() override {}
};

TEST_F(PassField, TwoBulletsOnTheShipMakeOneMissAndLoseOneBullet) {
  MyShip* ship = scene_->ship;
  EShot* first = AddBullet(ship->x, ship->y, 101);
  EShot* second = AddBullet(ship->x + 1.0f, ship->y, 101);
  // The first bullet hits: the ship goes to Dying, one miss is counted and the hitting bullet is
  // removed; the pass stops there, so the second bullet stays.
  scene_->CollidePlayerEShots();
  EXPECT_EQ(ship->state, ShipState::Dying);
  EXPECT_EQ(g_gameStatus.stageMisses, 1);
  const std::vector<EShot*> left = Bullets();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], second);
  (void)first;
  // The ship is no longer Normal: nothing more hits it.
  scene_->CollidePlayerEShots();
  EXPECT_EQ(g_gameStatus.stageMisses, 1);
}

TEST_F(PassField, FigureBulletsStayAfterHittingAndGrazesOfOthersStillCount) {
  MyShip* ship = scene_->ship;
  // A moving bullet in graze range before the hitting one is grazed in the
  // same pass; the bullet after the hit is not reached.
  AddBullet(ship->x + 15.0f, ship->y, 101);
  for (int pattern : {33, 34}) {
    // Each pass starts from Normal, because the previous pass left the ship Dying.
    ship->state = ShipState::Normal;
    EShot* figure = AddBullet(ship->x, ship->y, 101, 0.0f, 2.0f, pattern);
    figure->i2 = 0;
    const int misses = g_gameStatus.stageMisses;
    scene_->CollidePlayerEShots();
    EXPECT_EQ(g_gameStatus.stageMisses, misses + 1) << pattern;
    bool present = false;
    for (EShot* b : Bullets()) present = present || b == figure;
    EXPECT_TRUE(present) << "pattern " << pattern << " stays in play";
    // The figure is removed so the next pattern's pass meets only its own figure and the moving
    // bullet.
    delete figure;
  }
  EXPECT_EQ(g_gameStatus.stageGrazes, 1) << "grazed once over both passes";
}

TEST_F(PassField, LaserActivePartHitsAndGrazes) {
  MyShip* ship = scene_->ship;
  // A vertical laser from (180, 100) (tail) to (180, 300) (head) whose
  // active part is its middle half: y 150 to 250, hit width 4 + the ship's 3.
  Laser* laser = new (scene_->laserPool) Laser(End(180.0f, 300.0f), End(180.0f, 100.0f), 1);
  ASSERT_NE(laser, nullptr);
  laser->activeFrom = 0.25f;
  laser->activeTo = 0.75f;
  laser->hitHalfWidth = 4.0f;
  laser->cancel = 0;
  laser->age = 10;
  struct Case {
    const char* name;
    float x, y;
    bool miss;
    int grazes;
  };
  // A hit reaches 7 from the line (4 + 3), a graze reaches 8, and 17 is beyond both; points on the
  // line outside 150 to 250 touch only the inactive ends.
  const Case cases[] = {
      {"7 to the side of the active part", 187.0f, 200.0f, true, 0},
      {"8 to the side: graze", 188.0f, 200.0f, false, 1},
      {"17 to the side: neither", 197.0f, 200.0f, false, 0},
      {"on the line beyond the active part", 180.0f, 260.0f, false, 0},
      {"on the line before the active part", 180.0f, 140.0f, false, 0},
  };
  for (const Case& c : cases) {
    ship->state = ShipState::Normal;
    ship->x = c.x;
    ship->y = c.y;
    const int misses = g_gameStatus.stageMisses;
    const int grazes = g_gameStatus.stageGrazes;
    scene_->CollidePlayerLasers();
    EXPECT_EQ(g_gameStatus.stageMisses - misses, c.miss ? 1 : 0) << c.name;
    EXPECT_EQ(g_gameStatus.stageGrazes - grazes, c.grazes) << c.name;
  }
}

TEST_F(PassField, BeamHitsEveryEnemyOnItsLineWhileAShotStopsAtTheFirst) {
  // With power 0 a beam does 12 per enemy (100 to 88) and a plain shot does 18 (100 to 82).
  g_gameStatus.power = 0;
  std::vector<TargetEnemy*> column;
  for (float y : {100.0f, 200.0f, 300.0f}) column.push_back(AddEnemy(100.0f, y, 101, 100));
  MyShot* beam = AddShot(100.0f, 380.0f, 1);
  scene_->CollideShotsEnemies();
  for (TargetEnemy* e : column) EXPECT_EQ(e->hp, 88) << e->y;
  EXPECT_EQ(Count<MyShot>(scene_->myShotPool), 1) << "the beam stays";
  delete beam;

  // Two shots on one enemy: one is used up, the second waits for the next frame.
  TargetEnemy* lone = AddEnemy(250.0f, 100.0f, 101, 100);
  // Both shots reach the lone enemy; the first in pool order is used up and the second must wait
  // for the next frame.
  AddShot(250.0f, 110.0f, 0);
  MyShot* second = AddShot(250.0f, 105.0f, 0);
  scene_->CollideShotsEnemies();
  EXPECT_EQ(lone->hp, 82);
  const std::vector<MyShot*> shots = All<MyShot>(scene_->myShotPool);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0], second);
}

TEST_F(PassField, KilledEnemiesGoWithTheirShotAndOnKilledIsCalled) {
  TargetEnemy* weak = AddEnemy(100.0f, 100.0f, 101, 5);
  TargetEnemy* after = AddEnemy(300.0f, 100.0f, 101, 100);
  AddShot(100.0f, 110.0f, 0);
  MyShot* other = AddShot(300.0f, 110.0f, 0);
  MyShot* beam = AddShot(100.0f, 400.0f, 1);
  (void)weak;
  // The 5 hp enemy dies to its shot: OnKilled runs once, one kill is counted, and enemy and shot
  // both leave; the other shot is spent on the enemy that survives, while the beam stays.
  scene_->CollideShotsEnemies();
  EXPECT_EQ(TargetEnemy::killedCalls, 1);
  EXPECT_EQ(g_gameStatus.stageKills, 1);
  const std::vector<TargetEnemy*> enemies = All<TargetEnemy>(scene_->enemyPool);
  ASSERT_EQ(enemies.size(), 1u);
  EXPECT_EQ(enemies[0], after);
  EXPECT_EQ(after->hp, 82);
  EXPECT_EQ(All<MyShot>(scene_->myShotPool), (std::vector<MyShot*>{beam})) << (void*)other;
}

TEST_F(PassField, DamageProofEnemiesAbsorbShots) {
  TargetEnemy* wall = AddEnemy(100.0f, 100.0f, 101, 1);
  wall->damageProof = 1;
  AddShot(100.0f, 110.0f, 0);
  // A damage-proof enemy uses up the shot but loses no hp and stays.
  scene_->CollideShotsEnemies();
  EXPECT_EQ(wall->hp, 1);
  EXPECT_EQ(Count<MyShot>(scene_->myShotPool), 0);
  EXPECT_EQ(Count<TargetEnemy>(scene_->enemyPool), 1);
}

TEST_F(PassField, OneBossPartHitPerFrameOverAllParts) {
  TargetPart* left = AddPart(100.0f, 100.0f, 1, 500);
  TargetPart* right = AddPart(260.0f, 100.0f, 2, 500);
  AddShot(100.0f, 120.0f, 0);
  AddShot(260.0f, 120.0f, 0);
  AddShot(100.0f, 130.0f, 0);
  // Only one part hit is allowed per frame across all parts: the left part takes 18 (500 to 482),
  // the right is skipped and only one of the three shots is used.
  scene_->CollideShotsHitBoxes();
  EXPECT_EQ(left->hp, 482);
  EXPECT_EQ(right->hp, 500);
  EXPECT_EQ(Count<MyShot>(scene_->myShotPool), 2);
  scene_->CollideShotsHitBoxes();
  EXPECT_EQ(left->hp, 464) << "the first part meets the next shot first";
  // A no-damage part still takes the frame's one hit and uses its shot up.
  left->noDamage = 1;
  AddShot(100.0f, 120.0f, 0);
  // The no-damage left part still takes the frame's hit and its shot, so the right part must wait
  // one more frame to take 18.
  scene_->CollideShotsHitBoxes();
  EXPECT_EQ(left->hp, 464);
  EXPECT_EQ(right->hp, 500);
  EXPECT_EQ(Count<MyShot>(scene_->myShotPool), 1);
  scene_->CollideShotsHitBoxes();
  EXPECT_EQ(right->hp, 482);
  EXPECT_EQ(Count<MyShot>(scene_->myShotPool), 0);
}

TEST_F(PassField, EveryShotOnTheBossHitsInOneFrame) {
  g_gameStatus.power = 0;
  TargetBoss* boss = new (scene_->bossPool) TargetBoss(180.0f, 100.0f, 1000);
  AddShot(180.0f, 120.0f, 0);
  AddShot(190.0f, 130.0f, 0);
  MyShot* beam = AddShot(180.0f, 400.0f, 1);
  scene_->CollideShotsBosses();
  // Every shot on the boss lands in the same frame; the two plain shots go and the beam stays.
  EXPECT_EQ(1000 - boss->hp, 18 + 18 + 18);  // the beam's 12, half again against bosses
  EXPECT_EQ(All<MyShot>(scene_->myShotPool), (std::vector<MyShot*>{beam}));

  boss->noDamage = 1;
  AddShot(180.0f, 120.0f, 0);
  // With noDamage, hp stays at 1000 - 54 while the new shot is still used up, leaving only the
  // beam.
  scene_->CollideShotsBosses();
  EXPECT_EQ(1000 - boss->hp, 54) << "no damage, but the shot is used up";
  EXPECT_EQ(Count<MyShot>(scene_->myShotPool), 1);
}

TEST_F(PassField, BombsStopAtTheOneThatEndsTheBossLife) {
  TargetBoss* boss = new (scene_->bossPool) TargetBoss(180.0f, 100.0f, 10);
  AddBomb(180.0f, 300.0f, 0);
  AddBomb(180.0f, 300.0f, 0);
  scene_->CollideBombsBosses();
  // 10 - 15 = -5: the pass stops once the boss's life is spent, so the second bomb deals nothing.
  EXPECT_EQ(boss->hp, -5) << "one bomb of type 0 (15), the second not tested";
}

TEST_F(PassField, AWaveOfType5SilencesEveryLaterBombKillOfThePass) {
  // Bombs in pool order: a Sabel bomb at (120, 100), then a type 5 wave of
  // radius trunc(1 * 630 / 100) + 1 = 7 far from every enemy.
  AddBomb(120.0f, 100.0f, 2, 1, 100);
  AddBomb(300.0f, 420.0f, 5, 1, 100);
  // Killed by the first bomb before the wave is met: a loud kill.
  AddEnemy(100.0f, 100.0f, 101, 5);
  // Out of the first bomb's reach (1 damage): the wave is met here.
  TargetEnemy* survivor = AddEnemy(300.0f, 100.0f, 101, 5);
  // Killed by the Sabel bomb after the wave was met: silent.
  AddEnemy(140.0f, 100.0f, 101, 5);
  KitCallLog log;
  scene_->CollideBombsEnemies();
  EXPECT_EQ(All<TargetEnemy>(scene_->enemyPool), (std::vector<TargetEnemy*>{survivor}));
  EXPECT_EQ(survivor->hp, 4);
  // Both kills run OnKilled, but only the kill made before the wave is counted in the stage and
  // game totals and plays the crash sound.
  EXPECT_EQ(TargetEnemy::killedCalls, 2);
  EXPECT_EQ(g_gameStatus.stageKills, 1);
  EXPECT_EQ(g_gameStatus.gameKills, 1);
  EXPECT_EQ(PlayedSounds(log), std::vector<int>{se::kCrash1});

  // The flag lives for one pass only.
  delete survivor;
  // The same two bombs are still in the pool; this enemy is met before the wave again, so the kill
  // counts.
  AddEnemy(100.0f, 100.0f, 101, 5);
  scene_->CollideBombsEnemies();
  EXPECT_EQ(g_gameStatus.stageKills, 2);
}

TEST_F(PassField, BombsOnBossParts) {
  // The ship is set Normal, since some parts are skipped while it is Bombing.
  scene_->ship->state = ShipState::Normal;
  struct Case {
    const char* name;
    int type, age;
    float px, py;  // the bomb stands at (180, 300)
    int hpLoss;
    int frameDamage;
  };
  const Case cases[] = {
      {"type 0 above its parabola: not shared", 0, 1, 180.0f, 200.0f, 10, 0},
      {"type 0 below its parabola", 0, 1, 280.0f, 200.0f, 0, 0},  // 300 - 140 = 160
      {"type 1 younger than 36", 1, 35, 180.0f, 200.0f, 0, 0},
      {"type 1 above", 1, 36, 190.0f, 200.0f, 55, 55},
      {"type 1 far aside: negative is shared, not taken", 1, 36, 340.0f, 290.0f, 0, -11},
      {"type 1 truncates each term: 70 - 0 - 0", 1, 36, 181.0f, 293.0f, 70, 70},
      {"type 2 at 96", 2, 1, 180.0f, 204.0f, 9, 9},
      {"type 2 at 56 truncates 12.75", 2, 1, 180.0f, 244.0f, 12, 12},
      {"type 3 at 96", 3, 1, 180.0f, 204.0f, 6, 6},
      {"type 5 does no damage", 5, 50, 180.0f, 290.0f, 0, 0},
      {"type 4 does no damage", 4, 50, 180.0f, 290.0f, 0, 0},
  };
  for (const Case& c : cases) {
    TargetPart* part = AddPart(c.px, c.py, 1, 500);
    AddBomb(180.0f, 300.0f, c.type, c.age);
    scene_->CollideBombsHitBoxes();
    EXPECT_EQ(500 - part->hp, c.hpLoss) << c.name;
    EXPECT_EQ(part->damageThisFrame, c.frameDamage) << c.name;
    // Each case removes its part and every bomb, so the next case meets only its own pair.
    delete part;
    DeleteAllTasks(scene_->myBombPool);
  }
}

TEST_F(PassField, BossPartsSkippedByTheBombPass) {
  TargetPart* part = AddPart(180.0f, 204.0f, 1, 500);
  // A type 5 wave that reaches the part ends the bombs for it.
  AddBomb(180.0f, 300.0f, 5, 50, 100);  // radius 316
  // The part stands 96 from the bombs, inside the wave's radius of 316, so the type 2 bomb after
  // the wave does not reach it.
  AddBomb(180.0f, 300.0f, 2, 1);
  scene_->CollideBombsHitBoxes();
  EXPECT_EQ(part->hp, 500);
  DeleteAllTasks(scene_->myBombPool);

  AddBomb(180.0f, 300.0f, 2, 1);
  struct Case {
    const char* name;
    int kind, phase;
    bool bombing, intangible, noDamage;
    bool damaged;
  };
  // Kind 1 in phase 18 and kind 5 in phase 32 are skipped only while the ship is Bombing; kind 2
  // in phase 32 is hit even then; intangible or no-damage parts are never hit.
  const Case cases[] = {
      {"hand in phase 18 while bombing", 1, 18, true, false, false, false},
      {"hand in phase 32 while bombing", 2, 32, true, false, false, true},
      {"sister in phase 32 while bombing", 5, 32, true, false, false, false},
      {"hand in phase 18, not bombing", 1, 18, false, false, false, true},
      {"intangible", 1, 0, false, true, false, false},
      {"no damage", 1, 0, false, false, true, false},
  };
  for (const Case& c : cases) {
    scene_->ship->state = c.bombing ? ShipState::Bombing : ShipState::Normal;
    part->kind = c.kind;
    part->ownerPhase = c.phase;
    part->intangible = c.intangible ? 1 : 0;
    part->noDamage = c.noDamage ? 1 : 0;
    // hp and the frame's damage are reset, so each case is judged on its own pass.
    part->hp = 500;
    part->damageThisFrame = 0;
    scene_->CollideBombsHitBoxes();
    EXPECT_EQ(part->hp < 500, c.damaged) << c.name;
  }
}

TEST_F(PassField, BombsDrawItemsIn) {
  Item* far = new (scene_->itemPool) Item(4, 180.0f, 100.0f);
  Item* near = new (scene_->itemPool) Item(4, 180.0f, 120.0f);
  AddBomb(180.0f, 300.0f, 2, 1);  // 200 and 180 away
  AddBomb(180.0f, 300.0f, 3, 1);
  // Items 200 and 180 from the type 2 and 3 bombs: only the nearer one is drawn in, so their reach
  // ends between 180 and 200.
  scene_->AttractItemsByBombs();
  EXPECT_EQ(far->attracted, 0);
  EXPECT_EQ(near->attracted, 1);
  AddBomb(0.0f, 0.0f, 0, 1);
  // A type 0 bomb at the corner still draws in the far item, whatever the distance.
  scene_->AttractItemsByBombs();
  EXPECT_EQ(far->attracted, 1) << "type 0 draws in every item";
}

TEST_F(PassField, TwoItemsOnTheShipAreCollectedOverTwoFrames) {
  MyShip* ship = scene_->ship;
  new (scene_->itemPool) Item(item_kind::SmallPoint, ship->x, ship->y);
  new (scene_->itemPool) Item(item_kind::SmallPoint, ship->x + 2.0f, ship->y);
  // Both items touch the ship, but each pass collects one, so clearing them takes two frames.
  CollidePlayerItems(scene_->myShipPool);
  EXPECT_EQ(Count<Item>(scene_->itemPool), 1);
  CollidePlayerItems(scene_->myShipPool);
  EXPECT_EQ(Count<Item>(scene_->itemPool), 0);
}

TEST_F(PassField, TargetsOfferedToTheShipSkipProofEnemies) {
  MyShip* ship = scene_->ship;
  TargetEnemy* proof = AddEnemy(180.0f, 390.0f, 101);
  proof->shotProof = 1;
  TargetEnemy* wall = AddEnemy(180.0f, 380.0f, 101);
  wall->damageProof = 1;
  TargetEnemy* open = AddEnemy(180.0f, 100.0f, 101);
  // The shot-proof and damage-proof enemies are passed over, though both were added before the
  // open one.
  scene_->FindPlayerTargets();
  EXPECT_EQ(ship->Target(), open);
}

}  // namespace
