#include "frame/spell_data.h"

#include <cstdio>
#include <string>

#include "frame/safe_file.h"
#include "platform/cp932.h"
#include "platform/kit.h"
#include "texts.h"

constinit SpellData g_spellData{};

namespace {

constexpr const char* kNameFile = "dat\\spellname.dat";
constexpr const char* kResultFile = "dat\\spellresult.dat";
constexpr std::size_t kLineMax = 258;

static_assert(SpellData::kResultFileSize == 1364);
static_assert(SpellData::kCount == SpellData::kCards * SpellData::kCharacters * SpellData::kDifficulties);
static_assert(SpellData::kNameSlots == SpellData::kCards * SpellData::kDifficulties);

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads the next line without its line end (a "\r\n" end counts as one).
// False at the end of the file when nothing was left to read.
bool ReadLine(std::FILE* file, std::string* line) {
  line->clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line->size() < kLineMax) line->push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

void CopySpellName(char (&slot)[SpellData::kNameSize], const char* text, std::size_t length) {
  const std::size_t kept = cp932::CutOnBoundary({text, length}, SpellData::kNameMaxBytes);
  for (std::size_t i = 0; i < kept; ++i) slot[i] = text[i];
  for (std::size_t i = kept; i < SpellData::kNameSize; ++i) slot[i] = '\0';
}

void SpellData::LoadNames() {
  std::FILE* file = OpenGameFile(kNameFile, "rb");
  if (file == nullptr) return;
  std::string line;
  bool atEnd = false;
  for (auto& slot : names) {
    if (!atEnd && ReadLine(file, &line)) {
      CopySpellName(slot, line.data(), line.size());
    } else {
      atEnd = true;
      CopySpellName(slot, txt::UnnamedSpell, txt::Length(txt::UnnamedSpell));
    }
  }
  std::fclose(file);
}

SpellData::ResultBytes SpellData::ResultsToBytes() const {
  ResultBytes out{};
  Put32(out.data(), count);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    Put32(out.data() + 4 + 4 * i, attempts[i]);
    Put32(out.data() + 4 + 680 + 4 * i, captures[i]);
  }
  return out;
}

bool SpellData::LoadResults() {
  Reset();
  std::FILE* file = OpenGameFile(kResultFile, "rb");
  if (file == nullptr) {
    SaveResults();
    return false;
  }
  // Read over the zeroed image, so a short file leaves the rest 0.
  ResultBytes image = ResultsToBytes();
  std::size_t got = std::fread(image.data(), 1, image.size(), file);
  std::fclose(file);
  (void)got;
  if (Get32(image.data()) != kCount) {
    WriteLogText("dat\\spellresult.dat has a wrong count; it is replaced by a zeroed file.\n");
    Reset();
    SaveResults();
    return false;
  }
  for (std::uint32_t i = 0; i < kCount; ++i) {
    attempts[i] = Get32(image.data() + 4 + 4 * i);
    captures[i] = Get32(image.data() + 4 + 680 + 4 * i);
  }
  return true;
}

bool SpellData::SaveResults() const {
  ResultBytes bytes = ResultsToBytes();
  if (!WriteFileReplacing(kResultFile, bytes.data(), bytes.size())) {
    WriteLogText("dat\\spellresult.dat could not be written.\n");
    return false;
  }
  return true;
}
