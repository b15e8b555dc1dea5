// Turns the game's text list (UTF-8, one named text a line) into a C++ header
// of code page 932 byte strings.
#pragma once

#include <string>
#include <string_view>

namespace textgen {

// `source` is the list's content, `fileName` how errors name it. True with
// the header in *header; false with one "file:line: error: ..." line per
// fault in *errors (every fault of the list, not just the first).
bool GenerateHeader(std::string_view source, std::string_view fileName, std::string* header,
                    std::string* errors);

}  // namespace textgen
