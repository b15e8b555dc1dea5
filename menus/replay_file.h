// Replay files as the replay list sees them: one entry per slot read from a
// file's header, the drawing of a list row, and the sizes of a replay's
// parts. The records themselves (ReplayHeader, the story and practice blocks)
// live with the input log, which playback reads.
#pragma once

#include <cstdint>
#include <cstdio>

#include "stage/input_log.h"

// Status of a list entry.
inline constexpr std::uint16_t kReplayEmpty = 1;
inline constexpr std::uint16_t kReplayInvalid = 2;
inline constexpr std::uint16_t kReplayValid = 3;

// Where a story replay's stage data starts: after the header and the block.
inline constexpr std::int64_t kStoryDataOffset =
    static_cast<std::int64_t>(ReplayHeader::kBytes + ReplayStoryBlock::kBytes);
inline constexpr std::int64_t kPracticeDataOffset =
    static_cast<std::int64_t>(ReplayHeader::kBytes + ReplayPracticeBlock::kBytes);

// One slot of the replay list.
struct ReplayInfo {
  std::uint32_t version = 0;
  std::uint32_t date = 20010101;  // yyyymmdd
  std::uint16_t name[8] = {};     // glyph codes
  // Story: stage scores [0..2] and the final score [3]; practice: final score in [3].
  std::uint32_t scoreLow[4] = {};
  std::uint32_t scoreHigh[4] = {};
  std::uint16_t stage = 1;
  std::uint16_t mode = 0;  // 0 story, 1 practice
  std::uint16_t character = 0;
  std::uint16_t difficulty = 0;
  std::uint16_t status = kReplayEmpty;
};

// Reads the header and block of the replay file open at its start into
// `info`. True for a valid replay (status 3); otherwise status 2, and a log
// line names the first check that failed (a file too short for its header or
// block gets none).
bool ReadReplayHeader(std::FILE* file, ReplayInfo* info);

// One row of the replay list at height y.
void DrawReplayEntry(const ReplayInfo& info, int y, bool showName);

// Everything but the version.
void CopyReplayInfo(ReplayInfo* destination, const ReplayInfo& source);

// Bytes one stage's data (start record and log) of a story replay takes
// with `entryCount` log entries.
constexpr std::int64_t StoryStageBytes(std::uint32_t entryCount) {
  return static_cast<std::int64_t>(StageStartRecord::kBytes + StageLogHeader::kBytes) +
         static_cast<std::int64_t>(kInputLogEntryBytes) * entryCount;
}
