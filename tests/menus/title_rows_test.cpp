// Every row of every title page: where each press moves the cursor, the wrap
// at both ends, and which row the drawn page shows selected; the labels and
// values the options and key pages show.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "drawn_rows.h"
#include "frame/resources.h"
#include "menu_fixture.h"
#include "menus/scene_title.h"
#include "texts.h"

using namespace menutest;

namespace {

constexpr int kFakeImage = 700000;  // image index i draws as handle kFakeImage + i

class TitleRowsTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    savedImages_ = g_imageTable;
    for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = kFakeImage + i;
    KitSetCallRecorder([this](const KitCall& c) { calls_.push_back(c); });
  }
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    g_imageTable = savedImages_;
    MenuSceneTest::TearDown();
  }
  // Ends the intro and walks `route` from the main menu, letting every
  // cross-fade finish.
  void Open(Scene_Title& title, const std::vector<int>& route, int decide = kA) {
    ASSERT_TRUE(title.Initialize(false));
    Frame(title, decide);
    Frame(title, 0);
    for (int m : route) {
      Tap(title, m);
      Idle(title, 12);
    }
  }
  // A press, then the calls of the drawn frame that lets it go.
  void Press(Scene_Title& title, int mask) {
    Frame(title, mask);
    calls_.clear();
    Frame(title, 0);
  }

  std::vector<KitCall> calls_;
  ImageTable savedImages_;
};

bool IsImage(const KitCall& c, int index) {
  return std::string_view(c.name).starts_with("DrawImage") && c.handle == kFakeImage + index;
}

// Pages of pictures: row k is drawn with `normal[k]` or, selected, `selected[k]`.
Shown PictureRows(const std::vector<KitCall>& calls, const std::vector<int>& normal, const std::vector<int>& selected) {
  Shown s;
  for (std::size_t k = 0; k < normal.size(); ++k) {
    const bool plain = std::any_of(calls.begin(), calls.end(), [&](const KitCall& c) { return IsImage(c, normal[k]); });
    const bool lit = std::any_of(calls.begin(), calls.end(), [&](const KitCall& c) { return IsImage(c, selected[k]); });
    if (plain || lit) ++s.rows;
    if (lit) MarkSelected(s, static_cast<int>(k));
  }
  return s;
}

Shown MainRows(const std::vector<KitCall>& calls) {
  return PictureRows(calls, {17, 21, 23, 25, 27, 29}, {18, 22, 24, 26, 28, 30});
}
Shown DifficultyRows(const std::vector<KitCall>& calls) {
  return PictureRows(calls, {31, 32, 33, 34, 35}, {36, 37, 38, 39, 40});
}
Shown CharacterRows(const std::vector<KitCall>& calls) {
  return PictureRows(calls, {46, 48}, {47, 49});
}

// The stage page: row k's stage digit k + 1 at x 266, y 210 + 40k; the
// unselected rows are dimmed to 117.
Shown StageRows(const std::vector<KitCall>& calls) {
  return UndimmedRow(calls, [](const KitCall& c) {
    for (int k = 0; k < 3; ++k)
      if (IsImage(c, img::kDigitFirst + k + 1) && c.ints[0] == 266 && c.ints[1] == 210 + 40 * k) return k;
    return -1;
  });
}

// Text pages: row i's label in front at (x, top + 24i); the selected one white.
Shown OptionRows(const std::vector<KitCall>& calls) { return WhiteTextRow(calls, 126, 210, 24); }
Shown KeyRows(const std::vector<KitCall>& calls) { return WhiteTextRow(calls, 86, 200, 24); }

struct PageCase {
  const char* name;
  std::vector<int> route;   // from the main menu
  std::uint8_t reached[3];  // the score file's practice flags
  int page;
  MenuCursor Scene_Title::*cursor;
  RowWalk walk;
  Shown (*shown)(const std::vector<KitCall>&);
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class TitlePageRowsTest : public TitleRowsTest, public ::testing::WithParamInterface<PageCase> {};

const PageCase kPages[] = {
    {"Main", {}, {1, 0, 0}, Scene_Title::kPageMain, &Scene_Title::mainCursor,
     WrapWalk(kDown, kUp, 0, AllRows(6), 6), MainRows},
    {"Difficulty", {kA}, {1, 0, 0}, Scene_Title::kPageDifficulty, &Scene_Title::difficultyCursor,
     WrapWalk(kDown, kUp, 0, AllRows(5), 5), DifficultyRows},
    {"Character", {kA, kA}, {1, 0, 0}, Scene_Title::kPageCharacter, &Scene_Title::characterCursor,
     WrapWalk(kRight, kLeft, 0, AllRows(2), 2), CharacterRows},
    {"PracticeAllStages", {kDown, kA, kA, kA}, {1, 1, 1}, Scene_Title::kPageStage, &Scene_Title::stageCursor,
     WrapWalk(kDown, kUp, 0, AllRows(3), 3), StageRows},
    {"PracticeSkipsStage2", {kDown, kA, kA, kA}, {1, 0, 1}, Scene_Title::kPageStage, &Scene_Title::stageCursor,
     WrapWalk(kDown, kUp, 0, {0, 2}, 2), StageRows},
    {"PracticeStage1Only", {kDown, kA, kA, kA}, {1, 0, 0}, Scene_Title::kPageStage, &Scene_Title::stageCursor,
     WrapWalk(kDown, kUp, 0, {0}, 1), StageRows},
    // Left and right set the values of these two pages.
    {"Options", {kUp, kUp, kA}, {1, 0, 0}, Scene_Title::kPageOptions, &Scene_Title::optionCursor,
     WrapWalk(kDown, kUp, 0, AllRows(5), 5, false), OptionRows},
    {"Keys", {kUp, kUp, kA, kUp, kUp, kA}, {1, 0, 0}, Scene_Title::kPageKeys, &Scene_Title::keyCursor,
     WrapWalk(kDown, kUp, 0, AllRows(9), 9, false), KeyRows},
};

// Each page opens on its first row; every press moves one row (skipping the
// stages not reached), past either end to the other, and the drawn page
// shows that row selected.
TEST_P(TitlePageRowsTest, EveryRowInBothDirectionsWrapsAndIsDrawnSelected) {
  const PageCase& c = GetParam();
  for (int k = 0; k < 3; ++k) g_scoreData.practiceAvailable[k] = c.reached[k];
  Scene_Title title;
  Open(title, c.route);
  ASSERT_EQ(title.page, c.page);
  CheckRowWalk(c.walk, title.*c.cursor, [&](int mask) {
    Press(title, mask);
    EXPECT_EQ(title.page, c.page);
    return calls_;
  }, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Pages, TitlePageRowsTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The help line under the menu: the main menu's names its row, the
// difficulty and character pages name the page, the others have none.
TEST_F(TitleRowsTest, HelpLineNamesTheRowOrThePage) {
  struct Case {
    const char* name;
    std::vector<int> route;  // from the main menu
    std::vector<int> moves;  // then on the page, without waiting
    int x;
    const char* text;        // nullptr: no help line
  };
  const Case cases[] = {
      {"Story", {}, {}, 170, txt::HelpStory},
      {"Practice", {}, {kDown}, 160, txt::HelpPractice},
      {"Replays", {}, {kDown, kDown}, 230, txt::HelpReplay},
      {"Records", {}, {kDown, kDown, kDown}, 220, txt::HelpRecord},
      {"Options", {}, {kUp, kUp}, 210, txt::HelpOptions},
      {"Quit", {}, {kUp}, 220, txt::HelpQuit},
      {"DifficultyFirst", {kA}, {}, 160, txt::HelpDifficulty},
      {"DifficultyLast", {kA}, {kUp}, 160, txt::HelpDifficulty},
      {"CharacterFirst", {kA, kA}, {}, 170, txt::HelpCharacter},
      {"CharacterSecond", {kA, kA}, {kRight}, 170, txt::HelpCharacter},
      {"StagePage", {kDown, kA, kA, kA}, {}, 0, nullptr},
      {"OptionsPage", {kUp, kUp, kA}, {}, 0, nullptr},
      {"KeyPage", {kUp, kUp, kA, kUp, kUp, kA}, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_padInput = PadInput{};
    Scene_Title title;
    Open(title, c.route);
    for (int m : c.moves) Tap(title, m);
    calls_.clear();
    Frame(title, 0);
    std::vector<std::pair<int, std::string>> help;
    for (const KitCall& call : calls_)
      if (std::string_view(call.name) == "DrawTextWithFont" && call.ints[1] == 440) help.emplace_back(call.ints[0], call.text);
    if (c.text == nullptr) {
      EXPECT_TRUE(help.empty());
    } else {
      EXPECT_EQ(help, (std::vector<std::pair<int, std::string>>{{c.x, c.text}}));
    }
  }
}

// Each row of the practice-stage page shows the record of the chosen
// character and difficulty for its stage: a negative part shows 0, a high
// part its two digits before the eight of the low part.
TEST_F(TitleRowsTest, StageRowsShowTheChosenTablesRecords) {
  for (int k = 0; k < 3; ++k) g_scoreData.practiceAvailable[k] = 1;
  for (auto& character : g_scoreData.practice)
    for (auto& difficulty : character)
      for (ScoreEntry& e : difficulty) e.scoreLow = 77;  // the other tables
  ScoreEntry* chosen = g_scoreData.practice[1][3];
  chosen[0].scoreLow = 5;
  chosen[1].scoreLow = 5;
  chosen[1].scoreHigh = 1;
  chosen[2].scoreLow = -1;
  Scene_Title title;
  // Practice, Hard, the second character.
  Open(title, {kDown, kA, kDown, kDown, kDown, kA, kRight, kA});
  ASSERT_EQ(title.page, Scene_Title::kPageStage);
  ASSERT_EQ(g_gameStatus.difficulty, 3);
  ASSERT_EQ(g_gameStatus.character, 1);
  calls_.clear();
  Frame(title, 0);
  std::vector<std::pair<int, int>> rows[3];  // (x, digit) of each row's stage number and record
  for (const KitCall& c : calls_) {
    const int digit = c.handle - kFakeImage - img::kDigitFirst;
    if (std::string_view(c.name) != "DrawImage" || digit < 0 || digit > 9) continue;
    for (int k = 0; k < 3; ++k)
      if (c.ints[1] == 210 + 40 * k) rows[k].emplace_back(c.ints[0], digit);
  }
  std::vector<std::pair<int, int>> high = {{266, 2}, {346, 1}};
  for (int i = 0; i < 8; ++i) high.emplace_back(362 + 16 * i, i == 7 ? 5 : 0);
  EXPECT_EQ(rows[0], (std::vector<std::pair<int, int>>{{266, 1}, {474, 5}}));
  EXPECT_EQ(rows[1], high);
  EXPECT_EQ(rows[2], (std::vector<std::pair<int, int>>{{266, 3}, {474, 0}}));
}

// The texts drawn at x (the shadows lie 2 pixels aside), in the order drawn.
std::vector<std::string> TextsAt(const std::vector<KitCall>& calls, int x) {
  std::vector<std::string> out;
  int lastY = -1;
  for (const KitCall& c : calls) {
    if (std::string_view(c.name) != "DrawTextWithFont" || c.ints[0] != x) continue;
    if (c.ints[1] != lastY) out.push_back(c.text);  // a gradient's bands draw one text
    lastY = c.ints[1];
  }
  return out;
}

struct ValueCase {
  const char* name;
  int bgm, se, skipFrame, shotWithSlow, exShot;
  std::uint32_t masks[5];
  std::vector<std::string> optionValues;  // BGM, SE, drawing mode
  std::vector<std::string> keyValues;     // the five buttons, slow mode, ex-shot mode
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class TitleValuesTest : public TitleRowsTest, public ::testing::WithParamInterface<ValueCase> {};

const ValueCase kValues[] = {
    {"Defaults", 12, 12, 0, 0, 0, {16, 32, 64, 128, 4096},
     {"100%", "100%", txt::SkipFrameSlowdown},
     {txt::ButtonA, txt::ButtonB, txt::ButtonC, txt::ButtonX, txt::ButtonStart, txt::ShotWithSlowOff, txt::ExShotRepress}},
    {"EndsOfEveryRange", 1, 2, 1, 1, 2, {8192, 256, 512, 1024, 2048},
     {txt::LevelMute, "5%", txt::SkipFrameDrop},
     {txt::ButtonM, txt::ButtonY, txt::ButtonZ, txt::ButtonL, txt::ButtonR, txt::ShotWithSlowOn, txt::ExShotEither}},
    // A mask that is no single button shows no name.
    {"Middle", 7, 3, 0, 0, 1, {16, 3, 64, 128, 4096},
     {"50%", "10%", txt::SkipFrameSlowdown},
     {txt::ButtonA, txt::ButtonC, txt::ButtonX, txt::ButtonStart, txt::ShotWithSlowOff, txt::ExShotButton}},
};

// The labels of every row and the values the configuration gives them.
TEST_P(TitleValuesTest, OptionAndKeyRowsShowTheirLabelsAndValues) {
  const ValueCase& c = GetParam();
  g_config.bgm = c.bgm;
  g_config.se = c.se;
  g_config.skipFrame = c.skipFrame;
  g_config.shotWithSlow = c.shotWithSlow;
  g_config.exShotBtn = c.exShot;
  g_config.button1 = static_cast<int>(c.masks[0]);
  g_config.button2 = static_cast<int>(c.masks[1]);
  g_config.button3 = static_cast<int>(c.masks[2]);
  g_config.button4 = static_cast<int>(c.masks[3]);
  g_config.button5 = static_cast<int>(c.masks[4]);
  Scene_Title title;
  // The options page through the configured decide button, then its row 3.
  const int decide = static_cast<int>(c.masks[0]);
  Open(title, {kUp, kUp, decide}, decide);
  ASSERT_EQ(title.page, Scene_Title::kPageOptions);
  calls_.clear();
  Frame(title, 0);
  EXPECT_EQ(TextsAt(calls_, 126), (std::vector<std::string>{"BGM", "SE", txt::OptionDrawing, txt::OptionKeyConfig,
                                                             txt::SaveSettings}));
  EXPECT_EQ(TextsAt(calls_, 370), c.optionValues);

  Taps(title, {kUp, kUp, decide});
  Idle(title, 12);
  ASSERT_EQ(title.page, Scene_Title::kPageKeys);
  calls_.clear();
  Frame(title, 0);
  EXPECT_EQ(TextsAt(calls_, 86),
            (std::vector<std::string>{txt::KeyBackWithoutSaving, txt::KeyShot, txt::KeySlow, txt::KeyBomb,
                                      txt::KeyExShot, txt::KeyPause, txt::KeySlowButtonMode, txt::KeyExShotMode,
                                      txt::SaveSettings}));
  EXPECT_EQ(TextsAt(calls_, 350), c.keyValues);
}

INSTANTIATE_TEST_SUITE_P(Config, TitleValuesTest, ::testing::ValuesIn(kValues),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

}  // namespace
