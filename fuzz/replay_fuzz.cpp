// Replay files as a player receives them: the input is the file of slot 1.
// The list's header check reads it; a replay it accepts must load for every
// stage it claims (the oracle), and one of those stages (picked by the
// header's unused bytes) is played back for a few hundred frames on the real
// stage scripts, drawn, so that enemies come, die and drop items.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/game_status.h"
#include "fuzz/fuzz_kit.h"
#include "menus/replay_file.h"
#include "stage/scene_stage.h"

namespace {

constexpr int kPlaybackFrames = 300;
constexpr const char* kSlotFile = "rpy/velmor_replay01.rpy";

void SetUpPlayback(int stage) {
  g_gameStatus.playMode = kPlayReplay;
  g_gameStatus.replaySlot = 1;
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
}

// Counters so close to their type's end that the first kill, graze or item
// overflows them: a known finding, mended elsewhere.
bool CountersNearLimit(const GameStatus& g) {
  constexpr std::int32_t kNear = 1 << 30;
  for (std::int32_t v : {g.scoreLow, g.scoreHigh, g.gameGrazes, g.gamePointItems, g.extendsGiven, g.gameKills,
                         g.dropCounter})
    if (v > kNear || v < -kNear) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  if (fuzzkit::WantSeeds()) {
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayStory, 1, 3, 400, 2, 0);
    fuzzkit::WriteSeed("replay_story", fuzzkit::SaveRecordedReplay());
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayPractice, 2, 2, 500, 4, 1);
    fuzzkit::WriteSeed("replay_practice", fuzzkit::SaveRecordedReplay());
    fuzzkit::ResetGlobals();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::ResetGlobals();
  fuzzkit::WriteFile(kSlotFile, std::string_view(reinterpret_cast<const char*>(data), size));

  ReplayInfo info;
  std::FILE* file = std::fopen(kSlotFile, "rb");
  const bool listed = ReadReplayHeader(file, &info);
  if (file) std::fclose(file);
  if (listed != (info.status == kReplayValid)) fuzzkit::Fail("the header check's answer and status disagree");
  if (!listed) return 0;

  std::vector<int> stages;
  if (info.mode == kPlayStory) {
    for (int s = 1; s <= std::min<int>(info.stage, 3); ++s) stages.push_back(s);
  } else {
    stages.push_back(info.stage);
  }
  // Loading touches nothing but the log and the status, so one scene serves.
  static Scene_Stage* loader = new Scene_Stage();
  bool nearLimit = false;
  for (int s : stages) {
    fuzzkit::ResetGlobals();
    SetUpPlayback(s);
    if (!loader->LoadReplay()) fuzzkit::Fail("a listed replay does not load stage " + std::to_string(s));
    nearLimit = nearLimit || CountersNearLimit(g_gameStatus);
  }
  if (fuzzkit::SkipKnown() && nearLimit) return 0;

  const int stage = stages[data[98] % stages.size()];
  fuzzkit::ResetGlobals();
  SetUpPlayback(stage);
  auto scene = std::make_unique<Scene_Stage>();
  CurrentStage = scene.get();
  if (scene->Initialize(false)) {
    for (int f = 0; f < kPlaybackFrames; ++f)
      if (fuzzkit::Frame(*scene, fuzzkit::BotInput(f), f % 2 == 0) != 0) break;
    scene->Finalize();
  }
  scene.reset();
  CurrentStage = nullptr;
  return 0;
}
