/*
 * Checks the CP932 helpers: which byte values open a two-byte character, and how many bytes of a
 * string may be kept under a limit without splitting a character. Both tests go by table, so a new
 * case is one more row.
 */
#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>

#include "common/test_env.h"

namespace {

TEST(Cp932, LeadBytesAreTheTwoRangesOnly) {
  for (int c = 0; c < 256; ++c) {
    // The expected answer is computed here, apart from IsLeadByte, so every one of the 256 values
    // is checked against the two lead ranges.
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    EXPECT_EQ(cp932::IsLeadByte(static_cast<unsigned char>(c)), lead) << c;
  }
  // The edges, spelled out: half-width kana and 0x80/0xA0/0xFD are single bytes.
  EXPECT_FALSE(cp932::IsLeadByte(0x80));
  EXPECT_TRUE(cp932::IsLeadByte(0x81));
  EXPECT_TRUE(cp932::IsLeadByte(0x9F));
  EXPECT_FALSE(cp932::IsLeadByte(0xA0));
  EXPECT_FALSE(cp932::IsLeadByte(0xDF));
  EXPECT_TRUE(cp932::IsLeadByte(0xE0));
  EXPECT_TRUE(cp932::IsLeadByte(0xFC));
  EXPECT_FALSE(cp932::IsLeadByte(0xFD));
}

TEST(Cp932, CutKeepsWholeCharactersOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::size_t kept;
  };
  const std::string hyo = qmtest::Cp932("表");  // its second byte is '\'
  // Each row gives the limit and the bytes that must remain; for "ab" plus the pair with limit 3,
  // the pair would end at byte 4, so only 2 are kept.
  const Case cases[] = {
      {"ascii fits", "abc", 3, 3},
      {"ascii cut", "abcd", 3, 3},
      {"cut inside a two-byte character", "ab" + hyo, 3, 2},
      {"two-byte character ending at the limit", "ab" + hyo + "c", 4, 4},
      {"trail 0x5C belongs to its lead", hyo + "\\", 2, 2},
      {"a backslash after the pair is a character", hyo + "\\", 3, 3},
      {"a trail byte in the lead range is still a trail", qmtest::Cp932("＝＝"), 3, 2},
      {"lone lead byte at the end", "ab\x96", 10, 2},
      {"lead byte at the limit with its trail missing", "ab\x96", 3, 2},
      {"half-width kana are single bytes", qmtest::Cp932("ｱｲｳ"), 2, 2},
      {"nothing allowed", "abc", 0, 0},
      {"empty", "", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cp932::CutOnBoundary(c.text, c.maxBytes), c.kept);
  }
  // The lead at index 1 needs its trail at index 2, past the two-byte limit, so only "a" is kept.
  static_assert(cp932::CutOnBoundary("a\x95\x5C", 2) == 1);  // usable at compile time
}

}  // namespace
