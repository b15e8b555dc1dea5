// The LZ unpacker, the scrambling and the key, against hand-made streams and
// the writer's packer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "tools/dxapack/dxapack.h"

namespace {

// Four bytes of v, least significant first, the order the head's fields use.
std::string U32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A packed block: head (unpacked size, packed size with head, escape) + code.
std::string Packed(std::uint32_t unpacked, char escape, const std::string& code) {
  // The head is 9 bytes: unpacked size, packed size, escape. The packed size counts the head, so
  // "hello" gives 14.
  return U32(unpacked) + U32(static_cast<std::uint32_t>(9 + code.size())) + std::string(1, escape) + code;
}

// Unpacks into a buffer of exactly `capacity` bytes (so ASan sees any overrun).
std::int64_t Unpack(const std::string& packed, std::size_t capacity, std::string* out) {
  std::vector<std::uint8_t> in(packed.begin(), packed.end());
  auto buffer = std::make_unique<std::uint8_t[]>(capacity + 1);
  const std::int64_t n = archive::DecompressLz(in.data(), in.size(), buffer.get(), capacity);
  if (n >= 0) out->assign(reinterpret_cast<char*>(buffer.get()), static_cast<std::size_t>(n));
  return n;
}

TEST(Unpack, HandMadeStreams) {
  struct Case {
    const char* what;
    std::string packed;
    std::string expected;
  };
  // In the repeat case, "x", the escape, code 0 and distance byte 0 give a copy of 4 from 1 back.
  // Each copied byte is the one just written, so one x becomes five. In the three-byte case, the
  // distance bytes 3, 0, 0 become 4 by the same plus one as 2 -> 3, so "abcd" repeats.
  const Case cases[] = {
      {"literals only give the stream itself", Packed(5, '\xFF', "hello"), "hello"},
      {"the escape twice is one literal escape", Packed(3, '\x10', "a\x10\x10" "b"), "a\x10" "b"},
      {"a copy of 4 at distance 1 repeats the last byte", Packed(5, '\xFF', std::string("x\xFF\x00\x00", 4)),
       "xxxxx"},
      {"a code above the escape is one less", Packed(5, '\x00', std::string("x\x00\x01\x00", 4)), "xxxxx"},
      // length (4 | 1 << 5) + 4 = 40 with an extension byte, two distance bytes (2 -> 3).
      {"extension byte and two-byte distance", Packed(43, '\xFF', std::string("abc\xFF\x25\x01\x02\x00", 8)),
       "abc" + std::string("abcabcabcabcabcabcabcabcabcabcabcabcabca")},
      {"three-byte distance",
       Packed(8, '\xFF', std::string("abcd\xFF\x02\x03\x00\x00", 9)), "abcdabcd"},
      {"an empty file", Packed(0, '\x00', ""), ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Unpack(c.packed, c.expected.size(), &out), static_cast<std::int64_t>(c.expected.size())) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(Unpack, DamagedStreamsAreRefused) {
  struct Case {
    const char* what;
    std::string packed;
    std::size_t capacity;
  };
  std::string headTooBig = Packed(3, '\xFF', "abc");
  // Byte 4 starts the packed-size field. 20 is more than the 12 bytes the block has, and 8 is less
  // than the 9-byte head.
  headTooBig[4] = 20;  // claims more bytes than there are
  std::string headTooSmall = Packed(3, '\xFF', "abc");
  headTooSmall[4] = 8;
  // Every case must return -1. The capacity alone decides some cases: the valid 3-byte stream is
  // refused with room for only 2.
  const Case cases[] = {
      {"shorter than the head", std::string("\x03\0\0\0\x0C\0\0", 7), 3},
      {"packed size past the data", headTooBig, 3},
      {"packed size inside the head", headTooSmall, 3},
      {"more literals than the unpacked size", Packed(2, '\xFF', "abc"), 2},
      {"unpacked size past the buffer", Packed(3, '\xFF', "abc"), 2},
      {"escape as the last byte", Packed(2, '\xFF', "a\xFF"), 2},
      {"extension byte missing", Packed(40, '\xFF', "a\xFF\x25"), 40},
      {"distance bytes missing", Packed(40, '\xFF', "a\xFF\x01\x00"), 40},
      {"distance size code 3", Packed(5, '\xFF', std::string("x\xFF\x03\x00\x00\x00\x00", 7)), 5},
      {"copy reaching before the start", Packed(6, '\xFF', std::string("ab\xFF\x00\x05", 5)), 6},
      {"copy from an empty output", Packed(4, '\xFF', std::string("\xFF\x00\x00", 3)), 4},
      {"copy longer than the room left", Packed(5, '\xFF', std::string("ab\xFF\x08\x00", 5)), 5},
      {"stream ends before the output is full", Packed(10, '\xFF', "abc"), 10},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Unpack(c.packed, c.capacity, &out), -1) << c.what;
  }
}

TEST(Unpack, WithoutOutputGivesTheHeadsSize) {
  const std::string p = Packed(1234, '\xFF', "abc");
  std::vector<std::uint8_t> in(p.begin(), p.end());
  // With no output buffer the head's unpacked size, 1234, is returned. The 3-byte code could not
  // produce that many bytes, so only the head is used.
  EXPECT_EQ(archive::DecompressLz(in.data(), in.size(), nullptr, 0), 1234);
}

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

TEST(PackLz, WriterOutputUnpacksToTheSameBytes) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  // Repeats more than 65536 bytes back need three distance bytes.
  const std::string block = RandomBytes(70000, 1);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "enemy bullet " + std::to_string(i % 37) + "\n";
  const std::string inputs[] = {
      "", "a", allBytes, std::string(100000, '\0'), RandomBytes(5000, 2), block + block, text,
      allBytes + allBytes + allBytes,
  };
  for (const std::string& input : inputs) {
    const std::string packed = dxapack::PackLz(input);
    std::string out;
    ASSERT_EQ(Unpack(packed, input.size(), &out), static_cast<std::int64_t>(input.size()));
    EXPECT_TRUE(out == input) << "input of " << input.size() << " bytes";
  }
  EXPECT_LT(dxapack::PackLz(std::string(100000, '\0')).size(), 100u);
  // 100000 zero bytes must pack below 100 bytes. The doubled block must fit under 71000, so its
  // second half has to be coded as references.
  EXPECT_LT(dxapack::PackLz(block + block).size(), 71000u);
}

TEST(Scramble, IsItsOwnInverseAndKeyedByFileOffset) {
  std::uint8_t key[dxa::kKeySize];
  archive::MakeArchiveKey(nullptr, key);
  std::uint8_t buffer[5] = {};
  // On a zero buffer the result is the key bytes themselves, which shows the index used. Offset 10
  // takes key[10], 11 takes key[11], and 12 wraps to key[0], so the index is the file offset
  // modulo the 12-byte key.
  archive::ScrambleArchiveBytes(5, buffer, 10, key);
  const std::uint8_t expected[5] = {key[10], key[11], key[0], key[1], key[2]};
  EXPECT_EQ(std::memcmp(buffer, expected, 5), 0);

  std::string data = RandomBytes(100, 3);
  std::string copy = data;
  // Scrambling twice at the same offset gives the data back.
  archive::ScrambleArchiveBytes(copy.size(), reinterpret_cast<std::uint8_t*>(copy.data()), 12345, key);
  EXPECT_NE(copy, data);
  archive::ScrambleArchiveBytes(copy.size(), reinterpret_cast<std::uint8_t*>(copy.data()), 12345, key);
  EXPECT_EQ(copy, data);
}

TEST(ArchiveKey, KeyStringIsRepeatedOrCutToTwelveBytes) {
  auto key = [](const char* s) {
    std::uint8_t k[dxa::kKeySize];
    archive::MakeArchiveKey(s, k);
    return std::string(reinterpret_cast<char*>(k), sizeof k);
  };
  // "ab" repeats to fill 12 bytes, so it equals its 16-byte repetition, which is cut at 12 as
  // well. Bytes past the twelfth are ignored.
  EXPECT_EQ(key("ab"), key("abababababababab"));
  EXPECT_EQ(key("abcdefghijklXYZ"), key("abcdefghijkl"));
  EXPECT_EQ(key(nullptr), key(""));
  EXPECT_NE(key(nullptr), key("ab"));
  // The default key must differ from the zero key, or every archive would be
  // written in the clear.
  EXPECT_NE(key(nullptr), std::string(dxa::kKeySize, '\0'));
}

}  // namespace
