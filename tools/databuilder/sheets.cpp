/*
 * Keeps one ARGB surface per picture sheet and one painted flag per image index, along with shape
 * painters shared by the sheet painters. Paint looks up a cell's sheet and rectangle, clears it,
 * and hands the painter a context clipped to the cell with its origin moved there. It then marks
 * every cell that shares that rectangle, so Unpainted lists only cells still waiting for art.
 * Bullet and Figure draw in cell coordinates scaled from w and h, and they save and restore the
 * context so the caller's state survives.
 */
#include "sheets.h"

#include <cmath>
#include <stdexcept>

#include "frame/image_cells.h"

namespace db {

using image_cells::CellOf;
using image_cells::Kind;

Sheets::Sheets() {
  for (int s = 0; s < img::kSheetCount; ++s) {
    const auto& e = image_cells::kSheetExtents[s];
    // Cells name their sheet from 1, so surface s holds sheet s + 1, as Paint and Surface both
    // subtract 1.
    surfaces_[s] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.width, e.height);
  }
  // Indices below kCellFirst and from kFileFirst on are marked done from the start, so they never
  // appear in Unpainted.
  for (int i = 0; i < img::kCellFirst; ++i) painted_[i] = true;
  for (int i = img::kFileFirst; i < img::kCount; ++i) painted_[i] = true;
}

Sheets::~Sheets() {
  for (auto* s : surfaces_) cairo_surface_destroy(s);
}

void Sheets::Paint(int index, const CellPainter& painter) {
  const auto& c = CellOf(index);
  // Only cell entries own a rectangle on a sheet; any other index throws rather than being
  // skipped.
  if (c.kind != Kind::kCell) throw std::logic_error("not a cell: " + std::to_string(index));
  cairo_t* cr = cairo_create(surfaces_[c.sheet - 1]);
  cairo_rectangle(cr, c.x, c.y, c.width, c.height);
  cairo_clip(cr);
  // Start from a clear cell so a repainted cell never keeps stale pixels.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The clip is set in sheet coordinates before the translate, so the painter draws from (0, 0)
  // but cannot spill into neighbouring cells.
  cairo_translate(cr, c.x, c.y);
  painter(cr, c.width, c.height);
  cairo_destroy(cr);
  painted_[index] = true;
  // Cells that share a rectangle share a picture.
  for (int i = img::kCellFirst; i <= img::kCellLast; ++i) {
    // The index itself matches here too. Because the sheet is compared as well, equal rectangles
    // on other sheets stay unmarked.
    const auto& o = CellOf(i);
    if (o.sheet == c.sheet && o.x == c.x && o.y == c.y && o.width == c.width &&
        o.height == c.height)
      painted_[i] = true;
  }
}

std::string Sheets::Unpainted() const {
  std::string out;
  // Indices come out in ascending order, each followed by a space; an empty string means every
  // index has been painted.
  for (int i = 0; i < img::kCount; ++i)
    if (!painted_[i]) out += std::to_string(i) + " ";
  return out;
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Vertices alternate between the outer and inner radius every pi/points radians, so five
    // points give ten vertices 36 degrees apart. Subtracting pi/2 puts the first outer point
    // straight up, and turn rotates the whole star.
    const double a = turn + M_PI * i / points - M_PI / 2;
    const double r = (i % 2) ? inner : outer;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

namespace {
Rgb Mix(Rgb a, Rgb b, double t) {
  // Blends each channel linearly: t 0 gives a and t 1 gives b. With white and t 0.75, a channel of
  // 0.2 becomes 0.8.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
}  // namespace

// Bullet shapes, each centred in its cell; shapes that turn point down.
// 0 round, 1 rice, 2 knife, 3 star, 4 arrowhead, 5 teardrop, 6 soft disc.
void Bullet(cairo_t* cr, int shape, double w, double h, Rgb c) {
  const double cx = w / 2, cy = h / 2;
  // Sizes come from the shorter side, so shapes stay round and inside a cell that is not square.
  const double s = std::min(w, h);
  const Rgb light = Mix(c, pal::kWhite, 0.75);
  const Rgb dark = Mix(c, pal::kInk, 0.45);
  // The save and restore around the switch undo the line join and whatever source each shape sets.
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (shape) {
    // A glow, then dark, base and light discs of shrinking radius, each drawn over the last to
    // leave a rim and a highlight.
    case 0: {
      const double r = s * 0.42;
      Glow(cr, cx, cy, r * 1.15, c, 0.55);
      Circle(cr, cx, cy, r * 0.82);
      SetColour(cr, dark);
      cairo_fill(cr);
      Circle(cr, cx, cy, r * 0.68);
      SetColour(cr, c);
      cairo_fill(cr);
      Circle(cr, cx, cy, r * 0.45);
      SetColour(cr, light);
      cairo_fill(cr);
      break;
    }
    case 1: {  // rice grain, long axis vertical
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      // The scale turns the circle into an ellipse 0.45 as wide. The restore keeps that path but
      // brings back the unscaled matrix, so the 1.2-pixel stroke is not squashed.
      cairo_scale(cr, 0.45, 1.0);
      Circle(cr, 0, 0, s * 0.40);
      cairo_restore(cr);
      SetColour(cr, c);
      cairo_fill_preserve(cr);
      SetColour(cr, dark);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      cairo_save(cr);
      cairo_translate(cr, cx, cy + s * 0.05);
      cairo_scale(cr, 0.22, 0.6);
      Circle(cr, 0, 0, s * 0.36);
      cairo_restore(cr);
      SetColour(cr, light);
      cairo_fill(cr);
      break;
    }
    case 2: {  // knife: blade pointing down, hilt up
      cairo_move_to(cr, cx, cy + s * 0.47);
      cairo_line_to(cr, cx + s * 0.12, cy - s * 0.12);
      cairo_line_to(cr, cx - s * 0.12, cy - s * 0.12);
      cairo_close_path(cr);
      SetColour(cr, light);
      cairo_fill_preserve(cr);
      SetColour(cr, c);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      // The crossguard and then the grip sit above the blade's wide end at cy - 0.12 s.
      FillRect(cr, cx - s * 0.22, cy - s * 0.18, s * 0.44, s * 0.08, c);
      FillRect(cr, cx - s * 0.06, cy - s * 0.44, s * 0.12, s * 0.27, dark);
      break;
    }
    case 3: {
      Glow(cr, cx, cy, s * 0.48, c, 0.5);
      Star(cr, cx, cy, s * 0.42, s * 0.18, 5);
      SetColour(cr, c);
      cairo_fill_preserve(cr);
      SetColour(cr, dark);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      Star(cr, cx, cy, s * 0.2, s * 0.09, 5);
      SetColour(cr, light);
      cairo_fill(cr);
      break;
    }
    case 4: {  // arrowhead pointing down
      cairo_move_to(cr, cx, cy + s * 0.44);
      cairo_line_to(cr, cx + s * 0.3, cy - s * 0.3);
      cairo_line_to(cr, cx, cy - s * 0.1);
      cairo_line_to(cr, cx - s * 0.3, cy - s * 0.3);
      cairo_close_path(cr);
      SetColour(cr, c);
      cairo_fill_preserve(cr);
      SetColour(cr, dark);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      cairo_move_to(cr, cx, cy + s * 0.3);
      cairo_line_to(cr, cx + s * 0.1, cy - s * 0.05);
      cairo_line_to(cr, cx - s * 0.1, cy - s * 0.05);
      cairo_close_path(cr);
      SetColour(cr, light);
      cairo_fill(cr);
      break;
    }
    case 5: {  // teardrop: round end down, tail up
      Glow(cr, cx, cy + s * 0.12, s * 0.4, c, 0.5);
      cairo_move_to(cr, cx, cy - s * 0.45);
      cairo_curve_to(cr, cx + s * 0.12, cy - s * 0.1, cx + s * 0.3, cy + s * 0.05, cx + s * 0.28,
                     cy + s * 0.2);
      // In cairo's y-down space this arc from 0 to pi runs clockwise through the bottom, closing
      // the round lower end between the two curves.
      cairo_arc(cr, cx, cy + s * 0.2, s * 0.28, 0, M_PI);
      cairo_curve_to(cr, cx - s * 0.3, cy + s * 0.05, cx - s * 0.12, cy - s * 0.1, cx,
                     cy - s * 0.45);
      SetColour(cr, c);
      cairo_fill_preserve(cr);
      SetColour(cr, dark);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      Circle(cr, cx, cy + s * 0.2, s * 0.15);
      SetColour(cr, light);
      cairo_fill(cr);
      break;
    }
    // Every shape number above 5, and any negative one, lands here.
    default: {  // soft disc, white so it can add, subtract or be tinted
      Glow(cr, cx, cy, s * 0.48, c, 0.9);
      break;
    }
  }
  cairo_restore(cr);
}

// A small witch-like figure in side view facing right, fitted to the box.
void Figure(cairo_t* cr, double w, double h, Rgb hair, Rgb dress, double pose, bool wings) {
  cairo_save(cr);
  // s is the smaller of w and 80% of h, and the figure stands 1.2 s tall, centred by top. For a 32
  // x 48 cell, s is 32 and top is 4.8.
  const double s = std::min(w, h * 0.8);
  const double cx = w / 2, top = (h - s * 1.2) / 2;
  const Rgb skin{1.0, 0.88, 0.78};
  const Rgb dark = Mix(dress, pal::kInk, 0.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Wings are drawn first so the dress and body cover their roots at the waist.
  if (wings) {
    for (int side = -1; side <= 1; side += 2) {
      cairo_move_to(cr, cx, top + s * 0.45);
      // Raising pose lifts the wing's upper control point by 0.1 s per unit of pose.
      cairo_curve_to(cr, cx + side * s * 0.6, top + s * (0.1 - 0.1 * pose), cx + side * s * 0.55,
                     top + s * 0.7, cx + side * s * 0.1, top + s * 0.65);
      cairo_close_path(cr);
      SetColour(cr, Mix(dress, pal::kWhite, 0.55), 0.75);
      cairo_fill(cr);
    }
  }
  // Dress: a bell from the waist down.
  cairo_move_to(cr, cx - s * 0.1, top + s * 0.45);
  cairo_line_to(cr, cx + s * 0.1, top + s * 0.45);
  // pose pushes the right hem out and pulls the left hem in by 0.05 s each, leaning the skirt
  // forward.
  cairo_line_to(cr, cx + s * (0.3 + 0.05 * pose), top + s * 1.12);
  cairo_curve_to(cr, cx + s * 0.1, top + s * 1.18, cx - s * 0.1, top + s * 1.1,
                 cx - s * (0.3 - 0.05 * pose), top + s * 1.12);
  cairo_close_path(cr);
  SetColour(cr, dress);
  cairo_fill_preserve(cr);
  SetColour(cr, dark);
  cairo_set_line_width(cr, std::max(1.0, s * 0.02));
  cairo_stroke(cr);
  // Body and arm reaching forward.
  RoundRect(cr, cx - s * 0.1, top + s * 0.3, s * 0.2, s * 0.25, s * 0.06);
  SetColour(cr, dress);
  cairo_fill(cr);
  cairo_move_to(cr, cx + s * 0.05, top + s * 0.36);
  // The hand rises by 0.1 s as pose goes from 0 to 1.
  cairo_line_to(cr, cx + s * 0.3, top + s * (0.45 - 0.1 * pose));
  SetColour(cr, skin);
  cairo_set_line_width(cr, std::max(1.5, s * 0.06));
  cairo_stroke(cr);
  // Head, hair and an eye looking right.
  Circle(cr, cx + s * 0.02, top + s * 0.2, s * 0.14);
  SetColour(cr, skin);
  cairo_fill(cr);
  // The hair runs from the forehead over the crown and down behind the head to the shoulder. It is
  // filled after the face so it covers the back of the head.
  cairo_move_to(cr, cx + s * 0.14, top + s * 0.14);
  cairo_curve_to(cr, cx + s * 0.1, top - s * 0.02, cx - s * 0.2, top, cx - s * 0.17,
                 top + s * 0.2);
  cairo_curve_to(cr, cx - s * 0.25, top + s * 0.4, cx - s * 0.2, top + s * 0.5, cx - s * 0.1,
                 top + s * 0.52);
  cairo_line_to(cr, cx - s * 0.04, top + s * 0.2);
  cairo_close_path(cr);
  SetColour(cr, hair);
  cairo_fill(cr);
  // The eye radius never drops below 0.8 pixels, so tiny figures still show an eye.
  Circle(cr, cx + s * 0.09, top + s * 0.2, std::max(0.8, s * 0.025));
  SetColour(cr, pal::kInk);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace db
