#include "enemies/bosses/zarovek1/shots.h"

#include "frame/sound_table.h"
#include "platform/kit.h"

namespace zarovek1 {

void TurnSoundTimer(float x, float y, int delay) {
  EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, 901, 32);
  p.i0 = g_soundTable.se[se::kEShot_Move];  // a sound handle, not a sound number
  p.i1 = delay;
  CreateEShot(p);
}

float DrawUnit() { return static_cast<float>(RandomUpTo(100)) / 100.0f; }

}  // namespace zarovek1
