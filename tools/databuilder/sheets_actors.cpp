// The characters: player ships, stage enemies, bosses and their portraits.
#include <algorithm>
#include <cmath>

#include "sheets.h"

namespace db {
namespace {

const Rgb kKestraHair{0.85, 0.3, 0.2}, kKestraDress{0.75, 0.2, 0.3};
const Rgb kSabelHair{0.2, 0.25, 0.45}, kSabelDress{0.25, 0.45, 0.85};

// A fairy-like enemy facing right.
void Fairy(cairo_t* cr, double w, double h, Rgb dress, double flap) {
  Figure(cr, w, h, {0.95, 0.85, 0.5}, dress, flap, true);
}

// A flying book with pages as wings, facing right.
void Book(cairo_t* cr, double w, double h, Rgb cover, double open) {
  const double cx = w / 2, cy = h / 2;
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, cx, cy + h * 0.2);
    cairo_line_to(cr, cx + side * w * 0.42, cy + h * 0.2 - h * 0.35 * open);
    cairo_line_to(cr, cx + side * w * 0.42, cy - h * 0.25 - h * 0.1 * open);
    cairo_line_to(cr, cx, cy - h * 0.2);
    cairo_close_path(cr);
    SetColour(cr, side < 0 ? cover : Rgb{0.95, 0.92, 0.8});
    cairo_fill_preserve(cr);
    SetColour(cr, pal::kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
  Circle(cr, cx + w * 0.22, cy - h * 0.05, w * 0.05);
  SetColour(cr, {0.9, 0.1, 0.1});
  cairo_fill(cr);
}

// A bird in profile facing right.
void Bird(cairo_t* cr, double w, double h, double flap) {
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  cairo_scale(cr, w / 32, h / 32);
  cairo_move_to(cr, -12, 2);
  cairo_curve_to(cr, -6, -4, 6, -4, 12, 0);
  cairo_line_to(cr, 15, 1);
  cairo_line_to(cr, 11, 3);
  cairo_curve_to(cr, 5, 7, -6, 7, -12, 2);
  SetColour(cr, {0.25, 0.2, 0.3});
  cairo_fill(cr);
  cairo_move_to(cr, -2, 0);
  cairo_line_to(cr, 4, -14 * flap);
  cairo_line_to(cr, 6, 0);
  SetColour(cr, {0.4, 0.35, 0.5});
  cairo_fill(cr);
  Circle(cr, 9, -1, 1.2);
  SetColour(cr, {1, 0.9, 0.2});
  cairo_fill(cr);
  cairo_restore(cr);
}

// A wisp ghost with a tail to the left, facing right.
void Ghost(cairo_t* cr, double w, double h, Rgb c, double sway) {
  Glow(cr, w * 0.55, h / 2, w * 0.45, c, 0.6);
  Circle(cr, w * 0.6, h * 0.45, w * 0.28);
  cairo_move_to(cr, w * 0.35, h * 0.45);
  cairo_curve_to(cr, w * 0.2, h * (0.6 + sway), w * 0.1, h * 0.5, 1, h * (0.7 - sway));
  cairo_line_to(cr, w * 0.6, h * 0.72);
  SetColour(cr, {0.9, 0.95, 1.0}, 0.85);
  cairo_fill(cr);
  Circle(cr, w * 0.7, h * 0.42, 1.5);
  SetColour(cr, pal::kInk);
  cairo_fill(cr);
}

// A stone gargoyle spreading its wings.
void Gargoyle(cairo_t* cr, double w, double h, double flap) {
  const Rgb stone{0.45, 0.45, 0.52}, dark{0.2, 0.2, 0.26};
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, w / 2, h * 0.45);
    cairo_curve_to(cr, w / 2 + side * w * 0.2, h * (0.05 + flap * 0.15), w / 2 + side * w * 0.45,
                   h * (0.1 + flap * 0.2), w / 2 + side * w * 0.48, h * 0.55);
    for (int k = 0; k < 3; ++k)
      cairo_line_to(cr, w / 2 + side * w * (0.4 - 0.1 * k), h * (0.45 + 0.08 * (k % 2)));
    cairo_close_path(cr);
    SetColour(cr, dark);
    cairo_fill(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, w / 2, h * 0.55);
  cairo_scale(cr, 0.6, 1);
  Circle(cr, 0, 0, h * 0.3);
  cairo_restore(cr);
  SetColour(cr, stone);
  cairo_fill(cr);
  Circle(cr, w / 2, h * 0.28, h * 0.13);
  SetColour(cr, stone);
  cairo_fill(cr);
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, w / 2 + side * h * 0.06, h * 0.2);
    cairo_line_to(cr, w / 2 + side * h * 0.12, h * 0.08);
    cairo_line_to(cr, w / 2 + side * h * 0.1, h * 0.22);
    SetColour(cr, dark);
    cairo_fill(cr);
    Circle(cr, w / 2 + side * h * 0.05, h * 0.27, h * 0.022);
    SetColour(cr, {1.0, 0.3, 0.2});
    cairo_fill(cr);
  }
}

// A large sorcerer figure for the final boss, robed with a hood.
void Robed(cairo_t* cr, double w, double h, double glow) {
  Glow(cr, w / 2, h / 2, std::min(w, h) * 0.5, {0.6, 0.2, 0.8}, 0.4 + 0.3 * glow);
  cairo_move_to(cr, w / 2, h * 0.08);
  cairo_curve_to(cr, w * 0.75, h * 0.1, w * 0.8, h * 0.6, w * 0.85, h * 0.95);
  cairo_line_to(cr, w * 0.15, h * 0.95);
  cairo_curve_to(cr, w * 0.2, h * 0.6, w * 0.25, h * 0.1, w / 2, h * 0.08);
  SetColour(cr, {0.18, 0.1, 0.28});
  cairo_fill_preserve(cr);
  SetColour(cr, {0.6, 0.45, 0.8});
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, w / 2, h * 0.28);
  cairo_scale(cr, 1, 1.2);
  Circle(cr, 0, 0, w * 0.12);
  cairo_restore(cr);
  SetColour(cr, pal::kInk);
  cairo_fill(cr);
  for (int side = -1; side <= 1; side += 2) {
    Circle(cr, w / 2 + side * w * 0.045, h * 0.28, w * 0.02);
    SetColour(cr, {1.0, 0.8, 0.3});
    cairo_fill(cr);
  }
}

// The figure of a bust portrait, fitted to the box.
void PortraitFigure(cairo_t* cr, double w, double h, Rgb hair, Rgb dress) {
  cairo_save(cr);
  cairo_translate(cr, w * 0.05, h * 0.02);
  Figure(cr, w * 0.9, h * 1.05, hair, dress, 0.3, false);
  cairo_restore(cr);
}

// Where a large portrait's name sits and where its figure starts to fade
// out, as shares of its height. A picture whose cell runs past the play
// field's bottom edge ends above it, and its name stays clear of what the
// game draws across it.
struct PortraitLayout {
  double nameTop, fadeTop;
};
// Character pictures: busts that leave the ship's usual ground at the foot of
// the field clear, named above the bomb caption's band.
constexpr PortraitLayout kBust{0.47, 0.58};
// Boss cut-ins rise from y 120 to 75 while the spell card's banner crosses
// them at y 240 to 352: the name sits below the banner, above the field's
// edge.
constexpr PortraitLayout kCutIn{0.78, 0.84};

void FadeFoot(cairo_t* cr, double h, const PortraitLayout& at) {
  const double bottom = std::min(1.0, at.fadeTop + 0.2);
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, h * at.fadeTop, 0, h * bottom);
  cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
  cairo_pop_group_to_source(cr);
  cairo_mask(cr, fade);
  cairo_pattern_destroy(fade);
}

// A portrait's name, written across the figure above the fade.
void PortraitName(cairo_t* cr, double w, double h, const PortraitLayout& at, const char* name,
                  Rgb colour, Rgb rim, double outline) {
  TextStyle t;
  t.serif = true;
  t.italic = true;
  t.colour = colour;
  t.outline = outline;
  t.outlineColour = rim;
  t.size = h * 0.12 * 0.78;  // the same letters whatever the outline
  Text(cr, 0, h * at.nameTop, w, h * 0.12, name, t);
}

// A bust portrait for cut-ins, results and bomb pictures. Framed (laid out
// as given): over a soft glow that ends inside the box, so its edges never
// show against what lies around it, fading out at its foot, and named.
void Portrait(cairo_t* cr, double w, double h, Rgb hair, Rgb dress, const char* name,
              const PortraitLayout* framed) {
  if (!framed) {
    PortraitFigure(cr, w, h, hair, dress);
    return;
  }
  cairo_push_group(cr);
  cairo_save(cr);
  cairo_translate(cr, w / 2, h * 0.45);
  cairo_scale(cr, w * 0.5, h * 0.42);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 0, dress.r, dress.g, dress.b, 0.45);
  cairo_pattern_add_color_stop_rgba(p, 0.5, dress.r, dress.g, dress.b, 0.25);
  cairo_pattern_add_color_stop_rgba(p, 1, dress.r, dress.g, dress.b, 0.0);
  cairo_set_source(cr, p);
  Circle(cr, 0, 0, 1);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
  PortraitFigure(cr, w, h, hair, dress);
  FadeFoot(cr, h, *framed);
  const Rgb rim{dress.r * 0.3, dress.g * 0.3, dress.b * 0.3};
  if (name) PortraitName(cr, w, h, *framed, name, pal::kWhite, rim, 2);
}

// The dark underlay of a character picture: its figure's outline, a little
// wider, faded at the foot the same way, and its name's. Drawn with alpha
// under the portrait that is then added, it keeps the added figure in its own
// colours instead of lifting whatever lies beneath it to white.
void PortraitShadow(cairo_t* cr, double w, double h, const char* name) {
  cairo_push_group(cr);
  PortraitFigure(cr, w, h, pal::kInk, pal::kInk);
  cairo_pattern_t* figure = cairo_pop_group(cr);
  cairo_push_group(cr);
  cairo_push_group(cr);
  SetColour(cr, pal::kInk);
  for (int dy = -3; dy <= 3; dy += 3)
    for (int dx = -3; dx <= 3; dx += 3) {
      cairo_save(cr);
      cairo_translate(cr, dx, dy);
      cairo_mask(cr, figure);
      cairo_restore(cr);
    }
  cairo_pattern_t* wide = cairo_pop_group(cr);
  cairo_set_source(cr, wide);
  cairo_paint_with_alpha(cr, 0.85);
  cairo_pattern_destroy(wide);
  FadeFoot(cr, h, kBust);
  cairo_pattern_destroy(figure);
  PortraitName(cr, w, h, kBust, name, pal::kInk, pal::kInk, 4);
}

// The soft dark band of a bomb picture on which the bomb's caption runs.
// The caption is written at the field's y 426 to 446 while the picture lies at
// y 130, and it slides over cell x 70 to 374 as the two drift apart.
void CaptionBand(cairo_t* cr) {
  const double top = 426 - 130, bottom = 446 - 130, feather = 8;
  cairo_pattern_t* across = cairo_pattern_create_linear(20, 0, 440, 0);
  cairo_pattern_add_color_stop_rgba(across, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(across, 0.1, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(across, 0.9, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(across, 1, 0, 0, 0, 0);
  cairo_pattern_t* down = cairo_pattern_create_linear(0, top - feather, 0, bottom + feather);
  const double edge = feather / (bottom - top + 2 * feather);
  cairo_pattern_add_color_stop_rgba(down, 0, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0);
  cairo_pattern_add_color_stop_rgba(down, edge, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0.92);
  cairo_pattern_add_color_stop_rgba(down, 1 - edge, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0.92);
  cairo_pattern_add_color_stop_rgba(down, 1, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0);
  cairo_set_source(cr, down);
  cairo_mask(cr, across);
  cairo_pattern_destroy(down);
  cairo_pattern_destroy(across);
}

}  // namespace

void PaintActors(Sheets& s) {
  // Player ship frames: rows 0..2 Kestra, 3..5 Sabel; columns lean left,
  // upright, lean right; three frames of a flicker.
  for (int row = 0; row < 6; ++row) {
    const bool sabel = row >= 3;
    const int f = row % 3;
    for (int col = 0; col < 3; ++col) {
      s.Paint(img::kShipFirst + row * 3 + col, [&](cairo_t* cr, double w, double h) {
        // A broom with its rider, seen from behind and above, leaning.
        cairo_translate(cr, w / 2, h / 2);
        cairo_rotate(cr, (col - 1) * 0.25);
        cairo_translate(cr, -w / 2, -h / 2);
        Glow(cr, w / 2, h * 0.8, 8 + 2 * f, sabel ? Rgb{0.4, 0.6, 1} : Rgb{1, 0.6, 0.3}, 0.8);
        FillRect(cr, w / 2 - 1.5, h * 0.25, 3, h * 0.6, {0.55, 0.4, 0.25});
        Figure(cr, w * 0.75 + 0.01, h * 0.75, sabel ? kSabelHair : kKestraHair,
               sabel ? kSabelDress : kKestraDress, 0, false);
      });
    }
  }
  // Small enemies 262..277: four fairies of four colours, four wing frames.
  const Rgb fairyDress[4] = {{0.3, 0.5, 1.0}, {1.0, 0.4, 0.4}, {0.4, 0.9, 0.5}, {0.9, 0.8, 0.3}};
  for (int i = 0; i < 16; ++i) {
    s.Paint(img::kSmallEnemyFirst + i, [&](cairo_t* cr, double w, double h) {
      Fairy(cr, w, h, fairyDress[i / 4], std::sin(i % 4 * M_PI / 2));
    });
  }
  // Archers 278..281 (48 x 48) with a bow held forward.
  for (int i = 0; i < 4; ++i) {
    s.Paint(img::kArcherFirst + i, [&](cairo_t* cr, double w, double h) {
      Fairy(cr, w, h, {0.5, 0.35, 0.2}, std::sin(i * M_PI / 2));
      cairo_arc(cr, w * 0.6, h * 0.45, h * 0.22, -M_PI / 2.5, M_PI / 2.5);
      SetColour(cr, {0.9, 0.7, 0.3});
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    });
  }
  // Flower enemies: bodies 282..283 (32 x 48), petals W47/W48, and the left
  // halves B47/B48 of their bursting blossoms (mirrored for the right half).
  for (int i = 0; i < 2; ++i) {
    s.Paint(img::kFlowerFirst + i, [&](cairo_t* cr, double w, double h) {
      FillRect(cr, w / 2 - 1.5, h * 0.45, 3, h * 0.55, {0.2, 0.6, 0.25});
      for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3 + i * 0.3;
        Circle(cr, w / 2 + std::cos(a) * 7, h * 0.3 + std::sin(a) * 7, 5);
        SetColour(cr, i == 0 ? Rgb{1.0, 0.5, 0.7} : Rgb{0.8, 0.5, 1.0});
        cairo_fill(cr);
      }
      Circle(cr, w / 2, h * 0.3, 4);
      SetColour(cr, {1, 0.9, 0.3});
      cairo_fill(cr);
    });
    s.Paint(img::kFlowerSmallFirst + i, [&](cairo_t* cr, double w, double h) {  // a petal wing
      cairo_save(cr);
      cairo_translate(cr, w / 2, h / 2);
      cairo_scale(cr, 1, 0.45);
      Circle(cr, 0, 0, w * 0.45);
      cairo_restore(cr);
      SetColour(cr, i == 0 ? Rgb{1.0, 0.6, 0.8} : Rgb{0.85, 0.6, 1.0});
      cairo_fill(cr);
    });
    s.Paint(img::kFlowerLargeFirst + i, [&](cairo_t* cr, double w, double h) {  // left half blossom
      for (int k = 0; k < 5; ++k) {
        const double a = M_PI / 2 + k * M_PI / 4;
        Circle(cr, w + std::cos(a) * w * 0.5, h / 2 + std::sin(a) * h * 0.35, w * 0.22);
        SetColour(cr, i == 0 ? Rgb{1.0, 0.5, 0.7} : Rgb{0.8, 0.5, 1.0}, 0.85);
        cairo_fill(cr);
      }
    });
  }
  // Item-carrying fairies 288..299: three kinds, four frames, with a satchel.
  const Rgb carrier[3] = {{0.9, 0.3, 0.6}, {0.3, 0.8, 0.9}, {0.95, 0.6, 0.2}};
  for (int i = 0; i < 12; ++i) {
    s.Paint(img::kCarrierFirst + i, [&](cairo_t* cr, double w, double h) {
      Fairy(cr, w, h, carrier[i / 4], std::sin(i % 4 * M_PI / 2));
      RoundRect(cr, w * 0.55, h * 0.5, w * 0.2, h * 0.18, 2);
      SetColour(cr, {0.95, 0.9, 0.6});
      cairo_fill(cr);
    });
  }
  // Book enemies 300..305 and birds 306..309, ghosts 310..313.
  for (int i = 0; i < 6; ++i)
    s.Paint(img::kBookFirst + i, [&](cairo_t* cr, double w, double h) {
      Book(cr, w, h, i < 3 ? Rgb{0.5, 0.15, 0.2} : Rgb{0.15, 0.25, 0.5}, (i % 3) / 2.0);
    });
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kBirdFirst + i, [&](cairo_t* cr, double w, double h) { Bird(cr, w, h, 1 - i * 0.6); });
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kGhostFirst + i, [&](cairo_t* cr, double w, double h) {
      Ghost(cr, w, h, {0.5, 0.7, 1.0}, 0.1 * (i - 1.5));
    });
  s.Paint(img::kExploder, [](cairo_t* cr, double w, double h) {  // exploding enemy: a fused orb
    Glow(cr, w / 2, h / 2, w / 2, {1.0, 0.4, 0.2}, 0.6);
    Circle(cr, w / 2, h * 0.55, w * 0.3);
    SetColour(cr, {0.3, 0.15, 0.15});
    cairo_fill(cr);
    cairo_move_to(cr, w / 2, h * 0.25);
    cairo_curve_to(cr, w * 0.6, h * 0.1, w * 0.7, h * 0.15, w * 0.75, h * 0.05);
    SetColour(cr, {0.9, 0.8, 0.5});
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    Star(cr, w * 0.75, h * 0.06, 5, 1.5, 4);
    SetColour(cr, {1, 1, 0.6});
    cairo_fill(cr);
  });
  for (int i = 0; i < 3; ++i)
    s.Paint(img::kGargoyleFirst + i, [&](cairo_t* cr, double w, double h) { Gargoyle(cr, w, h, i / 2.0); });

  // Doll boss Tessaly: 12 frames (rows: idle, idle, cast, cast), 4 small dolls.
  const Rgb tessHair{0.95, 0.85, 0.55}, tessDress{0.45, 0.75, 0.55};
  for (int i = 0; i < 12; ++i)
    s.Paint(img::kDollFirst + i, [&](cairo_t* cr, double w, double h) {
      Figure(cr, w, h, tessHair, tessDress, (i % 3) / 2.0, i >= 6);
    });
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kDollSmallFirst + i, [&](cairo_t* cr, double w, double h) {
      Figure(cr, w, h, tessHair, {0.9, 0.5, 0.6}, i / 3.0, false);
    });
  // Sister bosses: 517..528 Vessa, 529..534 Vessa transformed, 535..546
  // Pirella, 547..558 Quilla; small pictures 559..562 (the companion).
  const Rgb vessaHair{0.85, 0.85, 0.95}, vessaDress{0.35, 0.15, 0.5};
  const Rgb pirHair{0.95, 0.55, 0.2}, pirDress{0.85, 0.3, 0.25};
  const Rgb quiHair{0.3, 0.6, 0.9}, quiDress{0.2, 0.35, 0.7};
  for (int i = 0; i < 42; ++i) {
    Rgb hair = vessaHair, dress = vessaDress;
    bool wings = false;
    int k = i;
    if (i >= 12 && i < 18) wings = true, dress = {0.55, 0.1, 0.35}, k = i - 12;
    if (i >= 18 && i < 30) hair = pirHair, dress = pirDress, k = i - 18;
    if (i >= 30) hair = quiHair, dress = quiDress, k = i - 30;
    s.Paint(img::kSisterFirst + i, [&](cairo_t* cr, double w, double h) {
      Figure(cr, w, h, hair, dress, (k % 3) / 2.0, wings);
    });
  }
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kSisterSmallFirst + i, [&](cairo_t* cr, double w, double h) {
      Glow(cr, w / 2, h / 2, w / 2, {0.7, 0.5, 1.0}, 0.7);
      Star(cr, w / 2, h / 2, w * 0.35, w * 0.15, 4, i * M_PI / 8);
      SetColour(cr, {1, 1, 1});
      cairo_fill(cr);
    });
  // Final boss Zarovek: three body pictures, a large one and a hand.
  for (int i = 0; i < 3; ++i)
    s.Paint(img::kFinalBossFirst + i, [&](cairo_t* cr, double w, double h) { Robed(cr, w, h, i / 2.0); });
  s.Paint(img::kFinalBossLarge, [](cairo_t* cr, double w, double h) { Robed(cr, w, h, 1.0); });
  s.Paint(img::kFinalBossHand, [](cairo_t* cr, double w, double h) {  // open hand, palm up
    const Rgb skin{0.75, 0.65, 0.8};
    RoundRect(cr, w * 0.25, h * 0.4, w * 0.5, h * 0.5, 12);
    SetColour(cr, skin);
    cairo_fill(cr);
    for (int k = 0; k < 4; ++k) {
      RoundRect(cr, w * (0.27 + 0.12 * k), h * 0.08 + (k == 0 || k == 3 ? 10 : 0), w * 0.1,
                h * 0.4, 6);
      SetColour(cr, skin);
      cairo_fill(cr);
    }
    RoundRect(cr, w * 0.08, h * 0.45, w * 0.25, h * 0.14, 6);
    cairo_fill(cr);
    Circle(cr, w / 2, h * 0.65, h * 0.1);
    SetColour(cr, {0.9, 0.3, 0.9});
    cairo_fill(cr);
  });

  // Title portraits: normal and selected for each character.
  for (int c = 0; c < 2; ++c) {
    for (int lit = 0; lit < 2; ++lit) {
      s.Paint(img::kPortraitFirst + c * 2 + lit, [&](cairo_t* cr, double w, double h) {
        RoundRect(cr, 2, 2, w - 4, h - 4, 10);
        SetColour(cr, lit ? Rgb{0.3, 0.25, 0.45} : Rgb{0.12, 0.12, 0.2}, 0.9);
        cairo_fill_preserve(cr);
        SetColour(cr, lit ? pal::kGold : pal::kMist);
        cairo_set_line_width(cr, lit ? 3 : 1.5);
        cairo_stroke(cr);
        Portrait(cr, w, h, c ? kSabelHair : kKestraHair, c ? kSabelDress : kKestraDress,
                 nullptr, nullptr);
      });
    }
  }
  // Result and bomb pictures: 587/589 the characters, which the bomb adds
  // onto the field, and 588/590 what it draws first with alpha: the sigil,
  // the figure's dark underlay and the caption's band.
  for (int c = 0; c < 2; ++c) {
    const char* name = c ? "Sabel" : "Kestra";
    s.Paint(img::kNoticePictureFirst + c * 2, [&](cairo_t* cr, double w, double h) {
      cairo_translate(cr, w * 0.3, 0);
      Portrait(cr, w * 0.5, h, c ? kSabelHair : kKestraHair, c ? kSabelDress : kKestraDress,
               name, &kBust);
    });
    s.Paint(img::kNoticePictureFirst + 1 + c * 2, [&](cairo_t* cr, double w, double h) {
      const Rgb col = c ? Rgb{0.3, 0.5, 1.0} : Rgb{1.0, 0.45, 0.3};
      Glow(cr, w / 2, h / 2, h * 0.45, col, 0.25);
      for (int r = 0; r < 3; ++r) {
        Circle(cr, w / 2, h / 2, h * (0.2 + 0.1 * r));
        SetColour(cr, col, 0.8);
        cairo_set_line_width(cr, 3 - r);
        cairo_stroke(cr);
      }
      Star(cr, w / 2, h / 2, h * 0.38, h * 0.15, c ? 6 : 5);
      SetColour(cr, col, 0.7);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
      CaptionBand(cr);
      cairo_translate(cr, w * 0.3, 0);
      PortraitShadow(cr, w * 0.5, h, name);
    });
  }
  // Boss cut-in portraits: Tessaly, Vessa, Pirella, Quilla.
  const Rgb cutHair[4] = {tessHair, vessaHair, pirHair, quiHair};
  const Rgb cutDress[4] = {tessDress, vessaDress, pirDress, quiDress};
  const char* cutName[4] = {"Tessaly", "Vessa", "Pirella", "Quilla"};
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kCutInFirst + i, [&](cairo_t* cr, double w, double h) {
      Portrait(cr, w, h, cutHair[i], cutDress[i], cutName[i], &kCutIn);
    });
}

}  // namespace db
