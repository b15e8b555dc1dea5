/*
 * Draws short-lived captions, each an Information task whose kind picks what to draw and whose age
 * drives position and fade. For the three spell-card kinds the constructor splits param into eight
 * decimal digits that Draw shows as a bonus. Lifetime gives the frames each kind lasts, and the
 * fades in Draw reach 0 around that age. Bomb captions keep their sliding position in param
 * between frames. Each branch that changes the blend mode sets it back to (0, 255) before it
 * returns.
 */
#include "stage/information.h"

#include <algorithm>
#include <cstring>

#include "frame/draw_helpers.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace {

// Index into g_fontTable for the font used by every caption here.
constexpr int kFont16 = 1;

// Indexed by a music notice's param.
const char* const kMusicTitles[kMusicTitleCount] = {
    txt::StageMusicTitle0, txt::StageMusicTitle1, txt::StageMusicTitle2, txt::StageMusicTitle3,
    txt::StageMusicTitle4, txt::StageMusicTitle5, txt::StageMusicTitle6, txt::StageMusicTitle7,
    txt::StageMusicTitle8, txt::StageMusicTitle9,
};

int Clamp255(int v) { return std::clamp(v, 0, 255); }
int Image(int index) { return g_imageTable[index]; }

// Glyph codes are drawn 16 pixels apart from x.
void DrawGlyphWord(std::initializer_list<int> codes, int x, int y) {
  int i = 0;
  for (int code : codes) DrawImage(x + 16 * i++, y, Image(img::kGlyphFirst + code), 1);
}

// The digits of a bonus from x, leading zeros left out (a bonus of 0 shows none).
void DrawBonusDigits(const std::int32_t (&digits)[8], int x) {
  // The digits sit in fixed 16-pixel columns, so numbers line up on the right: 5000 (00005000)
  // starts drawing at column 4, x + 64, and zeros after the first nonzero digit are drawn.
  bool leading = true;
  for (int i = 0; i < 8; ++i) {
    if (leading && digits[i] == 0) continue;
    leading = false;
    DrawImage(x + 16 * i, 80, Image(img::kDigitFirst + digits[i]), 1);
  }
}

}  // namespace

// Other kinds keep their digits at zero.
Information::Information(std::int32_t k, std::int32_t p) : kind(k), param(p) {
  if (kind == notice::CardCaptured || kind == notice::CardFailed || kind == notice::CardTimedOut) {
    std::int32_t rest = param;
    std::int32_t unit = 10000000;
    // Splits from the highest digit down: 123456 gives 0, 0, 1, 2, 3, 4, 5, 6.
    for (int i = 0; i < 8; ++i) {
      digits[i] = rest / unit;
      rest -= digits[i] * unit;
      unit /= 10;
    }
  }
}

// The fades in Draw reach 0 around these ages: bombs 5 × (180 − age), music 10 × (300 − age).
std::int32_t Information::Lifetime(std::int32_t kind) {
  switch (kind) {
    case notice::BombKestra:
    case notice::BombSabel:
      return 180;
    case notice::StageTitle1:
    case notice::StageTitle2:
    case notice::StageTitle3:
    case notice::MusicTitle:
      return 300;
    case notice::ExGaugeFull:
      return 60;
    default:
      return 120;
  }
}

void Information::Draw() {
  const std::int32_t a = age;
  switch (kind) {
    case notice::BombKestra:
    case notice::BombSabel: {
      std::int32_t x;
      // For 20 frames the picture rushes in on a parabola: age 0 gives x = −510, and age 19 gives
      // −111.
      if (a < 20) {
        x = -110 - (20 - a) * (20 - a);
        // param holds x in tenths so that the slow drift can keep fractions.
        param = 10 * x;
      } else {
        // After that it drifts 0.4 pixels a frame: −1110 + 4 gives x = −110 at age 20.
        param += 4;
        x = param / 10;
      }
      // Rises 10 a frame to 191 and fades 5 a frame at the end: age 10 gives 100, and age 170
      // gives 50.
      const int alpha = std::max(0, std::min({10 * a, 191, 5 * (180 - a)}));
      const bool kestra = kind == notice::BombKestra;
      const int first = Image(img::kNoticePictureFirst + (kestra ? 1 : 3));
      const int second = Image(img::kNoticePictureFirst + (kestra ? 0 : 2));
      SetDrawBrightness(255, 255, 255);
      SetBlendMode(1, alpha);
      DrawImage(x, 130, first, 1);
      SetBlendMode(2, alpha);
      DrawImage(x, 130, second, 1);
      SetBlendMode(1, alpha);
      const char* caption = kestra ? txt::StageBombCaptionKestra : txt::StageBombCaptionSabel;
      // The caption moves opposite to the picture; its dark shadow is drawn first, 2 pixels right
      // and 2 down.
      DrawTextWithFont(-20 - x, 428, caption, PackColour(32, 32, 32), g_fontTable[kFont16], 0, 0);
      DrawTextWithFont(-22 - x, 426, caption, PackColour(255, 255, 255), g_fontTable[kFont16], 0, 0);
      SetBlendMode(0, 255);
      break;
    }
    case notice::CardCaptured:
      DrawGlyphWord({2, 15, 14, 21, 19}, 60, 80);
      DrawBonusDigits(digits, 172);
      break;
    case notice::CardFailed:
      DrawGlyphWord({6, 1, 9, 12, 5, 4}, 52, 80);
      DrawBonusDigits(digits, 180);
      break;
    case notice::FullPower:
    case notice::Extend: {
      // t is a parabola over the 120 frames: 0 at ages 0 and 120, 3600 at age 60.
      const std::int32_t t = (120 - a) * a;
      // Age 10 gives alpha 110; from about age 23 to 97 it stays at 255.
      SetBlendMode(1, Clamp255(t / 10));
      // y starts at 41, sinks to 55 at age 60 and comes back to 41.
      DrawImage(52, 48 - (1800 - t) / 250, Image(kind == notice::FullPower ? img::kFullPowerCaption : img::kExtendCaption), 1);
      SetBlendMode(0, 255);
      break;
    }
    case notice::StageTitle1:
    case notice::StageTitle2:
    case notice::StageTitle3: {
      // s is 0–2 and picks the stage's title, caption and band images.
      const int s = kind - notice::StageTitle1;
      const int picture = Image(img::kStageTitleFirst + s);
      // The title fans in over the first 90 frames, stays still from 90 to 210, and fans out after
      // 210.
      if (a < 90) DrawFanEffect(picture, 3 * a - 90, true, 0.025f, 0.012f, 1.0f);
      else if (a > 210) DrawFanEffect(picture, 3 * (270 - a), false, 0.025f, 0.012f, 1.0f);
      else DrawImage(20, 100, picture, 1);
      // The caption slides left 0.4 pixels a frame from x = 120.
      const int captionX = TruncToInt(120.0f - 0.4f * static_cast<float>(a));
      // The caption fades in from age 20 to about 45 and is gone by 120.
      SetBlendMode(1, std::max(0, std::min({10 * a - 200, 255, 10 * (120 - a)})));
      DrawImage(captionX, 280, Image(img::kStageCaptionFirst + s), 1);
      // The band sinks 0.2 pixels a frame.
      const int bandY = TruncToInt(0.2f * static_cast<float>(a) + 40.0f);
      // The band fades in from age 100 and is gone by 280.
      SetBlendMode(1, std::max(0, std::min({7 * (a - 100), 255, 7 * (280 - a)})));
      DrawImageStretched(280, bandY, 328, bandY + 288, Image(img::kStageBandFirst + s), 1);
      SetBlendMode(0, 255);
      break;
    }
    case notice::MusicTitle: {
      // Titles 6 and 8 run on into the next entry; every other index, the
      // last one included, is a single line, and none outside the table.
      if (param < 0 || param >= kMusicTitleCount) break;
      // By this test, indices 6, 7 and 8 draw their own entry and the next one; 9 has no next
      // entry and draws one line.
      const bool twoLines = param > 5 && param + 1 < kMusicTitleCount;
      SetBlendMode(1, std::max(0, std::min({10 * a, 255, 10 * (300 - a)})));
      for (int j = 0; j < (twoLines ? 2 : 1); ++j) {
        const char* line = kMusicTitles[param + j];
        const int w = MeasureTextWidth(line, static_cast<int>(std::strlen(line)), g_fontTable[kFont16], 0);
        // Right-aligned to x = 355, drifting left 0.1 pixels a frame.
        const int x = TruncToInt(static_cast<float>(355 - w) - 0.1f * static_cast<float>(a));
        // Two lines go at 406 and 426, so the last line keeps the single line's height.
        const int y = twoLines ? 406 + 20 * j : 426;
        DrawTextWithFont(x + 2, y + 2, line, PackColour(32, 32, 32), g_fontTable[kFont16], 0, 0);
        DrawTextWithFont(x, y, line, PackColour(191, 191, 255), g_fontTable[kFont16], 0, 0);
      }
      SetBlendMode(0, 255);
      break;
    }
    case notice::ExGaugeFull: {
      // Draws nothing without a stage and ship.
      const MyShip* ship = CurrentStage ? CurrentStage->ship : nullptr;
      if (!ship) break;
      // The label follows the ship, starting 45 pixels left of it and moving right 1 pixel a
      // frame.
      const int x = TruncToInt(ship->x) + a - 45;
      const int y = TruncToInt(ship->y + 30.0f);
      // Fades by age² / 15: age 30 gives 195, and age 60 gives 15.
      SetBlendMode(1, std::max(0, 255 - a * a / 15));
      DrawImage(x, y, Image(img::kExFullLabel), 1);
      SetBlendMode(0, 255);
      break;
    }
    default:
      break;
  }
}
