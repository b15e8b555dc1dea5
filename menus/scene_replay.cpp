/*
 * Runs the replay scene in one of two modes that Initialize picks from the play mode. List mode
 * lets the player pick a stored replay to play back. Save mode asks whether to save, then takes a
 * slot and a name and writes the finished game. ReadSlots fills entries from the slot files before
 * either mode starts. Update is a state machine over the k* states, and each state change resets
 * stateFrames, which Draw uses to ramp the dim overlay. After RequestScene no state runs and the
 * screen darkens; Update returns the requested id only once pendingFrames reaches kExitFrames.
 */
#include "menus/scene_replay.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/draw_helpers.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/safe_file.h"
#include "frame/sound_table.h"
#include "menus/menu_draw.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

// Slot k's row is drawn at y kRowsY + kRowStep * k, so slot 0 is at 100 and slot 3 at 160.
constexpr int kRowsY = 100;
constexpr int kRowStep = 20;
// The overlay gains this much alpha per frame in a state, capped at kOverlayAlpha: 6 * 21 = 126,
// and the next 132 is capped, so it is full from the 22nd frame.
constexpr int kQuestionAlphaStep = 6;
constexpr int kOverlayAlpha = 127;
// Brightness of the rows and answers that are not selected.
constexpr int kDimmed = 96;

void PlayDecide() { PlaySoundEffect(g_soundTable.se[se::kOK], true, false); }
void PlayCancel() { PlaySoundEffect(g_soundTable.se[se::kCancel], true, false); }

// Grey-white gradient text of the questions (20-pixel font, 18 pixels high).
void QuestionText(const char* text, int x, int y) {
  DrawGradientString(text, g_fontTable[0], x, y, 18, kScreenWidth, kScreenHeight, 0, 255, 255, 255, 191, 191,
                     191, 3);
}

}  // namespace

Scene_Replay::Scene_Replay() {
  yesNoCursor.Setup(2, false, 0);
  listCursor.Setup(kReplaySlots, true, 0);
  stageCursor.Setup(3, true, 0);
  frameNumber = 0;
}

bool Scene_Replay::Initialize(bool frameSkip) {
  WriteLogText(txt::ReplaySceneEntered);
  Scene_Base::Initialize(frameSkip);
  stateFrames = 0;
  // The title sets play mode none for its replay item, which gives list mode; a finished story or
  // practice game arrives here in save mode.
  listMode = g_gameStatus.playMode == kPlayNone ? 1 : 0;
  // Both modes need the headers: list mode to enable the valid slots, and save mode to draw the
  // rows and to know which slots already hold something.
  ReadSlots();

  if (!listMode) {
    // Clears any name typed in an earlier visit.
    nameEntry = NameEntry{};
    if (g_gameStatus.unsavable) {
      state = kError;
    } else if (!GatherStageData()) {
      state = kError;
    } else if (g_gameStatus.playMode == kPlayStory) {
      state = kSaveQuestion;
      yesNoCursor.cursor = 0;
    } else {
      state = kSlotList;
      yesNoCursor.cursor = 1;
      // Practice puts the final score in entries 0 and 3 of the score arrays; the rest of record
      // keeps what GatherStageData left.
      record.date = static_cast<std::uint32_t>(GetDateNumber());
      record.mode = kPlayPractice;
      record.difficulty = g_gameStatus.difficulty;
      record.character = g_gameStatus.character;
      record.stage = g_gameStatus.stage;
      record.scoreLow[0] = record.scoreLow[3] = static_cast<std::uint32_t>(g_gameStatus.scoreLow);
      record.scoreHigh[0] = record.scoreHigh[3] = static_cast<std::uint32_t>(g_gameStatus.scoreHigh);
      record.status = kReplayValid;
    }
  } else {
    state = kSlotList;
    bool any = false;
    // Walks from the last slot down, so the cursor ends on the lowest valid slot; only valid slots
    // are enabled.
    for (int k = kReplaySlots - 1; k >= 0; --k) {
      const bool valid = entries[k].status == kReplayValid;
      listCursor.enabled[k] = valid ? 1 : 0;
      if (valid) {
        listCursor.cursor = k;
        any = true;
      }
    }
    if (!any) {
      WriteLogText(txt::ReplayNoneFound);
      state = kNoReplays;
    }
    // A nonzero replaySlot (one-based) puts the cursor back on that slot, so 3 gives cursor 2;
    // values out of range are clamped to the first or last slot.
    if (g_gameStatus.replaySlot != 0)
      listCursor.cursor = std::clamp(static_cast<int>(g_gameStatus.replaySlot) - 1, 0, kReplaySlots - 1);
  }
  // Nothing has been saved yet in this visit; the slot list's cancel reads this flag.
  saved = 0;
  WriteLogText(txt::ReplaySceneReady);
  return true;
}

void Scene_Replay::ReadSlots() {
  std::string folder;
  // When the full path can't be built, the relative folder name is used.
  if (!MakeFullPath(&folder, "rpy")) folder = "rpy";  // the same folder, named from here
  // A missing folder is created, and every entry keeps its default.
  if (!PathIsDirectoryA(folder.c_str())) {
    // A new folder holds no replays.
    CreateDirectoryA("rpy", nullptr);
    return;
  }
  for (int n = 1; n <= kReplaySlots; ++n) {
    ReadFailure failure;
    std::FILE* file = OpenToRead(ReplayFilePath(n), &failure);
    // An unreadable file marks the slot invalid and flagged, so a save there goes through the
    // overwrite question.
    if (failure.unreadable) {
      unreadable[n - 1] = 1;
      entries[n - 1].status = kReplayInvalid;
    }
    // A file that can't be read now is only flagged and logged, and its slot draws as empty.
    if (failure.notNow != 0) {
      notReadNow[n - 1] = 1;
      LogCantReadNow(ReplayFilePath(n), failure.notNow, txt::LogSlotShownEmpty);
    }
    if (file == nullptr) continue;
    ReadReplayHeader(file, &entries[n - 1]);
    std::fclose(file);
  }
}

bool Scene_Replay::Finalize() {
  // Only save mode removes the temporary stage start records and logs, indices 0 to 3, when the
  // scene is left; list mode leaves them.
  if (!listMode) {
    for (int n = 0; n <= 3; ++n) {
      DeleteFileA(StageStartRecordPath(n).c_str());
      DeleteFileA(StageLogPath(n).c_str());
    }
  }
  WriteLogText(txt::ReplaySceneLeft);
  return true;
}

void Scene_Replay::RequestScene(int id) {
  // Restarts the exit count, so the fade and the hand-over both begin from zero.
  pendingSceneId = id;
  pendingFrames = 0;
}

int Scene_Replay::Update() {
  if (pendingSceneId != 0) return pendingFrames >= kExitFrames ? pendingSceneId : 0;
  // Kept so that stateFrames restarts at 0 on the frame the state changes.
  const int before = state;
  switch (state) {
    case kSaveQuestion: {
      const int r = yesNoCursor.Update();
      // Yes goes on to the slot list, with the yes/no cursor set to no for the next question; no
      // or cancel leaves for the title without saving.
      if (r == 1 && yesNoCursor.cursor == 0) {
        PlayDecide();
        yesNoCursor.cursor = 1;
        state = kSlotList;
      } else if (r != 0) {
        PlayCancel();
        RequestScene(kSceneTitle);
      }
      break;
    }
    case kSlotList:
      UpdateSlotList();
      break;
    case kNameEntry: {
      const int r = nameEntry.Update();
      if (r == 1) {
        // saved is set whatever SaveReplay returns, so a later cancel leaves instead of asking
        // again.
        SaveReplay(listCursor.cursor);
        saved = 1;
        PlayDecide();
        state = kSlotList;
      } else if (r == 2) {
        PlayCancel();
        state = kSlotList;
      }
      break;
    }
    case kOverwriteQuestion: {
      const int r = yesNoCursor.Update();
      // Yes goes on to name entry; no or cancel returns to the list.
      if (r == 1 && yesNoCursor.cursor == 0) {
        PlayDecide();
        state = kNameEntry;
      } else if (r != 0) {
        PlayCancel();
        state = kSlotList;
      }
      break;
    }
    case kStageChoice: {
      const int r = stageCursor.Update();
      if (r == 1) {
        // The chosen stage and the one-based slot go into the game status, where the stage scene
        // plays them back.
        g_gameStatus.playMode = kPlayReplay;
        g_gameStatus.stage = static_cast<std::uint16_t>(stageCursor.cursor + 1);
        g_gameStatus.replaySlot = static_cast<std::uint16_t>(listCursor.cursor + 1);
        RequestScene(kSceneStage);
      } else if (r == 2) {
        PlayCancel();
        state = kSlotList;
      }
      break;
    }
    default:  // no replays, error
      // In the no-replays and error states, any answer from the yes/no cursor leaves for the
      // title.
      if (yesNoCursor.Update() != 0) {
        PlayCancel();
        RequestScene(kSceneTitle);
      }
      break;
  }
  stateFrames = state == before ? stateFrames + 1 : 0;
  return 0;
}

void Scene_Replay::UpdateSlotList() {
  const int r = listCursor.Update();
  const int slot = listCursor.cursor;
  const ReplayInfo& entry = entries[slot];
  if (listMode) {
    // Only a replay that passed its checks is played back.
    if (r == 1 && entry.status == kReplayValid) {
      // A practice replay starts at once; a story replay first asks which of its stages to play.
      if (entry.mode == kPlayPractice) {
        g_gameStatus.playMode = kPlayReplay;
        g_gameStatus.replaySlot = static_cast<std::uint16_t>(slot + 1);
        RequestScene(kSceneStage);
      } else {
        PlayDecide();
        stageCursor.cursor = 0;
        // Only the stages the replay reached are enabled, so a replay with stage 2 enables rows 0
        // and 1.
        for (int k = 0; k < 3; ++k) stageCursor.enabled[k] = k < entry.stage ? 1 : 0;
        state = kStageChoice;
      }
    } else if (r == 2) {
      // Cancel in list mode goes straight back to the title, with no sound.
      RequestScene(kSceneTitle);
    }
    return;
  }
  if (r == 1) {
    PlayDecide();
    yesNoCursor.cursor = 1;
    // A valid or unreadable slot asks before it is overwritten, with the cursor on no; an empty
    // slot goes straight to name entry.
    state = entry.status == kReplayValid || unreadable[slot] ? kOverwriteQuestion : kNameEntry;
  } else if (r == 2) {
    PlayCancel();
    // After a save, cancel leaves; before any save, it returns to the save question with no
    // selected.
    if (saved) {
      RequestScene(kSceneTitle);
    } else {
      yesNoCursor.cursor = 1;
      state = kSaveQuestion;
    }
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Scene_Replay::Draw() {
  DrawImage(0, 0, g_imageTable[img::kRecordBackground], 0);
  // The empty list shows only its message, with no heading.
  if (state != kNoReplays) {
    const char* heading = listMode ? txt::ReplayHeadingList : txt::ReplayHeadingSave;
    const int font = g_fontTable[0];
    const int width = MeasureTextWidth(heading, static_cast<int>(std::strlen(heading)), font, 0);
    menu_draw::ShadowText((kScreenWidth - width) / 2, 20, heading, PackColour(255, 255, 255),
                          PackColour(32, 32, 32), font);
  }
  // Ramps 0, 6, 12 and so on up to 127 over the state's first 22 frames.
  const int questionAlpha = std::min(kOverlayAlpha, kQuestionAlphaStep * stateFrames);
  switch (state) {
    case kSaveQuestion:
      DrawQuestion(txt::ReplaySaveQuestion);
      break;
    case kSlotList:
      DrawRows(true);
      // On a return to the list, the overlay fades the other way: 127 at frame 0, 67 at frame 10,
      // and gone from frame 22.
      DrawScreenFade(std::clamp(kOverlayAlpha - kQuestionAlphaStep * stateFrames, 0, kOverlayAlpha));
      break;
    case kNameEntry:
      DrawRows(false);
      DrawScreenFade(questionAlpha);
      // The record being saved is drawn at y 250, with the name entry drawn on the same row.
      DrawReplayEntry(record, 250, false);
      nameEntry.Draw(212, 250, &g_imageTable.handles[img::kGlyphFirst], frameNumber, true);
      break;
    case kOverwriteQuestion:
      DrawQuestion(txt::ReplayOverwriteQuestion);
      break;
    case kStageChoice:
      DrawRows(false);
      DrawScreenFade(questionAlpha);
      DrawStageChoice();
      break;
    case kNoReplays:
      DrawTextWithFont(200, 200, txt::ReplayNoData, PackColour(255, 255, 255), g_fontTable[0],
                       PackColour(16, 16, 16), 0);
      break;
    case kError:
      DrawTextWithFont(160, 200, txt::ReplayError, PackColour(255, 255, 255), g_fontTable[0],
                       PackColour(16, 16, 16), 0);
      break;
    default:
      break;
  }
  // Fades in from black over the first 30 frames: 255 at frame 0, down to 23 at frame 29.
  if (frameNumber < 30) DrawScreenFade(255 - 8 * frameNumber);
  // The exit fade darkens by 4 per pending frame and reaches 244 on the 61st frame, when Update
  // hands over.
  if (pendingSceneId != 0 && pendingFrames > 0) DrawScreenFade(std::min(255, 4 * pendingFrames));
}

void Scene_Replay::DrawRows(bool dimOthers) const {
  for (int k = 0; k < kReplaySlots; ++k) {
    // Every row except the cursor's is dimmed when asked; brightness is restored after each row so
    // later draws are unaffected.
    const bool dim = dimOthers && k != listCursor.cursor;
    if (dim) SetDrawBrightness(kDimmed, kDimmed, kDimmed);
    DrawReplayEntry(entries[k], kRowsY + kRowStep * k, true);
    if (dim) SetDrawBrightness(255, 255, 255);
  }
}

void Scene_Replay::DrawQuestion(const char* text) const {
  DrawRows(false);
  // The overlay rises with stateFrames over undimmed rows, and the unselected answer is dimmed.
  DrawScreenFade(std::min(kOverlayAlpha, kQuestionAlphaStep * stateFrames));
  QuestionText(text, 200, 200);
  const char* answers[2] = {txt::ReplayYes, txt::ReplayNo};
  for (int i = 0; i < 2; ++i) {
    const bool dim = i != yesNoCursor.cursor;
    if (dim) SetDrawBrightness(kDimmed, kDimmed, kDimmed);
    QuestionText(answers[i], 200 + 100 * i, 300);
    if (dim) SetDrawBrightness(255, 255, 255);
  }
}

void Scene_Replay::DrawStageChoice() const {
  const ReplayInfo& entry = entries[listCursor.cursor];
  const std::int32_t* digits = &g_imageTable.handles[img::kDigitFirst];
  const std::int32_t* glyphs = &g_imageTable.handles[img::kGlyphFirst];
  // Clamped to three stages, so a damaged header never reads beyond the three score entries.
  const int stages = std::clamp(static_cast<int>(entry.stage), 0, 3);
  for (int k = 0; k < stages; ++k) {
    const int y = 188 + 40 * k;
    if (k != stageCursor.cursor) SetDrawBrightness(127, 127, 127);
    DrawAlphabet("stage", 188, y, glyphs);
    DrawNumber(digits, false, k + 1, 1, 284, y, 16, 1.0f, 0, false);
    SetDrawBrightness(255, 255, 255);
    // The file's score words are signed.
    const auto low = static_cast<std::int32_t>(entry.scoreLow[k]);
    const auto high = static_cast<std::int32_t>(entry.scoreHigh[k]);
    // A negative word shows as zero. A positive high part draws its two digits at 328, left of the
    // low part's eight at 360. Otherwise only the low part is drawn.
    if (low < 0 || high < 0) {
      DrawNumber(digits, false, 0, 8, 360, y, 16, 1.0f, 0, false);
    } else if (high > 0) {
      DrawNumber(digits, false, high, 2, 328, y, 16, 1.0f, 0, false);
      DrawNumber(digits, true, low, 8, 360, y, 16, 1.0f, 0, false);
    } else {
      DrawNumber(digits, false, low, 8, 360, y, 16, 1.0f, 0, false);
    }
  }
}
