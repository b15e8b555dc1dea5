/*
 * Checks the image table that maps each image index to a whole sheet, a rectangle cut from one of
 * six sheets, or a separate file. It also checks which handles `Validate` requires, the font
 * table's name field, and loading from files written on disk. `CellOf` supplies the layout, which
 * is checked against the sheet extents and against rectangles that game code names directly.
 * `ImageTable::Load` is run on 1-bit BMPs made to each sheet's extent, and on versions one row or
 * column short, to show that only the cells the game needs make the load fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/test_env.h"
#include "frame/image_cells.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "texts.h"

namespace {

using image_cells::CellOf;
using image_cells::Kind;

// Indices 0–5 are the six whole sheets, 595 and above are separate files, and everything between
// is a cell. Tracking the furthest right and bottom edge on each sheet shows that every extent is
// exactly reached, not just large enough.
TEST(ImageCellsTest, EveryCellLiesInsideItsSheetAndTheSheetsAreReachedExactly) {
  int reach[img::kSheetCount][2] = {};
  for (int i = 0; i < img::kCount; ++i) {
    const auto& cell = CellOf(i);
    if (i < 6) {
      EXPECT_EQ(cell.kind, Kind::kSheet);
      EXPECT_EQ(cell.sheet, i + 1);
      continue;
    }
    if (i >= 595) {
      EXPECT_EQ(cell.kind, Kind::kFile);
      continue;
    }
    SCOPED_TRACE(i);
    ASSERT_EQ(cell.kind, Kind::kCell);
    ASSERT_GE(cell.sheet, 1);
    ASSERT_LE(cell.sheet, 6);
    const auto& extent = image_cells::kSheetExtents[cell.sheet - 1];
    EXPECT_GE(cell.x, 0);
    EXPECT_GE(cell.y, 0);
    EXPECT_GT(cell.width, 0);
    EXPECT_GT(cell.height, 0);
    EXPECT_LE(cell.x + cell.width, extent.width);
    EXPECT_LE(cell.y + cell.height, extent.height);
    reach[cell.sheet - 1][0] = std::max(reach[cell.sheet - 1][0], cell.x + cell.width);
    reach[cell.sheet - 1][1] = std::max(reach[cell.sheet - 1][1], cell.y + cell.height);
  }
  for (int s = 0; s < img::kSheetCount; ++s) {
    EXPECT_EQ(reach[s][0], image_cells::kSheetExtents[s].width) << "sheet " << s + 1;
    EXPECT_EQ(reach[s][1], image_cells::kSheetExtents[s].height) << "sheet " << s + 1;
  }
}

// Cells that other parts of the game name by sheet and rectangle must be the
// cells of the indices that draw them.
TEST(ImageCellsTest, AgreesWithCellsNamedByTheirUsers) {
  // Each entry pins an index to the sheet and rectangle that other code uses for it. The comments
  // give how the index is built, for example item pictures at 318 + 4·kind + frame.
  struct Named {
    int index, sheet, x, y, w, h;
  };
  const Named named[] = {
      // item pictures: index 318 + 4 kind + frame
      {318 + 0 * 4 + 3, 1, 256 + 72, 384, 24, 24},
      {318 + 2 * 4 + 1, 1, 280, 408, 24, 24},
      {318 + 3 * 4 + 0, 1, 256, 472, 24, 24},
      {318 + 4 * 4 + 2, 1, 288, 432, 16, 16},
      {318 + 5 * 4 + 0, 1, 320, 432, 16, 16},
      {318 + 5 * 4 + 3, 1, 272, 496, 16, 16},
      // bullet graphics 501-504 and 601-603, and the second set 403-406
      {236, 1, 128, 256, 64, 64},
      {239, 1, 192, 320, 64, 64},
      {242, 2, 1184, 448, 24, 48},
      {243, 4, 0, 288, 32, 32},
      {246, 4, 96, 288, 32, 32},
      {251, 4, 128, 192, 32, 32},
      // player ship frames: Kestra column c frame f at (64c, 64f), Sabel at (64c, 192 + 64f)
      {123 + 3 * 2 + 1, 2, 64, 128, 64, 64},
      {123 + 9 + 3 * 1 + 2, 2, 128, 256, 64, 64},
      // effect cells G, S, F, E, X
      {455, 1, 400, 384, 48, 48},
      {456, 1, 352, 432, 48, 48},
      {461, 1, 484, 432, 12, 48},
      {462, 1, 448, 384, 48, 48},
      {467, 4, 0, 480, 96, 96},
      {478, 4, 288, 672, 96, 96},
      // sparks, hit aura and dot
      {479, 1, 128, 384, 32, 32},
      {489, 1, 192, 448, 32, 32},
      // irregular groups
      {8, 3, 0, 480, 640, 480},
      {10, 3, 0, 960, 640, 480},
      {40, 1, 352, 736, 96, 32},
      {53, 5, 1208, 0, 64, 416},
      {55, 5, 1080, 0, 64, 416},
      {99, 1, 480, 992, 32, 16},
      {106, 1, 448, 1008, 32, 16},
      {113, 1, 0, 992, 256, 32},
      {152, 1, 32, 96, 32, 32},
      {157, 1, 192, 64, 64, 64},
      {313, 2, 384, 480, 24, 24},
      {516, 2, 352, 480, 24, 24},
      {562, 2, 416, 480, 24, 24},
      {317, 3, 960, 1344, 288, 192},
      {528, 2, 672, 288, 96, 96},
      {534, 2, 1440, 192, 96, 96},
      {546, 2, 960, 288, 96, 96},
      {558, 2, 1248, 288, 96, 96},
      {576, 6, 1590, 900, 450, 450},
      {586, 6, 1140, 1500, 380, 500},
      {594, 5, 810, 720, 270, 360},
  };
  for (const Named& n : named) {
    const auto& cell = CellOf(n.index);
    EXPECT_EQ(cell.sheet, n.sheet) << n.index;
    EXPECT_EQ(cell.x, n.x) << n.index;
    EXPECT_EQ(cell.y, n.y) << n.index;
    EXPECT_EQ(cell.width, n.w) << n.index;
    EXPECT_EQ(cell.height, n.h) << n.index;
  }
}

// A fresh table fails, so its default handles must count as missing. Handles in the untested list
// are set to −1 one by one and never restored, so by the end all of them are missing together and
// `Validate` still passes. Each handle in the tested list is restored after its check, so only one
// required handle is missing at a time.
TEST(ImageTableTest, ValidateTestsOnlyTheRequiredIndices) {
  ImageTable table;
  EXPECT_FALSE(table.Validate());
  for (auto& h : table.handles) h = 1;
  EXPECT_TRUE(table.Validate());
  for (int untested : {0, 46, 49, 122, 240, 250, 252, 261, 292, 299, 310, 317, 495, 500, 517, 570,
                       573, 576, 595, 597}) {
    table.handles[untested] = -1;
    EXPECT_TRUE(table.Validate()) << untested;
  }
  for (int tested : {6, 45, 50, 121, 123, 239, 251, 262, 291, 300, 309, 318, 494, 501, 516, 571,
                     572, 574, 575, 577, 594}) {
    table.handles[tested] = -1;
    EXPECT_FALSE(table.Validate()) << tested;
    table.handles[tested] = 1;
  }
}

TEST(FontTableTest, StartsEmptyAndNamesAreCutToTheField) {
  FontTable fonts;
  EXPECT_STREQ(fonts.name, "");
  for (int h : fonts.handles) EXPECT_EQ(h, -1);
  fonts.SetName(txt::GothicFontName);
  EXPECT_STREQ(fonts.name, txt::GothicFontName);
  // The name is 128 bytes. The expected result keeps only the 126 'a' bytes, so the two bytes
  // after them are dropped rather than split.
  const std::string longName = std::string(126, 'a') + "\x83\x53";  // the kanji would end at 128
  fonts.SetName(longName.c_str());
  EXPECT_EQ(std::string(fonts.name), std::string(126, 'a'));
  fonts.SetName("ab\x83");  // half a character at the end is not kept
  EXPECT_STREQ(fonts.name, "ab");
}

// A 1-bit BMP of the given size: small on disk, any size the loader accepts.
std::string Bmp(int width, int height) {
  const int row = ((width + 31) / 32) * 4;
  const std::uint32_t pixels = static_cast<std::uint32_t>(row * height);
  const std::uint32_t offset = 14 + 40 + 8;
  std::string b(offset + pixels, '\0');
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 1);
  put32(34, pixels);
  put32(46, 2);
  // Only the second palette entry at 58 is written. The first, at 54, stays zero from the string's
  // initial fill.
  put32(58, 0x00FFFFFF);  // palette: black, white
  return b;
}

class ImageTableLoadTest : public qmtest::NullKitTest {
 protected:
  // Sheet numbers start at 1, so passing 0 leaves every sheet at its full extent.
  void WriteSheets(int shrunkSheet, int dw, int dh) {
    for (int s = 0; s < img::kSheetCount; ++s) {
      const auto& e = image_cells::kSheetExtents[s];
      const bool shrunk = s + 1 == shrunkSheet;
      qmtest::WriteFile("dat/imagedata" + std::to_string(s + 1) + ".dat",
                        Bmp(e.width - (shrunk ? dw : 0), e.height - (shrunk ? dh : 0)));
    }
    qmtest::WriteFile("model/flower_back.png", Bmp(370, 490));
    qmtest::WriteFile("model/flower_back2.png", Bmp(16, 16));
  }
};

TEST_F(ImageTableLoadTest, LoadsEveryCellWithoutTheParticleTexture) {
  WriteSheets(0, 0, 0);
  ImageTable table;
  ASSERT_TRUE(table.Load());
  // Every index below 595 gets a handle, the whole sheets and every cell included.
  for (int i = 0; i < 595; ++i) EXPECT_NE(table[i], -1) << i;
  EXPECT_EQ(table[595], -1);  // "model\particles.bmp" is missing
  EXPECT_NE(table[596], -1);
  EXPECT_NE(table[597], -1);
  int w = 0, h = 0;
  GetImageSize(table[577], &w, &h);
  EXPECT_EQ(w, 380);
  EXPECT_EQ(h, 750);
}

// Sheet 2 one column short only clips cells the game does not need, so the load still succeeds.
TEST_F(ImageTableLoadTest, SmallSheetsFailOnlyWhereTheGameNeedsTheCells) {
  struct Case {
    const char* name;
    int sheet, dw, dh;
    bool loads;
  };
  const Case cases[] = {
      {"sheet 1 a row short: index 113 is needed", 1, 0, 1, false},
      {"sheet 6 a column short: index 572 is needed", 6, 1, 0, false},
      {"sheet 2 a column short: only unneeded frames fail", 2, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSheets(c.sheet, c.dw, c.dh);
    ImageTable table;
    EXPECT_EQ(table.Load(), c.loads);
  }
  // Once the sheets are whole again, removing `flower_back2.png` alone makes the load fail, so
  // that file is required. The later table lacks both that file and sheet 3, and neither index 2
  // (the whole sheet 3) nor index 6 (a cell) gets a handle.
  WriteSheets(0, 0, 0);
  std::filesystem::remove("model/flower_back2.png");
  ImageTable table;
  EXPECT_FALSE(table.Load());
  std::filesystem::remove("dat/imagedata3.dat");
  ImageTable noSheet;
  EXPECT_FALSE(noSheet.Load());
  EXPECT_EQ(noSheet[2], -1);
  EXPECT_EQ(noSheet[6], -1);  // nothing is cut after a missing sheet
}

}  // namespace
