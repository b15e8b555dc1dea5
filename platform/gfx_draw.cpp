// 2D drawing state and primitives: images whole, mirrored, turned, stretched,
// cut and four-cornered, rectangles and points. Every draw becomes quads in
// the batch; a draw that honours alpha sends only the box round the cell's
// visible texels.
#include <algorithm>
#include <cmath>

#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace gfx {

void Clip(int x1, int y1, int x2, int y2) {
  auto& s = S();
  s.clipX1 = std::clamp(x1, 0, s.target.width);
  s.clipY1 = std::clamp(y1, 0, s.target.height);
  s.clipX2 = std::clamp(x2, s.clipX1, s.target.width);
  s.clipY2 = std::clamp(y2, s.clipY1, s.target.height);
}

namespace {
std::uint64_t g_quadsDrawn = 0;
double g_quadArea = 0.0;
}  // namespace

void CountQuad(const float px[4], const float py[4]) {
  ++g_quadsDrawn;
  const auto& s = S();
  if (px[0] == px[3] && px[1] == px[2] && py[0] == py[1] && py[2] == py[3]) {
    // Upright: only what lies inside the clip rectangle is drawn.
    const float w = std::min(std::max(px[0], px[1]), float(s.clipX2)) -
                    std::max(std::min(px[0], px[1]), float(s.clipX1));
    const float h = std::min(std::max(py[0], py[2]), float(s.clipY2)) -
                    std::max(std::min(py[0], py[2]), float(s.clipY1));
    if (w > 0 && h > 0) g_quadArea += double(w) * h;
    return;
  }
  double twice = 0.0;
  for (int i = 0; i < 4; ++i) twice += double(px[i]) * py[(i + 1) % 4] - double(px[(i + 1) % 4]) * py[i];
  g_quadArea += std::fabs(twice) / 2;
}

namespace {

// Draws the cell of `img` onto the quad px/py (TL, TR, BR, BL) with texture
// corners in cell pixels (su/sv, relative to the cell).
int DrawCell(const Image& img, const float px[4], const float py[4], const float su[4],
             const float sv[4], int cx, int cy, int cw, int ch, int trans) {
  if (!img.texture) return 0;
  const Texture& tex = *img.texture;
  float pu[4], pv[4], clampRect[4];
  for (int i = 0; i < 4; ++i) {
    pu[i] = (img.x + su[i]) / tex.width;
    pv[i] = (img.y + sv[i]) / tex.height;
  }
  CellClamp(tex, img.x + cx, img.y + cy, cw, ch, clampRect);
  std::uint8_t c[3];
  BrightColour(255, 255, 255, c);
  const auto alpha = static_cast<std::uint8_t>(CurrentParam());
  // With alpha honoured, fully transparent texels leave the target as it is
  // in every blend mode, so only the box round the visible ones need be
  // drawn. It maps onto the screen through the quad's own affine map, which
  // only a parallelogram has (a free four-corner draw stays whole).
  const float skewX = px[0] + px[2] - px[1] - px[3], skewY = py[0] + py[2] - py[1] - py[3];
  if (trans != 0 && S().trimDraws && img.coverage != Image::Coverage::kWhole &&
      std::fabs(skewX) < 1.0f / 256 && std::fabs(skewY) < 1.0f / 256) {
    if (img.coverage == Image::Coverage::kNothing) return 0;
    const float u0 = std::max(img.visibleBox[0], static_cast<float>(cx));
    const float v0 = std::max(img.visibleBox[1], static_cast<float>(cy));
    const float u1 = std::min(img.visibleBox[2], static_cast<float>(cx + cw));
    const float v1 = std::min(img.visibleBox[3], static_cast<float>(cy + ch));
    if (u1 <= u0 || v1 <= v0) return 0;
    const float bu[4] = {u0, u1, u1, u0}, bv[4] = {v0, v0, v1, v1};
    float qx[4], qy[4], qu[4], qv[4];
    const float du = su[1] - su[0], dv = sv[3] - sv[0];
    for (int i = 0; i < 4; ++i) {
      const float fs = (bu[i] - su[0]) / du, ft = (bv[i] - sv[0]) / dv;
      qx[i] = px[0] + fs * (px[1] - px[0]) + ft * (px[3] - px[0]);
      qy[i] = py[0] + fs * (py[1] - py[0]) + ft * (py[3] - py[0]);
      qu[i] = (img.x + bu[i]) / tex.width;
      qv[i] = (img.y + bv[i]) / tex.height;
    }
    AddQuad(tex, qx, qy, qu, qv, clampRect, c[0], c[1], c[2], alpha, true);
    return 0;
  }
  AddQuad(tex, px, py, pu, pv, clampRect, c[0], c[1], c[2], alpha, trans != 0);
  return 0;
}

int DrawWhole(const Image& img, const float px[4], const float py[4], bool mirror, int trans) {
  const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
  const float su[4] = {mirror ? w : 0, mirror ? 0 : w, mirror ? 0 : w, mirror ? w : 0};
  const float sv[4] = {0, 0, h, h};
  return DrawCell(img, px, py, su, sv, 0, 0, img.width, img.height, trans);
}

int DrawTurned(float x, float y, float pivotX, float pivotY, double scale, double angle,
               const Image& img, int trans, int turn) {
  if (scale == 0.0) return 0;
  const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  const double lx[4] = {-pivotX, img.width - pivotX, img.width - pivotX, -pivotX};
  const double ly[4] = {-pivotY, -pivotY, img.height - pivotY, img.height - pivotY};
  float px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    // Clockwise on a y-down screen.
    px[i] = static_cast<float>(x + lx[i] * c - ly[i] * s);
    py[i] = static_cast<float>(y + lx[i] * s + ly[i] * c);
  }
  return DrawWhole(img, px, py, turn != 0, trans);
}

// White from the page while the batch is on it (or not yet on anything),
// so shapes among sprites do not end the batch. The point sampled is the
// middle of the page's white block, where both filters read only white.
const Texture& WhiteTexel(float* u, float* v) {
  auto& s = S();
  if (s.page && (s.batch.empty() || s.batchTexture == s.page->id)) {
    *u = (s.page->whiteX + 2.0f) / s.page->width;
    *v = (s.page->whiteY + 2.0f) / s.page->height;
    return *s.page;
  }
  *u = *v = 0.5f;
  return *s.white;
}

int FillRect(int x1, int y1, int x2, int y2, unsigned int colour) {
  auto& s = S();
  if (x2 <= x1 || y2 <= y1 || !s.white) return 0;
  const float px[4] = {float(x1), float(x2), float(x2), float(x1)};
  const float py[4] = {float(y1), float(y1), float(y2), float(y2)};
  float u = 0, v = 0;
  const Texture& tex = WhiteTexel(&u, &v);
  const float pu[4] = {u, u, u, u}, pv[4] = {v, v, v, v};
  const float clampRect[4] = {u, v, u, v};
  std::uint8_t c[3];
  BrightColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, c);
  AddQuad(tex, px, py, pu, pv, clampRect, c[0], c[1], c[2],
          static_cast<std::uint8_t>(CurrentParam()), false);
  return 0;
}

int FillPoint(int x, int y, unsigned int colour) {
  if (!S().white) return 0;
  float u = 0, v = 0;
  const Texture& tex = WhiteTexel(&u, &v);
  std::uint8_t c[3];
  BrightColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, c);
  AddPoint(tex, x, y, u, v, c[0], c[1], c[2], static_cast<std::uint8_t>(CurrentParam()));
  return 0;
}

}  // namespace
}  // namespace gfx

using gfx::S;

// ---------------------------------------------------------------------------
// 2D state
// ---------------------------------------------------------------------------
int SetBlendMode(int mode, int param) {
  kit::Record("SetBlendMode", -1, {mode, param});
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 11) return -1;
  S().blendMode = mode;
  S().blendParam = std::clamp(param, 0, 255);
  return 0;
}

int SetDrawBrightness(int r, int g, int b) {
  kit::Record("SetDrawBrightness", -1, {r, g, b});
  S().brightR = std::clamp(r, 0, 255);
  S().brightG = std::clamp(g, 0, 255);
  S().brightB = std::clamp(b, 0, 255);
  return 0;
}

int SetTextureFilter(int mode) {
  if (mode != 0 && mode != 1) return -1;
  S().filter = mode;
  return 0;
}

int SetClipRect(int x1, int y1, int x2, int y2) {
  kit::Record("SetClipRect", -1, {x1, y1, x2, y2});
  gfx::Clip(x1, y1, x2, y2);
  return 0;
}

unsigned int PackColour(int r, int g, int b) {
  return (static_cast<unsigned>(std::clamp(r, 0, 255)) << 16) |
         (static_cast<unsigned>(std::clamp(g, 0, 255)) << 8) |
         static_cast<unsigned>(std::clamp(b, 0, 255));
}

// ---------------------------------------------------------------------------
// 2D primitives
// ---------------------------------------------------------------------------
int DrawImage(int x, int y, int image, int trans) {
  kit::Record("DrawImage", image, {x, y, trans});
  // The frame's whole-screen copy onto the back buffer, mostly: a full
  // screen's worth of texels the rasterizer need not move.
  if (gfx::TradeWithBackBuffer(image, x, y, trans)) return 0;
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  const float x1 = float(x), y1 = float(y), x2 = float(x + img->width), y2 = float(y + img->height);
  const float px[4] = {x1, x2, x2, x1}, py[4] = {y1, y1, y2, y2};
  return gfx::DrawWhole(*img, px, py, false, trans);
}

int DrawImageMirrored(int x, int y, int image, int trans) {
  kit::Record("DrawImageMirrored", image, {x, y, trans});
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  const float x1 = float(x), y1 = float(y), x2 = float(x + img->width), y2 = float(y + img->height);
  const float px[4] = {x1, x2, x2, x1}, py[4] = {y1, y1, y2, y2};
  return gfx::DrawWhole(*img, px, py, true, trans);
}

int DrawImageRotated(int x, int y, double scale, double angle, int image, int trans, int turn) {
  kit::Record("DrawImageRotated", image, {x, y, trans, turn}, {scale, angle});
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  return gfx::DrawTurned(float(x), float(y), float(img->width / 2), float(img->height / 2), scale,
                         angle, *img, trans, turn);
}

int DrawImageRotatedAbout(int x, int y, int cx, int cy, double scale, double angle, int image,
                          int trans, int turn) {
  kit::Record("DrawImageRotatedAbout", image, {x, y, cx, cy, trans, turn}, {scale, angle});
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  return gfx::DrawTurned(float(x), float(y), float(cx), float(cy), scale, angle, *img, trans, turn);
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int trans) {
  kit::Record("DrawImageStretched", image, {x1, y1, x2, y2, trans});
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  if (x1 == x2 || y1 == y2) return 0;
  // Corners follow the arguments, so x2 < x1 (or y2 < y1) mirrors.
  const float px[4] = {float(x1), float(x2), float(x2), float(x1)};
  const float py[4] = {float(y1), float(y1), float(y2), float(y2)};
  return gfx::DrawWhole(*img, px, py, false, trans);
}

int DrawImageRect(int dx, int dy, int sx, int sy, int width, int height, int image, int trans,
                  int turn) {
  kit::Record("DrawImageRect", image, {dx, dy, sx, sy, width, height, trans, turn});
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  // Clip the source to the image; the destination moves with the clipped edges.
  const int cx1 = std::max(sx, 0), cy1 = std::max(sy, 0);
  const long long rx = static_cast<long long>(sx) + width, ry = static_cast<long long>(sy) + height;
  const int cx2 = static_cast<int>(std::min<long long>(rx, img->width));
  const int cy2 = static_cast<int>(std::min<long long>(ry, img->height));
  if (cx2 <= cx1 || cy2 <= cy1) return 0;
  const int w = cx2 - cx1, h = cy2 - cy1;
  // A mirrored draw shows the source's right edge on the left.
  const int ox = turn ? static_cast<int>(rx - cx2) : cx1 - sx;
  const float x1 = float(dx + ox), y1 = float(dy + cy1 - sy), x2 = x1 + w, y2 = y1 + h;
  const float px[4] = {x1, x2, x2, x1}, py[4] = {y1, y1, y2, y2};
  const float l = float(cx1), r = float(cx2);
  const float su[4] = {turn ? r : l, turn ? l : r, turn ? l : r, turn ? r : l};
  const float sv[4] = {float(cy1), float(cy1), float(cy2), float(cy2)};
  return gfx::DrawCell(*img, px, py, su, sv, cx1, cy1, w, h, trans);
}

int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int trans) {
  kit::Record("DrawImageQuad", image, {x1, y1, x2, y2, x3, y3, x4, y4});
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  const float px[4] = {float(x1), float(x2), float(x3), float(x4)};
  const float py[4] = {float(y1), float(y2), float(y3), float(y4)};
  return gfx::DrawWhole(*img, px, py, false, trans);
}

int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled) {
  kit::Record("DrawRectangle", -1, {x1, y1, x2, y2, static_cast<int>(colour), filled});
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (filled) return gfx::FillRect(x1, y1, x2, y2, colour);
  // Outline: each pixel once, so blended outlines have even corners.
  gfx::FillRect(x1, y1, x2, std::min(y1 + 1, y2), colour);
  if (y2 - 1 > y1) gfx::FillRect(x1, y2 - 1, x2, y2, colour);
  gfx::FillRect(x1, y1 + 1, std::min(x1 + 1, x2), y2 - 1, colour);
  if (x2 - 1 > x1) gfx::FillRect(x2 - 1, y1 + 1, x2, y2 - 1, colour);
  return 0;
}

int DrawPoint(int x, int y, unsigned int colour) {
  kit::Record("DrawPoint", -1, {x, y, static_cast<int>(colour)});
  return gfx::FillPoint(x, y, colour);
}


std::uint64_t KitQuadsDrawn() { return gfx::g_quadsDrawn; }
double KitQuadArea() { return gfx::g_quadArea; }

int IsDrawingShown() { return S().backend != &gfx::kNullBackend || kit::g_recordingCalls ? 1 : 0; }
