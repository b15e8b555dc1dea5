// The built game data: every file start-up loads opens with the kit's own
// loaders, every image cell lies inside its sheet, every music piece runs past
// its loop point, and the spell-card names fit their slots.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/image_cells.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace fs = std::filesystem;

namespace {

// Runs in a copy of the built run folder's data, with the kit started
// headless.
class DataSetTest : public qmtest::NullKitTest {
 protected:
  void PrepareFolder() override {
    // Asserting here lets NullKitTest::SetUp see the fatal failure and skip starting the library
    // when the data is not built.
    ASSERT_TRUE(fs::exists(fs::path(QM_RUN_DIR) / "dat" / "imagedata1.dat"))
        << "the game data is not built in " << QM_RUN_DIR << " (build target gamedata)";
    // dir_ is already the working folder, so the game's relative paths such as dat\imagedata1.dat
    // resolve to this copy.
    qmtest::CopyRunData(dir_);
  }
};

TEST_F(DataSetTest, EverySheetDecodesAndHoldsEveryCell) {
  // Indexed from zero while cells record a one-based sheet number, hence c.sheet - 1 below.
  int sheets[img::kSheetCount];
  for (int s = 0; s < img::kSheetCount; ++s) {
    sheets[s] = LoadImageFile(image_cells::kSheetFiles[s], 0);
    ASSERT_NE(sheets[s], -1) << image_cells::kSheetFiles[s];
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(sheets[s], &w, &h), 0);
    // A sheet may be larger than its recorded extent; only a smaller one fails.
    EXPECT_GE(w, image_cells::kSheetExtents[s].width) << image_cells::kSheetFiles[s];
    EXPECT_GE(h, image_cells::kSheetExtents[s].height) << image_cells::kSheetFiles[s];
  }
  for (int i = img::kCellFirst; i <= img::kCellLast; ++i) {
    const auto& c = image_cells::CellOf(i);
    // The test takes -1 from CutSubImage as the cell reaching outside its sheet.
    EXPECT_NE(CutSubImage(c.x, c.y, c.width, c.height, sheets[c.sheet - 1]), -1)
        << "cell " << i << " lies outside sheet " << c.sheet;
  }
  for (const char* path : {"dat\\caution.png", image_cells::kLoadedFiles[0],
                           image_cells::kLoadedFiles[1], image_cells::kLoadedFiles[2]})
    EXPECT_NE(LoadImageFile(path, 0), -1) << path;
  // The flower backdrop is drawn at (-5, -35) over the 370 x 460 playfield.
  int w = 0, h = 0;
  // The load result is not checked on its own: on failure w and h stay 0 and both expectations
  // fail.
  GetImageSize(LoadImageFile("model\\flower_back.png", 0), &w, &h);
  EXPECT_GE(w, 370);
  EXPECT_GE(h, 490);
}

TEST_F(DataSetTest, StartUpTablesLoadTheWholeSet) {
  ImageTable images;
  EXPECT_TRUE(images.Load());
  EXPECT_TRUE(images.Validate());
  EXPECT_NE(images[img::kParticles], -1);
  EXPECT_TRUE(LoadSounds());
  EXPECT_TRUE(LoadModels());
  for (int slot = 0; slot < ModelTable::kSlots; ++slot) EXPECT_GT(g_modelTable[slot].handle, 0);
}

TEST_F(DataSetTest, EveryMusicPieceRunsPastItsLoopPoint) {
  const struct {
    const char* path;
    // The loop point in milliseconds; 1 for pieces that loop from the start. Stage 1 loops at
    // 64000, so it must run past 74000 ms.
    int loopMs;
  } music[] = {{"audio\\opening.wav", 1},      {"audio\\stage1.wav", 64000},
               {"audio\\boss1.wav", 50},       {"audio\\stage2_1.wav", 83531},
               {"audio\\stage2_2.wav", 49500}, {"audio\\boss2.wav", 72750},
               {"audio\\stage3.wav", 158900},  {"audio\\boss3_1.wav", 60065},
               {"audio\\boss3_2.wav", 64246},  {"audio\\ending.wav", 1}};
  for (const auto& m : music) {
    const int sound = LoadSoundFile(m.path, 3, -1);
    ASSERT_NE(sound, -1) << m.path;
    // A loop needs some music after its point: at least ten seconds of it.
    EXPECT_GT(GetSoundLengthMs(sound), m.loopMs + 10000) << m.path;
  }
}

TEST_F(DataSetTest, EveryEffectLoadsAndIsShort) {
  const char* effects[] = {
      "Shot1",        "Shot2",         "Kestra_ExCharge", "Kestra_ExShot", "Sabel_ExCharge",
      "Sabel_ExShot", "Graze",         "Crash1",          "Crash2",        "Crash3",
      "Crash4",       "Crash5",        "Miss",            "OK",            "Cancel",
      "Ksp",          "Ssp",           "Laser1",          "Laser2",        "EShot_Normal",
      "EShot_Normal2", "EShot_Normal3", "EShot_Normal4",  "EShot_Burst",   "EShot_Burst2",
      "EShot_Burst3", "EShot_Laser",   "EShot_Move",      "EShot_Spread",  "EShot_Spread2",
      "Charge1",      "Charge2",       "Charge3",         "ExCharged",     "Spell_Assert",
      "Appear_Enemy1", "Item_Extend",  "Item_Bomb",       "morph",         "morph2",
      "warp",         "scissors"};
  for (const char* stem : effects) {
    const std::string path = std::string("audio\\") + stem + ".wav";
    const int sound = LoadSoundFile(path.c_str(), 3, -1);
    ASSERT_NE(sound, -1) << path;
    EXPECT_GT(GetSoundLengthMs(sound), 0) << path;
    // Each effect must last between 1 and 2000 ms.
    EXPECT_LE(GetSoundLengthMs(sound), 2000) << path;
  }
}

TEST_F(DataSetTest, EveryModelLoadsWithItsTextures) {
  for (const char* path : {"model\\field.mqo", "model\\flower.mqo", "model\\corridor.mqo",
                           "model\\inside.mqo", "model\\chapel.mqo", "model\\chapel2.mqo"})
    EXPECT_GT(MV1LoadModel(path), 0) << path;
}

// Converts CP932 to UTF-8; false when the bytes are not valid CP932.
bool FromCp932(const std::string& bytes, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // One CP932 byte (a half-width kana) becomes three UTF-8 bytes, the worst ratio, so three times
  // the input is enough.
  std::string buf(bytes.size() * 3 + 4, '\0');
  // iconv takes a non-const char** but only reads the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* dst = buf.data();
  std::size_t outLeft = buf.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  // Besides a hard error, leftover input means conversion stopped short, such as a lone lead byte
  // at the end.
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return false;
  buf.resize(buf.size() - outLeft);
  *out = buf;
  return true;
}

TEST_F(DataSetTest, SpellNamesAre85Cp932LinesThatFitTheirSlots) {
  std::ifstream in("dat/spellname.dat", std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 85u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].empty()) << "slot " << i;
    // The limit is in bytes, so each double-byte CP932 character counts two.
    EXPECT_LE(lines[i].size(), 47u) << "slot " << i;
    EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "slot " << i;
    std::string utf8;
    EXPECT_TRUE(FromCp932(lines[i], &utf8)) << "slot " << i << " is not CP932";
  }
  // The game's reader fills every slot from the file, with no placeholder.
  g_spellData.LoadNames();
  // Compared as raw bytes, so the loaded names must stay CP932, unconverted and unpadded, slot for
  // slot.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], g_spellData.names[i]);
}

}  // namespace
