// Replay files and temporary stage logs built byte by byte, field at its
// offset, for the replay tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace replaytest {

// Appends v little-endian, low byte first; for example 0x0102 appends 0x02, then 0x01.
inline void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
// Appends the four bytes of v from lowest to highest, so 1 becomes 01 00 00 00.
inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Builds the value from the highest byte down, reading little-endian at `at`; s.at throws
// std::out_of_range if fewer than four bytes remain.
inline std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s.at(at + static_cast<std::size_t>(i)));
  return v;
}
inline std::uint16_t U16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s.at(at)) |
                                    static_cast<std::uint8_t>(s.at(at + 1)) << 8);
}
// Splits on '\n' and drops the separators: "a\n\nb" gives "a", "", "b", a trailing newline adds no
// empty entry, and empty text gives none.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

struct HeaderSpec {
  std::uint32_t version = 1206301;
  std::uint32_t date = 20261214;
  std::uint16_t mode = 0;
  std::uint16_t name[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  std::uint16_t difficulty = 2;
  std::uint16_t character = 1;
  std::uint16_t stage = 2;
};

// A temporary stage log: the header with `count`, then `held` entries (at
// most a hundred are made), each marked with `mark`.
inline std::string StageLogBytes(std::int32_t count, std::int32_t low, std::int32_t high, std::int64_t held,
                                 int mark) {
  // Sixteen 0xFF bytes, then count, low and high, so entries begin at offset 28; zero or negative
  // `held` adds none.
  std::string s(16, '\xFF');
  Put32(s, static_cast<std::uint32_t>(count));
  Put32(s, static_cast<std::uint32_t>(low));
  Put32(s, static_cast<std::uint32_t>(high));
  // Each entry is mark, index, 127, index+1. The cap of 100 keeps index+1 at most 100, within one
  // char.
  for (std::int64_t i = 0; i < std::min<std::int64_t>(held, 100); ++i) {
    s.push_back(static_cast<char>(mark));
    s.push_back(static_cast<char>(i));
    s.push_back(static_cast<char>(127));
    s.push_back(static_cast<char>(1 + i));
  }
  return s;
}

// A whole replay file: header, the block of its mode and the stage data that
// its counts promise. Story: counts per stage; practice: counts[0].
inline std::string ReplayBytes(const HeaderSpec& h, std::vector<std::uint32_t> counts,
                               std::vector<std::uint32_t> low = {0, 0, 0, 0},
                               std::vector<std::uint32_t> high = {0, 0, 0, 0}) {
  // After 64 zero bytes the header sits at 64 (version), 68 (date), 74 (mode), 76 (name), 92–98,
  // and the mode block starts at 100.
  std::string s(64, '\0');
  Put32(s, h.version);
  Put32(s, h.date);
  s.push_back(0);
  s.push_back(2);
  Put16(s, h.mode);
  for (std::uint16_t g : h.name) Put16(s, g);
  Put16(s, h.difficulty);
  Put16(s, h.character);
  Put16(s, h.stage);
  Put16(s, 0);
  // Only counts is padded, to three zeros. Story mode needs four low and high values, practice
  // needs one.
  counts.resize(std::max<std::size_t>(counts.size(), 3), 0);
  // Mode 1 writes low, high, count, 12345, then one log marked 1.
  if (h.mode == 1) {
    Put32(s, low[0]);
    Put32(s, high[0]);
    Put32(s, counts[0]);
    Put32(s, 12345);
    s += StageLogBytes(static_cast<std::int32_t>(counts[0]), 0, 0, counts[0], 1);
    return s;
  }
  for (int i = 0; i < 4; ++i) Put32(s, low[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 4; ++i) Put32(s, high[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 3; ++i) Put32(s, counts[static_cast<std::size_t>(i)]);
  // Writes stages 1 to min(stage, 3): the defaults with stage 2 give two 44-byte fills plus their
  // logs.
  for (int st = 1; st <= std::min<int>(h.stage, 3); ++st) {
    s += std::string(44, static_cast<char>(st));
    const std::uint32_t n = counts[static_cast<std::size_t>(st - 1)];
    s += StageLogBytes(static_cast<std::int32_t>(n), 0, 0, n, st);
  }
  return s;
}

}  // namespace replaytest
