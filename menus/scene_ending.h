// The ending (scene 6) after the third stage of a story game: an opening
// picture, seventeen steps of the character's story typed out beside credit
// lines, a closing picture; then the result scene. Holding the ex-shot button
// runs every timer 21 times as fast.
#pragma once

#include <cstdint>

#include "frame/scene_base.h"

namespace ending {

constexpr int kMaxLines = 100;
constexpr int kSlotBytes = 127;  // a line and its terminator
constexpr int kLineMaxBytes = kSlotBytes - 1;

constexpr int kKindPicture = 0;
constexpr int kKindStoryCredits = 2;
constexpr int kKindStoryOnly = 3;

constexpr int kSteps = 19;
struct StepLines {
  int kind;
  int story[2];  // lines of each character's story
  int credits;
};
// The data builder checks the text sources against this table.
inline constexpr StepLines kStepTable[kSteps] = {
    {kKindPicture, {0, 0}, 0},      {kKindStoryCredits, {5, 4}, 4}, {kKindStoryCredits, {5, 3}, 3},
    {kKindStoryCredits, {3, 3}, 2}, {kKindStoryCredits, {3, 5}, 2}, {kKindStoryCredits, {5, 4}, 4},
    {kKindStoryCredits, {5, 4}, 4}, {kKindStoryCredits, {5, 4}, 3}, {kKindStoryCredits, {5, 4}, 3},
    {kKindStoryCredits, {5, 4}, 3}, {kKindStoryCredits, {5, 3}, 3}, {kKindStoryCredits, {3, 5}, 3},
    {kKindStoryCredits, {5, 5}, 3}, {kKindStoryCredits, {4, 5}, 3}, {kKindStoryCredits, {4, 4}, 3},
    {kKindStoryCredits, {4, 4}, 3}, {kKindStoryOnly, {4, 5}, 0},    {kKindStoryCredits, {5, 4}, 2},
    {kKindPicture, {0, 0}, 0},
};

// Typing and waiting, in frames.
constexpr int kFramesPerChar = 3;
constexpr int kPauseLastLine = 150;
constexpr int kPauseShort = 10;  // after a line ending with '_'
constexpr int kPauseLine = 90;
constexpr int kCreditFirstWait = 40;
constexpr int kCreditHeadingWait = 120;
constexpr int kCreditSmallWait = 105;  // after a line beginning with '_'
constexpr int kCreditLineWait = 80;
constexpr int kCreditFadeIn = 30;
constexpr int kEndFade = 60;
constexpr int kPictureFrames = 480;
constexpr int kFastForward = 20;  // added to every timer while the ex-shot button is held

}  // namespace ending

class Scene_Ending : public Scene_Base {
 public:
  static constexpr int kExitFrames = 120;

  Scene_Ending();

  bool Initialize(bool frameSkip) override;
  bool Finalize() override;
  int Update() override;
  void Draw() override;

  bool LoadStory(const char* path);
  bool LoadCredit();
  void NextStep();
  void SetupStep();
  void DrawStory();
  void DrawCredits();
  void DrawPicture();

  // Line `index` of a file; an empty line past the loaded ones or the slots.
  const char* StoryLine(int index) const;
  const char* CreditLine(int index) const;
  // The story text leaves halfway through a step's end fade.
  bool StoryVisible() const { return fadeOut == 0 || fadeOut >= ending::kEndFade / 2; }

  std::int32_t step = -1;
  std::int32_t kind = -1;
  std::int32_t stepFrames = 0;
  std::int32_t storyFirst = -1;
  std::int32_t storyLineCount = 1;
  std::int32_t storyX = 0, storyY = 0;
  std::int32_t currentLine = 0;
  std::int32_t typedChars = 0;
  std::int32_t typeTimer = 0;
  std::uint8_t lineDone = 0;
  std::int32_t creditFirst = -1;
  std::int32_t creditLineCount = 1;
  std::int32_t creditX = 0, creditY = 0;
  std::int32_t creditLine = 0;
  std::int32_t creditAlign = 0;
  std::int32_t creditTimer = 0;
  std::int32_t fadeOut = 0;
  std::int32_t pictureDuration = 0;
  std::uint8_t storyDone = 0, creditsDone = 0;
  char storyText[ending::kMaxLines][ending::kSlotBytes] = {};
  char creditText[ending::kMaxLines][ending::kSlotBytes] = {};

 private:
  void UpdateStory();
  void UpdateCredits();
  void UpdateStepEnd(bool fast);
};

// Reads up to 100 lines of a text file into slots, line ends removed. Every
// slot is cleared first; a line too long for its slot is cut on a character
// boundary and the rest of it dropped. False when the file can't be opened.
bool LoadEndingText(const char* gamePath, char (&slots)[ending::kMaxLines][ending::kSlotBytes]);
