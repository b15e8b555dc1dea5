#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "drawn_rows.h"
#include "menu_fixture.h"
#include "texts.h"
#include "common/record_files.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "menus/scene_record.h"

using namespace menutest;

namespace {

TEST(SpellCardStatus, CaptureBeatsAttemptOfEitherCharacter) {
  SpellData data;
  data.Reset();
  const int card = 4;
  const int difficulty = 3;
  EXPECT_EQ(SpellCardStatus(data, card, difficulty), 0);
  data.attempts[SpellData::CounterIndex(card, 1, difficulty)] = 2;  // only the second character
  EXPECT_EQ(SpellCardStatus(data, card, difficulty), 1);
  data.captures[SpellData::CounterIndex(card, 1, difficulty)] = 1;
  EXPECT_EQ(SpellCardStatus(data, card, difficulty), 2);
  // Neighbouring cards and difficulties are untouched.
  EXPECT_EQ(SpellCardStatus(data, card, difficulty - 1), 0);
  EXPECT_EQ(SpellCardStatus(data, card + 1, difficulty), 0);
  EXPECT_EQ(SpellCardStatus(data, 17, 0), 0);
}

TEST(NameGlyphCode, CodesOutsideTheGlyphsShowBlank) {
  const struct {
    std::uint32_t code;
    int glyph;
  } cases[] = {{0, 0}, {1, 1}, {26, 26}, {55, 55}, {56, 0}, {1000, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) EXPECT_EQ(NameGlyphCode(c.code), c.glyph) << c.code;
}

class RecordTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    // A prepared score file: one score above a hundred million, a damaged name.
    ScoreData scores;
    scores.Reset();
    scores.ranking[1][3][0].scoreHigh = 1;
    scores.ranking[1][3][0].scoreLow = 5;
    scores.ranking[0][2][1].name[0] = 56;
    scores.ranking[0][2][1].name[7] = 0xFFFFFFFFu;
    scores.practice[0][2][2].scoreLow = -1;
    g_scoreData = scores;
    ASSERT_TRUE(g_scoreData.Save());
    g_scoreData.Reset();
    ASSERT_TRUE(g_scoreData.Load());
    // A prepared spell result file: card 0 met by the second character on
    // Normal, captured by the first on Lunatic.
    g_spellData.Reset();
    g_spellData.attempts[SpellData::CounterIndex(0, 1, 2)] = 3;
    g_spellData.attempts[SpellData::CounterIndex(0, 0, 4)] = 1;
    g_spellData.captures[SpellData::CounterIndex(0, 0, 4)] = 1;
    ASSERT_TRUE(g_spellData.SaveResults());
    g_spellData.Reset();
    ASSERT_TRUE(g_spellData.LoadResults());
    std::strcpy(g_spellData.names[SpellData::NameSlot(0, 2)], "Sign");
  }
  // Runs frames with nothing pressed until the page accepts input again.
  void Settle() {
    while (record_.pageDelay > 0 || record_.changeDelay > 0) Frame(record_, 0);
  }
  Scene_Record record_;
};

TEST_F(RecordTest, PreparedFilesReadBack) {
  EXPECT_EQ(g_scoreData.ranking[1][3][0].scoreHigh, 1);
  EXPECT_EQ(g_scoreData.ranking[1][3][0].scoreLow, 5);
  EXPECT_EQ(SpellCardStatus(g_spellData, 0, 2), 1);
  EXPECT_EQ(SpellCardStatus(g_spellData, 0, 4), 2);
  EXPECT_EQ(SpellCardStatus(g_spellData, 0, 0), 0);
}

TEST_F(RecordTest, ScorePagesSlideInAndTablesFadeOnChange) {
  ASSERT_TRUE(record_.Initialize(false));
  EXPECT_EQ(record_.page, Scene_Record::kPageMenu);
  EXPECT_EQ(record_.previousPage, Scene_Record::kPageLeaving);
  Frame(record_, kA);  // high scores
  EXPECT_EQ(record_.page, Scene_Record::kPageScores);
  EXPECT_EQ(record_.previousPage, Scene_Record::kPageMenu);
  EXPECT_EQ(record_.pageDelay, 20);
  EXPECT_EQ(record_.difficultyCursor.cursor, 2);
  EXPECT_EQ(record_.characterCursor.cursor, 0);
  // Input is ignored while the page slides.
  for (int i = 0; i < 20; ++i) Frame(record_, i % 2 ? 0 : kDown);
  EXPECT_EQ(record_.pageDelay, 0);
  EXPECT_EQ(record_.difficultyCursor.cursor, 2);

  Frame(record_, kDown);
  EXPECT_EQ(record_.difficultyCursor.cursor, 3);
  EXPECT_EQ(record_.changeDelay, 10);
  for (int i = 0; i < 10; ++i) Frame(record_, i % 2 ? 0 : kRight);
  EXPECT_EQ(record_.characterCursor.cursor, 0);
  Frame(record_, kRight);
  EXPECT_EQ(record_.characterCursor.cursor, 1);
  EXPECT_EQ(record_.changeDelay, 10);
  Settle();
  Frame(record_, 0);

  Frame(record_, kC);
  EXPECT_EQ(record_.page, Scene_Record::kPageMenu);
  EXPECT_EQ(record_.previousPage, Scene_Record::kPageScores);
  EXPECT_EQ(record_.pageDelay, 20);
  Settle();

  // Practice records: the character goes back to the first, the difficulty to Normal.
  Taps(record_, {kDown, kA});
  EXPECT_EQ(record_.page, Scene_Record::kPagePractice);
  EXPECT_EQ(record_.characterCursor.cursor, 0);
  EXPECT_EQ(record_.difficultyCursor.cursor, 2);
  Settle();
  Tap(record_, kC);
  EXPECT_EQ(record_.page, Scene_Record::kPageMenu);
}

TEST_F(RecordTest, SpellPageStepsCardsAndStopsAtTheEnds) {
  ASSERT_TRUE(record_.Initialize(false));
  Taps(record_, {kDown, kDown, kA});
  ASSERT_EQ(record_.page, Scene_Record::kPageSpells);
  EXPECT_EQ(record_.cardIndex, 0);
  Settle();
  Tap(record_, kUp);  // already the first card
  EXPECT_EQ(record_.cardIndex, 0);
  EXPECT_EQ(record_.changeDelay, 0);
  EXPECT_EQ(record_.difficultyCursor.cursor, 2);
  Frame(record_, kDown);
  EXPECT_EQ(record_.cardIndex, 1);
  EXPECT_EQ(record_.changeDelay, 10);
  EXPECT_EQ(record_.difficultyCursor.cursor, 2);
  // The fade holds input back for ten frames.
  for (int i = 0; i < 10; ++i) Frame(record_, i % 2 ? 0 : kDown);
  EXPECT_EQ(record_.cardIndex, 1);
  for (int k = 0; k < 30; ++k) {
    Tap(record_, kDown);
    Settle();
  }
  EXPECT_EQ(record_.cardIndex, 16);
  Tap(record_, kUp);
  EXPECT_EQ(record_.cardIndex, 15);
  Settle();
  Tap(record_, kC);
  EXPECT_EQ(record_.page, Scene_Record::kPageMenu);
  EXPECT_EQ(record_.previousPage, Scene_Record::kPageSpells);
  // The character cursor is not used on this page.
  EXPECT_EQ(record_.characterCursor.cursor, 0);
  // Back on the page, it opens on the first card again.
  Settle();
  Tap(record_, kA);
  ASSERT_EQ(record_.page, Scene_Record::kPageSpells);
  EXPECT_EQ(record_.cardIndex, 0);
}

// ---- every row of the menu and of the tables' two choices ----

// The name drawn in front at (350, y) as its index in `names` (a gradient
// draws it in bands, each the same text).
Shown NameShown(const std::vector<KitCall>& calls, int y, const std::vector<const char*>& names) {
  Shown s;
  for (const KitCall& c : calls) {
    if (std::string_view(c.name) != "DrawTextWithFont" || c.ints[0] != 350 || c.ints[1] != y) continue;
    s.rows = 1;
    for (std::size_t k = 0; k < names.size(); ++k)
      if (c.text == names[k]) MarkSelected(s, static_cast<int>(k));
  }
  return s;
}
Shown DifficultyShown(const std::vector<KitCall>& calls) {
  return NameShown(calls, 40, {txt::DifficultyEasy, txt::DifficultySimple, txt::DifficultyNormal,
                               txt::DifficultyHard, txt::DifficultyLunatic});
}
Shown CharacterShown(const std::vector<KitCall>& calls) {
  return NameShown(calls, 60, {txt::CharacterDrenic, txt::CharacterOrimar});
}
Shown MenuShown(const std::vector<KitCall>& calls) { return WhiteTextRow(calls, 100, 100, 20); }

struct RecordRowsCase {
  const char* name;
  std::vector<int> route;  // from the menu
  int page;
  MenuCursor Scene_Record::*cursor;
  RowWalk walk;
  Shown (*shown)(const std::vector<KitCall>&);
};

void PrintTo(const RecordRowsCase& c, std::ostream* os) { *os << c.name; }

class RecordRowsTest : public RecordTest, public ::testing::WithParamInterface<RecordRowsCase> {};

const RecordRowsCase kRecordRows[] = {
    {"Menu", {}, Scene_Record::kPageMenu, &Scene_Record::menuCursor, WrapWalk(kDown, kUp, 0, AllRows(4), 4),
     MenuShown},
    {"ScoresDifficulty", {kA}, Scene_Record::kPageScores, &Scene_Record::difficultyCursor,
     WrapWalk(kDown, kUp, 2, AllRows(5), 1), DifficultyShown},
    {"ScoresCharacter", {kA}, Scene_Record::kPageScores, &Scene_Record::characterCursor,
     WrapWalk(kRight, kLeft, 0, AllRows(2), 1), CharacterShown},
    {"PracticeDifficulty", {kDown, kA}, Scene_Record::kPagePractice, &Scene_Record::difficultyCursor,
     WrapWalk(kDown, kUp, 2, AllRows(5), 1), DifficultyShown},
    {"PracticeCharacter", {kDown, kA}, Scene_Record::kPagePractice, &Scene_Record::characterCursor,
     WrapWalk(kRight, kLeft, 0, AllRows(2), 1), CharacterShown},
};

// The first row, one row a press, the wrap past either end, what the page
// then shows, and no move across the menu's axis (on a table page that
// axis moves the other choice).
TEST_P(RecordRowsTest, EveryRowInBothDirectionsWrapsAndIsShown) {
  const RecordRowsCase& c = GetParam();
  std::vector<KitCall> calls;
  struct Recording {
    explicit Recording(std::vector<KitCall>& into) {
      KitSetCallRecorder([&into](const KitCall& call) { into.push_back(call); });
    }
    ~Recording() { KitSetCallRecorder(nullptr); }
  } recording(calls);
  ASSERT_TRUE(record_.Initialize(false));
  Idle(record_, 30);  // past the fade-in
  for (int m : c.route) {
    Tap(record_, m);
    Settle();
  }
  ASSERT_EQ(record_.page, c.page);
  CheckRowWalk(c.walk, record_.*c.cursor, [&](int mask) {
    Tap(record_, mask);
    Settle();
    EXPECT_EQ(record_.page, c.page);
    calls.clear();
    Frame(record_, 0);
    return calls;
  }, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Menus, RecordRowsTest, ::testing::ValuesIn(kRecordRows),
                         [](const ::testing::TestParamInfo<RecordRowsCase>& info) { return std::string(info.param.name); });

TEST_F(RecordTest, LeavingReturnsToTheTitleAfterThe31stFrame) {
  const struct {
    const char* name;
    std::vector<int> taps;
  } cases[] = {{"Cancel", {kC}}, {"BackItem", {kUp, kA}}, {"BackItemByDown", {kDown, kDown, kDown, kA}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_padInput = PadInput{};
    Scene_Record record;
    ASSERT_TRUE(record.Initialize(false));
    Idle(record, 5);
    for (size_t i = 0; i + 1 < c.taps.size(); ++i) Tap(record, c.taps[i]);
    ASSERT_EQ(Frame(record, c.taps.back()), 0);
    EXPECT_EQ(record.page, Scene_Record::kPageLeaving);
    EXPECT_EQ(record.pendingSceneId, kSceneTitle);
    int frames = 0;
    int r = 0;
    while (r == 0 && frames < 100) {
      r = Frame(record, frames % 2 ? kA | kDown : 0);  // ignored while leaving
      ++frames;
    }
    EXPECT_EQ(r, kSceneTitle);
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(record.page, Scene_Record::kPageLeaving);
    EXPECT_TRUE(record.Finalize());
  }
}

TEST_F(RecordTest, PagesLieOverTheReplayListsBackground) {
  const ImageTable savedImages = g_imageTable;
  for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = 600000 + i;
  std::vector<KitCall> calls;
  KitSetCallRecorder([&](const KitCall& c) { calls.push_back(c); });
  record_.Draw();
  KitSetCallRecorder(nullptr);
  g_imageTable = savedImages;
  ASSERT_FALSE(calls.empty());
  EXPECT_STREQ(calls[0].name, "DrawImage");
  EXPECT_EQ(calls[0].handle, 600000 + img::kRecordBackground);
  EXPECT_EQ(calls[0].ints[0], 0);
  EXPECT_EQ(calls[0].ints[1], 0);
}

TEST_F(RecordTest, EveryPageDrawsOverDamagedEntries) {
  // The damaged name codes must never index past the glyph images.
  ASSERT_TRUE(record_.Initialize(false));
  Idle(record_, 30);
  Tap(record_, kA);  // scores, Normal, first character: the damaged row
  for (int i = 0; i < 20; ++i) Frame(record_, 0);
  Tap(record_, kDown);
  Settle();
  Tap(record_, kRight);  // Hard, second character: the large score
  Settle();
  Tap(record_, kC);
  Settle();
  Taps(record_, {kDown, kA});
  Settle();
  Tap(record_, kC);
  Settle();
  Taps(record_, {kDown, kA});
  Settle();
  ASSERT_EQ(record_.page, Scene_Record::kPageSpells);
  Tap(record_, kDown);
  Settle();
  Tap(record_, kC);
  Settle();
  EXPECT_EQ(record_.page, Scene_Record::kPageMenu);
}

TEST_F(RecordTest, PagesDrawCountersAndScoresReadAtTheirLimits) {
  // Every counter of difficulty j holds kCounts[j], every score entry the top of its fields.
  constexpr std::uint32_t kI32Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::uint32_t kCounts[5] = {kI32Max - 1, kI32Max, kI32Max + 1, std::numeric_limits<std::uint32_t>::max(),
                                        999};
  const char* kShown[5] = {"646", "647", "647", "647", "999"};  // the last three digits of what play keeps
  // A counter index's difficulty is its rest by 5.
  qmtest::LoadSpellResults(dir_, [&](int i) { return kCounts[i % SpellData::kDifficulties]; });
  ASSERT_NO_FATAL_FAILURE(qmtest::LoadTopScores());

  constexpr int kBase = 600000;
  std::vector<KitCall> calls;
  struct Recording {
    ImageTable saved = g_imageTable;
    explicit Recording(std::vector<KitCall>* calls) {
      for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = kBase + i;
      KitSetCallRecorder([calls](const KitCall& c) { calls->push_back(c); });
    }
    ~Recording() {
      KitSetCallRecorder(nullptr);
      g_imageTable = saved;
    }
  } recording(&calls);
  // The digits of one run of digit pictures drawn in the last frame, by line, as "d@x" words.
  auto digits = [&](int first, int fromX) {
    std::map<int, std::string> lines;
    for (const KitCall& c : calls) {
      const int d = c.handle - kBase - first;
      if (std::strcmp(c.name, "DrawImage") != 0 || d < 0 || d > 9 || c.ints[0] < fromX) continue;
      std::string& line = lines[c.ints[1]];
      line += std::to_string(d);
      line += '@';
      line += std::to_string(c.ints[0]);
      line += ' ';
    }
    return lines;
  };
  auto drawSettled = [&] {
    Settle();
    calls.clear();
    Frame(record_, 0);
  };

  ASSERT_TRUE(record_.Initialize(false));
  Idle(record_, 30);
  Tap(record_, kA);  // high scores, Normal, first character
  drawSettled();
  ASSERT_EQ(record_.page, Scene_Record::kPageScores);
  const std::string topScore = "4@342 7@358 4@374 7@390 4@406 8@422 3@438 6@454 4@470 7@486 ";
  EXPECT_EQ(digits(img::kDigitFirst, 342)[100], topScore);
  Tap(record_, kC);
  Settle();
  Taps(record_, {kDown, kA});  // practice records
  drawSettled();
  ASSERT_EQ(record_.page, Scene_Record::kPagePractice);
  EXPECT_EQ(digits(img::kDigitFirst, 342)[100], topScore);
  Tap(record_, kC);
  Settle();

  Taps(record_, {kDown, kA});
  for (int card = 0; card < SpellData::kCards; ++card) {
    if (card > 0) Tap(record_, kDown);
    drawSettled();
    ASSERT_EQ(record_.page, Scene_Record::kPageSpells);
    ASSERT_EQ(record_.cardIndex, card);
    const auto lines = digits(img::kSmallDigitFirst, 0);
    for (int j = 0; j < SpellData::kDifficulties; ++j) {
      // Captures, then attempts, of each character.
      std::string row;
      for (int x : {170, 230, 390, 450})
        for (int k = 0; k < 3; ++k) {
          row += kShown[j][k];
          row += '@';
          row += std::to_string(x + 10 * k);
          row += ' ';
        }
      const auto line = lines.find(80 + 50 * j + 22);
      EXPECT_EQ(line == lines.end() ? "" : line->second, row) << "card " << card << ", difficulty " << j;
    }
  }
}

}  // namespace
