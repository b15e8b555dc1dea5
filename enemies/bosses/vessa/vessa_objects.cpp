#include "enemies/bosses/vessa/vessa_objects.h"

Vess1A1Rev1::Vess1A1Rev1(float x0, float y0, float, float) : Enemy(x0, y0, kKindVess1A1Rev) {}
void Vess1A1Rev1::Act() {}
bool Vess1A1Rev1::IsAlive() { return false; }
void Vess1A1Rev2::Act() {}

Vess1S1Shot::Vess1S1Shot(float x0, float y0, float, bool movesLeft, std::int32_t rowIndex)
    : Enemy(x0, y0, kKindVess1S1Shot), leftward(movesLeft ? 1 : 0), row(rowIndex) {}
void Vess1S1Shot::Act() {}
bool Vess1S1Shot::IsAlive() { return false; }
void Vess1S1Shot::Shoot() {}
void Vess1S1Shot::SpreadOnExit() {}

Vess1S3Shot::Vess1S3Shot(float x0, float y0) : Enemy(x0, y0, kKindVess1S3Shot) {}
bool Vess1S3Shot::IsAlive() { return false; }
void Vess1S3Shot::Draw() {}

Vess1A3Shot::Vess1A3Shot(float x0, float y0, float, bool turnOther)
    : Enemy(x0, y0, kKindVess1A3Shot), turnFlag(turnOther ? 1 : 0) {}
void Vess1A3Shot::Act() {}
bool Vess1A3Shot::IsAlive() { return false; }
void Vess1A3Shot::Draw() {}
