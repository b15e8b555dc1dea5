#include "stage/my_bomb.h"

MyBomb::MyBomb(std::int32_t type0, float x0, float y0, std::int32_t duration0)
    : duration(duration0), x(x0), y(y0), type(type0) {}
bool MyBomb::Update() { return false; }
void MyBomb::Draw() {}
MyShip* MyBomb::Owner() const { return owner.Get<MyShip>(); }
std::int32_t MyBomb::WaveRadius() const { return 1; }
bool HitTestBombEShot(EShot*, MyBomb*) { return false; }
bool HitTestBombLaser(MyBomb*, Laser*) { return false; }
void UpdateMyBombs(TaskPool*) {}
