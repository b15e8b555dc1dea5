// The title (scene 1): the intro, then six menu pages (main, difficulty,
// character, practice stage, options, key configuration) with a ten-frame
// cross-fade between them. Its choices go into g_gameStatus.
#pragma once

#include <cstdint>

#include "frame/pad_input.h"
#include "frame/scene_base.h"

class Scene_Title : public Scene_Base {
 public:
  // Pages.
  static constexpr int kPageMain = 1;
  static constexpr int kPageDifficulty = 2;
  static constexpr int kPageCharacter = 3;
  static constexpr int kPageStage = 4;
  static constexpr int kPageOptions = 5;
  static constexpr int kPageKeys = 6;

  // Main menu items.
  static constexpr int kItemStory = 0;
  static constexpr int kItemPractice = 1;
  static constexpr int kItemReplays = 2;
  static constexpr int kItemRecords = 3;
  static constexpr int kItemOptions = 4;
  static constexpr int kItemQuit = 5;

  // Options rows and key rows.
  static constexpr int kOptionBgm = 0;
  static constexpr int kOptionSe = 1;
  static constexpr int kOptionSkipFrame = 2;
  static constexpr int kOptionKeys = 3;
  static constexpr int kOptionSave = 4;
  static constexpr int kKeyBack = 0;
  static constexpr int kKeyFirstButton = 1;
  static constexpr int kKeyLastButton = 5;
  static constexpr int kKeyShotWithSlow = 6;
  static constexpr int kKeyExShot = 7;
  static constexpr int kKeySave = 8;

  // The slide value a page change starts with; Draw sees 2 to 11, then 0.
  static constexpr int kSlideStart = 1;
  static constexpr int kSlideEnd = 12;
  // Frames of the exit before Update hands over the next scene id.
  static constexpr int kExitFrames = 90;

  Scene_Title();

  bool Initialize(bool frameSkip) override;
  bool Finalize() override;
  int Update() override;
  void Draw() override;

  // The scene's own fields; tests read them.
  MenuCursor mainCursor;
  MenuCursor difficultyCursor;
  MenuCursor characterCursor;
  MenuCursor optionCursor;
  MenuCursor stageCursor;
  MenuCursor keyCursor;
  std::int32_t slide = 0;
  std::int32_t page = kPageMain;
  std::int32_t previousPage = 0;
  bool menuLive = false;
  std::uint32_t keyMasks[5] = {};

 private:
  void ChangePage(int next);
  void RequestScene(int id);

  void UpdateMainPage();
  void UpdateDifficultyPage();
  void UpdateCharacterPage();
  void UpdateStagePage();
  void UpdateOptionsPage();  // title_options.cpp
  void UpdateKeyPage();      // title_options.cpp

  void DrawPage(int which, int s);
  void DrawMainPage(int s);
  void DrawDifficultyPage(int s);
  void DrawCharacterPage(int s);
  void DrawStagePage(int s);
  void DrawOptionsPage(int s);  // title_options.cpp
  void DrawKeyPage(int s);      // title_options.cpp
  void DrawHelpLine();
  // Brightness of the selection bar, cycling through the hues with the frame.
  void SetCycleBrightness() const;
};

// Text of a sound level 1..12 on the options page ("ミュート", "5%" ... "100%").
const char* SoundLevelText(int level);
// One step of a sound level: up 1 -> 2 -> ... -> 12 -> 1, down the other way.
int StepSoundLevel(int level, bool up);
// Name of a button mask on the key page; nullptr for a mask that is none of the ten.
const char* ButtonMaskName(std::uint32_t mask);
// The key page's swap: `row` (0..4) takes `mask`; an entry already holding it
// takes the row's old mask, so no two functions share a button.
void AssignButton(std::uint32_t (&masks)[5], int row, std::uint32_t mask);
