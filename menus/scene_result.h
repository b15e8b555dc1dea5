// The result (scene 5) after a story game: the outcome, and the name of a score
// that enters the fifteen-place table of its character and difficulty. The
// entry is stored when the scene ends; it then leads to the replay scene.
#pragma once

#include <cstdint>
#include <string>

#include "frame/pad_input.h"
#include "frame/scene_base.h"

struct ScoreData;
struct ScoreEntry;

class Scene_Result : public Scene_Base {
 public:
  static constexpr int kStateShowing = 1;
  static constexpr int kStateNameEntry = 2;
  // The fade in from black, during which no input is taken, and the exit fade.
  static constexpr int kFadeFrames = 120;

  Scene_Result();

  bool Initialize(bool frameSkip) override;
  bool Finalize() override;
  int Update() override;
  void Draw() override;

  // The entry Finalize stores: today's date, the typed glyphs then blanks,
  // the game's score and the stage it reached.
  ScoreEntry MakeEntry() const;

  std::int32_t state = kStateShowing;
  std::int32_t rank = 0;  // 1..15, or -1 when the score takes no place
  NameEntry nameEntry;
};

// The place (1..15) that score (high, low) takes in the table of (character,
// difficulty): the first entry it strictly beats. -1 when it beats none, or
// for a character or difficulty outside the tables.
int FindScoreRank(const ScoreData& data, int character, int difficulty, std::int32_t high, std::int32_t low);
// The score and stage as the result shows them.
std::string ResultScoreText(std::int32_t high, std::int32_t low);
std::string ResultStageText(int stage);
