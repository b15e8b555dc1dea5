#include "menus/replay_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/draw_helpers.h"
#include "frame/resources.h"
#include "frame/safe_file.h"
#include "menus/scene_replay.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

constexpr std::uint16_t kMaxDifficulty = 4;
constexpr std::uint16_t kMaxCharacter = 1;
constexpr std::uint16_t kMaxStoryStage = 4;  // 4: the third stage was cleared
constexpr std::uint16_t kMaxPracticeStage = 3;
constexpr int kPlayedStages = 3;

// Name glyphs of the list rows.
constexpr int kGlyphA = 1;
constexpr int kGlyphC = 3;
constexpr int kGlyphP = 16;
constexpr int kGlyphSlash = 47;
constexpr int kGlyphPlaceholder = 49;

bool ReadExactly(std::FILE* file, std::uint8_t* buffer, std::size_t bytes) {
  return std::fread(buffer, 1, bytes, file) == bytes;
}

bool Refuse(ReplayInfo* info, const char* logLine) {
  if (logLine) WriteLogText(logLine);
  info->status = kReplayInvalid;
  return false;
}

// Bytes from the current position to the end; the position is kept. -1 when
// the file can't tell.
std::int64_t BytesLeft(std::FILE* file) {
  const off_t here = ::ftello(file);
  if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t end = ::ftello(file);
  if (::fseeko(file, here, SEEK_SET) != 0 || end < here) return -1;
  return static_cast<std::int64_t>(end - here);
}

int StagesPlayed(int stage) { return std::clamp(stage, 0, kPlayedStages); }

}  // namespace

bool ReadReplayHeader(std::FILE* file, ReplayInfo* info) {
  std::uint8_t bytes[ReplayHeader::kBytes];
  if (file == nullptr || !ReadExactly(file, bytes, ReplayHeader::kBytes)) return Refuse(info, nullptr);
  ReplayHeader header;
  header.FromBytes(bytes);

  // Each check copies its fields first, so a refused entry holds what was
  // read up to the failing field.
  info->version = header.version;
  if (header.version != kReplayVersion) return Refuse(info, txt::ReplayBadVersion);
  info->date = header.date;
  info->mode = header.playMode;
  if (header.playMode != kPlayStory && header.playMode != kPlayPractice) return Refuse(info, txt::ReplayBadMode);
  for (int i = 0; i < 8; ++i) {
    info->name[i] = header.name[i];
    if (header.name[i] >= kGlyphCount) return Refuse(info, txt::ReplayBadName);
  }
  info->difficulty = header.difficulty;
  if (header.difficulty > kMaxDifficulty) return Refuse(info, txt::ReplayBadDifficulty);
  info->character = header.character;
  if (header.character > kMaxCharacter) return Refuse(info, txt::ReplayBadCharacter);
  info->stage = header.stage;
  // No replay holds stage 0, and a practice replay holds one of the three stages.
  const std::uint16_t maxStage = header.playMode == kPlayStory ? kMaxStoryStage : kMaxPracticeStage;
  if (header.stage < 1 || header.stage > maxStage) return Refuse(info, txt::ReplayBadStage);

  // The block, and the stage data it promises: playback can't use a log longer
  // than the scene holds, nor one the file doesn't hold.
  std::int64_t needed = 0;
  bool countsFit = true;
  if (header.playMode == kPlayStory) {
    if (!ReadExactly(file, bytes, ReplayStoryBlock::kBytes)) return Refuse(info, nullptr);
    ReplayStoryBlock block;
    block.FromBytes(bytes);
    std::copy(block.stageScoreLow, block.stageScoreLow + 4, info->scoreLow);
    std::copy(block.stageScoreHigh, block.stageScoreHigh + 4, info->scoreHigh);
    for (int s = 0; s < StagesPlayed(header.stage); ++s) {
      if (block.entryCount[s] > static_cast<std::uint32_t>(kInputLogEntries)) countsFit = false;
      needed += StoryStageBytes(block.entryCount[s]);
    }
  } else {
    if (!ReadExactly(file, bytes, ReplayPracticeBlock::kBytes)) return Refuse(info, nullptr);
    ReplayPracticeBlock block;
    block.FromBytes(bytes);
    info->scoreLow[3] = block.scoreLow;
    info->scoreHigh[3] = block.scoreHigh;
    countsFit = block.entryCount <= static_cast<std::uint32_t>(kInputLogEntries);
    needed = static_cast<std::int64_t>(StageLogHeader::kBytes) +
             static_cast<std::int64_t>(kInputLogEntryBytes) * block.entryCount;
  }
  if (!countsFit) return Refuse(info, txt::ReplayBadEntryCount);
  const std::int64_t left = BytesLeft(file);
  if (left < needed) return Refuse(info, txt::ReplayBadLength);

  info->status = kReplayValid;
  return true;
}

void DrawReplayEntry(const ReplayInfo& info, int y, bool showName) {
  const std::int32_t* digits = &g_imageTable.handles[img::kDigitFirst];
  const std::int32_t* glyphs = &g_imageTable.handles[img::kGlyphFirst];
  if (info.status == kReplayEmpty) {
    const std::int32_t mark = glyphs[kGlyphPlaceholder];
    for (int x : {100, 116, 132, 148, 164, 188}) DrawImage(x, y, mark, 1);
    if (showName)
      for (int k = 0; k < 8; ++k) DrawImage(212 + 16 * k, y, mark, 1);
    for (int k = 0; k < 10; ++k) DrawImage(348 + 16 * k, y, mark, 1);
    DrawImage(516, y, mark, 1);
    return;
  }
  if (info.status != kReplayValid) {
    DrawTextWithFont(180, y + 2, txt::ReplayOtherVersion, PackColour(255, 255, 255), g_fontTable[2], 0, 0);
    return;
  }
  auto number = [&](bool zeros, std::uint32_t value, int count, int x) {
    DrawNumber(digits, zeros, static_cast<std::int32_t>(value), count, x, y, 16, 1.0f, 0, false);
  };
  number(true, info.date / 100 % 100, 2, 100);
  DrawImage(132, y, glyphs[kGlyphSlash], 1);
  number(true, info.date % 100, 2, 148);
  DrawImage(188, y, glyphs[info.mode == kPlayStory ? kGlyphA : kGlyphP], 1);
  if (showName)
    for (int k = 0; k < 8; ++k)
      DrawImage(212 + 16 * k, y, glyphs[info.name[k] < kGlyphCount ? info.name[k] : 0], 1);
  const bool high = info.scoreHigh[3] != 0;
  if (high) number(false, info.scoreHigh[3], 2, 348);
  number(high, info.scoreLow[3], 8, 380);
  if (info.stage == 4)
    DrawImage(516, y, glyphs[kGlyphC], 1);
  else
    number(false, info.stage, 1, 516);
}

void CopyReplayInfo(ReplayInfo* destination, const ReplayInfo& source) {
  destination->date = source.date;
  destination->mode = source.mode;
  std::copy(source.name, source.name + 8, destination->name);
  destination->difficulty = source.difficulty;
  destination->character = source.character;
  destination->stage = source.stage;
  std::copy(source.scoreLow, source.scoreLow + 4, destination->scoreLow);
  std::copy(source.scoreHigh, source.scoreHigh + 4, destination->scoreHigh);
  destination->status = source.status;
}

// ---------------------------------------------------------------------------
// Gathering and saving
// ---------------------------------------------------------------------------

namespace {

// The 28-byte header of a temporary stage log, or nothing when the file can't
// be opened (*failure says why, when one is there) or is shorter.
std::optional<StageLogHeader> ReadStageLogHeader(int stage, ReadFailure* failure) {
  std::FILE* file = OpenToRead(StageLogPath(stage), failure);
  if (file == nullptr) return std::nullopt;
  std::uint8_t bytes[StageLogHeader::kBytes];
  const bool whole = ReadExactly(file, bytes, sizeof bytes);
  std::fclose(file);
  if (!whole) return std::nullopt;
  StageLogHeader header;
  for (int i = 0; i < 4; ++i) header.marker[i] = static_cast<std::int32_t>(GetLe32(bytes + 4 * i));
  header.entryCount = static_cast<std::int32_t>(GetLe32(bytes + 16));
  header.stageScoreLow = static_cast<std::int32_t>(GetLe32(bytes + 20));
  header.stageScoreHigh = static_cast<std::int32_t>(GetLe32(bytes + 24));
  return header;
}

// The entry count of a stage's temporary log as its header gives it: 0 when
// there is no log or no whole header (the copy then fails on it), nothing when
// a log there can't be read (*failure says why) or the count is one no log can
// hold. A log that can't be read is no stage left unplayed.
std::optional<std::int32_t> CheckedEntryCount(int stage, ReadFailure* failure) {
  const std::optional<StageLogHeader> header = ReadStageLogHeader(stage, failure);
  if (failure->unreadable || failure->notNow != 0) return std::nullopt;
  if (!header) return 0;
  if (header->entryCount < 0 || header->entryCount > kInputLogEntries) return std::nullopt;
  return header->entryCount;
}

// The save's text log: begun afresh by each save, each line ended and flushed
// at once; failures to write it are ignored. It is never read, so like
// Log.txt it is never written through a link.
class SaveLog {
 public:
  SaveLog() {
    std::string note;
    file_ = OpenFreshLog(kSaveReplayLogPath, "wb", &note);
    if (!note.empty()) WriteLogText(note.c_str());
  }
  ~SaveLog() {
    if (file_) std::fclose(file_);
  }
  SaveLog(const SaveLog&) = delete;
  SaveLog& operator=(const SaveLog&) = delete;

  void Line(const std::string& text) {
    if (!file_) return;
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

// What stands at a slot and is no replay of ours (another version's, a
// damaged one, one that can't be read, someone's document behind a link) is
// kept whole before a replay takes its place.
bool IsReplay(std::FILE* file) {
  ReplayInfo info;
  return ReadReplayHeader(file, &info);
}

bool WriteAll(std::FILE* file, const std::uint8_t* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, file) == size;
}

}  // namespace

bool Scene_Replay::GatherStageData() {
  const GameStatus& status = g_gameStatus;
  record.date = static_cast<std::uint32_t>(GetDateNumber());
  record.mode = status.playMode;
  record.difficulty = status.difficulty;
  record.character = status.character;
  record.stage = status.stage;
  const int played = StagesPlayed(status.stage);
  for (int s = 1; s <= played; ++s) {
    if (status.playMode == kPlayStory) {
      ReadFailure failure;
      const std::optional<StageLogHeader> header = ReadStageLogHeader(s, &failure);
      if (failure.notNow != 0) LogCantReadNow(StageLogPath(s), failure.notNow, ".\n");
      if (!header) return false;
      record.scoreLow[s - 1] = static_cast<std::uint32_t>(header->stageScoreLow);
      record.scoreHigh[s - 1] = static_cast<std::uint32_t>(header->stageScoreHigh);
    } else {
      record.scoreLow[s - 1] = 0;
      record.scoreHigh[s - 1] = 0;
    }
  }
  for (int i = std::max(played, 0); i < kPlayedStages; ++i) {
    record.scoreLow[i] = 0;
    record.scoreHigh[i] = 0;
  }
  record.scoreLow[3] = static_cast<std::uint32_t>(status.scoreLow);
  record.scoreHigh[3] = static_cast<std::uint32_t>(status.scoreHigh);
  record.status = kReplayValid;
  return true;
}

bool Scene_Replay::SaveReplay(int slotIndex) {
  SaveLog log;
  for (int i = 0; i < NameEntry::kMaxGlyphs; ++i)
    record.name[i] = i < nameEntry.count ? static_cast<std::uint16_t>(nameEntry.glyphs[i]) : 0;

  const std::string path = ReplayFilePath(slotIndex + 1);
  const std::string fileLabel = std::string(txt::ReplaySaveFile) + path;
  // The slot changes only when the whole replay was written: a failed save
  // leaves the old one as it was.
  SeenFile seen;  // outlives the save
  std::optional<SaveFile> save;
  const bool mayReplace = slotIndex >= 0 && slotIndex < kReplaySlots && notReadNow[slotIndex] == 0;
  if (mayReplace && KeepWhatIsNotOurs(path, IsReplay, &seen)) save.emplace(path, &seen);
  std::FILE* out = save ? save->Stream() : nullptr;
  if (out == nullptr) {
    log.Line(fileLabel + txt::ReplaySaveCreateFailed);
    return false;
  }
  log.Line(fileLabel + txt::ReplaySaveCreated);
  auto fail = [&](const std::string& line) {
    log.Line(line);
    return false;
  };

  ReplayHeader header;
  header.date = record.date;
  header.shotWithSlow = static_cast<std::uint8_t>(g_config.shotWithSlow);
  header.exShotBtn = static_cast<std::uint8_t>(g_config.exShotBtn);
  header.playMode = record.mode;
  std::copy(record.name, record.name + 8, header.name);
  header.difficulty = record.difficulty;
  header.character = record.character;
  header.stage = record.stage;
  std::uint8_t bytes[ReplayHeader::kBytes];
  header.ToBytes(bytes);
  if (!WriteAll(out, bytes, ReplayHeader::kBytes)) return fail(txt::ReplaySaveHeaderFailed);
  log.Line(txt::ReplaySaveHeaderDone);

  // Entry counts come from the logs' own headers; a count no log can hold is
  // refused when that log is copied.
  const bool story = record.mode == kPlayStory;
  std::optional<std::int32_t> counts[kPlayedStages + 1];
  ReadFailure countFailures[kPlayedStages + 1];
  for (int s = 1; s <= kPlayedStages; ++s) counts[s] = CheckedEntryCount(s, &countFailures[s]);
  auto countOf = [&](int stage) -> std::optional<std::int32_t> {
    if (stage < 1 || stage > kPlayedStages) return 0;
    return counts[stage];
  };
  if (story) {
    ReplayStoryBlock block;
    std::copy(record.scoreLow, record.scoreLow + 4, block.stageScoreLow);
    std::copy(record.scoreHigh, record.scoreHigh + 4, block.stageScoreHigh);
    for (int s = 0; s < kPlayedStages; ++s) block.entryCount[s] = static_cast<std::uint32_t>(countOf(s + 1).value_or(0));
    block.ToBytes(bytes);
    if (!WriteAll(out, bytes, ReplayStoryBlock::kBytes)) return fail(txt::ReplaySaveBlockFailed);
  } else {
    ReplayPracticeBlock block;
    block.scoreLow = record.scoreLow[3];
    block.scoreHigh = record.scoreHigh[3];
    block.entryCount = static_cast<std::uint32_t>(countOf(record.stage).value_or(0));
    block.seed = g_gameStatus.seed;
    block.ToBytes(bytes);
    if (!WriteAll(out, bytes, ReplayPracticeBlock::kBytes)) return fail(txt::ReplaySaveBlockFailed);
  }
  log.Line(txt::ReplaySaveBlockDone);

  // What the replay holds and can't be read now fails the save as a whole
  // rather than leave a stage out; both logs say why.
  auto cantReadNow = [&](const std::string& path, int error) {
    const std::string line = CantReadNowText(path, error) + txt::ReplayNotSavedNow;
    WriteLogText((line + "\n").c_str());
    log.Line(line);
  };
  auto embed = [&](const std::string& path, std::int32_t bytes) {
    ReadFailure failure;
    std::FILE* in = OpenToRead(path, &failure);
    if (failure.notNow != 0) cantReadNow(path, failure.notNow);
    return AppendFileToStream(out, in, bytes);
  };
  auto appendLog = [&](int stage) -> bool {
    const std::string logPath = StageLogPath(stage);
    const std::optional<std::int32_t> count = countOf(stage);
    if (stage >= 1 && stage <= kPlayedStages && countFailures[stage].notNow != 0)
      cantReadNow(logPath, countFailures[stage].notNow);
    const std::int32_t bytesToCopy =
        static_cast<std::int32_t>(StageLogHeader::kBytes) + static_cast<std::int32_t>(kInputLogEntryBytes) * count.value_or(0);
    if (!count || !embed(logPath, bytesToCopy)) {
      log.Line(logPath + txt::ReplaySaveJoinFailed);
      return false;
    }
    log.Line(std::string(txt::ReplaySaveStage) + std::to_string(stage) + txt::ReplaySaveStageDone);
    log.Line(std::string(txt::ReplaySaveFrames) + std::to_string(*count));
    return true;
  };
  if (story) {
    for (int s = 1; s <= StagesPlayed(g_gameStatus.stage); ++s) {
      const std::string startPath = StageStartRecordPath(s);
      if (!embed(startPath, static_cast<std::int32_t>(StageStartRecord::kBytes)))
        return fail(startPath + txt::ReplaySaveJoinFailed);
      if (!appendLog(s)) return false;
    }
  } else if (!appendLog(record.stage)) {
    return false;
  }

  if (!save->Commit()) {
    log.Line(txt::ReplaySaveWriteFailed);
    return false;
  }
  log.Line(txt::ReplaySaveWriteDone);
  CopyReplayInfo(&entries[slotIndex], record);
  log.Line(txt::ReplaySaveDone);
  return true;
}
