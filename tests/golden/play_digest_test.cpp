// What a check line's pool value tells when a playback leaves it: two pools
// of items built alike, the played one then changed as a slip would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/game_status.h"
#include "frame/task.h"
#include "golden/play_digest.h"
#include "stage/item.h"
#include "stage/pools.h"

namespace {

// Four items of kinds 5, 2, 5 and 4, with the second constructor argument 0, 10, 20 and 30 and the
// third 50, the second item attracted; two Items built so hash alike, so the recorded and played
// pools agree until a slip changes the played one.
struct Items {
  std::unique_ptr<TaskPool> pool = std::make_unique<TaskPool>(kItemNodeSize, 16);
  std::vector<Item*> items;
  // Stays -1 except in OneFewer, which reads it before deleting.
  int gone = -1;  // the slot of an object deleted

  Items() {
    for (int kind : {5, 2, 5, 4}) items.push_back(new (*pool) Item(kind, 10.0f * static_cast<float>(items.size()), 50.0f));
    items[1]->attracted = 1;
  }
  // The low 16 bits of the pool's handle of item i, the slot that the expected texts name.
  int SlotOf(int i) const { return static_cast<int>(pool->HandleOf(items[static_cast<std::size_t>(i)]) & 0xFFFFu); }
};

// The case's name, the change made to the played pool, and the text NamePoolDifference must then
// give, built from the played pool so that slots are the ones the pool handed out.
struct SlipCase {
  const char* name;
  std::function<void(Items&)> slip;
  std::function<std::string(const Items&)> named;
};

// gtest prints a case by its name instead of by its bytes.
void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.name; }

// An item counts itself into the game's records.
class KeepsGameStatus : public ::testing::Test {
 protected:
  // Building and deleting items changes g_gameStatus; it is restored after each case, so no case
  // sees another's records.
  void SetUp() override { saved_ = g_gameStatus; }
  void TearDown() override { g_gameStatus = saved_; }

 private:
  GameStatus saved_;
};

class PoolDifference : public KeepsGameStatus, public ::testing::WithParamInterface<SlipCase> {};
class DamagedPoolValue : public KeepsGameStatus {};

// `listIndex` is the place in the list that the text names, `i` the item whose slot it gives; the
// kind is passed apart, since a slip may change it.
std::string At(const Items& p, int listIndex, int i, int kind) {
  return "object " + std::to_string(listIndex) + " of the list (slot " + std::to_string(p.SlotOf(i)) + "; kind " +
         std::to_string(kind) + ")";
}

const SlipCase kSlips[] = {
    {"NoSlip", [](Items&) {}, [](const Items&) { return std::string("pool item: no object differs"); }},
    {"OneFieldOfOneObject", [](Items& p) { p.items[2]->vy += 1.0f; },
     [](const Items& p) { return "pool item: " + At(p, 2, 2, 5) + " differs in vy"; }},
    {"TwoFieldsOfOneObject",
     [](Items& p) {
       // Item 1's x of 10 becomes -11, so it differs even when the value before is 0.
       p.items[1]->x = -p.items[1]->x - 1.0f;
       p.items[1]->attracted = 0;
     },
     [](const Items& p) { return "pool item: " + At(p, 1, 1, 2) + " differs in x, attracted"; }},
    {"TheKindItself", [](Items& p) { p.items[0]->kind = 7; },
     [](const Items& p) { return "pool item: " + At(p, 0, 0, 7) + " differs in kind"; }},
    {"OneMore",
     [](Items& p) { p.items.push_back(new (*p.pool) Item(9, 0.0f, 0.0f)); },
     [](const Items& p) {
       // The added item is the fifth in the list, index 4.
       return "pool item: recorded 4 objects, played back 5; " + At(p, 4, 4, 9) + " is one more in the playback";
     }},
    {"OneFewer",
     [](Items& p) {
       // The slot is read while the item still lives; once it is deleted there is no handle to
       // take it from.
       p.gone = p.SlotOf(1);
       delete p.items[1];
       p.items.erase(p.items.begin() + 1);
     },
     [](const Items& p) {
       return "pool item: recorded 4 objects, played back 3; the object the recording had in slot " +
              std::to_string(p.gone) + " is not in the playback";
     }},
    {"SeveralObjects",
     [](Items& p) {
       // Items of kinds 5 and 4 differ, so no kind is shared and only the field is named.
       p.items[0]->vx = 1.0f;
       p.items[3]->vx = -1.0f;
     },
     [](const Items&) { return std::string("pool item: several objects differ, in vx"); }},
    {"SeveralOfOneKind",
     [](Items& p) {
       // Items 0 and 2 are both of kind 5, so the text names that kind and item 0 as the first of
       // it.
       p.items[0]->vy = 1.0f;
       p.items[2]->vy = 1.0f;
     },
     [](const Items& p) {
       return "pool item: several objects differ, all of kind 5 (2 such in the playback, the first object 0 of the "
              "list in slot " +
              std::to_string(p.SlotOf(0)) + "), in vy";
     }},
    {"SeveralAndOneMore",
     [](Items& p) {
       // With the count changed as well, the expected text names all seven fields.
       p.items[0]->age = 7;
       p.items.push_back(new (*p.pool) Item(9, 0.0f, 0.0f));
     },
     [](const Items&) {
       return std::string(
           "pool item: recorded 4 objects, played back 5; several objects differ, in x, y, vx, vy, age, kind, "
           "attracted");
     }},
};

// The recorded pool is summed by PoolValue, the played one slipped, and the difference is read
// against the live played pool.
TEST_P(PoolDifference, NamesTheObjectItsKindAndFields) {
  const SlipCase& c = GetParam();
  const Items recorded;
  Items played;
  c.slip(played);
  EXPECT_EQ(golden::NamePoolDifference(PoolId::Item, golden::PoolValue(PoolId::Item, recorded.pool.get()),
                                       played.pool.get()),
            c.named(played));
}

// Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Slips, PoolDifference, ::testing::ValuesIn(kSlips),
                         [](const ::testing::TestParamInfo<SlipCase>& info) { return std::string(info.param.name); });

// An empty pool, one that is gone, and values no build wrote (a damaged
// digest names itself, and nothing is read past its end).
TEST_F(DamagedPoolValue, EmptyGoneAndDamagedValues) {
  const Items played;
  // A null pool reads as a count of 0 with no hash.
  EXPECT_EQ(golden::PoolValue(PoolId::Item, nullptr), "0");
  // A recorded "-" reads as 0 objects, against the 4 played.
  EXPECT_EQ(golden::NamePoolDifference(PoolId::Item, "-", played.pool.get()),
            "pool item: recorded 0 objects, played back 4; several objects differ, in x, y, vx, vy, age, kind, "
            "attracted");
  const std::string value = golden::PoolValue(PoolId::Item, played.pool.get());
  EXPECT_EQ(golden::NamePoolDifference(PoolId::Item, value, nullptr),
            "pool item: recorded 4 objects, played back 0; several objects differ, in x, y, vx, vy, age, kind, "
            "attracted");
  // Each value here must be named as not written by this build rather than read as a count and
  // hashes.
  for (const std::string& damaged :
       {std::string(""), std::string("x"), std::string("4/"), std::string("4/0123abcd"), value + "0",
        value.substr(0, value.size() - 1) + "g", std::string("99999999999999999999/0/0/0"),
        "4/0123abcd/fffffffffffffff/" + std::string(14, '0')}) {
    EXPECT_EQ(golden::NamePoolDifference(PoolId::Item, damaged, played.pool.get()),
              "pool item: the recorded value \"" + damaged + "\" is not one this build writes");
  }
}

}  // namespace
