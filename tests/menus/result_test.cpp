#include <filesystem>
#include <string>

#include "frame/file_helpers.h"
#include "menu_fixture.h"
#include "menus/scene_result.h"
#include "texts.h"

using namespace menutest;

namespace {

// The default tables: place p holds 1,000,000 - 50,000·p, high part 0.
TEST(FindScoreRank, FirstEntryStrictlyBeatenOnTheDefaultTables) {
  ScoreData data;
  data.Reset();
  const struct {
    std::int32_t high, low;
    int rank;
  } cases[] = {
      {0, 300000, -1},      // equal to the 15th place
      {0, 300001, 15},      // one point more
      {0, 650000, 9},       // a tie with place 8 goes below it
      {0, 1000000, 2},      // a tie with the first
      {0, 1000001, 1},
      {1, 0, 1},            // the high part alone beats every entry
      {0, 0, -1},
      {-1, 99999999, -1},   // signed comparison of the high part
  };
  for (const auto& c : cases) EXPECT_EQ(FindScoreRank(data, 1, 3, c.high, c.low), c.rank) << c.high << " " << c.low;
  data.ranking[0][0][0].scoreHigh = 2;
  EXPECT_EQ(FindScoreRank(data, 0, 0, 1, 99999999), 2);
  EXPECT_EQ(FindScoreRank(data, 0, 0, 2, 1000001), 1);
  // A character or difficulty outside the tables takes no place.
  EXPECT_EQ(FindScoreRank(data, 2, 0, 9, 0), -1);
  EXPECT_EQ(FindScoreRank(data, 0, 5, 9, 0), -1);
}

TEST(ResultTexts, ScoreAndStage) {
  EXPECT_EQ(ResultScoreText(12, 0), "1200000000");
  EXPECT_EQ(ResultScoreText(1, 5), " 100000005");
  EXPECT_EQ(ResultScoreText(0, 5000), "      5000");
  EXPECT_EQ(ResultScoreText(0, 99999999), "  99999999");
  EXPECT_EQ(ResultStageText(3), "3");
  EXPECT_EQ(ResultStageText(4), "All Clear");
}

class ResultTest : public MenuSceneTest {
 protected:
  void StartWith(std::int32_t high, std::int32_t low, int stage) {
    g_gameStatus.character = 1;
    g_gameStatus.difficulty = 3;
    g_gameStatus.scoreHigh = high;
    g_gameStatus.scoreLow = low;
    g_gameStatus.stage = static_cast<std::uint16_t>(stage);
    ASSERT_TRUE(result_.Initialize(false));
  }
  Scene_Result result_;
};

TEST_F(ResultTest, NoInputDuringTheFadeInThenDecideLeavesForTheReplayScene) {
  StartWith(0, 5000, 2);
  EXPECT_EQ(result_.rank, -1);
  EXPECT_EQ(result_.state, Scene_Result::kStateShowing);
  while (result_.frameNumber < 118) EXPECT_EQ(Tap(result_, kA), 0);
  EXPECT_EQ(Frame(result_, kA), 0);  // frame 119
  EXPECT_EQ(result_.pendingSceneId, 0);
  // Again from the start: the first press on frame 120 counts.
  ASSERT_TRUE(result_.Initialize(false));
  Idle(result_, 119);
  EXPECT_EQ(Frame(result_, kA), 0);
  EXPECT_EQ(result_.pendingSceneId, kSceneReplay);
  // The scene id comes after the 120-frame fade; nothing was stored.
  int r = 0;
  while (r == 0) r = Frame(result_, kA);
  EXPECT_EQ(r, kSceneReplay);
  EXPECT_EQ(result_.pendingFrames, 120);
  const ScoreData before = g_scoreData;
  EXPECT_TRUE(result_.Finalize());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dat" / "score.dat"));
  EXPECT_EQ(g_scoreData.ToBytes(), before.ToBytes());
}

TEST_F(ResultTest, RankedScoreTakesANameAndIsStoredWhenTheSceneEnds) {
  StartWith(0, 300001, 4);
  EXPECT_EQ(result_.rank, 15);
  EXPECT_EQ(result_.state, Scene_Result::kStateNameEntry);
  Idle(result_, 120);
  // A, B, C, then back over C (it stays in the glyph array behind the count).
  Taps(result_, {kA, kDown, kA, kDown, kA, kC});
  // Cancel only deletes; a second and third cancel leave an empty name, and
  // the entry goes on.
  Taps(result_, {kC, kC, kC});
  EXPECT_EQ(result_.state, Scene_Result::kStateNameEntry);
  EXPECT_EQ(result_.nameEntry.count, 0);
  Taps(result_, {kA, kDown, kA, kDown, kA, kC});
  EXPECT_EQ(result_.nameEntry.count, 2);
  EXPECT_EQ(result_.nameEntry.glyphs[2], 3);
  Taps(result_, {kB, kA});  // to the end glyph, decide
  EXPECT_EQ(result_.state, Scene_Result::kStateShowing);
  EXPECT_EQ(result_.pendingSceneId, 0);
  Tap(result_, kA);
  EXPECT_EQ(result_.pendingSceneId, kSceneReplay);

  const int dayBefore = GetDateNumber();
  ASSERT_TRUE(result_.Finalize());
  const int dayAfter = GetDateNumber();
  ScoreData saved;
  ASSERT_TRUE(saved.Load());
  const ScoreEntry& entry = saved.ranking[1][3][14];
  EXPECT_TRUE(entry.date == static_cast<std::uint32_t>(dayBefore) || entry.date == static_cast<std::uint32_t>(dayAfter));
  const std::uint32_t name[8] = {1, 2, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(entry.name[i], name[i]) << i;
  EXPECT_EQ(entry.scoreLow, 300001);
  EXPECT_EQ(entry.scoreHigh, 0);
  EXPECT_EQ(entry.stage, 4);
  // Place 14 is untouched; the old 15th place is gone.
  EXPECT_EQ(saved.ranking[1][3][13].scoreLow, 350000);
  EXPECT_EQ(saved.ranking[1][3][0].scoreLow, 1000000);
}

TEST_F(ResultTest, InsertionMovesTheLowerPlacesDown) {
  StartWith(12, 0, 3);
  EXPECT_EQ(result_.rank, 1);
  result_.nameEntry.count = 1;
  ASSERT_TRUE(result_.Finalize());
  EXPECT_EQ(g_scoreData.ranking[1][3][0].scoreHigh, 12);
  EXPECT_EQ(g_scoreData.ranking[1][3][0].stage, 3);
  EXPECT_EQ(g_scoreData.ranking[1][3][1].scoreLow, 1000000);
  EXPECT_EQ(g_scoreData.ranking[1][3][14].scoreLow, 350000);
  EXPECT_EQ(g_scoreData.ranking[0][3][0].scoreHigh, 0);  // the other character's table
}

TEST_F(ResultTest, AFailedSaveIsLoggedAndTheEntryStaysInTheTable) {
  // A folder where the score file belongs: the file can't be replaced.
  std::filesystem::create_directories(dir_ / "dat" / "score.dat" / "in_the_way");
  StartWith(0, 2000000, 4);
  result_.nameEntry.count = 0;
  ASSERT_TRUE(result_.Finalize());
  EXPECT_EQ(g_scoreData.ranking[1][3][0].scoreLow, 2000000);
  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  EXPECT_NE(log.find(txt::LogResultSaveFailed), std::string::npos) << log;
}

}  // namespace
