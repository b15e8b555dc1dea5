// Fonts: every name maps to an installed Japanese gothic font found through
// fontconfig; FreeType rasterises glyphs into one atlas texture per font.
// Font types: bit 1 anti-aliased, bit 0 edged (drawn under the text in the
// edge colour, edge width edgeSize, 1 when not given).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace gfx {
namespace {

// An atlas starts small and doubles when full, up to the largest size: most
// fonts only ever hold the few dozen glyphs of a menu or a counter.
constexpr int kAtlasFirstSize = 256;
// The largest atlas side; Reserve refuses any cell wider or taller than this, and an atlas never
// grows past it.
constexpr int kAtlasSize = 1024;


// One cached entry per code point. Metrics fills only advance, and Rasterise fills the rest. A
// width or height of 0 means there is nothing to draw, but the pen still moves by advance.
struct Glyph {
  int advance = 0;
  // Rasterise sets this before it tries to render, so a glyph that fails is not tried again on
  // each draw. It is cleared only when the atlas starts over or GL is lost.
  bool rasterised = false;
  // left is measured rightward from the pen, and top upward from the baseline, as FreeType reports
  // them.
  int left = 0, top = 0, width = 0, height = 0;  // bitmap placement from the pen
  int ax = 0, ay = 0;                            // body in the atlas
  int ex = 0, ey = 0;                            // edge in the atlas (edge fonts)
};

// Each font opens its own FreeType face and owns one atlas, which several quads may still
// reference until Flush. The glyph cache survives atlas restarts, and only the placement is
// redone.
struct Font {
  FT_Face face = nullptr;
  int size = 0;
  bool antiAliased = true;
  int edge = 0;
  int ascender = 0;
  // Holds both metrics-only entries (from measuring) and placed entries (from drawing).
  std::unordered_map<char32_t, Glyph> glyphs;
  std::shared_ptr<Texture> atlas;
  // Shelf packer state: packX is the next free column in the current row, packY is the top of that
  // row, and rowHeight is the tallest cell placed in it so far.
  int packX = 0, packY = 0, rowHeight = 0;
  // Reserve sets this when the atlas starts over. DrawTextWithFont clears it before each pass and
  // checks it afterward to decide whether to place the string again.
  bool atlasReset = false;
  // Only the face is freed here; the atlas texture goes when its last shared owner does.
  ~Font() {
    if (face) FT_Done_Face(face);
  }
};

// An empty atlas of `side`; false when it cannot be made.
bool MakeAtlas(Font& font, int side) {
  // DrawTextWithFont treats a true result that leaves atlas null as "nothing to draw into".
  const TextureSpec spec{.width = side, .height = side, .transparent = true};
  return S().backend->makeTexture(spec, &font.atlas);
}

// Created on first use. Handles come from kit::HandleTable, which is tagged with kFontHandle.
kit::HandleTable<Font>& Fonts() {
  static kit::HandleTable<Font> pool(kFontHandle);
  return pool;
}

// FreeType is initialised once. If that fails, the null result is kept, so every later MakeFont
// fails without trying again.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// The first installed font that has kana, preferring a fixed-pitch gothic.
const std::string& GothicFontFile() {
  // The search runs once and its result is kept, even when it is empty. In that case every
  // MakeFont fails, and the message is printed only once.
  static const std::string file = [] {
    std::string found;
    if (!FcInit()) return found;
    // The names are tried in order, and the first match that has both checked code points wins.
    const char* wanted[] = {"IPAGothic:lang=ja", "monospace:lang=ja", "sans-serif:lang=ja"};
    for (const char* name : wanted) {
      FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
      if (!pattern) continue;
      // Config and default substitution must run before FcFontMatch, or a generic family name
      // would not resolve to an installed file.
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, pattern, &result);
      // The query pattern is no longer needed once the match exists. path points into match, so it
      // is copied into found before match is destroyed.
      FcPatternDestroy(pattern);
      if (!match) continue;
      FcChar8* path = nullptr;
      FcCharSet* chars = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
          FcCharSetHasChar(chars, 0x3042) && FcCharSetHasChar(chars, 0x6F22)) {
        found = reinterpret_cast<const char*>(path);
      }
      FcPatternDestroy(match);
      if (!found.empty()) break;
    }
    if (found.empty()) std::fprintf(stderr, "kit: no Japanese gothic font installed\n");
    return found;
  }();
  return file;
}

// UTF-8 to code points; bad sequences become U+FFFD.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The number of continuation bytes comes from the lead byte: 110xxxxx gives 1, 1110xxxx gives
    // 2, and 11110xxx gives 3. Anything else, including a stray 10xxxxxx, gives -1. For example,
    // 0xE3 >> 4 is 14, so n is 2.
    const int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence occupies bytes i through i+n, so it is cut short when i+n reaches the end. It
    // then becomes one replacement character, and the scan moves one byte on.
    if (n < 0 || i + n >= s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // These are the lead byte's payload bits, and each continuation byte then adds 6 more.
    char32_t cp = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // On a bad continuation byte only the lead byte is consumed, so the following bytes are
    // decoded again as possible lead bytes.
    i += ok ? n + 1 : 1;
  }
  return out;
}

// CP932 text is converted to UTF-8 by kit first, then decoded here.
std::u32string DecodeCp932(const char* text, std::size_t bytes) {
  return DecodeUtf8(kit::Cp932ToUtf8(text, bytes));
}

// The lookup is cached. The default load is used only for the advance, which is a 26.6 fixed-point
// value rounded to pixels: for example, 1000 becomes (1000+32)>>6 = 16. A failed load is cached
// with advance 0.
Glyph& Metrics(Font& font, char32_t cp) {
  auto it = font.glyphs.find(cp);
  if (it != font.glyphs.end()) return it->second;
  Glyph g;
  if (FT_Load_Char(font.face, cp, FT_LOAD_DEFAULT) == 0) {
    g.advance = static_cast<int>((font.face->glyph->advance.x + 32) >> 6);
  }
  return font.glyphs.emplace(cp, g).first->second;
}

// This is shelf packing. It returns false only for a cell larger than kAtlasSize or when a larger
// atlas cannot be made. When the atlas starts over, the caller still gets a cell, at (0,0).
bool Reserve(Font& font, int w, int h, int* x, int* y) {
  if (w > kAtlasSize || h > kAtlasSize) return false;
  // When the cell does not fit in the rest of the row, a new row opens below the tallest cell of
  // the current row.
  if (font.packX + w > font.atlas->width) {
    font.packX = 0;
    font.packY += font.rowHeight;
    font.rowHeight = 0;
  }
  const int side = font.atlas->width;
  if (font.packY + h > side || w > side) {
    // Full: a larger atlas, or at the largest size the same one, starts
    // over; glyphs are drawn again as needed.
    Flush();
    int larger = side;
    while (larger < kAtlasSize && (larger == side || w > larger || h > larger)) larger *= 2;
    if (larger != side && !MakeAtlas(font, larger)) return false;
    // Every glyph is cleared here, including the one being placed now, so each glyph is placed
    // again on the caller's next pass.
    for (auto& [cp, glyph] : font.glyphs) glyph.rasterised = false;
    font.packX = font.packY = font.rowHeight = 0;
    font.atlasReset = true;
  }
  *x = font.packX;
  *y = font.packY;
  font.packX += w;
  font.rowHeight = std::max(font.rowHeight, h);
  return true;
}

// The pixels are white, with the coverage in alpha, so the colour comes from the quad's vertex
// colour. The coverage must hold w×h bytes.
void Upload(Font& font, int x, int y, int w, int h, const std::vector<std::uint8_t>& coverage) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
  for (std::size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
  glBindTexture(GL_TEXTURE_2D, font.atlas->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// The glyph's coverage, one byte a pixel, and where it sits from the pen.
struct GlyphBitmap {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// This renders into a plain coverage buffer, without touching the atlas. PictureFont uses it
// directly.
bool RenderGlyph(const Font& font, char32_t cp, GlyphBitmap* out) {
  // Font type bit 1 selects grey-level anti-aliasing. Otherwise FreeType renders 1 bit per pixel.
  FT_Int32 flags = FT_LOAD_RENDER | (font.antiAliased ? FT_LOAD_TARGET_NORMAL
                                                      : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME));
  if (FT_Load_Char(font.face, cp, flags) != 0) return false;
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  out->width = static_cast<int>(bm.width);
  out->height = static_cast<int>(bm.rows);
  out->coverage.assign(static_cast<std::size_t>(out->width) * out->height, 0);
  for (int y = 0; y < out->height; ++y) {
    // Rows are addressed through pitch, because a bitmap row may hold more bytes than its width
    // needs.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < out->width; ++x) {
      // Mono bitmaps pack 8 pixels per byte, most significant bit first. For example, x = 10 reads
      // byte 1, bit 5, and gives 0 or 255.
      out->coverage[static_cast<std::size_t>(y) * out->width + x] =
          bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                              : row[x];
    }
  }
  return true;
}

// Puts the glyph's bitmap (and its edge) into the atlas.
void Rasterise(Font& font, char32_t cp, Glyph& g) {
  g.rasterised = true;
  GlyphBitmap bitmap;
  if (!RenderGlyph(font, cp, &bitmap)) {
    g.width = g.height = 0;
    return;
  }
  g.left = bitmap.left;
  g.top = bitmap.top;
  g.width = bitmap.width;
  g.height = bitmap.height;
  // An empty bitmap (a space, for example) keeps its advance but takes no atlas cell.
  if (g.width == 0 || g.height == 0) return;
  const std::vector<std::uint8_t>& coverage = bitmap.coverage;
  // If there is no room, width 0 makes drawing skip this glyph.
  if (!Reserve(font, g.width, g.height, &g.ax, &g.ay)) {
    g.width = g.height = 0;
    return;
  }
  Upload(font, g.ax, g.ay, g.width, g.height, coverage);
  if (font.edge > 0) {
    // The edge is the body's coverage widened by the edge size.
    const int e = font.edge, ew = g.width + 2 * e, eh = g.height + 2 * e;
    std::vector<std::uint8_t> edge(static_cast<std::size_t>(ew) * eh, 0);
    for (int y = 0; y < eh; ++y) {
      for (int x = 0; x < ew; ++x) {
        std::uint8_t best = 0;
        for (int dy = -e; dy <= e; ++dy) {
          // Edge pixel (x, y) lines up with body pixel (x−e, y−e), because the edge cell is e
          // pixels larger on each side.
          const int sy = y - e + dy;
          if (sy < 0 || sy >= g.height) continue;
          for (int dx = -e; dx <= e; ++dx) {
            const int sx = x - e + dx;
            if (sx < 0 || sx >= g.width || dx * dx + dy * dy > e * e + e) continue;
            best = std::max(best, coverage[static_cast<std::size_t>(sy) * g.width + sx]);
          }
        }
        edge[static_cast<std::size_t>(y) * ew + x] = best;
      }
    }
    // This Reserve may start the atlas over after the body was uploaded. atlasReset then causes
    // another pass, which places both again.
    if (!Reserve(font, ew, eh, &g.ex, &g.ey)) return;
    Upload(font, g.ex, g.ey, ew, eh, edge);
  }
}

// The quad covers the screen rectangle x..x+w by y..y+h. Its UVs are the atlas cell divided by the
// atlas size, and CellClamp gives the limits handed on to AddQuad.
void Quad(const Texture& atlas, int x, int y, int ax, int ay, int w, int h, std::uint8_t r,
          std::uint8_t gr, std::uint8_t b, std::uint8_t a) {
  const float px[4] = {float(x), float(x + w), float(x + w), float(x)};
  const float py[4] = {float(y), float(y), float(y + h), float(y + h)};
  const float u0 = float(ax) / atlas.width, u1 = float(ax + w) / atlas.width;
  const float v0 = float(ay) / atlas.height, v1 = float(ay + h) / atlas.height;
  const float pu[4] = {u0, u1, u1, u0}, pv[4] = {v0, v0, v1, v1};
  float clampRect[4];
  CellClamp(atlas, ax, ay, w, h, clampRect);
  AddQuad(atlas, px, py, pu, pv, clampRect, r, gr, b, a, true);
}

// Returns null for a size outside 1..512, when no library or font file is available, or when
// FreeType fails. Font type bit 0 enables the edge, whose width is clamped to 1..16. For example,
// type 3 with edgeSize 0 gives an anti-aliased font with edge 1. A negative type is treated as 0.
std::unique_ptr<Font> MakeFont(int size, int fontType, int edgeSize) {
  if (size <= 0 || size > 512) return nullptr;
  FT_Library library = Library();
  const std::string& file = GothicFontFile();
  if (!library || file.empty()) return nullptr;
  auto font = std::make_unique<Font>();
  if (FT_New_Face(library, file.c_str(), 0, &font->face) != 0) {
    font->face = nullptr;
    return nullptr;
  }
  // The unique_ptr is dropped here, and the Font destructor frees the face that was already
  // opened.
  if (FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(size)) != 0) return nullptr;
  font->size = size;
  const int type = fontType < 0 ? 0 : fontType;
  font->antiAliased = (type & 2) != 0;
  font->edge = (type & 1) ? (edgeSize > 0 ? std::min(edgeSize, 16) : 1) : 0;
  // The ascender is rounded from 26.6 fixed point, like the advance. Drawing adds it to y, so y is
  // the top of the line.
  font->ascender = static_cast<int>((font->face->size->metrics.ascender + 32) >> 6);
  return font;
}

// Code points below 0x20 are skipped, just as they are when drawing. Only metrics are loaded, so
// measuring needs no atlas or GL.
int TextWidth(Font& font, const char* text, std::size_t bytes) {
  int width = 0;
  for (char32_t cp : DecodeCp932(text, bytes)) {
    if (cp >= 0x20) width += Metrics(font, cp).advance;
  }
  return width;
}

}  // namespace

void ReleaseAllFonts() { Fonts().Clear(); }

// Only GL-side data is dropped. Advances stay cached, and the next DrawTextWithFont makes a fresh
// atlas and places glyphs again.
void FontsLoseGl() {
  Fonts().ForEach([](Font& font) {
    font.atlas.reset();
    for (auto& [cp, glyph] : font.glyphs) glyph.rasterised = false;
    font.packX = font.packY = font.rowHeight = 0;
  });
}

}  // namespace gfx

using gfx::Font;
using gfx::Fonts;

// Only size, fontType and edgeSize are used. Returns a handle, or -1 when the font cannot be made.
int CreateFontToHandle(const char* /*name*/, int size, int /*thickness*/, int fontType,
                       int /*charSet*/, int edgeSize, int /*italic*/, int /*handle*/) {
  std::unique_ptr<Font> font = gfx::MakeFont(size, fontType, edgeSize);
  return font ? Fonts().Add(std::move(font)) : -1;
}

int ReleaseFont(int font) {
  if (!Fonts().Get(font)) return -1;
  // Queued quads may still use this font's atlas, so they are drawn before the font goes.
  gfx::Flush();
  Fonts().Remove(font);
  return 0;
}

int MeasureTextWidth(const char* text, int bytes, int font, int /*vertical*/) {
  Font* f = Fonts().Get(font);
  if (!f || !text) return -1;
  if (bytes <= 0) return 0;
  // bytes is an upper bound. An earlier NUL ends the text sooner.
  return gfx::TextWidth(*f, text, strnlen(text, static_cast<std::size_t>(bytes)));
}

int DrawTextWithFont(int x, int y, const char* text, unsigned int colour, int font,
                     unsigned int edgeColour, int /*vertical*/) {
  // The call is recorded before any checks, so calls that fail are recorded too.
  kit::Record("DrawTextWithFont", font, {x, y, static_cast<int>(colour), static_cast<int>(edgeColour)}, {}, text);
  Font* f = Fonts().Get(font);
  if (!f || !text) return -1;
  // The atlas is made lazily at 256 on the first draw, and again after FontsLoseGl.
  if (!f->atlas) {
    if (!gfx::MakeAtlas(*f, gfx::kAtlasFirstSize)) return -1;
    if (!f->atlas) return 0;  // nothing to draw into (null renderer, or not started)
  }
  const std::u32string cps = gfx::DecodeCp932(text, std::strlen(text));
  // Every glyph of the string goes into the atlas before any is drawn, so a
  // full atlas starting over never leaves a drawn glyph pointing at old cells.
  // Tries: one per growth of the atlas, then one start-over at its largest size.
  for (int attempt = 0; attempt < 4; ++attempt) {
    f->atlasReset = false;
    for (char32_t cp : cps) {
      if (cp < 0x20) continue;
      gfx::Glyph& g = gfx::Metrics(*f, cp);
      if (!g.rasterised) gfx::Rasterise(*f, cp, g);
    }
    if (!f->atlasReset) break;
  }
  const std::uint8_t a = static_cast<std::uint8_t>(gfx::CurrentParam());
  // A glyph's top is measured upward from the baseline, so it is subtracted in screen space.
  const int baseline = y + f->ascender;
  // The edges are queued first, so the body quads are drawn over them.
  if (f->edge > 0) {
    std::uint8_t c[3];
    gfx::BrightColour((edgeColour >> 16) & 255, (edgeColour >> 8) & 255, edgeColour & 255, c);
    int pen = x;
    for (char32_t cp : cps) {
      if (cp < 0x20) continue;
      // Every code point of at least 0x20 was entered into the map by the Metrics loop, so this
      // lookup finds an existing entry.
      const gfx::Glyph& g = f->glyphs[cp];
      if (g.width > 0) {
        // The edge cell is edge pixels larger on each side, so its corner moves up and left by
        // that amount.
        gfx::Quad(*f->atlas, pen + g.left - f->edge, baseline - g.top - f->edge, g.ex, g.ey,
                  g.width + 2 * f->edge, g.height + 2 * f->edge, c[0], c[1], c[2], a);
      }
      pen += g.advance;
    }
  }
  std::uint8_t c[3];
  gfx::BrightColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, c);
  int pen = x;
  for (char32_t cp : cps) {
    if (cp < 0x20) continue;
    const gfx::Glyph& g = f->glyphs[cp];
    if (g.width > 0) {
      gfx::Quad(*f->atlas, pen + g.left, baseline - g.top, g.ax, g.ay, g.width, g.height, c[0],
                c[1], c[2], a);
    }
    pen += g.advance;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Text into a picture in memory
// ---------------------------------------------------------------------------
struct kit::PictureFont::Impl {
  std::unique_ptr<Font> font;
};

kit::PictureFont::PictureFont(int size) {
  // Type 2 means anti-aliased with no edge. If the font cannot be made, impl_ stays null, and
  // every method then does nothing or returns 0.
  if (std::unique_ptr<Font> font = gfx::MakeFont(size, 2, -1)) {
    impl_ = std::make_unique<Impl>();
    impl_->font = std::move(font);
  }
}

kit::PictureFont::~PictureFont() = default;

int kit::PictureFont::Ascender() const { return impl_ ? impl_->font->ascender : 0; }

int kit::PictureFont::Width(std::string_view cp932) {
  return impl_ ? gfx::TextWidth(*impl_->font, cp932.data(), cp932.size()) : 0;
}

// Glyphs are rendered straight into a 32-bit picture, without any atlas or GL. Pixels outside
// width×height are skipped.
void kit::PictureFont::Draw(std::uint32_t* pixels, int width, int height, int x, int y,
                            std::string_view cp932, std::uint32_t rgb) {
  if (!impl_) return;
  Font& font = *impl_->font;
  const int baseline = y + font.ascender;
  int pen = x;
  gfx::GlyphBitmap bitmap;
  for (char32_t cp : gfx::DecodeCp932(cp932.data(), cp932.size())) {
    if (cp < 0x20) continue;
    if (gfx::RenderGlyph(font, cp, &bitmap)) {
      for (int gy = 0; gy < bitmap.height; ++gy) {
        const int py = baseline - bitmap.top + gy;
        if (py < 0 || py >= height) continue;
        for (int gx = 0; gx < bitmap.width; ++gx) {
          const int px = pen + bitmap.left + gx;
          if (px < 0 || px >= width) continue;
          const std::uint32_t a = bitmap.coverage[static_cast<std::size_t>(gy) * bitmap.width + gx];
          std::uint32_t& dst = pixels[static_cast<std::size_t>(py) * width + px];
          std::uint32_t out = 0xFF000000u;
          // The three low bytes are blended with rounding, and the top byte is always 255. For
          // example, with a=128, d=0 and s=255, the result is (0+32640+127)/255 = 128.
          for (int shift = 0; shift <= 16; shift += 8) {
            const std::uint32_t d = (dst >> shift) & 255, s = (rgb >> shift) & 255;
            out |= ((d * (255 - a) + s * a + 127) / 255) << shift;
          }
          dst = out;
        }
      }
    }
    // The pen advances even when rendering failed, using the cached metrics.
    pen += gfx::Metrics(font, cp).advance;
  }
}
