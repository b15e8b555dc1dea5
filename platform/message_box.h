// The kit's message box: laid out and drawn in the game's gothic into a
// picture in memory, so that it reads the same whether or not the game's
// window exists, and answering keys and clicks as a modal box does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit_internal.h"

namespace kit {

class MessageBoxView {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  };

  static constexpr int kTextSize = 16;
  static constexpr int kLineHeight = kTextSize + 6;
  static constexpr std::uint32_t kPaper = 0xFFFFFFFFu;  // behind the text
  static constexpr std::uint32_t kInk = 0xFF000000u;

  // `text` in CP932, lines split at '\n'; `flags` as MessageBoxA takes them.
  MessageBoxView(std::string_view text, unsigned int flags);

  // False when the font could not be loaded: nothing can be drawn then.
  bool Ready() const { return textFont_.Loaded(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Line i of the text has its top-left corner at (TextArea().x, TextArea().y + i·kLineHeight).
  const Rect& TextArea() const { return textArea_; }
  const std::vector<Rect>& Buttons() const { return buttons_; }
  int Focus() const { return focus_; }

  // The whole box, Width() × Height() pixels as 0xAARRGGBB.
  std::vector<std::uint32_t> Draw();

  // Each returns the answer (IDOK, IDYES, IDNO) once the box is answered, else 0.
  // Arrow keys move the focus; Enter and Z choose it; Esc and X cancel.
  int Key(int sdlKeycode);
  // A button answers when the mouse is pressed and released on it.
  void Press(int x, int y);
  int Release(int x, int y);
  // Closing the window counts as cancelling.
  int CancelAnswer() const;

 private:
  int ButtonAt(int x, int y) const;
  void DrawIcon(std::vector<std::uint32_t>* pixels);

  unsigned int flags_;
  std::vector<std::string> lines_;
  std::vector<std::string> labels_;
  std::vector<int> answers_;
  PictureFont textFont_;
  PictureFont iconFont_;
  int width_ = 0, height_ = 0;
  Rect icon_;
  Rect textArea_;
  std::vector<Rect> buttons_;
  int focus_ = 0;
  int pressed_ = -1;
};

}  // namespace kit
