// Reads which rows of a menu a drawn frame shows, and which one selected,
// from the recorded kit calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace menutest {

struct Shown {
  int rows = 0;       // rows drawn
  int selected = -1;  // the row drawn selected; -1 none, -2 more than one
};

inline void MarkSelected(Shown& s, int row) { s.selected = s.selected == -1 || s.selected == row ? row : -2; }

// Menus that dim every row but the selected one: `rowOf` names the row a
// call draws (-1: none).
template <class RowOf>
Shown UndimmedRow(const std::vector<KitCall>& calls, RowOf rowOf) {
  Shown s;
  std::set<int> rows;
  bool dimmed = false;
  for (const KitCall& c : calls) {
    if (std::string_view(c.name) == "SetDrawBrightness") dimmed = c.ints[0] != 255;
    const int row = rowOf(c);
    if (row < 0) continue;
    rows.insert(row);
    if (!dimmed) MarkSelected(s, row);
  }
  s.rows = static_cast<int>(rows.size());
  return s;
}

// Text menus whose selected label is drawn white (a gradient's first band)
// and the others grey: row i's label at (x, top + step * i).
inline Shown WhiteTextRow(const std::vector<KitCall>& calls, int x, int top, int step) {
  Shown s;
  std::set<int> rows;
  for (const KitCall& c : calls) {
    if (std::string_view(c.name) != "DrawTextWithFont" || c.ints[0] != x) continue;
    const int row = (c.ints[1] - top) / step;
    rows.insert(row);
    if (static_cast<unsigned>(c.ints[2]) == PackColour(255, 255, 255)) MarkSelected(s, row);
  }
  s.rows = static_cast<int>(rows.size());
  return s;
}

// A menu's cursor walked from its first row through every forward press,
// then every press back, with the row count its page draws.
struct RowWalk {
  int next;  // the press forward, and back
  int back;
  int first;
  std::vector<int> forward;   // the cursor after each press forward
  std::vector<int> backward;  // then after each press back
  int rows;
  bool acrossIsDead = true;   // a press across the menu's axis moves nothing
};

// Rows 0 to count - 1.
inline std::vector<int> AllRows(int count) {
  std::vector<int> rows;
  for (int row = 0; row < count; ++row) rows.push_back(row);
  return rows;
}

// A cursor that wraps, walked from `first` round `stops` (the rows it may
// rest on, in order) one full turn each way.
inline RowWalk WrapWalk(int next, int back, int first, const std::vector<int>& stops, int rows,
                        bool acrossIsDead = true) {
  RowWalk w{next, back, first, {}, {}, rows, acrossIsDead};
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  const std::ptrdiff_t at = std::find(stops.begin(), stops.end(), first) - stops.begin();
  for (std::ptrdiff_t k = 1; k <= count; ++k) {
    w.forward.push_back(stops[static_cast<std::size_t>((at + k) % count)]);
    w.backward.push_back(stops[static_cast<std::size_t>((at - k % count + count) % count)]);
  }
  return w;
}

// `press(mask)` presses and lets go, returning the calls of the frame drawn
// after; `read` tells what they show. Each step checks the cursor and the
// row drawn selected.
inline void CheckRowWalk(const RowWalk& w, const MenuCursor& cursor,
                         const std::function<std::vector<KitCall>(int)>& press,
                         const std::function<Shown(const std::vector<KitCall>&)>& read) {
  EXPECT_EQ(cursor.cursor, w.first) << "the first row";
  Shown shown = read(press(0));
  EXPECT_EQ(shown.rows, w.rows);
  EXPECT_EQ(shown.selected, w.first);
  for (const bool forward : {true, false}) {
    const std::vector<int>& rows = forward ? w.forward : w.backward;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(testing::Message() << (forward ? "forward " : "back ") << i);
      shown = read(press(forward ? w.next : w.back));
      EXPECT_EQ(cursor.cursor, rows[i]);
      EXPECT_EQ(shown.rows, w.rows);
      EXPECT_EQ(shown.selected, rows[i]);
    }
  }
  if (!w.acrossIsDead) return;
  for (int across : w.next == kDown ? std::vector<int>{kLeft, kRight} : std::vector<int>{kUp, kDown}) {
    press(across);
    EXPECT_EQ(cursor.cursor, w.first) << "across the axis: " << across;
  }
}

}  // namespace menutest
