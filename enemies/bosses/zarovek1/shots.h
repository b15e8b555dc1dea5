// What Zarovek's first form and its hands share in their attacks.
#pragma once

#include "frame/angles.h"
#include "frame/numeric.h"
#include "stage/eshot.h"

namespace zarovek1 {

// A bullet block of graphic kind and pattern at (x, y) moving `speed` along `angle`.
inline EShotParam Heading(float x, float y, float angle, float speed, int graphic, int pattern) {
  return EShotParam::Make(x, y, MulSin(speed, angle), MulCos(speed, angle), graphic, pattern);
}

// A silent bullet at (x, y) that plays EShot_Move after `delay` frames, as
// the shots it goes with turn.
void TurnSoundTimer(float x, float y, int delay);

// RandomUpTo(100) / 100: one draw. The signed draw is GetRandSigned.
float DrawUnit();

}  // namespace zarovek1
