/*
 * Compiles the UTF-8 ending sources into code page 932 lines that must match ending::kStepTable,
 * and loads the three sources from the data directory. CompileEndingText walks a source line by
 * line, tracking the open step, its line count and the next step it expects. It throws a
 * runtime_error prefixed with name:line on the first mistake. BuildEndingTexts reads each file
 * whole and pairs the output with its game path.
 */
#include "ending.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "menus/scene_ending.h"
#include "platform/cp932.h"
#include "tools/cp932_convert.h"

namespace db {

namespace {

// A story line is typed two bytes at a time: only two-byte characters, with
// an optional '_' at the end asking for a short pause.
bool TypesWhole(const std::string& bytes) {
  // A trailing '_' is set aside; every remaining pair must start with a lead byte, and an odd
  // length fails because the last pair has no second byte.
  const std::size_t body = !bytes.empty() && bytes.back() == '_' ? bytes.size() - 1 : bytes.size();
  for (std::size_t i = 0; i < body; i += 2)
    if (i + 1 >= body || !cp932::IsLeadByte(static_cast<unsigned char>(bytes[i]))) return false;
  return true;
}

int ExpectedLines(int step, int character) {
  const ending::StepLines& s = ending::kStepTable[step];
  // A negative character selects the credits count; otherwise the story count of that character is
  // used.
  return character < 0 ? s.credits : s.story[character];
}

}  // namespace

std::string CompileEndingText(const std::string& source, int character, const std::string& name) {
  std::istringstream in(source);
  std::string line, out;
  int lineNo = 0;
  int step = -1;
  int inStep = 0;
  int nextStep = 1;  // step 0 is a picture
  auto fail = [&](const std::string& what) {
    throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": " + what);
  };
  auto closeStep = [&]() {
    // Before the first header step is -1, so nothing is checked yet.
    if (step >= 0 && inStep != ExpectedLines(step, character))
      fail("step " + std::to_string(step) + " has " + std::to_string(inStep) + " lines, not " +
           std::to_string(ExpectedLines(step, character)));
  };
  auto skipEmptySteps = [&]() {
    while (nextStep < ending::kSteps && ExpectedLines(nextStep, character) == 0) ++nextStep;
  };
  // Steps whose table count is 0 for this character take no header, so the expected number skips
  // past them, here and after each header.
  skipEmptySteps();
  while (std::getline(in, line)) {
    ++lineNo;
    // CRLF sources are accepted by dropping the '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      closeStep();
      if (line != "[" + std::to_string(nextStep) + "]")
        fail("expected [" + std::to_string(nextStep) + "], found " + line);
      step = nextStep++;
      inStep = 0;
      skipEmptySteps();
      continue;
    }
    if (step < 0) fail("a line before the first step");
    std::string bytes;
    std::size_t badAt = 0;
    if (!tools::Utf8ToCp932(line, &bytes, &badAt)) fail("no code page 932 form at byte " + std::to_string(badAt));
    if (bytes.size() > static_cast<std::size_t>(ending::kLineMaxBytes))
      fail(std::to_string(bytes.size()) + " bytes; a line holds " + std::to_string(ending::kLineMaxBytes));
    if (character >= 0 && !TypesWhole(bytes)) fail("a story line takes full-width characters only");
    // In the credits the first line of a step is its heading, and it may not start with '_'.
    if (character < 0 && inStep == 0 && bytes[0] == '_') fail("a heading can't be a small line");
    out += bytes + "\n";
    ++inStep;
  }
  closeStep();
  // A source that stops before the last step fails here, after its final step's line count was
  // checked.
  if (nextStep < ending::kSteps) fail("ends before step " + std::to_string(nextStep));
  return out;
}

std::vector<TextFile> BuildEndingTexts(const std::filesystem::path& dataDir) {
  const struct {
    const char* source;
    const char* gamePath;
    int character;
  } files[] = {
      {"ending_story1.txt", "dat\\ending_story1.dat", 0},
      {"ending_story2.txt", "dat\\ending_story2.dat", 1},
      {"ending_credit.txt", "dat\\ending_credit.dat", -1},
  };
  std::vector<TextFile> out;
  for (const auto& f : files) {
    std::ifstream in(dataDir / f.source, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("missing data/") + f.source);
    std::ostringstream text;
    text << in.rdbuf();
    out.push_back({f.gamePath, CompileEndingText(text.str(), f.character, std::string("data/") + f.source)});
  }
  return out;
}

}  // namespace db
