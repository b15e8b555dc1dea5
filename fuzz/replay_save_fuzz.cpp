// The replay save over damaged temporary stage files. The input gives the
// game (story or practice, the stage reached, level and character), the old
// replay in slot 1 and the start records and logs of stages 1 to 3, each
// present or not. Oracles: an old slot that is no replay of ours is kept
// whole aside, and only such a one; a save reported done leaves a replay the
// list accepts and that loads for every stage it claims; a failed save leaves
// the old slot byte for byte; neither leaves a temporary file in the folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/game_status.h"
#include "fuzz/fuzz_kit.h"
#include "menus/replay_file.h"
#include "menus/scene_replay.h"
#include "stage/input_log.h"

namespace {

constexpr const char* kSlotFile = "rpy/velmor_replay01.rpy";

std::string StartFile(int stage) { return "dat/stage" + std::to_string(stage) + "_ini"; }
std::string LogFile(int stage) { return "dat/stage" + std::to_string(stage) + "_pry"; }

// What the folder holds besides the slot's own file and its backup.
std::vector<std::string> Strays() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator("rpy")) {
    const std::string name = entry.path().filename().string();
    if (name != "velmor_replay01.rpy" && name != "velmor_replay01.rpy.bak") out.push_back(name);
  }
  return out;
}

bool SlotHoldsAReplay() {
  std::FILE* file = std::fopen(kSlotFile, "rb");
  if (file == nullptr) return false;
  ReplayInfo info;
  const bool replay = ReadReplayHeader(file, &info);
  std::fclose(file);
  return replay;
}

std::string TempFiles(std::uint8_t mode, std::uint8_t stage, const std::string& oldSlot) {
  std::string out{static_cast<char>(mode), static_cast<char>(stage), 2, 0, 0x7F};
  const std::string i1 = fuzzkit::ReadFile(StartFile(1)), p1 = fuzzkit::ReadFile(LogFile(1));
  const std::string i2 = fuzzkit::ReadFile(StartFile(2)), p2 = fuzzkit::ReadFile(LogFile(2));
  const std::string i3 = fuzzkit::ReadFile(StartFile(3)), p3 = fuzzkit::ReadFile(LogFile(3));
  return out + fuzzkit::Parts::Join({oldSlot, i1, p1, i2, p2, i3, p3});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  if (fuzzkit::WantSeeds()) {
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayPractice, 1, 1, 300, 0, 0);
    const std::string practice = fuzzkit::SaveRecordedReplay();
    fuzzkit::RecordGame(kPlayPractice, 1, 1, 300, 0, 0);
    fuzzkit::WriteSeed("save_practice", TempFiles(1, 1, practice));
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayStory, 1, 3, 200, 3, 1);
    fuzzkit::WriteSeed("save_story", TempFiles(0, 3, practice));
    fuzzkit::WriteSeed("save_story_cleared", TempFiles(0, 4, {}));
    fuzzkit::ResetGlobals();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::ResetGlobals();
  fuzzkit::Parts in(data, size);
  // A game the play scene can leave: story to stages 1..4, practice of 1..3.
  const int mode = in.Byte() & 1 ? kPlayPractice : kPlayStory;
  const int stage = mode == kPlayStory ? 1 + in.Byte() % 4 : 1 + in.Byte() % 3;
  const int difficulty = in.Byte() % 5;
  const int character = in.Byte() % 2;
  const std::uint8_t present = in.Byte();
  const std::string_view oldSlot = in.Next();
  if (present & 1) {
    fuzzkit::WriteFile(kSlotFile, oldSlot);
  } else {
    fuzzkit::RemoveFile(kSlotFile);
  }
  for (int s = 1; s <= 3; ++s) {
    const std::string_view start = in.Next();
    const std::string_view log = in.Next();
    if (present & (1 << (2 * s - 1))) fuzzkit::WriteFile(StartFile(s), start);
    if (present & (1 << (2 * s))) fuzzkit::WriteFile(LogFile(s), log);
  }
  bool hadSlot = false;
  const std::string before = fuzzkit::ReadFile(kSlotFile, &hadSlot);
  const bool oldReplay = SlotHoldsAReplay();

  g_gameStatus.playMode = static_cast<std::uint16_t>(mode);
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
  g_gameStatus.difficulty = static_cast<std::uint16_t>(difficulty);
  g_gameStatus.character = static_cast<std::uint16_t>(character);
  Scene_Replay scene;
  scene.nameEntry.count = 1;
  // The replay scene offers no save when the stage data can't be gathered.
  if (!scene.GatherStageData()) return 0;
  const bool saved = scene.SaveReplay(0);
  if (!Strays().empty()) fuzzkit::Fail("the save left " + Strays().front() + " in rpy");
  const bool movedAside = fuzzkit::KeptWholeAside(kSlotFile, before);
  if (movedAside != (hadSlot && !oldReplay)) fuzzkit::Fail("the old slot was moved aside, or kept, wrongly");
  if (saved) {
    const std::vector<int> claimed = fuzzkit::CheckListedReplayLoads();
    if (claimed.empty()) fuzzkit::Fail("a save reported done gives a replay the list refuses");
  } else {
    bool hasSlot = false;
    const std::string after = fuzzkit::ReadFile(kSlotFile, &hasSlot);
    if (movedAside ? hasSlot : (hasSlot != hadSlot || after != before))
      fuzzkit::Fail("a failed save changed the old slot");
  }
  return 0;
}
