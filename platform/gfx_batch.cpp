// The batched 2D drawing: quads and one-pixel points gathered into as few GL
// calls as the state allows, and the batch sent.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx_internal.h"

namespace gfx {

int BatchBlend(int mode) {
  if (mode == 1 || (mode == 2 && S().additiveUnderAlpha)) return 0;
  return mode;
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
