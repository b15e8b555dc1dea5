// The stage-end bonus board: seventeen awards evaluated once, revealed row by
// row. It shows the stage's bonus and changes no score.
#pragma once

#include <cstdint>

struct GameStatus;

class StageTally {
 public:
  static constexpr int kAwardCount = 17;

  // Evaluates the awards from the game status; frames is the scene's frame
  // number when the tally starts.
  explicit StageTally(std::int32_t frames);
  void Draw() const;
  static std::int32_t AwardValue(std::int32_t bit);
  // Thresholds above which the stage's grazes and cancels earn their awards.
  static std::int32_t GrazeThreshold(int difficulty, int stage);
  static std::int32_t CancelThreshold(int difficulty, int stage);

  std::uint32_t awardBits = 0;
  std::int64_t sum = 0;  // 64 bits: a damaged stock must not wrap the board
  std::int32_t awardCount = 0;
  std::int32_t revealCounter = 0;
  std::int32_t countUpLength = 0;
  const GameStatus* status = nullptr;
};
