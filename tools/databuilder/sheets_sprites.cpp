// Bullets, player shots, bombs, items, lasers and effects.
#include <cmath>

#include "sheets.h"

namespace db {
namespace {

const Rgb kWhiteish{0.9, 0.9, 0.95};

void GlowCell(Sheets& s, int index, Rgb c, double scale = 0.5, double a = 1.0) {
  s.Paint(index, [&](cairo_t* cr, double w, double h) {
    Glow(cr, w / 2, h / 2, std::min(w, h) * scale, c, a);
  });
}

// A ring of light, for ring effects and slow fields.
void Ring(cairo_t* cr, double w, double h, Rgb c, double width) {
  const double r = std::min(w, h) / 2 - width;
  for (int i = 0; i < 3; ++i) {
    Circle(cr, w / 2, h / 2, r);
    SetColour(cr, c, 0.25 + 0.25 * i);
    cairo_set_line_width(cr, width * (3 - i) * 0.7);
    cairo_stroke(cr);
  }
}

void Sparkle(cairo_t* cr, double w, double h, Rgb c, double turn) {
  Glow(cr, w / 2, h / 2, std::min(w, h) * 0.35, c, 0.8);
  Star(cr, w / 2, h / 2, std::min(w, h) * 0.48, std::min(w, h) * 0.06, 4, turn);
  SetColour(cr, {1, 1, 1}, 0.9);
  cairo_fill(cr);
}

// A vertical beam that fades at its sides, for beams and laser strips.
void Beam(cairo_t* cr, double w, double /*h*/, Rgb c, double core) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.5 - core, c.r, c.g, c.b, 0.8);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.5 + core, c.r, c.g, c.b, 0.8);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// A column of light on black for pictures drawn much enlarged and added: a
// soft core of about a tenth of the width, fading in from the foot (the ship)
// and out toward the top.
void BombBeam(cairo_t* cr, double w, double h, Rgb c) {
  FillRect(cr, 0, 0, w, h, {0, 0, 0});
  cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, w, 0);
  const double stops[][2] = {{0.34, 0}, {0.41, 0.12}, {0.46, 0.5}, {0.5, 1}};
  for (const auto& st : stops) {
    const double k = st[1];
    const Rgb m{c.r + (1 - c.r) * k * k, c.g + (1 - c.g) * k * k, c.b + (1 - c.b) * k * k};
    cairo_pattern_add_color_stop_rgb(across, st[0], m.r * k, m.g * k, m.b * k);
    cairo_pattern_add_color_stop_rgb(across, 1 - st[0], m.r * k, m.g * k, m.b * k);
  }
  cairo_pattern_t* down = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(down, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(down, 0.3, 0, 0, 0, 0.8);
  cairo_pattern_add_color_stop_rgba(down, 0.85, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(down, 1, 0, 0, 0, 0);
  cairo_set_source(cr, across);
  cairo_mask(cr, down);
  cairo_pattern_destroy(down);
  cairo_pattern_destroy(across);
}

}  // namespace

void PaintSprites(Sheets& s) {
  using pal::kHue;
  // Enemy bullet grid G: cell n at img::kEShotFirst + n.
  // 0..23: round bullets, six hues in four sizes; the size sets the picture.
  const double roundScale[4] = {0.32, 0.5, 0.72, 1.0};
  for (int n = 0; n < 24; ++n) {
    s.Paint(img::kEShotFirst + n, [&](cairo_t* cr, double w, double h) {
      const double k = roundScale[n / 6];
      cairo_translate(cr, w / 2 * (1 - k), h / 2 * (1 - k));
      Bullet(cr, 0, w * k, h * k, kHue[n % 6]);
    });
  }
  // 24..38: turned bullets pointing down: rice, arrowheads, knives, teardrops.
  const int turnedHue[15] = {0, 2, 3, 4, 0, 1, 4, 5, 0, 2, 3, 4, 0, 4, 5};
  for (int n = 24; n <= 38; ++n) {
    const int shape = n < 28 ? 1 : n < 32 ? 4 : n < 36 ? 2 : 5;
    s.Paint(img::kEShotFirst + n, [&](cairo_t* cr, double w, double h) {
      Bullet(cr, shape, w, h, kHue[turnedHue[n - 24]]);
    });
  }
  // 39: kind 216, a bat-winged spark facing left (mirrored when moving right).
  s.Paint(img::kEShotFirst + 39, [](cairo_t* cr, double w, double h) {
    Glow(cr, w * 0.4, h / 2, w * 0.3, kHue[5], 0.7);
    cairo_move_to(cr, 4, h / 2);
    cairo_curve_to(cr, w * 0.3, 4, w * 0.7, 4, w - 3, h * 0.3);
    cairo_curve_to(cr, w * 0.7, h * 0.45, w * 0.75, h * 0.6, w - 5, h * 0.75);
    cairo_curve_to(cr, w * 0.6, h * 0.7, w * 0.3, h - 4, 4, h / 2);
    SetColour(cr, kHue[5]);
    cairo_fill(cr);
    Circle(cr, 9, h / 2, 2.5);
    SetColour(cr, {1, 1, 1});
    cairo_fill(cr);
  });
  // 40, 41: body and white core of kind 217 (the body is grey so the game can
  // tint it by brightness).
  s.Paint(img::kEShotFirst + 40, [](cairo_t* cr, double w, double h) { Bullet(cr, 1, w, h, kWhiteish); });
  s.Paint(img::kEShotFirst + 41, [](cairo_t* cr, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, 0.25, 0.6);
    Circle(cr, 0, 0, w * 0.35);
    cairo_restore(cr);
    SetColour(cr, {1, 1, 1});
    cairo_fill(cr);
  });
  s.Paint(img::kEShotFirst + 42, [](cairo_t* cr, double w, double h) { Bullet(cr, 3, w, h, kHue[1]); });
  s.Paint(img::kEShotFirst + 43, [](cairo_t* cr, double w, double h) { Bullet(cr, 3, w, h, kHue[4]); });
  // 44..46: kinds 221..223, glowing arrows drawn additively, pointing down.
  for (int n = 44; n <= 46; ++n) {
    s.Paint(img::kEShotFirst + n, [&](cairo_t* cr, double w, double h) {
      Glow(cr, w / 2, h / 2, w * 0.45, kHue[(n - 44) * 2 + 1], 0.6);
      Bullet(cr, 4, w, h, kHue[(n - 44) * 2 + 1]);
    });
  }
  // 47: the soft shadow that kinds 221..223 subtract under themselves.
  s.Paint(img::kEShotFirst + 47, [](cairo_t* cr, double w, double h) { Bullet(cr, 6, w, h, {0.7, 0.7, 0.7}); });

  // Kinds 301..304: four animated sparks of 24 x 24, four frames each.
  for (int k = 0; k < 4; ++k) {
    for (int f = 0; f < 4; ++f) {
      const int col = f % 2, row = f / 2;
      const int index = img::kEShotSmallFirst + (k * 2 + row) * 2 + col;
      s.Paint(index, [&](cairo_t* cr, double w, double h) {
        Sparkle(cr, w, h, kHue[(k * 3) % 6 == 0 ? 0 : (k * 2 + 1) % 6], f * M_PI / 8);
      });
    }
  }
  // Sheet 4 (128, 0): glow behind kinds 401/402; then effect orbs; rows at
  // y 64 and 128 are the four frames of 401 and 402.
  s.Paint(img::kEShotLargeFirst, [](cairo_t* cr, double w, double h) {
    FillRect(cr, 0, 0, w, h, {0, 0, 0});  // drawn additively without alpha
    Glow(cr, w / 2, h / 2, w / 2, {0.5, 0.4, 1.0}, 0.9);
  });
  GlowCell(s, img::kEShotLargeFirst + 1, kHue[1], 0.48);
  GlowCell(s, img::kEShotLargeFirst + 2, kHue[3], 0.48);
  GlowCell(s, img::kEShotLargeFirst + 3, kHue[5], 0.48);
  for (int f = 0; f < 4; ++f) {
    for (int k = 0; k < 2; ++k) {
      s.Paint(img::kEShotLargeFirst + 4 + k * 4 + f, [&](cairo_t* cr, double w, double h) {
        const Rgb c = k == 0 ? kHue[4] : kHue[0];
        Circle(cr, w / 2, h / 2, w * 0.2);
        SetColour(cr, c);
        cairo_fill(cr);
        Star(cr, w / 2, h / 2, w * 0.3, w * 0.16, 6, f * M_PI / 12);
        SetColour(cr, {1, 1, 1}, 0.8);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        Circle(cr, w / 2, h / 2, w * 0.1);
        SetColour(cr, {1, 1, 1});
        cairo_fill(cr);
      });
    }
  }
  // Kinds 501..504: big additive orbs, 64 x 64.
  for (int i = 0; i < 4; ++i) {
    s.Paint(img::kEShotGlowFirst + i, [&](cairo_t* cr, double w, double h) {
      Glow(cr, w / 2, h / 2, w * 0.48, kHue[(i * 2 + 4) % 6], 1.0);
      Circle(cr, w / 2, h / 2, w * 0.12);
      SetColour(cr, {1, 1, 1}, 0.9);
      cairo_fill(cr);
    });
  }
  // Kinds 601..603: a long needle 24 x 48 pointing down.
  s.Paint(img::kEShotTallFirst, [](cairo_t* cr, double w, double h) {
    cairo_move_to(cr, w / 2, h - 1);
    cairo_line_to(cr, w / 2 + 5, h * 0.3);
    cairo_line_to(cr, w / 2, 2);
    cairo_line_to(cr, w / 2 - 5, h * 0.3);
    cairo_close_path(cr);
    SetColour(cr, {0.75, 0.95, 1.0});
    cairo_fill_preserve(cr);
    SetColour(cr, {0.1, 0.3, 0.6});
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  });
  // Second 32 x 32 set: bases and turning overlays of kinds 403..406, more
  // bullets, and the slow-field ring R.
  s.Paint(img::kEShotSecondFirst, [](cairo_t* cr, double w, double h) { Bullet(cr, 0, w, h, kHue[0]); });
  s.Paint(img::kEShotSecondFirst + 1, [](cairo_t* cr, double w, double h) { Bullet(cr, 0, w, h, kHue[4]); });
  for (int i = 0; i < 2; ++i) {
    s.Paint(img::kEShotSecondFirst + 2 + i, [&](cairo_t* cr, double w, double h) {
      Star(cr, w / 2, h / 2, w * 0.46, w * 0.3, 8);
      SetColour(cr, i == 0 ? kHue[2] : kHue[3], 0.9);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    });
  }
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kEShotSecondFirst + 4 + i, [&](cairo_t* cr, double w, double h) { Bullet(cr, 3, w, h, kHue[i + 1]); });
  s.Paint(img::kEShotRing, [](cairo_t* cr, double w, double h) { Ring(cr, w, h, {0.6, 0.8, 1.0}, 2); });

  // Laser strips, 16 x 128, additive (or subtractive for 253 and 261).
  const Rgb laser[10] = {{1, 1, 1},       {0.7, 0.7, 0.7}, {0.4, 1.0, 0.5}, {1.0, 0.5, 0.3},
                         {1.0, 0.3, 0.8}, {1.0, 1.0, 0.4}, {1.0, 0.3, 0.3}, {0.3, 1.0, 0.9},
                         {0.4, 0.5, 1.0}, {0.8, 0.8, 0.8}};
  for (int i = 0; i < 10; ++i)
    s.Paint(img::kLaserFirst + i, [&](cairo_t* cr, double w, double h) { Beam(cr, w, h, laser[i], 0.15); });

  // Player shots and bomb parts (sheet 1, top left).
  s.Paint(img::kShotFirst, [](cairo_t* cr, double w, double h) {  // Kestra's bolt, pointing up
    cairo_move_to(cr, w / 2, 1);
    cairo_line_to(cr, w / 2 + 5, h * 0.5);
    cairo_line_to(cr, w / 2, h - 1);
    cairo_line_to(cr, w / 2 - 5, h * 0.5);
    cairo_close_path(cr);
    SetColour(cr, {1.0, 0.6, 0.5}, 0.8);
    cairo_fill(cr);
    FillRect(cr, w / 2 - 1, 4, 2, h - 8, {1, 1, 1});
  });
  s.Paint(img::kShotFirst + 1, [](cairo_t* cr, double w, double h) { Beam(cr, w, h, {0.6, 0.8, 1.0}, 0.1); });
  s.Paint(img::kShotFirst + 2, [](cairo_t* cr, double w, double h) {  // needle
    FillRect(cr, w / 2 - 2, 2, 4, h - 4, {0.6, 0.9, 1.0}, 0.7);
    FillRect(cr, w / 2 - 1, 2, 2, h - 4, {1, 1, 1});
  });
  for (int f = 0; f < 3; ++f) {  // the flaring head of the ex-shot, three frames
    const int index = img::kShotFirst + 3 + f;
    s.Paint(index, [&](cairo_t* cr, double w, double h) {
      Glow(cr, w / 2, h * 0.6, w * (0.4 + 0.05 * f), {0.5, 0.7, 1.0});
      Star(cr, w / 2, h * 0.6, w * 0.45, w * 0.08, 4, f * M_PI / 6);
      SetColour(cr, {1, 1, 1}, 0.8);
      cairo_fill(cr);
    });
  }
  s.Paint(img::kShotFirst + 6, [](cairo_t* cr, double w, double h) { Sparkle(cr, w, h, {1.0, 0.8, 0.5}, 0); });
  s.Paint(img::kShotFirst + 7, [](cairo_t* cr, double w, double h) {
    Sparkle(cr, w, h, {1.0, 0.8, 0.5}, M_PI / 4);
  });
  GlowCell(s, img::kShotFirst + 8, {0.6, 0.8, 1.0}, 0.48);  // Sabel's orb
  s.Paint(img::kShotFirst + 9, [](cairo_t* cr, double w, double h) {  // crescent, facing left
    Circle(cr, w / 2, h / 2, w * 0.4);
    Circle(cr, w / 2 + 6, h / 2, w * 0.34);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    SetColour(cr, {0.7, 0.9, 1.0});
    cairo_fill(cr);
  });
  s.Paint(img::kShotFirst + 10, [](cairo_t* cr, double w, double h) {  // spinning star
    Glow(cr, w / 2, h / 2, w * 0.45, {1.0, 0.5, 0.7}, 0.7);
    Star(cr, w / 2, h / 2, w * 0.45, w * 0.15, 4);
    SetColour(cr, {1, 0.9, 0.95});
    cairo_fill(cr);
  });
  s.Paint(img::kShotFirst + 11, [](cairo_t* cr, double w, double h) { Ring(cr, w, h, {1.0, 0.9, 0.6}, 1.5); });
  GlowCell(s, img::kBombFirst, {0.8, 0.7, 1.0}, 0.5);
  // Kestra's bomb beams: added at eight times their size over a field the
  // bomb already lifts by a quarter, so all but a narrow column stays black.
  for (int i = 0; i < 3; ++i)
    s.Paint(img::kBombFirst + 1 + i, [&](cairo_t* cr, double w, double h) {
      BombBeam(cr, w, h, i == 1 ? Rgb{1, 0.9, 0.6} : Rgb{1, 0.6, 0.4});
    });
  GlowCell(s, img::kBombFirst + 4, {1.0, 0.85, 0.5}, 0.5);
  s.Paint(img::kBombTallFirst, [](cairo_t* cr, double w, double h) { Beam(cr, w, h, {0.5, 0.7, 1.0}, 0.2); });
  s.Paint(img::kBombTallFirst + 1, [](cairo_t* cr, double w, double h) { Beam(cr, w, h, {0.8, 0.9, 1.0}, 0.3); });

  // Items: power red "P", point blue "点"-like diamond, bomb green "B",
  // extra life pink star; four frames each with a turning shine.
  struct ItemLook {
    int first;
    Rgb colour;
    const char* letter;
  };
  const ItemLook items[4] = {{img::kItemFirst, {0.95, 0.25, 0.25}, "P"},
                             {img::kItemFirst + 4, {0.25, 0.45, 1.0}, "\u70b9"},
                             {img::kItemFirst + 8, {0.2, 0.8, 0.35}, "B"},
                             {img::kItemFirst + 12, {1.0, 0.45, 0.75}, "1UP"}};
  for (const auto& it : items) {
    for (int f = 0; f < 4; ++f) {
      s.Paint(it.first + f, [&](cairo_t* cr, double w, double h) {
        RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 4);
        SetColour(cr, it.colour);
        cairo_fill_preserve(cr);
        SetColour(cr, {1, 1, 1}, 0.9);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        TextStyle t;
        t.colour = {1, 1, 1};
        t.size = std::string(it.letter) == "1UP" ? 9 : 15;
        t.family = std::string(it.letter) == "\u70b9" ? "IPAGothic, IPAPGothic, Droid Sans Fallback" : "DejaVu Sans";
        Text(cr, 0, 0, w, h, it.letter, t);
        // A shine that sweeps across with the frame.
        const double x = 3 + f * (w - 6) / 3.0;
        FillRect(cr, x, 3, 2, h - 6, {1, 1, 1}, 0.35);
      });
    }
  }
  for (int k = 0; k < 2; ++k) {
    for (int f = 0; f < 4; ++f) {
      s.Paint(img::kIconFirst + 4 * k + f, [&](cairo_t* cr, double w, double h) {
        const Rgb c = k == 0 ? Rgb{0.95, 0.3, 0.3} : Rgb{0.3, 0.5, 1.0};
        RoundRect(cr, 2, 2, w - 4, h - 4, 3);
        SetColour(cr, c);
        cairo_fill_preserve(cr);
        SetColour(cr, {1, 1, 1}, 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        FillRect(cr, 4 + f * 2.5, 4, 1.5, h - 8, {1, 1, 1}, 0.5);
      });
    }
  }
  // Character icons (record viewer), life and bomb icons (HUD).
  const Rgb charColour[2] = {{1.0, 0.55, 0.45}, {0.55, 0.75, 1.0}};
  for (int c = 0; c < 2; ++c) {
    s.Paint(img::kCharacterIconFirst + c, [&](cairo_t* cr, double w, double h) {
      Circle(cr, w / 2, h / 2, w * 0.45);
      SetColour(cr, charColour[c]);
      cairo_fill(cr);
      TextStyle t;
      t.colour = pal::kInk;
      t.size = 11;
      Text(cr, 0, 0, w, h, c == 0 ? "K" : "S", t);
    });
  }
  s.Paint(img::kLifeIcon, [](cairo_t* cr, double w, double h) {  // life: a heart
    cairo_move_to(cr, w / 2, h - 2);
    cairo_curve_to(cr, -2, h * 0.5, 2, 0, w / 2, h * 0.3);
    cairo_curve_to(cr, w - 2, 0, w + 2, h * 0.5, w / 2, h - 2);
    SetColour(cr, {1.0, 0.4, 0.6});
    cairo_fill_preserve(cr);
    SetColour(cr, {0.4, 0.05, 0.15});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });
  s.Paint(img::kBombIcon, [](cairo_t* cr, double w, double h) {  // bomb: a green star
    Star(cr, w / 2, h / 2 + 1, w * 0.48, w * 0.22, 5);
    SetColour(cr, {0.4, 0.95, 0.5});
    cairo_fill_preserve(cr);
    SetColour(cr, {0.05, 0.3, 0.1});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });

  // Effects of sheet 1: glows G0..G3, streaks S0..S3, flash F.
  const Rgb glows[4] = {{1.0, 0.5, 0.4}, {0.5, 0.7, 1.0}, {0.6, 1.0, 0.6}, {1.0, 1.0, 1.0}};
  for (int i = 0; i < 4; ++i) GlowCell(s, img::kGlowFirst + i, glows[i], 0.5);
  for (int i = 0; i < 4; ++i)
    s.Paint(img::kStreakFirst + i, [&](cairo_t* cr, double w, double h) { Beam(cr, w, h, glows[i], 0.2); });
  s.Paint(img::kFlash, [](cairo_t* cr, double w, double h) {
    Glow(cr, w / 2, h / 2, w / 2, {1, 1, 1});
    Star(cr, w / 2, h / 2, w / 2, w * 0.05, 4);
    SetColour(cr, {1, 1, 1}, 0.8);
    cairo_fill(cr);
  });
  // Sparks and small effects (sheet 1, 128..256 x 384..512).
  s.Paint(img::kSparkFirst, [](cairo_t* cr, double w, double h) { Ring(cr, w, h, {1, 1, 1}, 2); });  // aura
  s.Paint(img::kSparkFirst + 1, [](cairo_t* cr, double w, double h) {  // spark pointing down
    Bullet(cr, 4, w * 0.6, h, {1, 0.9, 0.6});
  });
  GlowCell(s, img::kSparkFirst + 2, {1, 0.9, 0.6}, 0.3);
  s.Paint(img::kSparkFirst + 3, [](cairo_t* cr, double w, double h) { Sparkle(cr, w, h, {1, 1, 0.7}, 0); });
  s.Paint(img::kSparkFirst + 4, [](cairo_t* cr, double w, double h) { Bullet(cr, 6, w, h, {0.8, 0.8, 0.8}); });
  for (int i = 0; i < 3; ++i)
    s.Paint(img::kSparkFirst + 5 + i, [&](cairo_t* cr, double w, double h) {
      Sparkle(cr, w, h, {0.7, 0.6, 1.0}, i * M_PI / 6);
    });
  s.Paint(img::kSparkFirst + 8, [](cairo_t* cr, double w, double h) {  // petal
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, 0.5, 1);
    Circle(cr, 0, 0, w * 0.4);
    cairo_restore(cr);
    SetColour(cr, {1.0, 0.8, 0.9}, 0.9);
    cairo_fill(cr);
  });
  for (int i = 0; i < 2; ++i) {  // hit-point dot, plain and with a full gauge
    s.Paint(img::kSparkFirst + 9 + i, [&](cairo_t* cr, double w, double h) {
      Circle(cr, w / 2, h / 2, 4);
      SetColour(cr, i == 0 ? Rgb{1, 0.2, 0.2} : Rgb{1, 0.3, 0.9});
      cairo_fill(cr);
      Circle(cr, w / 2, h / 2, 2.5);
      SetColour(cr, {1, 1, 1});
      cairo_fill(cr);
    });
  }
  s.Paint(img::kSparkFirst + 11, [](cairo_t* cr, double w, double h) {  // shard
    cairo_move_to(cr, w / 2, 2);
    cairo_line_to(cr, w - 8, h / 2);
    cairo_line_to(cr, w / 2, h - 2);
    cairo_line_to(cr, 8, h / 2);
    cairo_close_path(cr);
    SetColour(cr, {0.8, 0.9, 1.0}, 0.9);
    cairo_fill(cr);
  });
  GlowCell(s, img::kSparkFirst + 12, {1.0, 0.6, 0.3}, 0.48);
  GlowCell(s, img::kSparkFirst + 13, {0.4, 0.6, 1.0}, 0.48);
  s.Paint(img::kSparkFirst + 14, [](cairo_t* cr, double w, double h) { Ring(cr, w, h, {1.0, 0.7, 0.9}, 1.5); });
  s.Paint(img::kSparkFirst + 15, [](cairo_t* cr, double w, double h) { Sparkle(cr, w, h, {0.6, 1, 0.8}, 0.3); });

  // Large effects of sheet 4: E0..E7 burst frames, X0..X7 explosion frames.
  for (int i = 0; i < 8; ++i) {
    s.Paint(img::kLargeEffectFirst + i, [&](cairo_t* cr, double w, double h) {
      const double t = (i + 1) / 8.0;
      Glow(cr, w / 2, h / 2, w * 0.5 * t, {1.0, 0.8, 0.5}, 1 - t * 0.6);
      Circle(cr, w / 2, h / 2, w * 0.46 * t);
      SetColour(cr, {1, 1, 1}, 1 - t * 0.8);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    });
    s.Paint(img::kLargeEffectFirst + 8 + i, [&](cairo_t* cr, double w, double h) {
      const double t = (i + 1) / 8.0;
      for (int k = 0; k < 7; ++k) {
        const double a = k * 2.3 + i * 0.4;
        Glow(cr, w / 2 + std::cos(a) * w * 0.25 * t, h / 2 + std::sin(a) * h * 0.25 * t,
             w * (0.15 + 0.15 * t), {1.0, 0.5 + 0.06 * k, 0.2}, 1 - t * 0.7);
      }
    });
  }
  // Scissors of the spell-card figures, open (495) and closed (496).
  for (int i = 0; i < 2; ++i) {
    s.Paint(img::kAttackTallFirst + i, [&](cairo_t* cr, double w, double h) {
      const double open = i == 0 ? 0.35 : 0.04;
      for (int side = -1; side <= 1; side += 2) {
        cairo_save(cr);
        cairo_translate(cr, w / 2, h * 0.35);
        cairo_rotate(cr, side * open);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, side * 5, h * 0.6);
        cairo_line_to(cr, 0, h * 0.62);
        cairo_close_path(cr);
        SetColour(cr, {0.85, 0.88, 0.95});
        cairo_fill(cr);
        Circle(cr, -side * 10, -h * 0.18, 9);
        SetColour(cr, {0.8, 0.2, 0.3});
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_restore(cr);
      }
    });
  }
  // The three spell-card figures (64 x 64).
  for (int i = 0; i < 3; ++i) {
    s.Paint(img::kAttackObjectFirst + i, [&](cairo_t* cr, double w, double h) {
      Figure(cr, w, h, {0.2, 0.2, 0.25}, pal::kHue[i * 2], i * 0.5, false);
    });
  }
}

}  // namespace db
