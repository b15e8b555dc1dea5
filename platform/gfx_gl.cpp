// GL state: shaders, textures and targets, and blend state.
//
// Every target (the back buffer included) is a texture with its own frame
// buffer and depth buffer, stored with pixel row 0 (the top of the picture) at
// the bottom of GL's frame buffer, so rendered and loaded images sample the
// same way. The 2D shader outputs premultiplied colour (src·a, a) so one GL
// blend function per kit blend mode gives the kit's formulas:
//   0 and 1: dst·(1 − a) + src·a   (0 ignores the blend parameter)
//   2:       dst + src·a
//   3:       dst − src·a
//   11:      dst·(src·a + 1 − a)   (the shader outputs src·a + 1 − a)
// Mode 2 normally goes out under the blend of modes 0 and 1 with alpha 0:
// dst·(1 − 0) + src·a is the same sum, and the three modes share a batch.
// Targets stay opaque: blending never changes their alpha.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace gfx {

State& S() {
  static State state;
  return state;
}

Texture::~Texture() {
  if (!S().context) return;
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (fbo3D) glDeleteFramebuffers(1, &fbo3D);
  if (depth) glDeleteRenderbuffers(1, &depth);
  if (id) glDeleteTextures(1, &id);
}

namespace {

const char* kVertex2D = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aClamp;
layout(location = 4) in float aTexAlpha;
layout(location = 5) in float aKeepAlpha;
uniform vec2 uScale;
out vec2 vUV;
flat out vec4 vColour;
flat out vec4 vClamp;
flat out float vOpaque;
flat out float vKeepAlpha;
void main() {
  gl_Position = vec4(aPos * uScale - 1.0, 0.0, 1.0);
  vUV = aUV;
  vColour = aColour;
  vClamp = aClamp;
  vOpaque = 1.0 - aTexAlpha;
  vKeepAlpha = aKeepAlpha;
}
)";

// Two variants: the blend mode's own output, and the multiplying mode's
// src·a + 1 − a. No branch in the shader: it runs for every pixel.
const char* kFragment2D = R"(#version 330 core
uniform sampler2D uTex;
in vec2 vUV;
flat in vec4 vColour;
flat in vec4 vClamp;
flat in float vOpaque;
flat in float vKeepAlpha;
out vec4 oColour;
void main() {
  vec4 t = texture(uTex, clamp(vUV, vClamp.xy, vClamp.zw));
  float a = max(t.a, vOpaque) * vColour.a;
#ifdef MULTIPLY
  oColour = vec4(t.rgb * vColour.rgb * a + (1.0 - a), 1.0);
#else
  oColour = vec4(t.rgb * vColour.rgb * a, a * vKeepAlpha);
#endif
}
)";

// Points sample only white, whose texel is one in every channel, so the
// colour alone gives what the sprite program would: with fewer values a
// vertex, the rasterizer's vertex stage moves a flood of them faster.
const char* kVertexPoint = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColour;
layout(location = 5) in float aKeepAlpha;
uniform vec2 uScale;
flat out vec4 vColour;
flat out float vKeepAlpha;
void main() {
  gl_Position = vec4(aPos * uScale - 1.0, 0.0, 1.0);
  vColour = aColour;
  vKeepAlpha = aKeepAlpha;
}
)";

const char* kFragmentPoint = R"(#version 330 core
flat in vec4 vColour;
flat in float vKeepAlpha;
out vec4 oColour;
void main() {
  float a = vColour.a;
#ifdef MULTIPLY
  oColour = vec4(vColour.rgb * a + (1.0 - a), 1.0);
#else
  oColour = vec4(vColour.rgb * a, a * vKeepAlpha);
#endif
}
)";

GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "kit: shader compile failed: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint LinkProgram(const char* vertex, const char* fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "kit: shader link failed: %s\n", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void MakeSamplerPair(GLuint samplers[2], GLint wrap) {
  glGenSamplers(2, samplers);
  for (int i = 0; i < 2; ++i) {
    const GLint filter = i ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(samplers[i], GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(samplers[i], GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_T, wrap);
  }
}

namespace {

// Attaches the texture to the frame buffer and, when that is complete,
// clears all of it to black with the given alpha; the completeness.
GLenum ClearWhole(GLuint fbo, GLuint texture, float alpha) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  return status;
}

}  // namespace

std::shared_ptr<Texture> MakeTexture(const TextureSpec& spec) {
  const int width = spec.width, height = spec.height;
  if (width > S().maxTextureSize || height > S().maxTextureSize) {
    std::fprintf(stderr, "kit: texture %dx%d larger than the device takes\n", width, height);
    return nullptr;
  }
  auto tex = std::make_shared<Texture>();
  tex->width = width;
  tex->height = height;
  glGenTextures(1, &tex->id);
  glBindTexture(GL_TEXTURE_2D, tex->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, spec.rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (!spec.rgba && !spec.renderTarget && !spec.uploadedLater) {
    // Cleared in place rather than sent a picture of zeros as large as the texture.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    ClearWhole(fbo, tex->id, spec.transparent ? 0.0f : 1.0f);
    glDeleteFramebuffers(1, &fbo);
    BindTarget(S().target);
  }
  if (spec.renderTarget) {
    // 2D drawing goes through a colour-only frame buffer: the software
    // rasterizer fills noticeably faster without a depth buffer attached.
    glGenFramebuffers(1, &tex->fbo);
    const GLenum status = ClearWhole(tex->fbo, tex->id, 1.0f);
    BindTarget(S().target);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "kit: render target %dx%d incomplete\n", width, height);
      return nullptr;
    }
  }
  return tex;
}

namespace {

// The page's side: every sprite sheet of the game fits with room to spare,
// and it is within what any GL 3.3 device takes in practice.
constexpr int kPageSide = 2048;
constexpr int kWhiteBlock = 4;

bool Overlaps(const State::Placed& a, int x, int y, int w, int h) {
  return x < a.x + a.width && a.x < x + w && y < a.y + a.height && a.y < y + h;
}

// The highest, then leftmost, free spot that touches the page's edges or a
// placed picture's right or bottom edge; false when none fits.
bool FindSpot(const std::vector<State::Placed>& placed, int side, int w, int h, int* outX,
              int* outY) {
  std::vector<int> xs{0}, ys{0};
  for (const State::Placed& p : placed) {
    xs.push_back(p.x + p.width);
    ys.push_back(p.y + p.height);
  }
  bool found = false;
  for (int y : ys) {
    for (int x : xs) {
      if (x + w > side || y + h > side) continue;
      if (found && (y > *outY || (y == *outY && x >= *outX))) continue;
      bool free = true;
      for (const State::Placed& p : placed) free = free && !Overlaps(p, x, y, w, h);
      if (!free) continue;
      *outX = x;
      *outY = y;
      found = true;
    }
  }
  return found;
}

}  // namespace

bool PageHasRoom(int width, int height) {
  auto& s = S();
  const int side = std::min(kPageSide, s.maxTextureSize);
  if (!s.usePage || width > side || height > side) return false;
  // A page yet to be made holds its white block only.
  const std::vector<State::Placed> fresh{{side - kWhiteBlock, side - kWhiteBlock, kWhiteBlock, kWhiteBlock}};
  int x = 0, y = 0;
  return FindSpot(s.page ? s.pagePlaced : fresh, side, width, height, &x, &y);
}

void UploadRows(const Texture& tex, int x, int y, int width, int height, const std::uint8_t* rgba) {
  glBindTexture(GL_TEXTURE_2D, tex.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

bool PlaceInPage(const TextureSpec& spec, std::shared_ptr<Texture>* out, int* x, int* y) {
  auto& s = S();
  const int side = std::min(kPageSide, s.maxTextureSize);
  if (!spec.rgba || !PageHasRoom(spec.width, spec.height)) return false;
  if (!s.page) {
    // Made empty: only placed pictures are ever sampled, each inside its cells.
    auto page = std::make_shared<Texture>();
    page->width = page->height = side;
    glGenTextures(1, &page->id);
    glBindTexture(GL_TEXTURE_2D, page->id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const std::vector<std::uint8_t> white(kWhiteBlock * kWhiteBlock * 4, 255);
    page->whiteX = page->whiteY = side - kWhiteBlock;
    UploadRows(*page, page->whiteX, page->whiteY, kWhiteBlock, kWhiteBlock, white.data());
    page->visible.assign(static_cast<std::size_t>(side) * side, false);
    s.page = page;
    s.pagePlaced = {{page->whiteX, page->whiteY, kWhiteBlock, kWhiteBlock}};
  }
  int px = 0, py = 0;
  if (!FindSpot(s.pagePlaced, side, spec.width, spec.height, &px, &py)) return false;
  UploadRows(*s.page, px, py, spec.width, spec.height, spec.rgba);
  s.pagePlaced.push_back({px, py, spec.width, spec.height});
  *out = s.page;
  *x = px;
  *y = py;
  return true;
}

namespace {

// Shaders, buffers and samplers: made once for the context and kept across
// restarts of the library.
bool MakeContextObjects() {
  auto& s = S();
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.maxTextureSize);
  for (int i = 0; i < 4; ++i) {
    const std::string fragment = i < 2 ? kFragment2D : kFragmentPoint;
    const std::string multiply =
        std::string(fragment).insert(fragment.find('\n') + 1, "#define MULTIPLY\n");
    GLuint program = LinkProgram(i < 2 ? kVertex2D : kVertexPoint,
                                 i % 2 ? multiply.c_str() : fragment.c_str());
    if (!program) return false;
    s.program2D[i] = program;
    s.uScale2D[i] = glGetUniformLocation(program, "uScale");
    glUseProgram(program);
    if (i < 2) glUniform1i(glGetUniformLocation(program, "uTex"), 0);
  }
  glGenVertexArrays(1, &s.vao2D);
  glGenBuffers(1, &s.vbo2D);
  glGenBuffers(1, &s.ibo2D);
  glBindVertexArray(s.vao2D);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo2D);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo2D);
  const GLsizei stride = sizeof(Vertex2D);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, clampRect)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, texAlpha)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, keepAlpha)));

  MakeSamplerPair(s.samplers, GL_CLAMP_TO_EDGE);
  s.batch.reserve(6 * 1024);
  s.batchIndex.reserve(6 * 1024);
  return Init3D();
}

}  // namespace

bool InitGl() {
  auto& s = S();
  if (!s.program2D[0] && !MakeContextObjects()) return false;
  // The textures live for one run of the library: without them nothing draws.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  s.white = MakeTexture({.width = 1, .height = 1, .rgba = white});
  int w = 640, h = 480;
  // The back buffer has the screen mode's size; the window shows it scaled to fit.
  WindowScreenSize(&w, &h);
  s.backBuffer = MakeTexture({.width = w, .height = h, .renderTarget = true});
  return s.white && s.backBuffer;
}

void ShutdownGl(bool keepContextObjects) {
  auto& s = S();
  s.batch.clear();
  s.batchIndex.clear();
  FontsLoseGl();
  s.page.reset();
  s.pagePlaced.clear();
  s.backBuffer.reset();
  s.staleImage = 0;
  s.white.reset();
  s.target = {};
  s.targetImage = kBackBuffer;
  if (keepContextObjects) return;
  Shutdown3D();
  for (GLuint& p : s.program2D) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  if (s.vbo2D) glDeleteBuffers(1, &s.vbo2D);
  if (s.ibo2D) glDeleteBuffers(1, &s.ibo2D);
  if (s.vao2D) glDeleteVertexArrays(1, &s.vao2D);
  if (s.samplers[0]) glDeleteSamplers(2, s.samplers);
  s.vbo2D = s.ibo2D = s.vao2D = 0;
  s.samplers[0] = s.samplers[1] = 0;
}

void ResetDrawSettings() {
  auto& s = S();
  s.blendMode = 0;
  s.blendParam = 255;
  s.brightR = s.brightG = s.brightB = 255;
  s.filter = 0;
  s.createAsRenderTarget = false;
  s.drawCallsThisFrame = s.drawCallsLastFrame = 0;
  s.breaksThisFrame = s.breaksLastFrame = {};
  s.batch.clear();
  s.batchIndex.clear();
  Reset3DSettings();
}

void CountDrawCall() { ++S().drawCallsThisFrame; }

void BindTarget(const Target& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.texture ? t.texture->fbo : 0);
  glViewport(0, 0, t.width, t.height);
}

bool BindTarget3D() {
  Texture* tex = S().target.texture;
  if (!tex || !tex->fbo) return false;
  if (!tex->fbo3D) {
    glGenRenderbuffers(1, &tex->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, tex->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, tex->width, tex->height);
    glGenFramebuffers(1, &tex->fbo3D);
    glBindFramebuffer(GL_FRAMEBUFFER, tex->fbo3D);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->id, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, tex->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &tex->fbo3D);
      tex->fbo3D = 0;
      BindTarget(S().target);
      return false;
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, tex->fbo3D);
  glViewport(0, 0, S().target.width, S().target.height);
  return true;
}

void ClearGl(int x1, int y1, int x2, int y2, bool colour, bool depth) {
  auto& s = S();
  glEnable(GL_SCISSOR_TEST);
  glScissor(x1, y1, x2 - x1, y2 - y1);
  if (colour) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // A target that never drew 3D has no depth buffer yet; one made later starts cleared.
  if (depth && s.target.texture && s.target.texture->fbo3D) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.texture->fbo3D);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    BindTarget(s.target);
  }
}

void ReadTexturePixels(const Texture& tex, int x, int y, int width, int height,
                       std::uint8_t* rgba) {
  Flush();
  GLuint fbo = tex.fbo, temp = 0;
  if (!fbo) {
    glGenFramebuffers(1, &temp);
    glBindFramebuffer(GL_FRAMEBUFFER, temp);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.id, 0);
    fbo = temp;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  if (temp) glDeleteFramebuffers(1, &temp);
  BindTarget(S().target);
}

void CopyTarget(const Texture& from, const Texture& to) {
  Flush();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  BindTarget(S().target);
}

void ApplyBlendState(int mode, bool opaque) {
  // Targets are cleared opaque and blends keep their alpha: the one an
  // opaque batch writes is the same.
  if (opaque) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  switch (mode) {
    case 2:
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case 3:
      glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case 11:
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
      break;
    default:
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      break;
  }
}

}  // namespace gfx
