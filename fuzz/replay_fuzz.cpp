// Replay files as a player receives them: the input is the file of slot 1.
// The list's header check reads it; a replay it accepts must load for every
// stage it claims (the oracle), and one of those stages (picked by the
// header's unused bytes) is played back for a few hundred frames on the real
// stage scripts, drawn, so that enemies come, die and drop items.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/game_status.h"
#include "fuzz/fuzz_kit.h"
#include "stage/scene_stage.h"
#include "tests/common/restless_input.h"

namespace {

constexpr int kPlaybackFrames = 300;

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
  fuzzkit::WriteFile("rpy/velmor_replay01.rpy", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<int> stages = fuzzkit::CheckListedReplayLoads();
  if (stages.empty()) return 0;

  fuzzkit::ResetGlobals();
  g_gameStatus.playMode = kPlayReplay;
  g_gameStatus.replaySlot = 1;
  g_gameStatus.stage = static_cast<std::uint16_t>(stages[data[98] % stages.size()]);
  auto scene = std::make_unique<Scene_Stage>();
  CurrentStage = scene.get();
  if (scene->Initialize(false)) {
    for (int f = 0; f < kPlaybackFrames; ++f)
      if (fuzzkit::Frame(*scene, qmtest::RestlessInput(f), f % 2 == 0) != 0) break;
    scene->Finalize();
  }
  scene.reset();
  CurrentStage = nullptr;
  return 0;
}
