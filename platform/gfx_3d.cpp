// 3D drawing: camera, fog, depth, indexed triangles and Metasequoia models.
//
// Our choices: models are unlit (texture × material colour). Triangles are
// drawn from both sides. Depth testing of DrawIndexedTriangles3D needs both
// SetDepthTest3D and SetDepthTest on; a model's needs SetDepthTest3D and its
// own SetModelDepthTest; writes likewise pair SetDepthWrite3D with the model's
// flag. Fog fades toward the fog colour in modes 0 and 1, toward black when
// adding or subtracting and toward white when multiplying, so fogged-out
// surfaces disappear in every mode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/camera3d.h"
#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/mqo.h"

namespace gfx {
namespace {

// The layout must match SetupAttributes: position at attribute 0, UV at 1, and colour bytes
// normalised at 2.
struct Vertex3 {
  float x, y, z, u, v;
  std::uint8_t r, g, b, a;
};

// One mesh holds one material. count vertices are drawn as consecutive triangles, with no index
// buffer.
struct Mesh {
  // Both are 0 until DrawModel's first draw, and again after Shutdown3D.
  GLuint vao = 0, vbo = 0;
  int count = 0;
  int image = 0;  // 0: untextured
  // The vertices stay in CPU memory so DrawModel can rebuild the buffers whenever vao is 0.
  std::vector<Vertex3> vertices;
};

struct Model {
  std::vector<Mesh> meshes;
  bool depthTest = false, depthWrite = false;
  // Applied in the vertex shader as aPos × scale + position, before the view matrix.
  Vec3 scale{1, 1, 1};
  Vec3 position{0, 0, 0};
  ~Model();
};

// A single shared state. Its settings are reset by Reset3DSettings, and its GL objects are created
// by Init3D and deleted by Shutdown3D.
struct State3D {
  kit::CameraState camera;
  // depthTest starts true, so by default SetDepthTest3D alone enables depth testing for triangles.
  bool depthTest3D = false, depthWrite3D = false, depthTest = true;
  bool fog = false;
  float fogR = 1, fogG = 1, fogB = 1;
  float fogStart = 0, fogEnd = 1000;
  // vao, vbo and ebo are shared by every DrawIndexedTriangles3D call and re-filled on each one.
  GLuint program = 0, vao = 0, vbo = 0, ebo = 0;
  GLint uView = -1, uProj = -1, uScale = -1, uOffset = -1, uMultiply = -1, uFog = -1,
        uFogColour = -1, uFogRange = -1, uParam = -1, uTexAlpha = -1, uBright = -1, uSub = -1,
        uCell = -1, uClamp = -1;
  GLuint samplers[2] = {0, 0};  // nearest, linear; both repeating
};

State3D& T() {
  static State3D state;
  return state;
}

kit::HandleTable<Model>& Models() {
  static kit::HandleTable<Model> pool(kModelHandle);
  return pool;
}

Model::~Model() {
  for (Mesh& m : meshes) {
    // GL objects are deleted only while a context exists, but the texture images are released
    // either way.
    if (S().context) {
      if (m.vbo) glDeleteBuffers(1, &m.vbo);
      if (m.vao) glDeleteVertexArrays(1, &m.vao);
    }
    if (m.image > 0) ReleaseImage(m.image, 0);
  }
}

// The position is scaled, then offset, then transformed by view and projection. Y is flipped after
// projection.
const char* kVertex3D = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColour;
uniform mat4 uView;
uniform mat4 uProj;
uniform vec3 uScale;
uniform vec3 uOffset;
out vec2 vUV;
out vec4 vColour;
out float vViewZ;
void main() {
  vec4 view = uView * vec4(aPos * uScale + uOffset, 1.0);
  vViewZ = view.z;
  gl_Position = uProj * view;
  // Targets keep pixel row 0 at the bottom of the frame buffer.
  gl_Position.y = -gl_Position.y;
  vUV = aUV;
  vColour = aColour;
}
)";

// With uSub set, UVs are mapped into the image's cell and clamped to it. Fog mixes toward
// uFogColour by f. For example, start 100, end 200 and viewZ 150 give f = 0.5, with f falling as
// viewZ grows. If end ≤ start, the change is a hard cut at end. Multiply mode fades toward white
// as alpha falls. Other modes output premultiplied colour.
const char* kFragment3D = R"(#version 330 core
uniform sampler2D uTex;
uniform int uMultiply;
uniform int uFog;
uniform vec3 uFogColour;
uniform vec2 uFogRange;
uniform float uParam;
uniform float uTexAlpha;
uniform vec3 uBright;
uniform int uSub;
uniform vec4 uCell;
uniform vec4 uClamp;
in vec2 vUV;
in vec4 vColour;
in float vViewZ;
out vec4 oColour;
void main() {
  vec2 uv = vUV;
  if (uSub != 0) uv = clamp(uCell.xy + uv * uCell.zw, uClamp.xy, uClamp.zw);
  vec4 t = texture(uTex, uv);
  float a = mix(1.0, t.a, uTexAlpha) * vColour.a * uParam;
  if (a <= 0.0) discard;
  vec3 c = t.rgb * vColour.rgb * uBright;
  if (uFog != 0) {
    float f;
    if (uFogRange.y > uFogRange.x)
      f = clamp((uFogRange.y - vViewZ) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    else
      f = vViewZ < uFogRange.y ? 1.0 : 0.0;
    c = mix(uFogColour, c, f);
  }
  if (uMultiply != 0) {
    oColour = vec4(c * a + (1.0 - a), 1.0);
  } else {
    oColour = vec4(c * a, a);
  }
}
)";

// This works on the currently bound VAO and array buffer, so the caller must bind both first.
void SetupAttributes() {
  const GLsizei stride = sizeof(Vertex3);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex3, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex3, r)));
}

// Sets every piece of GL state a 3D draw depends on. False when nothing may be drawn.
bool Begin3D(const Image* img, bool depthTest, bool depthWrite, int trans,
             const Vec3& scale, const Vec3& offset) {
  auto& s = S();
  auto& t = T();
  // An empty clip rectangle means nothing is drawn and no GL state is touched.
  if (s.clipX2 <= s.clipX1 || s.clipY2 <= s.clipY1) return false;
  // Queued 2D quads are drawn first, before the program and state change under them.
  Flush();
  BeforeTargetWrite();
  if (!BindTarget3D()) return false;
  // The projection depends on the target's size, so it is refreshed on every draw.
  t.camera.targetWidth = s.target.width;
  t.camera.targetHeight = s.target.height;
  const Matrix4 view = kit::BuildViewMatrix(t.camera);
  const Matrix4 proj = kit::BuildProjectionMatrix(t.camera);
  glUseProgram(t.program);
  glUniformMatrix4fv(t.uView, 1, GL_FALSE, &view.m[0][0]);
  glUniformMatrix4fv(t.uProj, 1, GL_FALSE, &proj.m[0][0]);
  glUniform3f(t.uScale, scale.x, scale.y, scale.z);
  glUniform3f(t.uOffset, offset.x, offset.y, offset.z);
  const int mode = s.blendMode;
  glUniform1i(t.uMultiply, mode == 11 ? 1 : 0);
  glUniform1i(t.uFog, t.fog ? 1 : 0);
  float fr = t.fogR, fg = t.fogG, fb = t.fogB;
  // Fog colour follows the blend mode: black for modes 2 and 3, and white for mode 11.
  if (mode == 2 || mode == 3) fr = fg = fb = 0.0f;
  if (mode == 11) fr = fg = fb = 1.0f;
  glUniform3f(t.uFogColour, fr, fg, fb);
  glUniform2f(t.uFogRange, t.fogStart, t.fogEnd);
  glUniform1f(t.uParam, CurrentParam() / 255.0f);
  glUniform1f(t.uTexAlpha, trans ? 1.0f : 0.0f);
  glUniform3f(t.uBright, s.brightR / 255.0f, s.brightG / 255.0f, s.brightB / 255.0f);
  glActiveTexture(GL_TEXTURE0);
  // Without an image, the white texture leaves the vertex colour alone.
  const Texture* tex = img && img->texture ? img->texture.get() : s.white.get();
  glBindTexture(GL_TEXTURE_2D, tex->id);
  // The image is a region of a larger texture. The shader clamps UVs into that cell and uses the
  // 2D samplers. Whole textures use the repeating 3D samplers, so UVs outside 0..1 tile.
  const bool sub = img && img->texture &&
                   (img->x != 0 || img->y != 0 || img->width != tex->width ||
                    img->height != tex->height);
  glUniform1i(t.uSub, sub ? 1 : 0);
  if (sub) {
    float clampRect[4];
    CellClamp(*tex, img->x, img->y, img->width, img->height, clampRect);
    glUniform4f(t.uCell, float(img->x) / tex->width, float(img->y) / tex->height,
                float(img->width) / tex->width, float(img->height) / tex->height);
    glUniform4f(t.uClamp, clampRect[0], clampRect[1], clampRect[2], clampRect[3]);
    glBindSampler(0, s.samplers[s.filter ? 1 : 0]);
  } else {
    glBindSampler(0, t.samplers[s.filter ? 1 : 0]);
  }
  ApplyBlendState(mode);
  glEnable(GL_SCISSOR_TEST);
  glScissor(s.clipX1, s.clipY1, s.clipX2 - s.clipX1, s.clipY2 - s.clipY1);
  glDisable(GL_CULL_FACE);
  // Write without test uses GL_ALWAYS, so every fragment is kept and its depth is written. For
  // example, test false with write true gives ALWAYS with the mask on.
  if (depthTest || depthWrite) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthTest ? GL_LEQUAL : GL_ALWAYS);
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  return true;
}

// Depth is turned off and the mask restored, then the 2D target is bound again for the drawing
// that follows.
void End3D() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  BindTarget(S().target);
}

}  // namespace

bool Init3D() {
  auto& t = T();
  // Returns false only when the program fails to link. Uniform locations are looked up once here.
  t.program = LinkProgram(kVertex3D, kFragment3D);
  if (!t.program) return false;
  const GLuint p = t.program;
  t.uView = glGetUniformLocation(p, "uView");
  t.uProj = glGetUniformLocation(p, "uProj");
  t.uScale = glGetUniformLocation(p, "uScale");
  t.uOffset = glGetUniformLocation(p, "uOffset");
  t.uMultiply = glGetUniformLocation(p, "uMultiply");
  t.uFog = glGetUniformLocation(p, "uFog");
  t.uFogColour = glGetUniformLocation(p, "uFogColour");
  t.uFogRange = glGetUniformLocation(p, "uFogRange");
  t.uParam = glGetUniformLocation(p, "uParam");
  t.uTexAlpha = glGetUniformLocation(p, "uTexAlpha");
  t.uBright = glGetUniformLocation(p, "uBright");
  t.uSub = glGetUniformLocation(p, "uSub");
  t.uCell = glGetUniformLocation(p, "uCell");
  t.uClamp = glGetUniformLocation(p, "uClamp");
  glUseProgram(p);
  // Texture unit 0 is fixed once, because Begin3D always binds to GL_TEXTURE0.
  glUniform1i(glGetUniformLocation(p, "uTex"), 0);
  glGenVertexArrays(1, &t.vao);
  glGenBuffers(1, &t.vbo);
  glGenBuffers(1, &t.ebo);
  glBindVertexArray(t.vao);
  glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
  // The element buffer binding is stored in the shared VAO, alongside the attribute layout.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.ebo);
  SetupAttributes();
  MakeSamplerPair(t.samplers, GL_REPEAT);
  // Models loaded before the context (null renderer) get their buffers at draw time.
  return true;
}

// Mesh buffers are deleted and zeroed, but the models are kept, so DrawModel rebuilds the buffers
// from their stored vertices.
void Shutdown3D() {
  auto& t = T();
  Models().ForEach([](Model& m) {
    for (Mesh& mesh : m.meshes) {
      if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
      if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
      mesh.vbo = mesh.vao = 0;
    }
  });
  if (t.program) glDeleteProgram(t.program);
  if (t.vbo) glDeleteBuffers(1, &t.vbo);
  if (t.ebo) glDeleteBuffers(1, &t.ebo);
  if (t.vao) glDeleteVertexArrays(1, &t.vao);
  if (t.samplers[0]) glDeleteSamplers(2, t.samplers);
  t.program = t.vbo = t.ebo = t.vao = 0;
  t.samplers[0] = t.samplers[1] = 0;
}

void ReleaseAllModels() { Models().Clear(); }

// Only settings are reset. GL objects and loaded models are untouched.
void Reset3DSettings() {
  auto& t = T();
  t.camera = kit::CameraState{};
  t.depthTest3D = t.depthWrite3D = false;
  t.depthTest = true;
  t.fog = false;
  t.fogR = t.fogG = t.fogB = 1.0f;
  t.fogStart = 0.0f;
  t.fogEnd = 1000.0f;
}

}  // namespace gfx

using gfx::S;
using gfx::T;

// ---------------------------------------------------------------------------
// Camera, depth and fog settings
// ---------------------------------------------------------------------------
int SetCameraScreenCentre(float x, float y) {
  kit::Record("SetCameraScreenCentre", -1, {}, {x, y});
  auto& c = T().camera;
  c.hasCentre = true;
  c.centreX = x;
  c.centreY = y;
  return 0;
}

int SetCameraLookAt(Vec3 eye, Vec3 target, Vec3 up) {
  kit::Record("SetCameraLookAt", -1, {},
              {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z});
  auto& c = T().camera;
  c.eye = eye;
  c.target = target;
  c.up = up;
  return 0;
}

int SetCameraFieldOfView(float fov) {
  kit::Record("SetCameraFieldOfView", -1, {}, {fov});
  T().camera.fovY = fov;
  return 0;
}

int SetCameraClipRange(float nearZ, float farZ) {
  kit::Record("SetCameraClipRange", -1, {}, {nearZ, farZ});
  T().camera.nearZ = nearZ;
  T().camera.farZ = farZ;
  return 0;
}

int SetDepthTest3D(int flag) {
  T().depthTest3D = flag != 0;
  return 0;
}
int SetDepthWrite3D(int flag) {
  T().depthWrite3D = flag != 0;
  return 0;
}
int SetDepthTest(int flag) {
  T().depthTest = flag != 0;
  return 0;
}
int EnableFog(int flag) {
  kit::Record("EnableFog", -1, {flag});
  T().fog = flag != 0;
  return 0;
}
int SetFogColour(int r, int g, int b) {
  kit::Record("SetFogColour", -1, {r, g, b});
  // Each channel is clamped to 0..255, then scaled to 0..1; for example, 300 becomes 1.0.
  T().fogR = std::clamp(r, 0, 255) / 255.0f;
  T().fogG = std::clamp(g, 0, 255) / 255.0f;
  T().fogB = std::clamp(b, 0, 255) / 255.0f;
  return 0;
}
int SetFogRange(float start, float end) {
  kit::Record("SetFogRange", -1, {}, {start, end});
  T().fogStart = start;
  T().fogEnd = end;
  return 0;
}

// ---------------------------------------------------------------------------
// Triangles
// ---------------------------------------------------------------------------
int DrawIndexedTriangles3D(const Vertex3D* vertices, int vertexCount,
                           const unsigned short* indices, int triangleCount, int image,
                           int trans) {
  const gfx::Image* img = gfx::GetImage(image);
  // A valid image handle is required, since this path has no untextured option.
  if (!img || !vertices || !indices || vertexCount <= 0 || triangleCount < 0) return -1;
  // Every index is checked against vertexCount before anything is drawn. Indices are unsigned, so
  // only the upper bound can fail.
  for (int i = 0; i < triangleCount * 3; ++i) {
    if (indices[i] >= vertexCount) return -1;
  }
  if (triangleCount == 0) return 0;
  auto& t = T();
  // The depth test needs both SetDepthTest3D and SetDepthTest. Writing needs only SetDepthWrite3D.
  if (!gfx::Begin3D(img, t.depthTest3D && t.depthTest, t.depthWrite3D, trans, {1, 1, 1},
                    {0, 0, 0})) {
    // Returns 0 when Begin3D declines: nothing is drawn, but the call is not an error.
    return 0;
  }
  // The vertices are converted to the interleaved Vertex3 layout that the shared VAO expects.
  std::vector<gfx::Vertex3> v(static_cast<std::size_t>(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    const Vertex3D& src = vertices[i];
    v[i] = {src.pos.x, src.pos.y, src.pos.z, src.u, src.v, src.dif.r, src.dif.g, src.dif.b,
            src.dif.a};
  }
  glBindVertexArray(t.vao);
  glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
  // The data is uploaded again on every call, into the shared stream buffers.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(gfx::Vertex3)), v.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(sizeof(unsigned short) * 3 * triangleCount), indices,
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, triangleCount * 3, GL_UNSIGNED_SHORT, nullptr);
  gfx::CountDrawCall();
  gfx::End3D();
  return 0;
}

// ---------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------
int MV1LoadModel(const char* path) {
  // The model cannot be loaded before the system has started.
  if (!path || !S().started) return -1;
  std::string text;
  if (!ReadWholeDataFile(path, &text)) return -1;
  kit::MqoModel parsed;
  std::string error;
  if (!kit::ParseMqo(text, &parsed, &error)) {
    std::fprintf(stderr, "kit: model %s: %s\n", path, error.c_str());
    return -1;
  }
  // Texture names are relative to the model's folder.
  std::string folder = path;
  const std::size_t slash = folder.find_last_of("\\/");
  // The folder includes its trailing separator; for example, "data/ship.mqo" gives "data/". A bare
  // name gives an empty folder.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  auto model = std::make_unique<gfx::Model>();
  for (const kit::MqoMesh& src : parsed.meshes) {
    gfx::Mesh mesh;
    if (!src.material.texture.empty()) {
      const std::string texPath = folder + src.material.texture;
      mesh.image = gfx::LoadPicture(texPath.c_str(), false);
      if (mesh.image == -1) {
        std::fprintf(stderr, "kit: model %s: texture %s missing\n", path, texPath.c_str());
        // Destroying model releases the images of the meshes already added. The failed mesh holds
        // no image.
        return -1;  // the model's destructor releases the textures loaded so far
      }
    }
    const auto& m = src.material;
    // Material channels in 0..1 become bytes, with rounding and clamping: 0.5 gives lround(127.5)
    // = 128.
    auto byte = [](float f) {
      return static_cast<std::uint8_t>(std::clamp(std::lround(f * 255.0f), 0L, 255L));
    };
    // The material colour is copied into every vertex of the mesh. The fragment shader multiplies
    // it by the texture.
    for (const kit::MqoVertex& mv : src.vertices) {
      mesh.vertices.push_back(
          {mv.pos.x, mv.pos.y, mv.pos.z, mv.u, mv.v, byte(m.r), byte(m.g), byte(m.b), byte(m.a)});
    }
    mesh.count = static_cast<int>(mesh.vertices.size());
    model->meshes.push_back(std::move(mesh));
  }
  return gfx::Models().Add(std::move(model));
}

int SetModelDepthTest(int model, int flag) {
  gfx::Model* m = gfx::Models().Get(model);
  if (!m) return -1;
  m->depthTest = flag != 0;
  return 0;
}

int SetModelDepthWrite(int model, int flag) {
  gfx::Model* m = gfx::Models().Get(model);
  if (!m) return -1;
  m->depthWrite = flag != 0;
  return 0;
}

int SetModelScale(int model, Vec3 scale) {
  gfx::Model* m = gfx::Models().Get(model);
  if (!m) return -1;
  m->scale = scale;
  return 0;
}

int SetModelPosition(int model, Vec3 position) {
  gfx::Model* m = gfx::Models().Get(model);
  if (!m) return -1;
  m->position = position;
  return 0;
}

int DrawModel(int model) {
  gfx::Model* m = gfx::Models().Get(model);
  if (!m) return -1;
  auto& t = T();
  // Only a drawing that began touches GL: a model without triangles draws
  // nothing, also where there is no GL (the null renderer).
  bool began = false;
  // Begin3D runs once per mesh, because each mesh may bind a different texture.
  for (gfx::Mesh& mesh : m->meshes) {
    if (mesh.count == 0) continue;
    // A mesh whose image handle is no longer valid draws with the white texture.
    const gfx::Image* img = mesh.image > 0 ? gfx::GetImage(mesh.image) : nullptr;
    // The model's depth flags combine with SetDepthTest3D and SetDepthWrite3D. Texture alpha is
    // always used.
    if (!gfx::Begin3D(img, t.depthTest3D && m->depthTest, t.depthWrite3D && m->depthWrite, 1,
                      m->scale, m->position)) {
      return 0;
    }
    began = true;
    // The buffers are created lazily. This covers models loaded before any context existed and
    // models drawn after Shutdown3D.
    if (!mesh.vao) {
      glGenVertexArrays(1, &mesh.vao);
      glGenBuffers(1, &mesh.vbo);
      glBindVertexArray(mesh.vao);
      glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(gfx::Vertex3)),
                   mesh.vertices.data(), GL_STATIC_DRAW);
      gfx::SetupAttributes();
    }
    glBindVertexArray(mesh.vao);
    glDrawArrays(GL_TRIANGLES, 0, mesh.count);
    gfx::CountDrawCall();
  }
  // End3D runs once, after the last mesh, and only if some mesh began drawing.
  if (began) gfx::End3D();
  return 0;
}
