// Small drawing kit over cairo and pango for the data builder's pictures.
#pragma once

#include <cairo.h>

#include <string>

namespace db {

struct Rgb {
  double r, g, b;
};

// The one palette every picture draws from: night blue and violet grounds,
// moonlit silver, gold for the selected and the precious, and six bullet hues.
namespace pal {
inline constexpr Rgb kInk{0.04, 0.04, 0.10};
inline constexpr Rgb kNight{0.08, 0.09, 0.22};
inline constexpr Rgb kDusk{0.22, 0.14, 0.36};
inline constexpr Rgb kMist{0.55, 0.58, 0.78};
inline constexpr Rgb kSilver{0.86, 0.88, 0.96};
inline constexpr Rgb kWhite{1.0, 1.0, 1.0};
inline constexpr Rgb kGold{1.0, 0.82, 0.35};
inline constexpr Rgb kRose{0.95, 0.42, 0.62};
inline constexpr Rgb kLeaf{0.42, 0.80, 0.48};
// Bullet hues in the order the grid's colour columns use them.
inline constexpr Rgb kHue[6] = {{1.0, 0.25, 0.25}, {1.0, 0.65, 0.15}, {0.95, 0.95, 0.25},
                                {0.30, 0.95, 0.40}, {0.30, 0.65, 1.0},  {0.80, 0.40, 1.0}};
}  // namespace pal

void SetColour(cairo_t* cr, Rgb c, double a = 1.0);
void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c, double a = 1.0);
void VerticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom,
                      double a = 1.0);
// A soft round glow that fades to nothing at its radius.
void Glow(cairo_t* cr, double cx, double cy, double radius, Rgb c, double a = 1.0);
void Circle(cairo_t* cr, double cx, double cy, double r);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);

enum class Align { kLeft, kCentre, kRight };
struct TextStyle {
  const char* family = "DejaVu Sans";
  bool bold = true;
  bool italic = false;
  double size = 0;       // pixels; 0 = fit the box height
  Rgb colour = pal::kSilver;
  double outline = 0;    // outline width in pixels, 0 = none
  Rgb outlineColour = pal::kInk;
  Align align = Align::kCentre;
  bool serif = false;
};
// Draws UTF-8 text inside the box, shrunk until it fits, centred vertically.
void Text(cairo_t* cr, double x, double y, double w, double h, const std::string& utf8,
          const TextStyle& style);

}  // namespace db
