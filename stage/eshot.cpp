/*
 * Draws enemy bullets and gives them their places in the stage. CreateEShot puts a bullet in the
 * current stage's bullet pool; EShotRef and ResolveEShot turn bullets into integer handles and
 * back, so holders find out when a bullet is gone. A graphic kind decides three things: the layers
 * it is drawn in, looked up in a table built at compile time; its hit radius; and which pictures
 * and blend modes DrawLayer uses. DrawLayer is called once per layer, and a bullet draws only in
 * layers set in its kind's mask. Kinds drawn in two layers put a shadow or glow in layer 2 and the
 * picture in the other.
 */
#include "stage/eshot.h"

#include <array>
#include <cmath>

#include "frame/draw_helpers.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "stage/scene_stage.h"

namespace {

// Pictures of the bullets, by graphic kind.
constexpr int kGrid = img::kEShotFirst;               // grid G: cell n at kGrid + n
constexpr int kFrames301 = img::kEShotSmallFirst;     // four 24 x 24 frames per kind 301..304
constexpr int kOrbGlow = img::kEShotLargeFirst;       // glow of kinds 401, 402
// Four animation frames of kind 401 follow the glow, then four of kind 402 at kOrbFrames402.
constexpr int kOrbFrames401 = img::kEShotLargeFirst + 4;
constexpr int kOrbFrames402 = img::kEShotLargeFirst + 8;
constexpr int kBig501 = img::kEShotGlowFirst;         // kinds 501..504
constexpr int kTall601 = img::kEShotTallFirst;        // kinds 601..603
constexpr int kStarBase = img::kEShotSecondFirst;     // 403/405 base, 404/406 base, overlays
constexpr int kRing = img::kEShotRing;
constexpr int kShadow = img::kSparkFirst + 4;         // glow or shadow under several kinds

constexpr float kPi = 3.14159f;
constexpr int kMaxKind = 1002;
// Bullets at or beyond this distance in x or y are not drawn.
constexpr float kDrawLimit = 1.0e6f;

// Bit n is set when kind k is drawn in layer n. Example: 216 gets bits 2 and 7, mask 132; 301 gets
// bits 2 and 10, mask 1028. No kind sets bit 8, so layer 8 draws no bullets.
constexpr std::uint16_t LayerMaskOf(int k) {
  const auto in = [k](int lo, int hi) { return k >= lo && k <= hi; };
  std::uint16_t m = 0;
  if (in(1000, 1001)) m |= 1u << 0;
  if (in(401, 402)) m |= 1u << 1;
  if (k == 216 || in(221, 223) || in(301, 304) || in(501, 504) || in(601, 603) || k == 1002)
    m |= 1u << 2;
  if (in(119, 124) || k == 910) m |= 1u << 3;
  if (in(213, 215) || in(403, 406)) m |= 1u << 4;
  if (in(113, 118)) m |= 1u << 5;
  if (in(209, 212)) m |= 1u << 6;
  if (in(205, 208) || k == 216 || in(601, 603)) m |= 1u << 7;
  if (in(107, 112) || in(201, 204) || k == 217 || in(221, 223)) m |= 1u << 9;
  if (in(101, 106) || in(301, 304)) m |= 1u << 10;
  return m;
}

// Worked out once: the eleven walks over up to 1023 bullets per drawn frame
// then cost one look-up per bullet and layer.
constexpr std::array<std::uint16_t, kMaxKind + 1> kLayerMasks = [] {
  // Evaluated at compile time; kinds 0 to 1002 each get their mask, and most are 0.
  std::array<std::uint16_t, kMaxKind + 1> masks{};
  for (int k = 0; k <= kMaxKind; ++k) masks[static_cast<std::size_t>(k)] = LayerMaskOf(k);
  return masks;
}();

// A slow field's two rings: each q = scale * cos^2 + base.
struct SlowField {
  // Half-sizes in pixels of the two rings drawn around a slow field.
  float firstScale, firstBase, secondScale, secondBase;
};

// Stretches the ring picture to a square of half-size q around (sx, sy) under blend mode 1, then
// restores mode 0 at full alpha for later draws.
void DrawRing(int sx, int sy, float q, int alpha) {
  SetBlendMode(1, alpha);
  DrawImageStretched(TruncToInt(static_cast<float>(sx) - q), TruncToInt(static_cast<float>(sy) - q),
                     TruncToInt(static_cast<float>(sx) + q), TruncToInt(static_cast<float>(sy) + q),
                     kRing, 1);
  SetBlendMode(0, 255);
}

// The first ring pulses with a period of about 31 frames (0.1 per frame in cos squared), the
// second about 105 frames (0.03). Example for kind 1000: the first ring's half-size swings between
// 28 and 32 with alpha 128 to 220, the second's between 56 and 64 with alpha 192 to 240.
void DrawSlowField(int sx, int sy, int age, const SlowField& f) {
  const float a = static_cast<float>(age) * 0.1f;
  const float b = static_cast<float>(age) * 0.03f;
  const float ca = Cosf(a), sa = Sinf(a), cb = Cosf(b), sb = Sinf(b);
  DrawRing(sx, sy, f.firstScale * (ca * ca) + f.firstBase, TruncToInt(92.0f * (sa * sa) + 128.0f));
  DrawRing(sx, sy, f.secondScale * (cb * cb) + f.secondBase,
           TruncToInt(48.0f * (sb * sb) + 192.0f));
}

}  // namespace

EShot* CreateEShot(const EShotParam& param) {
  // Outside a stage the pool passed to placement new is nullptr.
  TaskPool* const pool = CurrentStage ? CurrentStage->eshotPool : nullptr;
  return new (pool) EShot(param);
}

std::int32_t EShotRef(const EShot* bullet) { return static_cast<std::int32_t>(HandleOf(bullet)); }

// Handle 0 stands for no bullet, and without a stage no handle resolves.
EShot* ResolveEShot(std::int32_t ref) {
  if (!CurrentStage || ref == 0) return nullptr;
  return ResolveTask<EShot>(CurrentStage->eshotPool, static_cast<TaskHandle>(ref));
}

EShot::EShot(const EShotParam& p)
    : Character(p.x, p.y),
      pattern(p.pattern),
      graphic(p.graphic),
      f0(p.f0),
      f1(p.f1),
      f2(p.f2),
      i0(p.i0),
      i1(p.i1),
      i2(p.i2) {
  // vx and vy belong to the Character base, which Character(x, y) does not set, so they are copied
  // in the body.
  vx = p.vx;
  vy = p.vy;
}

std::uint16_t EShotLayerMask(std::int32_t graphic) {
  // Kinds outside 0..1002 have no table entry and draw in no layer.
  if (graphic < 0 || graphic > kMaxKind) return 0;
  return kLayerMasks[static_cast<std::size_t>(graphic)];
}

// The first matching range wins. Kind 700 has a radius but no layer mask, so it collides without
// being drawn by DrawLayer.
float EShotRadius(std::int32_t k) {
  if (k >= 101 && k <= 106) return 0.5f;
  if (k >= 107 && k <= 112) return 2.5f;
  if (k >= 113 && k <= 118) return 3.8f;
  if (k >= 119 && k <= 124) return 6.0f;
  if (k >= 201 && k <= 212) return 3.0f;
  if (k >= 213 && k <= 216) return 5.5f;
  if (k == 217 || (k >= 221 && k <= 223) || (k >= 301 && k <= 304)) return 3.0f;
  if (k == 401 || k == 402) return 10.8f;
  if (k >= 403 && k <= 406) return 3.5f;
  if (k >= 501 && k <= 504) return 12.5f;
  if (k >= 601 && k <= 603) return 3.8f;
  if (k == 700) return 32.0f;
  if (k == 910) return 10.0f;
  return 0.0f;
}

void EShot::DrawLayer(int layer) {
  if (layer < 0 || !((EShotLayerMask(graphic) >> layer) & 1u)) return;
  // Far outside the picture (or not a number) there is nothing to draw, and
  // the pixel arithmetic below stays inside the integer range.
  if (!(std::fabs(x) < kDrawLimit && std::fabs(y) < kDrawLimit)) return;
  const int k = graphic;
  // Screen position is offset by 5; plain pictures are 30 x 30 and placed by their top-left corner
  // at 15 less.
  const int sx = TruncToInt(x) + 5;
  const int sy = TruncToInt(y) + 5;
  const auto plain = [&](int image) { DrawImage(sx - 15, sy - 15, image, 1); };
  // Turns a picture that points down into the direction of motion.
  const auto turned = [&](int image) {
    // With vx = 0 and vy > 0 the angle is 0 and the picture is drawn unturned.
    DrawImageRotatedAbout(sx, sy, 15, 15, 1.0, -Atan2f(vx, vy), image, 1, 0);
  };

  // The mask test above has already dropped kinds with no layers, such as 1 to 100 or 125 to 200,
  // so each branch needs only an upper bound. Kinds 101 to 124 use cells 0 to 23.
  if (k <= 124) {  // 101..124
    plain(kGrid + k - 101);
  } else if (k <= 215) {  // 201..215
    // Kinds 201 to 215 use cells 24 to 38; 221 to 223 below reuse the same offset for cells 44 to
    // 46.
    turned(kGrid + k - 177);
  } else if (k == 216) {
    if (layer == 2) {
      SetBlendMode(2, 127);
      plain(kShadow);
      SetBlendMode(0, 255);
    } else if (vx < 0.0f) {
      plain(kGrid + 39);
    } else {
      DrawImageMirrored(sx - 15, sy - 15, kGrid + 39, 1);
    }
  } else if (k == 217) {
    // i1 tints cell 40 by a hue, then cell 41 goes on top untinted.
    SetDrawBrightness(HueRed(i1), HueGreen(i1), HueBlue(i1));
    turned(kGrid + 40);
    SetDrawBrightness(255, 255, 255);
    turned(kGrid + 41);
  } else if (k <= 223) {  // 221..223
    if (layer == 2) {
      SetBlendMode(3, 255);
      turned(kGrid + 47);
    } else {
      SetBlendMode(2, 255);
      turned(kGrid + k - 177);
    }
    SetBlendMode(0, 255);
  } else if (k <= 304) {  // 301..304
    if (layer == 2) {
      SetBlendMode(3, 117);
      plain(kShadow);
    } else {
      SetBlendMode(2, 255);
      // Frames advance every 5 frames and repeat every 20.
      DrawImage(sx - 11, sy - 11, kFrames301 + 4 * (k - 301) + (age / 5) % 4, 1);
    }
    SetBlendMode(0, 255);
  } else if (k <= 402) {  // 401, 402
    SetBlendMode(2, 96);
    DrawImage(sx - 31, sy - 31, kOrbGlow, 0);
    // p grows from 16 to 31 over 32 frames and then jumps back, so the stretched glow pulses
    // between 33 and 63 pixels wide.
    const int p = (age % 32) / 2 + 16;
    SetBlendMode(2, 191);
    DrawImageStretched(sx - p, sy - p, sx + p + 1, sy + p + 1, kOrbGlow, 0);
    SetBlendMode(0, 255);
    // The core's four frames advance every 9 frames.
    DrawImage(sx - 31, sy - 31, (k == 401 ? kOrbFrames401 : kOrbFrames402) + (age / 9) % 4, 1);
  } else if (k <= 406) {  // 403..406: a still base under an overlay turning 3 degrees a frame
    // Kinds 403 and 405 share one base and 404 and 406 the next; 403 and 404 share one overlay,
    // 405 and 406 the next.
    const int base = kStarBase + ((k == 404 || k == 406) ? 1 : 0);
    const int overlay = kStarBase + (k <= 404 ? 2 : 3);
    DrawImageRotated(sx, sy, 1.0, 0.0, base, 1, 0);
    DrawImageRotated(sx, sy, 1.0, static_cast<float>(age) * kPi / 60.0f, overlay, 1, 0);
  } else if (k <= 504) {  // 501..504
    SetBlendMode(2, 191);
    DrawImage(sx - 31, sy - 31, kBig501 + k - 501, 1);
    SetBlendMode(0, 255);
  } else if (k <= 603) {  // 601..603
    if (layer == 2) {
      SetBlendMode(3, 95);
      plain(kShadow);
      SetBlendMode(0, 255);
    } else {
      // The tall picture turns about (11, 23), not the square pictures' centre (15, 15).
      DrawImageRotatedAbout(sx, sy, 11, 23, 1.0, -Atan2f(vx, vy), kTall601 + k - 601, 1, 0);
    }
  } else if (k == 910) {
    SetBlendMode(2, 191);
    // Kind 910 reuses cell 18, the cell of kind 119, under blend mode 2.
    plain(kGrid + 18);
    SetBlendMode(0, 255);
  } else if (k == 1000) {
    DrawSlowField(sx, sy, age, {4.0f, 28.0f, 8.0f, 56.0f});
  } else if (k == 1001) {
    DrawSlowField(sx, sy, age, {6.0f, 42.0f, 12.0f, 84.0f});
  } else if (k == 1002) {
    DrawSlowField(sx, sy, age, {4.5f, 21.0f, 9.0f, 42.0f});
  }
}
