// Pad input read once per frame, the menu cursor and the eight-glyph name entry.
#pragma once

#include <cstdint>

// Pad bits of the kit: directions, then the buttons from bit 4.
constexpr std::uint32_t kPadDown = 1u << 0;
constexpr std::uint32_t kPadLeft = 1u << 1;
constexpr std::uint32_t kPadRight = 1u << 2;
constexpr std::uint32_t kPadUp = 1u << 3;

struct PadInput {
  std::uint32_t held;       // bits held this frame
  std::uint32_t pressed;    // bits held this frame and not in the one before
  std::int32_t x;           // -127 (left) .. 127 (right), direction keys folded in
  std::int32_t y;           // -127 (up) .. 127 (down)
  std::int32_t direction;   // numeric-keypad code: 5 neutral, 8 up, 2 down, 7 up-left ...
  std::uint8_t repeatGate;  // 1 while the direction code is held back between repeats
  std::int32_t repeatCounter;
};

extern PadInput g_padInput;

// Reads the keyboard and the first pad into g_padInput. Called once per frame
// by the scene loop. A held direction gives its code on the first frame, the
// 31st, then every 6th.
void UpdatePadInput();

struct MenuCursor {
  static constexpr int kMaxItems = 20;
  std::int32_t cursor = 0;
  std::int32_t count = 0;
  std::uint8_t enabled[kMaxItems] = {};
  std::uint8_t vertical = 1;  // 1: up/down move the cursor; 0: left/right
  std::uint8_t wrap = 0;      // 1: moving past an end wraps to the other end
  std::int32_t repeatDelay = 0;
  std::int32_t repeatTimer = 0;

  // Opens the menu on its first item with `count` items, all enabled.
  void Setup(int itemCount, bool isVertical, int delay, bool wraps = true);
  // Moves by the pad's direction code, skipping disabled items. Returns 1 when
  // button 1 (decide) was pressed, 2 for button 3 (cancel), else 0. While the
  // repeat timer runs nothing is looked at.
  int Update();
};

// Glyph codes of names: 0 blank, 1..26 A..Z, 27 and 54 back, 28 and 55 end.
constexpr int kGlyphCount = 56;
constexpr int kGlyphBlank = 0;
constexpr int kGlyphBack = 27;
constexpr int kGlyphEnd = 28;
constexpr int kGlyphBack2 = 54;
constexpr int kGlyphEnd2 = 55;

struct NameEntry {
  static constexpr int kMaxGlyphs = 8;
  std::int32_t glyphs[kMaxGlyphs] = {1, 0, 0, 0, 0, 0, 0, 0};
  std::int32_t count = 0;
  std::int32_t glyphCursor = 1;

  // Returns 1 when the name is done, 2 when the entry is cancelled, else 0.
  int Update();
  // glyphImages: the 56 glyph image handles, code c at glyphImages[c]. The
  // cursor glyph blinks 15 frames on, 15 off.
  void Draw(int x, int y, const std::int32_t* glyphImages, int frame, bool showCursor) const;
};
