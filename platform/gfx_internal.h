// Shared state of the kit's window, GL drawing, images, fonts and 3D.
// Only the kit's own graphics files include this.
#pragma once

#include <epoxy/gl.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/handle_table.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

struct SDL_Window;

namespace gfx {

// Kinds of the graphics handles: one kind's handle never names another's object.
enum HandleKind { kImageHandle = 1, kFontHandle = 2, kModelHandle = 3 };

// A GL texture, shared by a sheet and every cell cut from it.
struct Texture {
  GLuint id = 0;
  int width = 0, height = 0;
  GLuint fbo = 0;    // render targets: colour only, for 2D
  GLuint fbo3D = 0;  // colour and depth, made when 3D first needs it
  GLuint depth = 0;  // the target's own depth buffer
  // Loaded pictures only: texel alpha > 0, rows top first; empty when unknown
  // (render targets, made images), which means every texel may show.
  std::vector<bool> visible;
  // A shared page: where its block of white texels starts (rectangles drawn
  // from it stay in a batch of the page's pictures); -1 in other textures.
  int whiteX = -1, whiteY = -1;
  ~Texture();
};

struct Image {
  std::shared_ptr<Texture> texture;  // null under the null renderer
  int x = 0, y = 0, width = 0, height = 0;  // the cell inside the texture
  int sheetWidth = 0, sheetHeight = 0;
  bool renderTarget = false;
  // Where drawing the cell with its alpha honoured can change anything: the
  // box (cell pixels: u0, v0, u1, v1) round the visible texels, grown by
  // half a texel for bilinear filtering. Outside it every sampled texel is
  // fully transparent, which no blend mode draws. A box keeps a draw at two
  // triangles.
  enum class Coverage { kWhole, kBox, kNothing };
  Coverage coverage = Coverage::kWhole;
  float visibleBox[4] = {0, 0, 0, 0};
};

// Finds the coverage of `img` from its texture's visible texels.
void ComputeCoverage(Image* img);

// Memory straight from the system and back to it when freed. Decoded
// pictures are large and short-lived: malloc serves blocks below 16 MB from
// its arenas (the allocator's policy, in system.cpp) and would keep one freed
// on another thread resident in that thread's arena.
template <typename T>
struct SystemPages {
  using value_type = T;
  SystemPages() = default;
  template <typename U>
  SystemPages(const SystemPages<U>&) {}
  T* allocate(std::size_t n) {
    void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { munmap(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SystemPages<U>&) const { return true; }
};
using PixelBytes = std::vector<std::uint8_t, SystemPages<std::uint8_t>>;

// Decoded pixels, rows top first, RGBA bytes.
struct Pixels {
  int width = 0, height = 0;
  PixelBytes rgba;
};
// JPEG by content, then PNG, then BMP; false when none reads it.
bool DecodeImage(const std::string& bytes, Pixels* out);

// A PNG read a band of rows at a time (an interlaced one only whole), as
// RGBA rows top first; `bytes` must outlive it.
class PngRows {
 public:
  explicit PngRows(const std::string& bytes);
  ~PngRows();
  // Reads the header; false when the bytes are no PNG this reads.
  bool Open();
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowsRead() const { return rowsRead_; }
  bool Interlaced() const { return interlaced_; }
  // The next `rows` rows into `rgba` (rows x width x 4 bytes); with the last
  // row the file's end is checked too. False on damage, and from then on.
  bool Read(int rows, std::uint8_t* rgba);

  struct Reader;

 private:
  std::unique_ptr<Reader> reader_;
  int width_ = 0, height_ = 0, rowsRead_ = 0;
  bool interlaced_ = false, failed_ = false;
};

struct Vertex2D {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
  float clampRect[4];  // u0, v0, u1, v1: sampling stays inside the cell
  float texAlpha;      // 1 honours the texture's alpha, 0 treats it as opaque
  float keepAlpha;     // 0 writes alpha 0: the alpha blend then adds (mode 2)
};

struct Target {
  Texture* texture = nullptr;  // null under the null renderer
  int width = 0, height = 0;
};

// What a new texture holds.
struct TextureSpec {
  int width = 0, height = 0;
  const std::uint8_t* rgba = nullptr;  // rows top first; null: see below
  bool transparent = false;  // no rgba: every texel clear rather than opaque black
  bool renderTarget = false;  // also a target to draw into (always starts opaque black)
  bool uploadedLater = false;  // no rgba: left as it is, every texel to come from UploadRows
};

// What the rest of the kit asks of the graphics device. StartLibrary picks
// one for the run: GL, or the null renderer's, which opens no window, makes
// no texture and draws nothing. Since no Texture exists under the null
// renderer, code that starts from one (the batch, 3D, glyph uploads, the
// read-back) talks to GL directly.
struct Backend {
  // The window, the context and the GL objects; false when they cannot be made.
  bool (*start)();
  // Releases the run's textures (back buffer, white, font atlases) and the
  // batch; with keepContextObjects false also the shaders, buffers and
  // samplers (before the context itself goes).
  void (*stop)(bool keepContextObjects);
  // False when the texture cannot be made; *out stays empty under the null renderer.
  bool (*makeTexture)(const TextureSpec& spec, std::shared_ptr<Texture>* out);
  // Places a loaded picture in the shared page: *out is the page and (*x, *y)
  // the picture's corner in it. False when it does not fit (or no page is
  // kept): the picture then gets a texture of its own.
  bool (*placeInPage)(const TextureSpec& spec, std::shared_ptr<Texture>* out, int* x, int* y);
  // Whether a picture of this size would find a place in the page now.
  bool (*pageHasRoom)(int width, int height);
  void (*bindTarget)(const Target& target);
  // Clears x1 <= x < x2, y1 <= y < y2 (non-empty) of the current target.
  void (*clear)(int x1, int y1, int x2, int y2, bool colour, bool depth);
  // Shows the back buffer in the window.
  void (*present)();
};
extern const Backend kGlBackend;
extern const Backend kNullBackend;

struct State {
  bool started = false;
  const Backend* backend = &kNullBackend;
  SDL_Window* window = nullptr;
  void* context = nullptr;

  kit::HandleTable<Image> images{kImageHandle};
  bool createAsRenderTarget = false;

  // The back buffer: an off-screen target the size of the screen mode,
  // shown (scaled to fit) by PresentFrame.
  std::shared_ptr<Texture> backBuffer;
  Target target;         // where drawing goes now
  int targetImage = kBackBuffer;

  // 2D state.
  int blendMode = 0, blendParam = 255;
  int brightR = 255, brightG = 255, brightB = 255;
  int filter = 0;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;  // clamped to the target

  // GL objects.
  // Blend modes' own output, multiplying; the same two for points.
  GLuint program2D[4] = {0, 0, 0, 0};
  GLuint vao2D = 0, vbo2D = 0, ibo2D = 0;
  GLint uScale2D[4] = {-1, -1, -1, -1};
  GLuint samplers[2] = {0, 0};
  GLint maxTextureSize = 0;
  std::shared_ptr<Texture> white;

  // Draws that honour alpha send only the box round the visible texels
  // (tests turn this off to compare with whole quads).
  bool trimDraws = true;

  // Loaded pictures with transparent texels (the sprite sheets, drawn
  // interleaved in every frame of play) share one texture, the page, so
  // that switching between them does not end a batch. Opaque pictures
  // (backgrounds, drawn whole) and those that do not fit keep their own.
  // Tests turn this off to compare with a texture per picture.
  bool usePage = true;
  std::shared_ptr<Texture> page;
  struct Placed {
    int x, y, width, height;
  };
  std::vector<Placed> pagePlaced;

  // Additive draws go out under the alpha blend with alpha 0, in the same
  // batch as modes 0 and 1 (tests turn this off to compare with the
  // additive blend of their own).
  bool additiveUnderAlpha = true;

  // The batch being gathered: four corners a quad, and the triangles' indices.
  std::vector<Vertex2D> batch;
  std::vector<std::uint16_t> batchIndex;
  GLuint batchTexture = 0;
  int batchFilter = 0;
  int batchBlend = 0;  // the GL blend state: BlendState(mode)
  int batchClip[4] = {0, 0, 0, 0};
  // Every quad of the batch so far covers its pixels whole / maps texels
  // one to one onto pixels (see AddQuad). Such batches are drawn without
  // blending / with the nearest filter, for the same pixels (tests turn
  // this off to compare).
  bool batchOpaque = false, batchTexelExact = false;
  bool batchPoints = false;  // one-pixel points, not quads
  // One-pixel quads that stand for points at the batch's end: a few points
  // among quads go as quads, in the quads' call.
  std::size_t pointQuads = 0;
  // The opaque and texel-exact batches and the trade below (tests turn
  // them off to compare with plain drawing).
  bool exactShortcuts = true;

  // A whole-screen render target copied opaque onto the back buffer trades
  // textures with it instead: the back buffer then holds the picture, and
  // this image holds it only logically until something reads it or draws
  // into it in part (a whole clear needs no copy). 0: none.
  int staleImage = 0;

  int drawCallsThisFrame = 0, drawCallsLastFrame = 0, presentCount = 0;
  // Why a batch ended early, by KitBatchBreak kind.
  std::array<int, kBreakKinds> breaksThisFrame{}, breaksLastFrame{};
};
State& S();

// window.cpp
void WindowScreenSize(int* width, int* height);  // the screen mode's size
bool StartGl();    // the GL backend's start: window, context, GL objects
void PresentGl();  // the GL backend's present: scale, pace and swap

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource);
// Makes samplers[0] nearest and samplers[1] bilinear, both with `wrap`.
void MakeSamplerPair(GLuint samplers[2], GLint wrap);

// gfx_gl.cpp: GL state
bool InitGl();
void ShutdownGl(bool keepContextObjects);  // the GL backend's stop
void ResetDrawSettings();  // every drawing setting to its start-up value
// Null when it cannot be made (too large for the device, incomplete target).
std::shared_ptr<Texture> MakeTexture(const TextureSpec& spec);
bool PlaceInPage(const TextureSpec& spec, std::shared_ptr<Texture>* out, int* x, int* y);
bool PageHasRoom(int width, int height);
// Writes a rectangle of RGBA rows, top first, into the texture.
void UploadRows(const Texture& tex, int x, int y, int width, int height, const std::uint8_t* rgba);
void BindTarget(const Target& t);
// Binds the current target with its depth buffer (made on first use); false
// when it cannot be made.
bool BindTarget3D();
void ClearGl(int x1, int y1, int x2, int y2, bool colour, bool depth);
// Reads a rectangle of the texture (texture pixels) as RGBA bytes.
void ReadTexturePixels(const Texture& tex, int x, int y, int width, int height,
                       std::uint8_t* rgba);
// GL blend function of a kit blend mode. An opaque batch (every quad covers
// its pixels whole) writes its colour without blending: the same result, as
// the alpha blend of an alpha of one keeps none of what was there, for less.
void ApplyBlendState(int mode, bool opaque = false);
void CountDrawCall();
// Copies `from` onto `to`, texel for texel (both render targets of one size).
void CopyTarget(const Texture& from, const Texture& to);

// gfx_batch.cpp: the batched 2D drawing
// The kit blend mode whose GL blend state a 2D draw in `mode` goes out
// under: draws that share one share a batch.
int BatchBlend(int mode);
void Flush();  // sends the batch
// Effective alpha factor of the current blend mode (param ignored by mode 0).
int CurrentParam();
// Brightness-multiplied colour for drawing.
void BrightColour(int r, int g, int b, std::uint8_t out[3]);
// Adds one textured quad (corners in order TL, TR, BR, BL) to the batch.
void AddQuad(const Texture& tex, const float px[4], const float py[4], const float pu[4],
             const float pv[4], const float clampRect[4], std::uint8_t r, std::uint8_t g,
             std::uint8_t b, std::uint8_t a, bool texAlpha);
// Points in a row worth a call of their own (a flood of sparks); fewer go as
// one-pixel quads in the call of the quads round them.
constexpr std::size_t kPointRun = 512;
// Adds the one-pixel point at pixel (x, y), sampled at (u, v), to the batch:
// the pixel a 1x1 quad there would cover, at a quarter of the vertices.
void AddPoint(const Texture& tex, int x, int y, float u, float v, std::uint8_t r, std::uint8_t g,
              std::uint8_t b, std::uint8_t a);
void CellClamp(const Texture& tex, int x, int y, int w, int h, float out[4]);

// gfx_image.cpp: images and render targets
// The image of a handle, its pixels made real first if it traded them away
// (see staleImage).
Image* GetImage(int handle);
// Before a draw into the current target: makes a traded image real where the
// draw would change what it holds. `wholeClear`: the draw is a clear of all
// of the target's colour, which needs none of it.
void BeforeTargetWrite(bool wholeClear = false);
// Draws `image` at (x, y) onto the back buffer by trading textures with it,
// where that gives the same pixels as drawing it; false where it does not.
bool TradeWithBackBuffer(int image, int x, int y, int trans);
// LoadImageFile; `mayShare` false keeps the picture out of the page (a
// model's texture, which may repeat across its faces).
int LoadPicture(const char* path, bool mayShare);

// gfx_draw.cpp: 2D state and primitives
void Clip(int x1, int y1, int x2, int y2);  // the clip rectangle, kept inside the target
// Counts a quad offered to the batch and the area of the target it covers
// (what the benchmarks report); AddQuad calls it for every quad.
void CountQuad(const float px[4], const float py[4]);

// font.cpp
void ReleaseAllFonts();
// Drops images read ahead and never loaded (at shutdown).
void DropImagesReadAhead();
// Makes the textures of pictures whose read ahead has finished, oldest
// first, and lets their decoded pixels go (each presented frame); a large
// picture goes into its texture a band at a time, as its bands are decoded.
void MakeImagesReadAhead();
void FontsLoseGl();  // atlases die with the context

// gfx_3d.cpp
bool Init3D();
void Shutdown3D();
void ReleaseAllModels();
void Reset3DSettings();

}  // namespace gfx
