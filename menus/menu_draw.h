// Small drawing pieces the menu scenes share.
#pragma once

#include "platform/kit.h"

namespace menu_draw {

// Image indices of the image table.
constexpr int kImgBar = 45;        // selection bar, drawn stretched
constexpr int kImgDigits = 346;    // 16 x 16 digits 0..9
constexpr int kImgSmallDigits = 356;  // 10 x 12 digits 0..9
constexpr int kImgGlyphs = 366;    // the 56 name glyphs

// Menu text: a shadow two pixels right and down, then the text.
inline void ShadowText(int x, int y, const char* text, unsigned int colour, unsigned int shadow, int font) {
  DrawTextWithFont(x + 2, y + 2, text, shadow, font, 0, 0);
  DrawTextWithFont(x, y, text, colour, font, 0, 0);
}

}  // namespace menu_draw
