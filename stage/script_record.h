// One record of a stage script file and its kinds: plain declarations shared
// by the play scene's reader and the data builder that writes the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Record kinds.
namespace script_kind {
inline constexpr std::int32_t kStop = -1;  // ends the script; not kept
inline constexpr std::int32_t kEnemy = 0;
inline constexpr std::int32_t kBoss = 1;
inline constexpr std::int32_t kTalk = 2;
inline constexpr std::int32_t kScreenClear = 3;
inline constexpr std::int32_t kStageEnd = 4;
inline constexpr std::int32_t kNotice = 5;
}  // namespace script_kind

struct StageScriptRecord {
  static constexpr std::size_t kBytes = 28;
  std::int32_t kind = 0;
  std::int32_t frame = 0;
  std::int32_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t param = 0;
  // 0 or more: runs when difficulty >= filter; negative: when difficulty < -filter.
  std::int32_t filter = 0;

  static StageScriptRecord FromBytes(const std::uint8_t* bytes);
};

// Stage 3's dialogue names the last boss's sisters as they speak: at these
// code indices of its conversations, by player character, the second
// speaker becomes Pirella or Quilla. The boss switches the name there; the
// data builder checks that those codes are the second speaker's lines.
struct SisterLine {
  std::int32_t code;
  bool pirella;  // else Quilla
};
inline constexpr SisterLine kSisterLinesOfCharacter0[] = {{76, true}, {77, false}, {83, true}};
inline constexpr SisterLine kSisterLinesOfCharacter1[] = {{81, true}, {88, false}};
constexpr std::span<const SisterLine> SisterLines(std::int32_t character) {
  if (character == 0) return kSisterLinesOfCharacter0;
  return kSisterLinesOfCharacter1;
}
