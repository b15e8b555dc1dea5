#include "stage/item.h"

Item::Item(std::int32_t kind0, float x0, float y0) : Character(x0, y0), kind(kind0) {}

void Item::Act() {}

bool Item::IsAlive() { return y <= 500.0f; }

void Item::Draw() {}

bool CollectItem(Item*, MyShip*) { return false; }

std::int32_t PointItemValue(std::int32_t, float) { return 0; }
