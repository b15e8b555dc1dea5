#include "stage/particle.h"

Particle::Particle(std::int32_t kind0, float x0, float y0, float vx0, float vy0)
    : Character(x0, y0), kind(kind0) {
  vx = vx0;
  vy = vy0;
}

Particle::Particle(const Start& s) : Character(s.x, s.y), kind(s.kind), p1(s.p1) {
  vx = s.vx;
  vy = s.vy;
  age = s.age;
}

Particle* Particle::InitAt(std::int32_t, float, float, std::int32_t, const Character*) { return nullptr; }
Particle* Particle::InitTimed(std::int32_t, float, float, std::int32_t, std::int32_t, float, float) {
  return nullptr;
}
Particle* Particle::InitSpark(float, float, std::int32_t) { return nullptr; }
Particle* Particle::InitEffect(std::int32_t, float, float) { return nullptr; }

void Particle::Act() {}
bool Particle::IsAlive() { return false; }
void Particle::DrawLayer(int) {}
int Particle::Layer() const { return -1; }
Character* Particle::Anchor() const { return nullptr; }
void Particle::RandomStart() {}
void Particle::DrawKind() {}
void Particle::MoveAround(const Character&) {}
void Particle::Burst() {}
void Particle::ExplosionScript() {}
void Particle::BigExplosionScript() {}
void Particle::ChargeScript() {}
void Particle::Orbit(const Character&) {}
void Particle::WarpScript() {}
