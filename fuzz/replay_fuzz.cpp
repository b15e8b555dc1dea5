// Replay files as a player receives them: the first byte's low bit says
// whether the stages are played from their real scripts or from just before
// their first boss, then come the file of slot 1 and "dat\spellresult.dat"
// (as parts), the results read as start-up reads them. The list's header
// check reads the replay; a replay it accepts must load for every stage it
// claims (the oracle), and one of those stages (picked by the header's unused
// bytes) is played back for a few hundred frames of the script's clock,
// drawn, so that enemies come, die and drop items, and a boss met on the way
// is fought past her first spell card.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/game_status.h"
#include "frame/spell_data.h"
#include "fuzz/fuzz_kit.h"

namespace {

constexpr int kBossLead = 60;

std::string ScriptName(int stage) { return "stage" + std::to_string(stage) + ".dat"; }

std::string Seed(bool fromFirstBoss, const std::string& replay) {
  return std::string(1, fromFirstBoss ? '\1' : '\0') + fuzzkit::Parts::Join({replay, fuzzkit::SpellResultSeed()});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  if (fuzzkit::WantSeeds()) {
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayStory, 1, 3, 400, 2, 0);
    fuzzkit::WriteSeed("replay_story", Seed(false, fuzzkit::SaveRecordedReplay()));
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayPractice, 2, 2, 500, 4, 1);
    fuzzkit::WriteSeed("replay_practice", Seed(false, fuzzkit::SaveRecordedReplay()));
    // The first boss of stage 1 comes at once and declares her card.
    fuzzkit::WriteFile("dat/" + ScriptName(1), fuzzkit::ScriptFromFirstBoss(1, kBossLead));
    fuzzkit::ResetGlobals();
    fuzzkit::RecordGame(kPlayPractice, 1, 1, 1800, 0, 0);  // as long as a stage is played
    fuzzkit::WriteSeed("replay_boss", Seed(true, fuzzkit::SaveRecordedReplay()));
    fuzzkit::RestoreDataFile(ScriptName(1));
    fuzzkit::ResetGlobals();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::ResetGlobals();
  fuzzkit::Parts in(data, size);
  const bool fromFirstBoss = in.Byte() & 1;
  const std::string_view replay = in.Next();
  fuzzkit::WriteFile("rpy/velmor_replay01.rpy", replay);
  fuzzkit::WriteFile("dat/spellresult.dat", in.Next());
  const std::vector<int> stages = fuzzkit::CheckListedReplayLoads();
  if (stages.empty()) return 0;

  fuzzkit::ResetGlobals();
  g_spellData.LoadResults();
  g_gameStatus.playMode = kPlayReplay;
  g_gameStatus.replaySlot = 1;
  const std::uint8_t pick = replay.size() > 98 ? static_cast<std::uint8_t>(replay[98]) : 0;
  const int stage = stages[pick % stages.size()];
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
  if (fromFirstBoss) fuzzkit::WriteFile("dat/" + ScriptName(stage), fuzzkit::ScriptFromFirstBoss(stage, kBossLead));
  fuzzkit::PlayStage(2);
  if (fromFirstBoss) fuzzkit::RestoreDataFile(ScriptName(stage));
  return 0;
}
