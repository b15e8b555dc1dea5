// The spell-card results and the score record written with chosen counters and
// fields, then read back as start-up reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "common/test_env.h"
#include "frame/file_helpers.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"

namespace qmtest {

// "dat\spellresult.dat" in `folder` with the attempts and the captures of
// counter index i both value(i), loaded into g_spellData; the file's bytes.
inline std::string LoadSpellResults(const std::filesystem::path& folder,
                                    const std::function<std::uint32_t(int)>& value) {
  std::string bytes(SpellData::kResultFileSize, '\0');
  auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
  PutLe32(at, SpellData::kCount);
  for (int i = 0; i < static_cast<int>(SpellData::kCount); ++i) {
    PutLe32(at + 4 + 4 * i, value(i));
    PutLe32(at + 4 + 4 * SpellData::kCount + 4 * i, value(i));
  }
  WriteFile(folder / "dat" / "spellresult.dat", bytes);
  g_spellData.Reset();
  EXPECT_TRUE(g_spellData.LoadResults());
  return bytes;
}

// "dat\score.dat" with every date, name code, score and stage of the ranking
// tables and practice rows at the top of its field and every practice stage
// open, loaded into g_scoreData.
inline void LoadTopScores() {
  ScoreData scores;
  auto top = [](ScoreEntry& e) {
    e.date = std::numeric_limits<std::uint32_t>::max();
    for (auto& code : e.name) code = std::numeric_limits<std::uint32_t>::max();
    e.scoreLow = e.scoreHigh = std::numeric_limits<std::int32_t>::max();
    e.stage = std::numeric_limits<std::uint16_t>::max();
  };
  for (auto& tables : scores.ranking)
    for (auto& table : tables)
      for (ScoreEntry& e : table) top(e);
  for (auto& rows : scores.practice)
    for (auto& row : rows)
      for (ScoreEntry& e : row) top(e);
  for (auto& open : scores.practiceAvailable) open = 0xFF;
  g_scoreData = scores;
  ASSERT_TRUE(g_scoreData.Save());
  g_scoreData.Reset();
  ASSERT_TRUE(g_scoreData.Load());
}

}  // namespace qmtest
