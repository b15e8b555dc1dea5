// The boss's status display: life bar, stars, name plate, spell-card name and
// record, seconds left, the declaration banner and the spell background.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "enemies/bosses/boss.h"
#include "frame/game_status.h"
#include "frame/draw_helpers.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/spell_data.h"
#include "platform/kit.h"

namespace {

// The spell background's overlays.
constexpr int kOverlayPulse = img::kSpellOverlayFirst;
constexpr int kOverlayTurn0 = img::kSpellOverlayFirst + 1;
constexpr int kOverlayTurn1 = img::kSpellOverlayFirst + 2;
constexpr int kOverlayFrame = img::kSpellOverlayFirst + 3;

// Every picture in this file is fetched through this lookup of an image-table index.
int Image(int index) { return g_imageTable[index]; }

// Gives the offset from img::kBossLabelFirst. Zarovek1 switches plate at phase 4 and Vessa1
// switches at phase 28. Unlisted kinds use plate 0.
int NamePlate(const Boss& boss) {
  switch (boss.kind) {
    case kBossTessaly1:
    case kBossTessaly2: return 1;
    case kBossPirella: return 2;
    case kBossQuilla: return 3;
    case kBossZarovek1: return boss.phase < 4 ? 0 : 4;
    case kBossZarovek2: return 4;
    case kBossVessa1: return boss.phase < 28 ? 5 : 6;
    default: return 0;
  }
}

// Alpha of a fade-in over the 90 frames of a declaration.
int DeclarationAlpha(int frame) { return std::min(255, frame * 255 / 90); }

struct Rgb {
  int r, g, b;
};

// For Pirella, Quilla and the Zarovek kinds, one channel swings ±60 on a sine of frame/10 radians,
// so wave121 spans 61–181 and wave191 spans 131–251. At frame 0, Pirella is (255, 0, 121). Vessa1
// takes its channels from the Hue functions at 5·frame.
Rgb BannerColour(int kind, int frame) {
  const float s = static_cast<float>(std::sin(0.1f * static_cast<float>(frame)));
  const int wave121 = TruncToInt(60.0f * s + 121.0f);
  const int wave191 = TruncToInt(60.0f * s + 191.0f);
  switch (kind) {
    case kBossTessaly1:
    case kBossTessaly2: return {0, 255, 127};
    case kBossPirella: return {255, 0, wave121};
    case kBossQuilla: return {0, wave191, 255};
    case kBossZarovek1:
    case kBossZarovek2: return {255, wave191, 0};
    case kBossVessa1: return {HueRed(5 * frame), HueGreen(5 * frame), HueBlue(5 * frame)};
    default: return {127, 127, 127};
  }
}

// Offset from img::kSpellCaptionFirst. Pirella, Quilla and Vessa1 share caption 2.
int CaptionPicture(int kind) {
  switch (kind) {
    case kBossTessaly1:
    case kBossTessaly2: return 0;
    case kBossZarovek1:
    case kBossZarovek2: return 1;
    case kBossPirella:
    case kBossQuilla:
    case kBossVessa1: return 2;
    default: return 0;
  }
}

}  // namespace

void Boss::DrawStatus() const {
  const int t = phaseTimer;
  if (attackRunning) {
    // q is the smaller of the life fraction and t/75, so the bar sweeps open over 75 frames and
    // then tracks hp. At t=30 with full life, q=0.4 and the right edge is at 143. A maxHp of zero
    // leaves the bar empty.
    const float life = maxHp != 0 ? static_cast<float>(hp) / static_cast<float>(maxHp) : 0.0f;
    const float q = std::max(0.0f, std::min(life, static_cast<float>(t) / 75.0f));
    DrawRectangle(15, 10, TruncToInt(q * 320.0f + 15.0f), 25, PackColour(191, 191, 191), 1);
  }
  if (showStars) {
    // Draws one icon fewer than stars, right to left, 12 px apart: stars=5 puts icons at 345, 333,
    // 321 and 309. The name plate shows while stars > 0.
    for (int i = 0; i <= stars - 2; ++i) DrawImage(345 - 12 * i, 30, Image(img::kAttackStar), 1);
    if (stars > 0) DrawImage(10, 30, Image(img::kBossLabelFirst + NamePlate(*this)), 1);
  }
  if (spellId != kNoCard && attackRunning) DrawSpellName(spellId, -1);
  SetBlendMode(0, 255);
  if (attackRunning) {
    // Capped at 99 so it fits the two-digit field. For example, timeLimit 2700 and t 60 show 44.
    const int seconds = std::min((timeLimit - t) / 60, 99);
    DrawNumber(&g_imageTable.handles[img::kDigitFirst], true, seconds, 2, 327, 10, 16, 1.0f, 0, false);
  }
}

void Boss::DrawSpellName(int card, int frame) const {
  // frame -1 means the card is running. Any other value is the declaration timer, which fades the
  // text in. Cards outside 0..kLastCard draw nothing.
  if (card < 0 || card > kLastCard) return;
  const int difficulty = g_gameStatus.difficulty;
  const char* name = g_spellData.names[SpellData::NameSlot(card, difficulty)];
  const int font = g_fontTable[1];  // 16 pixels
  // The measured width right-aligns the name at x=358, with a dark copy 2 px down-right drawn
  // first as its shadow.
  const int w = MeasureTextWidth(name, static_cast<int>(std::strlen(name)), font, 0);
  const bool declaring = frame != -1;
  if (declaring) SetBlendMode(1, DeclarationAlpha(frame));
  DrawTextWithFont(360 - w, 46, name, PackColour(32, 32, 32), font, 0, 0);
  DrawTextWithFont(358 - w, 44, name, PackColour(255, 255, 255), font, 0, 0);

  const int index = SpellData::CounterIndex(card, g_gameStatus.character, difficulty);
  // A record index outside the table still leaves the name drawn but skips the counts.
  if (index < 0 || index >= static_cast<int>(SpellData::kCount)) return;
  const std::int32_t* small = &g_imageTable.handles[img::kSmallDigitFirst];
  DrawImage(224, 64, Image(img::kCaptureLabel), 1);
  DrawNumber(small, false, SpellData::Shown(g_spellData.captures[index]), 3, 248, 64, 12, 1.0f, 0, false);
  DrawImage(284, 64, Image(img::kAttemptLabel), 1);
  // During the declaration the attempt about to start already counts.
  const std::int32_t attempts = SpellData::Shown(g_spellData.attempts[index], declaring ? 1 : 0);
  DrawNumber(small, false, attempts, 3, 308, 64, 12, 1.0f, 0, false);
  SetBlendMode(0, 255);
  if (!declaring) return;

  // k rises over the first 33 frames and falls over the last 33. Frame 10 gives 0.3, frame 45
  // gives 1, and frame 85 gives 0.15. Past frame 90 it clamps to 0 and the banner is skipped.
  const float k = std::clamp(std::min(0.03f * static_cast<float>(frame), 0.03f * static_cast<float>(90 - frame)),
                             0.0f, 1.0f);
  if (k < 0.001f) return;
  const Rgb colour = BannerColour(kind, frame);
  const int alpha = TruncToInt(191.0f * k);
  // The band slides left half a pixel per frame from x=120, with a tinted copy 8 px right and down
  // under a white copy.
  const float bandX = 120.0f - 0.5f * static_cast<float>(frame);
  const int band = Image(img::kSpellBand);
  SetBlendMode(2, alpha);
  SetDrawBrightness(colour.r, colour.g, colour.b);
  DrawImage(TruncToInt(bandX + 8.0f), 248, band, 1);
  SetDrawBrightness(255, 255, 255);
  DrawImage(TruncToInt(bandX), 240, band, 1);
  SetBlendMode(0, 255);

  const int picture = Image(img::kSpellCaptionFirst + CaptionPicture(kind));
  // x0 cycles from 160 to 415 in steps of 3. The inner loop tiles the caption every 256 px
  // leftward past x=-300, with a half-bright pass offset 8 px and then a white pass.
  const int x0 = (3 * frame) % 256 + 160;
  for (int pass = 0; pass < 2; ++pass) {
    SetBlendMode(2, alpha);
    if (pass == 0) {
      SetDrawBrightness(colour.r / 2, colour.g / 2, colour.b / 2);
    } else {
      SetDrawBrightness(255, 255, 255);
    }
    for (int px = x0; px > -300; px -= 256) DrawImage(px + 8 - 8 * pass, 296 - 8 * pass, picture, 0);
  }
  SetBlendMode(0, 255);
}

void Boss::DrawSpellBackgroundImage(int frame) const {
  int background = 0;
  float speed = 0.0f;
  switch (kind) {
    case kBossTessaly1:
    case kBossTessaly2: background = 0; speed = 0.3f; break;
    case kBossPirella: background = 3; speed = 0.35f; break;
    case kBossQuilla: background = 2; speed = 0.9f; break;
    case kBossZarovek1:
    case kBossZarovek2: background = 1; speed = 0.7f; break;
    case kBossVessa1:
      background = phase < 27 ? 4 : 5;
      speed = phase < 27 ? 0.3f : 0.1f;
      break;
    default: break;
  }
  const int picture = Image(img::kSpellBackgroundFirst + background);
  // age·speed scrolls a 750-row picture, with the offset taken mod 750.
  const int y0 = TruncToInt(static_cast<float>(age) * speed) % 750;
  const bool declaring = frame != -1;
  const int alpha = declaring ? DeclarationAlpha(frame) : 255;
  SetBlendMode(1, alpha);
  // A 460-row window fits whole while y0 ≤ 290 (290+460=750). Otherwise it is split: y0=500 gives
  // 250 rows from 500 to 749, then 210 rows from the top.
  if (y0 <= 290) {
    DrawImageRect(0, 0, 5, y0, 371, 460, picture, 0, 0);
  } else {
    const int h = 750 - y0;  // the picture wraps
    DrawImageRect(0, 0, 5, y0, 371, h, picture, 0, 0);
    DrawImageRect(0, h, 5, 0, 371, 460 - h, picture, 0, 0);
  }
  SetBlendMode(0, 255);

  if (kind == kBossZarovek1 || kind == kBossZarovek2 || kind == kBossVessa1) {
    const float t = static_cast<float>(phaseTimer);
    const float a = static_cast<float>(age);
    // 108 ± 54 ± 30 ± 16 keeps the overlay alpha between 8 and 208, and during the declaration it
    // is scaled by frame/90.
    const float wave = static_cast<float>(std::sin(0.007f * t)) * 54.0f + 108.0f +
                       static_cast<float>(std::cos(0.02f * t)) * 30.0f +
                       static_cast<float>(std::sin(0.04f * a + 0.5f)) * 16.0f;
    int o = TruncToInt(wave);
    if (declaring) o = o * frame / 90;
    SetBlendMode(2, o);
    if (kind == kBossVessa1) {
      const int overlay = Image(phase <= 16 ? kOverlayTurn0 : kOverlayTurn1);
      // Vessa1's turning overlay also grows slightly with the alpha, at a scale of 1 + 0.001·o.
      DrawImageRotated(180, 225, 1.0f + 0.001f * static_cast<float>(o), 0.0, overlay, 1, 0);
    } else {
      DrawImage(-5, -5, Image(kOverlayPulse), 0);
    }
  }
  // The frame overlay is drawn for every kind with blend mode 11, at the same fade as the
  // background.
  SetBlendMode(11, alpha);
  DrawImage(-5, -5, Image(kOverlayFrame), 0);
  SetBlendMode(0, 255);
}
