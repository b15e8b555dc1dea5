// Spell-card names ("dat\spellname.dat") and how often each card was met and
// captured ("dat\spellresult.dat", 1364 bytes little-endian).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

struct SpellData {
  static constexpr int kCards = 17;
  static constexpr int kCharacters = 2;
  static constexpr int kDifficulties = 5;
  static constexpr std::uint32_t kCount = 170;
  static constexpr int kNameSlots = 85;
  static constexpr int kNameSize = 49;
  static constexpr int kNameMaxBytes = 47;  // longest name kept, without the terminator
  static constexpr std::size_t kResultFileSize = 4 + 680 + 680;

  // Every counter stays within 0..kMaxCounter: the records draw it as an i32,
  // and play, one attempt per declaration, never comes near it. A larger value
  // in the file is held there on loading; a count at the limit stays there.
  static constexpr std::uint32_t kMaxCounter = std::numeric_limits<std::int32_t>::max();

  std::uint32_t count = kCount;
  char names[kNameSlots][kNameSize] = {};  // slot NameSlot(card, difficulty)
  std::uint32_t attempts[kCount] = {};     // index CounterIndex(card, character, difficulty)
  std::uint32_t captures[kCount] = {};

  // The counter index of a card (0..16) for a character (0, 1) and difficulty (0..4).
  static constexpr int CounterIndex(int card, int character, int difficulty) {
    return (card + character * kCards) * kDifficulties + difficulty;
  }
  static constexpr int NameSlot(int card, int difficulty) { return card * kDifficulties + difficulty; }

  static constexpr std::uint32_t ClampToMax(std::uint32_t counter) {
    return counter < kMaxCounter ? counter : kMaxCounter;
  }
  // counter + n, stopping at kMaxCounter; a counter past it counts as kMaxCounter.
  static constexpr std::uint32_t SaturatingAdd(std::uint32_t counter, std::uint32_t n) {
    const std::uint32_t held = ClampToMax(counter);
    return n >= kMaxCounter - held ? kMaxCounter : held + n;
  }
  // One more met or captured.
  static constexpr void CountOne(std::uint32_t& counter) { counter = SaturatingAdd(counter, 1); }
  // A counter as the records draw it, with n more.
  static constexpr std::int32_t Shown(std::uint32_t counter, std::uint32_t n = 0) {
    return static_cast<std::int32_t>(SaturatingAdd(counter, n));
  }

  // Counters 0 and count 170; the names are left alone.
  constexpr void Reset() {
    count = kCount;
    for (auto& a : attempts) a = 0;
    for (auto& c : captures) c = 0;
  }
  // Reads the 85 names; a missing file leaves them as they are.
  void LoadNames();
  // Reads the counters, each held to kMaxCounter. A missing file or one with a
  // wrong count is replaced by a zeroed one and gives false.
  bool LoadResults();
  // Replaces the result file; false leaves the old file whole.
  bool SaveResults() const;

  using ResultBytes = std::array<std::uint8_t, kResultFileSize>;
  ResultBytes ResultsToBytes() const;
};

// Copies one line of the name file into a slot: at most 47 bytes, never
// splitting a two-byte CP932 character, always terminated.
void CopySpellName(char (&slot)[SpellData::kNameSize], const char* text, std::size_t length);

// The one spell-card record; constant-initialised (counters reset, names empty).
extern SpellData g_spellData;
