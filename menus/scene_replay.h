// The replay scene (scene 3). List mode (entered with play mode 5) lists the
// fifteen slots and starts the playback of a valid one; save mode (after a
// story or practice game) asks whether to save, takes a slot and a name and
// writes the replay file.
#pragma once

#include <cstdint>

#include "frame/file_helpers.h"
#include "frame/pad_input.h"
#include "frame/scene_base.h"
#include "menus/replay_file.h"

class Scene_Replay : public Scene_Base {
 public:
  // States.
  static constexpr int kSaveQuestion = 0;
  static constexpr int kSlotList = 1;
  static constexpr int kNameEntry = 2;
  static constexpr int kOverwriteQuestion = 3;
  static constexpr int kStageChoice = 4;
  static constexpr int kNoReplays = 5;
  static constexpr int kError = 6;
  // Update hands over a requested scene once this many exit frames ran.
  static constexpr int kExitFrames = 61;

  Scene_Replay();

  bool Initialize(bool frameSkip) override;
  bool Finalize() override;
  int Update() override;
  void Draw() override;

  // Fills `record` from the game status and the temporary stage logs; false
  // when the log of a played story stage can't be read.
  bool GatherStageData();
  // Writes the replay of `record` into slot slotIndex + 1 (through a temporary
  // file, so a failed save leaves the old replay whole; what stands there and
  // is no replay of ours is first moved aside whole; only the replay or the
  // nothing that check read is replaced) and logs each step to
  // "dat\saveReplayLog.txt". True on success, the slot's entry then updated.
  bool SaveReplay(int slotIndex);

  std::int32_t state = kSaveQuestion;
  std::int32_t stateFrames = 0;  // frames in the current state, 0 on the frame it changed
  MenuCursor yesNoCursor;        // 0 yes, 1 no
  MenuCursor listCursor;         // the slots
  MenuCursor stageCursor;        // stages 1..3 of a story replay
  ReplayInfo entries[kReplaySlots];
  ReplayInfo record;  // the play to be saved
  NameEntry nameEntry;
  std::uint8_t listMode = 0;
  std::uint8_t saved = 0;  // a save was attempted in this visit
  // A file stands at the slot but can't be read: no empty slot, so a save
  // there asks first, as over a replay.
  std::uint8_t unreadable[kReplaySlots] = {};
  // The slot's file could not be read now (another program's lease, no
  // descriptor left): shown empty, and nothing is saved over it in this visit.
  std::uint8_t notReadNow[kReplaySlots] = {};

 private:
  void RequestScene(int id);
  void ReadSlots();
  void UpdateSlotList();
  void DrawRows(bool dimOthers) const;
  void DrawQuestion(const char* text) const;
  void DrawStageChoice() const;
};
