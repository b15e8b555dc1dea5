#include "stage/my_shot.h"

MyShot::MyShot(std::int32_t kind0, float x0, float y0, float vx0, float vy0)
    : Character(x0, y0), kind(kind0) {
  vx = vx0;
  vy = vy0;
}
MyShot* MyShot::InitBeam(float, float, MyShip*, std::int32_t) { return nullptr; }
MyShot* MyShot::InitGuided(std::int32_t, float, float, float, float, MyShip*, std::int32_t) {
  return nullptr;
}
void MyShot::Act() {}
bool MyShot::IsAlive() { return IsInField(); }
void MyShot::Draw() {}
