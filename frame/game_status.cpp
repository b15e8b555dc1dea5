#include "frame/game_status.h"

#include <algorithm>
#include <string>

#include "frame/file_helpers.h"
#include "platform/kit.h"

void GameStatus::ClearStageCounters() {
  stageGrazes = 0;
  stagePointItems = 0;
  stageKills = 0;
  stageEnemies = 0;
  stageCardsCaptured = 0;
  stageCardsTimedOut = 0;
  stageCardsEnded = 0;
  stageItemsCollected = 0;
  stageItemsCreated = 0;
  stageBombsUsed = 0;
  stageMisses = 0;
  stageBombsAtMisses = 0;
  stageFired = 0;
  stageSlowed = 0;
  stageYSum = 0;
  stageCancels = 0;
}

void GameStatus::Reset(bool resetStage) {
  ResetRecord(resetStage);
  // Leftovers of an earlier game would otherwise be joined into a replay.
  // A link goes with its file, so what a killed save left beside its target
  // can only be found before.
  RemoveLeftoversOfSaves(StageFilePaths());
  for (const std::string& path : StageFilePaths()) DeleteFileA(path.c_str());
}

void GameStatus::ResetRecord(bool resetStage) {
  scoreLow = 0;
  scoreHigh = 0;
  power = 0;
  lives = 3;
  bombs = 3;
  if (resetStage) stage = 1;
  gameGrazes = 0;
  gamePointItems = 0;
  extendsGiven = 0;
  gameKills = 0;
  logPosition = 0;
  unsavable = 0;
  stageScoreLow = 0;
  stageScoreHigh = 0;
  ClearStageCounters();
  dropCounter = 0;
  seed = 0;
}

void GameStatus::NextStage() {
  stage = static_cast<std::uint16_t>(stage + 1);
  power = 0;
  ClearStageCounters();
  seed = 0;
}

int DifficultyIndex() { return std::clamp<int>(g_gameStatus.difficulty, 0, 4); }
