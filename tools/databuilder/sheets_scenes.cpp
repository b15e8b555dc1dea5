// Full-screen pictures, title art, stage titles, spell-card backgrounds and
// the textures of the 3D stages.
#include <cmath>
#include <cstdint>
#include <string>

#include "frame/geometry.h"
#include "sheets.h"

namespace db {
namespace {

// Deterministic scatter for stars and specks.
struct Scatter {
  std::uint32_t s;
  double Next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0;
  }
};

// Scatters count stars with the seeded generator, so a given seed gives the same sky on every
// build. Each star takes three draws: x across the full width, y only down to maxY as a share of
// the height, and k, which sets the size (radius 0.4 to 1.6), a bluish-white tint and the opacity
// (0.3 to 1.0) together. Bigger stars are therefore always brighter.
void StarField(cairo_t* cr, double w, double h, int count, std::uint32_t seed, double maxY = 1) {
  Scatter r{seed};
  for (int i = 0; i < count; ++i) {
    const double x = r.Next() * w, y = r.Next() * h * maxY, k = r.Next();
    Circle(cr, x, y, 0.4 + k * 1.2);
    SetColour(cr, {0.8 + 0.2 * k, 0.85, 1.0}, 0.3 + 0.7 * k);
    cairo_fill(cr);
  }
}

// Where the moon stands, as shares of the picture's width and height.
struct MoonAt {
  // Defaults put the moon high on the right. The record background passes its own pair to move it
  // low on the left.
  double x = 0.8, y = 0.18;
};

// The moor at night: sky, moon, rolling hills and the chapel's outline.
void Moor(cairo_t* cr, double w, double h, Rgb skyTop, Rgb skyLow, double horizon, MoonAt moon = {}) {
  // The sky comes first so that stars, moon and hills paint over it. StarField gets the horizon as
  // its maxY, so stars stop at the hill line instead of speckling the ground. Seed 7 is fixed, so
  // every moor shares one star layout.
  VerticalGradient(cr, 0, 0, w, h, skyTop, skyLow);
  StarField(cr, w, h, 160, 7, horizon);
  Glow(cr, w * moon.x, h * moon.y, h * 0.18, {1.0, 0.95, 0.8}, 0.35);
  Circle(cr, w * moon.x, h * moon.y, h * 0.06);
  SetColour(cr, {1.0, 0.97, 0.88});
  cairo_fill(cr);
  // Three hill layers are painted back to front, each 0.07 h lower than the last. With horizon
  // 0.72 and h 480, the bases sit at y 345.6, 379.2 and 412.8. The later, nearer layers cover the
  // earlier ones.
  for (int layer = 0; layer < 3; ++layer) {
    const double base = h * (horizon + 0.07 * layer);
    // Each hill is a closed polygon from the bottom-left corner, through 33 sine-waved points, to
    // the bottom-right corner. This makes it fill all the way down to the bottom edge.
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= 32; ++x) {
      const double px = w * x / 32.0;
      cairo_line_to(cr, px, base + std::sin(x * 0.7 + layer * 2) * h * 0.02 - layer * 2);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // Brightness falls from 0.12 to 0.09 to 0.06 across the three layers, so nearer hills are
    // darker. The blue channel is weighted up to keep a night tint.
    const double k = 0.12 - 0.03 * layer;
    SetColour(cr, {k * 0.6, k * 0.7, k * 1.3});
    cairo_fill(cr);
  }
  // Chapel on the far hill.
  const double cx = w * 0.22, by = h * horizon;
  cairo_move_to(cr, cx - 30, by + 4);
  cairo_line_to(cr, cx - 30, by - 30);
  cairo_line_to(cr, cx - 10, by - 48);
  cairo_line_to(cr, cx - 10, by - 80);
  cairo_line_to(cr, cx - 4, by - 96);
  cairo_line_to(cr, cx + 2, by - 80);
  cairo_line_to(cr, cx + 2, by - 48);
  cairo_line_to(cr, cx + 30, by - 30);
  cairo_line_to(cr, cx + 30, by + 4);
  cairo_close_path(cr);
  SetColour(cr, {0.03, 0.03, 0.07});
  cairo_fill(cr);
  // A small warm disc inside the tower, drawn after the dark silhouette so it shows on top of it.
  Circle(cr, cx - 4, by - 60, 3);
  SetColour(cr, {1.0, 0.8, 0.4});
  cairo_fill(cr);
}

void Panel(cairo_t* cr, double x, double y, double w, double h) {
  RoundRect(cr, x, y, w, h, 8);
  SetColour(cr, {0.05, 0.05, 0.12}, 0.75);
  // fill_preserve keeps the rounded path, so the same outline can be stroked as the rim right
  // after the translucent fill.
  cairo_fill_preserve(cr);
  SetColour(cr, {0.5, 0.45, 0.7}, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void Heading(cairo_t* cr, double x, double y, double w, double h, const char* text) {
  TextStyle t;
  t.serif = true;
  t.italic = true;
  t.colour = pal::kGold;
  t.outline = 2;
  t.outlineColour = {0.2, 0.08, 0.02};
  Text(cr, x, y, w, h, text, t);
}

// A vertical-tiling background: everything repeats with the cell's height.
void SpellBackground(cairo_t* cr, double w, double h, Rgb a, Rgb b, int motif) {
  FillRect(cr, 0, 0, w, h, a);
  // Six rows of four cells. Every row starts at h·r/6, so the pattern's period matches the tile
  // height.
  const int rows = 6;
  for (int r = 0; r < rows; ++r) {
    const double y = h * r / rows;
    for (int c = 0; c < 4; ++c) {
      // Odd rows shift half a column (w/8). For example, in row 1 with c 3, x = w·3.5/4 + w/8 = w,
      // right on the edge.
      const double x = w * (c + 0.5 * (r % 2)) / 4 + w / 8;
      switch (motif) {
        case 0:
          Circle(cr, x, y + h / rows / 2, 30);
          SetColour(cr, b, 0.35);
          cairo_set_line_width(cr, 4);
          cairo_stroke(cr);
          break;
        case 1:
          Star(cr, x, y + h / rows / 2, 40, 14, 6, r * 0.3);
          SetColour(cr, b, 0.3);
          cairo_fill(cr);
          break;
        case 2:
          cairo_rectangle(cr, x - 24, y + 20, 48, 48);
          SetColour(cr, b, 0.25);
          cairo_fill(cr);
          break;
        case 3:
          Glow(cr, x, y + h / rows / 2, 50, b, 0.5);
          break;
        case 4:
          Star(cr, x, y + h / rows / 2, 36, 10, 4, M_PI / 4);
          SetColour(cr, b, 0.4);
          cairo_fill(cr);
          break;
        default:
          Circle(cr, x, y + h / rows / 2, 10 + 8 * c);
          SetColour(cr, b, 0.3);
          cairo_set_line_width(cr, 2);
          cairo_stroke(cr);
          break;
      }
    }
  }
  // Soft bands that repeat exactly with the height.
  for (int i = 0; i < 3; ++i) {
    const double y = h * i / 3;
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h / 3);
    cairo_pattern_add_color_stop_rgba(p, 0, b.r, b.g, b.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, b.r, b.g, b.b, 0.15);
    cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, y, w, h / 3);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

}  // namespace

// Paints every scene cell through s.Paint. Each lambda draws with w and h as the size it is given,
// and the loops create one cell per index offset from a first id.
void PaintScenes(Sheets& s) {
  // Title background. The letters and menu go over its darker middle.
  s.Paint(img::kTitleBackground, [](cairo_t* cr, double w, double h) {
    Moor(cr, w, h, {0.02, 0.02, 0.08}, {0.2, 0.12, 0.3}, 0.72);
    // A radial darkening centred a little up and left of the middle: 0.45 alpha at radius 20,
    // fading to none at radius 300. cairo_paint spreads it over the whole cell.
    cairo_pattern_t* p = cairo_pattern_create_radial(w * 0.45, h * 0.45, 20, w * 0.45, h * 0.45, 300);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  });
  // Play screen. The playfield is left black and open; the HUD labels sit
  // left of the numbers at x 470.
  s.Paint(img::kPlayScreen, [](cairo_t* cr, double w, double h) {
    // Order matters here. The gradient and stars go first, then the frame, then the black field is
    // filled over them. This keeps the playfield plain black, free of stars.
    VerticalGradient(cr, 0, 0, w, h, {0.1, 0.06, 0.2}, {0.04, 0.04, 0.12});
    StarField(cr, w, h, 90, 11);
    RoundRect(cr, 14, 9, 372, 462, 6);
    SetColour(cr, {0.55, 0.45, 0.75});
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    FillRect(cr, kFieldScreenX, kFieldScreenY, kFieldWidth, kFieldHeight, {0, 0, 0});
    Panel(cr, 390, 30, 240, 200);
    // Labels and their y positions are paired by index. Colour also follows the index: entries 0
    // and 1 are silver, 2 and 3 rose, and the rest mist.
    const char* labels[7] = {"HiScore", "Score", "Player", "Bomb", "Power", "Graze", "Point"};
    const int ys[7] = {60, 40, 100, 120, 160, 180, 200};
    for (int i = 0; i < 7; ++i) {
      TextStyle t;
      t.colour = i < 2 ? pal::kSilver : (i < 4 ? pal::kRose : pal::kMist);
      t.outline = 1;
      t.align = Align::kLeft;
      t.italic = true;
      Text(cr, 398, ys[i], 70, 16, labels[i], t);
    }
    Heading(cr, 400, 330, 230, 60, "Quellmoor");
    TextStyle t;
    t.colour = pal::kMist;
    t.italic = true;
    t.bold = false;
    Text(cr, 400, 390, 230, 18, "~The phantom called Vessa Brindlemoor~", t);
  });
  // Replay list and play records. Their texts run from x 80 to the right
  // edge and from the heading at y 20 to the help line's shadow at 466, so
  // the moon rises low at the left, beside the chapel, where no row reaches,
  // and the panel's rim runs round the texts in the screen's margin.
  s.Paint(img::kRecordBackground, [](cairo_t* cr, double w, double h) {
    // Horizon 0.9 leaves only a thin strip of hills. The moon at (0.095, 0.82) sits just above it,
    // left of the chapel at 0.22 w.
    Moor(cr, w, h, {0.02, 0.05, 0.1}, {0.1, 0.15, 0.25}, 0.9, {0.095, 0.82});
    // The panel is inset 8 px at the sides and 6 px top and bottom, so its rim follows the
    // screen's margin.
    Panel(cr, 8, 6, w - 16, h - 12);
  });
  // Result.
  s.Paint(img::kResultBackground, [](cairo_t* cr, double w, double h) {
    Moor(cr, w, h, {0.1, 0.03, 0.1}, {0.3, 0.1, 0.2}, 0.85);
    Panel(cr, 80, 30, 270, 250);
  });
  // Ending, dawn over the moor.
  s.Paint(img::kEndingBackground, [](cairo_t* cr, double w, double h) {
    VerticalGradient(cr, 0, 0, w, h, {0.2, 0.25, 0.5}, {1.0, 0.75, 0.55});
    Glow(cr, w * 0.5, h * 0.75, h * 0.4, {1.0, 0.85, 0.5}, 0.7);
    // Dawn hills use bases at 0.78, 0.84 and 0.90 of the height and a fixed 8 px sine swing. The
    // colour channels drop with each layer, so nearer hills are darker.
    for (int layer = 0; layer < 3; ++layer) {
      cairo_move_to(cr, 0, h);
      for (int x = 0; x <= 32; ++x)
        cairo_line_to(cr, w * x / 32.0, h * (0.78 + 0.06 * layer) + std::sin(x * 0.6 + layer) * 8);
      cairo_line_to(cr, w, h);
      cairo_close_path(cr);
      SetColour(cr, {0.15 - 0.04 * layer, 0.12 - 0.03 * layer, 0.2 - 0.05 * layer});
      cairo_fill(cr);
    }
  });

  // Title letters 11..15 spell "Quellmoor" across five cells, and the
  // subtitle 16: both added onto the title, so their ground is black.
  for (int i = 0; i < 5; ++i) {
    // Each cell shifts the drawing left by i cell widths and lays out the word across five widths.
    // Cell i therefore shows only the i-th fifth, and the five cells join into the whole word.
    s.Paint(img::kTitleLetterFirst + i, [&](cairo_t* cr, double w, double h) {
      FillRect(cr, 0, 0, w, h, {0, 0, 0});
      cairo_translate(cr, -w * i, 0);
      TextStyle t;
      t.serif = true;
      t.italic = true;
      t.colour = {0.95, 0.85, 1.0};
      t.outline = 3;
      t.outlineColour = {0.35, 0.2, 0.55};
      Text(cr, 0, 0, w * 5, h, "Quellmoor", t);
    });
  }
  s.Paint(img::kSubtitle, [](cairo_t* cr, double w, double h) {
    FillRect(cr, 0, 0, w, h, {0, 0, 0});
    TextStyle t;
    t.serif = true;
    t.italic = true;
    t.bold = false;
    t.colour = {0.75, 0.7, 0.95};
    Text(cr, 0, 0, w, h, "~The phantom called Vessa Brindlemoor~", t);
  });

  // Stage titles: pictures 50..52 (240 x 180), vertical bands 53..55 and
  // captions 56..58.
  const char* stageNames[3] = {"Stage 1", "Stage 2", "Stage 3"};
  const char* stageCaptions[3] = {"Night flight over the moor", "The sleepless library",
                                  "Chapel of the Brindlemoors"};
  const Rgb stageColour[3] = {{0.4, 0.8, 0.5}, {0.5, 0.6, 1.0}, {0.9, 0.5, 0.8}};
  for (int i = 0; i < 3; ++i) {
    // The outline is the stage colour scaled to 30%, a dark shade of the same hue. The rule under
    // the name sits at 0.72 h, 20 px in from each side.
    s.Paint(img::kStageTitleFirst + i, [&](cairo_t* cr, double w, double h) {
      Glow(cr, w / 2, h / 2, w * 0.5, stageColour[i], 0.35);
      TextStyle t;
      t.serif = true;
      t.italic = true;
      t.colour = pal::kWhite;
      t.outline = 3;
      t.outlineColour = {stageColour[i].r * 0.3, stageColour[i].g * 0.3, stageColour[i].b * 0.3};
      Text(cr, 10, h * 0.2, w - 20, h * 0.45, stageNames[i], t);
      cairo_move_to(cr, 20, h * 0.72);
      cairo_line_to(cr, w - 20, h * 0.72);
      SetColour(cr, stageColour[i], 0.8);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    });
    s.Paint(img::kStageBandFirst + i, [&](cairo_t* cr, double w, double h) {
      // A horizontal gradient, clear at both sides and 0.6 opaque in the centre. Eight sparkles
      // are then spaced evenly down the middle at heights (k + 0.5)/8 of h.
      cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
      const Rgb c = stageColour[i];
      cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
      cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, 0.6);
      cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
      cairo_set_source(cr, p);
      cairo_paint(cr);
      cairo_pattern_destroy(p);
      for (int k = 0; k < 8; ++k) {
        Star(cr, w / 2, h * (k + 0.5) / 8, 10, 3, 4);
        SetColour(cr, pal::kWhite, 0.8);
        cairo_fill(cr);
      }
    });
    s.Paint(img::kStageCaptionFirst + i, [&](cairo_t* cr, double w, double h) {
      TextStyle t;
      t.italic = true;
      t.colour = pal::kSilver;
      t.outline = 1.5;
      Text(cr, 0, 0, w, h, stageCaptions[i], t);
    });
  }
  // Ending closing picture.
  s.Paint(img::kEndingPicture, [](cairo_t* cr, double w, double h) {
    FillRect(cr, 0, 0, w, h, {0, 0, 0});
    // The cell ends at the screen's right edge: the words keep a margin.
    Heading(cr, 20, 0, w - 40, h * 0.7, "Thank you for playing");
    TextStyle t;
    t.colour = pal::kMist;
    t.italic = true;
    Text(cr, 0, h * 0.65, w, h * 0.3, "Quellmoor", t);
  });
  // Spell-card caption pictures: drawn additively and tiled every 256 px.
  const char* captionWords[3] = {"Spell Card Attack", "Sister's Spell", "Spell of the Moor"};
  for (int i = 0; i < 3; ++i) {
    s.Paint(img::kSpellCaptionFirst + i, [&](cairo_t* cr, double w, double h) {
      // Black ground, since the picture is added. The two grey rules at y 4 and h − 6 frame the
      // words top and bottom.
      FillRect(cr, 0, 0, w, h, {0, 0, 0});
      TextStyle t;
      t.serif = true;
      t.italic = true;
      t.colour = {0.8, 0.8, 0.8};
      Text(cr, 8, h * 0.15, w - 16, h * 0.7, captionWords[i], t);
      FillRect(cr, 0, 4, w, 2, {0.6, 0.6, 0.6});
      FillRect(cr, 0, h - 6, w, 2, {0.6, 0.6, 0.6});
    });
  }
  // Boss auras (450 x 450), drawn additively and turned.
  const Rgb auraColour[6] = {{0.5, 0.3, 1.0}, {1.0, 0.3, 0.5}, {0.3, 0.7, 1.0},
                             {0.4, 1.0, 0.5}, {1.0, 0.7, 0.3}, {0.9, 0.9, 1.0}};
  for (int i = 0; i < 6; ++i) {
    s.Paint(img::kAuraFirst + i, [&](cairo_t* cr, double w, double h) {
      // Three star outlines are nested inside the glow. Their first two size arguments grow by
      // 0.08 w per ring, their point count by 4 (12, 16, 20), and their turn by 0.2 per ring.
      Glow(cr, w / 2, h / 2, w * 0.45, auraColour[i], 0.5);
      for (int r = 0; r < 3; ++r) {
        Star(cr, w / 2, h / 2, w * (0.25 + 0.08 * r), w * (0.18 + 0.08 * r), 12 + 4 * r,
             r * 0.2);
        SetColour(cr, auraColour[i], 0.6);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
      }
      // The outer ring at 0.46 w lies just past the glow's 0.45 w radius.
      Circle(cr, w / 2, h / 2, w * 0.46);
      SetColour(cr, auraColour[i], 0.5);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    });
  }
  // Spell-card backgrounds 577..582, tiling vertically.
  const Rgb bgA[6] = {{0.05, 0.15, 0.1}, {0.2, 0.1, 0.02}, {0.02, 0.08, 0.2},
                      {0.18, 0.02, 0.1}, {0.1, 0.02, 0.18}, {0.02, 0.02, 0.05}};
  const Rgb bgB[6] = {{0.4, 1.0, 0.6}, {1.0, 0.7, 0.2}, {0.3, 0.7, 1.0},
                      {1.0, 0.3, 0.6}, {0.8, 0.4, 1.0}, {0.9, 0.9, 1.0}};
  // Index i chooses both colours and the motif number. Background 5 therefore falls to
  // SpellBackground's default rings.
  for (int i = 0; i < 6; ++i)
    s.Paint(img::kSpellBackgroundFirst + i, [&](cairo_t* cr, double w, double h) {
      SpellBackground(cr, w, h, bgA[i], bgB[i], i);
    });
  // Overlays: 583 pulsing (additive), 584/585 turning (drawn with alpha),
  // 586 the frame, multiplied: white wherever it must not darken.
  s.Paint(img::kSpellOverlayFirst, [](cairo_t* cr, double w, double h) {
    // Black ground, so that only the glow adds light when the overlay is drawn additively.
    FillRect(cr, 0, 0, w, h, {0, 0, 0});
    Glow(cr, w / 2, h / 2, h * 0.5, {1.0, 0.6, 0.3}, 0.6);
  });
  for (int i = 0; i < 2; ++i)
    s.Paint(img::kSpellOverlayFirst + 1 + i, [&](cairo_t* cr, double w, double h) {
      for (int r = 0; r < 4; ++r) {
        Star(cr, w / 2, h / 2, w * (0.15 + 0.1 * r), w * (0.1 + 0.1 * r), 8 + 4 * r, r * 0.3);
        // Overlay 584 gets violet rings and 585 red ones. Each is four nested star outlines,
        // growing 0.1 w per ring.
        SetColour(cr, i == 0 ? Rgb{0.8, 0.5, 1.0} : Rgb{1.0, 0.4, 0.4}, 0.5);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
      }
    });
  s.Paint(img::kSpellOverlayFirst + 3, [](cairo_t* cr, double w, double h) {
    // Inside 0.3 h the multiplier is white, so the centre keeps its brightness. It shades to a dim
    // violet at 0.7 h, which darkens the edges.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, h * 0.3, w / 2, h / 2, h * 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.35, 0.3, 0.45);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  });
}

cairo_surface_t* MakeCaution() {
  // The caller receives the surface with its reference. cairo_destroy only drops the drawing
  // context, so the caller must destroy the surface itself.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kScreenWidth, kScreenHeight);
  cairo_t* cr = cairo_create(surface);
  FillRect(cr, 0, 0, kScreenWidth, kScreenHeight, {0, 0, 0});
  Heading(cr, 0, 120, kScreenWidth, 60, "Quellmoor");
  TextStyle t;
  t.colour = pal::kSilver;
  t.bold = false;
  Text(cr, 60, 220, 520, 26, "This game flashes bright lights and moving patterns.", t);
  Text(cr, 60, 256, 520, 26, "Play in a lit room and rest if you feel unwell.", t);
  // The font family is set only now, so the two English lines above use the default face. The last
  // line uses the listed fonts in order.
  t.family = "IPAGothic, IPAPGothic, Droid Sans Fallback";
  Text(cr, 60, 310, 520, 24,
       "\u660e\u308b\u3044\u90e8\u5c4b\u3067\u3001\u753b\u9762\u304b\u3089\u96e2\u308c\u3066"
       "\u30d7\u30ec\u30a4\u3057\u3066\u304f\u3060\u3055\u3044\u3002",
       t);
  cairo_destroy(cr);
  return surface;
}

// Billboard atlas: a 4 x 4 grid of 32 x 32 sparkles on black (it is added).
cairo_surface_t* MakeParticles() {
  // RGB24 stores no alpha. The black ground is what lets the sparkles add onto the scene with no
  // visible box.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 128, 128);
  cairo_t* cr = cairo_create(surface);
  FillRect(cr, 0, 0, 128, 128, {0, 0, 0});
  for (int i = 0; i < 16; ++i) {
    // Cell i lies at column i % 4 and row i / 4, drawn around its centre. For example, i = 5 gives
    // (48, 48).
    const double x = (i % 4) * 32 + 16, y = (i / 4) * 32 + 16;
    // Sparkle 1 gets its own pink tint. The others cycle through pal::kHue by i % 6, so, for
    // example, 2 and 8 match.
    Glow(cr, x, y, 14, i == 1 ? Rgb{1.0, 0.8, 0.9} : pal::kHue[i % 6], 0.9);
    Star(cr, x, y, 14, 2, 4, i * 0.2);
    SetColour(cr, {1, 1, 1}, 0.8);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return surface;
}

// Backdrop of the flower field: a dusk sky over a horizon of blossoms.
cairo_surface_t* MakeFlowerBack() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 384, 512);
  cairo_t* cr = cairo_create(surface);
  VerticalGradient(cr, 0, 0, 384, 512, {0.25, 0.15, 0.35}, {0.75, 0.5, 0.65});
  // Stars keep to the top 40% (y below 204.8), above the blossoms, which start at y 330.
  StarField(cr, 384, 512, 60, 5, 0.4);
  // A separate seed 3 gives the blossoms their own sequence, independent of the stars' seed 5.
  Scatter r{3};
  for (int i = 0; i < 220; ++i) {
    const double x = r.Next() * 384, y = 330 + r.Next() * 182;
    // Radius grows with depth, so lower blossoms look nearer: 2 px at y 330, and at y 512 it is 2
    // + 182/25 = 9.28 px.
    Circle(cr, x, y, 2 + (y - 330) / 25);
    SetColour(cr, {0.9, 0.5 + 0.3 * r.Next(), 0.8}, 0.7);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return surface;
}

// Multiplied over the backdrop: white leaves it alone, the moon shape darkens
// to a rose shade around a pale centre.
cairo_surface_t* MakeFlowerBack2() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
  cairo_t* cr = cairo_create(surface);
  FillRect(cr, 0, 0, 128, 128, {1, 1, 1});
  // The gradient runs from radius 10 to 64. It is pale near the centre, rose at 10 + 0.6·54 = 42.4
  // px, and back to white at the rim, so the square's corners multiply as white.
  cairo_pattern_t* p = cairo_pattern_create_radial(64, 64, 10, 64, 64, 64);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.95, 0.9);
  cairo_pattern_add_color_stop_rgb(p, 0.6, 0.7, 0.45, 0.6);
  cairo_pattern_add_color_stop_rgb(p, 1, 1, 1, 1);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  return surface;
}

// Textures of the 3D stage models, each tiling in both directions.
cairo_surface_t* MakeTexture(const std::string& name) {
  const int n = 128;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n);
  cairo_t* cr = cairo_create(surface);
  // The seed comes from the name's length, so names of equal length share a sequence. For example,
  // "grass", "stone" and "books" all get 5·977 = 4885.
  Scatter r{static_cast<std::uint32_t>(name.size() * 977)};
  if (name == "grass") {
    FillRect(cr, 0, 0, n, n, {0.12, 0.28, 0.15});
    for (int i = 0; i < 300; ++i) {
      const double x = r.Next() * n, y = r.Next() * n;
      FillRect(cr, x, y, 1.5, 4, {0.2 + 0.2 * r.Next(), 0.45 + 0.2 * r.Next(), 0.2});
    }
  } else if (name == "flowers") {
    FillRect(cr, 0, 0, n, n, {0.2, 0.35, 0.2});
    for (int i = 0; i < 90; ++i) {
      const double x = r.Next() * n, y = r.Next() * n;
      Circle(cr, x, y, 2 + 2 * r.Next());
      SetColour(cr, {0.95, 0.5 + 0.4 * r.Next(), 0.75});
      cairo_fill(cr);
    }
  } else if (name == "stone") {
    FillRect(cr, 0, 0, n, n, {0.35, 0.33, 0.38});
    for (int row = 0; row < 4; ++row)
      for (int c = 0; c < 3; ++c) {
        // Bricks are 64 × 32, and odd rows are offset by 32. In row 0, x runs −32, 32, 96: the
        // parts cut off at the left and right edges add up to one brick, so the texture wraps
        // sideways.
        const double x = c * n / 2.0 + (row % 2) * n / 4.0 - n / 4.0, y = row * n / 4.0;
        cairo_rectangle(cr, x + 1, y + 1, n / 2.0 - 2, n / 4.0 - 2);
        SetColour(cr, {0.42 + 0.08 * r.Next(), 0.4, 0.46});
        cairo_fill(cr);
      }
  } else if (name == "wood") {
    FillRect(cr, 0, 0, n, n, {0.35, 0.22, 0.12});
    for (int i = 0; i < 8; ++i) FillRect(cr, 0, i * n / 8.0, n, 1.5, {0.2, 0.12, 0.06});
  } else if (name == "books") {
    FillRect(cr, 0, 0, n, n, {0.2, 0.12, 0.08});
    for (int shelf = 0; shelf < 4; ++shelf) {
      double x = 0;
      // Books of width 5 to 11 px are laid until the row is full. The last one is clipped with
      // std::min so it ends at the edge. x still advances by the full width, which ends the loop.
      while (x < n) {
        const double bw = 5 + 6 * r.Next();
        const double bw2 = std::min(bw, n - x);
        FillRect(cr, x, shelf * 32 + 4, bw2 - 1, 26,
                 {0.3 + 0.5 * r.Next(), 0.15 + 0.3 * r.Next(), 0.15 + 0.4 * r.Next()});
        x += bw;
      }
      // Each shelf is 32 px tall: books from +4 to +30, then a 2 px board. Four shelves fill
      // exactly 128 px.
      FillRect(cr, 0, shelf * 32 + 30, n, 2, {0.1, 0.06, 0.03});
    }
  } else if (name == "window") {
    FillRect(cr, 0, 0, n, n, {0.3, 0.28, 0.34});
    // The rounded pane is filled through the stained gradient, and the two bars drawn after it
    // form the cross at x 63 and y 60.
    RoundRect(cr, 24, 10, 80, 110, 36);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 10, 0, 120);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.6, 0.3, 0.8);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.9, 0.5, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.3, 0.5, 0.9);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    FillRect(cr, 63, 10, 2, 110, {0.1, 0.1, 0.1});
    FillRect(cr, 24, 60, 80, 2, {0.1, 0.1, 0.1});
  } else {  // "marble"
    FillRect(cr, 0, 0, n, n, {0.82, 0.8, 0.85});
    FillRect(cr, 0, 0, n / 2.0, n / 2.0, {0.25, 0.22, 0.3});
    FillRect(cr, n / 2.0, n / 2.0, n / 2.0, n / 2.0, {0.25, 0.22, 0.3});
  }
  cairo_destroy(cr);
  return surface;
}

}  // namespace db
