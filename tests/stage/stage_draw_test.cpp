/*
 * Checks what Scene_Stage::Draw, DrawExGauge and StageTally::Draw put on screen by reading the kit
 * calls the PlayTest fixture records. DrawImage calls are matched by image index or handle and by
 * position, and alpha is read from the SetBlendMode call that precedes each rectangle. Each
 * drawing check sets a frame number, state or counter, clears the recorded calls and draws once,
 * so it sees a single frame. Tally awards are either computed from the stage counters in
 * g_gameStatus or set by hand. A final test draws on a real GL target and compares the read-back
 * pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/test_env.h"

#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "play_fixture/play_fixture.h"
#include "stage/scene_stage.h"
#include "stage/tally.h"
#include "texts.h"

namespace {

using namespace playtest;

// This handle is never loaded as an image; it only marks which DrawImage calls copy the playfield.
constexpr int kFakeField = 777;

class StageDrawTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    MakeStage();
    // Set after MakeStage so the stage draws its field from this handle.
    Stage().fieldImage = kFakeField;
  }
  void DrawAtFrame(int frame) {
    Stage().frameNumber = frame;
    // Clearing just before Draw keeps calls from setup and from earlier frames out of every query.
    calls_.Clear();
    Stage().Draw();
  }
  // Digits drawn at scale 1 on row y, left to right, as (digit, x).
  std::vector<std::pair<int, int>> DigitsAt(int y) const {
    std::vector<std::pair<int, int>> out;
    // ints[0] and ints[1] are the x and y the image is drawn at. Only the ten digit images count,
    // kept in call order.
    for (const KitCall& c : calls_.Named("DrawImage")) {
      const int index = ImageIndexOf(c.handle);
      if (index >= img::kDigitFirst && index < img::kDigitFirst + 10 && c.ints[1] == y)
        out.push_back({index - img::kDigitFirst, c.ints[0]});
    }
    return out;
  }
  std::vector<int> DigitValues(int y, int minX = 0, int maxX = 640) const {
    std::vector<int> out;
    // minX is inclusive and maxX exclusive, so two numbers on the same row can be told apart by x.
    for (auto [d, x] : DigitsAt(y))
      if (x >= minX && x < maxX) out.push_back(d);
    return out;
  }
  // Where the playfield image lands on the screen (the last copy).
  std::vector<std::pair<int, int>> FieldCopies() const {
    std::vector<std::pair<int, int>> out;
    // Matches by handle, so every copy of the field drawn in this frame is returned, in call
    // order.
    for (const KitCall& c : calls_.Named("DrawImage"))
      if (c.handle == kFakeField) out.push_back({c.ints[0], c.ints[1]});
    return out;
  }
};

TEST_F(StageDrawTest, HudNumbers) {
  g_gameStatus.scoreHigh = 1;
  g_gameStatus.scoreLow = 23456789;
  g_gameStatus.lives = 3;
  g_gameStatus.bombs = 2;
  g_gameStatus.power = 123;
  g_gameStatus.gameGrazes = 12345;
  g_gameStatus.extendsGiven = 6;
  g_gameStatus.gamePointItems = 1234;
  DrawAtFrame(200);
  // 1 × 100000000 + 23456789 = 123456789 is drawn as nine digits 16 apart, ending at x 614.
  EXPECT_EQ(DigitsAt(40), (std::vector<std::pair<int, int>>{
                              {1, 486}, {2, 502}, {3, 518}, {4, 534}, {5, 550}, {6, 566}, {7, 582}, {8, 598}, {9, 614}}));
  // The score is above the stored high score, so row 60 shows the same nine digits.
  EXPECT_EQ(DigitValues(60), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));  // above the high score
  // Three lives and two bombs are each expected to draw two icons.
  EXPECT_EQ(calls_.ImageDraws(img::kLifeIcon).size(), 2u);
  EXPECT_EQ(calls_.ImageDraws(img::kBombIcon).size(), 2u);
  EXPECT_EQ(DigitValues(160), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(DigitValues(180), (std::vector<int>{9, 9, 9, 9}));      // grazes past 9999
  // After six extends, the next-extend number at x ≥ 550 reads 9999, while the point item count
  // 1234 sits left of 534 on the same row.
  EXPECT_EQ(DigitValues(200, 550), (std::vector<int>{9, 9, 9, 9}));  // after six extends
  EXPECT_EQ(DigitValues(200, 0, 534), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(StageDrawTest, HudShowsZeroForANegativeScoreAndMaxAtFullPower) {
  g_gameStatus.scoreLow = -5;
  g_gameStatus.power = 256;
  g_gameStatus.extendsGiven = 2;
  DrawAtFrame(200);
  // A negative score is drawn as a single 0 in the rightmost digit place, x 614.
  EXPECT_EQ(DigitsAt(40), (std::vector<std::pair<int, int>>{{0, 614}}));
  EXPECT_TRUE(DigitsAt(160).empty());
  // At full power row 160 has no digits; instead three images from the glyph range are drawn 16
  // apart from x 486.
  std::vector<std::pair<int, int>> glyphs;
  for (const KitCall& c : calls_.Named("DrawImage"))
    if (c.ints[1] == 160) glyphs.push_back({ImageIndexOf(c.handle) - img::kGlyphFirst, c.ints[0]});
  EXPECT_EQ(glyphs, (std::vector<std::pair<int, int>>{{13, 486}, {1, 502}, {24, 518}}));
  // With two extends given, the next threshold is the third entry of 150, 300, 500.
  EXPECT_EQ(DigitValues(200, 550), (std::vector<int>{5, 0, 0}));
}

TEST_F(StageDrawTest, ShakeFollowsItsCycleInDrawnFrames) {
  struct Case {
    int frame, dx, dy;
  };
  // The offset pattern repeats every 120 frames: frame 120 matches frame 0, and 250 = 2 × 120 + 10
  // matches frame 10. Offsets are added to the field's resting place (15, 10) and to the camera
  // centre x of 180.
  const Case cases[] = {{0, 1, 1},   {9, 1, 1},    {10, -1, -1}, {14, -1, -1}, {15, 1, 0},
                        {25, 0, 0},  {30, 1, -1},  {50, -1, 0},  {60, 0, 1},   {65, 1, -1},
                        {80, -1, 1}, {85, 0, 0},   {95, -1, 0},  {100, 0, 1},  {115, -1, 0},
                        {119, -1, 0}, {120, 1, 1}, {250, -1, -1}};
  Stage().shakeOn = 1;
  for (const Case& c : cases) {
    DrawAtFrame(c.frame);
    // While shaking, exactly one field copy is drawn per frame.
    EXPECT_EQ(FieldCopies(), (std::vector<std::pair<int, int>>{{15 + c.dx, 10 + c.dy}})) << c.frame;
    const auto centre = calls_.Named("SetCameraScreenCentre");
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(centre[0].reals[0], 180.0 + c.dx);
  }
  Stage().shakeOn = 2;  // any other value keeps the last offsets
  DrawAtFrame(25);
  // The previous draw was frame 250 at (−1, −1), so the copy stays at (14, 9) rather than taking
  // frame 25's (0, 0).
  EXPECT_EQ(FieldCopies(), (std::vector<std::pair<int, int>>{{14, 9}}));
  Stage().shakeOn = 0;
  // With shakeOn 0 the field is drawn at rest, (15, 10).
  DrawAtFrame(25);
  EXPECT_EQ(FieldCopies(), (std::vector<std::pair<int, int>>{{15, 10}}));
}

TEST_F(StageDrawTest, FadesInOverOneHundredTwentyFramesAndOutToTheEnd) {
  // For each rectangle covering 0,0 to 370,460, records the alpha of the latest SetBlendMode call;
  // −1 means no blend mode was set before it.
  auto fadeAlphas = [this] {
    std::vector<int> alphas;
    int lastBlend = -1;
    for (const KitCall& c : calls_.All()) {
      if (std::string_view(c.name) == "SetBlendMode") lastBlend = c.ints[1];
      if (std::string_view(c.name) == "DrawRectangle" && c.ints[0] == 0 && c.ints[1] == 0 && c.ints[2] == 370 &&
          c.ints[3] == 460)
        alphas.push_back(lastBlend);
    }
    return alphas;
  };
  DrawAtFrame(1);
  // Frame 1 gives 253 and frame 120 gives 15, a drop of 2 per frame (253 − 15 = 238 over 119
  // frames). From frame 121 on, no fade rectangle is drawn.
  EXPECT_EQ(fadeAlphas(), std::vector<int>{253});
  DrawAtFrame(120);
  EXPECT_EQ(fadeAlphas(), std::vector<int>{15});
  DrawAtFrame(121);
  EXPECT_TRUE(fadeAlphas().empty());
  // With endFrame 530, the fade-out shows alpha 15 at frame 500 and reaches fully opaque 255 at
  // endFrame itself.
  Stage().endFrame = 530;
  DrawAtFrame(500);
  EXPECT_EQ(fadeAlphas(), std::vector<int>{15});
  DrawAtFrame(530);
  EXPECT_EQ(fadeAlphas(), std::vector<int>{255});
}

TEST_F(StageDrawTest, MenuStatesBlurTheStoppedFieldUnderTheMenu) {
  Stage().state = StageState::Paused;
  Stage().menuPage = menu_page::Pause;
  DrawAtFrame(300);
  // Paused draws three shifted copies of the field around its rest place (15, 10), at (−3, −2),
  // (+3, −2) and (0, +4), and then four pause-menu texts.
  EXPECT_EQ(FieldCopies(), (std::vector<std::pair<int, int>>{{12, 8}, {18, 8}, {15, 14}}));
  const auto texts = calls_.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], txt::StagePauseHeading);
  EXPECT_EQ(texts[3], txt::StagePauseTitle);

  Stage().state = StageState::StoryOver;  // still drawn as in play
  DrawAtFrame(300);
  // A single copy at rest, with no blur copies.
  EXPECT_EQ(FieldCopies(), (std::vector<std::pair<int, int>>{{15, 10}}));
}

TEST_F(StageDrawTest, ExGaugeSegments) {
  struct Case {
    int gauge, frame, segments;
    unsigned colour;
  };
  // Below the full mark, positive values draw one segment per whole 1000 (9999 → 9, 4999 → 4) and
  // negative ones one per whole 30 of their size (−300 → 10, −120 → 4); 0 draws none. The full
  // value 12400 at frame 8 draws nothing, while 10000 at frame 0 draws all ten. Segments sit 4
  // apart from x 61, so the tenth is at 97.
  const Case cases[] = {
      {10000, 0, 10, 0xFF7F7F}, {12400, 8, 0, 0},       {9999, 8, 9, 0xFF0000}, {4999, 0, 4, 0x7F0000},
      {-300, 0, 10, 0x00BFFF},  {-120, 0, 4, 0x0000BF}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Stage().exGauge = c.gauge;
    Stage().frameNumber = c.frame;
    calls_.Clear();
    Stage().DrawExGauge();
    const auto rects = calls_.Named("DrawRectangle");
    ASSERT_EQ(static_cast<int>(rects.size()), c.segments) << c.gauge;
    if (!rects.empty()) {
      EXPECT_EQ(static_cast<unsigned>(rects[0].ints[4]), c.colour) << c.gauge;
      EXPECT_EQ(rects.back().ints[0], 61 + 4 * (c.segments - 1));
    }
  }
}

// An idle story start of stage 1 earns eight awards; once the twelfth row is
// due the first six leave the board and the other two move up.
TEST_F(StageDrawTest, LongTallyDropsItsFirstSixAwardsAtTheTwelfthRow) {
  // Begins a real tally, then overwrites its award bits and count by hand with the eight awards
  // named above.
  Stage().BeginStageTally();
  StageTally& tally = *Stage().tally;
  tally.awardBits = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 15);
  tally.awardCount = 8;
  auto awardRows = [this] {
    std::vector<std::pair<int, int>> rows;  // (bit, y)
    for (const KitCall& c : calls_.Named("DrawImage")) {
      const int bit = ImageIndexOf(c.handle) - img::kTallyAwardFirst;
      if (bit >= 0 && bit < StageTally::kAwardCount) rows.push_back({bit, c.ints[1]});
    }
    return rows;
  };
  // At 11 × 20 the eleventh row is due, showing six award rows 20 apart from y 213.
  tally.revealCounter = 11 * 20;
  calls_.Clear();
  tally.Draw();
  EXPECT_EQ(awardRows(), (std::vector<std::pair<int, int>>{{0, 213}, {1, 233}, {6, 253}, {8, 273}, {9, 293}, {10, 313}}));
  // At the twelfth row the first six awards are gone and bit 11 takes the top place, 213.
  tally.revealCounter = 12 * 20;
  calls_.Clear();
  tally.Draw();
  EXPECT_EQ(awardRows(), (std::vector<std::pair<int, int>>{{11, 213}}));
  tally.revealCounter = 13 * 20;
  calls_.Clear();
  tally.Draw();
  EXPECT_EQ(awardRows(), (std::vector<std::pair<int, int>>{{11, 213}, {15, 233}}));
  // Two award rows are shown at 13 × 20, but the sum is not yet drawn.
  EXPECT_TRUE(calls_.ImageDraws(img::kTallySum).empty());
  tally.revealCounter = 18 * 20;
  calls_.Clear();
  tally.Draw();
  const auto bonus = calls_.ImageDraws(img::kTallyStageBonus);
  ASSERT_EQ(bonus.size(), 1u);
  // Two award rows from 213, 20 apart, plus an 80 gap: 213 + 2 × 20 + 80 = 333.
  EXPECT_EQ(bonus[0].ints[1], 213 + 2 * 20 + 80);
}

TEST_F(StageDrawTest, TallyThresholds) {
  // Indexed [stage − 1][difficulty]; both thresholds rise with the stage and the difficulty.
  const int grazes[3][5] = {{96, 271, 498, 768, 1073}, {112, 316, 581, 896, 1252}, {128, 362, 665, 1024, 1431}};
  const int cancels[3][5] = {{1, 5, 9, 14, 20}, {2, 5, 10, 16, 23}, {2, 6, 12, 19, 26}};
  for (int s = 1; s <= 3; ++s) {
    for (int d = 0; d < 5; ++d) {
      EXPECT_EQ(StageTally::GrazeThreshold(d, s), grazes[s - 1][d]) << d << " " << s;
      EXPECT_EQ(StageTally::CancelThreshold(d, s), cancels[s - 1][d]) << d << " " << s;
    }
  }
}

// Counters of a stage that fired, slowed and ended one card uncaptured:
// besides the always-award it earns only the no-miss-no-bomb one, and each
// ratio sits far from its boundaries (half the kills and items, mean y 300).
void PlainStageCounters(GameStatus& s) {
  s.stageFired = 1;
  s.stageSlowed = 1;
  s.stageEnemies = 125;
  s.stageKills = 63;
  s.stageItemsCreated = 125;
  s.stageItemsCollected = 63;
  s.stageCardsCaptured = 0;
  s.stageCardsEnded = 1;
  s.stageYSum = 300 * 100;
}

// The award bits of a tally over 100 frames, from bit 1 on.
std::vector<int> TallyBits() {
  // Built with 100 frames, so the mean y is stageYSum / 100. The cases show it reads its counters
  // from g_gameStatus.
  const StageTally tally(100);
  std::vector<int> bits;
  // Bit 0 is skipped, so each case lists only the other awards.
  for (int b = 1; b < StageTally::kAwardCount; ++b)
    if (tally.awardBits & (1u << b)) bits.push_back(b);
  return bits;
}

TEST_F(StageDrawTest, TallyAwardsFromTheStageCounters) {
  struct Case {
    const char* what;
    void (*set)(GameStatus&);
    std::vector<int> bits;  // besides 0
  };
  // Each case changes the plain counters through a captureless lambda stored as a function
  // pointer. A case that misses or bombs loses bit 1. The timed-out card ratio must be above 0.4:
  // 2 of 5 is exactly 0.4 and adds nothing, while 3 of 5 adds bit 12.
  const Case cases[] = {
      {"missed without bombs in stock", [](GameStatus& s) { s.stageMisses = 2; s.stageBombsAtMisses = 0; },
       {3, 4}},
      {"missed holding one bomb", [](GameStatus& s) { s.stageMisses = 1; s.stageBombsAtMisses = 1; }, {3}},
      {"bombed, no miss", [](GameStatus& s) { s.stageBombsUsed = 1; }, {2}},
      {"missed holding bombs, bombed", [](GameStatus& s) { s.stageMisses = 1; s.stageBombsUsed = 1; s.stageBombsAtMisses = 2; },
       {}},
      {"cards: 2 of 5 timed out is not above 0.4", [](GameStatus& s) { s.stageCardsEnded = 5; s.stageCardsTimedOut = 2; }, {1}},
      {"cards: 3 of 5 timed out", [](GameStatus& s) { s.stageCardsEnded = 5; s.stageCardsTimedOut = 3; }, {1, 12}},
  };
  for (const Case& c : cases) {
    // MakeStage resets the counters, so each case starts from the plain counters alone.
    MakeStage();
    PlainStageCounters(g_gameStatus);
    c.set(g_gameStatus);
    EXPECT_EQ(TallyBits(), c.bits) << c.what;
  }
}

// Each ratio and count award at its boundary and one step either side.
TEST_F(StageDrawTest, TallyAwardsAtExactlyTheirBoundaries) {
  using G = GameStatus;
  struct Case {
    std::int32_t G::*counter;
    std::int32_t value;
    std::vector<int> bits;  // besides 0 and 1
  };
  // Each case replaces one counter through a pointer to member, and percentages truncate. Of 125,
  // 113 kills (90.4 % → 90) earn bit 5 while 112 (89) do not; 13 kills (10 %) earn bit 6 while 14
  // (11 %) do not. For items, 119 (95 %) earns bit 7 and 118 (94 %) does not; 13 items (10 %) earn
  // bit 8. A mean y of 239 earns bit 15, 401 earns bit 16, and 240 through 400 earn neither.
  const Case cases[] = {
      // of 125: 112 kills are 89.6 %, which truncates to 89
      {&G::stageKills, 112, {}}, {&G::stageKills, 113, {5}}, {&G::stageKills, 114, {5}},
      {&G::stageKills, 13, {6}}, {&G::stageKills, 14, {}},   {&G::stageKills, 15, {}},
      {&G::stageItemsCollected, 118, {}}, {&G::stageItemsCollected, 119, {7}}, {&G::stageItemsCollected, 120, {7}},
      {&G::stageItemsCollected, 13, {8}}, {&G::stageItemsCollected, 14, {}},   {&G::stageItemsCollected, 15, {}},
      // difficulty 3 of stage 3: above 1024 grazes, above 19 cancels
      {&G::stageGrazes, 1023, {}}, {&G::stageGrazes, 1024, {}}, {&G::stageGrazes, 1025, {13}},
      {&G::stageCancels, 18, {}},  {&G::stageCancels, 19, {}},  {&G::stageCancels, 20, {14}},
      // the mean y over 100 frames, truncated
      {&G::stageYSum, 23900, {15}}, {&G::stageYSum, 24000, {}}, {&G::stageYSum, 24100, {}},
      {&G::stageYSum, 39900, {}},   {&G::stageYSum, 40000, {}}, {&G::stageYSum, 40099, {}},
      {&G::stageYSum, 40100, {16}},
  };
  for (const Case& c : cases) {
    // Difficulty 3 of stage 3 selects the thresholds 1024 grazes and 19 cancels from the table
    // above; the awards need counts strictly above them.
    MakeStage(kPlayStory, 3, 3);
    PlainStageCounters(g_gameStatus);
    g_gameStatus.*c.counter = c.value;
    std::vector<int> bits = TallyBits();
    ASSERT_FALSE(bits.empty());
    // Bit 1 stays set by the plain counters, so it is checked and removed before the comparison.
    EXPECT_EQ(bits.front(), 1);
    bits.erase(bits.begin());
    EXPECT_EQ(bits, c.bits) << c.value;
  }
}

// Three awards: each row of the board appears in exactly the frame its turn
// comes (a row every 20 frames), not one frame earlier.
TEST_F(StageDrawTest, TallyRowsAppearOnTheirExactFrame) {
  Stage().BeginStageTally();
  StageTally& tally = *Stage().tally;
  tally.awardBits = (1u << 0) | (1u << 1) | (1u << 9);
  tally.awardCount = 3;
  // The board's rows in drawing order: lives, bombs, the three awards, the sum, the stage and the
  // stage bonus.
  const std::vector<int> board = {img::kTallyLives, img::kTallyBombs, img::kTallyAwardFirst + 0,
                                  img::kTallyAwardFirst + 1, img::kTallyAwardFirst + 9, img::kTallySum,
                                  img::kTallyStage, img::kTallyStageBonus};
  // Rows start at counter 60 and follow 20 apart, with 40-frame gaps before the first award (120),
  // before the sum (200) and before the stage bonus (260). Each row is checked one frame before
  // its turn and on it.
  const std::pair<int, std::size_t> shown[] = {  // (reveal counter, rows of the board drawn)
      {59, 0},  {60, 1},  {79, 1},  {80, 2},  {119, 2}, {120, 3}, {159, 4}, {160, 5},
      {199, 5}, {200, 6}, {219, 6}, {220, 7}, {259, 7}, {260, 8},
  };
  for (auto [counter, rows] : shown) {
    tally.revealCounter = counter;
    calls_.Clear();
    tally.Draw();
    std::vector<int> drawn;
    for (const KitCall& c : calls_.Named("DrawImage")) {
      const int index = ImageIndexOf(c.handle);
      // Only images in the tally row range count, so the board's other drawing is ignored.
      if (index >= img::kTallyRowFirst && index < img::kTallyRowFirst + img::kTallyRowCount) drawn.push_back(index);
    }
    EXPECT_EQ(drawn, std::vector<int>(board.begin(), board.begin() + static_cast<std::ptrdiff_t>(rows))) << counter;
  }
  // Only a board of more than six awards drops its first six.
  for (int count : {6, 7}) {
    // Sets bits 0 through count − 1 and reveals far enough for every row to be due.
    tally.awardBits = (1u << count) - 1;
    tally.awardCount = count;
    tally.revealCounter = 20 * (count + 10);
    calls_.Clear();
    tally.Draw();
    // With seven awards, the top row at y 213 is award 6 and award 0 is not drawn; with six
    // awards, award 0 stays at the top.
    const auto first = calls_.ImageDraws(img::kTallyAwardFirst + (count > 6 ? 6 : 0));
    ASSERT_EQ(first.size(), 1u) << count;
    EXPECT_EQ(first[0].ints[1], 213) << count;
    EXPECT_EQ(calls_.ImageDraws(img::kTallyAwardFirst).size(), count > 6 ? 0u : 1u) << count;
  }
}

// The play-screen frame drawn round the field window only (in the states
// whose field copy covers it) gives, read back, the very picture that the
// whole frame under the copy gives, with the field shaken either way.
class StageDrawGlTest : public qmtest::GlTargetTest {
 protected:
  StageDrawGlTest() {
    // The target is the full screen size, so the whole frame can be read back and compared pixel
    // by pixel.
    targetWidth_ = kScreenWidth;
    targetHeight_ = kScreenHeight;
  }
  // An opaque picture whose every pixel differs from its neighbours.
  int Noise(const char* name, std::uint32_t seed) {
    std::vector<std::uint8_t> rgba;
    // Advances a linear congruential state per pixel; its top three bytes become RGB and alpha is
    // 255, so every pixel is opaque.
    std::uint32_t v = seed;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
      v = v * 1664525u + 1013904223u;
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), 255});
    }
    qmtest::WriteFile(name, qmtest::EncodePng(kScreenWidth, kScreenHeight, rgba));
    // Saved as a PNG and loaded back through LoadImageFile, which returns the image handle.
    return LoadImageFile(name, 0);
  }
  std::vector<std::uint32_t> Screen() {
    std::vector<std::uint32_t> px;
    // Reads the whole target as 32-bit pixels; a failed read fails the test.
    EXPECT_TRUE(KitReadPixels(target_, 0, 0, kScreenWidth, kScreenHeight, &px));
    return px;
  }
  void Magenta() {
    SelectRenderTarget(target_);
    SetBlendMode(0, 255);
    // Opaque magenta over the whole target, so any pixel the stage leaves undrawn stands out
    // against the noise.
    DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(255, 0, 255), 1);
  }
};

TEST_F(StageDrawGlTest, FrameRoundTheFieldReadsBackAsTheWholeFrameUnderIt) {
  g_imageTable = ImageTable{};
  // The play-screen frame and the field get noise from different seeds, so neither picture can
  // pass for the other.
  g_imageTable.handles[img::kPlayScreen] = Noise("frame.png", 1);
  const int field = Noise("field.png", 2);
  ASSERT_GT(g_imageTable.handles[img::kPlayScreen], 0);
  ASSERT_GT(field, 0);
  // Pointing OffscreenTarget at target_ sends the stage's screen drawing to where Screen reads it.
  OffscreenTarget = target_;
  g_gameStatus.Reset(true);
  g_gameStatus.lives = 3;
  Scene_Stage stage;
  CurrentStage = &stage;
  // The stage is set up by hand, with its pools created before any draw.
  stage.Scene_Base::Initialize(false);
  stage.ResetStageState();
  stage.CreatePools();
  stage.shakeOn = 1;
  // Frames past the fade-in, shaken by (1, 1), (-1, -1) and (0, 0).
  for (int frame : {245, 252, 266}) {
    for (StageState state : {StageState::Play, StageState::Tally, StageState::StoryOver}) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << " state " << static_cast<int>(state));
      stage.state = state;
      stage.frameNumber = frame;
      // The field image is created as a render target so the field picture can be drawn into it.
      SetCreateAsRenderTarget(1);
      stage.fieldImage = MakeGraph(kScreenWidth, kScreenHeight, 0);
      SetCreateAsRenderTarget(0);
      // The field's own picture, as the playfield pass would leave it.
      SelectRenderTarget(stage.fieldImage);
      DrawImage(0, 0, field, 0);
      Magenta();
      // First pass: only magenta lies under the stage, so the frame read back is what Draw alone
      // puts round the field.
      stage.Draw();
      const std::vector<std::uint32_t> drawn = Screen();
      Magenta();
      // Second pass: the whole frame image is drawn first, as the reference picture.
      DrawImage(0, 0, g_imageTable.handles[img::kPlayScreen], 0);  // the whole frame first
      stage.Draw();
      const std::vector<std::uint32_t> whole = Screen();
      ASSERT_EQ(drawn.size(), whole.size());
      std::size_t differing = 0;
      // Counts mismatched pixels; zero means the frame drawn round the field gives exactly the
      // whole-frame picture.
      for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != whole[i];
      EXPECT_EQ(differing, 0u);
      // Each iteration releases its field target, so the next one starts from a new image.
      ReleaseImage(stage.fieldImage, 0);
      stage.fieldImage = -1;
    }
  }
  // The globals are reset so later tests see neither this stage nor this target.
  CurrentStage = nullptr;
  OffscreenTarget = -1;
  g_imageTable = ImageTable{};
}

}  // namespace
