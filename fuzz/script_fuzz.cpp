// Stage scripts as anyone may edit them: the first byte picks the stage,
// level, character and play mode, then come "dat\stageN.dat" and
// "dat\spellresult.dat" (as parts), the results read as start-up reads them.
// The play scene's Initialize reads the script with the stage's real dialogue
// and background, then a few hundred frames of the script's clock are played
// with a restless player, updated and drawn, and the scene is finalised as
// the loop does; a boss the script brings early is fought past her first
// spell card.
#include <cstdint>
#include <string>

#include "frame/game_status.h"
#include "frame/spell_data.h"
#include "fuzz/fuzz_kit.h"

namespace {

std::string ScriptName(int stage) { return "stage" + std::to_string(stage) + ".dat"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  for (int stage = 1; stage <= 3 && fuzzkit::WantSeeds(); ++stage) {
    // Story on Normal with the first character, and practice on Lunatic with the second.
    for (std::uint8_t pick : {static_cast<std::uint8_t>(stage - 1 + 2 * 3),
                              static_cast<std::uint8_t>(stage - 1 + 4 * 3 + 15 + 30)}) {
      const std::string name = "script" + std::to_string(stage) + "_" + std::to_string(pick);
      fuzzkit::WriteSeed(name, std::string(1, static_cast<char>(pick)) +
                                   fuzzkit::Parts::Join({fuzzkit::DataFile(ScriptName(stage)),
                                                         fuzzkit::SpellResultSeed()}));
      // The stage from just before its first boss, who comes and declares a card.
      fuzzkit::WriteSeed(name + "_boss", std::string(1, static_cast<char>(pick)) +
                                             fuzzkit::Parts::Join({fuzzkit::ScriptFromFirstBoss(stage, 60),
                                                                   fuzzkit::SpellResultSeed()}));
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::ResetGlobals();
  fuzzkit::Parts in(data, size);
  const int pick = in.Byte();
  const int stage = 1 + pick % 3;
  g_gameStatus.difficulty = static_cast<std::uint16_t>(pick / 3 % 5);
  g_gameStatus.character = static_cast<std::uint16_t>(pick / 15 % 2);
  g_gameStatus.playMode = pick / 30 % 2 ? kPlayPractice : kPlayStory;
  g_gameStatus.Reset(true);
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
  fuzzkit::WriteFile("dat/" + ScriptName(stage), in.Next());
  fuzzkit::WriteFile("dat/spellresult.dat", in.Next());
  g_spellData.LoadResults();

  fuzzkit::PlayStage(1);
  fuzzkit::RestoreDataFile(ScriptName(stage));
  return 0;
}
