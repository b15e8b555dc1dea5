#include "enemies/enemy.h"

#include <cmath>

#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "stage/eshot.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

Enemy::Enemy(float x0, float y0, std::int32_t enemyKind) : Character(x0, y0), kind(enemyKind) {
  ++g_gameStatus.stageEnemies;
}

void Enemy::Shoot(float speed, float angle, std::int32_t graphic) const {
  EShotParam p;
  p.x = x;
  p.y = y;
  p.vx = speed * Sinf(angle);
  p.vy = speed * Cosf(angle);
  p.graphic = graphic;
  p.pattern = 0;
  CreateEShot(p);
}

float Enemy::AngleToPlayer() const { return ::AngleToPlayer(x, y); }

TaskPool* EnemyPool() { return CurrentStage ? CurrentStage->enemyPool : nullptr; }

bool EnemyPoolHasRoom() {
  const TaskPool* pool = EnemyPool();
  return pool && pool->FreeCount() >= 2;
}

void PlayEnemySound(int effect) { PlaySoundEffect(g_soundTable.se[effect], true, false); }
