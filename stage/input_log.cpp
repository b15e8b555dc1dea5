/*
 * Records each frame's pad state as run-length entries of buttons, analog x, analog y and a frame
 * count, writes them to stage log files, and plays them back from replay files.
 * Scene_Stage::RecordInput keeps the current run in pendingRun and stores each finished run at
 * g_gameStatus.logPosition. WriteStageLog must flush the last run before it writes. LoadReplay
 * reads and checks a whole replay before it fills the status and inputLog, and PlaybackInput then
 * steps through the entries from position 0. All multi-byte fields are little-endian at fixed
 * offsets.
 */
#include "stage/input_log.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <vector>

#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/pad_input.h"
#include "frame/safe_file.h"
#include "platform/kit.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "texts.h"

namespace {

// The signed value travels as its 32-bit two's-complement bit pattern.
void PutI32(std::uint8_t* p, std::int32_t v) { PutLe32(p, static_cast<std::uint32_t>(v)); }
std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLe32(p)); }

bool ReadExactly(std::FILE* file, void* buffer, std::size_t bytes) {
  // A zero-byte read succeeds without touching the file.
  return bytes == 0 || std::fread(buffer, 1, bytes, file) == bytes;
}

// The record's i32 fields in file order; the seed follows them.
constexpr std::int32_t StageStartRecord::* kStartFields[] = {
    &StageStartRecord::scoreLow,     &StageStartRecord::scoreHigh,      &StageStartRecord::power,
    &StageStartRecord::lives,        &StageStartRecord::bombs,          &StageStartRecord::gameGrazes,
    &StageStartRecord::gamePointItems, &StageStartRecord::extendsGiven, &StageStartRecord::gameKills,
    &StageStartRecord::dropCounter};
// The ten i32 fields take 4 bytes each, so the seed starts at byte 40.
constexpr std::size_t kSeedOffset = 40;
static_assert(std::size(kStartFields) * 4 == kSeedOffset);

void StartRecordToBytes(const StageStartRecord& r, std::uint8_t* p) {
  for (std::size_t i = 0; i < std::size(kStartFields); ++i) PutI32(p + 4 * i, r.*kStartFields[i]);
  PutLe32(p + kSeedOffset, r.seed);
}

StageStartRecord StartRecordFromBytes(const std::uint8_t* p) {
  StageStartRecord r;
  for (std::size_t i = 0; i < std::size(kStartFields); ++i) r.*kStartFields[i] = GetI32(p + 4 * i);
  r.seed = GetLe32(p + kSeedOffset);
  return r;
}

// Layout: four marker words at 0–15, the entry count at 16, and the stage score's low and high
// words at 20 and 24.
void HeaderToBytes(const StageLogHeader& h, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) PutI32(p + 4 * i, h.marker[i]);
  PutI32(p + 16, h.entryCount);
  PutI32(p + 20, h.stageScoreLow);
  PutI32(p + 24, h.stageScoreHigh);
}

// A run entry's count byte caps a run at 255 frames.
constexpr std::uint8_t kMaxRun = 255;

}  // namespace


// Directions use fixed pad bits, the rest the configured buttons; a configured value of 0 never
// sets its bit.
std::uint8_t PackButtons(std::uint32_t held) {
  std::uint8_t bits = 0;
  if (held & kPadUp) bits |= log_bit::kUp;
  if (held & kPadDown) bits |= log_bit::kDown;
  if (held & kPadLeft) bits |= log_bit::kLeft;
  if (held & kPadRight) bits |= log_bit::kRight;
  if (held & static_cast<std::uint32_t>(g_config.button1)) bits |= log_bit::kShot;
  if (held & static_cast<std::uint32_t>(g_config.button2)) bits |= log_bit::kSlow;
  if (held & static_cast<std::uint32_t>(g_config.button3)) bits |= log_bit::kBomb;
  if (held & static_cast<std::uint32_t>(g_config.button4)) bits |= log_bit::kExShot;
  return bits;
}

StageStartRecord MakeStageStartRecord(const GameStatus& status) {
  StageStartRecord r;
  r.scoreLow = status.scoreLow;
  r.scoreHigh = status.scoreHigh;
  r.power = status.power;
  r.lives = status.lives;
  r.bombs = status.bombs;
  r.gameGrazes = status.gameGrazes;
  r.gamePointItems = status.gamePointItems;
  r.extendsGiven = status.extendsGiven;
  r.gameKills = status.gameKills;
  r.dropCounter = status.dropCounter;
  r.seed = status.seed;
  return r;
}

// Always returns true. The seed is taken as it stands, and lives and bombs narrow to 16 bits only
// after clamping, so a recorded power of 999 comes back as kMaxPower.
bool RestoreStageStart(GameStatus& status, const StageStartRecord& record) {
  // Every value is held to what play can hold (the stock before it narrows to
  // 16 bits); counters of play only ever count up from 0.
  status.scoreLow = std::clamp<std::int32_t>(record.scoreLow, 0, kScoreUnit - 1);
  status.scoreHigh = std::max<std::int32_t>(record.scoreHigh, 0);
  status.power = std::clamp<std::int32_t>(record.power, 0, kMaxPower);
  status.lives = static_cast<std::uint16_t>(std::clamp<std::int32_t>(record.lives, 0, kMaxLives));
  status.bombs = static_cast<std::uint16_t>(std::clamp<std::int32_t>(record.bombs, 0, kMaxBombs));
  status.gameGrazes = std::max<std::int32_t>(record.gameGrazes, 0);
  status.gamePointItems = std::max<std::int32_t>(record.gamePointItems, 0);
  status.extendsGiven = std::clamp<std::int32_t>(record.extendsGiven, 0, kMaxExtends);
  status.gameKills = std::max<std::int32_t>(record.gameKills, 0);
  status.dropCounter = std::max<std::int32_t>(record.dropCounter, 0);
  status.seed = record.seed;
  return true;
}

bool WriteStageStartRecord(const std::string& path, const StageStartRecord& record) {
  std::uint8_t bytes[StageStartRecord::kBytes];
  StartRecordToBytes(record, bytes);
  return WriteFileReplacing(path, bytes, sizeof bytes);
}

// Stages outside 1–3, a missing file and a short header all give 0.
std::int32_t GetStageLogEntryCount(std::int32_t stage) {
  if (stage < 1 || stage > 3) return 0;
  std::FILE* file = OpenGameFileToRead(StageLogPath(stage));
  if (file == nullptr) return 0;
  std::uint8_t bytes[StageLogHeader::kBytes];
  const bool whole = ReadExactly(file, bytes, sizeof bytes);
  std::fclose(file);
  if (!whole) return 0;  // the preset header's count
  // The count read from offset 16 of the stage log header.
  const std::int32_t count = GetI32(bytes + 16);
  // No log written here holds more; a damaged count copies nothing.
  return count < 0 || count > kInputLogEntries ? 0 : count;
}

// The version defaults to kReplayVersion, so a header made here passes LoadReplay's version check.
ReplayHeader::ReplayHeader()
    : reserved(), version(kReplayVersion), date(20100101), shotWithSlow(0), exShotBtn(2), playMode(0), name(),
      difficulty(2), character(0), stage(1), unused() {}

// Fills 100 bytes: 64 reserved, version at 64, date at 68, two one-byte fields, then the 16-bit
// fields, with the eight-word name at 76–91.
void ReplayHeader::ToBytes(std::uint8_t* out) const {
  std::copy(reserved, reserved + 64, out);
  PutLe32(out + 64, version);
  PutLe32(out + 68, date);
  out[72] = shotWithSlow;
  out[73] = exShotBtn;
  PutLe16(out + 74, playMode);
  for (int i = 0; i < 8; ++i) PutLe16(out + 76 + 2 * i, name[i]);
  PutLe16(out + 92, difficulty);
  PutLe16(out + 94, character);
  PutLe16(out + 96, stage);
  out[98] = unused[0];
  out[99] = unused[1];
}

void ReplayHeader::FromBytes(const std::uint8_t* in) {
  std::copy(in, in + 64, reserved);
  version = GetLe32(in + 64);
  date = GetLe32(in + 68);
  shotWithSlow = in[72];
  exShotBtn = in[73];
  playMode = GetLe16(in + 74);
  for (int i = 0; i < 8; ++i) name[i] = GetLe16(in + 76 + 2 * i);
  difficulty = GetLe16(in + 92);
  character = GetLe16(in + 94);
  stage = GetLe16(in + 96);
  unused[0] = in[98];
  unused[1] = in[99];
}

// 44 bytes: four score low words, four score high words, then three entry counts, one per stage.
void ReplayStoryBlock::ToBytes(std::uint8_t* out) const {
  for (int i = 0; i < 4; ++i) PutLe32(out + 4 * i, stageScoreLow[i]);
  for (int i = 0; i < 4; ++i) PutLe32(out + 16 + 4 * i, stageScoreHigh[i]);
  for (int i = 0; i < 3; ++i) PutLe32(out + 32 + 4 * i, entryCount[i]);
}

void ReplayStoryBlock::FromBytes(const std::uint8_t* in) {
  for (int i = 0; i < 4; ++i) stageScoreLow[i] = GetLe32(in + 4 * i);
  for (int i = 0; i < 4; ++i) stageScoreHigh[i] = GetLe32(in + 16 + 4 * i);
  for (int i = 0; i < 3; ++i) entryCount[i] = GetLe32(in + 32 + 4 * i);
}

// 16 bytes: score low, score high, entry count and seed.
void ReplayPracticeBlock::ToBytes(std::uint8_t* out) const {
  PutLe32(out, scoreLow);
  PutLe32(out + 4, scoreHigh);
  PutLe32(out + 8, entryCount);
  PutLe32(out + 12, seed);
}

void ReplayPracticeBlock::FromBytes(const std::uint8_t* in) {
  scoreLow = GetLe32(in);
  scoreHigh = GetLe32(in + 4);
  entryCount = GetLe32(in + 8);
  seed = GetLe32(in + 12);
}

// Moves from the current position with 64-bit offsets through POSIX fseeko.
bool SeekRelative(std::FILE* file, std::int64_t offset) {
  static_assert(sizeof(off_t) >= 8, "replay offsets need 64 bits");
  return ::fseeko(file, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

// ---------------------------------------------------------------------------
// Recording and playback
// ---------------------------------------------------------------------------

namespace {

// Stores a finished run. A full log stores nothing more: play goes on, but the
// game can no longer be saved as a replay. The position then stands one past
// the end, so the reason is logged once.
void StoreRun(InputLogEntry* log, const InputLogEntry& run) {
  std::int32_t& position = g_gameStatus.logPosition;
  // A negative position starts again at 0.
  if (position < 0) position = 0;
  if (position < kInputLogEntries) {
    log[position++] = run;
  } else if (position == kInputLogEntries) {
    g_gameStatus.unsavable = 1;
    WriteLogText(txt::InputLogFull);
    ++position;
  }
}

}  // namespace

void Scene_Stage::RecordInput() {
  // The run grows while the input stays the same and the count is under 255: 300 unchanged frames
  // give runs of 255 and 45.
  if (pendingRunActive && pendingRun.count < kMaxRun && pendingRun.buttons == buttons &&
      pendingRun.x == analogX && pendingRun.y == analogY) {
    ++pendingRun.count;
    return;
  }
  // The last run stays in pendingRun until the input changes or WriteStageLog stores it.
  if (pendingRunActive) StoreRun(inputLog, pendingRun);
  pendingRun = {buttons, analogX, analogY, 1};
  pendingRunActive = 1;
}

void Scene_Stage::PlaybackInput() {
  std::int32_t& position = g_gameStatus.logPosition;
  // A new entry is loaded only after the current run is used up: a count of 3 serves 3 frames.
  if (pendingRun.count == 0) {
    if (position < 0 || position >= kInputLogEntries) {
      // Past the end of the log: no input, and the position stays.
      buttons = kNeutralInput.buttons;
      analogX = kNeutralInput.x;
      analogY = kNeutralInput.y;
      return;
    }
    pendingRun = inputLog[position++];
  }
  buttons = pendingRun.buttons;
  analogX = pendingRun.x;
  analogY = pendingRun.y;
  --pendingRun.count;  // a count of 0 wraps to 255: a run of 256 frames
}

bool Scene_Stage::WriteStageLog() {
  int stage = g_gameStatus.stage;
  // A cleared story stage has already moved the status on to the next one.
  if (g_gameStatus.playMode == kPlayStory && stageCleared) stage -= 1;
  // Without this the last run would be lost.
  if (pendingRunActive) {
    StoreRun(inputLog, pendingRun);
    pendingRunActive = 0;
  }
  // The position can stand one past the end after a full log.
  const std::int32_t n = std::clamp(g_gameStatus.logPosition, 0, kInputLogEntries);

  StageLogHeader header;
  header.entryCount = n;
  header.stageScoreLow = g_gameStatus.stageScoreLow;
  header.stageScoreHigh = g_gameStatus.stageScoreHigh;
  // The header followed by 4 bytes per entry, in the order buttons, x, y, count.
  std::vector<std::uint8_t> bytes(StageLogHeader::kBytes + kInputLogEntryBytes * static_cast<std::size_t>(n));
  HeaderToBytes(header, bytes.data());
  std::uint8_t* p = bytes.data() + StageLogHeader::kBytes;
  for (std::int32_t i = 0; i < n; ++i, p += kInputLogEntryBytes) {
    p[0] = inputLog[i].buttons;
    p[1] = inputLog[i].x;
    p[2] = inputLog[i].y;
    p[3] = inputLog[i].count;
  }
  // On failure it logs the reason and returns false.
  if (!WriteFileReplacing(StageLogPath(stage), bytes.data(), bytes.size())) {
    WriteLogText(txt::StageLogWriteFailed);
    return false;
  }
  return true;
}

bool Scene_Stage::LoadReplay() {
  GameStatus& status = g_gameStatus;
  // The status is reset even when the replay is then refused.
  status.Reset(false);
  const int slot = status.replaySlot;
  // Slots outside 1..kReplaySlots are refused before any file is opened.
  if (slot < 1 || slot > kReplaySlots) return false;
  std::FILE* file = OpenGameFileToRead(ReplayFilePath(slot));
  if (file == nullptr) return false;

  // Everything is read and checked first; the status and the scene take only
  // a replay that passed as a whole.
  auto refuse = [file]() {
    std::fclose(file);
    WriteLogText(txt::ReplayRefused);
    return false;
  };
  std::uint8_t bytes[ReplayHeader::kBytes];
  if (!ReadExactly(file, bytes, ReplayHeader::kBytes)) return refuse();
  ReplayHeader header;
  header.FromBytes(bytes);
  // Rejects another version, play modes past practice, difficulties above 4 and characters above
  // 1.
  if (header.version != kReplayVersion || header.playMode > kPlayPractice || header.difficulty > 4 ||
      header.character > 1)
    return refuse();

  // A story replay uses the stage already in the status, not the header's.
  int stage = status.stage;
  StageStartRecord start;
  std::uint32_t entryCount = 0;
  bool story = header.playMode == kPlayStory;
  ReplayPracticeBlock practice;
  if (story) {
    if (stage < 1 || stage > 3) return refuse();
    ReplayStoryBlock block;
    if (!ReadExactly(file, bytes, ReplayStoryBlock::kBytes)) return refuse();
    block.FromBytes(bytes);
    std::int64_t skip = 0;
    // A story replay is laid out as the header, the story block, then for each stage a start
    // record, a stage log header and its entries; the skip passes over every earlier stage.
    for (int s = 1; s < stage; ++s)
      skip += static_cast<std::int64_t>(StageStartRecord::kBytes + StageLogHeader::kBytes) +
              static_cast<std::int64_t>(kInputLogEntryBytes) * block.entryCount[s - 1];
    if (!SeekRelative(file, skip)) return refuse();
    if (!ReadExactly(file, bytes, StageStartRecord::kBytes)) return refuse();
    start = StartRecordFromBytes(bytes);
    // A practice replay has no start record; its seed comes from the practice block.
    entryCount = block.entryCount[stage - 1];
  } else {
    stage = header.stage;
    if (stage < 1 || stage > 3) return refuse();
    if (!ReadExactly(file, bytes, ReplayPracticeBlock::kBytes)) return refuse();
    practice.FromBytes(bytes);
    entryCount = practice.entryCount;
  }
  // A count larger than inputLog can hold is refused before anything is allocated.
  if (entryCount > static_cast<std::uint32_t>(kInputLogEntries)) return refuse();
  // The stage log header is skipped; the count comes from the story or practice block.
  if (!SeekRelative(file, StageLogHeader::kBytes)) return refuse();
  std::vector<std::uint8_t> entries(kInputLogEntryBytes * entryCount);
  if (!ReadExactly(file, entries.data(), entries.size())) return refuse();
  std::fclose(file);

  // The status and scene are changed only from here on, once every read has passed.
  status.character = header.character;
  status.difficulty = header.difficulty;
  status.stage = static_cast<std::uint16_t>(stage);
  shotWithSlow = header.shotWithSlow;
  exShotMethod = header.exShotBtn;
  replayPlayMode = header.playMode;
  if (story) {
    RestoreStageStart(status, start);
  } else {
    status.seed = practice.seed;
    // A practice replay starts with 6 lives and the block's seed; other values keep their reset
    // state.
    status.lives = 6;
  }
  // Only the first entryCount slots of inputLog are filled.
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    const std::uint8_t* e = entries.data() + kInputLogEntryBytes * i;
    inputLog[i] = {e[0], e[1], e[2], e[3]};
  }
  return true;
}
