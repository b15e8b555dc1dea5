// The data builder: writes every picture, model, sound and the spell-card
// names that the game loads at start-up, and the stage scripts and dialogue
// the play scene reads, into its run folder, and a contact sheet per picture
// sheet for review.
//
//   databuilder --out RUN_DIR --data DATA_DIR [--contact CONTACT_DIR]
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio.h"
#include "bytes.h"
#include "ending.h"
#include "frame/image_cells.h"
#include "models.h"
#include "sheets.h"
#include "stage_data.h"
#include "tools/cp932_convert.h"

namespace fs = std::filesystem;

namespace {

// The player's own files in the run folder; the builder never writes them.
const char* const kPlayerFiles[] = {"dat/score.dat", "dat/spellresult.dat", "config.ini"};

fs::path gOut;

// Maps a game path ("dat\imagedata1.dat") to its place in the run folder.
fs::path RunPath(const std::string& gamePath) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  for (const char* own : kPlayerFiles)
    if (p == own) throw std::runtime_error("refusing to write the player's file " + p);
  if (p.rfind("rpy/", 0) == 0) throw std::runtime_error("refusing to write into rpy/");
  return gOut / p;
}

// Writes through a temporary file, so an interrupted build never leaves half
// a file where the game looks for a whole one.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

void WritePng(const fs::path& path, cairo_surface_t* surface) {
  fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp";
  if (cairo_surface_write_to_png(surface, tmp.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path.string());
  fs::rename(tmp, path);
}

// 24-bit bottom-up BMP of an opaque surface.
std::string BmpBytes(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int row = (w * 3 + 3) & ~3;
  std::string out;
  auto u32 = [&out](std::uint32_t v) { db::AppendU32(&out, v); };
  auto u16 = [&out](std::uint16_t v) { db::AppendU16(&out, v); };
  out += "BM";
  u32(static_cast<std::uint32_t>(54 + row * h));
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(w));
  u32(static_cast<std::uint32_t>(h));
  u16(1);
  u16(24);
  u32(0);
  u32(static_cast<std::uint32_t>(row * h));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = h - 1; y >= 0; --y) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    int written = 0;
    for (int x = 0; x < w; ++x) {
      out.push_back(static_cast<char>(px[x] & 0xff));
      out.push_back(static_cast<char>((px[x] >> 8) & 0xff));
      out.push_back(static_cast<char>((px[x] >> 16) & 0xff));
      written += 3;
    }
    for (; written < row; ++written) out.push_back(0);
  }
  return out;
}

void WriteContactSheet(const fs::path& dir, int sheet, cairo_surface_t* picture) {
  const auto& e = image_cells::kSheetExtents[sheet - 1];
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, e.width, e.height);
  cairo_t* cr = cairo_create(surface);
  // A checkerboard shows where cells are transparent.
  for (int y = 0; y < e.height; y += 16)
    for (int x = 0; x < e.width; x += 16) {
      const double k = ((x + y) / 16) % 2 ? 0.22 : 0.28;
      cairo_set_source_rgb(cr, k, k, k + 0.04);
      cairo_rectangle(cr, x, y, 16, 16);
      cairo_fill(cr);
    }
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  for (int i = img::kCellFirst; i <= img::kCellLast; ++i) {
    const auto& c = image_cells::CellOf(i);
    if (c.sheet != sheet) continue;
    cairo_rectangle(cr, c.x + 0.5, c.y + 0.5, c.width - 1, c.height - 1);
    cairo_set_source_rgba(cr, 0.2, 1.0, 0.4, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    db::TextStyle t;
    t.family = "DejaVu Sans Mono";
    t.size = std::min(11, std::max(7, c.height - 2));
    t.colour = {1, 1, 0.3};
    t.outline = 1.5;
    t.align = db::Align::kLeft;
    db::Text(cr, c.x + 1, c.y + 1, std::max(c.width - 2, 24), t.size + 2, std::to_string(i), t);
  }
  cairo_destroy(cr);
  WritePng(dir / ("sheet" + std::to_string(sheet) + ".png"), surface);
  cairo_surface_destroy(surface);
}

std::string Cp932(const std::string& utf8) {
  std::string out;
  if (!tools::Utf8ToCp932(utf8, &out)) throw std::runtime_error("not convertible to CP932: " + utf8);
  return out;
}

// Spell-card names: 85 lines of UTF-8 become 85 lines of CP932.
void WriteSpellNames(const fs::path& dataDir) {
  std::ifstream in(dataDir / "spellnames.txt", std::ios::binary);
  if (!in) throw std::runtime_error("missing data/spellnames.txt");
  std::string line, out;
  int count = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string bytes = Cp932(line);
    // A slot holds 47 bytes and its terminator.
    if (bytes.size() > 47)
      throw std::runtime_error("spell name longer than 47 bytes: " + line);
    out += bytes + "\n";
    ++count;
  }
  if (count != 85)
    throw std::runtime_error("data/spellnames.txt has " + std::to_string(count) +
                             " names, not 85");
  WriteBytes(RunPath("dat\\spellname.dat"), out);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path data, contact;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--out") gOut = argv[i + 1];
    else if (key == "--data") data = argv[i + 1];
    else if (key == "--contact") contact = argv[i + 1];
  }
  if (gOut.empty() || data.empty()) {
    std::cerr << "usage: databuilder --out RUN_DIR --data DATA_DIR [--contact DIR]\n";
    return 2;
  }
  try {
    // First: a refused line in a hand-written source should fail the build at once.
    db::BuildStageData(data, [](const std::string& gamePath, const std::string& bytes) {
      WriteBytes(RunPath(gamePath), bytes);
    });
    db::Sheets sheets;
    db::PaintScenes(sheets);
    db::PaintInterface(sheets);
    db::PaintSprites(sheets);
    db::PaintActors(sheets);
    const std::string missing = sheets.Unpainted();
    if (!missing.empty()) throw std::runtime_error("cells with no picture: " + missing);
    for (int s = 1; s <= 6; ++s) {
      WritePng(RunPath(image_cells::kSheetFiles[s - 1]), sheets.Surface(s));
      if (!contact.empty()) WriteContactSheet(contact, s, sheets.Surface(s));
    }
    auto once = [](cairo_surface_t* surface, const std::string& gamePath, bool bmp) {
      if (bmp) WriteBytes(RunPath(gamePath), BmpBytes(surface));
      else WritePng(RunPath(gamePath), surface);
      cairo_surface_destroy(surface);
    };
    once(db::MakeCaution(), "dat\\caution.png", false);
    once(db::MakeParticles(), image_cells::kLoadedFiles[0], true);
    once(db::MakeFlowerBack(), image_cells::kLoadedFiles[1], false);
    once(db::MakeFlowerBack2(), image_cells::kLoadedFiles[2], false);

    for (const auto& model : db::BuildModels()) {
      WriteBytes(RunPath("model\\" + model.name + ".mqo"), model.text);
      for (const auto& tex : model.textures)
        once(db::MakeTexture(tex), "model\\" + tex + ".png", false);
    }
    for (const auto& sound : db::BuildEffects())
      WriteBytes(RunPath("audio\\" + sound.stem + ".wav"), db::WaveBytes(sound.samples, db::kRate));
    for (const auto& sound : db::BuildMusic())
      WriteBytes(RunPath("audio\\" + sound.stem + ".wav"), db::WaveBytes(sound.samples, db::kRate));
    WriteSpellNames(data);
    for (const auto& text : db::BuildEndingTexts(data)) WriteBytes(RunPath(text.gamePath), text.bytes);
    // Let the font libraries free their caches, so leak checkers see only ours.
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    FcFini();
  } catch (const std::exception& e) {
    std::cerr << "databuilder: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
