// Music and sound effects, loaded once at start-up. Effects play at the
// configured effect level, music at the configured music level.
#pragma once

#include <cstdint>

struct BgmSlot {
  std::int32_t handle = 0;
  std::int32_t loopPosition = 0;  // ms from the start; playback that ends continues here
};

struct SoundTable {
  static constexpr int kBgmSlots = 11;
  static constexpr int kEffects = 43;
  BgmSlot bgm[kBgmSlots];
  std::int32_t se[kEffects] = {};

  constexpr SoundTable() = default;
};

// Music slots.
namespace bgm {
enum : int {
  Opening = 0,
  Stage1 = 1,
  Boss1 = 2,
  Stage2_1 = 3,
  Stage2_2 = 4,
  // slot 5 holds no music
  Boss2 = 6,
  Stage3 = 7,
  Boss3_1 = 8,
  Boss3_2 = 9,
  Ending = 10,
};
}  // namespace bgm

// Sound effects by the stem of their file ("Crash1" is "audio\Crash1.wav").
namespace se {
enum : int {
  Shot1 = 0,
  Shot2,
  Kestra_ExCharge,
  Kestra_ExShot,
  Sabel_ExCharge,
  Sabel_ExShot,
  Graze,
  Crash1,
  Crash2,
  Crash3,
  Crash4,
  Crash5,
  Miss,
  OK,
  Cancel,
  Ksp,
  Ssp,
  Laser1,
  Laser2,
  EShot_Normal,
  EShot_Normal2,
  EShot_Normal3,
  EShot_Normal4,
  EShot_Burst,
  EShot_Burst2,
  EShot_Burst3,
  EShot_Laser,
  EShot_Move,
  EShot_Spread,
  EShot_Spread2,
  EShot_Spread2b,  // the same file as EShot_Spread2, a handle of its own
  Charge1,
  Charge2,
  Charge3,
  ExCharged,
  Spell_Assert,
  Appear_Enemy1,
  Item_Extend,
  Item_Bomb,
  morph,
  morph2,
  warp,
  scissors,
};
static_assert(scissors == 42);
}  // namespace se

// Kit volume (0..255) of a sound level 1..12: 1 is silent, 2 is 13, 3..12 rise
// in tenths of 255.
int LevelToVolume(int level);

// Loads every music piece and effect; false at the first failure, loading nothing further.
bool LoadSounds();
// Plays effect `handle` (a value of g_soundTable.se) at the configured effect
// level. Without `restartIfPlaying` an effect that is already playing is left
// alone; `stopFirst` stops it before. Always true.
bool PlaySoundEffect(int handle, bool restartIfPlaying, bool stopFirst);
// Sets a playing music slot to the configured music volume scaled by scale/255;
// starts nothing.
void FadeBgm(int slot, int scale);
// Stops a music slot when it plays.
void StopBgm(int slot);
// Starts a music slot at its loop point and the configured music volume; a slot
// that already plays goes on playing.
void StartBgm(int slot);

// The one sound table; constant-initialised with every handle 0.
extern SoundTable g_soundTable;
