// Stage scripts as anyone may edit them: the first byte picks the stage,
// level, character and play mode, the rest is "dat\stageN.dat". The play
// scene's Initialize reads it with the stage's real dialogue and background,
// then a few hundred frames are played with a restless player, updated and
// drawn, and the scene is finalised as the loop does.
#include <cstdint>
#include <memory>
#include <string>

#include "frame/game_status.h"
#include "fuzz/fuzz_kit.h"
#include "tests/common/restless_input.h"
#include "stage/scene_stage.h"

namespace {

constexpr int kFrames = 300;

std::string ScriptName(int stage) { return "stage" + std::to_string(stage) + ".dat"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  for (int stage = 1; stage <= 3 && fuzzkit::WantSeeds(); ++stage) {
    // Story on Normal with the first character, and practice on Lunatic with the second.
    for (std::uint8_t pick : {static_cast<std::uint8_t>(stage - 1 + 2 * 3),
                              static_cast<std::uint8_t>(stage - 1 + 4 * 3 + 15 + 30)}) {
      std::string seed(1, static_cast<char>(pick));
      seed += fuzzkit::DataFile(ScriptName(stage));
      fuzzkit::WriteSeed("script" + std::to_string(stage) + "_" + std::to_string(pick), seed);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int pick = data[0];
  ++data;
  --size;
  fuzzkit::ResetGlobals();
  const int stage = 1 + pick % 3;
  g_gameStatus.difficulty = static_cast<std::uint16_t>(pick / 3 % 5);
  g_gameStatus.character = static_cast<std::uint16_t>(pick / 15 % 2);
  g_gameStatus.playMode = pick / 30 % 2 ? kPlayPractice : kPlayStory;
  g_gameStatus.Reset(true);
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
  fuzzkit::WriteFile("dat/" + ScriptName(stage), std::string_view(reinterpret_cast<const char*>(data), size));

  auto scene = std::make_unique<Scene_Stage>();
  CurrentStage = scene.get();
  if (scene->Initialize(false)) {
    for (int f = 0; f < kFrames; ++f)
      if (fuzzkit::Frame(*scene, qmtest::RestlessInput(f)) != 0) break;
    scene->Finalize();
  }
  scene.reset();
  CurrentStage = nullptr;
  fuzzkit::RestoreDataFile(ScriptName(stage));
  return 0;
}
