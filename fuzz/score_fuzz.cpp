// The game's own record files, damaged: the first byte picks the file, the
// rest is its content. "dat\score.dat" and "dat\spellresult.dat" are loaded;
// what is then saved must load back equal (a file the game refuses is moved
// aside whole and replaced by the defaults, which must load too).
// "dat\spellname.dat" must give 85 names that each fit their slot.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"

namespace {

// Saves the live record and loads the file into a fresh one: both must give
// the same file image.
template <class Record, class Image>
void SavedLoadsBackEqual(const Record& live, const std::string& file, Image image, bool (Record::*load)(),
                         bool (Record::*save)() const) {
  const auto saved = image(live);
  if (!(live.*save)()) fuzzkit::Fail(file + " could not be saved");
  auto back = std::make_unique<Record>();
  if (!((*back).*load)()) fuzzkit::Fail("a saved " + file + " does not load");
  if (image(*back) != saved) fuzzkit::Fail(file + " loads back other than it was saved");
}

void ScoreFile(std::string_view content) {
  ScoreData& live = g_scoreData;
  live.Reset();
  // Start-up's answer to a refused file.
  if (!live.Load()) live.Reset();
  fuzzkit::KeptWholeAside("dat/score.dat", content);
  SavedLoadsBackEqual(live, "dat\\score.dat", [](const ScoreData& r) { return r.ToBytes(); }, &ScoreData::Load,
                      &ScoreData::Save);
}

void SpellResultFile(std::string_view content) {
  SpellData& live = g_spellData;
  live.Reset();
  live.LoadResults();
  fuzzkit::KeptWholeAside("dat/spellresult.dat", content);
  for (std::uint32_t i = 0; i < SpellData::kCount; ++i)
    if (live.attempts[i] > SpellData::kMaxCounter || live.captures[i] > SpellData::kMaxCounter)
      fuzzkit::Fail("a spell-card counter is loaded past what play can hold");
  SavedLoadsBackEqual(live, "dat\\spellresult.dat", [](const SpellData& r) { return r.ResultsToBytes(); },
                      &SpellData::LoadResults, &SpellData::SaveResults);
}

void SpellNameFile() {
  auto names = std::make_unique<SpellData>();
  names->LoadNames();
  for (const auto& name : names->names)
    if (strnlen(name, SpellData::kNameSize) > static_cast<std::size_t>(SpellData::kNameMaxBytes))
      fuzzkit::Fail("a spell-card name overruns its slot");
  fuzzkit::RestoreDataFile("spellname.dat");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(false);
  if (fuzzkit::WantSeeds()) {
    ScoreData scores;
    scores.ranking[1][4][0].scoreHigh = 12;
    scores.practiceAvailable[2] = 1;
    const ScoreData::Bytes image = scores.ToBytes();
    fuzzkit::WriteSeed("score", std::string(1, '\0') + std::string(image.begin(), image.end()));
    SpellData spells;
    spells.attempts[SpellData::CounterIndex(3, 1, 2)] = 7;
    spells.captures[SpellData::CounterIndex(3, 1, 2)] = 2;
    const SpellData::ResultBytes result = spells.ResultsToBytes();
    fuzzkit::WriteSeed("spellresult", std::string(1, '\1') + std::string(result.begin(), result.end()));
    fuzzkit::WriteSeed("spellname", std::string(1, '\2') + fuzzkit::DataFile("spellname.dat"));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      fuzzkit::WriteFile("dat/score.dat", content);
      ScoreFile(content);
      break;
    case 1:
      fuzzkit::WriteFile("dat/spellresult.dat", content);
      SpellResultFile(content);
      break;
    default:
      fuzzkit::WriteFile("dat/spellname.dat", content);
      SpellNameFile();
      break;
  }
  return 0;
}
