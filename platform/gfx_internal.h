// Shared state of the kit's window, GL drawing, images, fonts and 3D.
// Only the kit's own graphics files include this.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle_table.h"
#include "platform/kit.h"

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

// Decoded pixels, rows top first, RGBA bytes.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
// JPEG by content, then PNG, then BMP; false when none reads it.
bool DecodeImage(const std::string& bytes, Pixels* out);

struct Vertex2D {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
  float clampRect[4];  // u0, v0, u1, v1: sampling stays inside the cell
  float texAlpha;      // 1 honours the texture's alpha, 0 treats it as opaque
};

struct Target {
  Texture* texture = nullptr;  // null under the null renderer
  int width = 0, height = 0;
};

struct State {
  bool started = false;
  bool nullRenderer = false;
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
  GLuint program2D[2] = {0, 0};  // blend modes' own output; multiplying
  GLuint vao2D = 0, vbo2D = 0, ibo2D = 0;
  GLint uScale2D[2] = {-1, -1};
  GLuint samplers[2] = {0, 0};
  std::shared_ptr<Texture> white;

  // Draws that honour alpha send only the box round the visible texels
  // (tests turn this off to compare with whole quads).
  bool trimDraws = true;

  // The batch being gathered: four corners a quad, and the triangles' indices.
  std::vector<Vertex2D> batch;
  std::vector<std::uint16_t> batchIndex;
  GLuint batchTexture = 0;
  int batchFilter = 0, batchMode = 0;
  int batchClip[4] = {0, 0, 0, 0};

  int drawCallsThisFrame = 0, drawCallsLastFrame = 0, presentCount = 0;
};
State& S();

bool GlReady();  // a GL context exists (started and not the null renderer)
void WindowScreenSize(int* width, int* height);  // the screen mode's size

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource);
// Makes samplers[0] nearest and samplers[1] bilinear, both with `wrap`.
void MakeSamplerPair(GLuint samplers[2], GLint wrap);

// gfx_core.cpp
bool InitGl();
void ResetDrawSettings();  // every drawing setting to its start-up value
// Releases the back buffer and the batch; with keepContextObjects false also
// the shaders, buffers and samplers (before the context itself goes).
void ShutdownGl(bool keepContextObjects);
void Flush();
void CountDrawCall();
std::shared_ptr<Texture> MakeTexture(int width, int height, const std::uint8_t* rgba,
                                     bool renderTarget);
void BindTarget(const Target& t);
// Binds the current target with its depth buffer (made on first use); false
// when it cannot be made.
bool BindTarget3D();
void ApplyBlendState(int mode);  // GL blend function of a kit blend mode
// Effective alpha factor of the current blend mode (param ignored by mode 0).
int CurrentParam();
// Brightness-multiplied colour for drawing.
void BrightColour(int r, int g, int b, std::uint8_t out[3]);
// Adds one textured quad (corners in order TL, TR, BR, BL) to the batch.
void AddQuad(const Texture& tex, const float px[4], const float py[4], const float pu[4],
             const float pv[4], const float clampRect[4], std::uint8_t r, std::uint8_t g,
             std::uint8_t b, std::uint8_t a, bool texAlpha);
void CellClamp(const Texture& tex, int x, int y, int w, int h, float out[4]);

// font.cpp
void ReleaseAllFonts();
void FontsLoseGl();  // atlases die with the context

// gfx_3d.cpp
bool Init3D();
void Shutdown3D();
void ReleaseAllModels();
void Reset3DSettings();

}  // namespace gfx
