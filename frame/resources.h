// The image, font and model tables: kit handles filled once at start-up and
// never changed afterwards. Drawing code names pictures by ImageTable index.
#pragma once

#include <cstdint>

#include "frame/image_ids.h"

struct ImageTable {
  static constexpr int kCount = img::kCount;
  std::int32_t handles[kCount];

  constexpr ImageTable() : handles() {
    for (auto& h : handles) h = -1;
  }
  std::int32_t operator[](int index) const { return handles[index]; }

  // Loads the six sheets, cuts every sub-image and loads the three background
  // textures; false at the first failure, or when Validate fails.
  bool Load();
  // Has the files Load reads read and decoded ahead, on worker threads.
  static void ReadAhead();
  // False when any of the sub-images the game relies on is missing.
  bool Validate() const;
};

struct FontTable {
  static constexpr int kSlots = 5;
  static constexpr int kNameSize = 128;
  char name[kNameSize] = {};
  std::int32_t handles[kSlots] = {-1, -1, -1, -1, -1};  // 20, 16, 14, 26 and 18 pixels

  constexpr FontTable() = default;
  std::int32_t operator[](int slot) const { return handles[slot]; }
  // Copies at most 127 bytes of `text` (never half a CP932 character).
  void SetName(const char* text);
};

struct ModelSlot {
  std::int32_t handle = -1;
  float segmentLength = 0.0f;
  // Stores the segment length and turns on depth test and depth write for the model.
  bool Setup(float length);
};

struct ModelTable {
  static constexpr int kSlots = 6;  // background set - 1
  ModelSlot slots[kSlots];
  ModelSlot& operator[](int slot) { return slots[slot]; }
  const ModelSlot& operator[](int slot) const { return slots[slot]; }
};

// Creates the five fonts (20, 14, 16, 18, 26 pixels into slots 0, 2, 1, 4, 3);
// false at the first failure.
bool CreateFonts();
// Loads the six background models in slot order; false at the first failure.
bool LoadModels();

// The tables; constant-initialised with every handle -1.
extern ImageTable g_imageTable;
extern FontTable g_fontTable;
extern ModelTable g_modelTable;
