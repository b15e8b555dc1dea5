// Fake sound handles, so that recorded kit calls tell the sounds apart:
// effect k plays through handle effectBase + k, music slot m through
// bgmBase + m (when given). The sound table and the configuration (whose
// levels tests set) are restored when the guard ends.
#pragma once

#include "frame/config.h"
#include "frame/sound_table.h"

class FakeSounds {
 public:
  explicit FakeSounds(int effectBase, int bgmBase = -1) : savedSounds_(g_soundTable), savedConfig_(g_config) {
    for (int k = 0; k < SoundTable::kEffects; ++k) g_soundTable.se[k] = effectBase + k;
    if (bgmBase >= 0) {
      for (int m = 0; m < SoundTable::kBgmSlots; ++m) g_soundTable.bgm[m].handle = bgmBase + m;
    }
  }
  ~FakeSounds() {
    g_config = savedConfig_;
    g_soundTable = savedSounds_;
  }
  FakeSounds(const FakeSounds&) = delete;
  FakeSounds& operator=(const FakeSounds&) = delete;

 private:
  SoundTable savedSounds_;
  Config savedConfig_;
};
