/*
 * Fills, gradients, glows, path builders and fitted text on a caller's cairo context. The fill
 * helpers set a source and fill in one call. Circle and RoundRect only add a sub-path, which the
 * caller then colours and fills or strokes. Text lays a string out with pango, shrinks it to fit
 * the box, and strokes an outline before filling when one is asked for.
 */
#include "paint.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace db {

void SetColour(cairo_t* cr, Rgb c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c, double a) {
  SetColour(cr, c, a);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void VerticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom,
                      double a) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, a);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void Glow(cairo_t* cr, double cx, double cy, double radius, Rgb c, double a) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  // The core is each channel plus 0.5, capped at 1, so {1, 0.25, 0.25} starts at {1, 0.75, 0.75}.
  // At 0.35 of the radius it is the plain colour at 70% of the alpha, and it fades to none at the
  // edge.
  cairo_pattern_add_color_stop_rgba(p, 0, std::min(1.0, c.r + 0.5), std::min(1.0, c.g + 0.5),
                                    std::min(1.0, c.b + 0.5), a);
  cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, a * 0.7);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void Circle(cairo_t* cr, double cx, double cy, double r) {
  // A fresh sub-path stops the arc from joining the current point with a line, so several circles
  // can share one fill.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Text(cairo_t* cr, double x, double y, double w, double h, const std::string& utf8,
          const TextStyle& style) {
  if (utf8.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.serif ? "DejaVu Serif" : style.family);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  // A size of 0 starts at 78% of the box height, for example 15.6 pixels for a 20-pixel box.
  double size = style.size > 0 ? style.size : h * 0.78;
  int pw = 0, ph = 0;
  const double room = w - 2 * style.outline - 1;
  for (;;) {
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    pw = logical.width;
    ph = logical.height;
    // Each failed pass shrinks the size by 8%. The loop ends once the width fits room and the
    // height is at most 1.35 box heights, or once the size falls below 4, in which case the text
    // is drawn even if it still overflows.
    if ((pw <= room && ph <= h * 1.35) || size < 4) break;
    size *= 0.92;
  }
  double tx = x + (w - pw) / 2;
  if (style.align == Align::kLeft) tx = x + style.outline + 1;
  if (style.align == Align::kRight) tx = x + w - pw - style.outline - 1;
  const double ty = y + (h - ph) / 2;
  cairo_save(cr);
  cairo_move_to(cr, tx, ty);
  pango_cairo_layout_path(cr, layout);
  if (style.outline > 0) {
    SetColour(cr, style.outlineColour);
    cairo_set_line_width(cr, style.outline * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The stroke is twice the outline width, so a full outline width shows outside the glyph
    // edges. Preserve keeps the path for the fill that follows, which covers the inner half of the
    // stroke.
    cairo_stroke_preserve(cr);
  }
  SetColour(cr, style.colour);
  cairo_fill(cr);
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace db
