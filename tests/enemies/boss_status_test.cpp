// The boss's status display and sounds, through the kit's call recorder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "boss_fixture.h"
#include "common/record_files.h"
#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "platform/kit_test.h"
#include "play_fixture/play_fixture.h"
#include "stage/input_log.h"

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

// ---------------------------------------------------------------------------
// Result and score files with every counter at the end of its range, read as
// start-up reads them, and a card declared, run and captured in the play
// scene of story, practice and replay playback, every frame drawn
// ---------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kI32Max = std::numeric_limits<std::int32_t>::max();

class SpellRecordPlayTest : public playtest::PlayTest {
 protected:
  // The boss tests beside these expect the records and the game status as they found them.
  void SetUp() override {
    saved_ = std::make_unique<Saved>(Saved{g_gameStatus, g_spellData, g_scoreData});
    PlayTest::SetUp();
  }
  void TearDown() override {
    PlayTest::TearDown();
    g_gameStatus = saved_->status;
    g_spellData = saved_->spells;
    g_scoreData = saved_->scores;
  }
  // The card record drawn this frame (the small digits on the name's line), as "d@x" words.
  std::string RecordDigits() const {
    std::string out;
    for (const KitCall& c : calls_.Named("DrawImage")) {
      const int d = playtest::ImageIndexOf(c.handle) - img::kSmallDigitFirst;
      if (d < 0 || d > 9 || c.ints[1] != 64) continue;
      out += std::to_string(d);
      out += '@';
      out += std::to_string(c.ints[0]);
      out += ' ';
    }
    return out;
  }
  struct Fight {
    std::string declared;  // the record in the declaration's last frame
    std::string running;   // the record while the card runs
    bool captured = false;
  };
  // Stage 1's first boss: its first attack won at once, its card run for a few
  // frames and then captured.
  Fight RunFight() {
    Fight fight;
    int cardFrames = 0;
    for (int n = 0; n < 1000 && !fight.captured; ++n) {
      calls_.Clear();
      Frame();
      fight.captured = g_gameStatus.stageCardsCaptured == 1;
      Boss* boss = Stage().boss;
      if (boss == nullptr) continue;
      const std::string digits = RecordDigits();
      if (!boss->attackRunning) {
        if (!digits.empty()) fight.declared = digits;
      } else if (boss->spellId == kNoCard) {
        boss->hp = -1;
      } else {
        fight.running = digits;
        if (++cardFrames == 5) boss->hp = -1;
      }
    }
    return fight;
  }

 private:
  struct Saved {
    GameStatus status;
    SpellData spells;
    ScoreData scores;
  };
  std::unique_ptr<Saved> saved_;
};

TEST_F(SpellRecordPlayTest, CountersAtTheirLimitsAreDrawnAndCountedWithoutOverflow) {
  // Captures at 248, attempts at 308: the last three digits.
  const std::string k646And647 = "6@248 4@260 6@272 6@308 4@320 7@332 ";
  const std::string k647And647 = "6@248 4@260 7@272 6@308 4@320 7@332 ";
  const std::string k646And646 = "6@248 4@260 6@272 6@308 4@320 6@332 ";
  struct Case {
    const char* name;
    std::uint32_t inFile;
    std::uint32_t held;          // as play keeps it
    std::string declared;        // with the attempt about to start
    std::string runningInReplay;  // which counts nothing
  };
  const Case cases[] = {
      {"one below the limit", kI32Max - 1, kI32Max - 1, k646And647, k646And646},
      {"at the limit", kI32Max, kI32Max, k647And647, k647And647},
      {"past the limit", kI32Max + 1, kI32Max, k647And647, k647And647},
      {"the file's largest", std::numeric_limits<std::uint32_t>::max(), kI32Max, k647And647, k647And647},
  };
  const std::string script = ScriptRecord(1, 0, 1);  // Boss_Tessaly1 at once
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Mode {
      const char* name;
      int playMode, difficulty, character;
    };
    // The replay plays back the practice run before it.
    for (const Mode& m : {Mode{"story", kPlayStory, 1, 0}, Mode{"practice", kPlayPractice, 4, 1},
                          Mode{"replay", kPlayReplay, 4, 1}}) {
      SCOPED_TRACE(m.name);
      const std::string file = qmtest::LoadSpellResults(dir_, [&](int) { return c.inFile; });
      ASSERT_NO_FATAL_FAILURE(qmtest::LoadTopScores());
      if (m.playMode == kPlayReplay) {
        ReplayHeader header;
        header.playMode = kPlayPractice;
        header.difficulty = static_cast<std::uint16_t>(m.difficulty);
        header.character = static_cast<std::uint16_t>(m.character);
        header.stage = 1;
        std::string bytes(ReplayHeader::kBytes + 16, '\0');
        auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
        header.ToBytes(at);
        // Score 0, the log's entries, the run's seed.
        PutLe32(at + ReplayHeader::kBytes + 8, static_cast<std::uint32_t>(GetStageLogEntryCount(1)));
        PutLe32(at + ReplayHeader::kBytes + 12, g_gameStatus.seed);
        qmtest::WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", bytes + qmtest::ReadFile(dir_ / "dat" / "stage1_pry"));
        g_gameStatus.replaySlot = 1;
      }
      ASSERT_TRUE(StartStage(m.playMode, 1, m.difficulty, m.character, script));
      // The play scene saves the results as it starts: a count play can
      // reach comes back unchanged.
      std::string held = file;
      for (std::uint32_t i = 0; i < 2 * SpellData::kCount; ++i)
        PutLe32(reinterpret_cast<std::uint8_t*>(held.data()) + 4 + 4 * i, c.held);
      EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "spellresult.dat") == held) << "the saved results";

      const Fight fight = RunFight();
      ASSERT_TRUE(fight.captured);
      EXPECT_EQ(fight.declared, c.declared);
      const bool counts = m.playMode != kPlayReplay;
      EXPECT_EQ(fight.running, counts ? c.declared : c.runningInReplay);
      const int index = SpellData::CounterIndex(0, m.character, m.difficulty);
      const std::uint32_t after = counts ? kI32Max : c.held;
      EXPECT_EQ(g_spellData.attempts[index], after);
      EXPECT_EQ(g_spellData.captures[index], after);
      FinishStage();
    }
    const bool heldOnLoad = c.inFile != c.held;
    EXPECT_EQ(qmtest::ReadFile(dir_ / "Log.txt").find("spellresult.dat holds counters past") != std::string::npos,
              heldOnLoad);
  }
}

}  // namespace
