// The play records (scene 4): a menu, the high-score tables per character and
// difficulty, the practice records and the spell-card results. Changes no data.
#pragma once

#include <cstdint>

#include "frame/pad_input.h"
#include "frame/scene_base.h"

struct SpellData;

class Scene_Record : public Scene_Base {
 public:
  static constexpr int kPageMenu = 0;
  static constexpr int kPageScores = 1;
  static constexpr int kPagePractice = 2;
  static constexpr int kPageSpells = 3;
  static constexpr int kPageLeaving = 4;

  static constexpr int kLastCard = 16;
  static constexpr int kPageSlideFrames = 20;
  static constexpr int kChangeFadeFrames = 10;
  // Update hands over the pending id once more than this many exit frames ran.
  static constexpr int kExitFrames = 30;

  Scene_Record();

  int Update() override;
  void Draw() override;

  // The scene's own fields; tests read them.
  MenuCursor menuCursor;
  MenuCursor characterCursor;
  MenuCursor difficultyCursor;
  std::int32_t cardIndex = 0;
  std::int32_t pageDelay = 0;
  std::int32_t changeDelay = 0;
  std::int32_t page = kPageMenu;
  std::int32_t previousPage = kPageLeaving;

 private:
  void UpdateMenu();
  void UpdateTable();
  void UpdateSpells();
  void DrawPage(int which, int shift);
  void DrawMenuPage(int x);
  void DrawTablePage(int which, int x);
  void DrawSpellPage(int x);
  void DrawHelpLines(int which);
};

// What the spell-card page shows for a card at a difficulty: 2 when either
// character captured it, else 1 when either met it, else 0 (the placeholder).
int SpellCardStatus(const SpellData& data, int card, int difficulty);
// The glyph a stored name code is drawn with: codes outside the 56 glyphs
// (a damaged score file) show the blank.
int NameGlyphCode(std::uint32_t code);
