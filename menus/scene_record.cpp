/*
 * Shows the player's records on a menu page and three record pages: score rankings, practice
 * scores, and spell card captures. Update handles input only for the current page, and either
 * pageDelay or changeDelay, while counting down, blocks all input. Page changes set previousPage
 * so that Draw can slide the old page out while the new one slides in. A change of character,
 * difficulty or card fades the table back in. Leaving from the menu queues the title scene, and
 * Update returns it once pendingFrames passes kExitFrames.
 */
#include "menus/scene_record.h"

#include <algorithm>
#include <cstring>

#include "frame/config.h"
#include "frame/draw_helpers.h"
#include "frame/geometry.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "menus/menu_draw.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

constexpr const char* kMenuItems[4] = {txt::RecordArcade, txt::RecordPractice, txt::RecordSpellCards,
                                        txt::RecordBack};
constexpr const char* kDifficultyKana[5] = {txt::DifficultyEasy, txt::DifficultySimple, txt::DifficultyNormal,
                                            txt::DifficultyHard, txt::DifficultyLunatic};
constexpr const char* kDifficultyEnglish[5] = {"Easy", "Simple", "Normal", "Hard", "Lunatic"};
constexpr const char* kCharacterNames[2] = {txt::CharacterDrenic, txt::CharacterOrimar};

// Rows are indexed by page number in DrawHelpLines, in the order menu, scores, practice, spells.
constexpr const char* kHelpLines[4][2] = {
    {txt::RecordHelpChoose, txt::RecordHelpQuit},
    {txt::RecordHelpScores, txt::RecordHelpBack},
    {txt::RecordHelpScores, txt::RecordHelpBack},
    {txt::RecordHelpSpells, txt::RecordHelpBack},
};

// Grey-white gradient text of the pages (20-pixel font).
void PageText(const char* text, int x, int y, int height, int bands, unsigned edge) {
  DrawGradientString(text, g_fontTable[0], x, y, height, kScreenWidth, kScreenHeight, edge, 255, 255, 255, 191, 191, 191, bands);
}

}  // namespace

// Returns 2 if any character has captured the card at this difficulty, 1 if only attempts exist,
// and 0 otherwise or for an out-of-range card or difficulty.
int SpellCardStatus(const SpellData& data, int card, int difficulty) {
  if (card < 0 || card >= SpellData::kCards || difficulty < 0 || difficulty >= SpellData::kDifficulties) return 0;
  int status = 0;
  for (int c = 0; c < SpellData::kCharacters; ++c) {
    const int i = SpellData::CounterIndex(card, c, difficulty);
    // Returns at the first capture without checking the remaining characters.
    if (data.captures[i] > 0) return 2;
    if (data.attempts[i] > 0) status = 1;
  }
  return status;
}

// Name codes outside the glyph table draw as the blank glyph.
int NameGlyphCode(std::uint32_t code) {
  return code < static_cast<std::uint32_t>(kGlyphCount) ? static_cast<int>(code) : kGlyphBlank;
}

Scene_Record::Scene_Record() {
  menuCursor.Setup(4, true, 0);
  characterCursor.Setup(2, false, 1);
  difficultyCursor.Setup(5, true, 0);
  cardIndex = 0;
  pageDelay = 0;
  changeDelay = 0;
  page = kPageMenu;
  // kPageLeaving as the previous page makes DrawPage draw nothing for it.
  previousPage = kPageLeaving;
  frameNumber = 0;
}

int Scene_Record::Update() {
  int result = 0;
  // Worked out before the delay checks, but returned only on frames that reach the page dispatch.
  if (pendingSceneId != 0 && pendingFrames > kExitFrames) result = pendingSceneId;
  if (pageDelay > 0) {
    --pageDelay;
    return 0;
  }
  if (changeDelay > 0) {
    --changeDelay;
    return 0;
  }
  switch (page) {
    case kPageMenu: UpdateMenu(); break;
    case kPageScores:
    case kPagePractice: UpdateTable(); break;
    case kPageSpells: UpdateSpells(); break;
    default: break;
  }
  return result;
}

void Scene_Record::UpdateMenu() {
  const int r = menuCursor.Update();
  const int item = menuCursor.cursor;
  // Result 1 on one of the first three items opens page item + 1. Result 1 on Back, or result 2,
  // returns to the title.
  if (r == 1 && item <= 2) {
    PlaySoundEffect(g_soundTable.se[se::kOK], true, false);
    pageDelay = kPageSlideFrames;
    previousPage = kPageMenu;
    page = item + 1;
    if (item <= 1) characterCursor.cursor = 0;
    // Each page opens on difficulty index 2, Normal.
    difficultyCursor.cursor = 2;
    if (item == 2) cardIndex = 0;
  } else if (r == 1 || r == 2) {
    PlaySoundEffect(g_soundTable.se[se::kCancel], true, false);
    pendingSceneId = kSceneTitle;
    pendingFrames = 0;
    previousPage = kPageMenu;
    page = kPageLeaving;
  }
}

// The difficulty cursor's result is ignored, so only the character cursor's result 2 returns to
// the menu.
void Scene_Record::UpdateTable() {
  const int difficulty = difficultyCursor.cursor;
  difficultyCursor.Update();
  // A change fades the table back in, and the delay also blocks input until it runs out.
  if (difficultyCursor.cursor != difficulty) changeDelay = kChangeFadeFrames;

  const int character = characterCursor.cursor;
  const int r = characterCursor.Update();
  if (r == 2) {
    pageDelay = kPageSlideFrames;
    previousPage = page;
    page = kPageMenu;
  } else if (characterCursor.cursor != character) {
    changeDelay = kChangeFadeFrames;
  }
}

// Moving the difficulty cursor up or down steps through the cards, held within 0..kLastCard.
void Scene_Record::UpdateSpells() {
  const int before = difficultyCursor.cursor;
  const int r = difficultyCursor.Update();
  if (r == 2) {
    pageDelay = kPageSlideFrames;
    previousPage = kPageSpells;
    page = kPageMenu;
  } else if (difficultyCursor.cursor > before && cardIndex < kLastCard) {
    ++cardIndex;
    changeDelay = kChangeFadeFrames;
  } else if (difficultyCursor.cursor < before && cardIndex >= 1) {
    --cardIndex;
    changeDelay = kChangeFadeFrames;
  }
  cardIndex = std::clamp(cardIndex, 0, kLastCard);
  // The cursor only tells up from down; back in the middle for the next press.
  difficultyCursor.cursor = 2;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Scene_Record::Draw() {
  DrawImage(0, 0, g_imageTable[img::kRecordBackground], 0);
  // While sliding, the new page comes in from the left as its alpha rises by 8 per frame, and the
  // old page goes out further left as its alpha falls. At d = 5 the new page is at -100 with alpha
  // 215, and the old one is at -300 with alpha 40.
  const int d = pageDelay;
  if (d == 0) {
    DrawPage(page, 0);
  } else {
    SetBlendMode(1, std::clamp(255 - 8 * d, 0, 255));
    DrawPage(page, -20 * d);
    SetBlendMode(1, std::clamp(8 * d, 0, 255));
    DrawPage(previousPage, 20 * d - 400);
  }
  // Fades in from black over the first 30 frames; by frame 29 the alpha is 23.
  if (frameNumber < 30) DrawScreenFade(std::clamp(255 - 8 * frameNumber, 0, 255), true);
  // Fully covers the screen from pendingFrames 29.
  if (pendingSceneId != 0) DrawScreenFade(std::min(255, 9 * pendingFrames));
}

void Scene_Record::DrawPage(int which, int shift) {
  if (which < kPageMenu || which >= kPageLeaving) return;
  // The table fades in after each change of character, difficulty or card.
  if (which != kPageMenu && changeDelay > 0) SetBlendMode(1, std::clamp(255 - 25 * changeDelay, 0, 255));
  switch (which) {
    case kPageMenu: DrawMenuPage(shift); break;
    case kPageScores:
    case kPagePractice: DrawTablePage(which, shift); break;
    case kPageSpells: DrawSpellPage(shift); break;
    default: break;
  }
  DrawHelpLines(which);
  SetBlendMode(0, 255);
}

void Scene_Record::DrawMenuPage(int x) {
  for (int i = 0; i < 4; ++i) {
    if (i == menuCursor.cursor)
      PageText(kMenuItems[i], 100 + x, 100 + 20 * i, 18, 3, 0);
    else
      DrawTextWithFont(100 + x, 100 + 20 * i, kMenuItems[i], PackColour(96, 96, 96), g_fontTable[0], 0, 0);
  }
}

void Scene_Record::DrawTablePage(int which, int x) {
  // Cursor values are clamped so they can't index the score arrays out of range.
  const int difficulty = std::clamp(difficultyCursor.cursor, 0, ScoreData::kDifficulties - 1);
  const int character = std::clamp(characterCursor.cursor, 0, ScoreData::kCharacters - 1);
  PageText(txt::DifficultyLabel, 200 + x, 40, 18, 3, 0);
  PageText(kDifficultyKana[difficulty], 350 + x, 40, 18, 3, 0);
  PageText(txt::CharacterLabel, 200 + x, 60, 18, 3, 0);
  PageText(kCharacterNames[character], 350 + x, 60, 18, 3, 0);

  const std::int32_t* digits = &g_imageTable.handles[img::kDigitFirst];
  const std::int32_t* glyphs = &g_imageTable.handles[img::kGlyphFirst];
  const bool scores = which == kPageScores;
  // The scores page lists ranking places and the practice page lists stages, 20 pixels per row.
  const int rows = scores ? ScoreData::kPlaces : ScoreData::kStages;
  for (int k = 0; k < rows; ++k) {
    const ScoreEntry& entry =
        scores ? g_scoreData.ranking[character][difficulty][k] : g_scoreData.practice[character][difficulty][k];
    const int y = 100 + 20 * k;
    // Rank number, 2 digits, counting from 1.
    DrawNumber(digits, false, k + 1, 2, 150 + x, y, 16, 1.0f, 0, false);
    // Eight name glyphs, 16 pixels apart.
    for (int j = 0; j < 8; ++j) DrawImage(198 + x + 16 * j, y, glyphs[NameGlyphCode(entry.name[j])], 1);
    // The high part's 2 digits at 342, the low part's 8 digits at 374.
    DrawNumberCentered(digits, entry.scoreLow, entry.scoreHigh, 342 + x, y, 16, false);
  }
}

void Scene_Record::DrawSpellPage(int x) {
  const std::int32_t* small = &g_imageTable.handles[img::kSmallDigitFirst];
  const unsigned edge = PackColour(16, 16, 16);
  const int card = std::clamp(cardIndex, 0, kLastCard);
  // One 50-pixel row per difficulty, with each character's capture and attempt counts 22 pixels
  // under the name, 220 pixels apart.
  for (int j = 0; j < SpellData::kDifficulties; ++j) {
    const int y = 80 + 50 * j;
    PageText(kDifficultyEnglish[j], 80 + x, y, 20, 4, edge);
    const int status = SpellCardStatus(g_spellData, card, j);
    if (status >= 1) {
      for (int c = 0; c < SpellData::kCharacters; ++c) {
        const int i = SpellData::CounterIndex(card, c, j);
        const int cx = 140 + x + 220 * c;
        const int cy = y + 22;
        DrawImage(cx - 20, cy, g_imageTable[img::kCharacterIconFirst + c], 1);
        DrawImage(cx, cy, g_imageTable[img::kCaptureLabel], 1);
        DrawNumber(small, false, SpellData::Shown(g_spellData.captures[i]), 3, cx + 30, cy, 10, 1.0f, 0,
                   false);
        DrawImage(cx + 60, cy, g_imageTable[img::kAttemptLabel], 1);
        DrawNumber(small, false, SpellData::Shown(g_spellData.attempts[i]), 3, cx + 90, cy, 10, 1.0f, 0,
                   false);
      }
    }
    const char* name = g_spellData.names[SpellData::NameSlot(card, j)];
    // An untried card shows the unknown text, an attempted one its name in the grey-white
    // gradient, and a captured one its name in a yellow gradient.
    if (status == 0)
      PageText(txt::UnknownSpellCard, 200 + x, y, 20, 4, edge);
    else if (status == 1)
      PageText(name, 200 + x, y, 20, 4, edge);
    else
      DrawGradientString(name, g_fontTable[0], 200 + x, y, 20, kScreenWidth, kScreenHeight, edge, 255, 255, 191, 191, 191, 63, 4);
  }
}

void Scene_Record::DrawHelpLines(int which) {
  const int font = g_fontTable[2];
  const int ys[2] = {430, 450};
  for (int line = 0; line < 2; ++line) {
    const char* text = kHelpLines[which][line];
    const int width = MeasureTextWidth(text, static_cast<int>(std::strlen(text)), font, 0);
    // Centred across the screen, with the first line at y 430 and the second at y 450.
    menu_draw::ShadowText((kScreenWidth - width) / 2, ys[line], text, PackColour(255, 255, 255), PackColour(32, 32, 32), font);
  }
}
