// Replays are made of inputs: each frame of play packs the player's input into
// one byte of buttons and two stick bytes and appends it to a run-length log.
// A story stage also leaves a start record (score, stock, counters, seed).
// Both are temporary files that the replay scene joins into a replay file; a
// played-back stage reads that file back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/file_helpers.h"

struct GameStatus;

// One run of identical input frames. count 1..255; 0 stands for 256 frames.
struct InputLogEntry {
  std::uint8_t buttons;  // bits of PackButtons
  std::uint8_t x;        // stick x + 127 (0..254)
  std::uint8_t y;        // stick y + 127
  std::uint8_t count;
  friend bool operator==(const InputLogEntry&, const InputLogEntry&) = default;
};
inline constexpr int kInputLogEntries = 72000;
inline constexpr std::size_t kInputLogEntryBytes = 4;
// What a stage's log holds before anything is recorded or loaded.
inline constexpr InputLogEntry kNeutralInput = {0, 127, 127, 0};

// Button bits of the log.
namespace log_bit {
inline constexpr std::uint8_t kUp = 1;
inline constexpr std::uint8_t kDown = 2;
inline constexpr std::uint8_t kLeft = 4;
inline constexpr std::uint8_t kRight = 8;
inline constexpr std::uint8_t kShot = 16;
inline constexpr std::uint8_t kSlow = 32;
inline constexpr std::uint8_t kBomb = 64;
inline constexpr std::uint8_t kExShot = 128;
}  // namespace log_bit

// The pad's held bits in the log's layout: directions remapped, then buttons
// 1 to 4 by their configured masks.
std::uint8_t PackButtons(std::uint32_t held);

// "dat\stageN_ini": the game status at the start of a story stage.
struct StageStartRecord {
  static constexpr std::size_t kBytes = 44;
  std::int32_t scoreLow = 0;
  std::int32_t scoreHigh = 0;
  std::int32_t power = 0;
  std::int32_t lives = 0;
  std::int32_t bombs = 0;
  std::int32_t gameGrazes = 0;
  std::int32_t gamePointItems = 0;
  std::int32_t extendsGiven = 0;
  std::int32_t gameKills = 0;
  std::int32_t dropCounter = 0;
  std::uint32_t seed = 0;
};
StageStartRecord MakeStageStartRecord(const GameStatus& status);
// Copies the record back into the status, each stock value clamped to what
// play can hold. Always true.
bool RestoreStageStart(GameStatus& status, const StageStartRecord& record);
// Saves the 44 bytes as `path` (a game path) as every save is
// (frame/safe_file.h); false when anything fails.
bool WriteStageStartRecord(const std::string& path, const StageStartRecord& record);

// The first 28 bytes of "dat\stageN_pry", followed by entryCount entries.
struct StageLogHeader {
  static constexpr std::size_t kBytes = 28;
  std::int32_t marker[4] = {-1, -1, -1, -1};
  std::int32_t entryCount = 0;
  std::int32_t stageScoreLow = 0;
  std::int32_t stageScoreHigh = 0;
};

// The entry count in the header of "dat\stageN_pry"; 0 when the stage is not
// 1 to 3 or the file can't be read.
std::int32_t GetStageLogEntryCount(std::int32_t stage);

inline constexpr std::uint32_t kReplayVersion = 1206301;

// The first 100 bytes of a replay file.
struct ReplayHeader {
  static constexpr std::size_t kBytes = 100;
  std::uint8_t reserved[64];
  std::uint32_t version;
  std::uint32_t date;
  std::uint8_t shotWithSlow;
  std::uint8_t exShotBtn;
  std::uint16_t playMode;  // 0 story, 1 practice; set by whoever fills the header
  std::uint16_t name[8];
  std::uint16_t difficulty;
  std::uint16_t character;
  std::uint16_t stage;
  std::uint8_t unused[2];  // ignored by readers

  ReplayHeader();
  void ToBytes(std::uint8_t* out) const;  // kBytes
  void FromBytes(const std::uint8_t* in);
};

// Story replay block, after the header.
struct ReplayStoryBlock {
  static constexpr std::size_t kBytes = 44;
  std::uint32_t stageScoreLow[4] = {};
  std::uint32_t stageScoreHigh[4] = {};
  std::uint32_t entryCount[3] = {};
  void ToBytes(std::uint8_t* out) const;
  void FromBytes(const std::uint8_t* in);
};

// Practice replay block, after the header.
struct ReplayPracticeBlock {
  static constexpr std::size_t kBytes = 16;
  std::uint32_t scoreLow = 0;
  std::uint32_t scoreHigh = 0;
  std::uint32_t entryCount = 0;
  std::uint32_t seed = 0;
  void ToBytes(std::uint8_t* out) const;
  void FromBytes(const std::uint8_t* in);
};

// Skips `offset` bytes forward in a file open for reading; false (and the
// stream marked failed) when the seek fails.
bool SeekRelative(std::FILE* file, std::int64_t offset);
