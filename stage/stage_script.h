// The stage script: "dat\stageN.dat" is a list of 28-byte records, each
// naming a frame of the script clock, a difficulty filter and an action.
// Every record waits as a StageLoader in the play scene's script pool until
// its frame comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/task.h"
#include "stage/script_record.h"
#include "stage/pools.h"

// At most this many records are read from a script; the pool keeps one fewer.
inline constexpr int kMaxScriptReads = 500;

class StageLoader : public Task {
 public:
  explicit StageLoader(const StageScriptRecord& record);
  ~StageLoader() override = default;

  // Runs the record's action. Creations that find their pool full are skipped.
  bool Execute();

  std::int32_t kind;
  std::int32_t frame;
  std::int32_t id;
  std::int32_t x;
  std::int32_t y;
  std::int32_t param;
  std::int32_t filter;
};
static_assert(FitsNode<StageLoader, kStageLoaderNodeSize>);

// Whether a record with `filter` runs on `difficulty`.
bool ScriptFilterAdmits(std::int32_t filter, std::int32_t difficulty);

// "dat\stageN.dat".
std::string StageScriptPath(int stage);

// Reads the script at game path `path` (under the current folder) into the
// script pool of CurrentStage. False when the file can't be opened.
bool LoadStageScript(const std::string& path);
