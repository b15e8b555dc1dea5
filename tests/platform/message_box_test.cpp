// The kit's message box: its text is the game font's own glyphs, its buttons
// answer keys and clicks as the start-up boxes need, and headless runs print
// it and take the default answer.
#include "platform/message_box.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

using kit::MessageBoxView;

// Takes one 8-bit channel out of a packed pixel: shift 0, 8 or 16 picks the lowest, second or
// third byte, so Channel(0x00AB1234, 8) is 0x12.
int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 255); }

class MessageBoxPictureTest : public qmtest::TempDirTest {
 protected:
  void TearDown() override {
    // The library a test started is shut down first, and only then does the base class's teardown
    // run, which is the reverse of the order they were set up in.
    ShutdownLibrary();
    TempDirTest::TearDown();
  }
};

// Each line of the box's text region against the same line drawn by
// DrawTextWithFont in the box's colours: the box shows the game font's
// glyphs, not a stand-in's.
TEST_F(MessageBoxPictureTest, TextRegionMatchesTheKitFontDrawingTheSameText) {
  // The screen mode is set before StartLibrary, and it gives a 640×480 back buffer with room for
  // the reference line drawn at (0, 0).
  SetScreenMode(640, 480, 32, 60);
  ASSERT_EQ(StartLibrary(), 0);
  // The font is made at the box's own kTextSize, so its glyphs are the ones the box should show.
  const int font = CreateFontToHandle("", MessageBoxView::kTextSize, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(font, 0);
  const std::vector<std::vector<std::string>> texts = {
      {qmtest::Cp932("フルスクリーンで起動しますか？")},
      {qmtest::Cp932("ウィンドウモードの変更に失敗しました。"),
       qmtest::Cp932("解像度や色数が対応していない可能性があります。")},
  };
  for (const auto& lines : texts) {
    std::string text;
    // Joins the lines with '\n' and puts none before the first, so {"A", "B"} gives "A\nB".
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    SCOPED_TRACE(text);
    // One line gets a yes/no question box and two lines get an OK box, so both button layouts are
    // tried.
    MessageBoxView view(text, lines.size() == 1 ? MB_YESNO | MB_ICONQUESTION : MB_OK);
    ASSERT_TRUE(view.Ready());
    const std::vector<std::uint32_t> box = view.Draw();
    // Draw gives Width × Height pixels in rows, which the indexing below depends on.
    ASSERT_EQ(box.size(), static_cast<std::size_t>(view.Width()) * view.Height());
    const MessageBoxView::Rect& area = view.TextArea();
    // The text area is exactly one kLineHeight per line, so two lines give 2 × kLineHeight.
    ASSERT_EQ(area.h, static_cast<int>(lines.size()) * MessageBoxView::kLineHeight);
    ASSERT_LE(area.x + area.w, view.Width());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int width = MeasureTextWidth(lines[i].c_str(), static_cast<int>(lines[i].size()), font, 0);
      ASSERT_LE(width, area.w);
      const int height = MessageBoxView::kLineHeight;
      // Clears the screen to the box's paper colour, then draws the line in ink at the top left;
      // both colours keep only their low 24 bits.
      DrawRectangle(0, 0, 640, 480, MessageBoxView::kPaper & 0xFFFFFFu, 1);
      DrawTextWithFont(0, 0, lines[i].c_str(), MessageBoxView::kInk & 0xFFFFFFu, font, 0, 0);
      std::vector<std::uint32_t> expected;
      // Reads back an area.w × kLineHeight block from the corner where the reference line was just
      // drawn.
      ASSERT_TRUE(KitReadPixels(kBackBuffer, 0, 0, area.w, height, &expected));
      int ink = 0, differing = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < area.w; ++x) {
          const std::uint32_t want = expected[static_cast<std::size_t>(y) * area.w + x];
          // Line i of the box starts area.y + i × kLineHeight rows down and area.x columns in.
          const std::uint32_t got =
              box[static_cast<std::size_t>(area.y + static_cast<int>(i) * height + y) * view.Width() + area.x + x];
          // A pixel whose lowest channel is under 128 in the reference counts as ink.
          if (Channel(want, 0) < 128) ++ink;
          for (int shift : {0, 8, 16}) {
            // A pixel counts as differing if any of the three channels is off by more than 2; the
            // break counts each pixel only once.
            if (std::abs(Channel(want, shift) - Channel(got, shift)) > 2) {
              ++differing;
              break;
            }
          }
        }
      }
      // Asks for more than 10 ink pixels per two bytes of line, so a 30-byte line needs over 150.
      // A blank box matched against a blank reference would fail here.
      EXPECT_GT(ink, 10 * static_cast<int>(lines[i].size() / 2)) << "line " << i << " drew no glyphs";
      EXPECT_EQ(differing, 0) << "line " << i;
    }
  }
}

struct KeyCase {
  // Passed as the box's MB_ flags.
  unsigned int flags;
  // Fed to Key one at a time, in order.
  std::vector<int> keys;
  int answer;  // after the last key; 0 while unanswered
};

TEST(MessageBoxAnswers, KeysMoveTheFocusChooseAndCancel) {
  const unsigned int question = MB_YESNO | MB_ICONQUESTION;
  const unsigned int fatal = MB_OK | MB_ICONWARNING;
  // Return, keypad Enter and Z choose the focused button, which starts on the first. Right or Down
  // moves the focus on and Left or Up moves it back. Escape and X give the cancel answer: No on a
  // question, OK on an OK box. A and Space answer nothing, and on a one-button box Right leaves Z
  // still choosing OK.
  const KeyCase cases[] = {
      {question, {SDLK_RETURN}, IDYES},
      {question, {SDLK_z}, IDYES},
      {question, {SDLK_RIGHT, SDLK_RETURN}, IDNO},
      {question, {SDLK_DOWN, SDLK_z}, IDNO},
      {question, {SDLK_RIGHT, SDLK_RIGHT, SDLK_LEFT, SDLK_KP_ENTER}, IDYES},
      {question, {SDLK_LEFT, SDLK_UP, SDLK_RETURN}, IDYES},
      {question, {SDLK_ESCAPE}, IDNO},
      {question, {SDLK_x}, IDNO},
      {question, {SDLK_a, SDLK_SPACE}, 0},
      {fatal, {SDLK_RETURN}, IDOK},
      {fatal, {SDLK_RIGHT, SDLK_z}, IDOK},
      {fatal, {SDLK_ESCAPE}, IDOK},
      {MB_OK, {SDLK_x}, IDOK},
  };
  for (const KeyCase& c : cases) {
    MessageBoxView view("text", c.flags);
    ASSERT_TRUE(view.Ready());
    int answer = 0;
    for (int key : c.keys) {
      // Any answer before the last key fails the case, so it can't be hidden by a later key.
      ASSERT_EQ(answer, 0) << "answered before its last key";
      answer = view.Key(key);
    }
    EXPECT_EQ(answer, c.answer) << "flags " << c.flags << ", " << c.keys.size() << " keys";
  }
}

TEST(MessageBoxAnswers, AButtonAnswersWhenPressedAndReleasedOnIt) {
  MessageBoxView view("text", MB_YESNO | MB_ICONQUESTION);
  ASSERT_TRUE(view.Ready());
  ASSERT_EQ(view.Buttons().size(), 2u);
  // Centre of button i; button 0 is Yes and button 1 is No.
  const auto centre = [&](int i) {
    const MessageBoxView::Rect& b = view.Buttons()[static_cast<std::size_t>(i)];
    return std::pair{b.x + b.w / 2, b.y + b.h / 2};
  };
  const auto [yesX, yesY] = centre(0);
  const auto [noX, noY] = centre(1);
  // Dragged off the button: no answer; a press outside every button: none.
  view.Press(noX, noY);
  // A press moves the focus to the pressed button before any release.
  EXPECT_EQ(view.Focus(), 1);
  EXPECT_EQ(view.Release(yesX, yesY), 0);
  // A press at (1, 1) hits no button, so the release on Yes does not count either.
  view.Press(1, 1);
  EXPECT_EQ(view.Release(yesX, yesY), 0);
  view.Press(noX, noY);
  EXPECT_EQ(view.Release(noX, noY), IDNO);
  view.Press(yesX, yesY);
  EXPECT_EQ(view.Release(yesX, yesY), IDYES);
  // A yes/no box answers No when cancelled.
  EXPECT_EQ(view.CancelAnswer(), IDNO);

  MessageBoxView ok("text", MB_OK);
  ASSERT_EQ(ok.Buttons().size(), 1u);
  const MessageBoxView::Rect& b = ok.Buttons()[0];
  // Press on the top-left pixel and release on the bottom-right one (x + w − 1, y + h − 1); both
  // count as on the button.
  ok.Press(b.x, b.y);
  EXPECT_EQ(ok.Release(b.x + b.w - 1, b.y + b.h - 1), IDOK);
  EXPECT_EQ(ok.CancelAnswer(), IDOK);
}

// The box holds its text, icon and buttons without overlap, however long
// the text.
TEST(MessageBoxLayout, TextAndButtonsFitInsideTheBox) {
  // The texts run from empty up to 200 characters on one line, and one of them has two lines.
  for (const std::string& text : {std::string(""), std::string("OK"), qmtest::Cp932("エラー"),
                                  qmtest::Cp932("存在するデータのバージョンが違います。\nデータを初期化します。"),
                                  std::string(200, 'W')}) {
    for (unsigned int flags : {MB_OK, MB_OK | MB_ICONWARNING, MB_YESNO | MB_ICONQUESTION}) {
      MessageBoxView view(text, flags);
      ASSERT_TRUE(view.Ready());
      const MessageBoxView::Rect& area = view.TextArea();
      EXPECT_GE(area.x, 0);
      EXPECT_GE(area.y, 0);
      EXPECT_LE(area.x + area.w, view.Width());
      for (const MessageBoxView::Rect& b : view.Buttons()) {
        EXPECT_GE(b.x, 0);
        EXPECT_LE(b.x + b.w, view.Width());
        EXPECT_LE(b.y + b.h, view.Height());
        // Every button's top is at or below the bottom of the text area.
        EXPECT_GE(b.y, area.y + area.h) << "a button over the text";
      }
      EXPECT_EQ(view.Draw().size(), static_cast<std::size_t>(view.Width()) * view.Height());
    }
  }
}

}  // namespace
