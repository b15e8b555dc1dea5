// Where every picture of the image table comes from: the six sheets, the
// sub-images cut from them and the three textures loaded from their own files.
// Plain C++ with no kit dependency, so that the data builder and
// ImageTable::Load cut the sheets from one and the same table.
#pragma once

#include <array>
#include <cstdint>

namespace image_cells {

inline constexpr int kImageCount = 598;
inline constexpr int kSheetCount = 6;     // indices 0..5 are the sheets themselves
inline constexpr int kFirstCell = 6;      // indices 6..594 are cut from the sheets
inline constexpr int kLastCell = 594;
inline constexpr int kFirstFile = 595;    // indices 595..597 are loaded from their own files
inline constexpr int kParticlesIndex = 595;

// Sheet n (1..6) is image index n - 1.
inline constexpr const char* kSheetFiles[kSheetCount] = {
    "dat\\imagedata1.dat", "dat\\imagedata2.dat", "dat\\imagedata3.dat",
    "dat\\imagedata4.dat", "dat\\imagedata5.dat", "dat\\imagedata6.dat",
};

// Indices 595, 596, 597.
inline constexpr const char* kLoadedFiles[3] = {
    "model\\particles.bmp",
    "model\\flower_back.png",
    "model\\flower_back2.png",
};

// How far the cells of each sheet reach (sheet n at [n - 1]): a sheet must be at
// least this large for every cut to succeed.
struct SheetExtent {
  int width, height;
};
inline constexpr SheetExtent kSheetExtents[kSheetCount] = {
    {512, 1024}, {1536, 512}, {1280, 1536}, {384, 768}, {1336, 1528}, {2040, 2000},
};

enum class Kind : std::uint8_t { Sheet, Cell, File };

// One image index. For a Cell: the sheet (1..6) and the source rectangle.
// For a Sheet: sheet is its number and the rectangle is empty. For a File: sheet is 0.
struct ImageCell {
  Kind kind;
  int sheet;
  int x, y, width, height;
};

namespace detail {

struct Builder {
  std::array<ImageCell, kImageCount> cells{};
  int next = kFirstCell;

  constexpr void Add(int sheet, int x, int y, int w, int h) {
    cells[next] = ImageCell{Kind::Cell, sheet, x, y, w, h};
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
  constexpr void Expect(int index) {
    // Fails constant evaluation when a group starts at the wrong index.
    if (next != index) throw "image cell group out of place";
  }
};

constexpr std::array<ImageCell, kImageCount> Build() {
  Builder b;
  for (int s = 0; s < kSheetCount; ++s) b.cells[s] = ImageCell{Kind::Sheet, s + 1, 0, 0, 0, 0};
  for (int f = 0; f < 3; ++f) b.cells[kFirstFile + f] = ImageCell{Kind::File, 0, 0, 0, 0, 0};

  b.Expect(6);  // full-screen pictures
  b.Add(3, 0, 0, 640, 480);
  b.Add(3, 640, 0, 640, 480);
  b.Add(3, 0, 480, 640, 480);
  b.Add(3, 640, 480, 640, 480);
  b.Add(3, 0, 960, 640, 480);
  b.Expect(11);
  b.ByRows(1, 0, 512, 64, 64, 5, 1);
  b.Add(1, 0, 576, 384, 32);  // 16
  b.ByRows(1, 0, 608, 128, 32, 2, 6);
  b.Expect(29);
  b.ByRows(1, 0, 800, 64, 32, 2, 1);
  b.ByColumns(1, 256, 608, 96, 32, 2, 5);
  b.Expect(41);
  b.ByColumns(1, 0, 832, 192, 32, 1, 2);
  b.ByColumns(1, 192, 800, 256, 48, 1, 2);
  b.Add(1, 320, 512, 128, 32);  // 45
  b.ByRows(3, 640, 960, 120, 120, 2, 2);
  b.Expect(50);
  b.ByRows(5, 0, 1080, 240, 180, 3, 1);
  b.Add(5, 1208, 0, 64, 416);  // 53..55 right to left
  b.Add(5, 1144, 0, 64, 416);
  b.Add(5, 1080, 0, 64, 416);
  b.ByColumns(5, 1080, 416, 256, 32, 1, 3);
  b.Expect(59);
  b.ByRows(1, 256, 112, 128, 20, 2, 11);
  b.Expect(81);
  b.ByRows(1, 256, 332, 80, 20, 3, 2);
  b.Add(1, 464, 48, 48, 14);  // 87
  b.ByRows(1, 464, 62, 24, 14, 2, 1);
  b.Add(1, 464, 76, 36, 14);  // 90
  b.Add(1, 500, 76, 12, 14);  // 91
  b.Expect(92);               // result ranks
  b.ByRows(1, 256, 992, 32, 16, 8, 1);
  b.ByRows(1, 256, 1008, 32, 16, 7, 1);
  b.Expect(107);
  b.ByRows(1, 0, 896, 256, 32, 2, 3);
  b.Add(1, 0, 992, 256, 32);
  b.Expect(114);
  b.ByColumns(2, 192, 384, 120, 14, 1, 8);
  b.Add(2, 448, 384, 320, 64);  // 122
  b.ByRows(2, 0, 0, 64, 64, 3, 6);
  b.Expect(141);
  b.ByRows(1, 0, 0, 32, 32, 4, 2);
  b.Add(1, 0, 64, 32, 32);
  b.Add(1, 32, 64, 32, 32);
  b.Add(1, 0, 96, 32, 32);
  b.Add(1, 32, 96, 32, 32);
  b.Expect(153);
  b.Add(1, 64, 64, 64, 64);
  b.Add(1, 128, 0, 64, 64);
  b.Add(1, 192, 0, 64, 64);
  b.Add(1, 128, 64, 64, 64);
  b.Add(1, 192, 64, 64, 64);
  b.ByRows(1, 128, 128, 64, 128, 2, 1);
  b.Expect(160);
  b.ByRows(1, 0, 128, 32, 32, 4, 12);
  b.Expect(208);
  b.ByRows(1, 448, 512, 24, 24, 2, 8);
  b.Expect(224);
  b.ByRows(4, 128, 0, 64, 64, 4, 3);
  b.ByRows(1, 128, 256, 64, 64, 2, 2);
  b.Expect(240);
  for (int i = 0; i < 3; ++i) b.Add(2, 1184, 448, 24, 48);
  b.Expect(243);
  b.ByRows(4, 0, 288, 32, 32, 4, 2);
  b.Add(4, 128, 192, 32, 32);
  b.Expect(252);
  b.ByRows(2, 768, 384, 16, 128, 10, 1);
  b.Expect(262);
  b.ByRows(4, 0, 0, 32, 32, 4, 4);
  b.ByRows(4, 0, 240, 48, 48, 4, 1);
  b.ByRows(4, 0, 128, 32, 48, 2, 1);
  b.ByRows(4, 64, 144, 32, 32, 2, 1);
  b.ByRows(4, 0, 176, 64, 64, 2, 1);
  b.Expect(288);
  b.ByRows(4, 192, 240, 48, 48, 4, 3);
  b.Expect(300);
  b.ByRows(2, 0, 384, 64, 64, 3, 2);
  b.ByColumns(2, 320, 384, 32, 32, 1, 4);
  b.Expect(310);
  b.ByColumns(2, 384, 384, 24, 32, 1, 4);  // 24 x 24 cells, 32 px apart: fixed below
  b.Add(2, 1184, 384, 48, 48);             // 314
  b.ByColumns(3, 960, 960, 288, 192, 1, 3);
  b.Expect(318);  // items: rows in index order at y 384, 448, 408, 472
  for (int y : {384, 448, 408, 472}) b.ByRows(1, 256, y, 24, 24, 4, 1);
  b.Expect(334);
  b.ByRows(1, 256, 432, 16, 16, 6, 1);
  b.ByRows(1, 256, 496, 16, 16, 6, 1);
  b.Expect(346);
  b.ByRows(1, 384, 48, 16, 16, 5, 2);
  b.ByRows(1, 384, 80, 10, 12, 5, 2);
  b.Expect(366);
  b.ByRows(1, 256, 0, 16, 16, 8, 7);
  b.Expect(422);
  b.ByRows(1, 384, 0, 10, 12, 8, 4);
  b.Expect(454);
  b.ByRows(1, 352, 384, 48, 48, 2, 2);
  b.ByRows(1, 448, 432, 12, 48, 4, 1);
  b.Add(1, 448, 384, 48, 48);  // 462
  b.ByRows(4, 0, 384, 96, 96, 4, 4);
  b.Expect(479);
  b.ByRows(1, 128, 384, 32, 32, 4, 4);
  b.Expect(495);
  b.ByRows(2, 1056, 384, 64, 128, 2, 1);
  b.Add(2, 448, 448, 320, 48);  // 497
  b.ByColumns(3, 640, 1216, 256, 64, 1, 3);
  b.Expect(501);
  b.ByRows(2, 192, 0, 96, 96, 3, 4);
  b.Expect(513);
  b.ByColumns(2, 352, 384, 24, 32, 1, 4);
  b.Expect(517);  // sister boss frames, four blocks
  b.ByRows(2, 480, 0, 96, 96, 3, 4);
  b.ByRows(2, 1344, 0, 96, 96, 2, 3);
  b.ByRows(2, 768, 0, 96, 96, 3, 4);
  b.ByRows(2, 1056, 0, 96, 96, 3, 4);
  b.Expect(559);
  b.ByColumns(2, 416, 384, 24, 32, 1, 4);
  b.ByRows(2, 1344, 288, 64, 64, 3, 1);
  b.Expect(566);
  b.ByRows(5, 0, 1260, 160, 160, 3, 1);
  b.Add(5, 480, 1260, 256, 256);  // 569
  b.Add(5, 0, 1420, 160, 108);    // 570
  b.ByRows(6, 1140, 0, 450, 450, 2, 3);
  b.Expect(577);
  b.ByRows(6, 0, 0, 380, 750, 3, 2);
  b.ByRows(6, 0, 1500, 380, 500, 4, 1);
  b.Expect(587);
  b.ByRows(5, 0, 0, 540, 360, 2, 2);
  b.ByRows(5, 0, 720, 270, 360, 4, 1);
  b.Expect(kFirstFile);

  // The small columns (310..313, 513..516, 559..562) step 32 px down but each
  // cell is 24 x 24.
  for (int first : {310, 513, 559})
    for (int i = 0; i < 4; ++i) b.cells[first + i].height = 24;
  return b.cells;
}

}  // namespace detail

inline constexpr std::array<ImageCell, kImageCount> kImageCells = detail::Build();

constexpr const ImageCell& CellOf(int index) { return kImageCells[index]; }

}  // namespace image_cells
