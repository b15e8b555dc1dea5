// One record of a stage script file and its kinds: plain declarations shared
// by the play scene's reader and the data builder that writes the files.
#pragma once

#include <cstddef>
#include <cstdint>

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
