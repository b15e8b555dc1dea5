// The title's options page (sound levels, drawing mode, save) and its key
// configuration page.
#include <algorithm>

#include "frame/config.h"
#include "frame/draw_helpers.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "menus/menu_draw.h"
#include "menus/scene_title.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

// Indexed by level - 1: level 1 is the mute text and level 12 is "100%".
constexpr const char* kLevelTexts[12] = {
    txt::LevelMute, "5%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"};

// Row order matches kOptionBgm through kOptionSave, so DrawOptionsPage draws row i with label i.
constexpr const char* kOptionLabels[5] = {
    "BGM", "SE", txt::OptionDrawing, txt::OptionKeyConfig, txt::SaveSettings,
};
constexpr const char* kSkipFrameTexts[2] = {txt::SkipFrameSlowdown, txt::SkipFrameDrop};

// Row order matches kKeyBack through kKeySave; rows 1 to 5 are the button functions whose masks
// sit in keyMasks[0] to keyMasks[4].
constexpr const char* kKeyLabels[9] = {
    txt::KeyBackWithoutSaving, txt::KeyShot, txt::KeySlow, txt::KeyBomb, txt::KeyExShot, txt::KeyPause,
    txt::KeySlowButtonMode, txt::KeyExShotMode, txt::SaveSettings,
};
constexpr const char* kShotWithSlowTexts[2] = {txt::ShotWithSlowOff, txt::ShotWithSlowOn};
// Indexed by g_config.exShotBtn, which UpdateKeyPage keeps cycling through 0, 1 and 2.
constexpr const char* kExShotTexts[3] = {txt::ExShotRepress, txt::ExShotButton, txt::ExShotEither};

struct ButtonName {
  std::uint32_t mask;
  const char* name;
};
// Each mask is one bit, 16 up to 8192, so the ten entries are distinct. UpdateKeyPage compares the
// whole pressed word with each mask, so only a button pressed alone gets assigned.
constexpr ButtonName kButtonNames[10] = {
    {16, txt::ButtonA},   {32, txt::ButtonB},   {64, txt::ButtonC},   {128, txt::ButtonX},
    {256, txt::ButtonY},  {512, txt::ButtonZ},  {1024, txt::ButtonL}, {2048, txt::ButtonR},
    {4096, txt::ButtonStart}, {8192, txt::ButtonM},
};

constexpr unsigned kShadow[3] = {16, 16, 16};

// Fades the page with the slide value: s 0 gives 255, s 5 gives 105, and s 9 or more is clamped to
// 0.
int PageAlpha(int s) { return std::max(0, 255 - 30 * s); }

unsigned ShadowColour() { return PackColour(kShadow[0], kShadow[1], kShadow[2]); }

// The bright label of a selected options row and the option values.
void GradientText(const char* text, int x, int y) {
  DrawGradientString(text, g_fontTable[0], x, y, 20, g_config.fullScreenWidth, g_config.fullScreenHeight,
                     ShadowColour(), 255, 255, 255, 127, 127, 127, 5);
}

void PlayDecide() { PlaySoundEffect(g_soundTable.se[se::kOK], true, false); }
void PlayCancel() { PlaySoundEffect(g_soundTable.se[se::kCancel], true, false); }

}  // namespace

// A level outside 1..12 gives an empty string instead of reading past the table.
const char* SoundLevelText(int level) {
  if (level < 1 || level > 12) return "";
  return kLevelTexts[level - 1];
}

// Wraps at both ends: up from 12 gives 1, down from 1 gives 12. A stray 0 goes up to 1 or down to
// 12.
int StepSoundLevel(int level, bool up) {
  if (up) return level >= 12 ? 1 : level + 1;
  return level <= 1 ? 12 : level - 1;
}

const char* ButtonMaskName(std::uint32_t mask) {
  for (const ButtonName& b : kButtonNames)
    if (b.mask == mask) return b.name;
  return nullptr;
}

// Trace: masks {16,32,64,128,256} with row 0 taking 64 keeps old 16, the entry holding 64 becomes
// 16, then row 0 gets 64, giving {64,32,16,128,256}. If the row already holds the mask, nothing
// changes. A row outside 0..4 is ignored.
void AssignButton(std::uint32_t (&masks)[5], int row, std::uint32_t mask) {
  if (row < 0 || row >= 5) return;
  const std::uint32_t old = masks[row];
  for (std::uint32_t& m : masks)
    if (m == mask) m = old;
  // Written after the loop, because the loop may have set this entry to its own old value.
  masks[row] = mask;
}

// r comes from optionCursor.Update. With r 0 the rows react to left and right. The code treats r 1
// as a decide on the current row and r 2 as a cancel.
void Scene_Title::UpdateOptionsPage() {
  const int r = optionCursor.Update();
  const std::uint32_t pressed = g_padInput.pressed;
  const bool right = (pressed & kPadRight) != 0;
  const bool left = (pressed & kPadLeft) != 0;
  // Handle of the opening music, restarted at the new level when BGM is decided.
  const int opening = g_soundTable.bgm[bgm::kOpening].handle;

  if (r == 0) {
    switch (optionCursor.cursor) {
      // FadeBgm runs on every frame the BGM row is selected, not only on a press.
      case kOptionBgm:
        if (right)
          g_config.bgm = StepSoundLevel(g_config.bgm, true);
        else if (left)
          g_config.bgm = StepSoundLevel(g_config.bgm, false);
        // Lets the player hear the new level on the music that plays.
        FadeBgm(bgm::kOpening, 255);
        break;
      case kOptionSe:
        // A sample of the effect level every two seconds.
        if (frameNumber % 120 == 0) PlayDecide();
        if (right)
          g_config.se = StepSoundLevel(g_config.se, true);
        else if (left)
          g_config.se = StepSoundLevel(g_config.se, false);
        break;
      case kOptionSkipFrame:
        // Either direction toggles skipFrame; any nonzero value counts as on and becomes 0.
        if (right || left) g_config.skipFrame = g_config.skipFrame != 0 ? 0 : 1;
        break;
      default: break;
    }
  } else if (r == 1) {
    switch (optionCursor.cursor) {
      case kOptionBgm:
        g_config.bgm = StepSoundLevel(g_config.bgm, true);
        // The loop point and the volume are set before the track is stopped and played again, so
        // the restart plays at the stepped level.
        SetSoundLoopPoint(g_soundTable.bgm[bgm::kOpening].loopPosition, opening);
        SetSoundVolume(LevelToVolume(g_config.bgm), opening);
        if (IsSoundPlaying(opening) == 1) StopSound(opening);
        PlaySoundHandle(opening, 1, 1);
        break;
      case kOptionSe:
        g_config.se = StepSoundLevel(g_config.se, true);
        break;
      case kOptionSkipFrame:
        g_config.skipFrame = g_config.skipFrame != 0 ? 0 : 1;
        break;
      case kOptionKeys:
        PlayDecide();
        // Only the five button masks are staged in keyMasks; g_config.button* changes only on the
        // key page's save row. shotWithSlow and exShotBtn are edited in g_config directly.
        keyMasks[0] = static_cast<std::uint32_t>(g_config.button1);
        keyMasks[1] = static_cast<std::uint32_t>(g_config.button2);
        keyMasks[2] = static_cast<std::uint32_t>(g_config.button3);
        keyMasks[3] = static_cast<std::uint32_t>(g_config.button4);
        keyMasks[4] = static_cast<std::uint32_t>(g_config.button5);
        ChangePage(kPageKeys);
        break;
      case kOptionSave:
        PlayDecide();
        // Writes the current g_config out; the key page's save row only copies masks into g_config
        // and never calls Save.
        g_config.Save();
        ChangePage(kPageMain);
        break;
      default: break;
    }
  } else if (r == 2) {
    // Nothing is reverted: levels and drawing mode already changed in g_config stay changed.
    PlayCancel();
    ChangePage(kPageMain);
  }
}

// Edits run before keyCursor.Update, so a press applies to the row the cursor held before this
// frame's move.
void Scene_Title::UpdateKeyPage() {
  const std::uint32_t pressed = g_padInput.pressed;
  const int row = keyCursor.cursor;
  // Key rows 1..5 map to keyMasks rows 0..4. For example, pressing the 64 button alone on row 2
  // calls AssignButton with row 1. A press mixed with another button or a direction matches no
  // mask.
  if (row >= kKeyFirstButton && row <= kKeyLastButton) {
    for (const ButtonName& b : kButtonNames) {
      if (pressed == b.mask) AssignButton(keyMasks, row - kKeyFirstButton, b.mask);
    }
  } else if (row == kKeyShotWithSlow) {
    if ((pressed & (kPadLeft | kPadRight)) != 0) g_config.shotWithSlow = g_config.shotWithSlow != 0 ? 0 : 1;
  } else if (row == kKeyExShot) {
    // Right steps 0→1→2→0. Left adds 2 mod 3: 0→2→1→0. A stored value above 2 is also brought back
    // into range.
    if ((pressed & kPadRight) != 0)
      g_config.exShotBtn = static_cast<std::uint8_t>((g_config.exShotBtn + 1) % 3);
    else if ((pressed & kPadLeft) != 0)
      g_config.exShotBtn = static_cast<std::uint8_t>((g_config.exShotBtn + 2) % 3);
  }

  // Decide and cancel follow the configured buttons, not the edited ones.
  const int r = keyCursor.Update();
  // A frame with no decide or cancel leaves the page as it is.
  if (r == 0) return;
  if (keyCursor.cursor == kKeyBack) {
    PlayCancel();
    ChangePage(kPageOptions);
  } else if (keyCursor.cursor == kKeySave) {
    g_config.button1 = static_cast<std::int32_t>(keyMasks[0]);
    g_config.button2 = static_cast<std::int32_t>(keyMasks[1]);
    g_config.button3 = static_cast<std::int32_t>(keyMasks[2]);
    g_config.button4 = static_cast<std::int32_t>(keyMasks[3]);
    g_config.button5 = static_cast<std::int32_t>(keyMasks[4]);
    PlayDecide();
    ChangePage(kPageOptions);
  }
}

// Rows are 24 px apart from y 212. The selection bar is drawn only while slide is 0, so it is
// absent during a cross-fade. The selected label is drawn as a shadow 2 px right of and 2 px below
// its gradient copy.
void Scene_Title::DrawOptionsPage(int s) {
  const int font = g_fontTable[0];
  for (int i = 0; i < 5; ++i) {
    const int y = 212 + 24 * i;
    if (i == optionCursor.cursor) {
      if (slide == 0) {
        SetCycleBrightness();
        SetBlendMode(2, 127);
        DrawImageStretched(110, y - 6, 322, y + 18, g_imageTable[img::kSelectionBar], 0);
        SetDrawBrightness(255, 255, 255);
      }
      SetBlendMode(1, PageAlpha(s));
      DrawTextWithFont(128, y, kOptionLabels[i], ShadowColour(), font, 0, 0);
      GradientText(kOptionLabels[i], 126, y - 2);
    } else {
      SetBlendMode(1, PageAlpha(s));
      menu_draw::ShadowText(126, y - 2, kOptionLabels[i], PackColour(96, 96, 96), ShadowColour(), font);
    }
  }
  SetBlendMode(1, PageAlpha(s));
  // Only the first three rows have values. Their y of 210 + 24i is the y the labels are drawn at
  // (212 + 24i - 2).
  const char* values[3] = {SoundLevelText(g_config.bgm), SoundLevelText(g_config.se),
                           kSkipFrameTexts[g_config.skipFrame != 0 ? 1 : 0]};
  for (int i = 0; i < 3; ++i) {
    const int y = 210 + 24 * i;
    DrawTextWithFont(372, y + 2, values[i], ShadowColour(), font, 0, 0);
    GradientText(values[i], 370, y);
  }
}

// Value y positions line up with the labels drawn at 202 + 24i - 2. Mask k sits at row k + 1, at
// 224 + 24k. The slow-shot mode is on row 6 at 344, and the ex-shot mode on row 7 at 368.
void Scene_Title::DrawKeyPage(int s) {
  const int font = g_fontTable[0];
  const unsigned white = PackColour(255, 255, 255);
  for (int i = 0; i < 9; ++i) {
    const int y = 202 + 24 * i;
    if (i == keyCursor.cursor) {
      if (slide == 0) {
        SetCycleBrightness();
        SetBlendMode(2, 127);
        DrawImageStretched(70, y - 6, 282, y + 18, g_imageTable[img::kSelectionBar], 0);
        SetDrawBrightness(255, 255, 255);
      }
      SetBlendMode(1, PageAlpha(s));
      menu_draw::ShadowText(86, y - 2, kKeyLabels[i], white, ShadowColour(), font);
    } else {
      SetBlendMode(1, PageAlpha(s));
      menu_draw::ShadowText(86, y - 2, kKeyLabels[i], PackColour(96, 96, 96), ShadowColour(), font);
    }
  }
  SetBlendMode(1, PageAlpha(s));
  for (int k = 0; k < 5; ++k) {
    // A mask that matches none of the ten names leaves its row blank.
    if (const char* name = ButtonMaskName(keyMasks[k])) menu_draw::ShadowText(350, 224 + 24 * k, name, white, ShadowColour(), font);
  }
  menu_draw::ShadowText(350, 344, kShotWithSlowTexts[g_config.shotWithSlow != 0 ? 1 : 0], white, ShadowColour(), font);
  // The min keeps an out-of-range exShotBtn inside the three-entry table.
  menu_draw::ShadowText(350, 368, kExShotTexts[std::min<int>(g_config.exShotBtn, 2)], white, ShadowColour(), font);
}
