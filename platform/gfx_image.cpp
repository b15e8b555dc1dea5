// Images and render targets: loading, cutting and making images, choosing and
// clearing the target, and the tests' read-back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"
#include "platform/read_ahead.h"

namespace gfx {

namespace {

void MakeStaleImageReal() {
  auto& s = S();
  Image* img = s.images.Get(s.staleImage);
  s.staleImage = 0;
  if (img && img->texture && s.backBuffer) CopyTarget(*s.backBuffer, *img->texture);
}

}  // namespace

Image* GetImage(int handle) {
  if (handle != 0 && handle == S().staleImage) MakeStaleImageReal();
  return S().images.Get(handle);
}

void BeforeTargetWrite(bool wholeClear) {
  auto& s = S();
  if (s.staleImage == 0) return;
  if (s.targetImage == s.staleImage && wholeClear) s.staleImage = 0;
  else if (s.targetImage == s.staleImage || s.targetImage == kBackBuffer) MakeStaleImageReal();
}

// Whether drawing `image` at (x, y) onto the back buffer, as things stand,
// writes exactly its texels over every pixel.
bool CopiesWholeOntoBackBuffer(const Image& img, int x, int y, int trans) {
  auto& s = S();
  const Texture* back = s.backBuffer.get();
  return s.exactShortcuts && back && img.texture && s.targetImage == kBackBuffer && img.renderTarget &&
         x == 0 && y == 0 && trans == 0 && img.x == 0 && img.y == 0 && img.width == back->width &&
         img.height == back->height && img.texture->width == back->width &&
         img.texture->height == back->height && (s.blendMode == 0 || CurrentParam() == 255) &&
         s.blendMode <= 1 && s.brightR == 255 && s.brightG == 255 && s.brightB == 255 &&
         s.clipX1 == 0 && s.clipY1 == 0 && s.clipX2 == back->width && s.clipY2 == back->height &&
         // No other image shares its texture, and neither has a depth buffer to carry.
         img.texture.use_count() == 1 && s.backBuffer.use_count() == 1 && !img.texture->fbo3D &&
         !back->fbo3D;
}

bool TradeWithBackBuffer(int image, int x, int y, int trans) {
  auto& s = S();
  Image* img = GetImage(image);
  if (!img || !CopiesWholeOntoBackBuffer(*img, x, y, trans)) return false;
  Flush();
  BeforeTargetWrite();  // another traded image keeps what the back buffer holds
  std::swap(img->texture, s.backBuffer);
  s.target = {s.backBuffer.get(), s.backBuffer->width, s.backBuffer->height};
  s.backend->bindTarget(s.target);
  s.staleImage = image;
  return true;
}

void ComputeCoverage(Image* img) {
  img->coverage = Image::Coverage::kWhole;
  if (!img->texture || img->texture->visible.empty()) return;
  const Texture& tex = *img->texture;
  int x0 = img->width, y0 = img->height, x1 = -1, y1 = -1;
  for (int y = 0; y < img->height; ++y) {
    const std::size_t row = static_cast<std::size_t>(img->y + y) * tex.width + img->x;
    for (int x = 0; x < img->width; ++x) {
      if (tex.visible[row + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = y;
      }
    }
  }
  if (x1 < 0) {
    img->coverage = Image::Coverage::kNothing;
    return;
  }
  // Bilinear sampling reaches texel x from anywhere in [x − 0.5, x + 1.5];
  // a hair more keeps rounding on the safe side.
  constexpr float kReach = 0.5f + 1.0f / 64;
  const float w = static_cast<float>(img->width), h = static_cast<float>(img->height);
  const float box[4] = {std::max(x0 - kReach, 0.0f), std::max(y0 - kReach, 0.0f),
                        std::min(x1 + 1 + kReach, w), std::min(y1 + 1 + kReach, h)};
  if (box[0] == 0 && box[1] == 0 && box[2] == w && box[3] == h) return;
  img->coverage = Image::Coverage::kBox;
  std::memcpy(img->visibleBox, box, sizeof box);
}

namespace {

// Clears the rectangle (all of the target when null) of the current target:
// colour and depth, or depth only.
void ClearTarget(const KitRect* rect, bool colour) {
  auto& s = S();
  Flush();
  int x1 = 0, y1 = 0, x2 = s.target.width, y2 = s.target.height;
  if (rect) {
    x1 = std::clamp(rect->left, 0, s.target.width);
    y1 = std::clamp(rect->top, 0, s.target.height);
    x2 = std::clamp(rect->right, x1, s.target.width);
    y2 = std::clamp(rect->bottom, y1, s.target.height);
  }
  if (x2 <= x1 || y2 <= y1) return;
  if (colour) BeforeTargetWrite(x1 == 0 && y1 == 0 && x2 == s.target.width && y2 == s.target.height);
  s.backend->clear(x1, y1, x2, y2, colour, true);
}

}  // namespace
}  // namespace gfx

using gfx::S;

// ---------------------------------------------------------------------------
// Images and render targets
// ---------------------------------------------------------------------------
namespace {

// A large PNG, opened on a worker and decoded later a band of rows at a time.
struct PngSource {
  explicit PngSource(std::string fileBytes) : bytes(std::move(fileBytes)) {}
  std::string bytes;
  gfx::PngRows rows{bytes};
};

// Pictures at least this large decoded go band by band straight into their
// texture; a band is about kBandBytes decoded, and two at most are held.
constexpr std::size_t kBandedBytes = 4u << 20;
constexpr std::size_t kBandBytes = 2u << 20;

struct ReadImage {
  enum class Result { kUnreadable, kUndecodable, kDecoded } result = Result::kUnreadable;
  gfx::Pixels pixels;
  std::shared_ptr<PngSource> banded;  // instead of pixels: opened, not yet decoded
};

ReadImage ReadAndDecode(const std::string& path) {
  ReadImage image;
  std::string bytes;
  if (!ReadWholeDataFile(path.c_str(), &bytes)) return image;
  auto source = std::make_shared<PngSource>(std::move(bytes));
  gfx::PngRows& rows = source->rows;
  image.result = ReadImage::Result::kDecoded;
  if (rows.Open() && !rows.Interlaced() &&
      static_cast<std::size_t>(rows.Width()) * rows.Height() * 4 >= kBandedBytes) {
    image.banded = std::move(source);
  } else if (!gfx::DecodeImage(source->bytes, &image.pixels)) {
    image.result = ReadImage::Result::kUndecodable;
  }
  return image;
}

kit::ReadAhead<ReadImage> g_imagesAhead;

// A picture made into an image, or why it was not.
struct MadeImage {
  enum class Result { kUnreadable, kUndecodable, kNoTexture, kMade } result = Result::kUnreadable;
  std::unique_ptr<gfx::Image> image;
};

// The decoded pixels go when this returns: the texture holds the picture.
MadeImage MakeImage(ReadImage read, bool mayShare) {
  MadeImage made;
  if (read.result == ReadImage::Result::kUnreadable) return made;
  made.result = MadeImage::Result::kUndecodable;
  if (read.result == ReadImage::Result::kUndecodable) return made;
  const gfx::Pixels& pixels = read.pixels;
  auto img = std::make_unique<gfx::Image>();
  img->width = img->sheetWidth = pixels.width;
  img->height = img->sheetHeight = pixels.height;
  const gfx::TextureSpec spec{
      .width = pixels.width, .height = pixels.height, .rgba = pixels.rgba.data()};
  const std::size_t texels = static_cast<std::size_t>(pixels.width) * pixels.height;
  bool anyClear = false;
  for (std::size_t i = 0; i < texels && !anyClear; ++i) anyClear = pixels.rgba[i * 4 + 3] == 0;
  const bool paged = mayShare && anyClear &&
                     S().backend->placeInPage(spec, &img->texture, &img->x, &img->y);
  made.result = MadeImage::Result::kNoTexture;
  if (!paged && !S().backend->makeTexture(spec, &img->texture)) return made;
  if (img->texture && anyClear) {
    gfx::Texture& tex = *img->texture;
    if (!paged) tex.visible.resize(texels);
    for (int y = 0; y < pixels.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(img->y + y) * tex.width + img->x;
      const std::uint8_t* alpha = &pixels.rgba[static_cast<std::size_t>(y) * pixels.width * 4 + 3];
      for (int x = 0; x < pixels.width; ++x) tex.visible[row + x] = alpha[x * 4] != 0;
    }
    gfx::ComputeCoverage(img.get());
  }
  made.result = MadeImage::Result::kMade;
  made.image = std::move(img);
  return made;
}

struct Band {
  bool ok = false;
  gfx::PixelBytes rgba;
};

// Decodes the source's next `rows` rows on a worker.
std::future<Band> DecodeBand(const std::shared_ptr<PngSource>& source, int rows) {
  auto task = std::make_shared<std::packaged_task<Band()>>([source, rows] {
    Band band;
    try {
      band.rgba.resize(static_cast<std::size_t>(source->rows.Width()) * rows * 4);
      band.ok = source->rows.Read(rows, band.rgba.data());
    } catch (const std::bad_alloc&) {
      band.ok = false;
    }
    return band;
  });
  std::future<Band> band = task->get_future();
  kit::RunOnWorker([task] { (*task)(); });
  return band;
}

// A picture being made. One read whole is made at once. A large PNG that may
// go to the page is decoded whole on a worker first (whether it goes there
// depends on its pixels); any other is made a texture of its own at once and
// filled band by band, each band decoded on a worker while the one before is
// uploaded, so its decoded pixels are never all held beside the texture.
struct Making {
  std::string path;
  bool mayShare = true;
  bool ended = false;
  MadeImage made;
  std::shared_ptr<PngSource> source;
  bool whole = false;
  bool textureMade = false;
  bool anyClear = false;
  std::future<Band> band;  // rows bandY and on, bandRows of them
  int bandY = 0, bandRows = 0;
};

void StartBand(Making* m, int y) {
  const gfx::PngRows& rows = m->source->rows;
  const int perBand = static_cast<int>(
      std::max<std::size_t>(1, kBandBytes / (static_cast<std::size_t>(rows.Width()) * 4)));
  m->bandY = y;
  m->bandRows = m->whole ? rows.Height() : std::min(perBand, rows.Height() - y);
  m->band = DecodeBand(m->source, m->bandRows);
}

Making StartMaking(std::string path, ReadImage read, bool mayShare) {
  Making m;
  m.path = std::move(path);
  m.mayShare = mayShare;
  if (!read.banded) {
    m.made = MakeImage(std::move(read), mayShare);
    m.ended = true;
    return m;
  }
  m.source = std::move(read.banded);
  const int w = m.source->rows.Width(), h = m.source->rows.Height();
  m.whole = mayShare && S().backend->pageHasRoom(w, h);
  if (!m.whole) {
    auto img = std::make_unique<gfx::Image>();
    img->width = img->sheetWidth = w;
    img->height = img->sheetHeight = h;
    m.textureMade = S().backend->makeTexture({.width = w, .height = h, .uploadedLater = true}, &img->texture);
    if (img->texture) img->texture->visible.resize(static_cast<std::size_t>(w) * h);
    m.made.image = std::move(img);
  }
  StartBand(&m, 0);
  return m;
}

// Takes the making as far as the decoded bands allow, or (with `wait`) to its
// end; true once it has ended.
bool Advance(Making* m, bool wait) {
  while (!m->ended) {
    if (!wait && m->band.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    Band band = m->band.get();
    const int y = m->bandY, rows = m->bandRows;
    const int w = m->source->rows.Width(), h = m->source->rows.Height();
    m->ended = !band.ok || m->whole || y + rows == h;
    if (!band.ok) {
      m->made = {};
      m->made.result = MadeImage::Result::kUndecodable;
    } else if (m->whole) {
      ReadImage read;
      read.result = ReadImage::Result::kDecoded;
      read.pixels = {w, h, std::move(band.rgba)};
      m->made = MakeImage(std::move(read), m->mayShare);
    } else {
      if (!m->ended) StartBand(m, y + rows);
      gfx::Texture* tex = m->made.image->texture.get();
      if (tex) {
        gfx::UploadRows(*tex, 0, y, w, rows, band.rgba.data());
        const std::size_t first = static_cast<std::size_t>(y) * w, texels = static_cast<std::size_t>(rows) * w;
        for (std::size_t i = 0; i < texels; ++i) {
          const bool shows = band.rgba[i * 4 + 3] != 0;
          tex->visible[first + i] = shows;
          m->anyClear = m->anyClear || !shows;
        }
      }
      if (m->ended && tex) {
        if (m->anyClear) gfx::ComputeCoverage(m->made.image.get());
        else
          std::vector<bool>().swap(tex->visible);  // opaque: every texel shows
      }
      if (m->ended) {
        if (!m->textureMade) m->made.image.reset();
        m->made.result = m->textureMade ? MadeImage::Result::kMade : MadeImage::Result::kNoTexture;
      }
    }
  }
  m->source.reset();
  return true;
}

MadeImage MakeNow(std::string path, ReadImage read, bool mayShare) {
  Making m = StartMaking(std::move(path), std::move(read), mayShare);
  Advance(&m, true);
  return std::move(m.made);
}

// The oldest picture read ahead while it is being made.
std::optional<Making> g_making;

// Pictures read ahead and already made into images, by path: each is made
// as soon as its decode ends, so the decoded sheets are never all held at once.
std::map<std::string, MadeImage> g_madeAhead;

void FinishMaking() {
  Advance(&*g_making, true);
  g_madeAhead.emplace(g_making->path, std::move(g_making->made));
  g_making.reset();
}

}  // namespace

void PrefetchImageFile(const char* path) {
  if (!path) return;
  const std::string key = path;
  g_imagesAhead.Start(key, [key] { return ReadAndDecode(key); });
}

void gfx::DropImagesReadAhead() {
  g_imagesAhead.Clear();
  g_making.reset();
  g_madeAhead.clear();
}

void gfx::MakeImagesReadAhead() {
  if (!S().started) return;
  for (;;) {
    if (!g_making) {
      auto done = g_imagesAhead.TakeOldestIfDone();
      if (!done) return;
      g_making = StartMaking(std::move(done->first), std::move(done->second), true);
    }
    if (!Advance(&*g_making, false)) return;
    FinishMaking();
  }
}

int LoadImageFile(const char* path, int /*flag*/) { return gfx::LoadPicture(path, true); }

int gfx::LoadPicture(const char* path, bool mayShare) {
  if (!path || !S().started) return -1;
  // What was begun first is made first: the page fills in the same order.
  if (g_making) FinishMaking();
  MadeImage made;
  if (const auto it = g_madeAhead.find(path); it != g_madeAhead.end()) {
    made = std::move(it->second);
    g_madeAhead.erase(it);
  } else {
    std::optional<ReadImage> ahead = g_imagesAhead.Take(path);
    made = MakeNow(path, ahead ? std::move(*ahead) : ReadAndDecode(path), mayShare);
  }
  if (made.result == MadeImage::Result::kUndecodable)
    std::fprintf(stderr, "kit: %s is not a readable image\n", path);
  if (made.result != MadeImage::Result::kMade) return -1;
  return S().images.Add(std::move(made.image));
}

int CutSubImage(int x, int y, int width, int height, int sheet) {
  const gfx::Image* src = gfx::GetImage(sheet);
  if (!src) return -1;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > src->width - x ||
      height > src->height - y) {
    return -1;
  }
  auto img = std::make_unique<gfx::Image>(*src);
  img->x = src->x + x;
  img->y = src->y + y;
  img->width = width;
  img->height = height;
  img->renderTarget = false;
  gfx::ComputeCoverage(img.get());
  return S().images.Add(std::move(img));
}

int SetCreateAsRenderTarget(int flag) {
  S().createAsRenderTarget = flag != 0;
  return 0;
}

int MakeGraph(int width, int height, int /*trans*/) {
  if (!S().started || width <= 0 || height <= 0 || width > 8192 || height > 8192) return -1;
  auto img = std::make_unique<gfx::Image>();
  img->width = img->sheetWidth = width;
  img->height = img->sheetHeight = height;
  img->renderTarget = S().createAsRenderTarget;
  // Plain images start opaque black, as render targets do.
  const gfx::TextureSpec spec{
      .width = width, .height = height, .renderTarget = img->renderTarget};
  if (!S().backend->makeTexture(spec, &img->texture)) return -1;
  return S().images.Add(std::move(img));
}

int ReleaseImage(int image, int /*flag*/) {
  auto& s = S();
  if (s.staleImage == image) s.staleImage = 0;  // going: nothing need be kept
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  if (img->texture && img->texture->id == s.batchTexture) gfx::Flush();
  if (s.targetImage == image) SelectRenderTarget(kBackBuffer);
  s.images.Remove(image);
  return 0;
}

int GetImageSize(int image, int* width, int* height) {
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  if (width) *width = img->width;
  if (height) *height = img->height;
  return 0;
}

int SelectRenderTarget(int target) {
  kit::Record("SelectRenderTarget", target, {});
  auto& s = S();
  if (!s.started) return -1;
  gfx::Target t;
  if (target == kBackBuffer) {
    if (s.backBuffer) t = {s.backBuffer.get(), s.backBuffer->width, s.backBuffer->height};
    else
      gfx::WindowScreenSize(&t.width, &t.height);
  } else {
    // Selecting draws nothing yet: a traded image stays as it is.
    const gfx::Image* img = s.images.Get(target);
    if (!img || !img->renderTarget) return -1;
    t = {img->texture.get(), img->width, img->height};
  }
  gfx::Flush();
  s.target = t;
  s.targetImage = target;
  s.backend->bindTarget(t);
  gfx::Clip(0, 0, t.width, t.height);
  return 0;
}

int ClearRenderTarget(const KitRect* rect) {
  if (!S().started) return -1;
  gfx::ClearTarget(rect, true);
  return 0;
}

int ClearDepthBuffer(const KitRect* rect) {
  if (!S().started) return -1;
  gfx::ClearTarget(rect, false);
  return 0;
}

// ---------------------------------------------------------------------------
// Test hook: read back pixels as 0xAARRGGBB, rows top first.
// ---------------------------------------------------------------------------
bool KitReadPixels(int target, int x, int y, int width, int height,
                   std::vector<std::uint32_t>* out) {
  auto& s = S();
  if (!s.started || !out || width <= 0 || height <= 0) return false;
  const gfx::Texture* tex = nullptr;
  int ox = 0, oy = 0, cw = 0, ch = 0;
  if (target == kBackBuffer) {
    tex = s.backBuffer.get();
    if (!tex) return false;  // the null renderer keeps no pixels
    cw = tex->width;
    ch = tex->height;
  } else {
    const gfx::Image* img = gfx::GetImage(target);
    if (!img || !img->texture) return false;
    tex = img->texture.get();
    ox = img->x;
    oy = img->y;
    cw = img->width;
    ch = img->height;
  }
  if (x < 0 || y < 0 || width > cw - x || height > ch - y) return false;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  gfx::ReadTexturePixels(*tex, ox + x, oy + y, width, height, rgba.data());
  out->resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < out->size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    (*out)[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                (std::uint32_t(p[1]) << 8) | p[2];
  }
  return true;
}
