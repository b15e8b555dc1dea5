// GL state and the batch: shaders, textures and targets, blend state and the
// batched 2D drawing.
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
#include <cmath>
#include <cstdio>
#include <cstring>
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

int BatchBlend(int mode) {
  if (mode == 1 || (mode == 2 && S().additiveUnderAlpha)) return 0;
  return mode;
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

void Flush() {
  auto& s = S();
  if (s.batch.empty()) return;
  const int variant = (s.batchBlend == 11 ? 1 : 0) + (s.batchPoints ? 2 : 0);
  glUseProgram(s.program2D[variant]);
  glBindVertexArray(s.vao2D);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo2D);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(s.batch.size() * sizeof(Vertex2D));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, s.batch.data());
  if (!s.batchPoints) {
    const GLsizeiptr indexBytes =
        static_cast<GLsizeiptr>(s.batchIndex.size() * sizeof(std::uint16_t));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, s.batchIndex.data());
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.batchTexture);
  // Bilinear sampling at texel centres reads the texel alone, so a batch that
  // maps texels one to one samples the same with the cheaper filter.
  glBindSampler(0, s.samplers[s.batchFilter && !s.batchTexelExact ? 1 : 0]);
  glUniform2f(s.uScale2D[variant], 2.0f / s.target.width, 2.0f / s.target.height);
  ApplyBlendState(s.batchBlend, s.batchOpaque);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(s.batchClip[0], s.batchClip[1], s.batchClip[2] - s.batchClip[0],
            s.batchClip[3] - s.batchClip[1]);
  if (s.batchPoints)
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(s.batch.size()));
  else
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.batchIndex.size()), GL_UNSIGNED_SHORT,
                   nullptr);
  CountDrawCall();
  s.batch.clear();
  s.batchIndex.clear();
  s.pointQuads = 0;
}

int CurrentParam() { return S().blendMode == 0 ? 255 : S().blendParam; }

void BrightColour(int r, int g, int b, std::uint8_t out[3]) {
  auto& s = S();
  out[0] = static_cast<std::uint8_t>((r * s.brightR + 127) / 255);
  out[1] = static_cast<std::uint8_t>((g * s.brightG + 127) / 255);
  out[2] = static_cast<std::uint8_t>((b * s.brightB + 127) / 255);
}

void CellClamp(const Texture& tex, int x, int y, int w, int h, float out[4]) {
  // Half a texel inside the cell: bilinear sampling never reaches a neighbour.
  out[0] = (x + 0.5f) / tex.width;
  out[1] = (y + 0.5f) / tex.height;
  out[2] = (x + w - 0.5f) / tex.width;
  out[3] = (y + h - 0.5f) / tex.height;
}

constexpr std::size_t kChunkQuads = 1024;

bool NearWhole(float v) { return std::fabs(v - std::round(v)) < 1.0f / 1024; }

// Whether every pixel centre the quad covers falls on a texel centre: the
// quad stands upright on screen and in the texture, at whole pixels, with one
// texel a pixel (mirrored or not). A single texture point counts too.
bool TexelExact(const Texture& tex, const float px[4], const float py[4], const float pu[4],
                const float pv[4]) {
  if (pu[0] == pu[1] && pu[1] == pu[2] && pu[2] == pu[3] && pv[0] == pv[1] && pv[1] == pv[2] &&
      pv[2] == pv[3])
    return true;
  if (!(px[0] == px[3] && px[1] == px[2] && py[0] == py[1] && py[2] == py[3])) return false;
  if (!(pu[0] == pu[3] && pu[1] == pu[2] && pv[0] == pv[1] && pv[2] == pv[3])) return false;
  const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
  return NearWhole(px[0]) && NearWhole(py[0]) && NearWhole(pu[0] * w) && NearWhole(pv[0] * h) &&
         std::fabs(std::fabs(px[1] - px[0]) - std::fabs(pu[1] - pu[0]) * w) < 1.0f / 1024 &&
         std::fabs(std::fabs(py[3] - py[0]) - std::fabs(pv[3] - pv[0]) * h) < 1.0f / 1024;
}

namespace {

bool ClipIs(const int clip[4]) {
  auto& s = S();
  return clip[0] == s.clipX1 && clip[1] == s.clipY1 && clip[2] == s.clipX2 && clip[3] == s.clipY2;
}

// Four corners shared by the triangles TL-TR-BR and TL-BR-BL: the software
// rasterizer's vertex stage then runs four times a quad, not six (about 1.4
// times the sprite rate at 5,000 sprites).
void IndexQuad(std::size_t first) {
  static const std::uint16_t kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (std::uint16_t i : kOrder) S().batchIndex.push_back(static_cast<std::uint16_t>(first + i));
}

// The one-pixel quad that covers the pixel of a point.
void AppendPointQuad(const Vertex2D& point) {
  auto& s = S();
  const std::size_t first = s.batch.size();
  const float x = point.x - 0.5f, y = point.y - 0.5f;
  const float px[4] = {x, x + 1, x + 1, x}, py[4] = {y, y, y + 1, y + 1};
  for (int i = 0; i < 4; ++i) {
    Vertex2D corner = point;
    corner.x = px[i];
    corner.y = py[i];
    s.batch.push_back(corner);
  }
  IndexQuad(first);
}

// A short batch of points becomes quads, for quads to join.
void PointsToQuads() {
  auto& s = S();
  std::vector<Vertex2D> points;
  points.swap(s.batch);
  s.batchIndex.clear();
  for (const Vertex2D& point : points) AppendPointQuad(point);
  s.batchPoints = false;
  s.pointQuads = points.size();
}

// The run of point quads at the batch's end has grown long: the quads
// before it go out, and it goes on as a batch of points.
void QuadsToPoints() {
  auto& s = S();
  const std::size_t n = s.pointQuads;
  std::vector<Vertex2D> points;
  for (std::size_t i = s.batch.size() - 4 * n; i < s.batch.size(); i += 4) {
    Vertex2D point = s.batch[i];
    point.x += 0.5f;
    point.y += 0.5f;
    points.push_back(point);
  }
  s.batch.resize(s.batch.size() - 4 * n);
  s.batchIndex.resize(s.batchIndex.size() - 6 * n);
  // The quads before go out under the batch's key, which the points keep.
  if (!s.batch.empty()) {
    ++s.breaksThisFrame[kBreakPrimitive];
    Flush();
  }
  s.batch = std::move(points);
  s.batchPoints = true;
  s.batchTexelExact = s.exactShortcuts;
  s.batchOpaque = s.exactShortcuts;
  for (const Vertex2D& point : s.batch)
    s.batchOpaque = s.batchOpaque && s.batchBlend == 0 && point.keepAlpha == 1.0f && point.a == 255;
  s.pointQuads = 0;
}

// Ends the batch where the next primitive cannot join it, and starts one.
void JoinBatch(const Texture& tex, bool points, std::uint8_t a, bool texAlpha) {
  auto& s = S();
  if (s.staleImage != 0 && s.batch.empty()) BeforeTargetWrite();
  const int blend = BatchBlend(s.blendMode);
  if (!points && !s.batch.empty() && s.batchPoints && s.batch.size() < kPointRun) PointsToQuads();
  if (!s.batch.empty()) {
    int cause = -1;
    if (s.batchPoints != points) cause = kBreakPrimitive;
    else if (s.batchTexture != tex.id) cause = kBreakTexture;
    else if (s.batchBlend != blend) cause = kBreakBlend;
    else if (s.batchFilter != s.filter) cause = kBreakFilter;
    else if (!ClipIs(s.batchClip)) cause = kBreakClip;
    if (cause >= 0) {
      ++s.breaksThisFrame[cause];
      Flush();
    }
  }
  if (s.batch.empty()) {
    s.batchTexture = tex.id;
    s.batchFilter = s.filter;
    s.batchBlend = blend;
    s.batchClip[0] = s.clipX1;
    s.batchClip[1] = s.clipY1;
    s.batchClip[2] = s.clipX2;
    s.batchClip[3] = s.clipY2;
    s.batchOpaque = s.batchTexelExact = s.exactShortcuts;
    s.batchPoints = points;
  }
  // Under the alpha blend, a colour of full alpha that ignores the texture's
  // alpha covers its pixels whole.
  s.batchOpaque = s.batchOpaque && blend == 0 && s.blendMode != 2 && a == 255 && !texAlpha;
}

void AddVertex(float x, float y, float u, float v, const float clampRect[4], std::uint8_t r,
               std::uint8_t g, std::uint8_t b, std::uint8_t a, bool texAlpha) {
  auto& s = S();
  Vertex2D vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.u = u;
  vertex.v = v;
  vertex.r = r;
  vertex.g = g;
  vertex.b = b;
  vertex.a = a;
  std::memcpy(vertex.clampRect, clampRect, sizeof vertex.clampRect);
  vertex.texAlpha = texAlpha ? 1.0f : 0.0f;
  vertex.keepAlpha = s.blendMode == 2 ? 0.0f : 1.0f;
  s.batch.push_back(vertex);
}

// A very long run goes out in chunks: the software rasterizer's threads
// start on one chunk while the next is gathered (about 1.6 times the
// sprite rate of a single call at 5,000 sprites).
void FlushLongBatch() {
  if (S().batch.size() >= 4 * kChunkQuads) {
    Flush();
    glFlush();
  }
}

}  // namespace

void AddQuad(const Texture& tex, const float px[4], const float py[4], const float pu[4],
             const float pv[4], const float clampRect[4], std::uint8_t r, std::uint8_t g,
             std::uint8_t b, std::uint8_t a, bool texAlpha) {
  auto& s = S();
  CountQuad(px, py);
  if (s.clipX2 <= s.clipX1 || s.clipY2 <= s.clipY1) return;
  JoinBatch(tex, false, a, texAlpha);
  s.batchTexelExact = s.batchTexelExact && TexelExact(tex, px, py, pu, pv);
  const std::size_t first = s.batch.size();
  for (int i = 0; i < 4; ++i) AddVertex(px[i], py[i], pu[i], pv[i], clampRect, r, g, b, a, texAlpha);
  IndexQuad(first);
  s.pointQuads = 0;
  FlushLongBatch();
}

void AddPoint(const Texture& tex, int x, int y, float u, float v, std::uint8_t r, std::uint8_t g,
              std::uint8_t b, std::uint8_t a) {
  auto& s = S();
  const float px[4] = {float(x), float(x + 1), float(x + 1), float(x)};
  const float py[4] = {float(y), float(y), float(y + 1), float(y + 1)};
  CountQuad(px, py);
  if (s.clipX2 <= s.clipX1 || s.clipY2 <= s.clipY1) return;
  const bool amongQuads = !s.batch.empty() && !s.batchPoints;
  JoinBatch(tex, !amongQuads, a, false);
  // At the pixel's centre, a point of size one covers that pixel alone.
  const float clampRect[4] = {u, v, u, v};
  AddVertex(float(x) + 0.5f, float(y) + 0.5f, u, v, clampRect, r, g, b, a, false);
  if (!s.batchPoints) {
    const Vertex2D point = s.batch.back();
    s.batch.pop_back();
    const std::size_t run = s.pointQuads + 1;
    AppendPointQuad(point);
    s.pointQuads = run;
    if (run >= kPointRun) QuadsToPoints();
  }
  FlushLongBatch();
}

}  // namespace gfx
