// 3D on the real GL path: triangles with depth and fog, the off-centre
// projection, models with their textures, and 2D over 3D.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

void WriteSolidPng(const std::string& path, int r, int g, int b) {
  std::vector<std::uint8_t> raw(16, 255);
  for (std::size_t i = 0; i < raw.size(); i += 4) {
    raw[i] = static_cast<std::uint8_t>(r);
    raw[i + 1] = static_cast<std::uint8_t>(g);
    raw[i + 2] = static_cast<std::uint8_t>(b);
  }
  qmtest::WriteFile(path, qmtest::EncodePng(2, 2, raw));
}

class Gfx3DTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    KitSetNullRenderer(false);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(StartLibrary(), 0);
    SetCreateAsRenderTarget(1);
    target_ = MakeGraph(64, 64, 0);
    SetCreateAsRenderTarget(0);
    ASSERT_EQ(SelectRenderTarget(target_), 0);
    WriteSolidPng("white.png", 255, 255, 255);
    white_ = LoadImageFile("white.png", 0);
    ASSERT_GT(white_, 0);
    SetCameraScreenCentre(32, 32);
    SetCameraLookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    SetCameraFieldOfView(1.0471966f);
    SetCameraClipRange(1, 100);
    SetDepthTest3D(1);
    SetDepthWrite3D(1);
    SetDepthTest(1);
    EnableFog(0);
    ClearRenderTarget(nullptr);
  }
  void TearDown() override {
    ShutdownLibrary();
    TempDirTest::TearDown();
  }
  // A triangle of half-size `size` around (cx, cy) at depth z.
  int Triangle(float cx, float cy, float z, float size, ColourBytes colour) {
    Vertex3D v[3] = {};
    const float xs[3] = {-size, 0, size}, ys[3] = {-size, size, -size};
    for (int i = 0; i < 3; ++i) {
      v[i].pos = {cx + xs[i], cy + ys[i], z};
      v[i].norm = {0, 0, -1};
      v[i].dif = colour;
      v[i].spc = MakeColourBytes(0, 0, 0, 255);
      v[i].u = 0.5f;
      v[i].v = 0.5f;
    }
    const unsigned short idx[3] = {0, 1, 2};
    return DrawIndexedTriangles3D(v, 3, idx, 1, white_, 1);
  }
  std::uint32_t Pixel(int x, int y) {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(target_, x, y, 1, 1, &px));
    return px.empty() ? 0 : px[0] & 0xFFFFFFu;
  }
  int target_ = -1, white_ = -1;
};

const ColourBytes kWhite = {255, 255, 255, 255};
const ColourBytes kRed = {0, 0, 255, 255};    // b, g, r, a
const ColourBytes kGreen = {0, 255, 0, 255};

TEST_F(Gfx3DTest, TriangleDrawsAndFogTintsItByDepth) {
  ASSERT_EQ(Triangle(0, 0, 10, 5, kWhite), 0);
  EXPECT_EQ(Pixel(32, 32), 0xFFFFFFu);
  EXPECT_EQ(Pixel(1, 1), 0x000000u);

  struct Case {
    float start, end;
    double keep;  // share of the surface's own colour
  };
  for (const Case& c : {Case{1, 5, 0.0}, Case{5, 15, 0.5}, Case{20, 30, 1.0}}) {
    SCOPED_TRACE(c.start);
    ClearRenderTarget(nullptr);
    EnableFog(1);
    SetFogColour(255, 0, 0);
    SetFogRange(c.start, c.end);
    Triangle(0, 0, 10, 5, kWhite);
    const std::uint32_t p = Pixel(32, 32);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 255, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 255 * c.keep, 3);
    EXPECT_NEAR(static_cast<int>(p & 255), 255 * c.keep, 3);
  }
  // Fog is for 3D only.
  ClearRenderTarget(nullptr);
  DrawRectangle(0, 0, 4, 4, PackColour(0, 0, 255), 1);
  EXPECT_EQ(Pixel(1, 1), 0x0000FFu);
}

TEST_F(Gfx3DTest, DepthTestKeepsTheNearerTriangle) {
  Triangle(0, 0, 5, 3, kRed);
  Triangle(0, 0, 10, 6, kGreen);
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
  // Without the triangle depth test the later one wins.
  SetDepthTest(0);
  Triangle(0, 0, 20, 12, kGreen);
  EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
  // Clearing depth alone keeps the colours but forgets the depths.
  SetDepthTest(1);
  ClearDepthBuffer(nullptr);
  Triangle(0, 0, 50, 30, kRed);
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
  // 2D drawn after 3D is never hidden by depth.
  DrawRectangle(30, 30, 34, 34, PackColour(0, 0, 255), 1);
  EXPECT_EQ(Pixel(32, 32), 0x0000FFu);
}

TEST_F(Gfx3DTest, ClearsTakeColourAndDepthOrDepthAlone) {
  // ClearRenderTarget: colour to black and depth, so a farther triangle shows.
  Triangle(0, 0, 5, 3, kRed);
  ASSERT_EQ(ClearRenderTarget(nullptr), 0);
  EXPECT_EQ(Pixel(32, 32), 0x000000u);
  Triangle(0, 0, 50, 30, kGreen);
  EXPECT_EQ(Pixel(32, 32), 0x00FF00u);

  // ClearDepthBuffer: the colours stay, the depths are forgotten.
  Triangle(0, 0, 5, 3, kRed);
  ASSERT_EQ(ClearDepthBuffer(nullptr), 0);
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
  Triangle(0, 0, 50, 30, kGreen);
  EXPECT_EQ(Pixel(32, 32), 0x00FF00u);

  // A rectangle clears only its own part of the depth (right and bottom excluded).
  ClearRenderTarget(nullptr);
  Triangle(0, 0, 5, 3, kRed);
  const KitRect left{0, 0, 32, 64};
  ASSERT_EQ(ClearDepthBuffer(&left), 0);
  Triangle(0, 0, 50, 30, kGreen);
  EXPECT_EQ(Pixel(31, 32), 0x00FF00u);
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
}

// Billboards are drawn additively with a weight; the blend mode and
// brightness reach 3D triangles as they reach images.
TEST_F(Gfx3DTest, BlendModeAndBrightnessApplyToTriangles) {
  DrawRectangle(0, 0, 64, 64, PackColour(100, 100, 100), 1);
  SetDepthTest(0);
  SetBlendMode(2, 128);
  Triangle(0, 0, 10, 5, MakeColourBytes(100, 200, 0, 255));
  SetBlendMode(0, 255);
  std::uint32_t p = Pixel(32, 32);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 150, 2);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 200, 2);
  EXPECT_NEAR(static_cast<int>(p & 255), 100, 2);

  SetBlendMode(1, 1000);  // clamped to 255: opaque
  SetDrawBrightness(128, 255, 0);
  Triangle(0, 0, 10, 5, kWhite);
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(0, 255);
  p = Pixel(32, 32);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 128, 2);
  EXPECT_EQ(static_cast<int>((p >> 8) & 255), 255);
  EXPECT_EQ(static_cast<int>(p & 255), 0);
}

TEST_F(Gfx3DTest, ScreenCentreShiftsThePicture) {
  SetCameraScreenCentre(16, 16);
  Triangle(0, 0, 10, 1, kWhite);
  EXPECT_EQ(Pixel(16, 16), 0xFFFFFFu);
  EXPECT_EQ(Pixel(32, 32), 0x000000u);
  // y up in the world is up on the target.
  ClearRenderTarget(nullptr);
  SetCameraScreenCentre(32, 32);
  Triangle(0, 3, 10, 1, kWhite);
  EXPECT_EQ(Pixel(32, 32 - 18), 0xFFFFFFu);
  EXPECT_EQ(Pixel(32, 32 + 18), 0x000000u);
}

TEST_F(Gfx3DTest, ModelLoadsWithItsTextureAndDraws) {
  WriteSolidPng("model/tex.png", 0, 255, 0);
  const std::string mqo =
      "Metasequoia Document\r\n"
      "Format Text Ver 1.0\r\n"
      "\r\n"
      "Material 1 {\r\n"
      "\t\"mat\" col(1.000 1.000 1.000 1.000) dif(0.800) tex(\"tex.png\")\r\n"
      "}\r\n"
      "Object \"tri\" {\r\n"
      "\tvisible 15\r\n"
      "\tvertex 3 {\r\n"
      "\t\t-4 -4 0\r\n"
      "\t\t0 4 0\r\n"
      "\t\t4 -4 0\r\n"
      "\t}\r\n"
      "\tface 1 {\r\n"
      "\t\t3 V(0 1 2) M(0) UV(0 1 0.5 0 1 1)\r\n"
      "\t}\r\n"
      "}\r\n"
      "Eof\r\n";
  qmtest::WriteFile("model/test.mqo", mqo);
  const int model = MV1LoadModel("model\\test.mqo");
  ASSERT_GT(model, 0);
  EXPECT_EQ(SetModelDepthTest(model, 1), 0);
  EXPECT_EQ(SetModelDepthWrite(model, 1), 0);
  EXPECT_EQ(SetModelScale(model, {1, 1, 1}), 0);
  EXPECT_EQ(SetModelPosition(model, {0, 0, 10}), 0);
  ASSERT_EQ(DrawModel(model), 0);
  EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
  EXPECT_EQ(Pixel(2, 2), 0x000000u);
  // Moved behind a nearer triangle it stays hidden.
  Triangle(0, 0, 5, 3, kRed);
  SetModelPosition(model, {0, 0, 20});
  DrawModel(model);
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);

  // A model whose texture is missing, or whose text is damaged, fails.
  qmtest::WriteFile("model/notex.mqo", std::string(mqo).replace(mqo.find("tex.png"), 7, "gone.png"));
  EXPECT_EQ(MV1LoadModel("model\\notex.mqo"), -1);
  qmtest::WriteFile("model/bad.mqo", mqo.substr(0, mqo.size() / 2));
  EXPECT_EQ(MV1LoadModel("model\\bad.mqo"), -1);
  EXPECT_EQ(DrawModel(12345), -1);
  EXPECT_EQ(SetModelPosition(0, {0, 0, 0}), -1);
}

// A model whose only chunk the reader skips has no triangles: drawing it
// touches nothing, also under the null renderer, which has no GL at all.
class Gfx3DNullTest : public qmtest::NullKitTest {};

TEST_F(Gfx3DNullTest, ModelWithoutTrianglesDrawsNothingWithoutGl) {
  qmtest::WriteFile("model/empty.mqo",
                    "Metasequoia Document\nFormat Text Ver 1.0\n\n'bject \"segment\" {\n\tvisible 15\n}\nEof\n");
  const int model = MV1LoadModel("model\\empty.mqo");
  ASSERT_GT(model, 0);
  EXPECT_EQ(DrawModel(model), 0);
}

// The play scene's frame: HUD on a screen-sized image, a 3D field with 2D
// sprites in a target of its own, the field copied on under a clip, and the
// image shown through the back buffer. The copy lands 1:1 at its offset.
TEST_F(Gfx3DTest, FieldTargetCopiesOneToOneUnderTheClip) {
  SetCreateAsRenderTarget(1);
  const int screen = MakeGraph(640, 480, 0);
  const int field = MakeGraph(640, 480, 0);
  SetCreateAsRenderTarget(0);
  ASSERT_GT(screen, 0);
  ASSERT_GT(field, 0);
  const unsigned int kHud = PackColour(0, 0, 255);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(SelectRenderTarget(screen), 0);
    SetClipRect(0, 0, 640, 480);
    DrawRectangle(0, 0, 640, 480, kHud, 1);

    ASSERT_EQ(SelectRenderTarget(field), 0);
    ClearRenderTarget(nullptr);
    SetCameraScreenCentre(200, 240);
    SetCameraLookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    ASSERT_EQ(Triangle(0, 0, 10, 1, kRed), 0);
    DrawRectangle(5, 5, 7, 7, PackColour(0, 255, 0), 1);
    DrawRectangle(362, 452, 365, 455, PackColour(255, 255, 255), 1);
    DrawRectangle(500, 100, 640, 480, PackColour(255, 255, 0), 1);

    ASSERT_EQ(SelectRenderTarget(screen), 0);
    SetClipRect(20, 15, 380, 465);
    DrawImage(15, 10, field, 0);

    ASSERT_EQ(SelectRenderTarget(kBackBuffer), 0);
    SetClipRect(0, 0, 640, 480);
    DrawImage(0, 0, screen, 0);
    ASSERT_EQ(PresentFrame(), 0);

    struct Case {
      int x, y;
      std::uint32_t colour;
    };
    const Case cases[] = {
        {20, 15, 0x00FF00u},   // field (5, 5): the clip's first pixel
        {21, 16, 0x00FF00u},
        {19, 15, 0x0000FFu},   // left of and above the clip: HUD
        {20, 14, 0x0000FFu},
        {215, 250, 0xFF0000u}, // the camera's centre
        {377, 462, 0xFFFFFFu}, // field (362, 452), inside the clip's far corner
        {379, 464, 0xFFFFFFu},
        {380, 464, 0x0000FFu}, // right of and below the clip: HUD
        {379, 465, 0x0000FFu},
        {600, 300, 0x0000FFu}, // the field's right side stays clipped off
        {30, 470, 0x0000FFu},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
      std::vector<std::uint32_t> px;
      ASSERT_TRUE(KitReadPixels(kBackBuffer, c.x, c.y, 1, 1, &px));
      EXPECT_EQ(px[0] & 0xFFFFFFu, c.colour);
    }
  }
}

}  // namespace
