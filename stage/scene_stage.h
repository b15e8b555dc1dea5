// The play scene: one stage in story, practice or replay playback. It owns
// every object of the stage in its pools, the ship, the input log, the
// dialogue, the background and the stage-end tally, and is reachable through
// CurrentStage while it exists.
#pragma once

#include <cstdint>

#include "frame/pad_input.h"
#include "frame/scene_base.h"
#include "frame/task.h"
#include "stage/input_log.h"
#include "stage/pools.h"
#include "stage/talk.h"

class MyShip;
class Boss;
class StageTally;
class Background;

enum class StageState : std::int32_t {
  Play = 0,
  Paused = 1,
  PracticeOver = 2,
  PracticeOverRecord = 3,
  ReplayOver = 4,
  Tally = 5,
  PracticeClear = 6,
  PracticeClearRecord = 7,
  ReplayClear = 8,
  StoryOver = 9,
};

// Pages of the pause and end menus.
namespace menu_page {
enum : std::int32_t {
  Pause = 0,
  ConfirmRestart = 1,
  ConfirmTitle = 2,
  Clear = 3,
  ClearRecord = 4,
  Over = 5,
  OverRecord = 6,
  None = 7,
};
}

class Scene_Stage : public Scene_Base {
 public:
  Scene_Stage();
  ~Scene_Stage() override;

  bool Initialize(bool frameSkip) override;
  bool Finalize() override;
  int Update() override;
  void Draw() override;

  // Steps of Initialize.
  void ResetStageState();
  void BeginStageRecord();
  void CreatePools();
  bool LoadStageData();

  void OnPlayerOutOfLives();
  void BeginStageTally();
  void UpdateTally();
  void UpdateInformation();

  // Playfield layers.
  void DrawExGauge();
  void DrawLasers();
  void DrawLaserGlow();

  void UpdateLasers();

  // Collision passes, in the order the frame runs them.
  void FindPlayerTargets();
  void CollidePlayerEShots();
  void CollidePlayerLasers();
  void CollideShotsEnemies();
  void CollideShotsBosses();
  void CollideShotsHitBoxes();
  void CollideBombsEnemies();
  void CollideBombsBosses();
  void CollideBombsHitBoxes();
  void AttractItemsByBombs();
  void CollideBombsEShots();
  void CollideBombsLasers();

  // Stage script, input log and replay.
  void RunStageScript();
  bool LoadReplay();
  void RecordInput();
  void PlaybackInput();
  bool WriteStageLog();

  // Background segments and billboards.
  void ScrollBackObjects();
  void DrawBackObjects();
  void UpdateBackParticles();

  // The pool of `id` (rows of kPoolTable).
  TaskPool*& Pool(PoolId id);

  std::int32_t fieldImage = -1;
  std::uint8_t finalized = 1;
  // Pools, in the order of kPoolTable's rows.
  TaskPool* myShipPool = nullptr;
  TaskPool* myShotPool = nullptr;
  TaskPool* myBombPool = nullptr;
  TaskPool* enemyPool = nullptr;
  TaskPool* eshotPool = nullptr;
  TaskPool* laserPool = nullptr;
  TaskPool* stageLoaderPool = nullptr;
  TaskPool* informationPool = nullptr;
  TaskPool* particlePool = nullptr;
  TaskPool* itemPool = nullptr;
  TaskPool* backObjectPool = nullptr;
  TaskPool* backParticlePool = nullptr;
  TaskPool* bossPool = nullptr;
  TaskPool* hitBoxPool = nullptr;
  MyShip* ship = nullptr;
  Boss* boss = nullptr;
  std::int32_t replayPlayMode = -1;
  std::uint8_t shotWithSlow = 0;
  std::uint8_t exShotMethod = 0;
  std::uint8_t newRecord = 0;
  std::int32_t menuPage = menu_page::None;
  MenuCursor menuCursor;
  MenuCursor confirmCursor;
  NameEntry nameEntry;
  std::uint8_t buttons = 0;
  std::uint8_t pressed = 0;
  std::uint8_t analogX = 127;
  std::uint8_t analogY = 127;
  InputLogEntry pendingRun;
  InputLogEntry inputLog[kInputLogEntries];
  std::int32_t scriptFrame = 0;
  Talk talk;
  std::uint8_t bossPresent = 0;
  std::uint8_t stageCleared = 0;
  std::uint8_t cameraWaiting = 0;
  std::int32_t endFrame = 0;
  StageTally* tally = nullptr;
  Background* background = nullptr;
  StageState state = StageState::Play;
  std::int32_t shakeX = 0;
  std::int32_t shakeY = 0;
  std::int32_t shakeOn = 0;
  std::int32_t powerPulse = 0;
  std::int32_t pointPulse = 0;
  std::int32_t grazePulse = 0;
  std::int32_t exGauge = 0;
  std::uint8_t spellCardActive = 0;

  // Buttons of the last frame of play: `pressed` is taken against them, so
  // menu frames between two frames of play never change what a replay sees.
  std::uint8_t playButtons = 0;
  // The pending run holds an input (buttons 0xFF are a real input too).
  std::uint8_t pendingRunActive = 0;

 private:
  // Frees the pools, background, tally and field image. Finalize's file and
  // sound work is not part of it.
  void ReleaseStageObjects();
  void StepPools();
  void RunCollisionPasses();
  int UpdateMenu();
  int UpdatePauseMenu();
  void DrawHud();
  void DrawPlayfield();
  void DrawMenuPage();
};
