/*
 * Turns each frame's pad reading into the shared g_padInput record, and lets menu cursors and name
 * entry act on it. UpdatePadInput must run before them in a frame, since they read only its
 * direction and newly pressed bits. The direction is a keypad digit: 5 is neutral, 8 up, 2 down, 4
 * left and 6 right.
 */
#include "frame/pad_input.h"

#include <algorithm>
#include <cstdlib>

#include "frame/config.h"
#include "platform/kit.h"

PadInput g_padInput{};

void UpdatePadInput() {
  PadInput& pad = g_padInput;
  const std::uint32_t previous = pad.held;
  pad.held = static_cast<std::uint32_t>(ReadPadState(kPadKeyboardAndPad1));
  int ax = 0;
  int ay = 0;
  ReadPadAnalog(&ax, &ay, 1);
  // Bits held now that were not held on the previous call.
  pad.pressed = pad.held & ~previous;

  // Digital directions add full deflection to the analog reading, and the clamps keep the sum in
  // range: analog 600 plus right gives 1000, then 127.
  if (pad.held & kPadUp) ay -= 1000;
  if (pad.held & kPadDown) ay += 1000;
  if (pad.held & kPadLeft) ax -= 1000;
  if (pad.held & kPadRight) ax += 1000;
  ax = std::clamp(ax, -1000, 1000);
  ay = std::clamp(ay, -1000, 1000);
  pad.x = std::clamp(ax * 127 / 1000, -127, 127);
  pad.y = std::clamp(ay * 127 / 1000, -127, 127);

  int direction = 5;
  // While the gate is set, the direction reads 5. A held stick gives a direction on its first
  // frame, again on frame 31, then every sixth frame, as the counter falls back to 24 and climbs
  // to 30.
  if (!pad.repeatGate) {
    if (pad.x > 30) direction = 6;
    else if (pad.x < -30) direction = 4;
    if (pad.y > 30) direction -= 3;
    else if (pad.y < -30) direction += 3;
  }
  pad.direction = direction;

  if (std::abs(pad.x) < 30 && std::abs(pad.y) < 30) {
    pad.repeatCounter = 0;
    pad.repeatGate = 0;
  } else {
    ++pad.repeatCounter;
    pad.repeatGate = 1;
    if (pad.repeatCounter >= 30) {
      pad.repeatCounter = 24;
      pad.repeatGate = 0;
    }
  }
}

namespace {

bool Pressed(std::int32_t buttonMask) {
  return (g_padInput.pressed & static_cast<std::uint32_t>(buttonMask)) != 0;
}

}  // namespace

void MenuCursor::Setup(int itemCount, bool isVertical, int delay, bool wraps) {
  cursor = 0;
  count = itemCount;
  for (int i = 0; i < kMaxItems; ++i) enabled[i] = i < itemCount ? 1 : 0;
  vertical = isVertical ? 1 : 0;
  wrap = wraps ? 1 : 0;
  repeatDelay = delay;
  repeatTimer = 0;
}

int MenuCursor::Update() {
  // After a move, a delay of d skips the next d - 1 calls, and the buttons are skipped with them.
  if (repeatTimer > 0) --repeatTimer;
  if (repeatTimer != 0) return 0;

  const int d = g_padInput.direction;
  int step = 0;
  if (vertical) {
    if (d >= 1 && d <= 3) step = 1;
    else if (d >= 7 && d <= 9) step = -1;
  } else {
    if (d == 3 || d == 6 || d == 9) step = 1;
    else if (d == 1 || d == 4 || d == 7) step = -1;
  }

  const int items = std::clamp(count, 0, kMaxItems);
  if (step != 0) {
    repeatTimer = repeatDelay;
    if (items > 0) {
      const int start = cursor;
      int position = cursor;
      bool found = false;
      // At most one lap: a menu with no enabled item keeps its cursor.
      for (int tries = 0; tries < items; ++tries) {
        position += step;
        // Without wrap, the search stops at either end and the cursor stays where it was.
        if (position >= items || position < 0) {
          if (!wrap) break;
          position = position < 0 ? items - 1 : 0;
        }
        if (enabled[position]) {
          found = true;
          break;
        }
      }
      cursor = found ? position : start;
    }
  }

  // Confirm wins over cancel when both are pressed in the same frame.
  if (Pressed(g_config.button1)) return 1;
  if (Pressed(g_config.button3)) return 2;
  return 0;
}

int NameEntry::Update() {
  const int d = g_padInput.direction;
  // Up or left steps back and down or right steps forward, with wrapping: stepping back from 0
  // gives kGlyphCount - 1.
  if (d == 8 || d == 4) glyphCursor = (glyphCursor + kGlyphCount - 1) % kGlyphCount;
  else if (d == 2 || d == 6) glyphCursor = (glyphCursor + 1) % kGlyphCount;

  // Deletes the last glyph and puts it under the cursor; false on an empty name.
  auto back = [this]() {
    if (count <= 0) return false;
    --count;
    glyphCursor = glyphs[count];
    return true;
  };

  if (Pressed(g_config.button3) && !back()) return 2;

  if (Pressed(g_config.button2)) glyphCursor = count >= kMaxGlyphs ? kGlyphBlank : kGlyphEnd;

  if (Pressed(g_config.button1)) {
    // On a full name, confirming on the blank finishes. Any other glyph under the cursor deletes
    // the last glyph instead.
    if (count >= kMaxGlyphs) {
      if (glyphCursor == kGlyphBlank) return 1;
      back();
      return 0;
    }
    if (glyphCursor == kGlyphBack || glyphCursor == kGlyphBack2) return back() ? 0 : 2;
    if (glyphCursor == kGlyphEnd || glyphCursor == kGlyphEnd2) return 1;
    glyphs[count] = glyphCursor;
    ++count;
    if (count >= kMaxGlyphs) glyphCursor = kGlyphBlank;
  }
  return 0;
}

void NameEntry::Draw(int x, int y, const std::int32_t* glyphImages, int frame,
                     bool showCursor) const {
  if (!glyphImages) return;
  const int shown = std::clamp(count, 0, kMaxGlyphs);
  for (int i = 0; i < shown; ++i) {
    const int code = glyphs[i];
    if (code >= 0 && code < kGlyphCount) DrawImage(x + 16 * i, y, glyphImages[code], 1);
  }
  // The cursor blinks, shown for 15 frames and hidden for 15. On a full name it shows the glyph
  // that confirm would act on: end over the blank, back otherwise.
  if (!showCursor || (frame / 15) % 2 != 0) return;
  int code;
  if (shown < kMaxGlyphs) code = glyphCursor;
  else code = glyphCursor == kGlyphBlank ? kGlyphEnd : kGlyphBack;
  if (code >= 0 && code < kGlyphCount) DrawImage(x + 16 * shown, y, glyphImages[code], 1);
}
