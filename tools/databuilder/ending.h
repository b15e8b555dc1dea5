// The ending's texts: each character's story and the credit roll, written as
// UTF-8 sources in data/ and compiled to the code page 932 lines the ending reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace db {

struct TextFile {
  std::string gamePath;  // "dat\ending_story1.dat"
  std::string bytes;
};

// Source format: lines starting with '#' and blank lines are notes; "[N]"
// starts the lines of step N; every other line is one line of the file. The
// blocks must match the ending's step table line for line. Throws with the
// file and line on any mistake.
std::vector<TextFile> BuildEndingTexts(const std::filesystem::path& dataDir);

// One source as the ending reads it; `character` 0 or 1 for a story, -1 for
// the credits.
std::string CompileEndingText(const std::string& source, int character, const std::string& name);

}  // namespace db
