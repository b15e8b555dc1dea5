/*
 * Maps the music slots and effect indices to their files, loads them into the global sound table,
 * and plays, fades and stops them at volumes worked out from the configured levels. kMusic and
 * kEffects drive both LoadSounds and ReadSoundsAhead, so the files read ahead are the files then
 * loaded. LoadSounds has to fill g_soundTable before any play call; until then every handle is
 * still the 0 it starts with. Each call works out its volume again from g_config, so a changed
 * level takes effect at the next play, fade or start.
 */
#include "frame/sound_table.h"

#include <string>

#include "frame/config.h"
#include "platform/kit.h"

constinit SoundTable g_soundTable{};

namespace {

struct MusicFile {
  int slot;
  const char* path;
  int loopPosition;
};
// Slot 5 has no row here, so its handle keeps its starting 0. A slot's loop position is copied
// only once its file has loaded.
constexpr MusicFile kMusic[] = {
    {bgm::kOpening, "audio\\opening.wav", 1},     {bgm::kStage1, "audio\\stage1.wav", 64000},
    {bgm::kBoss1, "audio\\boss1.wav", 50},        {bgm::kStage2_1, "audio\\stage2_1.wav", 83531},
    {bgm::kStage2_2, "audio\\stage2_2.wav", 49500}, {bgm::kBoss2, "audio\\boss2.wav", 72750},
    {bgm::kStage3, "audio\\stage3.wav", 158900},  {bgm::kBoss3_1, "audio\\boss3_1.wav", 60065},
    {bgm::kBoss3_2, "audio\\boss3_2.wav", 64246}, {bgm::kEnding, "audio\\ending.wav", 1},
};

// Two rows share the stem "EShot_Spread2", so that one file is loaded twice, into two handles.
struct EffectFile {
  int index;
  const char* stem;
};
// In load order, which is not index order.
constexpr EffectFile kEffects[SoundTable::kEffects] = {
    {se::kShot1, "Shot1"},
    {se::kShot2, "Shot2"},
    {se::kGraze, "Graze"},
    {se::kCrash1, "Crash1"},
    {se::kCrash2, "Crash2"},
    {se::kCrash3, "Crash3"},
    {se::kCrash4, "Crash4"},
    {se::kCrash5, "Crash5"},
    {se::kMiss, "Miss"},
    {se::kOK, "OK"},
    {se::kCancel, "Cancel"},
    {se::kKsp, "Ksp"},
    {se::kSsp, "Ssp"},
    {se::kKestra_ExShot, "Kestra_ExShot"},
    {se::kKestra_ExCharge, "Kestra_ExCharge"},
    {se::kSabel_ExShot, "Sabel_ExShot"},
    {se::kSabel_ExCharge, "Sabel_ExCharge"},
    {se::kCharge1, "Charge1"},
    {se::kCharge2, "Charge2"},
    {se::kCharge3, "Charge3"},
    {se::kExCharged, "ExCharged"},
    {se::kLaser1, "Laser1"},
    {se::kLaser2, "Laser2"},
    {se::kEShot_Normal, "EShot_Normal"},
    {se::kEShot_Normal2, "EShot_Normal2"},
    {se::kEShot_Normal3, "EShot_Normal3"},
    {se::kEShot_Normal4, "EShot_Normal4"},
    {se::kEShot_Burst, "EShot_Burst"},
    {se::kEShot_Burst2, "EShot_Burst2"},
    {se::kEShot_Burst3, "EShot_Burst3"},
    {se::kEShot_Laser, "EShot_Laser"},
    {se::kEShot_Move, "EShot_Move"},
    {se::kEShot_Spread, "EShot_Spread"},
    {se::kEShot_Spread2, "EShot_Spread2"},
    {se::kEShot_Spread2b, "EShot_Spread2"},
    {se::kSpell_Assert, "Spell_Assert"},
    {se::kAppear_Enemy1, "Appear_Enemy1"},
    {se::kItem_Extend, "Item_Extend"},
    {se::kItem_Bomb, "Item_Bomb"},
    {se::kMorph, "morph"},
    {se::kMorph2, "morph2"},
    {se::kWarp, "warp"},
    {se::kScissors, "scissors"},
};

// For example, "Crash1" gives "audio\Crash1.wav". The temporary string lasts until the end of the
// full expression, so callers pass its c_str() straight into the kit call.
std::string EffectPath(const EffectFile& effect) { return std::string("audio\\") + effect.stem + ".wav"; }

bool ValidSlot(int slot) { return slot >= 0 && slot < SoundTable::kBgmSlots; }

}  // namespace

// Level 7 gives 5 * 255 / 10 = 127 after integer division. Level 12 and anything higher gives 255.
// Level 0 or a negative level gives 0.
int LevelToVolume(int level) {
  if (level <= 1) return 0;
  if (level == 2) return 13;
  if (level > 12) level = 12;
  return (level - 2) * 255 / 10;
}

// A failure returns at once and leaves the files already loaded in the table; start-up then shows
// its message and ends the run.
bool LoadSounds() {
  for (const MusicFile& music : kMusic) {
    BgmSlot& slot = g_soundTable.bgm[music.slot];
    slot.handle = LoadSoundFile(music.path, 3, -1);
    if (slot.handle == -1) return false;
    slot.loopPosition = music.loopPosition;
  }
  for (const EffectFile& effect : kEffects) {
    g_soundTable.se[effect.index] = LoadSoundFile(EffectPath(effect).c_str(), 3, -1);
    if (g_soundTable.se[effect.index] == -1) return false;
  }
  return true;
}

void ReadSoundsAhead() {
  for (const MusicFile& music : kMusic) PrefetchSoundFile(music.path);
  for (const EffectFile& effect : kEffects) PrefetchSoundFile(EffectPath(effect).c_str());
}

bool PlaySoundEffect(int handle, bool restartIfPlaying, bool stopFirst) {
  SetSoundVolume(LevelToVolume(g_config.se), handle);
  // Stopping first leaves the effect not playing, so the check below lets it start again whatever
  // restartIfPlaying says.
  if (stopFirst) StopSound(handle);
  if (!restartIfPlaying && IsSoundPlaying(handle) != 0) return true;
  PlaySoundHandle(handle, 1, 1);
  return true;
}

void FadeBgm(int slot, int scale) {
  if (!ValidSlot(slot)) return;
  int handle = g_soundTable.bgm[slot].handle;
  if (IsSoundPlaying(handle) != 1) return;
  // With scale 128 at level 12, the volume becomes 255 * 128 / 255 = 128. At level 7 it becomes
  // 127 * 128 / 255 = 63.
  SetSoundVolume(LevelToVolume(g_config.bgm) * scale / 255, handle);
}

void StopBgm(int slot) {
  if (!ValidSlot(slot)) return;
  int handle = g_soundTable.bgm[slot].handle;
  if (IsSoundPlaying(handle) != 0) StopSound(handle);
}

void StartBgm(int slot) {
  if (!ValidSlot(slot)) return;
  const BgmSlot& music = g_soundTable.bgm[slot];
  // The loop point and volume are set even for a slot that is already playing, so a call updates
  // its volume without restarting it.
  SetSoundLoopPoint(music.loopPosition, music.handle);
  SetSoundVolume(LevelToVolume(g_config.bgm), music.handle);
  if (IsSoundPlaying(music.handle) == 0) PlaySoundHandle(music.handle, 1, 1);
}
