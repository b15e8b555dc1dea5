/*
 * Shows the outcome of a story game and, when the score takes a place, takes a name for it.
 * Initialize ranks the score with FindScoreRank and starts in name entry if it places. Update
 * takes no input during the kFadeFrames fade-in, and a finished name entry turns to the showing
 * state. Button 1 then requests the replay scene, which is returned after kFadeFrames more frames.
 * Finalize inserts the entry built by MakeEntry at its rank and saves the score file.
 */
#include "menus/scene_result.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/draw_helpers.h"
#include "frame/file_helpers.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "menus/menu_draw.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

// Indexed by difficulty; Draw clamps the index to 4.
constexpr const char* kDifficultyNames[5] = {"Easy", "Simple", "Normal", "Hard", "Lunatic"};

void ResultText(int x, int y, const char* text) {
  menu_draw::ShadowText(x, y, text, PackColour(255, 255, 255), PackColour(32, 32, 32), g_fontTable[2]);
}

// A value of the table, its right edge at x 320.
void ResultValue(int y, const char* text) {
  // Right-aligned: text 60 pixels wide is drawn from x 260.
  const int width = MeasureTextWidth(text, static_cast<int>(std::strlen(text)), g_fontTable[2], 0);
  ResultText(320 - width, y, text);
}

}  // namespace

int FindScoreRank(const ScoreData& data, int character, int difficulty, std::int32_t high, std::int32_t low) {
  if (character < 0 || character >= ScoreData::kCharacters || difficulty < 0 || difficulty >= ScoreData::kDifficulties)
    return -1;
  // Expects the table ordered best first. High parts compare first and low parts only break their
  // ties. An equal score beats nothing, so it lands below the entry it ties.
  for (int i = 0; i < ScoreData::kPlaces; ++i) {
    const ScoreEntry& entry = data.ranking[character][difficulty][i];
    if (high > entry.scoreHigh || (high == entry.scoreHigh && low > entry.scoreLow)) return i + 1;
  }
  return -1;
}

std::string ResultScoreText(std::int32_t high, std::int32_t low) {
  char text[32];
  // Both forms are ten characters wide: high 0 with low 2345 gives six spaces then 2345, and high
  // 1 with low 2345 gives " 100002345".
  if (high < 1)
    std::snprintf(text, sizeof text, "  %8d", low);
  else
    std::snprintf(text, sizeof text, "%2d%08d", high, low);
  return text;
}

std::string ResultStageText(int stage) {
  // Stage 4 and above means the whole game was cleared.
  if (stage >= 4) return "All Clear";
  char text[16];
  std::snprintf(text, sizeof text, "%1d", stage);
  return text;
}

Scene_Result::Scene_Result() {
  state = kStateShowing;
  rank = 0;
  nameEntry = NameEntry{};
  frameNumber = 0;
}

bool Scene_Result::Initialize(bool skip) {
  Scene_Base::Initialize(skip);
  pendingSceneId = 0;
  pendingFrames = 0;
  rank = FindScoreRank(g_scoreData, g_gameStatus.character, g_gameStatus.difficulty, g_gameStatus.scoreHigh,
                       g_gameStatus.scoreLow);
  // A rank of -1 means no place, so only the result is shown.
  state = rank == -1 ? kStateShowing : kStateNameEntry;
  return true;
}

ScoreEntry Scene_Result::MakeEntry() const {
  ScoreEntry entry;
  entry.date = static_cast<std::uint32_t>(GetDateNumber());
  // Clamped so a bad count never reads past the glyphs; the unused places get the blank.
  const int count = std::clamp(nameEntry.count, 0, NameEntry::kMaxGlyphs);
  for (int i = 0; i < NameEntry::kMaxGlyphs; ++i)
    entry.name[i] = i < count ? static_cast<std::uint32_t>(nameEntry.glyphs[i]) : kGlyphBlank;
  entry.scoreLow = g_gameStatus.scoreLow;
  entry.scoreHigh = g_gameStatus.scoreHigh;
  entry.stage = g_gameStatus.stage;
  return entry;
}

bool Scene_Result::Finalize() {
  // FindScoreRank never gives 0, so this skips only the unranked -1.
  if (rank < 1) return true;
  g_scoreData.Insert(MakeEntry(), g_gameStatus.character, g_gameStatus.difficulty, rank);
  // The entry stays in the table for this run even when the file can't take it.
  if (!g_scoreData.Save()) WriteLogText(txt::LogResultSaveFailed);
  return true;
}

int Scene_Result::Update() {
  // Input is ignored during the fade-in and once an exit is pending.
  if (pendingSceneId == 0 && frameNumber >= kFadeFrames) {
    if (state == kStateShowing) {
      if ((g_padInput.pressed & static_cast<std::uint32_t>(g_config.button1)) != 0) {
        PlaySoundEffect(g_soundTable.se[se::kOK], true, false);
        pendingSceneId = kSceneReplay;
        pendingFrames = 0;
      }
    } else if (state == kStateNameEntry) {
      // A finished name entry shows the result; leaving still needs button 1.
      if (nameEntry.Update() == 1) state = kStateShowing;
    }
  }
  if (pendingSceneId != 0) return pendingFrames >= kFadeFrames ? pendingSceneId : 0;
  return 0;
}

void Scene_Result::Draw() {
  DrawImage(0, 0, g_imageTable[img::kResultBackground], 0);
  ResultText(170, 40, "Result");
  // The notice picture and its position depend on the character.
  if (g_gameStatus.character == 0)
    DrawImage(120, 120, g_imageTable[img::kNoticePictureFirst], 1);
  else
    DrawImage(200, 120, g_imageTable[img::kNoticePictureFirst + 2], 1);

  const std::string stage = ResultStageText(g_gameStatus.stage);
  const std::string score = ResultScoreText(g_gameStatus.scoreHigh, g_gameStatus.scoreLow);
  const struct {
    const char* label;
    const char* value;
  } rows[5] = {
      {"PlayMode", "Arcade"},
      {"Character", g_gameStatus.character == 0 ? "Kestra" : "Sabel"},
      {"Level", kDifficultyNames[std::min<int>(g_gameStatus.difficulty, 4)]},
      {"Stage", stage.c_str()},
      {"Score", score.c_str()},
  };
  for (int i = 0; i < 5; ++i) {
    ResultText(100, 100 + 20 * i, rows[i].label);
    ResultValue(100 + 20 * i, rows[i].value);
  }

  const std::int32_t* glyphs = &g_imageTable.handles[img::kGlyphFirst];
  // The rank picture is drawn only for places that have one.
  if (rank >= 1 && rank <= img::kRankCount) DrawImage(100, 240, g_imageTable[img::kRankFirst + rank - 1], 1);
  if (state == kStateShowing) {
    const int count = std::clamp(nameEntry.count, 0, NameEntry::kMaxGlyphs);
    for (int k = 0; k < count; ++k) {
      // Glyph codes are clamped into the glyph table.
      const int code = std::clamp(nameEntry.glyphs[k], 0, kGlyphCount - 1);
      DrawImage(150 + 16 * k, 240, glyphs[code], 1);
    }
  } else if (state == kStateNameEntry) {
    nameEntry.Draw(150, 240, glyphs, frameNumber, true);
  }
  // Blinks: shown for 40 frames, then hidden for 40.
  if ((frameNumber / 40) % 2 == 0)
    ResultText(120, 280, state == kStateNameEntry ? "Enter Your Name" : "Push Enter Key");

  // Fade-in: frame 60 of 120 gives 255 - 127 = 128.
  if (frameNumber < kFadeFrames) DrawScreenFade(std::clamp(255 - frameNumber * 255 / kFadeFrames, 0, 255));
  // The exit fade reaches 255 at kFadeFrames, the frame on which Update hands over.
  if (pendingSceneId != 0 && pendingFrames > 0) DrawScreenFade(std::min(255, pendingFrames * 255 / kFadeFrames));
}
