// Where every picture of the image table comes from: the six sheets, the
// sub-images cut from them and the three textures loaded from their own files.
// Plain C++ with no kit dependency, so that the data builder and
// ImageTable::Load cut the sheets from one and the same table.
#pragma once

#include <array>
#include <cstdint>

#include "frame/image_ids.h"

namespace image_cells {

// Sheet n (1..6) is image index n - 1.
inline constexpr const char* kSheetFiles[img::kSheetCount] = {
    "dat\\imagedata1.dat", "dat\\imagedata2.dat", "dat\\imagedata3.dat",
    "dat\\imagedata4.dat", "dat\\imagedata5.dat", "dat\\imagedata6.dat",
};

// Indices img::kFileFirst and on.
inline constexpr const char* kLoadedFiles[img::kFileCount] = {
    "model\\particles.bmp",
    "model\\flower_back.png",
    "model\\flower_back2.png",
};

// How far the cells of each sheet reach (sheet n at [n - 1]): a sheet must be at
// least this large for every cut to succeed.
struct SheetExtent {
  int width, height;
};
inline constexpr SheetExtent kSheetExtents[img::kSheetCount] = {
    {512, 1024}, {1536, 512}, {1280, 1536}, {384, 768}, {1336, 1528}, {2040, 2000},
};

enum class Kind : std::uint8_t { kSheet, kCell, kFile };

// One image index. For a Cell: the sheet (1..6) and the source rectangle.
// For a Sheet: sheet is its number and the rectangle is empty. For a File: sheet is 0.
struct ImageCell {
  Kind kind;
  int sheet;
  int x, y, width, height;
};

namespace detail {

struct Builder {
  std::array<ImageCell, img::kCount> cells{};
  int next = img::kCellFirst;

  constexpr void Add(int sheet, int x, int y, int w, int h) {
    cells[next] = ImageCell{Kind::kCell, sheet, x, y, w, h};
    ++next;
  }
  // A grid of cols x rows cells starting at (x, y), taken left to right row by row.
  constexpr void ByRows(int sheet, int x, int y, int w, int h, int cols, int rows) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) Add(sheet, x + c * w, y + r * h, w, h);
  }
  // The same grid taken top to bottom, column by column.
  constexpr void ByColumns(int sheet, int x, int y, int w, int h, int cols, int rows) {
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) Add(sheet, x + c * w, y + r * h, w, h);
  }
  // Starts the named run of `count` cells at `first`. Fails constant
  // evaluation when the cells so far don't end exactly where it starts, or
  // where the run before it said it would end.
  constexpr void Run(int first, int count) {
    if (next != first || (runEnd != 0 && next != runEnd)) throw "image cell run out of place";
    runEnd = first + count;
  }
  int runEnd = 0;
};

constexpr std::array<ImageCell, img::kCount> Build() {
  using namespace img;
  Builder b;
  for (int s = 0; s < kSheetCount; ++s) b.cells[s] = ImageCell{Kind::kSheet, s + 1, 0, 0, 0, 0};
  for (int f = 0; f < kFileCount; ++f) b.cells[kFileFirst + f] = ImageCell{Kind::kFile, 0, 0, 0, 0, 0};

  b.Run(kTitleBackground, 1);
  b.Add(3, 0, 0, 640, 480);
  b.Run(kPlayScreen, 1);
  b.Add(3, 640, 0, 640, 480);
  b.Run(kRecordBackground, 1);
  b.Add(3, 0, 480, 640, 480);
  b.Run(kResultBackground, 1);
  b.Add(3, 640, 480, 640, 480);
  b.Run(kEndingBackground, 1);
  b.Add(3, 0, 960, 640, 480);
  b.Run(kTitleLetterFirst, kTitleLetterCount);
  b.ByRows(1, 0, 512, 64, 64, 5, 1);
  b.Run(kSubtitle, 1);
  b.Add(1, 0, 576, 384, 32);
  b.Run(kTitleMenuFirst, kTitleMenuCount);
  b.ByRows(1, 0, 608, 128, 32, 2, 6);
  b.Run(kTitleQuitFirst, kTitleQuitCount);
  b.ByRows(1, 0, 800, 64, 32, 2, 1);
  b.Run(kDifficultyFirst, 2 * kDifficultyCount);  // normal column, then selected
  b.ByColumns(1, 256, 608, 96, 32, 2, 5);
  b.Run(kCharacterSmallFirst, 2);
  b.ByColumns(1, 0, 832, 192, 32, 1, 2);
  b.Run(kCharacterLargeFirst, 2);
  b.ByColumns(1, 192, 800, 256, 48, 1, 2);
  b.Run(kSelectionBar, 1);
  b.Add(1, 320, 512, 128, 32);
  b.Run(kPortraitFirst, kPortraitCount);
  b.ByRows(3, 640, 960, 120, 120, 2, 2);
  b.Run(kStageTitleFirst, kStageTitleCount);
  b.ByRows(5, 0, 1080, 240, 180, 3, 1);
  b.Run(kStageBandFirst, kStageTitleCount);  // right to left
  b.Add(5, 1208, 0, 64, 416);
  b.Add(5, 1144, 0, 64, 416);
  b.Add(5, 1080, 0, 64, 416);
  b.Run(kStageCaptionFirst, kStageTitleCount);
  b.ByColumns(5, 1080, 416, 256, 32, 1, 3);
  b.Run(kTallyRowFirst, kTallyRowCount);
  b.ByRows(1, 256, 112, 128, 20, 2, 11);
  b.Run(kPlayLabelFirst, kPlayLabelCount);
  b.ByRows(1, 256, 332, 80, 20, 3, 2);
  b.Run(kExGaugeLabel, 1);
  b.Add(1, 464, 48, 48, 14);
  b.Run(kCaptureLabel, 2);  // and kAttemptLabel
  b.ByRows(1, 464, 62, 24, 14, 2, 1);
  b.Run(kExFullLabel, 1);
  b.Add(1, 464, 76, 36, 14);
  b.Run(kAttackStar, 1);
  b.Add(1, 500, 76, 12, 14);
  b.Run(kRankFirst, kRankCount);
  b.ByRows(1, 256, 992, 32, 16, 8, 1);
  b.ByRows(1, 256, 1008, 32, 16, 7, 1);
  b.Run(kCaptionFirst, kCaptionCount);
  b.ByRows(1, 0, 896, 256, 32, 2, 3);
  b.Add(1, 0, 992, 256, 32);
  b.Run(kBossLabelFirst, kBossLabelCount);
  b.ByColumns(2, 192, 384, 120, 14, 1, 8);
  b.Run(kEndingPicture, 1);
  b.Add(2, 448, 384, 320, 64);
  b.Run(kShipFirst, kShipCount);
  b.ByRows(2, 0, 0, 64, 64, 3, 6);
  b.Run(kShotFirst, kShotCount);
  b.ByRows(1, 0, 0, 32, 32, 4, 2);
  b.Add(1, 0, 64, 32, 32);
  b.Add(1, 32, 64, 32, 32);
  b.Add(1, 0, 96, 32, 32);
  b.Add(1, 32, 96, 32, 32);
  b.Run(kBombFirst, kBombCount);
  b.Add(1, 64, 64, 64, 64);
  b.Add(1, 128, 0, 64, 64);
  b.Add(1, 192, 0, 64, 64);
  b.Add(1, 128, 64, 64, 64);
  b.Add(1, 192, 64, 64, 64);
  b.Run(kBombTallFirst, kBombTallCount);
  b.ByRows(1, 128, 128, 64, 128, 2, 1);
  b.Run(kEShotFirst, kEShotCount);
  b.ByRows(1, 0, 128, 32, 32, 4, 12);
  b.Run(kEShotSmallFirst, kEShotSmallCount);
  b.ByRows(1, 448, 512, 24, 24, 2, 8);
  b.Run(kEShotLargeFirst, kEShotLargeCount);
  b.ByRows(4, 128, 0, 64, 64, 4, 3);
  b.Run(kEShotGlowFirst, kEShotGlowCount);
  b.ByRows(1, 128, 256, 64, 64, 2, 2);
  b.Run(kEShotTallFirst, kEShotTallCount);
  for (int i = 0; i < kEShotTallCount; ++i) b.Add(2, 1184, 448, 24, 48);
  b.Run(kEShotSecondFirst, kEShotSecondCount);
  b.ByRows(4, 0, 288, 32, 32, 4, 2);
  b.Add(4, 128, 192, 32, 32);  // kEShotRing
  b.Run(kLaserFirst, kLaserCount);
  b.ByRows(2, 768, 384, 16, 128, 10, 1);
  b.Run(kSmallEnemyFirst, kSmallEnemyCount);
  b.ByRows(4, 0, 0, 32, 32, 4, 4);
  b.Run(kArcherFirst, kArcherCount);
  b.ByRows(4, 0, 240, 48, 48, 4, 1);
  b.Run(kFlowerFirst, kFlowerCount);
  b.ByRows(4, 0, 128, 32, 48, 2, 1);
  b.Run(kFlowerSmallFirst, kFlowerSmallCount);
  b.ByRows(4, 64, 144, 32, 32, 2, 1);
  b.Run(kFlowerLargeFirst, kFlowerLargeCount);
  b.ByRows(4, 0, 176, 64, 64, 2, 1);
  b.Run(kCarrierFirst, kCarrierCount);
  b.ByRows(4, 192, 240, 48, 48, 4, 3);
  b.Run(kBookFirst, kBookCount);
  b.ByRows(2, 0, 384, 64, 64, 3, 2);
  b.Run(kBirdFirst, kBirdCount);
  b.ByColumns(2, 320, 384, 32, 32, 1, 4);
  b.Run(kGhostFirst, kGhostCount);
  b.ByColumns(2, 384, 384, 24, 32, 1, 4);  // 24 x 24 cells, 32 px apart: fixed below
  b.Run(kExploder, 1);
  b.Add(2, 1184, 384, 48, 48);
  b.Run(kGargoyleFirst, kGargoyleCount);
  b.ByColumns(3, 960, 960, 288, 192, 1, 3);
  b.Run(kItemFirst, kItemCount);  // rows in index order at y 384, 448, 408, 472
  for (int y : {384, 448, 408, 472}) b.ByRows(1, 256, y, 24, 24, 4, 1);
  b.Run(kIconFirst, kIconCount);
  b.ByRows(1, 256, 432, 16, 16, 6, 1);
  b.ByRows(1, 256, 496, 16, 16, 6, 1);
  b.Run(kDigitFirst, kDigitCount);
  b.ByRows(1, 384, 48, 16, 16, 5, 2);
  b.Run(kSmallDigitFirst, kDigitCount);
  b.ByRows(1, 384, 80, 10, 12, 5, 2);
  b.Run(kGlyphFirst, kGlyphCount);
  b.ByRows(1, 256, 0, 16, 16, 8, 7);
  b.Run(kSmallGlyphFirst, kSmallGlyphCount);
  b.ByRows(1, 384, 0, 10, 12, 8, 4);
  b.Run(kGlowFirst, kGlowCount);
  b.ByRows(1, 352, 384, 48, 48, 2, 2);
  b.Run(kStreakFirst, kStreakCount);
  b.ByRows(1, 448, 432, 12, 48, 4, 1);
  b.Run(kFlash, 1);
  b.Add(1, 448, 384, 48, 48);
  b.Run(kLargeEffectFirst, kLargeEffectCount);
  b.ByRows(4, 0, 384, 96, 96, 4, 4);
  b.Run(kSparkFirst, kSparkCount);
  b.ByRows(1, 128, 384, 32, 32, 4, 4);
  b.Run(kAttackTallFirst, kAttackTallCount);
  b.ByRows(2, 1056, 384, 64, 128, 2, 1);
  b.Run(kSpellBand, 1);
  b.Add(2, 448, 448, 320, 48);
  b.Run(kSpellCaptionFirst, kSpellCaptionCount);
  b.ByColumns(3, 640, 1216, 256, 64, 1, 3);
  b.Run(kDollFirst, kDollCount);
  b.ByRows(2, 192, 0, 96, 96, 3, 4);
  b.Run(kDollSmallFirst, kDollSmallCount);
  b.ByColumns(2, 352, 384, 24, 32, 1, 4);
  b.Run(kSisterFirst, kSisterCount);  // four blocks
  b.ByRows(2, 480, 0, 96, 96, 3, 4);
  b.ByRows(2, 1344, 0, 96, 96, 2, 3);
  b.ByRows(2, 768, 0, 96, 96, 3, 4);
  b.ByRows(2, 1056, 0, 96, 96, 3, 4);
  b.Run(kSisterSmallFirst, kSisterSmallCount);
  b.ByColumns(2, 416, 384, 24, 32, 1, 4);
  b.Run(kAttackObjectFirst, kAttackObjectCount);
  b.ByRows(2, 1344, 288, 64, 64, 3, 1);
  b.Run(kFinalBossFirst, kFinalBossCount);
  b.ByRows(5, 0, 1260, 160, 160, 3, 1);
  b.Run(kFinalBossLarge, 1);
  b.Add(5, 480, 1260, 256, 256);
  b.Run(kFinalBossHand, 1);
  b.Add(5, 0, 1420, 160, 108);
  b.Run(kAuraFirst, kAuraCount);
  b.ByRows(6, 1140, 0, 450, 450, 2, 3);
  b.Run(kSpellBackgroundFirst, kSpellBackgroundCount);
  b.ByRows(6, 0, 0, 380, 750, 3, 2);
  b.Run(kSpellOverlayFirst, kSpellOverlayCount);
  b.ByRows(6, 0, 1500, 380, 500, 4, 1);
  b.Run(kNoticePictureFirst, kNoticePictureCount);
  b.ByRows(5, 0, 0, 540, 360, 2, 2);
  b.Run(kCutInFirst, kCutInCount);
  b.ByRows(5, 0, 720, 270, 360, 4, 1);
  b.Run(kFileFirst, 0);

  // The small columns of ghosts, doll and sisters step 32 px down but each
  // cell is 24 x 24.
  for (int first : {kGhostFirst, kDollSmallFirst, kSisterSmallFirst})
    for (int i = 0; i < 4; ++i) b.cells[first + i].height = 24;
  return b.cells;
}

}  // namespace detail

inline constexpr std::array<ImageCell, img::kCount> kImageCells = detail::Build();

constexpr const ImageCell& CellOf(int index) { return kImageCells[index]; }

// True when picture `index` is the w x h cell at (x, y) of sheet `sheet`: lets
// the code that draws a picture check its index against the cutting table.
constexpr bool CellIs(int index, int sheet, int x, int y, int w, int h) {
  const ImageCell& c = kImageCells[index];
  return c.kind == Kind::kCell && c.sheet == sheet && c.x == x && c.y == y && c.width == w && c.height == h;
}

}  // namespace image_cells
