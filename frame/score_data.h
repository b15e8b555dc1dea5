// The high-score tables, practice records and practice stage flags, kept in
// "dat\score.dat" as a fixed little-endian record of 8652 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct ScoreEntry {
  std::uint32_t date = 20010101;  // yyyymmdd
  std::uint32_t name[8] = {};     // glyph codes; places after the name hold 0
  std::int32_t scoreLow = 0;      // score modulo 100,000,000
  std::int32_t scoreHigh = 0;     // score divided by 100,000,000
  std::uint16_t stage = 1;        // stage reached, 1..3
};

struct ScoreData {
  static constexpr std::uint32_t kFileSize = 8652;
  static constexpr std::uint32_t kVersion = 1206301;
  static constexpr std::size_t kEntryBytes = 48;
  static constexpr int kCharacters = 2;
  static constexpr int kDifficulties = 5;
  static constexpr int kPlaces = 15;
  static constexpr int kStages = 3;

  std::uint32_t size = kFileSize;
  std::uint32_t version = kVersion;
  ScoreEntry ranking[kCharacters][kDifficulties][kPlaces];  // place 1 first
  ScoreEntry practice[kCharacters][kDifficulties][kStages];  // stage 1 first
  std::uint8_t practiceAvailable[kStages] = {};               // stages 1, 2, 3

  constexpr ScoreData() { Reset(); }

  // The default record: sample ranking tables and practice rows, stage 1 open.
  constexpr void Reset();
  // Reads "dat\score.dat" over the record. False when the file is missing, or
  // (after a message box) when its size field or version differ: the file is
  // then moved aside whole, and the caller resets and saves. A quit that ended
  // the box leaves the file as it is. One that can't be read now gives the
  // default record and true: nothing is saved over it in this run.
  bool Load();
  // Replaces "dat\score.dat" with the record. False leaves the old file whole.
  bool Save() const;
  // Stores `entry` at `place` (1..15) of a table, moving the entries from that
  // place down by one and dropping the last. Out-of-range arguments change nothing.
  void Insert(const ScoreEntry& entry, int character, int difficulty, int place);

  using Bytes = std::array<std::uint8_t, kFileSize>;
  Bytes ToBytes() const;
  // Takes the first `count` bytes of a file image over the record; the rest keeps its values.
  void FromBytes(const std::uint8_t* data, std::size_t count);
};

namespace score_detail {
// Glyph codes: 1..26 are A..Z.
constexpr void SetGlyphName(ScoreEntry& entry, const char* text) {
  for (auto& code : entry.name) code = 0;
  for (int i = 0; text[i] != '\0' && i < 8; ++i)
    entry.name[i] = static_cast<std::uint32_t>(text[i] - 'A' + 1);
}
}  // namespace score_detail

constexpr void ScoreData::Reset() {
  constexpr const char* kNames[3] = {"VESSA", "QUILLA", "PIRELLA"};
  constexpr std::int32_t kPracticeScores[3] = {1000000, 700000, 400000};
  size = kFileSize;
  version = kVersion;
  for (int c = 0; c < kCharacters; ++c) {
    for (int d = 0; d < kDifficulties; ++d) {
      for (int p = 0; p < kPlaces; ++p) {
        ScoreEntry& e = ranking[c][d][p];
        e.date = 20010101;
        score_detail::SetGlyphName(e, kNames[p % 3]);
        e.scoreLow = 1000000 - 50000 * p;
        e.scoreHigh = 0;
        e.stage = 1;
      }
      for (int s = 0; s < kStages; ++s) {
        ScoreEntry& e = practice[c][d][s];
        e.date = 20010101;
        score_detail::SetGlyphName(e, kNames[s]);
        e.scoreLow = kPracticeScores[s];
        e.scoreHigh = 0;
        e.stage = static_cast<std::uint16_t>(s + 1);
      }
    }
  }
  practiceAvailable[0] = 1;
  practiceAvailable[1] = 0;
  practiceAvailable[2] = 0;
}

// The one score record; constant-initialised to the default record.
extern ScoreData g_scoreData;
