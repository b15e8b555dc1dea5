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
constexpr MusicFile kMusic[] = {
    {bgm::Opening, "audio\\opening.wav", 1},     {bgm::Stage1, "audio\\stage1.wav", 64000},
    {bgm::Boss1, "audio\\boss1.wav", 50},        {bgm::Stage2_1, "audio\\stage2_1.wav", 83531},
    {bgm::Stage2_2, "audio\\stage2_2.wav", 49500}, {bgm::Boss2, "audio\\boss2.wav", 72750},
    {bgm::Stage3, "audio\\stage3.wav", 158900},  {bgm::Boss3_1, "audio\\boss3_1.wav", 60065},
    {bgm::Boss3_2, "audio\\boss3_2.wav", 64246}, {bgm::Ending, "audio\\ending.wav", 1},
};

struct EffectFile {
  int index;
  const char* stem;
};
// In load order, which is not index order.
constexpr EffectFile kEffects[SoundTable::kEffects] = {
    {se::Shot1, "Shot1"},
    {se::Shot2, "Shot2"},
    {se::Graze, "Graze"},
    {se::Crash1, "Crash1"},
    {se::Crash2, "Crash2"},
    {se::Crash3, "Crash3"},
    {se::Crash4, "Crash4"},
    {se::Crash5, "Crash5"},
    {se::Miss, "Miss"},
    {se::OK, "OK"},
    {se::Cancel, "Cancel"},
    {se::Ksp, "Ksp"},
    {se::Ssp, "Ssp"},
    {se::Kestra_ExShot, "Kestra_ExShot"},
    {se::Kestra_ExCharge, "Kestra_ExCharge"},
    {se::Sabel_ExShot, "Sabel_ExShot"},
    {se::Sabel_ExCharge, "Sabel_ExCharge"},
    {se::Charge1, "Charge1"},
    {se::Charge2, "Charge2"},
    {se::Charge3, "Charge3"},
    {se::ExCharged, "ExCharged"},
    {se::Laser1, "Laser1"},
    {se::Laser2, "Laser2"},
    {se::EShot_Normal, "EShot_Normal"},
    {se::EShot_Normal2, "EShot_Normal2"},
    {se::EShot_Normal3, "EShot_Normal3"},
    {se::EShot_Normal4, "EShot_Normal4"},
    {se::EShot_Burst, "EShot_Burst"},
    {se::EShot_Burst2, "EShot_Burst2"},
    {se::EShot_Burst3, "EShot_Burst3"},
    {se::EShot_Laser, "EShot_Laser"},
    {se::EShot_Move, "EShot_Move"},
    {se::EShot_Spread, "EShot_Spread"},
    {se::EShot_Spread2, "EShot_Spread2"},
    {se::EShot_Spread2b, "EShot_Spread2"},
    {se::Spell_Assert, "Spell_Assert"},
    {se::Appear_Enemy1, "Appear_Enemy1"},
    {se::Item_Extend, "Item_Extend"},
    {se::Item_Bomb, "Item_Bomb"},
    {se::morph, "morph"},
    {se::morph2, "morph2"},
    {se::warp, "warp"},
    {se::scissors, "scissors"},
};

bool ValidSlot(int slot) { return slot >= 0 && slot < SoundTable::kBgmSlots; }

}  // namespace

int LevelToVolume(int level) {
  if (level <= 1) return 0;
  if (level == 2) return 13;
  if (level > 12) level = 12;
  return (level - 2) * 255 / 10;
}

bool LoadSounds() {
  for (const MusicFile& music : kMusic) {
    BgmSlot& slot = g_soundTable.bgm[music.slot];
    slot.handle = LoadSoundFile(music.path, 3, -1);
    if (slot.handle == -1) return false;
    slot.loopPosition = music.loopPosition;
  }
  for (const EffectFile& effect : kEffects) {
    std::string path = std::string("audio\\") + effect.stem + ".wav";
    g_soundTable.se[effect.index] = LoadSoundFile(path.c_str(), 3, -1);
    if (g_soundTable.se[effect.index] == -1) return false;
  }
  return true;
}

bool PlaySoundEffect(int handle, bool restartIfPlaying, bool stopFirst) {
  SetSoundVolume(LevelToVolume(g_config.se), handle);
  if (stopFirst) StopSound(handle);
  if (!restartIfPlaying && IsSoundPlaying(handle) != 0) return true;
  PlaySoundHandle(handle, 1, 1);
  return true;
}

void FadeBgm(int slot, int scale) {
  if (!ValidSlot(slot)) return;
  int handle = g_soundTable.bgm[slot].handle;
  if (IsSoundPlaying(handle) != 1) return;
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
  SetSoundLoopPoint(music.loopPosition, music.handle);
  SetSoundVolume(LevelToVolume(g_config.bgm), music.handle);
  if (IsSoundPlaying(music.handle) == 0) PlaySoundHandle(music.handle, 1, 1);
}
