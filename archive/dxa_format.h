// Constants of the DXA archive format, shared by the reader (archive/) and the
// writer (tools/dxapack). Nothing else is shared between the two on purpose:
// each reads or writes the bytes on its own, so one cannot hide the other's
// mistakes.
#pragma once

#include <cstdint>

namespace dxa {

// Header.
inline constexpr std::uint8_t kMagic0 = 'D';
inline constexpr std::uint8_t kMagic1 = 'X';
inline constexpr std::uint16_t kMagic = kMagic0 | (kMagic1 << 8);  // as a little-endian u16
inline constexpr std::uint16_t kMaxVersion = 4;
inline constexpr std::uint32_t kHeaderSizeV0 = 24;  // versions 0 to 3
inline constexpr std::uint32_t kHeaderSizeV4 = 28;  // adds the code page
inline constexpr std::uint32_t kHeaderPeekSize = 8;  // magic, version, table size

// Records.
inline constexpr std::uint32_t kFileRecordSizeV0 = 40;  // versions 0 and 1
inline constexpr std::uint32_t kFileRecordSizeV2 = 44;  // adds the packed size
inline constexpr std::uint16_t kFirstPackingVersion = 2;
inline constexpr std::uint32_t kDirRecordSize = 16;
inline constexpr std::uint32_t kNameHeadSize = 4;  // length in 4-byte units, byte sum
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kNotPacked = 0xFFFFFFFFu;
inline constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

// File record field offsets.
inline constexpr std::uint32_t kRecName = 0;
inline constexpr std::uint32_t kRecAttributes = 4;
inline constexpr std::uint32_t kRecCreated = 8;
inline constexpr std::uint32_t kRecAccessed = 16;
inline constexpr std::uint32_t kRecWritten = 24;
inline constexpr std::uint32_t kRecAddress = 32;
inline constexpr std::uint32_t kRecSize = 36;
inline constexpr std::uint32_t kRecPackedSize = 40;

// Directory record field offsets.
inline constexpr std::uint32_t kDirSelf = 0;
inline constexpr std::uint32_t kDirParent = 4;
inline constexpr std::uint32_t kDirCount = 8;
inline constexpr std::uint32_t kDirFirst = 12;

// Code pages a version-4 header may name.
inline constexpr std::uint32_t kCodePageJapanese = 932;
inline constexpr std::uint32_t kCodePageKorean = 949;
inline constexpr std::uint32_t kCodePageTraditionalChinese = 950;
inline constexpr std::uint32_t kCodePageSimplifiedChinese = 936;

// Packed data: unpacked size (u32), packed size with this head (u32), escape byte.
inline constexpr std::uint32_t kLzHeadSize = 9;
inline constexpr std::uint32_t kLzMinCopy = 4;
inline constexpr std::uint32_t kLzMaxCopy = 8195;
inline constexpr std::uint32_t kLzMaxDistance = 0x1000000;  // three distance bytes, plus one

// Scrambling key. Twelve bytes; byte n of an archive is XORed with key[n % 12].
inline constexpr int kKeySize = 12;
// With no key string every byte starts as this fill, then each position is
// changed by its own operation: optional NOT, rotate left, XOR.
inline constexpr std::uint8_t kKeyFill = 0xAA;
struct KeyOp {
  bool invert;
  std::uint8_t rotateLeft;  // 0 to 7
  std::uint8_t xorWith;
};
inline constexpr KeyOp kKeyOps[kKeySize] = {
    {true, 3, 0x5C},  {false, 1, 0x39}, {true, 5, 0xE2},  {false, 7, 0x14},
    {true, 2, 0x8B},  {false, 4, 0x6F}, {true, 6, 0xD0},  {false, 3, 0x27},
    {true, 1, 0xB5},  {false, 5, 0x4E}, {true, 7, 0x93},  {false, 2, 0xC8},
};
// The second key is twelve of these: zero, so an archive written without
// scrambling reads as it stands.
inline constexpr std::uint8_t kSecondKeyByte = 0x00;

}  // namespace dxa
