#include "frame/score_data.h"

#include <cstdio>

#include "frame/file_helpers.h"
#include "frame/safe_file.h"
#include "platform/kit.h"
#include "texts.h"

constinit ScoreData g_scoreData{};

namespace {

constexpr std::size_t kRankingOffset = 8;
constexpr std::size_t kPracticeOffset = 7208;
constexpr std::size_t kFlagsOffset = 8648;
static_assert(kRankingOffset + 2 * 5 * 15 * ScoreData::kEntryBytes == kPracticeOffset);
static_assert(kPracticeOffset + 2 * 5 * 3 * ScoreData::kEntryBytes == kFlagsOffset);
static_assert(kFlagsOffset + 3 + 1 == ScoreData::kFileSize);

// Whether Load takes the file: read, as Load reads it, over the default
// header, so that a file shorter than the header is judged as Load judges it.
bool IsScoreFile(std::FILE* file) {
  std::uint8_t header[8];
  PutLe32(header, ScoreData::kFileSize);
  PutLe32(header + 4, ScoreData::kVersion);
  (void)std::fread(header, 1, sizeof header, file);
  return GetLe32(header) == ScoreData::kFileSize && GetLe32(header + 4) == ScoreData::kVersion;
}

void PutEntry(std::uint8_t* p, const ScoreEntry& e) {
  PutLe32(p, e.date);
  for (int i = 0; i < 8; ++i) PutLe32(p + 4 + 4 * i, e.name[i]);
  PutLe32(p + 36, static_cast<std::uint32_t>(e.scoreLow));
  PutLe32(p + 40, static_cast<std::uint32_t>(e.scoreHigh));
  p[44] = static_cast<std::uint8_t>(e.stage);
  p[45] = static_cast<std::uint8_t>(e.stage >> 8);
  p[46] = 0;
  p[47] = 0;
}
void GetEntry(const std::uint8_t* p, ScoreEntry& e) {
  e.date = GetLe32(p);
  for (int i = 0; i < 8; ++i) e.name[i] = GetLe32(p + 4 + 4 * i);
  e.scoreLow = static_cast<std::int32_t>(GetLe32(p + 36));
  e.scoreHigh = static_cast<std::int32_t>(GetLe32(p + 40));
  e.stage = static_cast<std::uint16_t>(p[44] | p[45] << 8);
}

}  // namespace

ScoreData::Bytes ScoreData::ToBytes() const {
  Bytes out{};
  PutLe32(out.data(), size);
  PutLe32(out.data() + 4, version);
  std::uint8_t* p = out.data() + kRankingOffset;
  for (const auto& character : ranking)
    for (const auto& table : character)
      for (const ScoreEntry& e : table) {
        PutEntry(p, e);
        p += kEntryBytes;
      }
  for (const auto& character : practice)
    for (const auto& row : character)
      for (const ScoreEntry& e : row) {
        PutEntry(p, e);
        p += kEntryBytes;
      }
  for (int s = 0; s < kStages; ++s) out[kFlagsOffset + s] = practiceAvailable[s];
  return out;
}

void ScoreData::FromBytes(const std::uint8_t* data, std::size_t count) {
  Bytes image = ToBytes();
  if (count > image.size()) count = image.size();
  for (std::size_t i = 0; i < count; ++i) image[i] = data[i];
  size = GetLe32(image.data());
  version = GetLe32(image.data() + 4);
  const std::uint8_t* p = image.data() + kRankingOffset;
  for (auto& character : ranking)
    for (auto& table : character)
      for (ScoreEntry& e : table) {
        GetEntry(p, e);
        p += kEntryBytes;
      }
  for (auto& character : practice)
    for (auto& row : character)
      for (ScoreEntry& e : row) {
        GetEntry(p, e);
        p += kEntryBytes;
      }
  for (int s = 0; s < kStages; ++s) practiceAvailable[s] = image[kFlagsOffset + s];
}

bool ScoreData::Load() {
  // One there that can't be read is moved aside before start-up saves afresh.
  bool notNow = false;
  std::FILE* file = OpenSavedFileToRead(kScoreFile, &notNow);
  if (file == nullptr && notNow) {
    // The player's file stays as it is and the run goes on with the defaults.
    Reset();
    return true;
  }
  if (file == nullptr) return false;
  Bytes bytes{};
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  FromBytes(bytes.data(), got);
  if (size != kFileSize || version != kVersion) {
    // Ended by a quit, the run replaces nothing: the file stays where it is.
    if (MessageBoxA(nullptr, txt::ScoreVersionMismatch, txt::ErrorCaption, MB_ICONWARNING) == 0) return false;
    // The player's old scores are kept whole beside the default record that
    // start-up writes next; a file that can't be moved aside fails that save.
    MoveDamagedFileAside(kScoreFile);
    return false;
  }
  return true;
}

bool ScoreData::Save() const {
  Bytes bytes = ToBytes();
  // Checked again here: the name may lead elsewhere since start-up read it.
  if (!SaveOwnFile(kScoreFile, IsScoreFile, bytes.data(), bytes.size())) {
    WriteLogText("dat\\score.dat could not be written.\n");
    return false;
  }
  return true;
}

void ScoreData::Insert(const ScoreEntry& entry, int character, int difficulty, int place) {
  if (character < 0 || character >= kCharacters || difficulty < 0 || difficulty >= kDifficulties ||
      place < 1 || place > kPlaces)
    return;
  ScoreEntry* table = ranking[character][difficulty];
  for (int i = kPlaces - 1; i >= place; --i) table[i] = table[i - 1];
  table[place - 1] = entry;
}
