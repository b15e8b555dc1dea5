// GL drawing core: targets, images, blend state and the batched 2D drawing.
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

// A function-local static, so there is one State for the whole process, built on its first call.
// The functions here share targets, batch, clip and draw settings through it, and none of them
// holds a copy.
State& S() {
  static State state;
  return state;
}

// GL objects are deleted only while S().context is set; without it the names are dropped with no
// GL call. Each name is checked for zero, so a texture that never got a frame buffer or never drew
// 3D deletes only what it made.
Texture::~Texture() {
  if (!S().context) return;
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (fbo3D) glDeleteFramebuffers(1, &fbo3D);
  if (depth) glDeleteRenderbuffers(1, &depth);
  if (id) glDeleteTextures(1, &id);
}

namespace {

// aPos arrives in target pixels and uScale is (2/width, 2/height), set by Flush, so aPos·uScale −
// 1 maps pixel 0 to −1 and pixel width to +1. For example, x = 320 on a 640-wide target lands at
// 0. Colour, clamp rectangle and vOpaque are flat, and all four corners of a quad carry the same
// values. vOpaque = 1 − texAlpha, so the fragment stage treats every texel as opaque when texAlpha
// is 0.
const char* kVertex2D = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aClamp;
layout(location = 4) in float aTexAlpha;
uniform vec2 uScale;
out vec2 vUV;
flat out vec4 vColour;
flat out vec4 vClamp;
flat out float vOpaque;
void main() {
  gl_Position = vec4(aPos * uScale - 1.0, 0.0, 1.0);
  vUV = aUV;
  vColour = aColour;
  vClamp = aClamp;
  vOpaque = 1.0 - aTexAlpha;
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
out vec4 oColour;
void main() {
  vec4 t = texture(uTex, clamp(vUV, vClamp.xy, vClamp.zw));
  float a = max(t.a, vOpaque) * vColour.a;
#ifdef MULTIPLY
  oColour = vec4(t.rgb * vColour.rgb * a + (1.0 - a), 1.0);
#else
  oColour = vec4(t.rgb * vColour.rgb * a, a);
#endif
}
)";

// Returns the shader name. On failure it prints the driver's log to stderr, deletes the shader and
// returns 0; the log buffer holds 1024 bytes, so a longer log is cut short.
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

void Clip(int x1, int y1, int x2, int y2);

}  // namespace

// Returns 0 if either stage fails, first deleting whichever shader did compile. The shaders are
// deleted right after linking; GL only flags attached shaders for deletion, so they live as long
// as the program. A link failure prints the log, deletes the program and returns 0.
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

// Index 0 is nearest and index 1 linear, both with the given wrap. Flush binds
// samplers[batchFilter ? 1 : 0], so this order is what makes filter mode 1 sample bilinearly.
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

// Allocates an RGBA8 texture of width×height; a null rgba leaves the contents undefined until the
// clear below. Unpack alignment 1 lets rows of any width be packed tightly, e.g. a 3-pixel row of
// 12 bytes. It has a single level, nearest filtering and clamping at the edges. Sampler objects
// bound at draw time override these filter and wrap settings.
std::shared_ptr<Texture> MakeTexture(int width, int height, const std::uint8_t* rgba,
                                     bool renderTarget) {
  auto tex = std::make_shared<Texture>();
  tex->width = width;
  tex->height = height;
  glGenTextures(1, &tex->id);
  glBindTexture(GL_TEXTURE_2D, tex->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (renderTarget) {
    // 2D drawing goes through a colour-only frame buffer: the software
    // rasterizer fills noticeably faster without a depth buffer attached.
    glGenFramebuffers(1, &tex->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, tex->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->id, 0);
    // The clear must reach the whole texture whatever scissor or colour mask the last draw left.
    // So both are reset before clearing to opaque black, which is how MakeGraph's plain images
    // start too.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // Binding the new frame buffer changed GL's binding, and this restores the current target
    // before either return. On an incomplete buffer, returning null lets tex go out of scope, and
    // its destructor deletes the frame buffer and texture.
    BindTarget(S().target);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "kit: render target %dx%d incomplete\n", width, height);
      return nullptr;
    }
  }
  return tex;
}

bool InitGl() {
  auto& s = S();
  // program2D[0] being set means ShutdownGl(true) kept the programs, buffers, samplers and the
  // white texture. So a restart only needs a new back buffer.
  if (s.program2D[0]) {
    // A restart on the context kept from before: only the back buffer is new.
    int w = 640, h = 480;
    WindowScreenSize(&w, &h);
    s.backBuffer = MakeTexture(w, h, nullptr, true);
    return s.backBuffer != nullptr;
  }
  const std::string fragment = kFragment2D;
  // The multiply variant is the same source with "#define MULTIPLY" inserted after the first line,
  // because GLSL requires #version to come first.
  const std::string multiply =
      std::string(fragment).insert(fragment.find('\n') + 1, "#define MULTIPLY\n");
  // Index 0 is the plain program and index 1 the multiply one; Flush picks 1 for blend mode 11.
  // uTex is pointed at unit 0 once per program, because Flush binds the batch texture to unit 0
  // before each draw.
  for (int i = 0; i < 2; ++i) {
    GLuint program = LinkProgram(kVertex2D, i ? multiply.c_str() : fragment.c_str());
    // Each program's uScale location is kept per variant, because uniform locations may differ
    // between the two linked programs.
    if (!program) return false;
    s.program2D[i] = program;
    s.uScale2D[i] = glGetUniformLocation(program, "uScale");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
  }
  // The VAO records the attribute layout and the element buffer binding made while it is bound.
  // Flush then only binds the VAO and refills the two buffers.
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
  // Reads four normalised unsigned bytes starting at r, so r, g, b and a must stay adjacent and in
  // that order in Vertex2D. They reach the shader as 0..1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, clampRect)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex2D, texAlpha)));

  MakeSamplerPair(s.samplers, GL_CLAMP_TO_EDGE);

  // A single white texel. FillRect samples it at (0.5, 0.5), so the vertex colour alone decides a
  // fill's colour.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  s.white = MakeTexture(1, 1, white, false);
  int w = 640, h = 480;
  // The back buffer has the screen mode's size; the window shows it scaled to fit.
  WindowScreenSize(&w, &h);
  s.backBuffer = MakeTexture(w, h, nullptr, true);
  if (!s.white || !s.backBuffer) return false;
  // AddQuad flushes once a batch reaches 4·kChunkQuads = 4,096 vertices, which is 6,144 indices.
  // Reserving 6,144 of each means neither vector reallocates within a batch, and the largest
  // vertex index, 4,095, fits the 16-bit index type.
  s.batch.reserve(6 * 1024);
  s.batchIndex.reserve(6 * 1024);
  if (!Init3D()) return false;
  return true;
}

// With no context there are no GL objects to release. Otherwise the pending batch, the fonts' GL
// state and the back buffer are dropped, and the target reverts to the back-buffer handle.
// keepContextObjects stops there, leaving the programs, buffers, samplers and white texture for
// InitGl's restart path.
void ShutdownGl(bool keepContextObjects) {
  auto& s = S();
  if (!s.context) return;
  s.batch.clear();
  s.batchIndex.clear();
  FontsLoseGl();
  s.backBuffer.reset();
  s.target = {};
  s.targetImage = kBackBuffer;
  if (keepContextObjects) return;
  Shutdown3D();
  s.white.reset();
  // Each name is zeroed after deletion. InitGl's program2D[0] test then sees no kept objects, and
  // a second shutdown deletes nothing twice.
  for (GLuint& p : s.program2D) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  if (s.vbo2D) glDeleteBuffers(1, &s.vbo2D);
  if (s.ibo2D) glDeleteBuffers(1, &s.ibo2D);
  if (s.vao2D) glDeleteVertexArrays(1, &s.vao2D);
  // samplers[0] stands for the pair, since MakeSamplerPair always makes both together.
  if (s.samplers[0]) glDeleteSamplers(2, s.samplers);
  s.vbo2D = s.ibo2D = s.vao2D = 0;
  s.samplers[0] = s.samplers[1] = 0;
}

// Restores the defaults: blend mode 0 with parameter 255, full brightness, nearest filtering, and
// plain images from MakeGraph. The frame's draw counts are zeroed, and pending vertices are
// dropped without being drawn.
void ResetDrawSettings() {
  auto& s = S();
  s.blendMode = 0;
  s.blendParam = 255;
  s.brightR = s.brightG = s.brightB = 255;
  s.filter = 0;
  s.createAsRenderTarget = false;
  s.drawCallsThisFrame = s.drawCallsLastFrame = 0;
  s.batch.clear();
  s.batchIndex.clear();
  Reset3DSettings();
}

void CountDrawCall() { ++S().drawCallsThisFrame; }

// A target with no texture binds frame buffer 0, the window's own. The viewport covers the whole
// target, which is the range Flush's uScale of 2/width maps onto.
void BindTarget(const Target& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.texture ? t.texture->fbo : 0);
  glViewport(0, 0, t.width, t.height);
}

// 3D drawing needs depth, so on first 3D use a target gets a second frame buffer: the same colour
// texture plus a 24-bit depth renderbuffer. The window's frame buffer 0 has no texture here, so it
// returns false.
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
    // fbo3D is reset to 0, so the next call tries again. The 2D frame buffer is bound again, so
    // later 2D draws still reach the target.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &tex->fbo3D);
      tex->fbo3D = 0;
      BindTarget(S().target);
      return false;
    }
    // A new depth buffer starts at 1.0, the far value. Scissor is off and depth writes are on so
    // the clear reaches every pixel, which lets ClearTarget skip targets that have no depth buffer
    // yet.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, tex->fbo3D);
  glViewport(0, 0, S().target.width, S().target.height);
  return true;
}

// Colour and alpha take separate functions, and alpha is always 0·src + 1·dst, so a target's alpha
// never changes. The shader has already multiplied colour by a, so mode 2 adds it with ONE, ONE.
// Mode 3 uses reverse subtract, giving dst − src·a. Mode 11 multiplies dst by the shader's src·a +
// 1 − a. Modes 0 and 1, and any other value, give src·a + dst·(1 − a). For example, red 1.0 at a =
// 0.5 over 0.2 gives 0.5 + 0.1 = 0.6.
void ApplyBlendState(int mode) {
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

// Sends the gathered quads as one indexed triangle draw, under the texture, filter, blend mode and
// clip recorded when the batch began, then empties the batch. Without a context the vertices are
// dropped rather than drawn.
void Flush() {
  auto& s = S();
  if (s.batch.empty() || !s.context) {
    s.batch.clear();
    s.batchIndex.clear();
    return;
  }
  // Blend mode 11 needs the shader that outputs src·a + 1 − a; every other mode uses the plain
  // variant.
  const int variant = s.batchMode == 11 ? 1 : 0;
  glUseProgram(s.program2D[variant]);
  glBindVertexArray(s.vao2D);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo2D);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(s.batch.size() * sizeof(Vertex2D));
  // Re-specifying the store with null before the upload gives the driver fresh storage, so the
  // upload need not wait for a draw still reading the previous batch.
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, s.batch.data());
  const GLsizeiptr indexBytes =
      static_cast<GLsizeiptr>(s.batchIndex.size() * sizeof(std::uint16_t));
  // This fills the element buffer that the VAO bound just above records.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, s.batchIndex.data());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.batchTexture);
  glBindSampler(0, s.samplers[s.batchFilter ? 1 : 0]);
  // For example, a 640×480 target gives (2/640, 2/480), so pixel (640, 480) lands on clip-space
  // (1, 1).
  glUniform2f(s.uScale2D[variant], 2.0f / s.target.width, 2.0f / s.target.height);
  ApplyBlendState(s.batchMode);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  // The scissor is the batch's clip in target pixels. Targets store row 0 at GL's bottom, so kit y
  // and GL y agree and no flip is needed.
  glScissor(s.batchClip[0], s.batchClip[1], s.batchClip[2] - s.batchClip[0],
            s.batchClip[3] - s.batchClip[1]);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.batchIndex.size()), GL_UNSIGNED_SHORT,
                 nullptr);
  // One draw call is counted per flush, which is how drawCallsThisFrame reflects batching.
  CountDrawCall();
  s.batch.clear();
  s.batchIndex.clear();
}

// Blend mode 0 ignores the parameter and always draws at alpha 255.
int CurrentParam() { return S().blendMode == 0 ? 255 : S().blendParam; }

// Scales each channel by brightness/255, rounded to nearest. For example, 200 at brightness 128
// gives (25600 + 127)/255 = 100.
void BrightColour(int r, int g, int b, std::uint8_t out[3]) {
  auto& s = S();
  out[0] = static_cast<std::uint8_t>((r * s.brightR + 127) / 255);
  out[1] = static_cast<std::uint8_t>((g * s.brightG + 127) / 255);
  out[2] = static_cast<std::uint8_t>((b * s.brightB + 127) / 255);
}

// For example, a cell at x = 16, w = 16 on a 256-wide texture clamps u between 16.5/256 and
// 31.5/256.
void CellClamp(const Texture& tex, int x, int y, int w, int h, float out[4]) {
  // Half a texel inside the cell: bilinear sampling never reaches a neighbour.
  out[0] = (x + 0.5f) / tex.width;
  out[1] = (y + 0.5f) / tex.height;
  out[2] = (x + w - 0.5f) / tex.width;
  out[3] = (y + h - 0.5f) / tex.height;
}

constexpr std::size_t kChunkQuads = 1024;

// A clip of zero width or height drops the quad before it touches the batch. Any change of
// texture, filter, blend mode or clip from the batch's key sends the batch first. An empty batch
// then takes the current state as its key.
void AddQuad(const Texture& tex, const float px[4], const float py[4], const float pu[4],
             const float pv[4], const float clampRect[4], std::uint8_t r, std::uint8_t g,
             std::uint8_t b, std::uint8_t a, bool texAlpha) {
  auto& s = S();
  if (s.clipX2 <= s.clipX1 || s.clipY2 <= s.clipY1) return;
  if (!s.batch.empty() &&
      (s.batchTexture != tex.id || s.batchFilter != s.filter || s.batchMode != s.blendMode ||
       s.batchClip[0] != s.clipX1 || s.batchClip[1] != s.clipY1 || s.batchClip[2] != s.clipX2 ||
       s.batchClip[3] != s.clipY2)) {
    Flush();
  }
  if (s.batch.empty()) {
    s.batchTexture = tex.id;
    s.batchFilter = s.filter;
    s.batchMode = s.blendMode;
    s.batchClip[0] = s.clipX1;
    s.batchClip[1] = s.clipY1;
    s.batchClip[2] = s.clipX2;
    s.batchClip[3] = s.clipY2;
  }
  // first is taken before the pushes. A batch never exceeds 4,096 vertices, so it is at most 4,092
  // and fits in 16 bits.
  const auto first = static_cast<std::uint16_t>(s.batch.size());
  for (int i = 0; i < 4; ++i) {
    Vertex2D v;
    v.x = px[i];
    v.y = py[i];
    v.u = pu[i];
    v.v = pv[i];
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    std::memcpy(v.clampRect, clampRect, sizeof v.clampRect);
    v.texAlpha = texAlpha ? 1.0f : 0.0f;
    s.batch.push_back(v);
  }
  // Four corners shared by the triangles TL-TR-BR and TL-BR-BL: the
  // software rasterizer's vertex stage then runs four times a quad, not six
  // (about 1.4 times the sprite rate at 5,000 sprites).
  static const std::uint16_t kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (std::uint16_t i : kOrder) s.batchIndex.push_back(static_cast<std::uint16_t>(first + i));
  // A very long run goes out in chunks: the software rasterizer's threads
  // start on one chunk while the next is gathered (about 1.6 times the
  // sprite rate of a single call at 5,000 sprites).
  if (s.batch.size() >= 4 * kChunkQuads) {
    Flush();
    glFlush();
  }
}

// Finds the tightest box round the visible texels of the image's cell. With no visibility mask (an
// image with no clear texels) the whole cell counts as visible, and coverage stays kWhole.
void ComputeCoverage(Image* img) {
  img->coverage = Image::Coverage::kWhole;
  if (!img->texture || img->texture->visible.empty()) return;
  const Texture& tex = *img->texture;
  int x0 = img->width, y0 = img->height, x1 = -1, y1 = -1;
  for (int y = 0; y < img->height; ++y) {
    // The mask covers the whole sheet texture, so each row of the cell starts at (img->y +
    // y)·tex.width + img->x.
    const std::size_t row = static_cast<std::size_t>(img->y + y) * tex.width + img->x;
    for (int x = 0; x < img->width; ++x) {
      if (tex.visible[row + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        // Rows run top to bottom, so the last row with a hit is always the largest, and a plain
        // assignment is enough.
        y1 = y;
      }
    }
  }
  // No visible texel at all means drawing the image changes nothing, and DrawCell skips it.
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
  // A box that reaches every edge is no smaller than the image, so it adds nothing and coverage
  // stays kWhole.
  if (box[0] == 0 && box[1] == 0 && box[2] == w && box[3] == h) return;
  img->coverage = Image::Coverage::kBox;
  std::memcpy(img->visibleBox, box, sizeof box);
}

namespace {

// Clamps to the current target. x2 and y2 are clamped upward from x1 and y1, so a reversed or
// off-target rectangle becomes empty instead of inverted, and AddQuad then drops every draw. For
// example, (100, 0, 50, 480) on 640×480 gives x1 = x2 = 100.
void Clip(int x1, int y1, int x2, int y2) {
  auto& s = S();
  s.clipX1 = std::clamp(x1, 0, s.target.width);
  s.clipY1 = std::clamp(y1, 0, s.target.height);
  s.clipX2 = std::clamp(x2, s.clipX1, s.target.width);
  s.clipY2 = std::clamp(y2, s.clipY1, s.target.height);
}

// Callers treat a null result as an unknown handle and return -1.
Image* GetImage(int handle) { return S().images.Get(handle); }

// Draws the cell of `img` onto the quad px/py (TL, TR, BR, BL) with texture
// corners in cell pixels (su/sv, relative to the cell).
int DrawCell(const Image& img, const float px[4], const float py[4], const float su[4],
             const float sv[4], int cx, int cy, int cw, int ch, int trans) {
  // Texture coordinates are the cell's place in the sheet plus su/sv, divided by the sheet size.
  // The clamp rectangle is the drawn cell inset by half a texel. Without GL the draw is a silent
  // no-op returning 0.
  if (!GlReady() || !img.texture) return 0;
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
    // The visible box is intersected with the cell being drawn, both in image pixels. An empty
    // intersection draws nothing.
    const float u0 = std::max(img.visibleBox[0], static_cast<float>(cx));
    const float v0 = std::max(img.visibleBox[1], static_cast<float>(cy));
    const float u1 = std::min(img.visibleBox[2], static_cast<float>(cx + cw));
    const float v1 = std::min(img.visibleBox[3], static_cast<float>(cy + ch));
    if (u1 <= u0 || v1 <= v0) return 0;
    const float bu[4] = {u0, u1, u1, u0}, bv[4] = {v0, v0, v1, v1};
    float qx[4], qy[4], qu[4], qv[4];
    // du and dv are the quad's extent in source pixels along its top and left edges, and they are
    // negative when mirrored, so fs and ft stay fractions from the TL corner. For example, su =
    // {0, 32, …} with u0 = 8 gives fs = 0.25, and the corner sits a quarter of the way along the
    // top edge.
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
  // trans == 0 sends texAlpha false, so vOpaque = 1 and every texel draws at full alpha whatever
  // the texture's alpha holds.
  AddQuad(tex, px, py, pu, pv, clampRect, c[0], c[1], c[2], alpha, trans != 0);
  return 0;
}

// Source corners span the full image in TL, TR, BR, BL order. Mirroring swaps left and right, so
// TL samples u = width.
int DrawWhole(const Image& img, const float px[4], const float py[4], bool mirror, int trans) {
  const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
  const float su[4] = {mirror ? w : 0, mirror ? 0 : w, mirror ? 0 : w, mirror ? w : 0};
  const float sv[4] = {0, 0, h, h};
  return DrawCell(img, px, py, su, sv, 0, 0, img.width, img.height, trans);
}

// Zero scale draws nothing. Each corner is taken relative to the pivot, rotated and scaled, then
// moved so the pivot lands on (x, y). For example, at angle 0 and scale 1 with pivot (16, 16) and
// x = 100, the left edge goes to 84. A non-zero turn mirrors the image.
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

// An empty or reversed rectangle draws nothing. Every UV and the clamp rectangle sit at the white
// texel's centre, so the colour comes only from 0xRRGGBB after brightness, at the current alpha,
// with texture alpha ignored.
int FillRect(int x1, int y1, int x2, int y2, unsigned int colour) {
  if (x2 <= x1 || y2 <= y1) return 0;
  auto& s = S();
  const float px[4] = {float(x1), float(x2), float(x2), float(x1)};
  const float py[4] = {float(y1), float(y1), float(y2), float(y2)};
  const float uv[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const float clampRect[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  std::uint8_t c[3];
  BrightColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, c);
  AddQuad(*s.white, px, py, uv, uv, clampRect, c[0], c[1], c[2],
          static_cast<std::uint8_t>(CurrentParam()), false);
  return 0;
}

// The pending batch goes first so earlier draws land before the clear. The rectangle is clamped to
// the target the way Clip does it, and one that is empty after clamping clears nothing.
void ClearTarget(const KitRect* rect, GLbitfield bits) {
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
  // The scissor stays set to the rectangle afterwards. Flush sets its own scissor for each batch.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x1, y1, x2 - x1, y2 - y1);
  if (bits & GL_COLOR_BUFFER_BIT) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Opaque black, matching how targets start and the rule that targets stay opaque.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // A target that never drew 3D has no depth buffer yet; one made later starts cleared.
  if ((bits & GL_DEPTH_BUFFER_BIT) && s.target.texture && s.target.texture->fbo3D) {
    // The depth clear needs the 3D frame buffer, which holds the depth attachment. The scissor
    // still limits it, and the 2D binding is restored afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.texture->fbo3D);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    BindTarget(s.target);
  }
}

}  // namespace
}  // namespace gfx

using gfx::S;

// ---------------------------------------------------------------------------
// Images and render targets
// ---------------------------------------------------------------------------
int LoadImageFile(const char* path, int /*flag*/) {
  // Returns -1 before the library starts, on an unreadable file, or on bytes that do not decode.
  // When GlReady() is false the image gets sizes but no texture, so its handle and size still
  // work.
  if (!path || !S().started) return -1;
  std::string bytes;
  if (!ReadWholeDataFile(path, &bytes)) return -1;
  gfx::Pixels pixels;
  if (!gfx::DecodeImage(bytes, &pixels)) {
    std::fprintf(stderr, "kit: %s is not a readable image\n", path);
    return -1;
  }
  auto img = std::make_unique<gfx::Image>();
  img->width = img->sheetWidth = pixels.width;
  img->height = img->sheetHeight = pixels.height;
  if (gfx::GlReady()) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // An image larger than GL's texture limit in either dimension is refused.
    if (pixels.width > maxSize || pixels.height > maxSize) return -1;
    img->texture = gfx::MakeTexture(pixels.width, pixels.height, pixels.rgba.data(), false);
    if (!img->texture) return -1;
    const std::size_t texels = static_cast<std::size_t>(pixels.width) * pixels.height;
    bool anyClear = false;
    // Scans the alpha bytes for any zero. Only then is a per-texel visible mask stored and
    // coverage worked out; fully opaque images keep an empty mask and stay kWhole.
    for (std::size_t i = 0; i < texels && !anyClear; ++i) anyClear = pixels.rgba[i * 4 + 3] == 0;
    if (anyClear) {
      std::vector<bool>& visible = img->texture->visible;
      visible.resize(texels);
      for (std::size_t i = 0; i < texels; ++i) visible[i] = pixels.rgba[i * 4 + 3] != 0;
      gfx::ComputeCoverage(img.get());
    }
  }
  return S().images.Add(std::move(img));
}

// The bounds are written as width > src->width − x so that x + width cannot overflow int. The cut
// shares the sheet's texture and adds its own offset, so cuts of cuts stay in sheet coordinates. A
// cut is never a render target, and its coverage is recomputed for the smaller cell.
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

// Applies to the MakeGraph calls that follow, until it is changed again.
int SetCreateAsRenderTarget(int flag) {
  S().createAsRenderTarget = flag != 0;
  return 0;
}

// Each side must be 1 to 8192. Plain images are uploaded as opaque black, while render targets
// start with no data and MakeTexture clears them to opaque black, so both kinds begin the same.
int MakeGraph(int width, int height, int /*trans*/) {
  if (!S().started || width <= 0 || height <= 0 || width > 8192 || height > 8192) return -1;
  auto img = std::make_unique<gfx::Image>();
  img->width = img->sheetWidth = width;
  img->height = img->sheetHeight = height;
  img->renderTarget = S().createAsRenderTarget;
  if (gfx::GlReady()) {
    // Plain images start opaque black, as render targets do.
    std::vector<std::uint8_t> black;
    if (!img->renderTarget) {
      black.assign(static_cast<std::size_t>(width) * height * 4, 0);
      // i starts at 3, the alpha byte of the first pixel, and steps one pixel at a time.
      for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    }
    img->texture =
        gfx::MakeTexture(width, height, img->renderTarget ? nullptr : black.data(), img->renderTarget);
    if (!img->texture) return -1;
  }
  return S().images.Add(std::move(img));
}

int ReleaseImage(int image, int /*flag*/) {
  auto& s = S();
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  // A pending batch that samples this texture is drawn first, while the image is still held. A
  // released current target falls back to the back buffer before the handle goes.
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

// Without a back-buffer texture the target is just a size taken from the screen mode, so clipping
// still works. The batch is flushed before the switch because it was gathered for the old target's
// viewport and scale. Selecting a target resets the clip to the whole target.
int SelectRenderTarget(int target) {
  auto& s = S();
  if (!s.started) return -1;
  gfx::Target t;
  if (target == kBackBuffer) {
    if (s.backBuffer) t = {s.backBuffer.get(), s.backBuffer->width, s.backBuffer->height};
    else
      gfx::WindowScreenSize(&t.width, &t.height);
  } else {
    const gfx::Image* img = gfx::GetImage(target);
    // Only images made while SetCreateAsRenderTarget(1) was in effect can be selected; cuts never
    // can.
    if (!img || !img->renderTarget) return -1;
    t = {img->texture.get(), img->width, img->height};
  }
  gfx::Flush();
  s.target = t;
  s.targetImage = target;
  if (gfx::GlReady()) gfx::BindTarget(t);
  gfx::Clip(0, 0, t.width, t.height);
  return 0;
}

int ClearRenderTarget(const KitRect* rect) {
  if (!S().started) return -1;
  // Clears colour and, where the target has one, depth.
  if (gfx::GlReady()) gfx::ClearTarget(rect, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 0;
}

int ClearDepthBuffer(const KitRect* rect) {
  if (!S().started) return -1;
  if (gfx::GlReady()) gfx::ClearTarget(rect, GL_DEPTH_BUFFER_BIT);
  return 0;
}

// ---------------------------------------------------------------------------
// 2D state
// ---------------------------------------------------------------------------
int SetBlendMode(int mode, int param) {
  // Only modes 0, 1, 2, 3 and 11 are accepted. The parameter is clamped, so 300 becomes 255 and −5
  // becomes 0.
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 11) return -1;
  S().blendMode = mode;
  S().blendParam = std::clamp(param, 0, 255);
  return 0;
}

int SetDrawBrightness(int r, int g, int b) {
  S().brightR = std::clamp(r, 0, 255);
  S().brightG = std::clamp(g, 0, 255);
  S().brightB = std::clamp(b, 0, 255);
  return 0;
}

int SetTextureFilter(int mode) {
  if (mode != 0 && mode != 1) return -1;
  // 0 picks the nearest sampler and 1 the linear one, which Flush reads when a batch begins.
  S().filter = mode;
  return 0;
}

int SetClipRect(int x1, int y1, int x2, int y2) {
  // The clip lives in target pixels. Changing it ends the current batch at the next draw, because
  // AddQuad compares clips.
  gfx::Clip(x1, y1, x2, y2);
  return 0;
}

unsigned int PackColour(int r, int g, int b) {
  // Clamped channels are packed as 0xRRGGBB, the layout FillRect unpacks. For example, (255, 128,
  // 0) gives 0xFF8000.
  return (static_cast<unsigned>(std::clamp(r, 0, 255)) << 16) |
         (static_cast<unsigned>(std::clamp(g, 0, 255)) << 8) |
         static_cast<unsigned>(std::clamp(b, 0, 255));
}

// ---------------------------------------------------------------------------
// 2D primitives
// ---------------------------------------------------------------------------
int DrawImage(int x, int y, int image, int trans) {
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  // The quad is the image's own size at (x, y), with corners TL, TR, BR, BL.
  const float x1 = float(x), y1 = float(y), x2 = float(x + img->width), y2 = float(y + img->height);
  const float px[4] = {x1, x2, x2, x1}, py[4] = {y1, y1, y2, y2};
  return gfx::DrawWhole(*img, px, py, false, trans);
}

int DrawImageMirrored(int x, int y, int image, int trans) {
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  const float x1 = float(x), y1 = float(y), x2 = float(x + img->width), y2 = float(y + img->height);
  const float px[4] = {x1, x2, x2, x1}, py[4] = {y1, y1, y2, y2};
  return gfx::DrawWhole(*img, px, py, true, trans);
}

int DrawImageRotated(int x, int y, double scale, double angle, int image, int trans, int turn) {
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  // The pivot is the image's centre by integer division, so a 31-wide image pivots at x = 15.
  return gfx::DrawTurned(float(x), float(y), float(img->width / 2), float(img->height / 2), scale,
                         angle, *img, trans, turn);
}

int DrawImageRotatedAbout(int x, int y, int cx, int cy, double scale, double angle, int image,
                          int trans, int turn) {
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  return gfx::DrawTurned(float(x), float(y), float(cx), float(cy), scale, angle, *img, trans, turn);
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int trans) {
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  // A zero width or height draws nothing. Reversed corners are kept as given.
  if (x1 == x2 || y1 == y2) return 0;
  // Corners follow the arguments, so x2 < x1 (or y2 < y1) mirrors.
  const float px[4] = {float(x1), float(x2), float(x2), float(x1)};
  const float py[4] = {float(y1), float(y1), float(y2), float(y2)};
  return gfx::DrawWhole(*img, px, py, false, trans);
}

int DrawImageRect(int dx, int dy, int sx, int sy, int width, int height, int image, int trans,
                  int turn) {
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
  const gfx::Image* img = gfx::GetImage(image);
  if (!img) return -1;
  // Four free corners. Unless they form a parallelogram, DrawCell draws the whole cell untrimmed.
  const float px[4] = {float(x1), float(x2), float(x3), float(x4)};
  const float py[4] = {float(y1), float(y2), float(y3), float(y4)};
  return gfx::DrawWhole(*img, px, py, false, trans);
}

int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled) {
  if (!gfx::GlReady()) return 0;
  // Corners are normalised so FillRect always gets x1 ≤ x2 and y1 ≤ y2.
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
  if (!gfx::GlReady()) return 0;
  // A single 1×1 fill at (x, y).
  return gfx::FillRect(x, y, x + 1, y + 1, colour);
}

// ---------------------------------------------------------------------------
// Test hook: read back pixels as 0xAARRGGBB, rows top first.
// ---------------------------------------------------------------------------
bool KitReadPixels(int target, int x, int y, int width, int height,
                   std::vector<std::uint32_t>* out) {
  auto& s = S();
  // The bounds are checked against the image's cell, and the read is offset by the cell's place in
  // the sheet.
  if (!gfx::GlReady() || !out || width <= 0 || height <= 0) return false;
  const gfx::Texture* tex = nullptr;
  int ox = 0, oy = 0, cw = 0, ch = 0;
  if (target == kBackBuffer) {
    tex = s.backBuffer.get();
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
  // Pending draws are flushed so they appear in the read.
  gfx::Flush();
  GLuint fbo = tex->fbo, temp = 0;
  // A texture without a frame buffer, such as a loaded image, gets a temporary one to read
  // through, deleted right after.
  if (!fbo) {
    glGenFramebuffers(1, &temp);
    glBindFramebuffer(GL_FRAMEBUFFER, temp);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->id, 0);
    fbo = temp;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Row 0 is stored at GL's bottom and glReadPixels returns rows bottom first, so the top row
  // comes first.
  glReadPixels(ox + x, oy + y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (temp) glDeleteFramebuffers(1, &temp);
  // Reading bound other frame buffers, so the current target is bound again for later draws.
  gfx::BindTarget(s.target);
  out->resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < out->size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    (*out)[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                (std::uint32_t(p[1]) << 8) | p[2];
  }
  return true;
}
