// Stage scripts and dialogue: readable UTF-8 sources in data/ compiled into
// the binary scripts "dat\stageN.dat" and the CP932 dialogue files
// "dat\storyNM.dat" the play scene reads.
//
// Script source: one record a line, seven columns, '#' starts a comment:
//   frame  kind  id  x  y  param  filter
// kind is a word (enemy, boss, talk, clear, end, notice) or its number; id a
// name of that kind (Elf1, Tessaly1, start, tally, title1, music, ...) or its
// number. The compiled file ends with the kind -1 record.
//
// Story source: one command a line, '#' starts a comment:
//   A: text      one line of the player character      B: text  the other speaker
//   +: text      a second line shown with the line before it
//   box in | box out | pause | end | end keep box
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "stage/script_record.h"

namespace db {

// A source line the builder refuses; what() reads "name:line: reason".
class SourceError : public std::runtime_error {
 public:
  SourceError(const std::string& name, int line, const std::string& reason);
  int line;
};

using ScriptRecord = StageScriptRecord;

// The records of a script source, checked, in source order (no end record).
std::vector<ScriptRecord> ParseStageScript(const std::string& source, const std::string& name);
// 28-byte little-endian records, then the kind -1 record.
std::string StageScriptBytes(const std::vector<ScriptRecord>& records);

// A compiled dialogue: its text lines (CP932) and its codes (without 999).
struct Story {
  std::vector<std::string> lines;
  std::vector<std::int32_t> codes;
  std::vector<int> codeLines;  // the source line of each code
};
Story ParseStory(const std::string& source, const std::string& name);
// The last boss names the speaker of the line codes at these indices of its
// stage's dialogue after one of her sisters; each must be a line of speaker B.
void CheckSisterLines(const Story& story, const std::vector<int>& indices, const std::string& name);
// The dialogue file: the lines, "end", one code a line, 999.
std::string StoryBytes(const Story& story);

// Compiles data/stageN.txt and data/storyNM.txt of stages 1 to 3 (every one
// must exist: the play scene can't start a stage without them) and hands each
// file to `write` with its game path.
void BuildStageData(const std::filesystem::path& dataDir,
                    const std::function<void(const std::string& gamePath, const std::string& bytes)>& write);

}  // namespace db
