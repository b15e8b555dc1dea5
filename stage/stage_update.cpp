// One frame of the play scene: music, pause, input, then a frame of play or
// the step of the pause or end menu.
#include <algorithm>
#include <cstdint>

#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/pad_input.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "stage/background.h"
#include "stage/hit_tests.h"
#include "stage/information.h"
#include "stage/input_log.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "stage/tally.h"

namespace {

// Music of stages 1 to 3.
constexpr int kStageMusic[3] = {bgm::kStage1, bgm::kStage2_1, bgm::kStage3};
// The stage's music starts once, in the frame whose frameNumber equals this; stages outside 1 to 3
// start no music here.
constexpr std::int32_t kMusicFrame = 3;

// Tally counts as play: objects keep moving and input is still recorded or played back while the
// board counts up.
bool IsPlayState(StageState state) { return state == StageState::Play || state == StageState::Tally; }

// The practice record of the current character, difficulty and stage, or null when any of them
// lies outside the score table, so every caller must check it; stage is 1-based while the table
// index is 0-based.
ScoreEntry* PracticeRecord() {
  const int stage = g_gameStatus.stage;
  if (stage < 1 || stage > ScoreData::kStages) return nullptr;
  if (g_gameStatus.character >= ScoreData::kCharacters || g_gameStatus.difficulty >= ScoreData::kDifficulties)
    return nullptr;
  return &g_scoreData.practice[g_gameStatus.character][g_gameStatus.difficulty][stage - 1];
}

// The score against the practice record: above it, or (with ties counting)
// at least equal to it. Without a record to compare, nothing is a record.
bool BeatsPracticeRecord(bool tieCounts) {
  const ScoreEntry* record = PracticeRecord();
  if (!record) return false;
  // The high word decides first and the low word only on a tie, so a high of 2 beats any score
  // with a high of 1 whatever its low.
  if (g_gameStatus.scoreHigh != record->scoreHigh) return g_gameStatus.scoreHigh > record->scoreHigh;
  // A cleared stage passes true and a game over false, so an equal score becomes a record only
  // when the stage was cleared.
  return tieCounts ? g_gameStatus.scoreLow >= record->scoreLow : g_gameStatus.scoreLow > record->scoreLow;
}

// A new game from the same place: practice keeps its stage.
void ResetGameKeepingPracticeStage() {
  // The stage is saved before Reset and put back only when the mode after Reset is practice; every
  // other mode keeps the stage Reset leaves.
  const std::uint16_t stage = g_gameStatus.stage;
  g_gameStatus.Reset(true);
  if (g_gameStatus.playMode == kPlayPractice) g_gameStatus.stage = stage;
}

void PlayOk() { PlaySoundEffect(g_soundTable.se[se::kOK], true, false); }
void PlayCancel() { PlaySoundEffect(g_soundTable.se[se::kCancel], true, false); }

// Shifts a signed stick axis into a byte: -127 gives 0, 0 gives 127 and 128 gives 255.
std::uint8_t StickByte(std::int32_t axis) { return static_cast<std::uint8_t>(axis + 127); }

}  // namespace

// Returns 0 to stay in the scene or the code of the next scene. In a frame of play, pools move
// before the collision passes, so hits are tested on this frame's positions, and the script runs
// after both.
int Scene_Stage::Update() {
  if (frameNumber == kMusicFrame) {
    const int stage = g_gameStatus.stage;
    if (stage >= 1 && stage <= 3) StartBgm(kStageMusic[stage - 1]);
  }

  // The pause button only switches between Play and Paused; in Tally or any end menu it does
  // nothing, and opening the pause menu always starts on its first item.
  if ((g_padInput.pressed & static_cast<std::uint32_t>(g_config.button5)) != 0) {
    if (state == StageState::Paused) {
      state = StageState::Play;
    } else if (state == StageState::Play) {
      state = StageState::Paused;
      menuPage = menu_page::Pause;
      menuCursor.cursor = 0;
      confirmCursor.cursor = 1;
    }
  }

  // Objects of play read only these fields. In play, `pressed` is taken
  // against the last frame of play, so menu frames in between never change
  // what a recording or its playback sees.
  if (!IsPlayState(state)) {
    // Here pressed is taken against whatever the previous frame left in buttons, which for the
    // first menu frame is the last frame of play; playButtons is left untouched.
    const std::uint8_t previous = buttons;
    buttons = PackButtons(g_padInput.held);
    analogX = StickByte(g_padInput.x);
    analogY = StickByte(g_padInput.y);
    pressed = static_cast<std::uint8_t>((buttons ^ previous) & buttons);
    return UpdateMenu();
  }
  // In replay the recorded bytes replace the pad; otherwise the live pad is packed first and then
  // recorded, so a recording holds exactly what play reads.
  if (g_gameStatus.playMode == kPlayReplay) {
    PlaybackInput();
  } else {
    buttons = PackButtons(g_padInput.held);
    analogX = StickByte(g_padInput.x);
    analogY = StickByte(g_padInput.y);
    RecordInput();
  }
  // Example: playButtons 0011 and buttons 0110 give pressed 0100, the one button down now that was
  // up in the last frame of play.
  pressed = static_cast<std::uint8_t>((buttons ^ playButtons) & buttons);
  playButtons = buttons;

  int result = 0;
  StepPools();
  RunCollisionPasses();
  RunStageScript();
  CheckExtend();
  // StoryOver is set by OnPlayerOutOfLives during the passes above; the talk and the counters
  // below still run this frame.
  if (state == StageState::StoryOver) result = kSceneResult;
  if (talk.active) talk.Update();
  // A game over ends the scene this frame; the stage's end can't overrule it.
  if (endFrame != 0 && state != StageState::StoryOver) {
    switch (g_gameStatus.playMode) {
      case kPlayStory:
        // Story waits until frameNumber reaches endFrame; practice and replay act as soon as
        // endFrame is non-zero.
        if (frameNumber >= endFrame) {
          stageCleared = 1;
          // lastStage is read before NextStage moves the stage: clearing stage 3 goes to the
          // ending, an earlier stage reloads this scene on the next one.
          const bool lastStage = g_gameStatus.stage >= 3;
          g_gameStatus.NextStage();
          result = lastStage ? kSceneEnding : kSceneStage;
        }
        break;
      case kPlayPractice:
        // Both practice states are menu states, so from the next frame Update returns through
        // UpdateMenu and this check isn't reached again.
        menuCursor.cursor = 0;
        if (BeatsPracticeRecord(true)) {
          newRecord = 1;
          menuPage = menu_page::ClearRecord;
          state = StageState::PracticeClearRecord;
        } else {
          menuPage = menu_page::Clear;
          state = StageState::PracticeClear;
        }
        break;
      case kPlayReplay:
        state = StageState::ReplayClear;
        g_gameStatus.playMode = kPlayNone;
        result = kSceneReplay;
        break;
      default:
        break;
    }
  }
  // The script clock stops while talk runs, a boss is present or a tally exists, so records due in
  // that time wait until all three end.
  if (!talk.active && !bossPresent && !tally) ++scriptFrame;
  // Pulses decay toward zero, power and point by 1 a frame and graze by 3, so a graze pulse of 30
  // lasts 10 frames.
  powerPulse = std::max(powerPulse - 1, 0);
  pointPulse = std::max(pointPulse - 1, 0);
  grazePulse = std::max(grazePulse - 3, 0);
  // The ship's height is summed every frame of play, tally frames included; StageTally divides
  // this sum by the stage's frame count for its mean-height awards.
  if (ship) CountUp(g_gameStatus.stageYSum, TruncToInt(ship->y));
  return result;
}

// The player ship moves and targets are found before the player's shots move, and enemies move
// before their shots; the tally steps last.
void Scene_Stage::StepPools() {
  if (background) background->SpawnSegment();
  UpdateBackParticles();
  UpdateTasks(myShipPool);
  FindPlayerTargets();
  UpdateTasks(myShotPool);
  UpdateTasks(enemyPool);
  UpdateTasks(eshotPool);
  UpdateLasers();
  UpdateTasks(bossPool);
  UpdateTasks(hitBoxPool);
  UpdateTasks(particlePool);
  UpdateTasks(itemPool);
  UpdateMyBombs(myBombPool);
  UpdateInformation();
  UpdateTally();
}

// Every pass runs after all movement; bombs attract items after hitting enemies, bosses and hit
// boxes and before cancelling enemy shots and lasers.
void Scene_Stage::RunCollisionPasses() {
  CollidePlayerItems(myShipPool);
  CollidePlayerEShots();
  CollidePlayerLasers();
  CollideShotsEnemies();
  CollideShotsBosses();
  CollideShotsHitBoxes();
  CollideBombsEnemies();
  CollideBombsBosses();
  CollideBombsHitBoxes();
  AttractItemsByBombs();
  CollideBombsEShots();
  CollideBombsLasers();
}

int Scene_Stage::UpdateMenu() {
  switch (state) {
    case StageState::Paused:
      return UpdatePauseMenu();
    case StageState::PracticeOver:
    case StageState::PracticeClear: {
      // A PracticeOver menu takes input only while the mode is practice.
      if (state == StageState::PracticeOver && g_gameStatus.playMode != kPlayPractice) return 0;
      // A result of 1 is a confirm: item 0 retries the stage, item 1 goes to the replay scene with
      // practice mode set, any other item to the title.
      if (menuCursor.Update() != 1) return 0;
      PlayOk();
      switch (menuCursor.cursor) {
        case 0:
          ResetGameKeepingPracticeStage();
          return kSceneStage;
        case 1:
          g_gameStatus.playMode = kPlayPractice;
          return kSceneReplay;
        default:
          return kSceneTitle;
      }
    }
    case StageState::PracticeOverRecord:
    case StageState::PracticeClearRecord: {
      // Update returns 1 when the name is done; the whole record is then rewritten, glyphs past
      // count set to 0, and the state falls back to the plain over or clear menu while newRecord
      // stays set.
      if (nameEntry.Update() != 1) return 0;
      // Without a record slot the name is dropped, but the menu still moves on.
      if (ScoreEntry* record = PracticeRecord()) {
        record->date = static_cast<std::uint32_t>(GetDateNumber());
        for (int i = 0; i < NameEntry::kMaxGlyphs; ++i)
          record->name[i] = i < nameEntry.count ? static_cast<std::uint32_t>(nameEntry.glyphs[i]) : 0u;
        record->scoreLow = g_gameStatus.scoreLow;
        record->scoreHigh = g_gameStatus.scoreHigh;
        record->stage = g_gameStatus.stage;
      }
      menuCursor.cursor = 0;
      if (state == StageState::PracticeOverRecord) {
        menuPage = menu_page::Over;
        state = StageState::PracticeOver;
      } else {
        menuPage = menu_page::Clear;
        state = StageState::PracticeClear;
      }
      return 0;
    }
    case StageState::ReplayOver:
      g_gameStatus.playMode = kPlayNone;
      return kSceneReplay;
    default:
      return 0;
  }
}

// The cursor gives 1 for a confirm, 2 for a cancel and 0 otherwise; on the pause page item 0
// resumes, item 1 asks to restart and any other item asks to quit, each confirm page starting on
// cursor 0.
int Scene_Stage::UpdatePauseMenu() {
  if (menuPage == menu_page::Pause) {
    const int r = menuCursor.Update();
    if (r == 2) {
      PlayCancel();
      state = StageState::Play;
    } else if (r == 1) {
      switch (menuCursor.cursor) {
        case 0:
          PlayCancel();
          state = StageState::Play;
          break;
        case 1:
          PlayOk();
          menuPage = menu_page::ConfirmRestart;
          confirmCursor.cursor = 0;
          break;
        default:
          PlayOk();
          menuPage = menu_page::ConfirmTitle;
          confirmCursor.cursor = 0;
          break;
      }
    }
    return 0;
  }
  // Only a confirm on cursor 1 acts; a confirm on 0 or any other non-zero result returns to the
  // pause page with the cancel sound.
  const int r = confirmCursor.Update();
  if (r == 1 && confirmCursor.cursor == 1) {
    PlayOk();
    if (menuPage == menu_page::ConfirmRestart) {
      ResetGameKeepingPracticeStage();
      return kSceneStage;
    }
    return kSceneTitle;
  }
  if (r != 0) {
    PlayCancel();
    menuPage = menu_page::Pause;
  }
  return 0;
}

// Only sets state: Update sees StoryOver after the passes and returns kSceneResult, while the
// practice and replay states are handled by UpdateMenu from the next frame.
void Scene_Stage::OnPlayerOutOfLives() {
  switch (g_gameStatus.playMode) {
    case kPlayStory:
      state = StageState::StoryOver;
      break;
    case kPlayPractice:
      menuCursor.cursor = 0;
      if (BeatsPracticeRecord(false)) {
        newRecord = 1;
        menuPage = menu_page::OverRecord;
        state = StageState::PracticeOverRecord;
      } else {
        menuPage = menu_page::Over;
        state = StageState::PracticeOver;
      }
      break;
    case kPlayReplay:
      state = StageState::ReplayOver;
      g_gameStatus.playMode = kPlayNone;
      break;
    default:
      break;
  }
}

// A previous tally is deleted before the new one is built; frameNumber becomes the stage length
// used for the mean ship height.
void Scene_Stage::BeginStageTally() {
  delete tally;
  state = StageState::Tally;
  tally = new StageTally(frameNumber);
}

// revealCounter counts up from 1; nothing else happens for countUpLength frames. Example: 3 awards
// give 260 frames, and at 261 a replay sets endFrame to 1, so the end check later in the same
// Update leaves for the replay scene. After that button1 deletes the board, letting scriptFrame
// count again.
void Scene_Stage::UpdateTally() {
  if (!tally) return;
  ++tally->revealCounter;
  if (tally->revealCounter <= tally->countUpLength) return;
  if (tally->revealCounter == tally->countUpLength + 1) {
    if (g_gameStatus.playMode == kPlayReplay) {
      state = StageState::ReplayClear;
      endFrame = 1;
    }
    return;
  }
  if ((g_padInput.pressed & static_cast<std::uint32_t>(g_config.button1)) != 0) {
    delete tally;
    tally = nullptr;
  }
}

// Each notice ages by one a frame and is deleted once its age passes its kind's lifetime: a
// lifetime of 60 keeps it through age 60 and deletes it at 61.
void Scene_Stage::UpdateInformation() {
  for (Information* notice : LiveTasks<Information>(informationPool)) {
    ++notice->age;
    if (notice->age > Information::Lifetime(notice->kind)) delete notice;
  }
}
