// Every spell card's three bonus bases, as a player meets them: each card of
// each boss is ended through its own end test, captured, failed and timed
// out, and the notice and the score show which base it paid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "boss_fight_runner.h"
#include "common/exact.h"
#include "enemies/bosses/boss_pirella.h"
#include "enemies/bosses/boss_quilla.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "enemies/bosses/boss_tessaly2.h"
#include "enemies/bosses/boss_zarovek2.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "stage/information.h"

namespace {

struct CardBases {
  int card;
  int captured, failed, timedOut;
};

// Card, captured, failed and timed-out base, in the order the fights meet them.
constexpr CardBases kCards[] = {
    {0, 3000000, 100000, 800000},        {1, 3000000, 150000, 1000000},
    {2, 3000000, 200000, 1000000},       {3, 5000000, 300000, 1500000},
    {4, 8000000, 500000, 3000000},       {5, 8000000, 500000, 3000000},
    {6, 8000000, 500000, 3000000},       {7, 10000000, 800000, 5000000},
    {8, 30000000, 3000000, 10000000},    {9, 35000000, 8000000, 20000000},
    {10, 12000000, 1000000, 5000000},    {11, 12000000, 1000000, 5000000},
    {12, 35000000, 2000000, 10000000},   {13, 20000000, 1600000, 8000000},
    {14, 20000000, 1600000, 8000000},    {15, 50000000, 3000000, 16000000},
    {16, 70000000, 10000000, 45000000},
};

enum class Ending { Captured, Failed, TimedOut };

// What one card paid.
struct Paid {
  int card;
  int notice;
  int shown;
  std::int64_t scored;
  bool operator==(const Paid&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Paid& p) {
  return out << "{card " << p.card << ", notice " << p.notice << ", shown " << p.shown << ", scored " << p.scored
             << "}";
}

// trunc(base·((limit − t)·0.0005 + 0.5)) in hundreds, one single-precision
// rounding per operation.
int BonusWithFramesLeft(int base, int left) {
  const float factor = qmtest::SumOnce(qmtest::ProductOnce(static_cast<float>(left), 0.0005f), 0.5f);
  const auto bonus = static_cast<int>(qmtest::ProductOnce(static_cast<float>(base), factor));
  return bonus / 100 * 100;
}

// A card ended with 1000 frames left pays its base exactly (factor 1); one
// that runs out ends a frame past its limit.
constexpr int kFramesLeft = 1000;

Paid Expected(const CardBases& c, Ending ending) {
  switch (ending) {
    case Ending::Captured: return {c.card, notice::CardCaptured, c.captured, c.captured};
    case Ending::Failed: return {c.card, notice::CardFailed, c.failed, c.failed};
    case Ending::TimedOut: break;
  }
  const int bonus = BonusWithFramesLeft(c.timedOut, -1);
  return {c.card, notice::CardTimedOut, bonus, bonus};
}

class CardBonusBasesTest : public BossFightFixture {
 protected:
  // The whole fight with every card ended the same way and every non-spell
  // attack won at once: what each card paid, in order.
  std::vector<Paid> RunFight(Ending ending) {
    std::vector<Paid> paid;
    for (int n = 0; n < 30000 && LiveBoss() != nullptr; ++n) {
      Frame();
      Boss* boss = LiveBoss();
      if (boss == nullptr || !boss->attackRunning || boss->phaseTimer != 0) continue;
      if (boss->spellId == kNoCard) {
        boss->hp = -1;
        continue;
      }
      const int card = boss->spellId;
      const int phase = boss->phase;
      if (ending == Ending::TimedOut) {
        boss->phaseTimer = boss->timeLimit;  // life left: the next frame is past the limit
      } else {
        boss->phaseTimer = boss->timeLimit - kFramesLeft - 1;
        boss->hp = -1;
        stage_->ship->captureOk = ending == Ending::Captured ? 1 : 0;
      }
      DeleteAllTasks(stage_->informationPool);
      const std::int64_t before = Score();
      Frame();
      EXPECT_NE(boss->phase, phase) << "card " << card << " did not end";
      Paid p{card, -1, -1, Score() - before};
      for (Information* info : LiveTasks<Information>(stage_->informationPool)) {
        if (info->kind >= notice::CardCaptured && info->kind <= notice::CardTimedOut) {
          p.notice = info->kind;
          p.shown = info->param;
        }
      }
      paid.push_back(p);
    }
    EXPECT_EQ(LiveBoss(), nullptr) << "the fight ended";
    return paid;
  }
};

TEST_F(CardBonusBasesTest, EveryCardPaysItsOwnBaseForEachEnding) {
  struct Fight {
    const char* name;
    int character;
    Boss* (*make)(TaskPool*);
    std::vector<int> cards;
  };
  const Fight fights[] = {
      {"Tessaly1", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Tessaly1(); }, {0}},
      {"Tessaly2", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Tessaly2(); }, {1, 2, 3}},
      {"Pirella", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Pirella(); }, {4}},
      {"Quilla", 1, [](TaskPool* p) -> Boss* { return new (p) Boss_Quilla(); }, {5}},
      {"Zarovek1", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Zarovek1(); }, {6, 7, 8}},
      {"Zarovek2", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Zarovek2(); }, {9}},
      {"Vessa1", 0, [](TaskPool* p) -> Boss* { return new (p) Boss_Vessa1(); }, {10, 11, 12, 13, 14, 15, 16}},
  };
  struct Way {
    const char* name;
    Ending ending;
  };
  const Way ways[] = {{"captured", Ending::Captured}, {"failed", Ending::Failed}, {"timed out", Ending::TimedOut}};
  int cardsSeen = 0;
  for (const Fight& f : fights) {
    SCOPED_TRACE(f.name);
    for (const Way& w : ways) {
      SCOPED_TRACE(w.name);
      g_gameStatus.character = static_cast<std::uint16_t>(f.character);
      std::vector<Paid> expected;
      for (int card : f.cards) expected.push_back(Expected(kCards[card], w.ending));
      f.make(stage_->bossPool);
      EXPECT_EQ(RunFight(w.ending), expected);
      ClearField();
    }
    cardsSeen += static_cast<int>(f.cards.size());
  }
  EXPECT_EQ(cardsSeen, static_cast<int>(std::size(kCards))) << "every card is fought";
}

}  // namespace
