// Little-endian fields of the file headers the builder writes (WAVE, BMP).
#pragma once

#include <cstdint>
#include <string>

namespace db {

inline void AppendU16(std::string* out, std::uint16_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>(v >> 8));
}

inline void AppendU32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace db
