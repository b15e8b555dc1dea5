/*
 * Fills the three global handle tables from files at start-up. Load reads the image sheets, cuts
 * each cell from its sheet by the rectangle image_cells gives, loads the stand-alone textures,
 * then checks the required cells with Validate; ReadAhead only prefetches those same files.
 * CreateFonts builds every font from the name SetName stored in g_fontTable, and LoadModels gives
 * each model slot its file and segment length. Each loader returns false at the first -1 handle,
 * leaving the later handles at -1.
 */
#include "frame/resources.h"

#include <cstring>

#include "frame/image_cells.h"
#include "platform/cp932.h"
#include "platform/kit.h"

constinit ImageTable g_imageTable{};
constinit FontTable g_fontTable{};
constinit ModelTable g_modelTable{};

namespace {

struct ModelFile {
  const char* path;
  float segmentLength;
};
constexpr ModelFile kModels[ModelTable::kSlots] = {
    {"model\\field.mqo", 600.0f},  {"model\\flower.mqo", 600.0f}, {"model\\corridor.mqo", 400.0f},
    {"model\\inside.mqo", 400.0f}, {"model\\chapel.mqo", 600.0f}, {"model\\chapel2.mqo", 600.0f},
};

struct IndexRange {
  int first, last;
};
// The sub-images the game cannot do without; the others may be missing.
constexpr IndexRange kValidated[] = {
    {6, 45},    {50, 121},  {123, 239}, {251, 251}, {262, 291}, {300, 309}, {318, 494},
    {501, 516}, {571, 572}, {574, 575}, {577, 594},
};

}  // namespace

void ImageTable::ReadAhead() {
  for (const char* sheet : image_cells::kSheetFiles) PrefetchImageFile(sheet);
  for (const char* file : image_cells::kLoadedFiles) PrefetchImageFile(file);
}

bool ImageTable::Load() {
  using image_cells::kLoadedFiles;
  for (int s = 0; s < img::kSheetCount; ++s) {
    handles[img::kSheetFirst + s] = LoadImageFile(image_cells::kSheetFiles[s], 0);
    if (handles[img::kSheetFirst + s] == -1) return false;
  }
  for (int i = img::kCellFirst; i <= img::kCellLast; ++i) {
    const image_cells::ImageCell& cell = image_cells::CellOf(i);
    // cell.sheet counts from 1, hence the -1: a cell of sheet 1 is cut from handles[kSheetFirst].
    // All sheets are loaded by now, so no cell is cut from a -1 handle.
    handles[i] = CutSubImage(cell.x, cell.y, cell.width, cell.height, handles[img::kSheetFirst + cell.sheet - 1]);
  }
  // The billboard texture may be missing: drawing with -1 draws nothing.
  handles[img::kParticles] = LoadImageFile(kLoadedFiles[0], 0);
  // Starts at 1 because kLoadedFiles[0] was loaded just above into kParticles, where a failure is
  // allowed.
  for (int f = 1; f < img::kFileCount; ++f) {
    handles[img::kFileFirst + f] = LoadImageFile(kLoadedFiles[f], 0);
    if (handles[img::kFileFirst + f] == -1) return false;
  }
  return Validate();
}

// Each range counts both of its ends, so {251, 251} checks one cell.
bool ImageTable::Validate() const {
  for (const IndexRange& range : kValidated)
    for (int i = range.first; i <= range.last; ++i)
      if (handles[i] == -1) return false;
  return true;
}

void FontTable::SetName(const char* text) {
  constexpr std::size_t kSize = kNameSize;
  // Looking one byte past the limit tells whether a lead byte there is whole.
  const std::size_t kept = cp932::CutOnBoundary({text, strnlen(text, kSize)}, kSize - 1);
  // Every byte from `kept` on is zeroed, so no byte of an earlier, longer name stays behind.
  for (std::size_t i = 0; i < kSize; ++i) name[i] = i < kept ? text[i] : '\0';
}

bool ModelSlot::Setup(float length) {
  segmentLength = length;
  SetModelDepthTest(handle, 1);
  SetModelDepthWrite(handle, 1);
  return true;
}

bool CreateFonts() {
  struct Font {
    int slot, size;
  };
  // Creation order differs from slot order: if the 16-pixel font fails, slot 1 holds -1 and slots
  // 4 and 3 are never created.
  static constexpr Font kOrder[FontTable::kSlots] = {{0, 20}, {2, 14}, {1, 16}, {4, 18}, {3, 26}};
  for (const Font& font : kOrder) {
    int handle = CreateFontToHandle(g_fontTable.name, font.size, -1, 2, -1, -1, 0, -1);
    // Stored before the check, so a failing slot holds -1 rather than an older handle.
    g_fontTable.handles[font.slot] = handle;
    if (handle == -1) return false;
  }
  return true;
}

bool LoadModels() {
  for (int i = 0; i < ModelTable::kSlots; ++i) {
    ModelSlot& slot = g_modelTable[i];
    slot.handle = MV1LoadModel(kModels[i].path);
    // On failure the earlier slots keep their handles and this slot holds -1.
    if (slot.handle == -1) return false;
    slot.Setup(kModels[i].segmentLength);
  }
  return true;
}
