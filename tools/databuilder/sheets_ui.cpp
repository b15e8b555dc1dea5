// Captions, labels, digits and glyphs: every picture that is mostly lettering.
#include <cmath>
#include <string>

#include "sheets.h"

namespace db {
namespace {

TextStyle Normal() {
  TextStyle t;
  t.colour = pal::kMist;
  t.outline = 1.5;
  return t;
}
TextStyle Selected() {
  TextStyle t;
  t.colour = pal::kGold;
  t.outline = 2;
  t.outlineColour = {0.25, 0.1, 0.02};
  return t;
}

// A menu caption, plain or lit as the chosen item.
void MenuItem(Sheets& s, int index, const char* text, bool lit) {
  // The lit caption gets a faint gold glow behind the letters, and it keeps a one-pixel margin at
  // the top and bottom.
  s.Paint(index, [&](cairo_t* cr, double w, double h) {
    if (lit) Glow(cr, w / 2, h / 2, w * 0.45, pal::kGold, 0.25);
    Text(cr, 0, 1, w, h - 2, text, lit ? Selected() : Normal());
  });
}

// A label that sits on a dark board; light letters with a dark rim.
void Label(Sheets& s, int index, const std::string& text, Rgb colour = pal::kSilver,
           Align align = Align::kLeft) {
  // The lambda reads `text`, `colour` and `align` by reference, so the label takes its colour and
  // alignment from the caller's arguments.
  s.Paint(index, [&](cairo_t* cr, double w, double h) {
    TextStyle t;
    t.colour = colour;
    t.outline = 1.2;
    t.align = align;
    Text(cr, 0, 0, w, h, text, t);
  });
}

// The 16 x 16 digits of the scores, 10 x 12. They are set pixel by pixel, in
// strokes two pixels wide round open holes with a dark rim of one pixel: a
// font's lettering shrinks at this size to a blur that fills the holes of 0,
// 6, 8 and 9.
constexpr int kDigitH = 12;
// Each digit is twelve strings of ten characters. A '#' is an inked pixel and '.' is empty, read
// row by row from the top. The index of a digit in this table is the number it shows.
constexpr const char* kDigitRows[img::kDigitCount][kDigitH] = {
    {"..######..", ".########.", "###....###", "##......##", "##......##", "##......##",
     "##......##", "##......##", "##......##", "###....###", ".########.", "..######.."},
    {"....##....", "...###....", "..####....", ".##.##....", "....##....", "....##....",
     "....##....", "....##....", "....##....", "....##....", "##########", "##########"},
    {"..######..", ".########.", "###....###", "##......##", "........##", ".......###",
     ".....####.", "...####...", ".###......", "###.......", "##########", "##########"},
    {"..######..", ".########.", "###....###", "........##", "........##", "...######.",
     "...######.", "........##", "........##", "###....###", ".########.", "..######.."},
    {"......###.", ".....####.", "....##.##.", "...##..##.", "..##...##.", ".##....##.",
     "##.....##.", "##########", "##########", ".......##.", ".......##.", ".......##."},
    {"##########", "##########", "##........", "##........", "########..", "#########.",
     ".......###", "........##", "........##", "###....###", ".########.", "..######.."},
    {"..######..", ".#######..", "###.......", "##........", "########..", "#########.",
     "###....###", "##......##", "##......##", "###....###", ".########.", "..######.."},
    {"##########", "##########", ".......###", "......###.", ".....###..", ".....##...",
     "....###...", "....##....", "...###....", "...##.....", "...##.....", "...##....."},
    {"..######..", ".########.", "###....###", "##......##", "###....###", ".########.",
     ".########.", "###....###", "##......##", "###....###", ".########.", "..######.."},
    {"..######..", ".########.", "###....###", "##......##", "##......##", "##......##",
     ".#########", "..########", "........##", ".......###", "..#######.", "..######.."},
};

// The 10 x 12 digits of the spell-card counters: 6 x 10.
constexpr int kSmallDigitH = 10;
// This table uses the same layout as the large digits, but each digit is ten rows of six
// characters.
constexpr const char* kSmallDigitRows[img::kDigitCount][kSmallDigitH] = {
    {".####.", "######", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "######", ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "######", "######"},
    {".####.", "######", "##..##", "....##", "...###", "..###.", ".###..", "###...", "######", "######"},
    {".####.", "######", "##..##", "....##", "..###.", "..####", "....##", "##..##", "######", ".####."},
    {"...###", "..####", ".##.##", "##..##", "##..##", "######", "######", "....##", "....##", "....##"},
    {"######", "######", "##....", "##....", "#####.", "######", "....##", "....##", "######", "#####."},
    {".####.", "######", "##....", "##....", "#####.", "######", "##..##", "##..##", "######", ".####."},
    {"######", "######", "....##", "...##.", "...##.", "..##..", "..##..", ".##...", ".##...", ".##..."},
    {".####.", "######", "##..##", "##..##", ".####.", ".####.", "##..##", "##..##", "######", ".####."},
    {".####.", "######", "##..##", "##..##", "######", ".#####", "....##", "....##", "######", ".####."},
};

// The check runs while compiling. It compares the length of every row of every digit with the
// length of the first row of the first digit.
template <int kRows>
constexpr bool EvenRows(const char* const (&rows)[img::kDigitCount][kRows]) {
  for (const auto& digit : rows)
    for (const char* row : digit)
      if (std::char_traits<char>::length(row) != std::char_traits<char>::length(rows[0][0])) return false;
  return true;
}
// PixelDigits takes the width of every row from rows[0][0] and indexes each row up to that width.
// So a row of any other length would not match the grid it is drawn on.
static_assert(EvenRows(kDigitRows) && EvenRows(kSmallDigitRows), "a digit row of another width");

// Each digit centred in its cell, lit from `top` to `bottom`.
template <int kRows>
void PixelDigits(Sheets& s, int first, const char* const (&rows)[img::kDigitCount][kRows], Rgb top, Rgb bottom) {
  // The column count comes from the first row, for example 10 for the large digits and 6 for the
  // small ones.
  const int columns = static_cast<int>(std::char_traits<char>::length(rows[0][0]));
  for (int d = 0; d < img::kDigitCount; ++d) {
    s.Paint(first + d, [&](cairo_t* cr, double w, double h) {
      // Integer division centres the glyph and rounds any odd pixel to the left or top. A 16 x 16
      // cell with a 10 x 12 digit gives left 3 and above 2. A 10 x 12 cell with a 6 x 10 digit
      // gives left 2 and above 1. Either way the one-pixel rim still fits inside the cell.
      const int left = (static_cast<int>(w) - columns) / 2, above = (static_cast<int>(h) - kRows) / 2;
      // The bounds test makes any pixel outside the grid count as empty. This lets the rim loop
      // probe x = -1 and x = columns without reading outside a row.
      auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < columns && y < kRows && rows[d][y][x] == '#'; };
      // The rim: every pixel beside the lettering, corners included.
      for (int y = -1; y <= kRows; ++y)
        for (int x = -1; x <= columns; ++x) {
          // Inked pixels are skipped, so the rim never covers the lettering. The rim grows outward
          // and into the holes of 0, 6, 8 and 9.
          if (ink(x, y)) continue;
          bool beside = false;
          // A pixel joins the rim if any of its eight neighbours is inked. Diagonals count, so
          // corners of strokes also get a rim.
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) beside = beside || ink(x + dx, y + dy);
          // All rim pixels are collected into one path and filled together below, in a single
          // colour.
          if (beside) cairo_rectangle(cr, left + x, above + y, 1, 1);
        }
      // cairo_fill clears the path. Because of this, the ink rectangles added next start a new
      // path, apart from the rim.
      SetColour(cr, pal::kInk);
      cairo_fill(cr);
      for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < columns; ++x)
          if (ink(x, y)) cairo_rectangle(cr, left + x, above + y, 1, 1);
      // The gradient runs from the first pixel row of the digit to the row just below its last. So
      // `top` and `bottom` match the glyph itself, whatever the height of the cell.
      cairo_pattern_t* p = cairo_pattern_create_linear(0, above, 0, above + kRows);
      cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
      cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    });
  }
}

// The characters of glyph codes 29..53 (47 is the date and count separator,
// 49 the placeholder of an empty field).
const char* const kGlyphExtras[25] = {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                      "9", ".", ",", "!", "?", "&", "+", ":", "'",
                                      "/", "*", "-", "#", "(", ")", "~"};

}  // namespace

// Every picture is painted through Sheets::Paint by its image index. The indexes come from the img
// constants.
void PaintInterface(Sheets& s) {
  // Title menu.
  const char* mainItems[6] = {"Story", "Extra", "Practice", "Replay", "Records", "Options"};
  for (int i = 0; i < 6; ++i) {
    // For the second item, "Extra", the lit slot is painted unlit as well, so both of its cells
    // look the same.
    const bool unused = (i == 1);  // the row at y 640 belongs to no item
    MenuItem(s, img::kTitleMenuFirst + 2 * i, mainItems[i], false);
    // Each menu item takes two neighbouring cells: the plain caption at 2i, then the lit one at 2i
    // + 1.
    MenuItem(s, img::kTitleMenuFirst + 2 * i + 1, mainItems[i], !unused);
  }
  MenuItem(s, img::kTitleQuitFirst, "Quit", false);
  MenuItem(s, img::kTitleQuitFirst + 1, "Quit", true);
  const char* difficulties[5] = {"Easy", "Simple", "Normal", "Hard", "Lunatic"};
  // Plain and lit difficulty captions go in two separate runs of cells, both indexed by
  // difficulty.
  for (int d = 0; d < 5; ++d) {
    MenuItem(s, img::kDifficultyFirst + d, difficulties[d], false);
    MenuItem(s, img::kDifficultySelectedFirst + d, difficulties[d], true);
  }
  const char* smallLabels[2] = {"Kestra: the swift blade", "Sabel: the patient witch"};
  const char* largeLabels[2] = {"Kestra", "Sabel"};
  const Rgb charColour[2] = {{1.0, 0.55, 0.45}, {0.55, 0.75, 1.0}};
  for (int c = 0; c < 2; ++c) {
    // The subtitle uses the Normal style, recoloured silver and set upright-italic without bold.
    // It is inset 4 pixels at the top and bottom.
    s.Paint(img::kCharacterSmallFirst + c, [&](cairo_t* cr, double w, double h) {
      TextStyle t = Normal();
      t.colour = pal::kSilver;
      t.bold = false;
      t.italic = true;
      Text(cr, 0, 4, w, h - 8, smallLabels[c], t);
    });
    // The name uses the gold-rimmed Selected style in the colour of its character, with a serif
    // face.
    s.Paint(img::kCharacterLargeFirst + c, [&](cairo_t* cr, double w, double h) {
      TextStyle t = Selected();
      t.colour = charColour[c];
      t.serif = true;
      Text(cr, 0, 0, w, h, largeLabels[c], t);
    });
  }
  // Selection bar: drawn additively over the menu, so its ground is black.
  s.Paint(img::kSelectionBar, [](cairo_t* cr, double w, double h) {
    // With additive drawing, black adds nothing. So the only parts that brighten the menu are the
    // band and its grey-to-white gradient.
    FillRect(cr, 0, 0, w, h, {0, 0, 0});
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgb(p, 0.15, 0.7, 0.7, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(p, 0.85, 0.7, 0.7, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 0);
    cairo_set_source(cr, p);
    // The bar covers only the middle 70% of the height. The gradient fades to black at both ends,
    // so the bar's edges blend into the menu.
    cairo_rectangle(cr, 0, h * 0.15, w, h * 0.7);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  });

  // Stage-end board rows: lives, bombs, sum, stage, stage bonus, then the
  // seventeen awards by bit.
  const char* tally[img::kTallyRowCount] = {"Lives",         "Bombs",        "Total",       "Stage",
                           "Stage Bonus",   "Clear",        "No Miss/Bomb", "No Miss",
                           "No Bomb",       "Brave Miss",   "Exterminator", "Pacifist",
                           "Collector",     "Ascetic",      "Spell Master", "No Shot",
                           "No Slow",       "Outlasted",    "Grazer",       "Canceller",
                           "High Flyer",    "Low Rider"};
  // Row 4, "Stage Bonus", is gold. Rows 0..3 are silver, and every award row from 5 on is mist.
  for (int i = 0; i < img::kTallyRowCount; ++i)
    Label(s, img::kTallyRowFirst + i, tally[i], i == 4 ? pal::kGold : (i < 5 ? pal::kSilver : pal::kMist));

  // Play-screen difficulty labels and a spare one.
  const char* diffLabels[img::kPlayLabelCount] = {"Easy", "Simple", "Normal", "Hard", "Lunatic", "Extra"};
  const Rgb diffColours[img::kPlayLabelCount] = {{0.5, 1.0, 0.6}, {0.5, 0.9, 1.0}, {0.6, 0.7, 1.0},
                              {1.0, 0.7, 0.4}, {1.0, 0.4, 0.7}, {0.8, 0.8, 0.8}};
  // Each difficulty label is centred in its own colour. The last one, "Extra", is grey.
  for (int i = 0; i < img::kPlayLabelCount; ++i) Label(s, img::kPlayLabelFirst + i, diffLabels[i], diffColours[i], Align::kCentre);
  Label(s, img::kExGaugeLabel, "EX gauge", pal::kRose);
  Label(s, img::kCaptureLabel, "Get", pal::kGold, Align::kCentre);
  Label(s, img::kAttemptLabel, "Try", pal::kMist, Align::kCentre);
  Label(s, img::kExFullLabel, "EX OK!", pal::kRose, Align::kCentre);
  // This five-pointed gold star has a thin dark-brown rim.
  s.Paint(img::kAttackStar, [](cairo_t* cr, double w, double h) {
    Star(cr, w / 2, h / 2, w * 0.48, w * 0.2, 5);
    SetColour(cr, pal::kGold);
    cairo_fill_preserve(cr);
    SetColour(cr, {0.4, 0.2, 0.0});
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  });
  // Ranks 1st..15th of the result scene.
  for (int r = 1; r <= img::kRankCount; ++r) {
    // Only 1, 2 and 3 get special suffixes, and every other rank gets "th". This also gives 11th,
    // 12th and 13th correctly.
    const char* suffix = (r == 1) ? "st" : (r == 2) ? "nd" : (r == 3) ? "rd" : "th";
    // The first three ranks are gold and the rest are silver.
    Label(s, img::kRankFirst + r - 1, std::to_string(r) + suffix, r <= 3 ? pal::kGold : pal::kSilver,
          Align::kCentre);
  }
  // Stage-end and notice captions.
  const char* captions[img::kCaptionCount] = {"Stage Clear!", "All Clear!",  "Full Power!", "Extend!",
                             "Spell Bonus", "Game Over",   "Practice Clear"};
  for (int i = 0; i < img::kCaptionCount; ++i) {
    s.Paint(img::kCaptionFirst + i, [&](cairo_t* cr, double w, double h) {
      TextStyle t = Selected();
      t.serif = true;
      t.italic = true;
      // "Extend!" is recoloured green and "Full Power!" a light red. Every other caption keeps the
      // gold of Selected.
      if (i == 3) t.colour = {0.6, 1.0, 0.6};
      if (i == 2) t.colour = {1.0, 0.6, 0.5};
      Text(cr, 0, 0, w, h, captions[i], t);
    });
  }
  // Boss name plates 0..6. The boss draws its sprite over its own plate, and
  // the plate lies over whatever came before (another boss, large enemies, the
  // spell background): a dark plate of its own with a rim, and shadowed letters.
  const char* plates[img::kBossLabelCount] = {"??????",          "Tessaly",          "Pirella Brindlemoor",
                           "Quilla Brindlemoor", "Zarovek",       "Vessa Brindlemoor",
                           "Brindlemoor Sisters", "-"};
  for (int i = 0; i < img::kBossLabelCount; ++i) {
    s.Paint(img::kBossLabelFirst + i, [&](cairo_t* cr, double w, double h) {
      // The half-pixel inset makes the one-pixel rim stroked below land on whole pixels inside the
      // cell.
      RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
      // The plate shades from almost opaque ink on the left to half-bright dusk on the right.
      // cairo_fill_preserve keeps the rounded path so the rim can be stroked on it.
      cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
      cairo_pattern_add_color_stop_rgba(p, 0, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0.92);
      cairo_pattern_add_color_stop_rgba(p, 1, pal::kDusk.r * 0.5, pal::kDusk.g * 0.5, pal::kDusk.b * 0.5, 0.85);
      cairo_set_source(cr, p);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(p);
      SetColour(cr, pal::kMist, 0.6);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      TextStyle t;
      t.colour = pal::kInk;
      t.outline = 1;
      t.align = Align::kLeft;
      t.italic = true;
      // The ink copy sits one pixel right and one down from the white copy drawn next. This makes
      // a drop shadow that keeps the name readable over any background.
      Text(cr, 4, 1, w - 6, h, plates[i], t);  // the shadow
      t.colour = pal::kWhite;
      Text(cr, 3, 0, w - 6, h, plates[i], t);
    });
  }

  // The large score digits shade from white to mist, and the small counter digits from silver to
  // gold.
  PixelDigits(s, img::kDigitFirst, kDigitRows, pal::kWhite, pal::kMist);
  PixelDigits(s, img::kSmallDigitFirst, kSmallDigitRows, pal::kSilver, pal::kGold);

  // The 56 name glyphs: blank, A..Z, back, end, 25 extra characters, back, end.
  for (int code = 0; code < img::kGlyphCount; ++code) {
    // The style is set before the checks, but only the letter branch at the end uses it unchanged.
    s.Paint(img::kGlyphFirst + code, [&](cairo_t* cr, double w, double h) {
      TextStyle t;
      t.family = "DejaVu Sans Mono";
      t.colour = pal::kSilver;
      t.outline = 1;
      t.size = h * 0.95;
      // Code 0 is the blank glyph, so its cell is left empty.
      if (code == 0) return;
      // The arrow's points are fixed pixel positions. Only its tip follows the height of the cell.
      // The first "back" glyph is rose and the second is mist.
      if (code == 27 || code == 54) {  // back: an arrow pointing left
        cairo_move_to(cr, 2, h / 2);
        cairo_line_to(cr, 8, 3);
        cairo_line_to(cr, 8, 6);
        cairo_line_to(cr, 14, 6);
        cairo_line_to(cr, 14, 10);
        cairo_line_to(cr, 8, 10);
        cairo_line_to(cr, 8, 13);
        cairo_close_path(cr);
        SetColour(cr, code == 27 ? pal::kRose : pal::kMist);
        cairo_fill(cr);
        return;
      }
      // The "end" glyph is a stroked rounded box with a smaller "OK" inside. It is gold for code
      // 28 and mist for 55.
      if (code == 28 || code == 55) {  // end: a small "ok" mark
        t.colour = code == 28 ? pal::kGold : pal::kMist;
        t.size = h * 0.62;
        t.family = "DejaVu Sans";
        RoundRect(cr, 0.5, 2.5, w - 1, h - 5, 2);
        SetColour(cr, t.colour);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Text(cr, 0, 2, w, h - 4, "OK", t);
        return;
      }
      std::string glyph;
      // Codes 1..26 map to letters: code 1 is 'A' and 26 is 'Z'. Codes 29..53 index kGlyphExtras
      // from zero. For example, 47 gives entry 18, "/", and 49 gives entry 20, "-". The table has
      // 25 entries, so codes above 55 would fall outside it.
      if (code <= 26) glyph = std::string(1, static_cast<char>('A' + code - 1));
      else glyph = kGlyphExtras[code - 29];
      Text(cr, 0, 0, w, h, glyph, t);
    });
  }
  // Spare small letters (10 x 12): A..Z and a few marks.
  const char* spare = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.,!?-/";
  // The `spare` string has 32 characters, so kSmallGlyphCount can be at most 32.
  for (int i = 0; i < img::kSmallGlyphCount; ++i) {
    s.Paint(img::kSmallGlyphFirst + i, [&](cairo_t* cr, double w, double h) {
      TextStyle t;
      t.family = "DejaVu Sans Mono";
      t.size = h * 1.0;
      t.outline = 0.8;
      t.colour = pal::kSilver;
      Text(cr, 0, 0, w, h, std::string(1, spare[i]), t);
    });
  }

  // Spell-card caption band: a banner that the game tints and adds.
  s.Paint(img::kSpellBand, [](cairo_t* cr, double w, double h) {
    // A white horizontal gradient that is clear at both ends and 0.7 opaque between 20% and 80% of
    // the width. The game can tint it and add it.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.2, 1, 1, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 0.8, 1, 1, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    // The band fills the middle 60% of the height. The caption sits in the same strip, 20 pixels
    // in from each side, in dark grey.
    cairo_rectangle(cr, 0, h * 0.2, w, h * 0.6);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    TextStyle t;
    t.colour = {0.2, 0.2, 0.2};
    t.serif = true;
    t.italic = true;
    Text(cr, 20, h * 0.2, w - 40, h * 0.6, "Spell Card", t);
  });
}

}  // namespace db
