// The boss's status display and sounds, through the kit's call recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boss_fixture.h"
#include "frame/config.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"

namespace {

// Every image, font and sound gets a handle of its own, so a recorded call names
// its picture: image index i is handle kImageBase + i.
constexpr int kImageBase = FakeImages::kBase;
constexpr int kSoundBase = 5000;

class BossStatusTest : public BossFixture {
 protected:
  void SetUp() override {
    BossFixture::SetUp();
    savedFonts_ = g_fontTable;
    UseFakeImages();
    for (int i = 0; i < FontTable::kSlots; ++i) g_fontTable.handles[i] = 900 + i;
    UseFakeSounds(kSoundBase);
    KitSetCallRecorder([this](const KitCall& call) { calls_.push_back(call); });
  }
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    g_fontTable = savedFonts_;
    BossFixture::TearDown();
  }

  std::vector<KitCall> Named(const char* name) const {
    std::vector<KitCall> out;
    for (const KitCall& c : calls_)
      if (std::strcmp(c.name, name) == 0) out.push_back(c);
    return out;
  }
  // (x, y) of each DrawImage of image index `index`.
  std::vector<std::pair<int, int>> ImagesAt(int index) const {
    std::vector<std::pair<int, int>> out;
    for (const KitCall& c : Named("DrawImage"))
      if (c.handle == kImageBase + index) out.push_back({c.ints[0], c.ints[1]});
    return out;
  }
  // The digits drawn from a run of digit images, left to right, as "d@x" words.
  std::string Digits(int first) const {
    std::string out;
    for (const KitCall& c : Named("DrawImage")) {
      const int d = c.handle - kImageBase - first;
      if (d < 0 || d > 9) continue;
      out += std::to_string(d);
      out += '@';
      out += std::to_string(c.ints[0]);
      out += ' ';
    }
    return out;
  }
  int Plays(int effect) const {
    int n = 0;
    for (const KitCall& c : Named("PlaySoundHandle")) n += c.handle == kSoundBase + effect;
    return n;
  }

  std::vector<KitCall> calls_;

 private:
  FontTable savedFonts_;
};

TEST_F(BossStatusTest, LifeBarFillsOverSeventyFiveFramesThenShowsTheLifeLeft) {
  struct Case {
    int t, hp, maxHp;
    int right;  // the bar's right edge
  };
  const Case cases[] = {
      {1, 1000, 1000, 19},   // trunc(320/75 + 15): 4 pixels
      {75, 500, 1000, 175},  {200, 250, 1000, 95}, {200, -30, 1000, 15},
      {200, 0, 0, 15},       // an attack without life shows an empty bar
  };
  Boss* boss = MakeBoss();
  boss->attackRunning = 1;
  for (const Case& c : cases) {
    calls_.clear();
    boss->phaseTimer = c.t;
    boss->hp = c.hp;
    boss->maxHp = c.maxHp;
    boss->DrawStatus();
    const auto bars = Named("DrawRectangle");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].ints[0], 15);
    EXPECT_EQ(bars[0].ints[1], 10);
    EXPECT_EQ(bars[0].ints[2], c.right) << "t " << c.t;
    EXPECT_EQ(bars[0].ints[3], 25);
  }
  boss->attackRunning = 0;
  calls_.clear();
  boss->DrawStatus();
  EXPECT_TRUE(Named("DrawRectangle").empty());
}

TEST_F(BossStatusTest, OneStarFewerThanTheBossHasAndTheNamePlate) {
  Boss* boss = MakeBoss(kBossTessaly2);
  boss->showStars = 1;
  boss->stars = 4;
  boss->DrawStatus();
  EXPECT_EQ(ImagesAt(img::kAttackStar), (std::vector<std::pair<int, int>>{{345, 30}, {333, 30}, {321, 30}}));
  EXPECT_EQ(ImagesAt(img::kBossLabelFirst + 1), (std::vector<std::pair<int, int>>{{10, 30}}));
  calls_.clear();
  boss->stars = 1;
  boss->DrawStatus();
  EXPECT_TRUE(ImagesAt(img::kAttackStar).empty());
  EXPECT_EQ(ImagesAt(img::kBossLabelFirst + 1).size(), 1u);
  calls_.clear();
  boss->stars = 0;
  boss->DrawStatus();
  EXPECT_TRUE(Named("DrawImage").empty());
}

TEST_F(BossStatusTest, SecondsLeftShowTwoDigitsAtMostNinetyNine) {
  Boss* boss = MakeBoss();
  boss->attackRunning = 1;
  boss->maxHp = boss->hp = 100;
  struct Case {
    int limit, t;
    const char* digits;
  };
  const Case cases[] = {{6000, 1, "9@327 9@343 "}, {600, 1, "0@327 9@343 "}, {600, 541, "0@327 0@343 "}};
  for (const Case& c : cases) {
    calls_.clear();
    boss->timeLimit = c.limit;
    boss->phaseTimer = c.t;
    boss->DrawStatus();
    EXPECT_EQ(Digits(img::kDigitFirst), c.digits) << c.limit << " at " << c.t;
  }
}

TEST_F(BossStatusTest, CardNameAndRecordCountTheAttemptAboutToStart) {
  g_gameStatus.character = 1;
  g_gameStatus.difficulty = 2;
  std::strcpy(g_spellData.names[SpellData::NameSlot(3, 2)], "card three");
  g_spellData.attempts[102] = 4;  // (3 + 17) * 5 + 2
  g_spellData.captures[102] = 2;
  Boss* boss = MakeBoss();
  boss->DrawSpellName(3, 45);
  const auto texts = Named("DrawTextWithFont");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "card three");
  EXPECT_EQ(texts[1].handle, g_fontTable[1]);
  EXPECT_EQ(Digits(img::kSmallDigitFirst), "2@272 5@332 ");
  calls_.clear();

  // Running (and drawn by DrawStatus): the attempts as they stand.
  boss->attackRunning = 1;
  boss->spellId = 3;
  boss->maxHp = boss->hp = 100;
  boss->DrawStatus();
  EXPECT_EQ(Digits(img::kSmallDigitFirst), "2@272 4@332 ");
  calls_.clear();

  // A card never met shows no captures and, declared, one attempt.
  boss->DrawSpellName(7, 10);
  EXPECT_EQ(Digits(img::kSmallDigitFirst), "0@272 1@332 ");
}

TEST_F(BossStatusTest, DeclarationBannerIsBrightestHalfWay) {
  Boss* boss = MakeBoss();
  auto bannerAlpha = [&](int f) {
    calls_.clear();
    boss->DrawSpellName(0, f);
    // The blend set last before the first band.
    int alpha = -1;
    for (size_t i = 0; i < calls_.size(); ++i) {
      if (std::strcmp(calls_[i].name, "DrawImage") == 0 && calls_[i].handle == kImageBase + img::kSpellBand) break;
      if (std::strcmp(calls_[i].name, "SetBlendMode") == 0) alpha = calls_[i].ints[1];
    }
    return alpha;
  };
  EXPECT_EQ(bannerAlpha(45), 191);
  EXPECT_EQ(bannerAlpha(1), 5);   // trunc(191 * 0.03)
  EXPECT_EQ(bannerAlpha(89), 5);
  calls_.clear();
  boss->DrawSpellName(0, 90);
  EXPECT_TRUE(ImagesAt(img::kSpellBand).empty());
}

TEST_F(BossStatusTest, SpellBackgroundWrapsInTwoPieces) {
  Boss* boss = MakeBoss(kBossTessaly2);
  boss->age = 970;  // trunc(970 * 0.3) = 291
  boss->DrawSpellBackgroundImage(-1);
  const auto pieces = Named("DrawImageRect");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].handle, kImageBase + img::kSpellBackgroundFirst);
  EXPECT_EQ(pieces[0].ints[5], 459);
  EXPECT_EQ(pieces[1].ints[1], 459);
  EXPECT_EQ(pieces[1].ints[5], 1);
}

TEST_F(BossStatusTest, TheLastTenSecondsTickTenTimes) {
  Boss* boss = MakeBoss();
  boss->StartAttack(20, 1000, kNoCard);
  for (int t = 1; t <= 1201; ++t) {
    boss->phaseTimer = t;
    boss->IsAlive();
  }
  EXPECT_EQ(Plays(se::kOK), 10);
}

TEST_F(BossStatusTest, NoEffectPlaysAtEffectLevelZero) {
  Boss* boss = MakeBoss();
  boss->StartAttack(20, 1000, kNoCard);
  g_config.se = 0;
  boss->phaseTimer = 600;
  boss->IsAlive();
  EXPECT_TRUE(Named("PlaySoundHandle").empty());
  EXPECT_TRUE(Named("SetSoundVolume").empty());
  g_config.se = 1;  // the quietest level still plays, silently
  boss->IsAlive();
  EXPECT_EQ(Plays(se::kOK), 1);
}

}  // namespace
