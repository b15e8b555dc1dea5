// The six picture sheets and the pictures loaded from their own files.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "frame/image_ids.h"
#include "paint.h"

namespace db {

using CellPainter = std::function<void(cairo_t* cr, double w, double h)>;

class Sheets {
 public:
  Sheets();
  ~Sheets();
  Sheets(const Sheets&) = delete;
  Sheets& operator=(const Sheets&) = delete;

  // Paints one image-table cell: the painter sees the cell as (0, 0, w, h),
  // clipped to it.
  void Paint(int index, const CellPainter& painter);
  cairo_surface_t* Surface(int sheet) const { return surfaces_[sheet - 1]; }
  // Indices of cells that no painter has touched yet.
  std::string Unpainted() const;

 private:
  cairo_surface_t* surfaces_[img::kSheetCount];
  bool painted_[img::kCount] = {};
};

// Drawing of the groups, by kind of picture.
void PaintInterface(Sheets& s);  // captions, labels, digits, glyphs, plates
void PaintSprites(Sheets& s);    // bullets, shots, bombs, items, effects
void PaintActors(Sheets& s);     // ships, enemies, bosses, portraits
void PaintScenes(Sheets& s);     // full-screen pictures, backgrounds, title art

// Shared picture helpers.
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
          double turn = 0);
// Bullet shapes centred in a w x h cell: 0 round, 1 rice, 2 knife, 3 star,
// 4 arrowhead, 5 teardrop, 6 soft disc; the ones that turn point down.
void Bullet(cairo_t* cr, int shape, double w, double h, Rgb c);
// A character figure facing right: hair, dress and face in the given colours.
void Figure(cairo_t* cr, double w, double h, Rgb hair, Rgb dress, double pose, bool wings);

// Standalone pictures.
cairo_surface_t* MakeCaution();
cairo_surface_t* MakeParticles();
cairo_surface_t* MakeFlowerBack();
cairo_surface_t* MakeFlowerBack2();
cairo_surface_t* MakeTexture(const std::string& name);  // model textures by name

}  // namespace db
