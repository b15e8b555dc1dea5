// Reads which rows of a menu a drawn frame shows, and which one selected,
// from the recorded kit calls.
#pragma once

#include <set>
#include <string_view>
#include <vector>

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

}  // namespace menutest
