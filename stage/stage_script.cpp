/*
 * Reads a stage's script file into StageLoader tasks and runs them as the stage advances.
 * LoadStageScript turns each 28-byte record into a StageLoader on the stage's loader pool. It
 * stops at end of file, at a stop record or after kMaxScriptReads reads. Each frame,
 * RunStageScript executes and then deletes the records whose frame equals scriptFrame and whose
 * filter admits the difficulty, so no record runs twice. By its kind and id, a record places an
 * enemy or boss, starts or ends talk, clears the screen with a bomb, ends the stage or posts a
 * notice.
 */
#include "stage/stage_script.h"

#include <cstdio>
#include <cstdlib>

#include "enemies/bosses/boss_tessaly1.h"
#include "enemies/bosses/boss_tessaly2.h"
#include "enemies/bosses/boss_pirella.h"
#include "enemies/bosses/boss_quilla.h"
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/boss_zarovek2.h"
#include "enemies/stage1_enemies.h"
#include "enemies/stage2_enemies.h"
#include "enemies/stage2_large_enemies.h"
#include "enemies/stage3_enemies.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "platform/kit.h"
#include "stage/information.h"
#include "stage/input_log.h"
#include "stage/my_bomb.h"
#include "stage/scene_stage.h"

namespace {

std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLe32(p)); }

// Creates enemy `id` of a kind-0 record; ids without a class make nothing.
void PlaceEnemy(TaskPool* pool, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t param) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  switch (id) {
    case 101: new (pool) Elf1(fx, fy, static_cast<float>(param), false); break;
    case 102: new (pool) Elf1(fx, fy, static_cast<float>(param), true); break;
    case 103: new (pool) Book1(fx, fy); break;
    case 104: new (pool) ArrowElf1(fx, fy, param == 0); break;
    case 105: new (pool) FlowerElf1(fx); break;
    case 106: new (pool) ItemElf1(fx, fy, param, false); break;
    case 107: new (pool) ItemElf1(fx, fy, param, true); break;
    case 109: new (pool) ArrowElf2(fx, fy); break;
    case 111: new (pool) BirdGenerator1(x, y, param); break;
    // The generator's arguments come in the record's reverse order.
    case 112: new (pool) ElfGenerator1(param, y, x); break;
    case 201: new (pool) Elf2(fx, fy, static_cast<float>(param), false); break;
    case 202: new (pool) Elf2(fx, fy, static_cast<float>(param), true); break;
    case 203: new (pool) ItemElf2(fx, fy, param); break;
    case 204: new (pool) ArrowElf3(fx, fy); break;
    case 205: new (pool) Skull1(fx, fy); break;
    case 207: new (pool) Book2(fx, fy); break;
    case 208: new (pool) FlowerElf2(fx, fy); break;
    case 210: new (pool) Ghost1_Generator(fx, fy, param); break;
    case 211: new (pool) Goyle1(fx, fy); break;
    case 301: {
      // |param| = heading * 1000 + start angle, in degrees; in 64 bits for INT_MIN.
      const std::int64_t a = std::llabs(static_cast<long long>(param));
      // Example: param -90045 gives a = 90045, so heading 90, start angle 45 and a last argument
      // of false.
      new (pool) RotateLaser(fx, fy, static_cast<float>(a / 1000), static_cast<float>(a % 1000), param > 0);
      break;
    }
    case 302: new (pool) Book3(fx, fy); break;
    case 303: new (pool) Elf3(fx, fy, static_cast<float>(param), false); break;
    case 304: new (pool) Elf3(fx, fy, static_cast<float>(param), true); break;
    case 305: new (pool) ArrowElf4(fx, fy, param == 0); break;
    // course * 100000 + period * 100 + count; the ten-thousands digit is unused.
    case 306: new (pool) ElfGenerator3(fx, fy, param / 100000, param % 10000 / 100, param % 100); break;
    case 307: new (pool) ItemElf3(fx, fy, param); break;
    default: break;
  }
}

void StartBoss(TaskPool* pool, std::int32_t id) {
  switch (id) {
    case 1: new (pool) Boss_Tessaly1(); break;
    case 2: new (pool) Boss_Tessaly2(); break;
    case 3:
    case 4:
      // Ids 3 and 4 make the same boss, chosen by character; a character other than 0 or 1 makes
      // none.
      if (g_gameStatus.character == 0) new (pool) Boss_Pirella();
      if (g_gameStatus.character == 1) new (pool) Boss_Quilla();
      break;
    case 5: new (pool) Boss_Zarovek1(); break;
    case 6: new (pool) Boss_Zarovek2(); break;
    case 7: new (pool) Boss_Vessa1(); break;
    default: break;
  }
}

}  // namespace

// Fields follow at 4-byte steps in their declared order, each read by GetLe32.
StageScriptRecord StageScriptRecord::FromBytes(const std::uint8_t* bytes) {
  StageScriptRecord r;
  r.kind = GetI32(bytes);
  r.frame = GetI32(bytes + 4);
  r.id = GetI32(bytes + 8);
  r.x = GetI32(bytes + 12);
  r.y = GetI32(bytes + 16);
  r.param = GetI32(bytes + 20);
  r.filter = GetI32(bytes + 24);
  return r;
}

StageLoader::StageLoader(const StageScriptRecord& record)
    : kind(record.kind),
      frame(record.frame),
      id(record.id),
      x(record.x),
      y(record.y),
      param(record.param),
      filter(record.filter) {}

bool ScriptFilterAdmits(std::int32_t filter, std::int32_t difficulty) {
  // In 64 bits: -INT_MIN has no 32-bit value.
  const std::int64_t f = filter;
  const std::int64_t d = difficulty;
  // Example: filter 2 admits difficulty 2 and up, and filter -2 admits 0 and 1.
  return f >= 0 ? d >= f : d < -f;
}

bool StageLoader::Execute() {
  // CurrentStage is used without a check, so a record may execute only while a stage exists.
  Scene_Stage* stage = CurrentStage;
  switch (kind) {
    case script_kind::kEnemy:
      PlaceEnemy(stage->enemyPool, id, x, y, param);
      break;
    case script_kind::kBoss:
      StartBoss(stage->bossPool, id);
      break;
    case script_kind::kTalk:
      if (id == 0) stage->talk.Start(false);
      if (id == 1) stage->cameraWaiting = 0;
      break;
    case script_kind::kScreenClear:
      // Only the two wave bomb types are placed, at the field centre; other ids do nothing.
      if (id == bomb_type::kWave || id == bomb_type::kSilentWave) new (stage->myBombPool) MyBomb(id, 180.0f, 225.0f, 20);
      break;
    case script_kind::kStageEnd:
      if (id == 0) stage->BeginStageTally();
      // The stage ends 30 frames later, and Draw fades the field out toward endFrame.
      if (id == 1) stage->endFrame = stage->frameNumber + 30;
      break;
    case script_kind::kNotice:
      if (id == notice::StageTitle1 || id == notice::StageTitle2 || id == notice::StageTitle3)
        new (stage->informationPool) Information(id, 0);
      // The music title receives the record's x; stage titles receive 0.
      if (id == notice::MusicTitle) new (stage->informationPool) Information(id, x);
      break;
    default:
      break;
  }
  return true;
}

std::string StageScriptPath(int stage) {
  char path[32];
  // %1d sets only a minimum width, so stage 12 gives stage12.dat.
  std::snprintf(path, sizeof path, "dat\\stage%1d.dat", stage);
  return path;
}

bool LoadStageScript(const std::string& path) {
  std::string fullPath;
  // A path or file that cannot be opened returns false; an empty or short file still returns true,
  // with no records.
  if (!MakeFullPath(&fullPath, path)) return false;
  std::FILE* file = OpenGameFileToRead(fullPath);
  if (file == nullptr) return false;
  TaskPool* pool = CurrentStage->stageLoaderPool;
  std::uint8_t bytes[StageScriptRecord::kBytes];
  for (int read = 0; read < kMaxScriptReads; ++read) {
    // A short read at end of file drops the partial record.
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) break;
    const StageScriptRecord record = StageScriptRecord::FromBytes(bytes);
    if (record.kind == script_kind::kStop) break;
    new (pool) StageLoader(record);  // the pool keeps 499; a 500th is dropped
  }
  std::fclose(file);
  return true;
}

void Scene_Stage::RunStageScript() {
  const std::int32_t difficulty = g_gameStatus.difficulty;
  for (StageLoader* record : LiveTasks<StageLoader>(stageLoaderPool)) {
    // A record whose frame never equals scriptFrame, or whose filter never admits the difficulty,
    // stays in the pool for the whole stage.
    if (record->frame != scriptFrame || !ScriptFilterAdmits(record->filter, difficulty)) continue;
    record->Execute();
    // Deleting right after Execute keeps the record from running again on a later pass.
    delete record;
  }
}
