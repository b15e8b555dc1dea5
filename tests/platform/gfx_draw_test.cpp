// 2D drawing on the real GL path (offscreen software rasterizer): blend
// formulas read back from a render target, brightness, clipping, render-target
// persistence, bilinear sampling inside a sheet's cell, the primitives'
// geometry, batching and the trimmed drawing of partly transparent images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

struct Rgba {
  int r, g, b, a;
};

// Writes a PNG made of `pixels` (rows top first).
void WritePng(const std::string& path, int w, int h, const std::vector<Rgba>& pixels) {
  std::vector<std::uint8_t> raw;
  for (const Rgba& p : pixels) {
    raw.push_back(static_cast<std::uint8_t>(p.r));
    raw.push_back(static_cast<std::uint8_t>(p.g));
    raw.push_back(static_cast<std::uint8_t>(p.b));
    raw.push_back(static_cast<std::uint8_t>(p.a));
  }
  const std::string bytes = qmtest::EncodePng(w, h, raw);
  ASSERT_FALSE(bytes.empty());
  qmtest::WriteFile(path, bytes);
}

int Red(std::uint32_t p) { return (p >> 16) & 255; }
int Green(std::uint32_t p) { return (p >> 8) & 255; }
int Blue(std::uint32_t p) { return p & 255; }

class GfxDrawTest : public qmtest::GlTargetTest {
 protected:
  // A solid image of one colour.
  int Solid(const Rgba& c, int w = 4, int h = 4) {
    const std::string name = "solid" + std::to_string(counter_++) + ".png";
    WritePng(name, w, h, std::vector<Rgba>(static_cast<std::size_t>(w) * h, c));
    return LoadImageFile(name.c_str(), 0);
  }
  void Reset() {
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    SetTextureFilter(0);
  }
  // A fresh 64x64 render target, selected, with the draw settings reset.
  int NewCanvas() {
    SetCreateAsRenderTarget(1);
    const int canvas = MakeGraph(64, 64, 0);
    SetCreateAsRenderTarget(0);
    SelectRenderTarget(canvas);
    Reset();
    return canvas;
  }
  // Ends the frame: the canvas's pixels and the frame's draw calls.
  std::pair<std::vector<std::uint32_t>, int> FinishCanvas(int canvas) {
    PresentFrame();
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(canvas, 0, 0, 64, 64, &px));
    return {px, KitDrawCallsLastFrame()};
  }
  // A point, or the one-pixel rectangle it stands for.
  static void PointOrPixel(bool point, int x, int y, unsigned colour) {
    if (point) DrawPoint(x, y, colour);
    else
      DrawRectangle(x, y, x + 1, y + 1, colour, 1);
  }
  int counter_ = 0;
};

TEST_F(GfxDrawTest, BlendModesGiveTheirFormulas) {
  struct Case {
    int mode, param, trans, srcAlpha;
    double (*expect)(double dst, double src, double a);
    const char* what;
  };
  auto over = [](double d, double s, double a) { return d * (1 - a) + s * a; };
  auto copy = [](double, double s, double) { return s; };
  auto add = [](double d, double s, double a) { return std::min(255.0, d + s * a); };
  auto sub = [](double d, double s, double a) { return std::max(0.0, d - s * a); };
  auto mul = [](double d, double s, double a) { return d * (s / 255.0 * a + 1 - a); };
  const Case cases[] = {
      {0, 77, 1, 255, copy, "mode 0 ignores the parameter"},
      {0, 255, 0, 100, copy, "mode 0, trans 0: drawn opaque"},
      {0, 255, 1, 100, over, "mode 0, trans 1: the image's alpha is honoured"},
      {1, 128, 1, 255, over, "alpha blend"},
      {1, 128, 0, 100, over, "alpha blend, trans 0: image alpha counts as 255"},
      {1, 300, 1, 128, over, "parameter clamped to 255"},
      {1, -40, 1, 255, over, "parameter clamped to 0"},
      {2, 128, 1, 255, add, "additive"},
      {2, 255, 1, 200, add, "additive, saturating"},
      {3, 96, 1, 255, sub, "subtractive"},
      {3, 255, 1, 255, sub, "subtractive, clamped at 0"},
      {11, 255, 1, 255, mul, "multiplying"},
      {11, 128, 1, 255, mul, "multiplying, half weight"},
  };
  const Rgba dst{200, 100, 40, 255};
  const Rgba srcColour{60, 180, 250, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    DrawRectangle(0, 0, 16, 16, PackColour(dst.r, dst.g, dst.b), 1);
    const int img = Solid({srcColour.r, srcColour.g, srcColour.b, c.srcAlpha});
    ASSERT_GT(img, 0);
    ASSERT_EQ(SetBlendMode(c.mode, c.param), 0);
    ASSERT_EQ(DrawImage(4, 4, img, c.trans), 0);
    const double param = c.mode == 0 ? 255 : std::clamp(c.param, 0, 255);
    const double a = (c.trans ? c.srcAlpha : 255) / 255.0 * param / 255.0;
    const std::uint32_t p = Pixel(5, 5);
    EXPECT_NEAR(Red(p), c.expect(dst.r, srcColour.r, a), 2.0);
    EXPECT_NEAR(Green(p), c.expect(dst.g, srcColour.g, a), 2.0);
    EXPECT_NEAR(Blue(p), c.expect(dst.b, srcColour.b, a), 2.0);
    // Outside the image the destination is untouched.
    const std::uint32_t q = Pixel(1, 1);
    EXPECT_EQ(Red(q), dst.r);
    EXPECT_EQ(Green(q), dst.g);
    ReleaseImage(img, 0);
  }
}

TEST_F(GfxDrawTest, BlendAndBrightnessApplyToShapes) {
  DrawRectangle(0, 0, 16, 16, PackColour(100, 100, 100), 1);
  SetBlendMode(2, 128);
  DrawRectangle(0, 0, 8, 8, PackColour(100, 0, 200), 1);
  DrawPoint(10, 10, PackColour(255, 255, 255));
  std::uint32_t p = Pixel(2, 2);
  EXPECT_NEAR(Red(p), 150, 2);
  EXPECT_NEAR(Green(p), 100, 2);
  EXPECT_NEAR(Blue(p), 200, 2);
  EXPECT_NEAR(Red(Pixel(10, 10)), 228, 2);

  Reset();
  SetDrawBrightness(128, 255, 0);
  DrawRectangle(0, 0, 4, 4, PackColour(200, 200, 200), 1);
  const int img = Solid({200, 200, 200, 255});
  DrawImage(8, 0, img, 0);
  for (std::uint32_t q : {Pixel(1, 1), Pixel(9, 1)}) {
    EXPECT_NEAR(Red(q), 100, 2);
    EXPECT_NEAR(Green(q), 200, 2);
    EXPECT_EQ(Blue(q), 0);
  }
  // Brightness is clamped: values above 255 act as 255.
  SetDrawBrightness(999, 999, 999);
  DrawRectangle(0, 0, 4, 4, PackColour(200, 10, 10), 1);
  EXPECT_EQ(Red(Pixel(1, 1)), 200);
}

TEST_F(GfxDrawTest, ClipRectangleLimitsDrawingAndSelectResetsIt) {
  struct Case {
    int x1, y1, x2, y2;
    int inX1, inY1, inX2, inY2;  // the area that must be drawn (empty when inX2 <= inX1)
  };
  const Case cases[] = {
      {2, 3, 6, 7, 2, 3, 6, 7},          // ordinary; right and bottom excluded
      {-10, -10, 3, 3, 0, 0, 3, 3},      // negative corner
      {5, 5, 2, 2, 0, 0, 0, 0},          // inverted: nothing
      {4, 4, 4, 9, 0, 0, 0, 0},          // empty
      {10, 10, 100, 100, 10, 10, 16, 16} // beyond the target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    SetClipRect(0, 0, 16, 16);
    DrawRectangle(0, 0, 16, 16, PackColour(0, 0, 0), 1);
    ASSERT_EQ(SetClipRect(c.x1, c.y1, c.x2, c.y2), 0);
    DrawRectangle(0, 0, 16, 16, PackColour(255, 255, 255), 1);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(KitReadPixels(target_, 0, 0, 16, 16, &px));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= c.inX1 && x < c.inX2 && y >= c.inY1 && y < c.inY2;
        ASSERT_EQ(Red(px[y * 16 + x]), inside ? 255 : 0) << x << "," << y;
      }
    }
  }
  SetClipRect(0, 0, 1, 1);
  SelectRenderTarget(target_);
  DrawRectangle(0, 0, 16, 16, PackColour(9, 9, 9), 1);
  EXPECT_EQ(Red(Pixel(15, 15)), 9);
}

TEST_F(GfxDrawTest, RenderTargetKeepsItsContentsAndDrawsAsASource) {
  DrawRectangle(0, 0, 16, 16, PackColour(10, 20, 30), 1);
  DrawRectangle(4, 4, 8, 8, PackColour(250, 0, 0), 1);
  for (int frame = 0; frame < 3; ++frame) {
    SelectRenderTarget(kBackBuffer);
    ClearRenderTarget(nullptr);
    PresentFrame();
  }
  EXPECT_EQ(Pixel(5, 5), 0xFFFA0000u);
  EXPECT_EQ(Pixel(0, 0), 0xFF0A141Eu);
  // Drawn as a source onto the back buffer.
  SelectRenderTarget(kBackBuffer);
  DrawImage(100, 50, target_, 0);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(KitReadPixels(kBackBuffer, 104, 54, 1, 1, &px));
  EXPECT_EQ(px[0], 0xFFFA0000u);
  // Clearing part of a target leaves the rest.
  SelectRenderTarget(target_);
  KitRect r{0, 0, 5, 16};
  ClearRenderTarget(&r);
  EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
  EXPECT_EQ(Pixel(6, 6), 0xFFFA0000u);
}

TEST_F(GfxDrawTest, BilinearSamplingStaysInsideTheCell) {
  // A sheet of two 4 x 4 cells: red with a gradient on the left, green on the right.
  std::vector<Rgba> sheet;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      sheet.push_back(x < 4 ? Rgba{200 + x * 10 + y, 0, 0, 255} : Rgba{0, 255, 0, 255});
  WritePng("sheet.png", 8, 4, sheet);
  const int sheetImage = LoadImageFile("sheet.png", 0);
  const int cell = CutSubImage(0, 0, 4, 4, sheetImage);
  ASSERT_GT(cell, 0);
  SetTextureFilter(1);
  // Unscaled at an integer position: an exact copy.
  ClearRenderTarget(nullptr);
  DrawImage(3, 2, cell, 1);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(KitReadPixels(target_, 0, 0, 16, 16, &px));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
      const std::uint32_t want =
          inside ? 0xFF000000u | (std::uint32_t(200 + (x - 3) * 10 + (y - 2)) << 16) : 0xFF000000u;
      ASSERT_EQ(px[y * 16 + x], want) << x << "," << y;
    }
  }
  // Scaled and turned: filtered, but never a trace of the green neighbour.
  ClearRenderTarget(nullptr);
  DrawImageStretched(0, 0, 16, 16, cell, 1);
  DrawImageRotated(8, 8, 2.5, 0.3, cell, 1, 0);
  ASSERT_TRUE(KitReadPixels(target_, 0, 0, 16, 16, &px));
  for (std::uint32_t p : px) ASSERT_EQ(Green(p), 0);
}

TEST_F(GfxDrawTest, PrimitivesPlacePixelsWhereTheKitSays) {
  // Two-pixel image: red on the left, green on the right.
  WritePng("rg.png", 2, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}});
  const int rg = LoadImageFile("rg.png", 0);
  ASSERT_GT(rg, 0);
  // A 4 x 2 image whose left half is red and right half green, for turning.
  WritePng("turn.png", 4, 2,
           {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255},
            {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}});
  const int turn = LoadImageFile("turn.png", 0);
  ASSERT_GT(turn, 0);

  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  const std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, K = 0xFF000000u, W = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"DrawImage", [&] { DrawImage(2, 3, rg, 1); }, {{2, 3, R}, {3, 3, G}, {4, 3, K}, {2, 4, K}}},
      {"DrawImageMirrored", [&] { DrawImageMirrored(2, 3, rg, 1); }, {{2, 3, G}, {3, 3, R}}},
      {"DrawImageStretched", [&] { DrawImageStretched(0, 0, 8, 2, rg, 1); },
       {{0, 0, R}, {3, 1, R}, {4, 0, G}, {7, 1, G}, {8, 0, K}, {0, 2, K}}},
      {"DrawImageStretched mirrors when x2 < x1", [&] { DrawImageStretched(8, 0, 0, 2, rg, 1); },
       {{0, 0, G}, {7, 1, R}}},
      {"DrawImageStretched empty", [&] { DrawImageStretched(4, 4, 4, 9, rg, 1); }, {{4, 4, K}}},
      {"DrawImageRect clips its source", [&] { DrawImageRect(5, 5, -1, 0, 3, 1, rg, 1, 0); },
       {{5, 5, K}, {6, 5, R}, {7, 5, G}, {8, 5, K}}},
      {"DrawImageRect part", [&] { DrawImageRect(5, 5, 1, 0, 1, 1, rg, 1, 0); },
       {{5, 5, G}, {6, 5, K}}},
      {"DrawImageRotated quarter turn clockwise",
       [&] { DrawImageRotated(8, 8, 1.0, 3.14159265358979 / 2, turn, 1, 0); },
       // Centre (2, 1) at (8, 8): the left half turns to the top.
       {{7, 6, R}, {8, 7, R}, {7, 8, G}, {8, 9, G}}},
      {"DrawImageRotated turn mirrors",
       [&] { DrawImageRotated(8, 8, 1.0, 0.0, turn, 1, 1); },
       {{6, 7, G}, {7, 8, G}, {8, 7, R}, {9, 8, R}}},
      {"DrawImageRotated scale 0 draws nothing",
       [&] { DrawImageRotated(8, 8, 0.0, 0.0, turn, 1, 0); }, {{8, 8, K}, {7, 7, K}}},
      {"DrawImageRotatedAbout", [&] { DrawImageRotatedAbout(8, 8, 0, 0, 1.0, 0.0, turn, 1, 0); },
       {{8, 8, R}, {10, 9, G}, {7, 8, K}}},
      {"DrawImageQuad", [&] { DrawImageQuad(2, 2, 6, 2, 6, 4, 2, 4, rg, 1); },
       {{2, 2, R}, {3, 3, R}, {4, 2, G}, {5, 3, G}, {6, 2, K}}},
      {"DrawRectangle filled excludes right and bottom",
       [&] { DrawRectangle(2, 2, 5, 4, PackColour(255, 255, 255), 1); },
       {{2, 2, W}, {4, 3, W}, {5, 2, K}, {2, 4, K}}},
      {"DrawRectangle outline",
       [&] { DrawRectangle(2, 2, 7, 6, PackColour(255, 255, 255), 0); },
       {{2, 2, W}, {6, 2, W}, {2, 5, W}, {6, 5, W}, {4, 3, K}, {7, 2, K}, {2, 6, K}}},
      {"DrawPoint", [&] { DrawPoint(9, 4, PackColour(255, 255, 255)); },
       {{9, 4, W}, {10, 4, K}, {9, 5, K}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRenderTarget(nullptr);
    c.draw();
    for (const Probe& p : c.probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // A bad handle fails and draws nothing.
  EXPECT_EQ(DrawImage(0, 0, 12345, 1), -1);
  EXPECT_EQ(DrawImage(0, 0, -1, 1), -1);
  EXPECT_EQ(DrawImage(0, 0, 0, 1), -1);
  ReleaseImage(rg, 0);
  EXPECT_EQ(DrawImage(0, 0, rg, 1), -1);
}

// Draws that honour alpha send only the box round an image's visible texels;
// every pixel must come out as the whole quad gives it.
TEST_F(GfxDrawTest, TrimmedDrawsMatchWholeQuads) {
  // Sheet of three 20 x 14 cells: an off-centre blob with soft edges and
  // transparent surroundings, a blob touching the cell's left edge, and an
  // opaque green cell (a neighbour that must never bleed in), then a fully
  // transparent one.
  constexpr int kW = 20, kH = 14;
  std::vector<Rgba> sheet(static_cast<std::size_t>(kW * 4) * kH, Rgba{0, 0, 0, 0});
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      Rgba& a = sheet[y * kW * 4 + x];
      if (x >= 6 && x <= 15 && y >= 3 && y <= 9) {
        const bool edge = x == 6 || x == 15 || y == 3 || y == 9;
        a = {40 + x * 10, 250 - y * 12, 90 + x * y, edge ? 60 : 230};
      }
      Rgba& b = sheet[y * kW * 4 + kW + x];
      if (x <= 4 && y >= 5 && y <= 8) b = {250, 200 - x * 30, 30 * y, 255 - x * 40};
      sheet[y * kW * 4 + 2 * kW + x] = {0, 255, 0, 255};
    }
  }
  WritePng("blobs.png", kW * 4, kH, sheet);
  const int sheetImage = LoadImageFile("blobs.png", 0);
  const int blob = CutSubImage(0, 0, kW, kH, sheetImage);
  const int edgeBlob = CutSubImage(kW, 0, kW, kH, sheetImage);
  const int green = CutSubImage(2 * kW, 0, kW, kH, sheetImage);
  const int clear = CutSubImage(3 * kW, 0, kW, kH, sheetImage);
  ASSERT_GT(blob, 0);
  ASSERT_GT(clear, 0);
  using Coverage = gfx::Image::Coverage;
  auto coverage = [](int handle) { return gfx::S().images.Get(handle)->coverage; };
  EXPECT_EQ(coverage(blob), Coverage::kBox);
  EXPECT_EQ(coverage(edgeBlob), Coverage::kBox);
  EXPECT_EQ(coverage(green), Coverage::kWhole);
  EXPECT_EQ(coverage(clear), Coverage::kNothing);

  SetCreateAsRenderTarget(1);
  const int canvas = MakeGraph(64, 64, 0);
  SetCreateAsRenderTarget(0);
  ASSERT_GT(canvas, 0);
  ASSERT_EQ(SelectRenderTarget(canvas), 0);

  struct Case {
    const char* what;
    std::function<void(int image, int trans)> draw;
  };
  // Stretches of 44/20 and 42/14 put no pixel centre exactly on a texel
  // edge, where nearest sampling could go either way.
  const std::vector<Case> cases = {
      {"rotated and scaled",
       [](int i, int t) { DrawImageRotated(30, 29, 1.7, 0.7, i, t, 0); }},
      {"rotated about a point, mirrored",
       [](int i, int t) { DrawImageRotatedAbout(33, 30, 3, 11, 2.2, -2.3, i, t, 1); }},
      {"mirrored", [](int i, int t) { DrawImageMirrored(21, 17, i, t); }},
      {"stretched, flipped in x",
       [](int i, int t) { DrawImageStretched(60, 5, 16, 47, i, t); }},
      {"stretched, flipped in y", [](int i, int t) { DrawImageStretched(3, 50, 47, 8, i, t); }},
      {"part of the image, mirrored",
       [](int i, int t) { DrawImageRect(12, 20, 2, 2, 12, 10, i, t, 1); }},
      {"free quad", [](int i, int t) { DrawImageQuad(5, 8, 58, 2, 50, 60, 9, 44, i, t); }},
  };
  struct Blend {
    int mode, param;
  };
  const Blend blends[] = {{0, 255}, {1, 170}, {2, 255}, {3, 200}, {11, 255}};
  auto render = [&](bool trim, const Case& c, const Blend& b, int filter, int image,
                    int trans) {
    gfx::S().trimDraws = trim;
    SetBlendMode(0, 255);
    SetTextureFilter(0);
    for (int y = 0; y < 64; y += 8) {
      DrawRectangle(0, y, 64, y + 8, PackColour(y * 4, 255 - y * 3, 128 + y), 1);
    }
    SetBlendMode(b.mode, b.param);
    SetTextureFilter(filter);
    c.draw(image, trans);
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(canvas, 0, 0, 64, 64, &px));
    return px;
  };
  for (const Case& c : cases) {
    for (const Blend& b : blends) {
      for (int filter : {0, 1}) {
        for (int image : {blob, edgeBlob}) {
          SCOPED_TRACE(testing::Message() << c.what << ", mode " << b.mode << ", filter "
                                          << filter << ", image " << image);
          const auto whole = render(false, c, b, filter, image, 1);
          const auto trimmed = render(true, c, b, filter, image, 1);
          int changed = 0;
          const auto background = render(true, c, b, filter, clear, 1);
          // Other triangles may round a filtered colour the other way, no more.
          for (std::size_t i = 0; i < whole.size(); ++i) {
            const std::uint32_t t = trimmed[i], w = whole[i];
            ASSERT_LE(std::abs(Red(t) - Red(w)), 1) << "pixel " << i % 64 << "," << i / 64;
            ASSERT_LE(std::abs(Green(t) - Green(w)), 1) << "pixel " << i % 64 << "," << i / 64;
            ASSERT_LE(std::abs(Blue(t) - Blue(w)), 1) << "pixel " << i % 64 << "," << i / 64;
            changed += w != background[i];
          }
          EXPECT_GT(changed, 10);
        }
      }
    }
  }
  // Without alpha the transparent texels are drawn too, trimmed or not.
  gfx::S().trimDraws = true;
  SetBlendMode(0, 255);
  SetTextureFilter(0);
  ClearRenderTarget(nullptr);
  DrawImage(0, 0, blob, 0);
  DrawImage(0, 20, clear, 0);
  EXPECT_EQ(Pixel(0, 0, canvas), 0xFF000000u);
  EXPECT_EQ(Pixel(kW - 1, 0, canvas), 0xFF000000u);
  DrawRectangle(0, 0, 64, 64, PackColour(9, 9, 9), 1);
  DrawImage(0, 0, blob, 0);
  DrawImage(0, 20, clear, 0);
  EXPECT_EQ(Pixel(0, 0, canvas), 0xFF000000u);
  EXPECT_EQ(Pixel(kW - 1, kH - 1, canvas), 0xFF000000u);
  EXPECT_EQ(Pixel(0, 20, canvas), 0xFF000000u);
  EXPECT_EQ(Pixel(kW, 0, canvas), 0xFF090909u);
}

TEST_F(GfxDrawTest, SameStateDrawsGoOutInOneCall) {
  std::vector<Rgba> pixels(32 * 32, Rgba{255, 255, 255, 255});
  WritePng("sheet.png", 32, 32, pixels);
  const int sheet = LoadImageFile("sheet.png", 0);
  std::vector<int> cells;
  for (int i = 0; i < 4; ++i) cells.push_back(CutSubImage((i % 2) * 16, (i / 2) * 16, 16, 16, sheet));
  SelectRenderTarget(kBackBuffer);
  PresentFrame();
  SetBlendMode(1, 200);
  for (int i = 0; i < 200; ++i) {
    DrawImageRotated(i % 600, i % 400, 1.0, i * 0.1, cells[i % 4], 1, i % 2);
  }
  PresentFrame();
  EXPECT_EQ(KitDrawCallsLastFrame(), 1);
  // Modes 0, 1 and 2 share one GL blend state, and so one call; each change
  // to or from another blend state starts a new one.
  for (int i = 0; i < 12; ++i) {
    SetBlendMode(i % 3, 255);
    DrawImage(i, i, cells[0], 1);
  }
  PresentFrame();
  EXPECT_EQ(KitDrawCallsLastFrame(), 1);
  for (int i = 0; i < 10; ++i) {
    SetBlendMode(i % 2 ? 1 : 3, 255);
    DrawImage(i, i, cells[0], 1);
  }
  PresentFrame();
  EXPECT_EQ(KitDrawCallsLastFrame(), 10);
  EXPECT_EQ(KitBatchBreaksLastFrame()[kBreakBlend], 9);
  // So does a change of texture.
  const int other = LoadImageFile("sheet.png", 0);
  for (int i = 0; i < 4; ++i) DrawImage(i, i, i % 2 ? other : cells[0], 1);
  PresentFrame();
  EXPECT_EQ(KitDrawCallsLastFrame(), 4);
  EXPECT_EQ(KitBatchBreaksLastFrame()[kBreakTexture], 3);
  // So does a change of clip rectangle.
  SetBlendMode(0, 255);
  DrawImage(0, 0, cells[0], 1);
  SetClipRect(0, 0, 100, 100);
  DrawImage(0, 0, cells[1], 1);
  PresentFrame();
  EXPECT_EQ(KitDrawCallsLastFrame(), 2);
  EXPECT_EQ(KitBatchBreaksLastFrame()[kBreakClip], 1);
}

TEST_F(GfxDrawTest, AdditiveInTheAlphaBatchMatchesItsOwnBlend) {
  // Texel alphas and colours at the edges of their range, in a sheet of
  // four 8 x 8 cells: an alpha ramp, an opaque colour ramp, a checker of
  // clear and nearly clear texels, and saturated white.
  constexpr int kCell = 8;
  std::vector<Rgba> sheet(static_cast<std::size_t>(kCell * 4) * kCell);
  const int edges[] = {0, 1, 2, 127, 128, 253, 254, 255};
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      Rgba* row = &sheet[static_cast<std::size_t>(y) * kCell * 4];
      row[x] = {edges[y], 255 - edges[x], edges[(x + y) % 8], edges[x]};
      row[kCell + x] = {edges[x], edges[y], edges[7 - x], 255};
      row[2 * kCell + x] = {255, 255, 255, (x + y) % 2 ? 1 : 0};
      row[3 * kCell + x] = {255, 255, 255, 255};
    }
  }
  WritePng("edges.png", kCell * 4, kCell, sheet);
  const int sheetImage = LoadImageFile("edges.png", 0);
  ASSERT_GT(sheetImage, 0);
  std::vector<int> cells;
  for (int i = 0; i < 4; ++i) cells.push_back(CutSubImage(i * kCell, 0, kCell, kCell, sheetImage));
  SetCreateAsRenderTarget(1);
  const int canvas = MakeGraph(64, 64, 0);
  SetCreateAsRenderTarget(0);
  ASSERT_EQ(SelectRenderTarget(canvas), 0);

  // Alternating modes over one background, each draw also overlapping the
  // ones before it, so a sum that saturates or a wrong alpha carries on.
  const int params[] = {0, 1, 2, 127, 128, 254, 255, 300};
  const int brightness[] = {0, 1, 128, 254, 255};
  auto render = [&](bool merged) {
    gfx::S().additiveUnderAlpha = merged;
    Reset();
    for (int y = 0; y < 64; ++y) {
      const int v = edges[y % 8];
      DrawRectangle(0, y, 64, y + 1, PackColour(v, 255 - v, y * 4), 1);
    }
    int n = 0;
    for (int mode : {2, 1, 0, 2, 2, 1}) {
      for (int param : params) {
        for (int cell = 0; cell < 4; ++cell, ++n) {
          SetBlendMode(mode, param);
          const int b = brightness[n % 5];
          SetDrawBrightness(b, brightness[(n + 2) % 5], 255 - b);
          SetTextureFilter(n % 3 == 0 ? 1 : 0);
          const int x = (n * 13) % 56, y = (n * 7) % 56;
          if (n % 4 == 3) DrawImageRotated(x + 4, y + 4, 1.3, n * 0.4, cells[cell], 1, 0);
          else
            DrawImage(x, y, cells[cell], n % 5 != 0);
          if (n % 6 == 0) DrawRectangle(x, y, x + 5, y + 3, PackColour(255, n, 1), 1);
          if (n % 6 == 1) DrawPoint(x, y, PackColour(n, 254, 255));
        }
      }
    }
    PresentFrame();
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(canvas, 0, 0, 64, 64, &px));
    return std::pair(px, KitBatchBreaksLastFrame()[kBreakBlend]);
  };
  const auto [own, ownBreaks] = render(false);
  const auto [merged, mergedBreaks] = render(true);
  gfx::S().additiveUnderAlpha = true;
  ASSERT_EQ(own.size(), merged.size());
  for (std::size_t i = 0; i < own.size(); ++i)
    ASSERT_EQ(own[i], merged[i]) << "pixel " << i % 64 << "," << i / 64;
  // Every pixel stays opaque; only the additive blend of its own broke batches.
  for (std::uint32_t p : merged) ASSERT_EQ(p >> 24, 255u);
  EXPECT_GT(ownBreaks, 0);
  EXPECT_EQ(mergedBreaks, 0);
}

TEST_F(GfxDrawTest, PointsCoverThePixelsOfOnePixelRectanglesAndShareACall) {
  // In every blend mode, with brightness, at the target's and the clip
  // rectangle's edges and just outside them, over a varied ground.
  auto render = [&](bool points) {
    const int canvas = NewCanvas();
    for (int y = 0; y < 64; ++y) DrawRectangle(0, y, 64, y + 1, PackColour(y * 4, 255 - y * 3, 128), 1);
    // Each state's run long enough to go out as points.
    const int modes[] = {0, 1, 2, 3, 11};
    const int run = static_cast<int>(gfx::kPointRun) + 80;
    for (int n = 0; n < 5 * run; ++n) {
      if (n % run == 0) {
        SetBlendMode(modes[n / run], 150);
        SetDrawBrightness(255, 200, n % (2 * run) == 0 ? 255 : 90);
        if (n == 2 * run) SetClipRect(10, 12, 50, 40);
        if (n == 3 * run) SetClipRect(0, 0, 64, 64);
      }
      const int x = (n * 37) % 68 - 2, y = (n * 23) % 68 - 2;
      const unsigned colour = PackColour(n % 256, (n * 7) % 256, 255 - n % 256);
      PointOrPixel(points, x, y, colour);
    }
    return FinishCanvas(canvas);
  };
  const auto [quads, quadCalls] = render(false);
  const auto [points, pointCalls] = render(true);
  ASSERT_EQ(quads.size(), points.size());
  for (std::size_t i = 0; i < quads.size(); ++i)
    ASSERT_EQ(quads[i], points[i]) << "pixel " << i % 64 << "," << i / 64;
  // A call a blend state (modes 0 to 2 share one) and clip rectangle, and
  // one more for the ground's rectangles and the quads that stood for the
  // first points, before the run went on as points.
  EXPECT_LE(pointCalls, quadCalls);
  EXPECT_EQ(KitBatchBreaksLastFrame()[kBreakPrimitive], 1);
}

TEST_F(GfxDrawTest, FewPointsAmongQuadsGoInTheQuadsCall) {
  // Short runs of additive points and sprites in turn, now and then an alpha
  // or a subtractive draw, or a new clip rectangle: drawn as points they
  // must give the pixels of one-pixel rectangles drawn in order.
  std::vector<Rgba> glow(8 * 8);
  for (int i = 0; i < 64; ++i) glow[i] = {200, 120 + i, 40, (i * 37) % 256};
  WritePng("glow.png", 8, 8, glow);
  const int sprite = LoadImageFile("glow.png", 0);
  ASSERT_GT(sprite, 0);
  auto render = [&](bool points) {
    const int canvas = NewCanvas();
    for (int y = 0; y < 64; ++y) DrawRectangle(0, y, 64, y + 1, PackColour(y * 2, 90, 255 - y * 4), 1);
    for (int n = 0; n < 600; ++n) {
      if (n % 97 == 96) {
        SetBlendMode(n % 2 ? 1 : 3, 120);
        DrawImage((n * 7) % 56, (n * 3) % 56, sprite, 1);
      }
      if (n == 300) SetClipRect(4, 6, 60, 50);
      SetBlendMode(2, 90 + n % 160);
      const int x = (n * 37) % 66 - 1, y = (n * 23) % 66 - 1;
      const unsigned colour = PackColour(n % 256, (n * 7) % 256, 255 - n % 256);
      if (n % 5 == 0) DrawImage(x - 4, y - 4, sprite, 1);
      PointOrPixel(points, x, y, colour);
    }
    return FinishCanvas(canvas);
  };
  const auto [quads, quadCalls] = render(false);
  const auto [points, pointCalls] = render(true);
  ASSERT_EQ(quads.size(), points.size());
  for (std::size_t i = 0; i < quads.size(); ++i)
    ASSERT_EQ(quads[i], points[i]) << "pixel " << i % 64 << "," << i / 64;
  // The short runs of points go as quads in the sprites' call.
  EXPECT_EQ(pointCalls, quadCalls);
}

TEST_F(GfxDrawTest, OpaqueAndTexelExactBatchesDrawAsBlendedAndFiltered) {
  // A noisy sheet (every texel unlike its neighbours, so a filter that read
  // one would show), drawn one to one, mirrored, stretched, turned and at
  // half pixels, opaque and not.
  std::vector<Rgba> noise(16 * 16);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    const int n = static_cast<int>(i);
    noise[i] = {(n * 97) % 256, (n * 53 + 17) % 256, (n * 31 + 200) % 256, (n * 71) % 256};
  }
  WritePng("noise.png", 16, 16, noise);
  WritePng("odd.png", 15, 15, std::vector<Rgba>(noise.begin(), noise.begin() + 225));
  const int sheet = LoadImageFile("noise.png", 0), odd = LoadImageFile("odd.png", 0);
  ASSERT_GT(sheet, 0);
  ASSERT_GT(odd, 0);
  const int cell = CutSubImage(2, 3, 9, 7, sheet);

  auto render = [&](bool shortcuts) {
    gfx::S().exactShortcuts = shortcuts;
    SetCreateAsRenderTarget(1);
    const int canvas = MakeGraph(64, 64, 1);
    SetCreateAsRenderTarget(0);
    SelectRenderTarget(canvas);
    Reset();
    for (int i = 0; i < 3 * 48; ++i) {
      const int n = i / 3;
      // Each n's three draws a batch of their own: a subtractive point between.
      if (i % 3 == 0) {
        SetBlendMode(3, 10);
        DrawPoint(n, 63, PackColour(1, 1, 1));
      }
      const int modes[] = {0, 1, 1, 2, 0, 3};
      SetBlendMode(modes[n % 6], n % 4 == 0 ? 255 : 90 + n);
      SetTextureFilter(n % 5 == 4 ? 0 : 1);
      const int x = (i * 23) % 50, y = (i * 13) % 50;
      const int picture = n % 3 == 0 ? sheet : n % 3 == 1 ? cell : odd;
      const int trans = n % 7 == 0 ? 1 : 0;
      switch (n % 8) {
        case 0: DrawImageStretched(x, y, x + 16, y + 16, picture, trans); break;
        case 1: DrawImageStretched(x, y, x + 21, y + 11, picture, trans); break;
        case 2: DrawImageRotated(x + 8, y + 8, 1.0, 0.0, picture, trans, 1); break;
        case 3: DrawImageRotated(x + 8, y + 8, 1.0, 0.3, picture, trans, 0); break;
        case 4: DrawRectangle(x, y, x + 9, y + 5, PackColour(n * 5, 255 - n, 60), 1); break;
        case 5: DrawPoint(x, y, PackColour(255, n * 5, 9)); break;
        default: DrawImage(x, y, picture, trans); break;
      }
    }
    PresentFrame();
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(canvas, 0, 0, 64, 64, &px));
    return px;
  };
  const std::vector<std::uint32_t> full = render(false);
  const std::vector<std::uint32_t> cheap = render(true);
  gfx::S().exactShortcuts = true;
  ASSERT_EQ(full.size(), cheap.size());
  for (std::size_t i = 0; i < full.size(); ++i)
    ASSERT_EQ(full[i], cheap[i]) << "pixel " << i % 64 << "," << i / 64;
}

TEST_F(GfxDrawTest, SheetsSharingThePageDrawAsTheirOwnTextures) {
  // The stretches are by factors that put no pixel centre on a texel edge:
  // there the nearest filter may pick either texel, and which one it picks
  // depends on the texture's size. Two sprite sheets with soft-edged cells next to opaque neighbours (which
  // must not bleed in from the page either), and an opaque picture.
  auto sheet = [](int seed) {
    std::vector<Rgba> px(24 * 12);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 24; ++x) {
        const bool inner = x % 12 >= 2 && x % 12 <= 9 && y >= 2 && y <= 9;
        const int a = inner ? (x % 12 == 2 || y == 9 ? 1 : 254) : (x < 12 ? 0 : 255);
        px[y * 24 + x] = {(seed + x * 11) % 256, (seed * 3 + y * 21) % 256, 255 - x * 9, a};
      }
    }
    return px;
  };
  WritePng("a.png", 24, 12, sheet(40));
  WritePng("b.png", 24, 12, sheet(170));
  WritePng("wide.png", 2100, 1, std::vector<Rgba>(2100, Rgba{9, 9, 9, 0}));
  SetCreateAsRenderTarget(1);
  const int canvas = MakeGraph(64, 64, 0);
  SetCreateAsRenderTarget(0);
  const int opaque = Solid({30, 60, 90, 255});

  auto render = [&](bool page) {
    gfx::S().usePage = page;
    const int a = LoadImageFile("a.png", 0), b = LoadImageFile("b.png", 0);
    const int cells[4] = {CutSubImage(0, 0, 12, 12, a), CutSubImage(12, 0, 12, 12, a),
                          CutSubImage(0, 0, 12, 12, b), CutSubImage(12, 0, 12, 12, b)};
    gfx::S().usePage = true;
    EXPECT_EQ(gfx::GetImage(a)->texture == gfx::S().page, page);
    SelectRenderTarget(canvas);
    Reset();
    for (int y = 0; y < 64; y += 4) DrawRectangle(0, y, 64, y + 4, PackColour(y * 4, 90, 250 - y), 1);
    for (int n = 0; n < 60; ++n) {
      const int modes[] = {0, 1, 2, 3, 11};
      SetBlendMode(modes[n % 5], 60 + n * 3);
      SetTextureFilter(n % 2);
      const int x = (n * 17) % 52, y = (n * 11) % 52;
      if (n % 3 == 0) DrawImageRotated(x + 6, y + 6, 1.6, n * 0.3, cells[n % 4], 1, n % 2);
      else if (n % 3 == 1) DrawImage(x, y, cells[n % 4], 1);
      else
        DrawImageStretched(x, y, x + 8 * (1 + n % 3), y + 8 * (1 + n % 2), cells[n % 4], 1);
      if (n % 4 == 1) DrawRectangle(x, y, x + 4, y + 6, PackColour(n * 4, 255, 7), n % 8 == 1);
      if (n % 4 == 2) DrawPoint(x + 1, y, PackColour(255, n, 200));
      if (n % 7 == 0) DrawImage(x, y, opaque, 0);
    }
    PresentFrame();
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(canvas, 0, 0, 64, 64, &px));
    return std::pair(px, KitBatchBreaksLastFrame()[kBreakTexture]);
  };
  const auto [own, ownBreaks] = render(false);
  const auto [paged, pagedBreaks] = render(true);
  for (std::size_t i = 0; i < own.size(); ++i)
    ASSERT_EQ(own[i], paged[i]) << "pixel " << i % 64 << "," << i / 64;
  // Only the opaque picture still has a texture of its own (the first
  // draws of the frame come before the page is on).
  EXPECT_GT(ownBreaks, 40);
  EXPECT_LE(pagedBreaks, 2 * (60 / 7 + 1) + 1);
  // Opaque pictures, and pictures larger than the page, keep their own texture.
  EXPECT_NE(gfx::GetImage(opaque)->texture, gfx::S().page);
  const int wide = LoadImageFile("wide.png", 0);
  ASSERT_GT(wide, 0);
  EXPECT_NE(gfx::GetImage(wide)->texture, gfx::S().page);
}

TEST_F(GfxDrawTest, ScreenCopiedByTradingTexturesKeepsEveryPicture) {
  // Each step copies a whole-screen target onto the back buffer as a frame
  // does, then uses the copy's source or the back buffer in another way; the
  // pictures read back must be those of real copies.
  auto paint = [](int target, int seed) {
    SelectRenderTarget(target);
    SetBlendMode(1, 200);
    for (int i = 0; i < 12; ++i) {
      const int x = (seed * 97 + i * 53) % 600, y = (seed * 31 + i * 41) % 440;
      DrawRectangle(x, y, x + 40 + i, y + 30, PackColour(seed * 40 + i * 9, 255 - i * 20, seed * 70), 1);
    }
    SetBlendMode(0, 255);
  };
  auto copy = [](int source, int mode = 0, int param = 255) {
    SelectRenderTarget(kBackBuffer);
    SetTextureFilter(1);
    SetBlendMode(mode, param);
    DrawImage(0, 0, source, 0);
    SetBlendMode(0, 255);
  };
  const int white = Solid({255, 255, 255, 255});
  auto render = [&](bool shortcuts, std::vector<int>* traded) {
    gfx::S().exactShortcuts = shortcuts;
    SetCreateAsRenderTarget(1);
    const int screen = MakeGraph(640, 480, 0), other = MakeGraph(640, 480, 0), small = MakeGraph(64, 64, 0);
    SetCreateAsRenderTarget(0);
    std::vector<std::vector<std::uint32_t>> seen;
    auto look = [&](int target) {
      std::vector<std::uint32_t> px;
      const int w = target == small ? 64 : 640, h = target == small ? 64 : 480;
      EXPECT_TRUE(KitReadPixels(target, 0, 0, w, h, &px));
      seen.push_back(px);
    };
    auto note = [&] { traded->push_back(gfx::S().staleImage == screen); };
    // A frame, presented; then more drawing into the source, in part.
    paint(screen, 1);
    copy(screen);
    note();
    PresentFrame();
    look(kBackBuffer);
    paint(screen, 2);
    look(screen);
    // Drawing onto the back buffer after the copy.
    copy(screen);
    note();
    DrawRectangle(100, 100, 300, 200, PackColour(9, 200, 9), 1);
    look(screen);
    look(kBackBuffer);
    // A clear of a part of the source; of the whole, then a draw into it.
    copy(screen);
    note();
    SelectRenderTarget(screen);
    const KitRect corner{10, 10, 100, 100};
    ClearRenderTarget(&corner);
    look(screen);
    copy(screen);
    note();
    SelectRenderTarget(screen);
    ClearRenderTarget(nullptr);
    DrawRectangle(5, 5, 50, 50, PackColour(200, 9, 9), 1);
    look(screen);
    look(kBackBuffer);
    // Another whole-screen copy over the first; the source drawn elsewhere.
    paint(other, 3);
    copy(screen);
    note();
    copy(other);
    look(screen);
    look(other);
    look(kBackBuffer);
    copy(screen);
    note();
    SelectRenderTarget(small);
    DrawImage(-10, -20, screen, 0);
    look(small);
    // A part of it cut out, and copies that are not plain.
    copy(screen);
    note();
    const int part = CutSubImage(8, 8, 32, 32, screen);
    SelectRenderTarget(small);
    DrawImage(0, 0, part, 0);
    look(small);
    copy(screen);
    note();
    look(kBackBuffer);
    copy(screen, 1, 128);
    note();
    look(kBackBuffer);
    copy(screen, 2, 255);
    note();
    look(kBackBuffer);
    look(screen);
    ReleaseImage(part, 0);
    // A triangle drawn into the source after the copy (last: the source
    // then has a depth buffer, and no longer trades).
    copy(screen);
    note();
    SelectRenderTarget(screen);
    SetCameraScreenCentre(320, 240);
    SetCameraLookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    SetCameraFieldOfView(1.0f);
    SetCameraClipRange(1, 100);
    Vertex3D tri[3] = {};
    for (int i = 0; i < 3; ++i) {
      tri[i].pos = {i == 0 ? -4.0f : 4.0f, i == 1 ? 5.0f : -3.0f, 10};
      tri[i].dif = MakeColourBytes(30, 220, 90, 255);
      tri[i].u = tri[i].v = 0.5f;
    }
    const unsigned short order[3] = {0, 1, 2};
    EXPECT_EQ(DrawIndexedTriangles3D(tri, 3, order, 1, white, 0), 0);
    look(screen);
    look(kBackBuffer);
    ReleaseImage(small, 0);
    ReleaseImage(other, 0);
    ReleaseImage(screen, 0);
    gfx::S().exactShortcuts = true;
    return seen;
  };
  std::vector<int> full, cheap;
  const auto copied = render(false, &full);
  const auto traded = render(true, &cheap);
  ASSERT_EQ(copied.size(), traded.size());
  for (std::size_t k = 0; k < copied.size(); ++k) {
    ASSERT_EQ(copied[k].size(), traded[k].size());
    for (std::size_t i = 0; i < copied[k].size(); ++i)
      ASSERT_EQ(copied[k][i], traded[k][i]) << "look " << k << ", pixel " << i % 640 << "," << i / 640;
  }
  EXPECT_EQ(full, std::vector<int>(11, 0));
  // Only plain copies of a texture no other image shares trade.
  EXPECT_EQ(cheap, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1}));
}

TEST_F(GfxDrawTest, BackBufferHasTheScreenModeSizeAndPresentsCount) {
  std::vector<std::uint32_t> px;
  EXPECT_TRUE(KitReadPixels(kBackBuffer, 639, 479, 1, 1, &px));
  EXPECT_FALSE(KitReadPixels(kBackBuffer, 640, 0, 1, 1, &px));
  const int before = KitPresentCount();
  PresentFrame();
  PresentFrame();
  EXPECT_EQ(KitPresentCount(), before + 2);
  EXPECT_EQ(PumpWindowMessages(), 0);
  // Not a render target: it cannot be selected.
  const int plain = MakeGraph(8, 8, 0);
  EXPECT_EQ(SelectRenderTarget(plain), -1);
  EXPECT_EQ(SelectRenderTarget(12345), -1);
}

}  // namespace
