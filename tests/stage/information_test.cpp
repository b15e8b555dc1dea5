/*
 * Checks the on-screen notices of the play scene. Each Information is placed in the stage's
 * information pool, and each test reads back either what its constructor stored or the drawing
 * calls its Draw recorded in calls_. The fixture builds a fresh stage before every test. DrawAt
 * sets a notice's age and clears the recorded calls, so only that one Draw is seen. The tests
 * cover how a bonus value is split into eight digits, how many UpdateInformation frames each kind
 * survives, the pool's limit of nine, which music-title lines are drawn, and how two captions
 * move.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/image_ids.h"
#include "play_fixture/play_fixture.h"
#include "stage/information.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace {

using namespace playtest;

class InformationTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    MakeStage();
  }
  // Builds the notice with placement new in the stage's informationPool. NineNoticesAtMost shows
  // this yields nullptr once nine are live, so callers that dereference the result need room in
  // the pool.
  Information* Make(int kind, int param = 0) {
    return new (Stage().informationPool) Information(kind, param);
  }
  // Draws the notice alone at `age`.
  void DrawAt(Information& n, int age) {
    n.age = age;
    // Clearing first leaves only this Draw's calls in calls_, so the tests can take the first
    // match of a name without skipping earlier frames.
    calls_.Clear();
    n.Draw();
  }
};

TEST_F(InformationTest, BonusDigitsAreSplitMostSignificantFirst) {
  const Information* a = Make(notice::CardCaptured, 12345678);
  // All eight places are filled when the value has eight digits, with 1 in place 0.
  EXPECT_EQ(std::vector<int>(a->digits, a->digits + 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  Information* b = Make(notice::CardCaptured, 450);
  // 450 fills only places 5, 6 and 7; the five leading places stay 0.
  EXPECT_EQ(std::vector<int>(b->digits, b->digits + 8), (std::vector<int>{0, 0, 0, 0, 0, 4, 5, 0}));
  const Information* c = Make(notice::FullPower, 450);
  // FullPower with the same param leaves every digit 0, so the split happens for CardCaptured and
  // not for this kind.
  EXPECT_EQ(std::vector<int>(c->digits, c->digits + 8), std::vector<int>(8, 0));

  // The word "bonus" and the digits 4, 5, 0 in the places of the last three.
  DrawAt(*b, 10);
  std::vector<std::pair<int, int>> drawn;  // (image, x)
  for (const KitCall& call : calls_.Named("DrawImage")) drawn.push_back({ImageIndexOf(call.handle), call.ints[0]});
  // The five glyphs step 16 pixels from x 60. The digits keep that step, so places 5 to 7 land at
  // 252, 268 and 284, and place 0 would sit at 172. The five leading zeros produce no DrawImage at
  // all.
  const std::vector<std::pair<int, int>> expected = {
      {img::kGlyphFirst + 2, 60},  {img::kGlyphFirst + 15, 76}, {img::kGlyphFirst + 14, 92},
      {img::kGlyphFirst + 21, 108}, {img::kGlyphFirst + 19, 124}, {img::kDigitFirst + 4, 252},
      {img::kDigitFirst + 5, 268}, {img::kDigitFirst + 0, 284}};
  EXPECT_EQ(drawn, expected);
}

TEST_F(InformationTest, EachKindLivesItsLifetimeInFramesOfPlay) {
  const std::pair<int, int> lifetimes[] = {{notice::BombKestra, 180}, {notice::CardTimedOut, 120},
                                           {notice::Extend, 120},     {notice::StageTitle1, 300},
                                           {notice::MusicTitle, 300}, {notice::ExGaugeFull, 60}};
  // A fresh stage per kind leaves this notice alone in the pool. It must survive exactly `life`
  // calls of UpdateInformation, and the next call removes it.
  for (auto [kind, life] : lifetimes) {
    Scene_Stage& stage = MakeStage();
    Make(kind);
    for (int i = 0; i < life; ++i) stage.UpdateInformation();
    EXPECT_EQ(stage.informationPool->LiveCount(), 1) << kind;
    stage.UpdateInformation();
    EXPECT_EQ(stage.informationPool->LiveCount(), 0) << kind;
  }
}

TEST_F(InformationTest, NineNoticesAtMost) {
  // Nine notices fit; the tenth finds the pool full and comes back as nullptr.
  for (int i = 0; i < 9; ++i) ASSERT_NE(Make(notice::CardTimedOut), nullptr);
  EXPECT_EQ(Make(notice::CardTimedOut), nullptr);
}

TEST_F(InformationTest, MusicTitlesHaveOneOrTwoLinesAndOnlyFromTheTable) {
  struct Case {
    int index;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {0, {txt::StageMusicTitle0}},
      {5, {txt::StageMusicTitle5}},
      {6, {txt::StageMusicTitle6, txt::StageMusicTitle7}},
      {8, {txt::StageMusicTitle8, txt::StageMusicTitle9}},
      {9, {txt::StageMusicTitle9}},  // the last one: never a line past the table
      {10, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    Information* n = Make(notice::MusicTitle, c.index);
    // Age 100 is used for every index; it is far enough into the notice that each expected line is
    // being drawn.
    DrawAt(*n, 100);
    std::vector<std::string> expected;
    for (const char* line : c.lines) {
      expected.push_back(line);  // shadow, then the line
      expected.push_back(line);
    }
    // Indices 6 and 8 draw their own line plus the next table entry; 0, 5 and the last index 9
    // draw one line; 10 and -1 draw no text at all.
    EXPECT_EQ(calls_.Texts(), expected) << c.index;
    delete n;
  }
}

TEST_F(InformationTest, BombCaptionSlidesInThenDriftsInDrawnFrames) {
  Information* n = Make(notice::BombKestra);
  DrawAt(*n, 10);
  // At age 10 the picture is drawn at x -210.
  EXPECT_EQ(calls_.ImageDraws(img::kNoticePictureFirst + 1).at(0).ints[0], -210);
  DrawAt(*n, 19);
  // param holds the caption's x in tenths of a pixel. At age 19 it is -1110, and each Draw adds 4,
  // whether or not age changed.
  EXPECT_EQ(n->param, -1110);
  DrawAt(*n, 20);
  EXPECT_EQ(n->param, -1106);
  DrawAt(*n, 20);  // a paused frame still moves it
  const auto pictures = calls_.ImageDraws(img::kNoticePictureFirst + 1);
  ASSERT_EQ(pictures.size(), 1u);
  // After the second Draw at age 20, param is -1102; dividing by 10 truncates toward zero, so the
  // picture is drawn at x -110.
  EXPECT_EQ(pictures[0].ints[0], -1102 / 10);
}

TEST_F(InformationTest, ExtendCaptionRisesAndFades) {
  Information* n = Make(notice::Extend);
  DrawAt(*n, 60);  // t = 3600: alpha 255, y = 48 + 7
  const auto blends = calls_.Named("SetBlendMode");
  ASSERT_FALSE(blends.empty());
  // The first blend call carries mode 1 and alpha 255 at this age.
  EXPECT_EQ(blends[0].ints[0], 1);
  EXPECT_EQ(blends[0].ints[1], 255);
  const auto caption = calls_.ImageDraws(img::kExtendCaption);
  ASSERT_EQ(caption.size(), 1u);
  // (1800 - 3600) / 250 truncates to -7, so the caption is drawn at y 55.
  EXPECT_EQ(caption[0].ints[1], 48 - (1800 - 3600) / 250);
}

}  // namespace
