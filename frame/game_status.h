// The one game-wide record of the current game: who plays on which difficulty,
// score and stock carried from stage to stage, the statistics of the current
// stage, the stage's random seed and the chosen replay slot.
#pragma once

#include <cstdint>

// Play modes.
constexpr std::uint16_t kPlayStory = 0;
constexpr std::uint16_t kPlayPractice = 1;
constexpr std::uint16_t kPlayReplay = 2;
constexpr std::uint16_t kPlayNone = 5;

// No constructor: the global is zero before static initialisation calls
// ResetRecord(true) (see frame/globals.cpp).
struct GameStatus {
  std::uint16_t difficulty;      // 0 Easy .. 4 Lunatic
  std::uint16_t character;       // 0 Kestra, 1 Sabel
  std::int32_t scoreLow;         // score modulo 100,000,000
  std::int32_t scoreHigh;        // score / 100,000,000
  std::int32_t logPosition;      // current entry of the stage's input log
  std::int32_t stageScoreLow;
  std::int32_t stageScoreHigh;
  std::int32_t power;            // 0 to 256
  std::uint16_t lives;
  std::uint16_t bombs;
  std::uint16_t stage;           // 1 to 3
  std::uint16_t playMode;        // kPlayStory, kPlayPractice, kPlayReplay, kPlayNone
  std::int32_t gameGrazes;
  std::int32_t stageGrazes;
  std::int32_t gamePointItems;   // +10 large, +1 small; extends are tested against it
  std::int32_t stagePointItems;
  std::int32_t extendsGiven;
  std::int32_t gameKills;
  std::int32_t stageKills;
  std::int32_t stageEnemies;
  std::int32_t stageCardsCaptured;
  std::int32_t stageCardsTimedOut;
  std::int32_t stageCardsEnded;
  std::int32_t stageItemsCollected;
  std::int32_t stageItemsCreated;
  std::int32_t stageBombsUsed;
  std::int32_t stageMisses;
  std::int32_t stageBombsAtMisses;
  std::uint8_t stageFired;
  std::uint8_t stageSlowed;
  std::int32_t dropCounter;
  std::uint32_t seed;
  std::int32_t stageYSum;
  std::int32_t stageCancels;
  std::uint16_t replaySlot;      // 1 to 15, 0 none
  std::uint8_t unsavable;        // 1: this game may not be saved as a replay

  // Starts a new game. Keeps the stage unless resetStage; keeps difficulty,
  // character, play mode and replay slot. Deletes the temporary stage files
  // "dat\stageN_ini" and "dat\stageN_pry" of stages 0 to 9.
  void Reset(bool resetStage);
  // Reset without touching the files: the record before main, whose stage
  // files start-up's own reset deletes once the run holds the game folder.
  void ResetRecord(bool resetStage);
  // Next stage of a story game: power and the stage counters start again.
  void NextStage();

 private:
  void ClearStageCounters();
};

extern GameStatus g_gameStatus;

// The difficulty as a table index, 0..4.
int DifficultyIndex();

// Adds to a counter of the status; a counter at the end of its range stays
// there, however long a game runs or whatever a replay started it at.
inline void CountUp(std::int32_t& counter, std::int32_t amount = 1) {
  const std::int64_t sum = static_cast<std::int64_t>(counter) + amount;
  counter = static_cast<std::int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}
