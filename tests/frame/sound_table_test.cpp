#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/test_env.h"
#include "frame/config.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

TEST(SoundLevelTest, LevelToVolume) {
  // Index 0 is padding so that expected[level] lines up with the levels 1 to 12; level 1 is
  // already silent.
  const int expected[13] = {0, 0, 13, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  for (int level = 1; level <= 12; ++level) EXPECT_EQ(LevelToVolume(level), expected[level]) << level;
}

// The gain the kit plays a volume at, so that tests can read volumes back.
double GainOf(int volume) {
  // Volume 0 or less returns an exact 0.0 and never reaches log10(0).
  if (volume <= 0) return 0.0;
  // Truncated toward zero before the conversion back; for 127, 1000 * log10(127 / 255) is about
  // -302.7, which becomes -302 and gives a gain of 10^(-0.151), about 0.706.
  const long attenuation = static_cast<long>(1000.0 * std::log10(volume / 255.0));
  return std::pow(10.0, static_cast<double>(attenuation) / 2000.0);
}

// A short silent 16-bit mono WAV.
std::string Wav(int samples) {
  // A 44-byte header plus 2 bytes for each sample; the zero fill makes the samples silent.
  std::string w(44 + 2 * samples, '\0');
  // Both writers store their value little-endian.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    w[at] = static_cast<char>(v);
    w[at + 1] = static_cast<char>(v >> 8);
  };
  w.replace(0, 4, "RIFF");
  // The RIFF size counts every byte after its own 8-byte header.
  put32(4, static_cast<std::uint32_t>(w.size() - 8));
  w.replace(8, 8, "WAVEfmt ");
  // A 16-byte fmt chunk: PCM (1), one channel, 22050 Hz, 44100 bytes per second (22050 times 2),
  // 2-byte blocks and 16 bits per sample.
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 22050);
  put32(28, 44100);
  put16(32, 2);
  put16(34, 16);
  w.replace(36, 4, "data");
  put32(40, static_cast<std::uint32_t>(2 * samples));
  return w;
}

// LoadSounds succeeds here only when every one of these stems has a file.
const char* const kFiles[] = {
    "opening", "stage1", "boss1", "stage2_1", "stage2_2", "boss2", "stage3", "boss3_1", "boss3_2",
    "ending", "Shot1", "Shot2", "Kestra_ExCharge", "Kestra_ExShot", "Sabel_ExCharge",
    "Sabel_ExShot", "Graze", "Crash1", "Crash2", "Crash3", "Crash4", "Crash5", "Miss", "OK",
    "Cancel", "Ksp", "Ssp", "Laser1", "Laser2", "EShot_Normal", "EShot_Normal2", "EShot_Normal3",
    "EShot_Normal4", "EShot_Burst", "EShot_Burst2", "EShot_Burst3", "EShot_Laser", "EShot_Move",
    "EShot_Spread", "EShot_Spread2", "Charge1", "Charge2", "Charge3", "ExCharged", "Spell_Assert",
    "Appear_Enemy1", "Item_Extend", "Item_Bomb", "morph", "morph2", "warp", "scissors",
};

class SoundTableTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    saved_ = g_config;
    g_soundTable = SoundTable{};
    for (const char* stem : kFiles) qmtest::WriteFile(std::string("audio/") + stem + ".wav", Wav(64));
  }
  void TearDown() override {
    // Only positive handles were loaded; 0 and -1 were never loaded and are skipped.
    for (auto& slot : g_soundTable.bgm)
      if (slot.handle > 0) ReleaseSound(slot.handle);
    for (int h : g_soundTable.se)
      if (h > 0) ReleaseSound(h);
    g_soundTable = SoundTable{};
    g_config = saved_;
    TempDirTest::TearDown();
  }
  Config saved_;
};

TEST_F(SoundTableTest, LoadsEveryFileWithItsLoopPosition) {
  ASSERT_TRUE(LoadSounds());
  // One loop position for each music slot; slot 5 has loop 0 and is the one slot left without a
  // handle.
  const int loops[11] = {1, 64000, 50, 83531, 49500, 0, 72750, 158900, 60065, 64246, 1};
  for (int slot = 0; slot < SoundTable::kBgmSlots; ++slot) {
    EXPECT_EQ(g_soundTable.bgm[slot].loopPosition, loops[slot]) << slot;
    if (slot == 5)
      EXPECT_EQ(g_soundTable.bgm[slot].handle, 0);
    else
      EXPECT_GT(g_soundTable.bgm[slot].handle, 0) << slot;
  }
  for (int i = 0; i < SoundTable::kEffects; ++i) EXPECT_GT(g_soundTable.se[i], 0) << i;
  // These two effect entries get handles of their own.
  EXPECT_NE(g_soundTable.se[se::kEShot_Spread2], g_soundTable.se[se::kEShot_Spread2b]);
}

TEST_F(SoundTableTest, StopsAtTheFirstMissingFileInLoadOrder) {
  // Loaded after Shot1 and Shot2 and before the Crash files, though its index
  // lies between theirs.
  std::filesystem::remove("audio/Graze.wav");
  EXPECT_FALSE(LoadSounds());
  EXPECT_GT(g_soundTable.bgm[bgm::kEnding].handle, 0);
  EXPECT_GT(g_soundTable.se[se::kShot2], 0);
  // -1 marks the entry whose file failed; the 0 values that follow were never tried, so loading
  // stops at the first failure.
  EXPECT_EQ(g_soundTable.se[se::kGraze], -1);
  EXPECT_EQ(g_soundTable.se[se::kKestra_ExCharge], 0);
  EXPECT_EQ(g_soundTable.se[se::kCrash1], 0);
}

TEST_F(SoundTableTest, EffectsPlayAtTheEffectLevel) {
  ASSERT_TRUE(LoadSounds());
  const int h = g_soundTable.se[se::kOK];

  // Level 1 gives volume 0, so the gain is 0, yet the voice still starts at position 0.
  g_config.se = 1;  // silent but still started
  EXPECT_TRUE(PlaySoundEffect(h, true, false));
  EXPECT_EQ(KitSoundGain(h), 0.0);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  EXPECT_EQ(KitSoundVoicePosition(h, 0), 0);

  g_config.se = 7;
  PlaySoundEffect(h, false, false);  // playing already: not started again
  // Not started again, but the new level 7 volume of 127 is applied all the same.
  EXPECT_DOUBLE_EQ(KitSoundGain(h), GainOf(127));
  EXPECT_EQ(KitSoundVoicePosition(h, 1), -1);
  PlaySoundEffect(h, true, false);  // a second copy overlaps the first
  EXPECT_EQ(KitSoundVoicePosition(h, 1), 0);
  // The third argument stops every earlier voice, so voices 0 and 1 read -1 and the new one is
  // voice 2.
  PlaySoundEffect(h, false, true);  // stopped first, then played once
  EXPECT_EQ(KitSoundVoicePosition(h, 0), -1);
  EXPECT_EQ(KitSoundVoicePosition(h, 1), -1);
  EXPECT_EQ(KitSoundVoicePosition(h, 2), 0);
}

TEST_F(SoundTableTest, MusicFadesAndStopsOnlyWhilePlaying) {
  ASSERT_TRUE(LoadSounds());
  const int h = g_soundTable.bgm[bgm::kStage1].handle;
  g_config.bgm = 12;
  SetSoundVolume(40, h);
  // The volume of 40 set above stays: a fade of music that is not playing is ignored.
  FadeBgm(bgm::kStage1, 128);  // not playing: nothing changes
  EXPECT_DOUBLE_EQ(KitSoundGain(h), GainOf(40));
  EXPECT_EQ(IsSoundPlaying(h), 0);

  StartBgm(bgm::kStage1);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  // Starting applies the level 12 volume of 255 over the 40 set earlier.
  EXPECT_DOUBLE_EQ(KitSoundGain(h), GainOf(255));
  StartBgm(bgm::kStage1);  // already playing: goes on, no second voice
  EXPECT_EQ(KitSoundVoicePosition(h, 1), -1);

  FadeBgm(bgm::kStage1, 128);  // 255 * 128 / 255
  EXPECT_DOUBLE_EQ(KitSoundGain(h), GainOf(128));
  g_config.bgm = 7;
  // Integer arithmetic: 127 * 100 = 12700, and 12700 / 255 = 49.8 is truncated to 49.
  FadeBgm(bgm::kStage1, 100);  // 127 * 100 / 255 = 49
  EXPECT_DOUBLE_EQ(KitSoundGain(h), GainOf(49));

  StopBgm(bgm::kStage1);
  EXPECT_EQ(IsSoundPlaying(h), 0);
  StopBgm(bgm::kStage1);
  FadeBgm(99, 10);  // slots outside the table are ignored
  StopBgm(-1);
}

}  // namespace
