/*
 * Checks the pad layer that turns the injected button mask and stick position into `g_padInput`,
 * and the two consumers that read it: `MenuCursor` and `NameEntry`. Each frame goes through the
 * kit injection, then `UpdatePadInput()`, which fills `held`, `pressed`, the axes and a
 * numeric-keypad direction code (5 when neutral). The direction code repeats while it is held. The
 * menu and name-entry tests skip the pad layer: they write `direction` and `pressed` straight into
 * `g_padInput` and then call `Update()`. Because `g_config` and `g_padInput` are globals, every
 * test starts from fresh values set in `SetUp`.
 */
#include "frame/pad_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/config.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

constexpr std::uint32_t kDecide = 16;  // default button 1
constexpr std::uint32_t kSlow = 32;    // default button 2
constexpr std::uint32_t kCancel = 64;  // default button 3

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Globals outlive a test, so a leftover repeat counter or held mask from an earlier test would
    // change which frames carry a direction code here.
    g_config = Config{};
    g_padInput = PadInput{};
    // The injected state starts at no buttons and a centred stick, so the first `Frame` call
    // compares against an empty previous state.
    KitInjectPadState(0);
    KitInjectPadAnalog(std::make_pair(0, 0));
  }
  void TearDown() override {
    KitInjectPadState(std::nullopt);
    KitInjectPadAnalog(std::nullopt);
  }
  // One frame of input: the kit reports `mask` and the stick at (ax, ay).
  static void Frame(int mask, int ax = 0, int ay = 0) {
    // The mask and stick are injected before `UpdatePadInput` runs, so that update reads this
    // frame's values.
    KitInjectPadState(mask);
    KitInjectPadAnalog(std::make_pair(ax, ay));
    UpdatePadInput();
  }
};

TEST_F(PadTest, PressedIsHeldNowAndNotBefore) {
  Frame(kDecide);
  EXPECT_EQ(g_padInput.held, kDecide);
  EXPECT_EQ(g_padInput.pressed, kDecide);
  // `pressed` holds the bits held now but not on the frame before. Decide was already held, so
  // only cancel counts as newly pressed (64).
  Frame(kDecide | kCancel);
  EXPECT_EQ(g_padInput.pressed, kCancel);
  // Both buttons are still held and neither is new, so `pressed` drops to zero while `held` keeps
  // both.
  Frame(kDecide | kCancel);
  EXPECT_EQ(g_padInput.pressed, 0u);
}

// Direction codes follow the numeric keypad: 8 up, 2 down, 4 left, 6 right, the corners 7, 9, 1
// and 3, and 5 for none. Keys give the full ±127 on an axis. The stick is scaled from ±1000 to
// ±127 by truncation: 250·127/1000 = 31.75 gives 31; −999 gives −126.873, which truncates toward
// zero to −126; 500 gives 63.5, which becomes 63.
TEST_F(PadTest, DirectionCodesAndAxes) {
  struct Case {
    int mask, ax, ay;
    int x, y, direction;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 5},
      {static_cast<int>(kPadUp), 0, 0, 0, -127, 8},
      {static_cast<int>(kPadDown), 0, 0, 0, 127, 2},
      {static_cast<int>(kPadLeft), 0, 0, -127, 0, 4},
      {static_cast<int>(kPadRight), 0, 0, 127, 0, 6},
      {static_cast<int>(kPadUp | kPadLeft), 0, 0, -127, -127, 7},
      {static_cast<int>(kPadUp | kPadRight), 0, 0, 127, -127, 9},
      {static_cast<int>(kPadDown | kPadLeft), 0, 0, -127, 127, 1},
      {static_cast<int>(kPadDown | kPadRight), 0, 0, 127, 127, 3},
      // The key and the stick together are clamped to the full range.
      {static_cast<int>(kPadRight), 800, 0, 127, 0, 6},
      // Stick: 250/1000 is 31 on the 127 scale, 240/1000 is exactly 30.
      {0, 250, 0, 31, 0, 6},
      {0, 240, 0, 30, 0, 5},
      {0, 0, -250, 0, -31, 8},
      {0, -999, 500, -126, 63, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh state. Otherwise a direction held over from the previous case
    // would be inside its repeat wait and read as 5.
    g_padInput = PadInput{};
    Frame(c.mask, c.ax, c.ay);
    EXPECT_EQ(g_padInput.x, c.x) << c.mask << " " << c.ax << "," << c.ay;
    EXPECT_EQ(g_padInput.y, c.y) << c.mask << " " << c.ax << "," << c.ay;
    EXPECT_EQ(g_padInput.direction, c.direction) << c.mask << " " << c.ax << "," << c.ay;
  }
}

// A held direction reports its code on the first frame, again 30 frames later, and then every 6
// frames: 1, 31, 37, 43, 49. On every other frame the code is 5.
TEST_F(PadTest, HeldDirectionRepeatsOnFrames1And31ThenEverySixth) {
  std::vector<int> codeFrames;
  for (int frame = 1; frame <= 50; ++frame) {
    Frame(static_cast<int>(kPadDown));
    if (g_padInput.direction != 5) {
      EXPECT_EQ(g_padInput.direction, 2);
      codeFrames.push_back(frame);
    }
  }
  EXPECT_EQ(codeFrames, (std::vector<int>{1, 31, 37, 43, 49}));
  // Letting go starts the count again.
  Frame(0);
  // One neutral frame resets the repeat count, so pressing down again reports 2 at once instead of
  // waiting for the next repeat frame.
  Frame(static_cast<int>(kPadDown));
  EXPECT_EQ(g_padInput.direction, 2);
}

// An axis must be above 30 to make a direction. Even so, a frame at exactly 30 still advances
// `repeatCounter` and sets `repeatGate`. The gate then suppresses the 31 on the next frame, just
// as it would a held repeat.
TEST_F(PadTest, AnAxisOfExactly30GivesNoDirectionButKeepsCounting) {
  Frame(0, 240, 0);  // x = 30
  EXPECT_EQ(g_padInput.direction, 5);
  EXPECT_EQ(g_padInput.repeatCounter, 1);
  EXPECT_EQ(g_padInput.repeatGate, 1);
  Frame(0, 250, 0);  // x = 31 while the gate is set: held back
  EXPECT_EQ(g_padInput.direction, 5);
}

// A frame of menu input: the direction code and the buttons pressed.
struct Step {
  int direction;
  std::uint32_t pressed;
};

// Sets the direction and pressed bits by hand for each step, so the pad's own repeat timing plays
// no part. It records the cursor after each `Update` together with the value `Update` returned.
std::vector<std::pair<int, int>> RunMenu(MenuCursor& menu, const std::vector<Step>& steps) {
  std::vector<std::pair<int, int>> out;  // (cursor, result) per frame
  for (const Step& s : steps) {
    g_padInput.direction = s.direction;
    g_padInput.pressed = s.pressed;
    const int result = menu.Update();
    out.emplace_back(menu.cursor, result);
  }
  return out;
}

// `count` comes from the length of `enabled`, and only that many entries of `m.enabled` are
// written. A `delay` of 0 lets the cursor move on every frame in these tests.
MenuCursor MakeMenu(std::vector<int> enabled, bool vertical, bool wrap, int delay) {
  MenuCursor m;
  m.count = static_cast<int>(enabled.size());
  for (std::size_t i = 0; i < enabled.size(); ++i) m.enabled[i] = static_cast<std::uint8_t>(enabled[i]);
  m.vertical = vertical;
  m.wrap = wrap;
  m.repeatDelay = delay;
  return m;
}

TEST_F(PadTest, MenuCursorSequences) {
  using Result = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    MenuCursor menu;
    int start;
    std::vector<Step> steps;
    Result expected;
  };
  // The expected results show these rules. Vertical menus move on 2/8 and their diagonals and
  // ignore 4/6. Horizontal menus use 6/4 and their diagonals. `Update` returns 1 for decide, 2 for
  // cancel and 0 otherwise, and decide wins when both are pressed. A move and a decide on one
  // frame both take effect. With delay 3, the move on frame 1 hides frames 2 and 3, including the
  // decide on frame 2. Frame 4 moves again, and frames 5 and 6 are then hidden in turn.
  const Case cases[] = {
      {"down and up in a vertical menu",
       MakeMenu({1, 1, 1, 1}, true, false, 0), 0,
       {{2, 0}, {3, 0}, {1, 0}, {8, 0}, {6, 0}},
       {{1, 0}, {2, 0}, {3, 0}, {2, 0}, {2, 0}}},
      {"disabled items are skipped",
       MakeMenu({1, 0, 0, 1, 1}, true, false, 0), 0,
       {{2, 0}, {8, 0}},
       {{3, 0}, {0, 0}}},
      {"without wrap, disabled items at the end keep the cursor",
       MakeMenu({1, 1, 1, 0, 0}, true, false, 0), 2,
       {{2, 0}, {2, 0}},
       {{2, 0}, {2, 0}}},
      {"without wrap, the first item is an end",
       MakeMenu({1, 1, 1}, true, false, 0), 0,
       {{8, 0}},
       {{0, 0}}},
      {"wrap goes round both ends",
       MakeMenu({1, 1, 0}, true, true, 0), 1,
       {{2, 0}, {8, 0}, {8, 0}},
       {{0, 0}, {1, 0}, {0, 0}}},
      {"horizontal menus use the columns",
       MakeMenu({1, 1, 1}, false, false, 0), 0,
       {{6, 0}, {9, 0}, {2, 0}, {7, 0}, {4, 0}},
       {{1, 0}, {2, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {"decide and cancel, decide first; moving and deciding on one frame",
       MakeMenu({1, 1, 1}, true, false, 0), 0,
       {{5, kDecide}, {5, kCancel}, {5, kDecide | kCancel}, {2, kDecide}, {5, kSlow}},
       {{0, 1}, {0, 2}, {0, 1}, {1, 1}, {1, 0}}},
      {"a repeat delay of 3 blinds the menu for two frames after a move",
       MakeMenu({1, 1, 1, 1, 1, 1}, true, false, 3), 0,
       {{2, 0}, {2, kDecide}, {2, 0}, {2, 0}, {5, 0}, {2, 0}},
       {{1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}}},
      {"no item enabled: the cursor stays and the menu still answers",
       MakeMenu({0, 0, 0}, true, true, 0), 1,
       {{2, 0}, {8, kDecide}},
       {{1, 0}, {1, 1}}},
      {"only the current item enabled, with wrap",
       MakeMenu({0, 1, 0}, true, true, 0), 1,
       {{2, 0}, {8, 0}},
       {{1, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuCursor menu = c.menu;
    menu.cursor = c.start;
    EXPECT_EQ(RunMenu(menu, c.steps), c.expected);
  }
}

// Down is held through the pad layer, so the codes come on frames 1, 31, 37, 43, 49 and 55. A
// delay of 8 drops 37 (6 frames after 31) and 49 (6 frames after 43), leaving moves on 1, 31, 43
// and 55.
TEST_F(PadTest, HeldDownMovesOnlyOnRepeatFramesAndAtMostOncePerDelay) {
  MenuCursor menu = MakeMenu(std::vector<int>(20, 1), true, false, 8);
  std::vector<int> moves;
  int last = menu.cursor;
  for (int frame = 1; frame <= 60; ++frame) {
    Frame(static_cast<int>(kPadDown));
    menu.Update();
    if (menu.cursor != last) {
      EXPECT_EQ(g_padInput.direction, 2) << frame;
      moves.push_back(frame);
      last = menu.cursor;
    }
  }
  // Frame 37 carries the code but lies within 8 frames of the move on 31.
  EXPECT_EQ(moves, (std::vector<int>{1, 31, 43, 55}));
}

struct NameStep {
  int direction;
  std::uint32_t pressed;
};

struct NameOutcome {
  int result;
  int count;
  int glyphCursor;
};

// Stops at the first non-zero result: 1 means the name ended, 2 means it was cancelled. Later
// steps are never fed in, so the count and cursor are those left at that moment.
NameOutcome RunName(NameEntry& entry, const std::vector<NameStep>& steps) {
  int result = 0;
  for (const NameStep& s : steps) {
    g_padInput.direction = s.direction;
    g_padInput.pressed = s.pressed;
    result = entry.Update();
    if (result != 0) break;
  }
  return {result, entry.count, entry.glyphCursor};
}

TEST_F(PadTest, NameEntrySequences) {
  const NameStep decide{5, kDecide};
  const NameStep cancel{5, kCancel};
  const NameStep slow{5, kSlow};
  const NameStep right{6, 0};
  const NameStep up{8, 0};
  struct Case {
    const char* name;
    std::vector<NameStep> steps;
    NameOutcome expected;
    std::vector<int> glyphs;  // the first `count` glyphs when checked
  };
  std::vector<NameStep> eightAs(8, decide);
  std::vector<NameStep> eightAsThenDecide = eightAs;
  eightAsThenDecide.push_back(decide);
  std::vector<NameStep> eightAsThenRightDecide = eightAs;
  eightAsThenRightDecide.push_back(right);
  eightAsThenRightDecide.push_back(decide);
  std::vector<NameStep> eightAsThenSlow = eightAs;
  eightAsThenSlow.push_back(right);
  eightAsThenSlow.push_back(slow);
  // The expected values show the cursor starting on glyph 1. Cell 28 is where the slow button
  // sends a partial name, and deciding there ends it. Cell 27, reached by going up from 28, is
  // back. Cell 55 is a second end cell. Cell 0 is the blank, and the cursor goes there once eight
  // glyphs are typed. Cancel or back on an empty name cancels; on a longer name it deletes the
  // last glyph and moves the cursor onto that glyph's code.
  const Case cases[] = {
      {"type A, B, then end", {decide, right, decide, slow, decide}, {1, 2, 28}, {1, 2}},
      {"the cursor wraps below code 0", {up, up}, {0, 0, 55}, {}},
      {"the cursor wraps above code 55", {{4, 0}, {2, 0}}, {0, 0, 1}, {}},
      {"cancel on an empty name cancels", {cancel}, {2, 0, 1}, {}},
      {"cancel deletes the last glyph and shows it", {decide, right, decide, cancel}, {0, 1, 2}, {1}},
      {"decide on back with an empty name cancels",
       {slow, up, decide}, {2, 0, 27}, {}},
      {"decide on back deletes", {decide, slow, up, decide}, {0, 0, 1}, {}},
      {"the second end cell ends", {up, up, decide}, {1, 0, 55}, {}},
      {"eight glyphs move the cursor to the blank", eightAs, {0, 8, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"a full name ends on the blank", eightAsThenDecide, {1, 8, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"a full name off the blank loses its last glyph", eightAsThenRightDecide, {0, 7, 1}, {}},
      {"the slow button on a full name goes to the blank", eightAsThenSlow, {0, 8, 0}, {}},
      {"the slow button on a partial name goes to end", {decide, slow}, {0, 1, 28}, {1}},
      {"the blank is typed like a letter in a partial name", {up, decide}, {0, 1, 0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameEntry entry;
    const NameOutcome got = RunName(entry, c.steps);
    EXPECT_EQ(got.result, c.expected.result);
    EXPECT_EQ(got.count, c.expected.count);
    EXPECT_EQ(got.glyphCursor, c.expected.glyphCursor);
    // Only the glyphs listed for a case are compared. An empty list checks the count and cursor
    // alone.
    for (std::size_t i = 0; i < c.glyphs.size(); ++i) EXPECT_EQ(entry.glyphs[i], c.glyphs[i]) << i;
  }
}

}  // namespace
