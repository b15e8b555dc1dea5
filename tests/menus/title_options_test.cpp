#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/sound_table.h"
#include "menu_fixture.h"
#include "menus/scene_title.h"

using namespace menutest;
namespace fs = std::filesystem;

namespace {

TEST(SoundLevels, StepsWrapAndTexts) {
  struct Case {
    int level;
    int up;
    int down;
  };
  for (const Case& c : {Case{1, 2, 12}, Case{2, 3, 1}, Case{11, 12, 10}, Case{12, 1, 11}}) {
    EXPECT_EQ(StepSoundLevel(c.level, true), c.up) << c.level;
    EXPECT_EQ(StepSoundLevel(c.level, false), c.down) << c.level;
  }
  EXPECT_STREQ(SoundLevelText(1), "\x83~\x83\x85\x81[\x83g");  // ミュート
  EXPECT_STREQ(SoundLevelText(2), "5%");
  EXPECT_STREQ(SoundLevelText(3), "10%");
  EXPECT_STREQ(SoundLevelText(12), "100%");
}

TEST(KeySwap, NoTwoFunctionsShareAButton) {
  struct Case {
    const char* name;
    int row;
    std::uint32_t mask;
    std::uint32_t expected[5];
  };
  const Case cases[] = {
      // The button row 3 holds, pressed on row 1: the two swap.
      {"SwapWithBomb", 0, 64, {64, 32, 16, 128, 4096}},
      {"FreeButton", 1, 8192, {16, 8192, 64, 128, 4096}},
      {"SameButtonAgain", 4, 4096, {16, 32, 64, 128, 4096}},
      {"PauseOntoShot", 4, 16, {4096, 32, 64, 128, 16}},
  };
  for (const Case& c : cases) {
    std::uint32_t masks[5] = {16, 32, 64, 128, 4096};
    AssignButton(masks, c.row, c.mask);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(masks[k], c.expected[k]) << c.name << " entry " << k;
  }
  EXPECT_STREQ(ButtonMaskName(4096), "START\x83{\x83^\x83\x93(Esc\x83L\x81[)");  // STARTボタン(Escキー)
  EXPECT_EQ(ButtonMaskName(3), nullptr);
}

class OptionsTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    ASSERT_TRUE(title_.Initialize(false));
    Frame(title_, kA);  // ends the intro
    Frame(title_, 0);
    Taps(title_, {kUp, kUp, kA});
    Idle(title_, 12);
    ASSERT_EQ(title_.page, Scene_Title::kPageOptions);
  }
  void ToRow(int row) {
    while (title_.optionCursor.cursor != row) Tap(title_, kDown);
  }
  void OpenKeyPage() {
    ToRow(Scene_Title::kOptionKeys);
    Tap(title_, kA);
    Idle(title_, 12);
    ASSERT_EQ(title_.page, Scene_Title::kPageKeys);
  }
  void ToKeyRow(int row) {
    while (title_.keyCursor.cursor != row) Tap(title_, kDown);
  }
  Scene_Title title_;
};

TEST_F(OptionsTest, LevelsStepOncePerPressAndWrap) {
  ASSERT_EQ(title_.optionCursor.cursor, Scene_Title::kOptionBgm);
  // Held right changes the level once: no auto-repeat.
  for (int i = 0; i < 60; ++i) Frame(title_, kRight);
  Frame(title_, 0);
  EXPECT_EQ(g_config.bgm, 1);
  Tap(title_, kLeft);
  EXPECT_EQ(g_config.bgm, 12);
  Tap(title_, kLeft);
  EXPECT_EQ(g_config.bgm, 11);
  Tap(title_, kA);  // decide raises the level and stays on the page
  EXPECT_EQ(g_config.bgm, 12);
  EXPECT_EQ(title_.page, Scene_Title::kPageOptions);

  ToRow(Scene_Title::kOptionSe);
  Tap(title_, kRight);
  EXPECT_EQ(g_config.se, 1);
  Tap(title_, kA);
  EXPECT_EQ(g_config.se, 2);
  Tap(title_, kLeft);
  Tap(title_, kLeft);
  EXPECT_EQ(g_config.se, 12);

  ToRow(Scene_Title::kOptionSkipFrame);
  Tap(title_, kLeft);
  EXPECT_EQ(g_config.skipFrame, 1);
  Tap(title_, kRight);
  EXPECT_EQ(g_config.skipFrame, 0);
  Tap(title_, kA);
  EXPECT_EQ(g_config.skipFrame, 1);
  EXPECT_EQ(title_.page, Scene_Title::kPageOptions);
  EXPECT_FALSE(fs::exists(dir_ / "config.ini"));
}

TEST_F(OptionsTest, SaveRowWritesConfigWithExactKeysAndValues) {
  Tap(title_, kLeft);  // BGM 11
  ToRow(Scene_Title::kOptionSe);
  Taps(title_, {kLeft, kLeft, kLeft});  // SE 9
  ToRow(Scene_Title::kOptionSkipFrame);
  Tap(title_, kRight);  // skipFrame on
  g_config.windowSize = 4;
  g_config.screenType = 2;
  ToRow(Scene_Title::kOptionSave);
  Tap(title_, kA);
  EXPECT_EQ(title_.page, Scene_Title::kPageMain);
  EXPECT_EQ(qmtest::ReadFile(dir_ / "config.ini"),
            "[config]\r\nSE=9\r\nBGM=11\r\nscreenType=2\r\nwindowSize=4\r\nskipFrame=true\r\n"
            "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\nbutton4=X\r\n"
            "button5=E\r\n");
}

TEST_F(OptionsTest, CancelKeepsChangesInMemoryWithoutWriting) {
  Tap(title_, kRight);  // BGM 1
  Tap(title_, kC);
  EXPECT_EQ(title_.page, Scene_Title::kPageMain);
  EXPECT_EQ(g_config.bgm, 1);
  Idle(title_, 12);
  EXPECT_FALSE(fs::exists(dir_ / "config.ini"));
}

TEST_F(OptionsTest, KeyPageSwapsAndSavesOnlyOnItsSaveRow) {
  OpenKeyPage();
  ToKeyRow(1);
  // The bomb button pressed on the shot row: the two swap. It is also the
  // configured cancel, which does nothing on this row.
  Tap(title_, kC);
  EXPECT_EQ(title_.page, Scene_Title::kPageKeys);
  EXPECT_EQ(title_.keyMasks[0], 64u);
  EXPECT_EQ(title_.keyMasks[2], 16u);
  // Then X: the ex-shot row takes the shot row's C.
  Tap(title_, kX);
  const std::uint32_t edited[5] = {128, 32, 16, 64, 4096};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(title_.keyMasks[k], edited[k]) << k;
  EXPECT_EQ(g_config.button1, 16);  // not yet in the configuration

  // A direction with a button, or two buttons at once, assign nothing.
  Tap(title_, kY | kDown);
  EXPECT_EQ(title_.keyCursor.cursor, 2);
  Tap(title_, kUp);
  Tap(title_, kY | kB);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(title_.keyMasks[k], edited[k]) << k;

  // The save row answers the configured decide (A), not the edited one (X).
  ToKeyRow(Scene_Title::kKeySave);
  Tap(title_, kX);
  EXPECT_EQ(title_.page, Scene_Title::kPageKeys);
  Tap(title_, kA);
  EXPECT_EQ(title_.page, Scene_Title::kPageOptions);
  EXPECT_EQ(g_config.button1, 128);
  EXPECT_EQ(g_config.button2, 32);
  EXPECT_EQ(g_config.button3, 16);
  EXPECT_EQ(g_config.button4, 64);
  EXPECT_EQ(g_config.button5, 4096);
  EXPECT_FALSE(fs::exists(dir_ / "config.ini"));

  // From now on X decides and A cancels.
  Idle(title_, 12);
  ToRow(Scene_Title::kOptionSave);
  Tap(title_, kA);
  EXPECT_EQ(title_.page, Scene_Title::kPageMain);
  EXPECT_FALSE(fs::exists(dir_ / "config.ini"));
  Idle(title_, 12);
  Tap(title_, kX);  // options again
  Idle(title_, 12);
  ASSERT_EQ(title_.page, Scene_Title::kPageOptions);
  Tap(title_, kX);  // the save row: the cursor stayed there
  EXPECT_NE(qmtest::ReadFile(dir_ / "config.ini")
                .find("button1=X\r\nbutton2=B\r\nbutton3=A\r\nbutton4=C\r\nbutton5=E\r\n"),
            std::string::npos);
}

TEST_F(OptionsTest, BackRowDropsMasksButKeepsShotOptions) {
  OpenKeyPage();
  ToKeyRow(2);
  Tap(title_, kEsc);  // slow -> Esc, pause -> B
  EXPECT_EQ(title_.keyMasks[1], 4096u);
  EXPECT_EQ(title_.keyMasks[4], 32u);
  ToKeyRow(Scene_Title::kKeyShotWithSlow);
  Frame(title_, kRight);
  for (int i = 0; i < 40; ++i) Frame(title_, kRight);  // held: once only
  Frame(title_, 0);
  EXPECT_EQ(g_config.shotWithSlow, 1);
  Tap(title_, kDown);
  ASSERT_EQ(title_.keyCursor.cursor, Scene_Title::kKeyExShot);
  const int expected[] = {1, 2, 0};
  for (int e : expected) {
    Tap(title_, kRight);
    EXPECT_EQ(g_config.exShotBtn, e);
  }
  Tap(title_, kLeft);
  EXPECT_EQ(g_config.exShotBtn, 2);
  // Down 2 from row 7 wraps to row 0.
  Taps(title_, {kDown, kDown});
  ASSERT_EQ(title_.keyCursor.cursor, Scene_Title::kKeyBack);
  Tap(title_, kC);
  EXPECT_EQ(title_.page, Scene_Title::kPageOptions);
  EXPECT_EQ(g_config.button2, 32);
  EXPECT_EQ(g_config.button5, 4096);
  EXPECT_EQ(g_config.shotWithSlow, 1);
  EXPECT_EQ(g_config.exShotBtn, 2);
  Idle(title_, 12);
  // Entering again starts from the configured masks.
  Tap(title_, kA);
  EXPECT_EQ(title_.keyMasks[1], 32u);
  EXPECT_EQ(title_.keyMasks[4], 4096u);
}

// A silent 16-bit mono WAV long enough to keep playing through a test.
std::string SilentWav(int samples) {
  std::string w(44 + 2 * static_cast<std::size_t>(samples), '\0');
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) w[at + i] = static_cast<char>(v >> (8 * i));
  };
  w.replace(0, 4, "RIFF");
  put(4, static_cast<std::uint32_t>(w.size() - 8), 4);
  w.replace(8, 8, "WAVEfmt ");
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, 22050, 4);
  put(28, 44100, 4);
  put(32, 2, 2);
  put(34, 16, 2);
  w.replace(36, 4, "data");
  put(40, static_cast<std::uint32_t>(2 * samples), 4);
  return w;
}

// The gain the kit plays a volume at.
double GainOf(int volume) {
  if (volume <= 0) return 0.0;
  const long attenuation = static_cast<long>(1000.0 * std::log10(volume / 255.0));
  return std::pow(10.0, static_cast<double>(attenuation) / 2000.0);
}

class TitleSoundTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    ASSERT_TRUE(started_);
    KitPauseAudioDevice(true);
    for (const char* stem : {"opening", "OK", "Cancel"})
      qmtest::WriteFile(dir_ / "audio" / (std::string(stem) + ".wav"), SilentWav(22050 * 20));
    g_soundTable = SoundTable{};
    g_soundTable.bgm[bgm::kOpening].handle = LoadSoundFile("audio\\opening.wav", 3, -1);
    g_soundTable.bgm[bgm::kOpening].loopPosition = 1;
    g_soundTable.se[se::kOK] = LoadSoundFile("audio\\OK.wav", 3, -1);
    g_soundTable.se[se::kCancel] = LoadSoundFile("audio\\Cancel.wav", 3, -1);
    ASSERT_GT(g_soundTable.bgm[bgm::kOpening].handle, 0);
    ASSERT_GT(g_soundTable.se[se::kOK], 0);
    ASSERT_GT(g_soundTable.se[se::kCancel], 0);
    opening_ = g_soundTable.bgm[bgm::kOpening].handle;
    ok_ = g_soundTable.se[se::kOK];
  }
  void TearDown() override {
    g_soundTable = SoundTable{};
    KitPauseAudioDevice(false);
    MenuSceneTest::TearDown();
  }
  void Mix(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    KitMixAudio(out.data(), frames);
  }
  int opening_ = 0;
  int ok_ = 0;
};

TEST_F(TitleSoundTest, MusicStartsOnFrame3AndFadesDuringTheExit) {
  g_config.bgm = 12;
  Scene_Title title;
  ASSERT_TRUE(title.Initialize(false));
  Idle(title, 2);
  EXPECT_EQ(IsSoundPlaying(opening_), 0);
  Idle(title, 1);
  EXPECT_EQ(IsSoundPlaying(opening_), 1);
  EXPECT_DOUBLE_EQ(KitSoundGain(opening_), GainOf(255));

  Frame(title, kA);  // ends the intro
  Frame(title, 0);
  Tap(title, kC);  // to the quit item
  ASSERT_EQ(Frame(title, kC), 0);
  ASSERT_EQ(title.pendingSceneId, kSceneQuit);
  // The volume follows (85 - n) * 3 of the level's volume, down to silence.
  for (int n = 1; n <= 89; ++n) {
    ASSERT_EQ(Frame(title, 0), 0) << n;
    EXPECT_DOUBLE_EQ(KitSoundGain(opening_), GainOf(255 * std::max(0, (85 - n) * 3) / 255)) << n;
  }
  EXPECT_EQ(Frame(title, 0), kSceneQuit);
  EXPECT_EQ(IsSoundPlaying(opening_), 1);
  ASSERT_TRUE(title.Finalize());
  EXPECT_EQ(IsSoundPlaying(opening_), 0);
}

TEST_F(TitleSoundTest, BgmRowPreviewsAndRestartsSeRowSamplesEvery120Frames) {
  g_config.bgm = 7;
  g_config.se = 5;
  Scene_Title title;
  ASSERT_TRUE(title.Initialize(false));
  Idle(title, 3);
  Frame(title, kA);  // ends the intro
  Frame(title, 0);
  Taps(title, {kUp, kUp, kA});
  Idle(title, 12);
  ASSERT_EQ(title.page, Scene_Title::kPageOptions);
  ASSERT_EQ(IsSoundPlaying(opening_), 1);

  // Left and right set the playing music to the new level at once.
  Tap(title, kRight);
  EXPECT_EQ(g_config.bgm, 8);
  EXPECT_DOUBLE_EQ(KitSoundGain(opening_), GainOf(LevelToVolume(8)));
  Mix(1000);
  const long before = KitSoundVoicePosition(opening_, 0);
  ASSERT_GT(before, 0);
  // Decide raises the level and plays the music again from its beginning.
  Tap(title, kA);
  EXPECT_EQ(g_config.bgm, 9);
  EXPECT_DOUBLE_EQ(KitSoundGain(opening_), GainOf(LevelToVolume(9)));
  EXPECT_EQ(IsSoundPlaying(opening_), 1);
  int fresh = 0;
  for (int v = 0; v < 3; ++v) {
    const long p = KitSoundVoicePosition(opening_, v);
    EXPECT_TRUE(p == -1 || p == 0) << v << " at " << p;
    if (p == 0) ++fresh;
  }
  EXPECT_EQ(fresh, 1);

  // On the SE row the decide sound plays on frames that are multiples of 120.
  Tap(title, kDown);
  ASSERT_EQ(title.optionCursor.cursor, Scene_Title::kOptionSe);
  StopSound(ok_);
  while (title.frameNumber % 120 != 119) {
    Frame(title, 0);
    ASSERT_EQ(IsSoundPlaying(ok_), 0) << title.frameNumber;
  }
  g_config.se = 3;
  Frame(title, 0);
  EXPECT_EQ(IsSoundPlaying(ok_), 1);
  EXPECT_DOUBLE_EQ(KitSoundGain(ok_), GainOf(LevelToVolume(3)));
  // At the mute level it is still played, at volume 0.
  StopSound(ok_);
  g_config.se = 1;
  Idle(title, 120);
  EXPECT_EQ(IsSoundPlaying(ok_), 1);
  EXPECT_EQ(KitSoundGain(ok_), 0.0);
}

}  // namespace
