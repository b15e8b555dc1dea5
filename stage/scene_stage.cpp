#include "stage/scene_stage.h"

#include <string>

#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/safe_file.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "stage/background.h"
#include "stage/my_ship.h"
#include "stage/score.h"
#include "stage/stage_script.h"
#include "stage/tally.h"
#include "texts.h"

namespace {

// Pools by creation rank: CreatePools makes them in this order and Finalize
// empties and frees them in it.
constexpr std::array<PoolId, kPoolCount> PoolsByCreation() {
  std::array<PoolId, kPoolCount> order{};
  for (const PoolSpec& spec : kPoolTable) order[static_cast<std::size_t>(spec.creationRank)] = spec.id;
  return order;
}
constexpr std::array<PoolId, kPoolCount> kCreationOrder = PoolsByCreation();

// Background set of stages 1 to 3.
constexpr std::int32_t kBackgroundSets[3] = {1, 3, 4};

}  // namespace

Scene_Stage::Scene_Stage() {
  frameNumber = 0;
  menuCursor.Setup(3, true, 0);
  confirmCursor.Setup(2, true, 0);
  pendingRun = InputLogEntry{0xFF, 127, 127, 0};
  for (InputLogEntry& entry : inputLog) entry = kNeutralInput;
}

// A scene the loop gave up on (a failed step, a closed window) is not
// finalised: no stage log, no score file, only its memory goes back.
Scene_Stage::~Scene_Stage() { ReleaseStageObjects(); }

TaskPool*& Scene_Stage::Pool(PoolId id) {
  switch (id) {
    case PoolId::MyShip: return myShipPool;
    case PoolId::MyShot: return myShotPool;
    case PoolId::MyBomb: return myBombPool;
    case PoolId::Enemy: return enemyPool;
    case PoolId::EShot: return eshotPool;
    case PoolId::Laser: return laserPool;
    case PoolId::StageLoader: return stageLoaderPool;
    case PoolId::Information: return informationPool;
    case PoolId::Particle: return particlePool;
    case PoolId::Item: return itemPool;
    case PoolId::BackObject: return backObjectPool;
    case PoolId::BackParticle: return backParticlePool;
    case PoolId::Boss: return bossPool;
    case PoolId::HitBox: return hitBoxPool;
  }
  return hitBoxPool;
}

bool Scene_Stage::Initialize(bool frameSkip) {
  WriteLogText(txt::StageEntered);
  Scene_Base::Initialize(frameSkip);
  ResetStageState();
  if (g_gameStatus.playMode == kPlayStory || g_gameStatus.playMode == kPlayPractice) {
    BeginStageRecord();
  } else if (g_gameStatus.playMode == kPlayReplay) {
    if (!LoadReplay()) {
      // Nothing to play back (the file changed since the list read it): the
      // first frame goes back to the replay list, as a playback that ended.
      state = StageState::ReplayOver;
      g_gameStatus.playMode = kPlayNone;
    }
    // Whatever the file held, play starts from a stock the game can hold.
    ClampStageStock(g_gameStatus);
  }
  CreatePools();
  // Play goes on where nothing can be saved: the counts stay in memory and
  // reach the file with the next save that works, unless the file is kept
  // as it is for the run, which no save of this run replaces.
  if (!g_spellData.SaveResults()) {
    if (!IsKeptInPlace(kSpellResultFile)) {
      WriteLogText(txt::SpellResultWriteFailed);
    } else if (FirstToldKeptInPlace(kSpellResultFile)) {
      WriteLogText(txt::SpellResultKeptAsItIs);
    }
  }
  if (!LoadStageData()) return false;
  finalized = 0;
  return true;
}

void Scene_Stage::ResetStageState() {
  state = StageState::Play;
  newRecord = 0;
  scriptFrame = 0;
  endFrame = 0;
  powerPulse = 0;
  pointPulse = 0;
  grazePulse = 0;
  g_gameStatus.stageScoreLow = 0;
  g_gameStatus.stageScoreHigh = 0;
  tally = nullptr;
  pendingRun.count = 0;
  pendingRunActive = 0;
  playButtons = 0;
  if (g_gameStatus.playMode == kPlayPractice) g_gameStatus.lives = 6;
  const int stage = g_gameStatus.stage;
  if (stage >= 1 && stage <= ScoreData::kStages) g_scoreData.practiceAvailable[stage - 1] = 1;
  shotWithSlow = g_config.shotWithSlow;
  exShotMethod = g_config.exShotBtn;
  for (InputLogEntry& entry : inputLog) entry = kNeutralInput;
  g_gameStatus.logPosition = 0;
}

void Scene_Stage::BeginStageRecord() {
  g_gameStatus.seed = static_cast<std::uint32_t>(GetMilliseconds(0));
  if (g_gameStatus.playMode == kPlayStory)
    WriteStageStartRecord(StageStartRecordPath(g_gameStatus.stage), MakeStageStartRecord(g_gameStatus));
}

void Scene_Stage::CreatePools() {
  for (PoolId id : kCreationOrder) {
    const PoolSpec& spec = PoolSpecOf(id);
    Pool(id) = new TaskPool(spec.nodeSize, spec.capacity);
  }
  ship = new (myShipPool) MyShip(180.0f, 400.0f);
}

bool Scene_Stage::LoadStageData() {
  const int stage = g_gameStatus.stage;
  if (!LoadStageScript(StageScriptPath(stage))) return false;
  if (!talk.Load(StoryPath(stage, g_gameStatus.character))) return false;
  talk.SetNameA(g_gameStatus.character == 0 ? txt::StagePlayerNameKestra : txt::StagePlayerNameSabel);
  // Stages are 1 to 3; any other number gets no background at all.
  if (stage >= 1 && stage <= 3) {
    background = new Background(kBackgroundSets[stage - 1]);
    background->SetStage(stage, true);
  }
  SetCreateAsRenderTarget(1);
  fieldImage = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);
  SeedRandom(g_gameStatus.seed);
  return true;
}

void Scene_Stage::ReleaseStageObjects() {
  // Every object first, then the pools: an object's destructor may still
  // look into another pool (a boss ends its parts).
  for (PoolId id : kCreationOrder) {
    if (TaskPool* pool = Pool(id)) DeleteAllTasks(pool);
  }
  for (PoolId id : kCreationOrder) {
    delete Pool(id);
    Pool(id) = nullptr;
  }
  delete background;
  background = nullptr;
  delete tally;
  tally = nullptr;
  ship = nullptr;
  boss = nullptr;
  if (fieldImage != -1) {
    SetCreateAsRenderTarget(1);
    ReleaseImage(fieldImage, 0);
    SetCreateAsRenderTarget(0);
    fieldImage = -1;
  }
}

bool Scene_Stage::Finalize() {
  if (background) background->Release();
  ReleaseStageObjects();
  for (const BgmSlot& slot : g_soundTable.bgm) {
    // A slot without music holds no handle (0 is never one).
    if (slot.handle > 0 && IsSoundPlaying(slot.handle) == 1) StopSound(slot.handle);
  }
  if (g_gameStatus.playMode == kPlayStory || g_gameStatus.playMode == kPlayPractice) {
    if (!WriteStageLog()) g_gameStatus.unsavable = 1;
    if (newRecord) g_scoreData.Save();
  }
  finalized = 1;
  WriteLogText(txt::StageLeft);
  return true;
}
