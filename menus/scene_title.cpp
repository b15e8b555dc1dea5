/*
 * Runs the title screen: an intro in which the title letters, subtitle and menu items fade in,
 * then a paged menu that sets up the next game. Update runs only the current page's handler, and
 * only once menuLive is set. A page's choices write play mode, difficulty, character or stage into
 * g_gameStatus, then move on with ChangePage or RequestScene. ChangePage starts the slide count;
 * while it runs, Draw cross-fades the previous and new pages and hides the selection bar and help
 * line. After RequestScene the pages freeze, the music and screen fade, and Update returns the id
 * after kExitFrames.
 */
#include "menus/scene_title.h"

#include <algorithm>

#include "frame/config.h"
#include "frame/draw_helpers.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "menus/menu_draw.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

// Main item k's picture, the selected one beside it (+ 1): rows 0, 2..5 of
// the menu grid (row 1 is no item's), then the quit pair.
constexpr int kMainItemImage[6] = {img::kTitleMenuFirst,     img::kTitleMenuFirst + 4,
                                   img::kTitleMenuFirst + 6, img::kTitleMenuFirst + 8,
                                   img::kTitleMenuFirst + 10, img::kTitleQuitFirst};

// x is chosen for each text; every help line is drawn at y 440.
struct HelpLine {
  int x;
  const char* text;
};
constexpr HelpLine kMainHelp[6] = {
    {170, txt::HelpStory}, {160, txt::HelpPractice}, {230, txt::HelpReplay},
    {220, txt::HelpRecord}, {210, txt::HelpOptions}, {220, txt::HelpQuit},
};
constexpr HelpLine kDifficultyHelp = {160, txt::HelpDifficulty};
constexpr HelpLine kCharacterHelp = {170, txt::HelpCharacter};

// Page alpha for a slide offset: 0 gives 255, 8 gives 15, and 9 or more give 0.
int PageAlpha(int s) { return std::max(0, 255 - 30 * s); }

}  // namespace

Scene_Title::Scene_Title() {
  mainCursor.Setup(6, true, 0);
  difficultyCursor.Setup(5, true, 0);
  characterCursor.Setup(2, false, 1);
  optionCursor.Setup(5, true, 0);
  stageCursor.Setup(3, true, 0);
  keyCursor.Setup(9, true, 0);
  slide = 0;
  page = kPageMain;
  previousPage = 0;
  frameNumber = 0;
}

bool Scene_Title::Initialize(bool skip) {
  WriteLogText(txt::LogTitleEntered);
  Scene_Base::Initialize(skip);
  pendingSceneId = 0;
  pendingFrames = 0;
  menuLive = false;

  // Each visit resets the game status to a story game on difficulty 2 with the first character,
  // seed 0 and no replay slot; with slot 0, the replay scene restores no cursor.
  g_gameStatus.playMode = kPlayStory;
  g_gameStatus.difficulty = 2;
  g_gameStatus.character = 0;
  g_gameStatus.seed = 0;
  g_gameStatus.replaySlot = 0;
  g_gameStatus.Reset(true);
  // Spell results are saved on each return to the title.
  g_spellData.SaveResults();
  // Removes the stage start records and logs of stages 1 to 3 that the last game left.
  for (int n = 1; n <= 3; ++n) {
    DeleteFileA(StageStartRecordPath(n).c_str());
    DeleteFileA(StageLogPath(n).c_str());
  }
  return true;
}

bool Scene_Title::Finalize() {
  const int opening = g_soundTable.bgm[bgm::kOpening].handle;
  // Stops the opening music only if it is still playing.
  if (IsSoundPlaying(opening) == 1) StopSound(opening);
  WriteLogText(txt::LogTitleFinished);
  return true;
}

void Scene_Title::ChangePage(int next) {
  previousPage = page;
  page = next;
  // Draw cross-fades from previousPage while slide runs up to kSlideEnd.
  slide = kSlideStart;
}

void Scene_Title::RequestScene(int id) {
  pendingSceneId = id;
  pendingFrames = 0;
}

int Scene_Title::Update() {
  if (pendingSceneId != 0) {
    // Only the music fades while the screen darkens; the pages are frozen.
    FadeBgm(bgm::kOpening, std::max(0, (85 - pendingFrames) * 3));
    return pendingFrames >= kExitFrames ? pendingSceneId : 0;
  }
  // The music starts on the scene's third frame.
  if (frameNumber == 3) StartBgm(bgm::kOpening);

  if (menuLive) {
    switch (page) {
      case kPageMain: UpdateMainPage(); break;
      case kPageDifficulty: UpdateDifficultyPage(); break;
      case kPageCharacter: UpdateCharacterPage(); break;
      case kPageStage: UpdateStagePage(); break;
      case kPageOptions: UpdateOptionsPage(); break;
      case kPageKeys: UpdateKeyPage(); break;
      default: break;
    }
  }

  // Advances the slide each frame; reaching kSlideEnd ends it.
  if (slide != 0 && ++slide >= kSlideEnd) slide = 0;

  // Set after the pages ran, so the press that ends the intro chooses nothing.
  if (frameNumber > 300 || (g_padInput.pressed & static_cast<std::uint32_t>(g_config.button1)) != 0)
    menuLive = true;
  return 0;
}

void Scene_Title::UpdateMainPage() {
  const int r = mainCursor.Update();
  if (r == 1) {
    PlaySoundEffect(g_soundTable.se[se::kOK], true, false);
    switch (mainCursor.cursor) {
      case kItemStory:
        g_gameStatus.playMode = kPlayStory;
        ChangePage(kPageDifficulty);
        break;
      case kItemPractice:
        g_gameStatus.playMode = kPlayPractice;
        ChangePage(kPageDifficulty);
        break;
      case kItemReplays:
        // Play mode none is what opens the replay scene in list mode.
        g_gameStatus.playMode = kPlayNone;
        RequestScene(kSceneReplay);
        break;
      case kItemRecords:
        g_gameStatus.playMode = kPlayNone;
        RequestScene(kSceneRecord);
        break;
      case kItemOptions:
        ChangePage(kPageOptions);
        break;
      case kItemQuit:
        RequestScene(kSceneQuit);
        break;
      default: break;
    }
  } else if (r == 2) {
    PlaySoundEffect(g_soundTable.se[se::kCancel], true, false);
    // The first cancel moves the cursor to Quit; a cancel while on Quit leaves.
    if (mainCursor.cursor == kItemQuit)
      RequestScene(kSceneQuit);
    else
      mainCursor.cursor = kItemQuit;
  }
}

void Scene_Title::UpdateDifficultyPage() {
  const int r = difficultyCursor.Update();
  if (r == 1) {
    PlaySoundEffect(g_soundTable.se[se::kOK], true, false);
    // The cursor index is the difficulty itself, 0 to 4.
    g_gameStatus.difficulty = static_cast<std::uint16_t>(difficultyCursor.cursor);
    ChangePage(kPageCharacter);
  } else if (r == 2) {
    PlaySoundEffect(g_soundTable.se[se::kCancel], true, false);
    ChangePage(kPageMain);
  }
}

void Scene_Title::UpdateCharacterPage() {
  const int r = characterCursor.Update();
  if (r == 1) {
    PlaySoundEffect(g_soundTable.se[se::kOK], true, false);
    g_gameStatus.character = static_cast<std::uint16_t>(characterCursor.cursor);
    // A story game starts at once; practice opens the stage page with the stages the score file
    // marks open.
    if (g_gameStatus.playMode == kPlayStory) {
      RequestScene(kSceneStage);
    } else if (g_gameStatus.playMode == kPlayPractice) {
      for (int k = 0; k < ScoreData::kStages; ++k)
        stageCursor.enabled[k] = g_scoreData.practiceAvailable[k] != 0 ? 1 : 0;
      // Stage 1 is always open, whatever the file says; without it the page
      // could have no enabled row at all.
      stageCursor.enabled[0] = 1;
      // previousPage is still recorded, but slide keeps its value.
      previousPage = page;
      page = kPageStage;  // no cross-fade into the stage page
    }
  } else if (r == 2) {
    PlaySoundEffect(g_soundTable.se[se::kCancel], true, false);
    ChangePage(kPageDifficulty);
  }
}

void Scene_Title::UpdateStagePage() {
  const int r = stageCursor.Update();
  if (r == 1) {
    PlaySoundEffect(g_soundTable.se[se::kOK], true, false);
    g_gameStatus.stage = static_cast<std::uint16_t>(stageCursor.cursor + 1);
    // Practice starts with 3 bombs.
    g_gameStatus.bombs = 3;
    RequestScene(kSceneStage);
  } else if (r == 2) {
    PlaySoundEffect(g_soundTable.se[se::kCancel], true, false);
    ChangePage(kPageCharacter);
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Scene_Title::SetCycleBrightness() const {
  // The colour cycles through the hues at 5 steps per frame.
  const int t = 5 * frameNumber;
  SetDrawBrightness(HueRed(t), HueGreen(t), HueBlue(t));
}

void Scene_Title::Draw() {
  const int frame = frameNumber;
  DrawImage(0, 0, g_imageTable[img::kTitleBackground], 0);

  for (int i = 0; i < 5; ++i) {
    // Letter i fades in over 30 frames from frame 10 + 12i, rising from 12 pixels below: letter 0
    // is full at frame 40 and letter 4 at frame 88. Once menuLive is set, every letter is full.
    const int a = menuLive ? 255 : std::clamp((frame - 12 * i - 10) * 255 / 30, 0, 255);
    SetBlendMode(2, a);
    DrawImage(50 + 64 * i, 100 + (255 - a) / 20, g_imageTable[img::kTitleLetterFirst + i], 0);
  }
  {
    // The subtitle fades in from frame 85 over 90 frames, sliding left from x 192 to 22.
    const int a = menuLive ? 255 : std::clamp((frame - 85) * 255 / 90, 0, 255);
    SetBlendMode(2, a);
    DrawImage(22 + 2 * (255 - a) / 3, 164, g_imageTable[img::kSubtitle], 0);
    SetBlendMode(0, 255);
  }

  if (!menuLive) {
    for (int i = 0; i < 6; ++i) {
      // Intro items fade in 10 frames apart from frame 180, at the main page's resting positions,
      // so the live menu takes over without a jump.
      SetBlendMode(1, std::clamp((frame - 180 - 10 * i) * 255 / 40, 0, 255));
      DrawImage(220 + 12 * i, 210 + 32 * i, g_imageTable[kMainItemImage[i]], 1);
    }
  } else {
    // During a slide the old page gets the growing offset and the new page the shrinking rest, so
    // one fades out as the other fades in.
    if (slide != 0) {
      DrawPage(previousPage, slide);
      DrawPage(page, kSlideEnd - slide);
    } else {
      DrawPage(page, 0);
    }
    SetBlendMode(0, 255);
    // The help line is drawn only when no slide runs.
    if (slide == 0) DrawHelpLine();
  }

  if (frame == 2) {
    const int font = g_fontTable[0];
    SetBlendMode(0, 255);
    DrawTextWithFont(146, 454, txt::HelpStory, PackColour(16, 16, 16), font, 0, 0);
    DrawTextWithFont(144, 452, txt::HelpStory, PackColour(255, 255, 255), font, 0, 0);
    SetBlendMode(2, 1);
    DrawTextWithFont(146, 454, txt::HelpStory, PackColour(16, 16, 16), font, 0, 0);
  }
  // Fade from black: 255 at frame 0, 126 at frame 43, none from frame 85.
  if (frame < 85) DrawScreenFade(std::clamp((85 - frame) * 3, 0, 255));
  // The exit fade darkens by 4 per pending frame.
  if (pendingSceneId != 0) DrawScreenFade(std::min(255, 4 * pendingFrames));
  SetBlendMode(0, 255);
}

void Scene_Title::DrawPage(int which, int s) {
  switch (which) {
    case kPageMain: DrawMainPage(s); break;
    case kPageDifficulty: DrawDifficultyPage(s); break;
    case kPageCharacter: DrawCharacterPage(s); break;
    case kPageStage: DrawStagePage(s); break;
    case kPageOptions: DrawOptionsPage(s); break;
    case kPageKeys: DrawKeyPage(s); break;
    default: break;
  }
}

void Scene_Title::DrawMainPage(int s) {
  for (int i = 0; i < 6; ++i) {
    // Items shift left 3 pixels per slide step, matching the alpha fade.
    const int x = 220 - 3 * s + 12 * i;
    const int y = 210 + 32 * i;
    if (i == mainCursor.cursor) {
      // The selection bar is drawn only while no slide runs, so it never moves with a page.
      if (slide == 0) {
        SetCycleBrightness();
        SetBlendMode(2, 127);
        DrawImageStretched(212 + 12 * i, y - 2, 356 + 12 * i, y + 32, g_imageTable[img::kSelectionBar], 0);
        SetDrawBrightness(255, 255, 255);
      }
      SetBlendMode(1, PageAlpha(s));
      DrawImage(x, y, g_imageTable[kMainItemImage[i] + 1], 1);
    } else {
      SetBlendMode(1, PageAlpha(s));
      DrawImage(x, y, g_imageTable[kMainItemImage[i]], 1);
    }
  }
}

void Scene_Title::DrawDifficultyPage(int s) {
  for (int d = 0; d < 5; ++d) {
    const int x = 250 - 3 * s + 12 * d;
    const int y = 210 + 36 * d;
    if (d == difficultyCursor.cursor) {
      if (slide == 0) {
        SetCycleBrightness();
        SetBlendMode(2, 127);
        DrawImageStretched(242 + 12 * d, y - 2, 354 + 12 * d, y + 32, g_imageTable[img::kSelectionBar], 0);
        SetDrawBrightness(255, 255, 255);
      }
      SetBlendMode(1, PageAlpha(s));
      DrawImage(x, y, g_imageTable[img::kDifficultySelectedFirst + d], 1);
    } else {
      SetBlendMode(1, PageAlpha(s));
      DrawImage(x, y, g_imageTable[img::kDifficultyFirst + d], 1);
    }
  }
}

void Scene_Title::DrawCharacterPage(int s) {
  for (int c = 0; c < 2; ++c) {
    if (c == characterCursor.cursor) {
      if (slide == 0) {
        SetCycleBrightness();
        SetBlendMode(2, 127);
        DrawRectangle(170 + 160 * c, 200, 310 + 160 * c, 340, PackColour(255, 255, 255), 1);
        SetDrawBrightness(255, 255, 255);
      }
      SetBlendMode(1, PageAlpha(s));
      DrawImage(48 + 288 * c, 376, g_imageTable[img::kCharacterLargeFirst + c], 1);
      DrawImage(32 + 384 * c, 344, g_imageTable[img::kCharacterSmallFirst + c], 1);
      DrawImage(180 + 160 * c, 210, g_imageTable[img::kPortraitFirst + 2 * c + 1], 1);
    } else {
      // The unselected character is dimmed; its portrait uses the even image, and the selected
      // character's uses the odd one.
      SetBlendMode(1, PageAlpha(s));
      SetDrawBrightness(96, 96, 96);
      DrawImage(48 + 288 * c, 376, g_imageTable[img::kCharacterLargeFirst + c], 1);
      DrawImage(32 + 384 * c, 344, g_imageTable[img::kCharacterSmallFirst + c], 1);
      SetDrawBrightness(255, 255, 255);
      DrawImage(180 + 160 * c, 210, g_imageTable[img::kPortraitFirst + 2 * c], 1);
    }
  }
}

void Scene_Title::DrawStagePage(int s) {
  // Clamped so the practice table is always indexed in range.
  const int character = std::clamp<int>(g_gameStatus.character, 0, ScoreData::kCharacters - 1);
  const int difficulty = std::clamp<int>(g_gameStatus.difficulty, 0, ScoreData::kDifficulties - 1);
  for (int k = 0; k < ScoreData::kStages; ++k) {
    // Disabled stages leave their row empty; the rows below keep their places.
    if (stageCursor.enabled[k] == 0) continue;
    const int y = 210 + 40 * k;
    SetBlendMode(1, PageAlpha(s));
    if (k != stageCursor.cursor) SetDrawBrightness(117, 117, 117);
    DrawAlphabet("stage", 170, y, &g_imageTable.handles[img::kGlyphFirst]);
    DrawNumber(&g_imageTable.handles[img::kDigitFirst], false, k + 1, 1, 266, y, 16, 1.0f, 0, false);
    // The stored practice score for this character, difficulty and stage.
    const ScoreEntry& record = g_scoreData.practice[character][difficulty][k];
    // The high part with 2 digits at 330, the low part's 8 digits at 362.
    DrawNumberCentered(&g_imageTable.handles[img::kDigitFirst], record.scoreLow, record.scoreHigh, 330, y,
                       16, false);
    SetDrawBrightness(255, 255, 255);
  }
}

void Scene_Title::DrawHelpLine() {
  const HelpLine* line = nullptr;
  // Only the main, difficulty and character pages have a help line; a main cursor outside the six
  // items shows none.
  if (page == kPageMain && mainCursor.cursor >= 0 && mainCursor.cursor < 6)
    line = &kMainHelp[mainCursor.cursor];
  else if (page == kPageDifficulty)
    line = &kDifficultyHelp;
  else if (page == kPageCharacter)
    line = &kCharacterHelp;
  if (line == nullptr) return;
  menu_draw::ShadowText(line->x, 440, line->text, PackColour(255, 255, 255), PackColour(16, 16, 16), g_fontTable[0]);
}
