// Small drawing pieces the menu scenes share.
#pragma once

#include "platform/kit.h"

namespace menu_draw {

// Menu text: a shadow two pixels right and down, then the text.
inline void ShadowText(int x, int y, const char* text, unsigned int colour, unsigned int shadow, int font) {
  DrawTextWithFont(x + 2, y + 2, text, shadow, font, 0, 0);
  DrawTextWithFont(x, y, text, colour, font, 0, 0);
}

}  // namespace menu_draw
