// The collision passes of a frame of play. Each walks two pools in nested
// loops; deletions on the way are safe because LiveTasks keeps the successor.
#include <algorithm>

#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "stage/eshot.h"
#include "stage/hit_tests.h"
#include "stage/item.h"
#include "stage/laser.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"

// Each live ship is offered every boss that is neither intangible nor noDamage, then every enemy
// that is neither shotProof nor damageProof; ConsiderTarget does the choosing, so the order of
// offers is bosses first, then enemies.
void Scene_Stage::FindPlayerTargets() {
  for (MyShip* ship : LiveTasks<MyShip>(myShipPool)) {
    for (Boss* b : LiveTasks<Boss>(bossPool)) {
      if (!b->intangible && !b->noDamage) ship->ConsiderTarget(b);
    }
    for (Enemy* enemy : LiveTasks<Enemy>(enemyPool)) {
      if (!enemy->shotProof && !enemy->damageProof) ship->ConsiderTarget(enemy);
    }
  }
}

// At most one item is collected per call: the first item that CollectItem accepts, for any ship,
// is deleted and the walk stops. With no current stage there is no item pool to walk.
void CollidePlayerItems(TaskPool* shipPool) {
  if (!CurrentStage) return;
  for (MyShip* ship : LiveTasks<MyShip>(shipPool)) {
    for (Item* item : LiveTasks<Item>(CurrentStage->itemPool)) {
      if (CollectItem(item, ship)) {
        delete item;
        return;
      }
    }
  }
}

// Only the first bullet found touching any ship counts; the ship misses once and no other ship or
// bullet is tested this frame.
void Scene_Stage::CollidePlayerEShots() {
  for (MyShip* ship : LiveTasks<MyShip>(myShipPool)) {
    for (EShot* bullet : LiveTasks<EShot>(eshotPool)) {
      if (!HitTestPlayerEShot(bullet, ship)) continue;
      ship->Miss();
      // Patterns 33 and 34 are part of a larger figure that must stay whole.
      if (bullet->pattern != 33 && bullet->pattern != 34) delete bullet;
      return;
    }
  }
}

// The laser that hits stays in its pool; only the first hit over all ships and lasers counts per
// call.
void Scene_Stage::CollidePlayerLasers() {
  for (MyShip* ship : LiveTasks<MyShip>(myShipPool)) {
    for (Laser* laser : LiveTasks<Laser>(laserPool)) {
      if (HitTestPlayerLaser(ship, laser)) {
        ship->Miss();
        return;
      }
    }
  }
}

// Per enemy the shots are walked until one is used up or the enemy dies. r == 0 is a miss, r == 1
// consumes the shot, and any other non-zero r lets the shot fly on. Example: r == 2 without a kill
// keeps walking the shots for the same enemy.
void Scene_Stage::CollideShotsEnemies() {
  for (Enemy* enemy : LiveTasks<Enemy>(enemyPool)) {
    for (MyShot* shot : LiveTasks<MyShot>(myShotPool)) {
      const int r = Enemy::HitTestShot(enemy, shot);
      if (r == 0) continue;
      bool done = false;
      // Kill, then OnKilled, then delete: the enemy must still exist for both calls. The break
      // after it keeps the deleted enemy out of later shot tests.
      if (!enemy->damageProof && Enemy::TakeShotDamage(enemy, shot->kind, shot->age)) {
        Enemy::Kill(enemy, false);
        enemy->OnKilled();
        delete enemy;
        done = true;
      }
      if (r == 1) {
        delete shot;
        done = true;
      }
      if (done) break;
    }
  }
}

// No break here: a boss can take every shot that reaches it in one frame. A noDamage boss still
// consumes shots whose test returns 1.
void Scene_Stage::CollideShotsBosses() {
  for (Boss* b : LiveTasks<Boss>(bossPool)) {
    for (MyShot* shot : LiveTasks<MyShot>(myShotPool)) {
      const int r = b->HitTestShot(shot);
      if (r == 0) continue;
      if (!b->noDamage) b->TakeShotDamage(shot->kind, shot->age);
      if (r == 1) delete shot;
    }
  }
}

// Shots that return a non-zero r other than 1 still end the pass after damaging, since the return
// follows either way.
void Scene_Stage::CollideShotsHitBoxes() {
  for (HitBox* part : LiveTasks<HitBox>(hitBoxPool)) {
    for (MyShot* shot : LiveTasks<MyShot>(myShotPool)) {
      const int r = HitBox::HitTestShot(part, shot);
      if (r == 0) continue;
      if (!part->noDamage) HitBox::TakeShotDamage(part, shot->kind, shot->age);
      if (r == 1) delete shot;
      // One part hit per frame over all parts together.
      return;
    }
  }
}

// The flag is never reset, so the kill that first meets such a bomb and every kill after it in the
// walk are silent, while earlier kills are not; the result depends on pool order.
void Scene_Stage::CollideBombsEnemies() {
  // Once a wave of type 5 is met, every later kill of the pass is silent.
  bool silent = false;
  for (Enemy* enemy : LiveTasks<Enemy>(enemyPool)) {
    for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) {
      if (bomb->type == bomb_type::kSilentWave) silent = true;
      if (Enemy::HitTestBomb(bomb, enemy)) {
        Enemy::Kill(enemy, silent);
        enemy->OnKilled();
        delete enemy;
        break;
      }
    }
  }
}

// The boss's HitTestBomb does whatever a hit means; a true result only stops the walk over the
// remaining bombs for that boss.
void Scene_Stage::CollideBombsBosses() {
  for (Boss* b : LiveTasks<Boss>(bossPool)) {
    for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) {
      if (b->HitTestBomb(bomb)) break;
    }
  }
}

void Scene_Stage::CollideBombsHitBoxes() {
  // Read once before the walk; with no ship, the exemptions below never apply.
  const bool bombing = ship && ship->state == ShipState::Bombing;
  for (HitBox* part : LiveTasks<HitBox>(hitBoxPool)) {
    for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) {
      if (part->intangible || part->noDamage) continue;
      if (bombing) {
        // Parts of kinds 1 and 2 with owner phase 18, and of kinds 5 and 6 with owner phase 32,
        // are left untouched while the ship is bombing.
        const bool hand = (part->kind == 1 || part->kind == 2) && part->ownerPhase == 18;
        const bool sister = (part->kind == 5 || part->kind == 6) && part->ownerPhase == 32;
        if (hand || sister) continue;
      }
      if (bomb->type == bomb_type::kKestraBomb) {
        // Not shared with the owner's life bar.
        if (BombAboveParabola(*bomb, part->x, part->y)) part->hp -= 10;
        continue;
      }
      if (bomb->type == bomb_type::kSilentWave) {
        // A part inside a silent wave takes no damage, and the remaining bombs are not tested for
        // it.
        if (InsideWave(*bomb, part->x, part->y)) break;
        continue;
      }
      const int damage = BombDamage(*bomb, part->x, part->y);
      // hp falls only for positive damage, but the frame's tally adds every result.
      if (damage > 0) part->hp -= damage;
      part->damageThisFrame += damage;
    }
  }
}

// A Kestra bomb pulls every item; a Sabel bomb only those within 192 of its centre. The flag is
// only set here, never cleared.
void Scene_Stage::AttractItemsByBombs() {
  for (Item* item : LiveTasks<Item>(itemPool)) {
    for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) {
      if (bomb->type == bomb_type::kKestraBomb) {
        item->attracted = 1;
      } else if (bomb->type == bomb_type::kSabelBomb && GetDistance(item->x, item->y, bomb->x, bomb->y) < 192.0f) {
        item->attracted = 1;
      }
    }
  }
}

void Scene_Stage::CollideBombsEShots() {
  for (EShot* bullet : LiveTasks<EShot>(eshotPool)) {
    for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) {
      if (!HitTestBombEShot(bullet, bomb)) continue;
      // The bullet leaves a particle of kind 16 where it was, then the break stops testing a
      // deleted bullet.
      new (particlePool) Particle(16, bullet->x, bullet->y, 0.0f, 0.0f);
      delete bullet;
      break;
    }
  }
}

void Scene_Stage::CollideBombsLasers() {
  for (Laser* laser : LiveTasks<Laser>(laserPool)) {
    for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) {
      if (HitTestBombLaser(bomb, laser)) {
        // Marked rather than deleted, so the laser ends through its own cancel handling.
        laser->cancel = 1;
        break;
      }
    }
  }
}
