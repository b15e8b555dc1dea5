// The arithmetic of combat the collision passes call: whether a bullet hits
// or grazes the ship, the graze's reward, and the ship's item pass. The
// enemy and boss-part hit tests, damage, kills and drops are members of
// Enemy and HitBox, defined in hit_tests.cpp next to these.
#pragma once

#include <cstdint>

class EShot;
class MyBomb;
class MyShip;
class TaskPool;

// Hit radius of an enemy kind, of a boss part kind (0 for kinds without one).
float EnemyRadius(std::int32_t enemyKind);
float HitBoxRadius(std::int32_t partKind);

// Damage of one player shot before any difficulty scaling (kind 6 unscaled).
// May be negative for an old shot; the caller takes no HP then.
int ShotDamage(int shotKind, int shotAge, int power);

// Bomb arithmetic shared by enemies and boss parts. Damage of types 1, 2 and
// 3 at a point (0 for the others; type 1's may be negative far to the side);
// type 0 reaches everything above its parabola; the waves reach inside their
// growing ring.
int BombDamage(const MyBomb& bomb, float targetX, float targetY);
bool BombAboveParabola(const MyBomb& bomb, float targetX, float targetY);
bool InsideWave(const MyBomb& bomb, float targetX, float targetY);

// True when the bullet hits the ship. Grazes and slow fields are handled here
// and give false.
bool HitTestPlayerEShot(EShot* bullet, MyShip* ship);

// Everything one graze gives (sound, the two graze particles at the point,
// 2000 points to the score only, the graze counters, the pulse, the ex gauge).
// Bullets and lasers share it.
void GrazeReward(float particleX, float particleY);

// The ship's item pass: at most one item is collected per frame.
void CollidePlayerItems(TaskPool* shipPool);
