// The whole story played by the input bot on every level with both
// characters, through the real scenes from the built run data on the null
// renderer: stages 1, 2 and 3, the ending, the result with its name entry
// and the replay scene saving the play. Stages the bot does not reach in the
// story are played in practice and saved too. Then every stage played is
// played back from its saved replay and must repeat the run frame by frame
// to the same score; on one level it is played back drawn as well, which
// must repeat the undrawn run too. Nothing may show a message box or log
// trouble.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/story_bot.h"

namespace {

using namespace soak;

using StorySoak = StoryBotTest;

// The levels whose stages are also played back drawn: Hard with both
// characters; in the sanitizer build its hardest level.
bool PlayedBackDrawn(int difficulty) { return difficulty == (kSanitized ? 4 : 3); }

TEST_P(StorySoak, BotPlaysTheStoryAndEveryStageReplaysToTheSameScore) {
  const auto [difficulty, character] = GetParam();
  const std::vector<PlayedStage> played = PlayEveryStage(difficulty, character);
  for (const PlayedStage& p : played) {
    if (p.run.trace.empty()) continue;
    std::cout << "[ soak     ] level " << difficulty << " character " << character << ": "
              << (p.story ? "story" : "practice") << " stage " << p.stage << ", " << p.run.trace.size()
              << " frames, " << (p.run.stageCleared ? "cleared" : "out of lives") << ", score "
              << p.run.trace.back().scoreHigh << ":" << p.run.trace.back().scoreLow << ", bombs "
              << p.run.bombsUsed << ", enemies" << Kinds(p.run.enemyKinds) << ", bosses"
              << Kinds(p.run.bossKinds) << "\n";
  }
  for (const PlayedStage& p : played) {
    PlayBack(p, false);
    // Drawing never changes play: played back drawn, every stage and its
    // bosses repeat the undrawn run frame for frame.
    if (PlayedBackDrawn(difficulty)) PlayBack(p, true);
  }
  ExpectQuietLog();
}

// Every level with both characters; the sanitizer build plays the easiest
// and the hardest level, one character each, to keep its run time short.
std::vector<std::tuple<int, int>> Combinations() {
  if (kSanitized) return {{0, 0}, {4, 1}};
  std::vector<std::tuple<int, int>> all;
  for (int d = 0; d < 5; ++d)
    for (int c = 0; c < 2; ++c) all.emplace_back(d, c);
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryLevelBothCharacters, StorySoak, testing::ValuesIn(Combinations()), soak::LevelParamName);

}  // namespace
