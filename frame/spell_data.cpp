/*
 * Fills the spell-card names from a text file, and loads and saves the met and captured counters
 * as a fixed little-endian image. LoadResults resets the counters, reads the file over a zeroed
 * image and clamps each value. It replaces a missing file, or one with the wrong count, through
 * SaveResults. ResultsToBytes gives both the image that is saved and the default image that a read
 * lands on.
 */
#include "frame/spell_data.h"

#include <cstdio>
#include <string>

#include "frame/file_helpers.h"
#include "frame/safe_file.h"
#include "platform/cp932.h"
#include "platform/kit.h"
#include "texts.h"

constinit SpellData g_spellData{};

namespace {

constexpr const char* kNameFile = "dat\\spellname.dat";
constexpr std::size_t kLineMax = 258;

static_assert(SpellData::kResultFileSize == 1364);
static_assert(SpellData::kCount == SpellData::kCards * SpellData::kCharacters * SpellData::kDifficulties);
static_assert(SpellData::kNameSlots == SpellData::kCards * SpellData::kDifficulties);

// Whether LoadResults takes the file: read, as it reads it, over a fresh
// record's count.
bool IsResultFile(std::FILE* file) {
  // This check is handed to SaveOwnFile. An empty file keeps the prefilled count and so passes,
  // just as LoadResults would accept it.
  std::uint8_t count[4];
  PutLe32(count, SpellData::kCount);
  (void)std::fread(count, 1, sizeof count, file);
  return GetLe32(count) == SpellData::kCount;
}

}  // namespace

void CopySpellName(char (&slot)[SpellData::kNameSize], const char* text, std::size_t length) {
  // A 50-byte line keeps 47 bytes, or 46 when byte 46 starts a two-byte character. The zero fill
  // below always leaves slot[47] and slot[48] as 0.
  const std::size_t kept = cp932::CutOnBoundary({text, length}, SpellData::kNameMaxBytes);
  for (std::size_t i = 0; i < kept; ++i) slot[i] = text[i];
  for (std::size_t i = kept; i < SpellData::kNameSize; ++i) slot[i] = '\0';
}

void SpellData::LoadNames() {
  std::FILE* file = OpenGameFileToRead(kNameFile);
  if (file == nullptr) return;
  std::string line;
  bool atEnd = false;
  for (auto& slot : names) {
    // Once a read fails, no further line is read, so every later slot gets the unnamed text.
    if (!atEnd && ReadLine(file, &line, kLineMax)) {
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
  PutLe32(out.data(), count);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // The count sits at offset 0, attempts start at 4 and captures at 684 (4 + 170 * 4). Index 169
    // lands at 680 and 1360.
    PutLe32(out.data() + 4 + 4 * i, attempts[i]);
    PutLe32(out.data() + 4 + 680 + 4 * i, captures[i]);
  }
  return out;
}

bool SpellData::LoadResults() {
  // Resetting first means every path below, including a replacement file, starts from zero
  // counters.
  Reset();
  std::FILE* file = OpenSavedFileToRead(kSpellResultFile);
  if (file == nullptr) {
    SaveResults();
    return false;
  }
  // Read over the zeroed image, so a short file leaves the rest 0.
  ResultBytes image = ResultsToBytes();
  std::size_t got = std::fread(image.data(), 1, image.size(), file);
  std::fclose(file);
  (void)got;
  if (GetLe32(image.data()) != kCount) {
    WriteLogText("dat\\spellresult.dat has a wrong count; it is replaced by a zeroed file.\n");
    // Kept whole first; one that can't be moved aside is not replaced.
    MoveDamagedFileAside(kSpellResultFile);
    Reset();
    SaveResults();
    return false;
  }
  bool held = false;
  // The flag logs once however many counters were past the limit; a stored 2147483648, for
  // example, is loaded as 2147483647.
  auto take = [&held](const std::uint8_t* at) {
    const std::uint32_t value = GetLe32(at);
    held = held || value > kMaxCounter;
    return ClampToMax(value);
  };
  for (std::uint32_t i = 0; i < kCount; ++i) {
    attempts[i] = take(image.data() + 4 + 4 * i);
    captures[i] = take(image.data() + 4 + 680 + 4 * i);
  }
  if (held) WriteLogText("dat\\spellresult.dat holds counters past 2147483647; they are held there.\n");
  return true;
}

bool SpellData::SaveResults() const {
  ResultBytes bytes = ResultsToBytes();
  // Checked again here: the name may lead elsewhere since start-up read it.
  if (!SaveOwnFile(kSpellResultFile, IsResultFile, bytes.data(), bytes.size())) {
    WriteLogText("dat\\spellresult.dat could not be written.\n");
    return false;
  }
  return true;
}
