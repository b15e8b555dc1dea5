#include "stage/my_ship.h"

ExShotTrigger DecideExShot(int, bool, int, bool, std::uint8_t, std::uint8_t) {
  return ExShotTrigger::None;
}
ShipVelocity StickVelocity(float, float, int, int, bool, float, float) { return {0.0f, 0.0f}; }

MyShip::MyShip(float x0, float y0) : Character(x0, y0) {}
void MyShip::Act() {}
bool MyShip::IsAlive() { return true; }
void MyShip::Draw() {}
void MyShip::DrawHitPoint() {}
void MyShip::Fire() {}
void MyShip::StartBomb() {}
void MyShip::ExShot() {}
void MyShip::Miss() {}
void MyShip::ConsiderTarget(Character*) {}
Character* MyShip::Target() const { return target.Get<Character>(); }
