// Image loading by content (PNG, JPEG, BMP made here), damaged files,
// sub-images, and the null renderer that still knows image sizes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/test_env.h"
#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/read_ahead.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <epoxy/glx.h>
#undef None
#undef Bool
#undef Status

namespace {

// A w x h picture: pixel (x, y) = (x * 40, y * 40, 100), alpha 255.
std::vector<std::uint8_t> Pattern(int w, int h) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rgba.push_back(static_cast<std::uint8_t>(x * 40));
      rgba.push_back(static_cast<std::uint8_t>(y * 40));
      rgba.push_back(100);
      rgba.push_back(255);
    }
  return rgba;
}

std::string PngBytes(int w, int h) {
  return qmtest::EncodePng(w, h, Pattern(w, h));
}

std::string JpegBytes(int w, int h) {
  std::vector<std::uint8_t> rgba = Pattern(w, h);
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = 1;  // no chroma subsampling on so small a picture
    info.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * w * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

std::string BmpBytes(int w, int h) {
  std::vector<std::uint8_t> rgba = Pattern(w, h);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR24, 0);
  SDL_FreeSurface(surface);
  SDL_SaveBMP(rgb, "made.bmp");
  SDL_FreeSurface(rgb);
  return qmtest::ReadFile("made.bmp");
}

// A PNG of any colour type, depth and interlacing whose pixel (x, y) is grey
// 255 or 0 as (x + y) is even or odd, with alpha 255 or 85 by column when the
// type has alpha. Written through libpng's full interface.
std::string AnyPng(int w, int h, int colourType, int depth, int interlace) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string bytes;
  png_set_write_fn(png, &bytes, [](png_structp p, png_bytep data, std::size_t n) {
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
  }, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colourType,
               interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
  }
  png_write_info(png, info);
  const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
  const int samples = colourType == PNG_COLOR_TYPE_PALETTE ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h),
                                          std::vector<png_byte>(png_get_rowbytes(png, info), 0));
  for (int y = 0; y < h; ++y) {
    int bit = 0;
    for (int x = 0; x < w; ++x) {
      const bool white = (x + y) % 2 == 0;
      for (int sample = 0; sample < samples; ++sample) {
        const bool isAlpha = alpha && sample == samples - 1;
        const unsigned value = isAlpha ? (x % 2 == 0 ? 255u : 85u) : (white ? 255u : 0u);
        // Scaled to the depth (palette: the index), then packed big-endian.
        const unsigned max = colourType == PNG_COLOR_TYPE_PALETTE ? 1u : (1u << depth) - 1;
        const unsigned scaled = value * max / 255;
        for (int b = depth - 1; b >= 0; --b, ++bit) {
          if ((scaled >> b) & 1u) rows[y][static_cast<std::size_t>(bit / 8)] |= static_cast<png_byte>(0x80 >> (bit % 8));
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

TEST(PngDecodeTest, EveryColourTypeDepthAndInterlacingGivesTheSamePixels) {
  struct Case {
    const char* what;
    int colourType, depth, interlace;
  };
  const Case cases[] = {
      {"RGBA 16-bit interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_ADAM7},
      {"RGB 16-bit interlaced", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7},
      {"RGBA 8-bit interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
      {"grey 16-bit interlaced", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_ADAM7},
      {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
      {"grey 1-bit interlaced", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_ADAM7},
      {"palette 4-bit interlaced", PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_ADAM7},
  };
  constexpr int kW = 9, kH = 7;  // partial blocks in every interlace pass
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::Pixels pixels;
    ASSERT_TRUE(gfx::DecodeImage(AnyPng(kW, kH, c.colourType, c.depth, c.interlace), &pixels));
    ASSERT_EQ(pixels.width, kW);
    ASSERT_EQ(pixels.height, kH);
    const bool alpha = (c.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::uint8_t* p = &pixels.rgba[static_cast<std::size_t>(y * kW + x) * 4];
        const int grey = (x + y) % 2 == 0 ? 255 : 0;
        EXPECT_EQ(p[0], grey) << x << "," << y;
        EXPECT_EQ(p[1], grey) << x << "," << y;
        EXPECT_EQ(p[2], grey) << x << "," << y;
        EXPECT_EQ(p[3], alpha && x % 2 == 1 ? 85 : 255) << x << "," << y;
      }
    }
  }
}

TEST(PngDecodeTest, SidesBeyondTheBoundAreRefused) {
  gfx::Pixels pixels;
  EXPECT_TRUE(gfx::DecodeImage(AnyPng(8192, 1, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE), &pixels));
  EXPECT_FALSE(gfx::DecodeImage(AnyPng(8193, 1, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE), &pixels));
  EXPECT_FALSE(gfx::DecodeImage(AnyPng(1, 8193, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE), &pixels));
}

class GfxImageTest : public qmtest::TempDirTest {
 protected:
  void Start(bool null) {
    ASSERT_EQ(SetScreenMode(640, 480, 32, 60), 0);
    StartAsSet(null);
  }
  void StartAsSet(bool null) {
    KitSetNullRenderer(null);
    ASSERT_EQ(StartLibrary(), 0);
  }
  void TearDown() override {
    ShutdownLibrary();
    KitSetNullRenderer(false);
    TempDirTest::TearDown();
  }
};

TEST_F(GfxImageTest, LoadsByContentWhateverTheName) {
  Start(false);
  struct Case {
    const char* path;  // a game path; the file's name says nothing of its format
    std::string bytes;
    int tolerance;
  };
  const Case cases[] = {
      {"dat\\imagedata1.dat", PngBytes(5, 3), 0},
      {"dat\\picture.png", JpegBytes(5, 3), 6},  // a JPEG under a PNG's name
      {"model\\particles.bmp", BmpBytes(5, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string host = c.path;
    for (char& ch : host)
      if (ch == '\\') ch = '/';
    qmtest::WriteFile(host, c.bytes);
    const int img = LoadImageFile(c.path, 0);
    ASSERT_GT(img, 0);
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(img, &w, &h), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(KitReadPixels(img, 0, 0, 5, 3, &px));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const std::uint32_t p = px[y * 5 + x];
        EXPECT_NEAR(static_cast<int>((p >> 16) & 255), x * 40, c.tolerance) << x << "," << y;
        EXPECT_NEAR(static_cast<int>((p >> 8) & 255), y * 40, c.tolerance) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(p & 255), 100, c.tolerance) << x << "," << y;
      }
    }
  }
}

TEST_F(GfxImageTest, DamagedOrMissingFilesGiveMinusOne) {
  Start(false);
  const std::string png = PngBytes(8, 8), jpeg = JpegBytes(8, 8), bmp = BmpBytes(8, 8);
  const std::string files[] = {
      png.substr(0, png.size() / 2),           // truncated PNG
      png.substr(0, 8) + std::string(64, 'x'), // PNG signature, garbage after
      jpeg.substr(0, 40),                      // truncated JPEG header
      bmp.substr(0, 20),                       // truncated BMP header
      std::string("GIF89a") + std::string(40, '\0'),
      std::string(),
  };
  int i = 0;
  for (const std::string& bytes : files) {
    const std::string name = "bad" + std::to_string(i++) + ".png";
    qmtest::WriteFile(name, bytes);
    EXPECT_EQ(LoadImageFile(name.c_str(), 0), -1) << name;
  }
  EXPECT_EQ(LoadImageFile("no_such_file.png", 0), -1);
}

TEST_F(GfxImageTest, SubImagesLieInsideAndShareTheSheetsPixels) {
  Start(false);
  qmtest::WriteFile("sheet.png", PngBytes(6, 4));
  const int sheet = LoadImageFile("sheet.png", 0);
  ASSERT_GT(sheet, 0);
  struct Case {
    int x, y, w, h;
    bool ok;
  };
  const Case cases[] = {
      {0, 0, 6, 4, true},  {2, 1, 4, 3, true},  {5, 3, 1, 1, true}, {3, 0, 4, 2, false},
      {0, 2, 2, 3, false}, {-1, 0, 2, 2, false}, {0, 0, 0, 2, false}, {6, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    const int cell = CutSubImage(c.x, c.y, c.w, c.h, sheet);
    EXPECT_EQ(cell > 0, c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_NE(cell, 0);
  }
  const int cell = CutSubImage(2, 1, 3, 2, sheet);
  int w = 0, h = 0;
  GetImageSize(cell, &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(KitReadPixels(cell, 0, 0, 3, 2, &px));
  EXPECT_EQ((px[0] >> 16) & 255, 80u);  // the sheet's pixel (2, 1)
  EXPECT_EQ((px[0] >> 8) & 255, 40u);
  // A cell of a cell is relative to the cell; releasing the sheet leaves cells working.
  const int inner = CutSubImage(1, 1, 2, 1, cell);
  ASSERT_GT(inner, 0);
  EXPECT_EQ(CutSubImage(2, 0, 2, 1, cell), -1);
  ASSERT_EQ(ReleaseImage(sheet, 0), 0);
  ASSERT_TRUE(KitReadPixels(inner, 0, 0, 1, 1, &px));
  EXPECT_EQ((px[0] >> 16) & 255, 120u);  // the sheet's pixel (3, 2)
  EXPECT_EQ((px[0] >> 8) & 255, 80u);

  // A cell of a render target sees what is drawn into it later.
  SetCreateAsRenderTarget(1);
  const int target = MakeGraph(8, 8, 0);
  SetCreateAsRenderTarget(0);
  const int part = CutSubImage(4, 4, 4, 4, target);
  SelectRenderTarget(target);
  DrawRectangle(5, 5, 6, 6, PackColour(0, 255, 0), 1);
  ASSERT_TRUE(KitReadPixels(part, 1, 1, 1, 1, &px));
  EXPECT_EQ(px[0], 0xFF00FF00u);
}

TEST_F(GfxImageTest, NullRendererStillLoadsSizesAndDrawsNothing) {
  Start(true);
  EXPECT_TRUE(KitIsNullRenderer());
  qmtest::WriteFile("sheet.png", PngBytes(6, 4));
  const int sheet = LoadImageFile("sheet.png", 0);
  ASSERT_GT(sheet, 0);
  int w = 0, h = 0;
  EXPECT_EQ(GetImageSize(sheet, &w, &h), 0);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_GT(CutSubImage(0, 0, 6, 4, sheet), 0);
  EXPECT_EQ(CutSubImage(1, 0, 6, 4, sheet), -1);
  qmtest::WriteFile("bad.png", "not an image");
  EXPECT_EQ(LoadImageFile("bad.png", 0), -1);
  SetCreateAsRenderTarget(1);
  const int target = MakeGraph(640, 480, 0);
  SetCreateAsRenderTarget(0);
  ASSERT_GT(target, 0);
  EXPECT_EQ(SelectRenderTarget(target), 0);
  EXPECT_EQ(ClearRenderTarget(nullptr), 0);
  EXPECT_EQ(DrawImage(0, 0, sheet, 1), 0);
  EXPECT_EQ(DrawImageRotated(10, 10, 1.0, 0.5, sheet, 1, 0), 0);
  EXPECT_EQ(DrawRectangle(0, 0, 10, 10, PackColour(1, 2, 3), 1), 0);
  EXPECT_EQ(DrawImage(0, 0, 4242, 1), -1);
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(KitDrawCallsLastFrame(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  std::vector<std::uint32_t> px;
  EXPECT_FALSE(KitReadPixels(target, 0, 0, 1, 1, &px));
}

// The renderer is chosen at each start: drawing between runs, or a null run
// after a GL one, reaches nothing, and a GL run after either draws again.
TEST_F(GfxImageTest, EachRunDrawsOnlyThroughTheRendererItStartedWith) {
  std::vector<std::uint32_t> px;
  auto drawEverything = [] {
    EXPECT_EQ(DrawRectangle(0, 0, 8, 8, PackColour(0, 255, 0), 1), 0);
    EXPECT_EQ(DrawRectangle(0, 0, 8, 8, PackColour(0, 255, 0), 0), 0);
    EXPECT_EQ(DrawPoint(1, 1, PackColour(0, 255, 0)), 0);
  };
  for (bool firstNull : {false, true}) {
    SCOPED_TRACE(firstNull);
    Start(firstNull);
    ShutdownLibrary();
    drawEverything();
    EXPECT_EQ(PresentFrame(), -1);
    EXPECT_EQ(KitDrawCallsThisFrame(), 0);
    EXPECT_FALSE(KitReadPixels(kBackBuffer, 0, 0, 1, 1, &px));

    StartAsSet(true);
    drawEverything();
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(KitDrawCallsLastFrame(), 0);
    EXPECT_FALSE(KitReadPixels(kBackBuffer, 0, 0, 1, 1, &px));
    ShutdownLibrary();

    StartAsSet(false);
    ASSERT_TRUE(KitReadPixels(kBackBuffer, 1, 1, 1, 1, &px));
    EXPECT_EQ(px[0], 0xFF000000u);
    drawEverything();
    ASSERT_TRUE(KitReadPixels(kBackBuffer, 1, 1, 1, 1, &px));
    EXPECT_EQ(px[0], 0xFF00FF00u);
    ShutdownLibrary();
  }
}

TEST_F(GfxImageTest, WindowCloseIsReportedOnEveryLaterPump) {
  Start(false);
  EXPECT_EQ(PumpWindowMessages(), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_NE(PumpWindowMessages(), 0);
  EXPECT_NE(PumpWindowMessages(), 0);
}

TEST_F(GfxImageTest, FullScreenKeepsTheScreenModeSizedPicture) {
  ASSERT_EQ(ChangeWindowMode(0), 0);
  Start(false);
  std::vector<std::uint32_t> px;
  EXPECT_TRUE(KitReadPixels(kBackBuffer, 639, 479, 1, 1, &px));
  EXPECT_FALSE(KitReadPixels(kBackBuffer, 0, 480, 1, 1, &px));
  EXPECT_EQ(PresentFrame(), 0);
  // Settings are fixed while the library runs.
  EXPECT_EQ(SetScreenMode(800, 600, 32, 60), -1);
  EXPECT_EQ(ChangeWindowMode(1), -1);
  ShutdownLibrary();
  EXPECT_EQ(ChangeWindowMode(1), 0);
  EXPECT_EQ(SetScreenMode(800, 600, 24, 60), -1);
  EXPECT_EQ(SetScreenMode(800, 600, 16, 60), 0);
  StartAsSet(false);
  EXPECT_TRUE(KitReadPixels(kBackBuffer, 799, 599, 1, 1, &px));
  ShutdownLibrary();
  SetScreenMode(640, 480, 32, 60);
  Start(false);
}

// Only a window manager resizes an X window to full screen, and the test runs'
// X server has none. SDL counts a full-screen window the display's size at
// once, and the picture is scaled for that size: the X window itself must be
// that large too, or the picture lands stretched and cut.
TEST_F(GfxImageTest, FullScreenWindowIsReallyAsLargeAsTheDisplay) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  if (SDL_WasInit(SDL_INIT_VIDEO) && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0)
    GTEST_SKIP() << "this process already shows its window through another video driver";
  struct OnX11 {
    std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    std::string headless = std::getenv("QM_HEADLESS") ? std::getenv("QM_HEADLESS") : "";
    OnX11() {
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("QM_HEADLESS", "0", 1);
    }
    ~OnX11() {
      ShutdownLibrary();
      ChangeWindowMode(1);
      setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
      setenv("QM_HEADLESS", headless.c_str(), 1);
    }
  } onX11;
  ASSERT_EQ(ChangeWindowMode(0), 0);
  Start(false);
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "no x11 video driver";
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
  EXPECT_EQ(w, display.w);
  EXPECT_EQ(h, display.h);
  unsigned int realW = 0, realH = 0;
  glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_WIDTH, &realW);
  glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_HEIGHT, &realH);
  EXPECT_EQ(static_cast<int>(realW), w);
  EXPECT_EQ(static_cast<int>(realH), h);
  // The picture keeps the screen mode's size.
  std::vector<std::uint32_t> px;
  EXPECT_TRUE(KitReadPixels(kBackBuffer, 639, 479, 1, 1, &px));
  EXPECT_FALSE(KitReadPixels(kBackBuffer, 640, 0, 1, 1, &px));
  EXPECT_EQ(PresentFrame(), 0);
}

// When the display's driver cannot start, SDL falls back to one that shows
// nothing. A run that wants a window must then fail to start, saying why,
// and never play on unseen.
TEST_F(GfxImageTest, AWindowedRunNeverStartsOnADriverThatShowsNothing) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "this process already runs SDL's video";
  struct NoReachableDisplay {
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    NoReachableDisplay() {
      for (const char* name : {"SDL_VIDEODRIVER", "QM_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      }
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("WAYLAND_DISPLAY");
      setenv("QM_HEADLESS", "0", 1);
      setenv("DISPLAY", ":4095", 1);  // no such server
    }
    ~NoReachableDisplay() {
      ShutdownLibrary();
      for (const auto& [name, value] : saved) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
      }
    }
  } noDisplay;
  ASSERT_EQ(SetScreenMode(640, 480, 32, 60), 0);
  testing::internal::CaptureStderr();
  const int started = StartLibrary();
  const std::string err = testing::internal::GetCapturedStderr();
  if (started == 0) {
    // Only a driver that shows windows may have been taken (a console's, say).
    const char* driver = SDL_GetCurrentVideoDriver();
    ASSERT_NE(driver, nullptr);
    for (const char* showsNothing : {"offscreen", "dummy", "evdev"}) EXPECT_STRNE(driver, showsNothing);
  } else {
    EXPECT_EQ(started, -1);
    EXPECT_NE(err.find("kit: no video driver that shows windows started (SDL fell back to offscreen)"),
              std::string::npos)
        << err;
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << "every start of video was given back";
  }
}

}  // namespace

namespace {

TEST_F(GfxImageTest, ImagesReadAheadLoadAsIfReadThenAndFailWhereTheyAreLoaded) {
  Start(false);
  const std::string png = PngBytes(5, 3);
  // Loaded at once (waiting for the read), and loaded after frames were
  // presented, by which time each finished read was made into an image and
  // its file no longer matters.
  for (const bool presented : {false, true}) {
    SCOPED_TRACE(presented ? "made ahead" : "loaded at once");
    const std::string dir = presented ? "ahead" : "now";
    qmtest::WriteFile(dir + "/good.png", png);
    qmtest::WriteFile(dir + "/bad.png", png.substr(0, png.size() / 2));
    qmtest::WriteFile(dir + "/unused.png", png);
    for (const char* name : {"good", "bad", "missing", "unused"})
      PrefetchImageFile((dir + "\\" + name + ".png").c_str());
    if (presented) {
      kit::WaitForWorkers();
      PresentFrame();
      for (const char* name : {"good", "bad", "unused"}) std::filesystem::remove(dir + "/" + name + ".png");
    }
    const int good = LoadImageFile((dir + "\\good.png").c_str(), 0);
    ASSERT_GT(good, 0);
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(good, &w, &h), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(KitReadPixels(good, 0, 0, 5, 3, &px));
    EXPECT_EQ((px[2 * 5 + 4] >> 16) & 255, 160u);
    EXPECT_EQ(LoadImageFile((dir + "\\bad.png").c_str(), 0), -1);
    EXPECT_EQ(LoadImageFile((dir + "\\missing.png").c_str(), 0), -1);
    // A result is taken once: loading again reads the file again.
    qmtest::WriteFile(dir + "/good.png", PngBytes(2, 2));
    const int again = LoadImageFile((dir + "\\good.png").c_str(), 0);
    ASSERT_GT(again, 0);
    ASSERT_EQ(GetImageSize(again, &w, &h), 0);
    EXPECT_EQ(w, 2);
  }
  // The "unused.png" pictures are never loaded: shutting down drops them.
}

// Blank textures are cleared in place: every texel clear, or opaque black
// for a plain made image, and drawing still goes to the target chosen before.
TEST_F(GfxImageTest, BlankTexturesStartClearOrOpaqueBlackAndLeaveTheTargetAlone) {
  Start(false);
  SetCreateAsRenderTarget(1);
  const int canvas = MakeGraph(16, 16, 0);
  SetCreateAsRenderTarget(0);
  ASSERT_EQ(SelectRenderTarget(canvas), 0);
  struct Case {
    bool transparent;
    std::uint32_t texel;  // 0xAARRGGBB
  };
  for (const Case c : {Case{true, 0x00000000u}, Case{false, 0xFF000000u}}) {
    SCOPED_TRACE(c.transparent ? "clear" : "opaque");
    const auto tex = gfx::MakeTexture({.width = 300, .height = 200, .transparent = c.transparent});
    ASSERT_TRUE(tex);
    std::vector<std::uint8_t> rgba(300 * 200 * 4, 7);
    gfx::ReadTexturePixels(*tex, 0, 0, 300, 200, rgba.data());
    int wrong = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const std::uint32_t texel = (std::uint32_t(rgba[i + 3]) << 24) | (std::uint32_t(rgba[i]) << 16) |
                                  (std::uint32_t(rgba[i + 1]) << 8) | rgba[i + 2];
      wrong += texel != c.texel;
    }
    EXPECT_EQ(wrong, 0);
  }
  const int plain = MakeGraph(40, 30, 0);
  DrawRectangle(2, 3, 6, 8, PackColour(255, 0, 0), 1);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(KitReadPixels(canvas, 4, 5, 1, 1, &px));
  EXPECT_EQ(px[0], 0xFFFF0000u);
  ASSERT_TRUE(KitReadPixels(plain, 0, 0, 40, 30, &px));
  for (std::uint32_t p : px) ASSERT_EQ(p, 0xFF000000u);
}

// Large pictures are decoded band by band into their texture, and those that
// may go to the page whole: either way each texel is the file's, the clear
// ones are known, and damage anywhere still fails the load.
TEST_F(GfxImageTest, LargePicturesLoadTexelForTexelHoweverTheyAreMade) {
  Start(false);
  struct Case {
    const char* what;
    int w, h;
    bool ahead;     // read ahead, made while frames are presented
    bool clear;     // a clear frame round the picture
    bool inPage;    // small enough for the page
  };
  const Case cases[] = {
      {"wider than the page, read ahead", 2100, 520, true, true, false},
      {"wider than the page, loaded at once", 2100, 520, false, true, false},
      {"opaque, wider than the page", 2100, 520, true, false, false},
      {"fits the page", 1100, 1000, true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.w) * c.h * 4);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * c.w + x) * 4];
        const bool shows = !c.clear || (x >= 7 && x < c.w - 9 && y >= 5 && y < c.h - 3);
        p[0] = static_cast<std::uint8_t>(x * 7 + y);
        p[1] = static_cast<std::uint8_t>(y * 3);
        p[2] = static_cast<std::uint8_t>(x ^ y);
        p[3] = shows ? static_cast<std::uint8_t>(128 + (x + y) % 128) : 0;
      }
    const std::string png = qmtest::EncodePng(c.w, c.h, rgba);
    const std::string name = "large" + std::to_string(n++);
    qmtest::WriteFile(name + ".png", png);
    qmtest::WriteFile(name + "_bad.png", png.substr(0, png.size() * 2 / 3));
    if (c.ahead) {
      PrefetchImageFile((name + ".png").c_str());
      PrefetchImageFile((name + "_bad.png").c_str());
      for (int frame = 0; frame < 20; ++frame) {
        kit::WaitForWorkers();
        PresentFrame();
      }
    }
    const int img = LoadImageFile((name + ".png").c_str(), 0);
    ASSERT_GT(img, 0);
    EXPECT_EQ(LoadImageFile((name + "_bad.png").c_str(), 0), -1);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(KitReadPixels(img, 0, 0, c.w, c.h, &px));
    int wrong = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
      const std::uint8_t* p = &rgba[i * 4];
      const std::uint32_t want = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                                 (std::uint32_t(p[1]) << 8) | p[2];
      wrong += px[i] != want;
    }
    EXPECT_EQ(wrong, 0);
    const gfx::Image* image = gfx::GetImage(img);
    EXPECT_EQ(image->texture == gfx::S().page, c.inPage);
    if (c.clear) {
      ASSERT_EQ(image->coverage, gfx::Image::Coverage::kBox);
      EXPECT_NEAR(image->visibleBox[0], 6.5f, 0.1f);
      EXPECT_NEAR(image->visibleBox[1], 4.5f, 0.1f);
      EXPECT_NEAR(image->visibleBox[2], c.w - 9 + 0.5f, 0.1f);
      EXPECT_NEAR(image->visibleBox[3], c.h - 3 + 0.5f, 0.1f);
    } else {
      EXPECT_EQ(image->coverage, gfx::Image::Coverage::kWhole);
      EXPECT_TRUE(image->texture->visible.empty());
    }
  }
}

}  // namespace
