#include <cstring>
#include <string>
#include <vector>

#include "menu_fixture.h"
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
}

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

}  // namespace
