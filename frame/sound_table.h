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
  kOpening = 0,
  kStage1 = 1,
  kBoss1 = 2,
  kStage2_1 = 3,
  kStage2_2 = 4,
  // slot 5 holds no music
  kBoss2 = 6,
  kStage3 = 7,
  kBoss3_1 = 8,
  kBoss3_2 = 9,
  kEnding = 10,
};
}  // namespace bgm

// Sound effects by the stem of their file: kCrash1 is "audio\Crash1.wav".
namespace se {
enum : int {
  kShot1 = 0,
  kShot2,
  kKestra_ExCharge,
  kKestra_ExShot,
  kSabel_ExCharge,
  kSabel_ExShot,
  kGraze,
  kCrash1,
  kCrash2,
  kCrash3,
  kCrash4,
  kCrash5,
  kMiss,
  kOK,
  kCancel,
  kKsp,
  kSsp,
  kLaser1,
  kLaser2,
  kEShot_Normal,
  kEShot_Normal2,
  kEShot_Normal3,
  kEShot_Normal4,
  kEShot_Burst,
  kEShot_Burst2,
  kEShot_Burst3,
  kEShot_Laser,
  kEShot_Move,
  kEShot_Spread,
  kEShot_Spread2,
  kEShot_Spread2b,  // the same file as EShot_Spread2, a handle of its own
  kCharge1,
  kCharge2,
  kCharge3,
  kExCharged,
  kSpell_Assert,
  kAppear_Enemy1,
  kItem_Extend,
  kItem_Bomb,
  kMorph,
  kMorph2,
  kWarp,
  kScissors,
};
static_assert(kScissors == 42);
}  // namespace se

// Kit volume (0..255) of a sound level 1..12: 1 is silent, 2 is 13, 3..12 rise
// in tenths of 255.
int LevelToVolume(int level);

// Loads every music piece and effect; false at the first failure, loading nothing further.
bool LoadSounds();
// Has the files LoadSounds reads read ahead, on worker threads.
void ReadSoundsAhead();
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
