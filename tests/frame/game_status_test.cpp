/*
 * Tests GameStatus on a status with every counter non-zero. They check what Reset clears and
 * keeps, both with and without a return to stage 1, and that Reset deletes the temporary stage
 * files in dat but no other file. They also check that NextStage keeps score and stock while
 * clearing power and the per-stage counters.
 */
#include "frame/game_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/test_env.h"

namespace {

namespace fs = std::filesystem;

class GameStatusTest : public qmtest::TempDirTest {};

// A status in the middle of a game, every counter non-zero.
GameStatus MidGame() {
  // Zero-initialised and then every counter set non-zero, so a check for 0 after a call proves the
  // call cleared the field.
  GameStatus s{};
  s.difficulty = 3;
  s.character = 1;
  s.scoreLow = 23456789;
  s.scoreHigh = 1;
  s.logPosition = 77;
  s.stageScoreLow = 5000;
  s.stageScoreHigh = 2;
  s.power = 200;
  s.lives = 1;
  s.bombs = 2;
  s.stage = 2;
  s.playMode = kPlayPractice;
  s.gameGrazes = s.stageGrazes = 10;
  s.gamePointItems = s.stagePointItems = 11;
  s.extendsGiven = 1;
  s.gameKills = s.stageKills = 12;
  s.stageEnemies = s.stageCardsCaptured = s.stageCardsTimedOut = s.stageCardsEnded = 3;
  s.stageItemsCollected = s.stageItemsCreated = s.stageBombsUsed = s.stageMisses = 4;
  s.stageBombsAtMisses = 5;
  s.stageFired = s.stageSlowed = 1;
  s.dropCounter = 9;
  s.seed = 12345;
  s.stageYSum = 100000;
  s.stageCancels = 6;
  s.replaySlot = 7;
  s.unsavable = 1;
  return s;
}

// Shared by the Reset and NextStage tests: both clear these, the seed included.
void ExpectStageCountersCleared(const GameStatus& s) {
  EXPECT_EQ(s.stageGrazes, 0);
  EXPECT_EQ(s.stagePointItems, 0);
  EXPECT_EQ(s.stageKills, 0);
  EXPECT_EQ(s.stageEnemies, 0);
  EXPECT_EQ(s.stageCardsCaptured, 0);
  EXPECT_EQ(s.stageCardsTimedOut, 0);
  EXPECT_EQ(s.stageCardsEnded, 0);
  EXPECT_EQ(s.stageItemsCollected, 0);
  EXPECT_EQ(s.stageItemsCreated, 0);
  EXPECT_EQ(s.stageBombsUsed, 0);
  EXPECT_EQ(s.stageMisses, 0);
  EXPECT_EQ(s.stageBombsAtMisses, 0);
  EXPECT_EQ(s.stageFired, 0);
  EXPECT_EQ(s.stageSlowed, 0);
  EXPECT_EQ(s.stageYSum, 0);
  EXPECT_EQ(s.stageCancels, 0);
  EXPECT_EQ(s.seed, 0u);
}

TEST_F(GameStatusTest, ResetStartsANewGameAndKeepsTheChoices) {
  // true sends the stage back to 1, false keeps stage 2 from MidGame.
  for (bool resetStage : {true, false}) {
    SCOPED_TRACE(resetStage);
    GameStatus s = MidGame();
    s.Reset(resetStage);
    EXPECT_EQ(s.stage, resetStage ? 1 : 2);
    EXPECT_EQ(s.scoreLow, 0);
    EXPECT_EQ(s.scoreHigh, 0);
    EXPECT_EQ(s.stageScoreLow, 0);
    EXPECT_EQ(s.stageScoreHigh, 0);
    EXPECT_EQ(s.power, 0);
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.bombs, 3);
    EXPECT_EQ(s.gameGrazes, 0);
    EXPECT_EQ(s.gamePointItems, 0);
    EXPECT_EQ(s.extendsGiven, 0);
    EXPECT_EQ(s.gameKills, 0);
    EXPECT_EQ(s.logPosition, 0);
    EXPECT_EQ(s.unsavable, 0);
    EXPECT_EQ(s.dropCounter, 0);
    ExpectStageCountersCleared(s);
    // Chosen by the title or the replay scene, not by a new game.
    EXPECT_EQ(s.difficulty, 3);
    EXPECT_EQ(s.character, 1);
    EXPECT_EQ(s.playMode, kPlayPractice);
    EXPECT_EQ(s.replaySlot, 7);
  }
}

// Names stage0_ini to stage9_ini and their _pry partners; a stage script and the score file beside
// them must survive.
TEST_F(GameStatusTest, ResetDeletesTheTemporaryStageFilesOfStagesZeroToNine) {
  for (int n = 0; n <= 9; ++n) {
    qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(n) + "_ini"), "x");
    qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(n) + "_pry"), "x");
  }
  qmtest::WriteFile(dir_ / "dat" / "stage1.dat", "script");
  qmtest::WriteFile(dir_ / "dat" / "score.dat", "keep");
  GameStatus s = MidGame();
  s.Reset(true);
  for (int n = 0; n <= 9; ++n) {
    EXPECT_FALSE(fs::exists(dir_ / "dat" / ("stage" + std::to_string(n) + "_ini"))) << n;
    EXPECT_FALSE(fs::exists(dir_ / "dat" / ("stage" + std::to_string(n) + "_pry"))) << n;
  }
  EXPECT_TRUE(fs::exists(dir_ / "dat" / "stage1.dat"));
  EXPECT_TRUE(fs::exists(dir_ / "dat" / "score.dat"));
  // Nothing to delete is not an error.
  s.Reset(true);
}

// Stage goes from 2 to 3 and power drops to 0. The stage score of 5000 is kept, unlike the
// counters that ExpectStageCountersCleared checks.
TEST_F(GameStatusTest, NextStageCarriesStockAndScoreButNotPower) {
  GameStatus s = MidGame();
  s.NextStage();
  EXPECT_EQ(s.stage, 3);
  EXPECT_EQ(s.power, 0);
  EXPECT_EQ(s.lives, 1);
  EXPECT_EQ(s.bombs, 2);
  EXPECT_EQ(s.scoreLow, 23456789);
  EXPECT_EQ(s.scoreHigh, 1);
  EXPECT_EQ(s.stageScoreLow, 5000);
  EXPECT_EQ(s.logPosition, 77);
  EXPECT_EQ(s.gameGrazes, 10);
  EXPECT_EQ(s.gamePointItems, 11);
  EXPECT_EQ(s.extendsGiven, 1);
  EXPECT_EQ(s.gameKills, 12);
  EXPECT_EQ(s.dropCounter, 9);
  EXPECT_EQ(s.unsavable, 1);
  ExpectStageCountersCleared(s);
}

}  // namespace
