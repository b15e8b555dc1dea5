// The random generator: MT19937 with the 1998 reference seeding, and the
// RandomUpTo scaling that every replay depends on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/kit.h"

namespace {

// Expected outputs worked out once by a separate script written from the
// seeding rule (each state word: high half of s, s = 69069·s + 1, low half
// from the new s's high half, s = 69069·s + 1), not from this code.
struct SeedCase {
  std::uint32_t seed;
  std::uint32_t first[5];
  std::uint32_t out623;  // the last output of the first state block
  std::uint32_t out624;  // the first output after the state is regenerated
  std::uint32_t out999;
};

const SeedCase kCases[] = {
    {4357u, {0xaae64ac3u, 0x5e7c47dau, 0xb98e8121u, 0xb010f327u, 0x92da86b4u}, 0x23219742u,
     0x3e44719du, 0x3d6e7a47u},
    {19980101u, {0xbe52e81du, 0xc6d6757eu, 0x6bdb0a32u, 0x4e9395a3u, 0x56ef5e80u}, 0x3e0eee91u,
     0x053d83dbu, 0x548ef737u},
    {0u, {0x1c75c7c9u, 0xda9649c5u, 0x84e243e5u, 0xa75c2a2fu, 0xaa8796b4u}, 0x35a2b6dfu,
     0x50c6b262u, 0xbe4c9660u},
};

TEST(SysRandom, OutputsMatchTheReferenceSeeding) {
  for (const SeedCase& c : kCases) {
    SCOPED_TRACE(c.seed);
    SeedRandom(c.seed);
    std::vector<std::uint32_t> out(1000);
    for (auto& v : out) v = RandomNext32();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], c.first[i]) << "output " << i;
    EXPECT_EQ(out[623], c.out623);
    EXPECT_EQ(out[624], c.out624);
    EXPECT_EQ(out[999], c.out999);
  }
}

TEST(SysRandom, ReseedingRestartsTheSequence) {
  SeedRandom(777);
  const std::uint32_t a = RandomNext32();
  RandomNext32();
  SeedRandom(777);
  EXPECT_EQ(RandomNext32(), a);
}

// A generator used before any seed behaves as one seeded with 4357. Checked
// in a fresh process so no earlier test has touched the generator.
TEST(SysRandomDeathTest, UnseededGeneratorUsesSeed4357) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(RandomNext32() == 0xaae64ac3u && RandomNext32() == 0x5e7c47dau ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST(SysRandom, RandomUpToScalesTheNextOutput) {
  // Worked out by the same separate script: floor(r·101 / 2^32), seed 12345.
  SeedRandom(12345);
  const int expected[] = {82, 13, 25, 78, 2, 60, 67, 79};
  for (int e : expected) EXPECT_EQ(RandomUpTo(100), e);

  // Each call takes exactly one output, whatever the range.
  const int maxima[] = {0, 1, 2, 5, 100, 1000, INT_MAX - 1, INT_MAX};
  for (int max : maxima) {
    SCOPED_TRACE(max);
    SeedRandom(99);
    std::vector<std::uint32_t> raw(200);
    for (auto& r : raw) r = RandomNext32();
    SeedRandom(99);
    for (std::uint32_t r : raw) {
      const int got = RandomUpTo(max);
      const std::uint64_t want = (static_cast<std::uint64_t>(r) * (static_cast<std::uint64_t>(max) + 1)) >> 32;
      ASSERT_EQ(static_cast<std::uint64_t>(got), want);
      ASSERT_GE(got, 0);
      ASSERT_LE(got, max);
    }
  }
}

TEST(SysRandom, RandomUpToReachesBothEnds) {
  SeedRandom(1);
  bool seen[5] = {};
  for (int i = 0; i < 2000; ++i) seen[RandomUpTo(4)] = true;
  for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
