// UTF-8 to code page 932 for the build tools, which write the game's texts.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tools {

// False when a character has no code page 932 form (or the input is not
// UTF-8); *badAt then gets the byte offset of that character in `utf8`.
inline bool Utf8ToCp932(std::string_view utf8, std::string* out, std::size_t* badAt = nullptr) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (badAt) *badAt = 0;
    return false;
  }
  std::string converted(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* dst = converted.data();
  std::size_t outLeft = converted.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  // A non-zero count means a character was replaced by a look-alike.
  if (r != 0 || inLeft != 0) {
    if (badAt) *badAt = utf8.size() - inLeft;
    return false;
  }
  converted.resize(converted.size() - outLeft);
  *out = std::move(converted);
  return true;
}

}  // namespace tools
