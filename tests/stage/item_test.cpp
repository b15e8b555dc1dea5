/*
 * Tests the pickup items of a stage: how they move as they rise and fall, when they are drawn
 * towards the ship, when the ship collects them, what points they are worth by height, what each
 * kind changes in g_gameStatus, and which image frame they draw. Each test builds a stage through
 * the PlayTest fixture and sets the ship's fields directly. It creates items in the stage's item
 * pool, then calls Act, CollectItem, CollidePlayerItems or Draw and checks item fields, stage
 * pulses or the globals. Counters in g_gameStatus build up within a test, so the order of
 * collections inside a test decides the expected totals.
 */
#include "common/exact.h"
#include "stage/item.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "play_fixture/play_fixture.h"
#include "frame/sound_table.h"
#include "stage/hit_tests.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"

namespace {

class ItemTest : public playtest::PlayTest {
 protected:
  // The base SetUp runs before MakeStage. A failed ASSERT here is fatal, so no test body runs with
  // a null ship_.
  void SetUp() override {
    PlayTest::SetUp();
    MakeStage();
    ship_ = Stage().ship;
    ASSERT_NE(ship_, nullptr);
  }

  // The ship as it stands after this frame's move of `moveX`.
  void PlaceShip(float x, float y, float moveX = 0.0f, ShipState state = ShipState::Normal) {
    ship_->x = x;
    ship_->y = y;
    // vx stands for this frame's horizontal move. The attraction sweep reads the span from x - vx
    // to x.
    ship_->vx = moveX;
    ship_->vy = 0.0f;
    ship_->state = state;
  }

  Item* Make(int kind, float x, float y) {
    // Placement new draws from the stage's pool. EXPECT_NE records a null result but does not end
    // the test.
    Item* item = new (Stage().itemPool) Item(kind, x, y);
    EXPECT_NE(item, nullptr);
    return item;
  }

  // An item already falling at (x, y).
  Item* Falling(float x, float y) {
    Item* item = Make(item_kind::BigPoint, x, y);
    // A positive vy marks the item as falling, which the edge and sweep attraction tests require.
    item->vy = 1.0f;
    return item;
  }

  MyShip* ship_ = nullptr;
};

// vy climbs by about |startVy|/80 each Act, so it crosses zero between Act 80 and Act 81. It then
// reaches the limit at Act framesToLimit, e.g. -0.8 + 231×0.01 = 1.51, clamped to 1.5. Float
// accumulation keeps it just under the limit one Act earlier.
TEST_F(ItemTest, RisesFor80FramesThenFallsUpToItsLimitInSinglePrecision) {
  PlaceShip(180.0f, 400.0f);
  struct Case {
    int kind;
    float startVy;
    int framesToLimit;
    float limit;
  };
  for (const Case c : {Case{item_kind::BigPower, -0.8f, 231, 1.5f},
                       Case{item_kind::Extend, -0.8f, 231, 1.5f},
                       Case{item_kind::SmallPower, -1.6f, 201, 2.4f},
                       Case{item_kind::SmallPoint, -1.6f, 201, 2.4f}}) {
    SCOPED_TRACE(c.kind);
    Item* item = Make(c.kind, 100.0f, 200.0f);
    EXPECT_EQ(item->vy, c.startVy);
    EXPECT_EQ(item->vx, 0.0f);
    for (int i = 1; i <= 80; ++i) item->Act();
    EXPECT_LT(item->vy, 0.0f);
    item->Act();
    EXPECT_GT(item->vy, 0.0f);
    // Starting at 82 keeps the loop index equal to the number of Acts done so far.
    for (int i = 82; i < c.framesToLimit; ++i) item->Act();
    EXPECT_LT(item->vy, c.limit);
    item->Act();
    EXPECT_EQ(item->vy, c.limit);
    item->Act();
    EXPECT_EQ(item->vy, c.limit);
    EXPECT_FALSE(item->attracted);
    delete item;
  }
}

// Attraction starts when a falling item and the ship both sit at x ≤ 15 or both at x ≥ 345, when a
// falling item lies strictly inside the span the ship swept this frame, when the ship is above y =
// 120, or when they are closer than 48 px. Every bound is strict except the 15 and 345 edges.
TEST_F(ItemTest, AttractionTestsUseThisFramesShipMoveAndStrictEdges) {
  struct Case {
    const char* what;
    float shipX, shipY, shipMove;
    float itemX, itemY;
    bool falling;
    bool attracted;
  };
  const Case cases[] = {
      {"left edge, both within", 10, 400, 0, 12, 100, true, true},
      {"left edge, item at 15", 10, 400, 0, 15, 100, true, true},
      {"left edge, item past 15", 10, 400, 0, 16, 100, true, false},
      {"left edge, ship past 15", 16, 400, 0, 12, 100, true, false},
      {"left edge, item still rising", 10, 400, 0, 12, 100, false, false},
      {"right edge, both within", 350, 400, 0, 345, 100, true, true},
      {"right edge, item short of 345", 350, 400, 0, 344.9f, 100, true, false},
      {"right edge, ship short of 345", 344, 400, 0, 350, 100, true, false},
      {"swept across moving right", 104, 400, 4, 102, 100, true, true},
      {"start of the move", 104, 400, 4, 100, 100, true, false},
      {"end of the move", 104, 400, 4, 104, 100, true, false},
      {"swept across moving left", 100, 400, -4, 102, 100, true, true},
      {"moving left, end of the move", 100, 400, -4, 100, 100, true, false},
      {"swept but still rising", 104, 400, 4, 102, 100, false, false},
      {"standing ship crosses nothing", 102, 400, 0, 102, 100, true, false},
      {"ship above the line", 180, 119.9f, 0, 20, 440, false, true},
      {"ship on the line", 180, 120, 0, 20, 440, false, false},
      {"just inside 48 px", 180, 400, 0, 180, 352.01f, false, true},
      {"exactly 48 px", 180, 400, 0, 180, 352, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceShip(c.shipX, c.shipY, c.shipMove);
    Item* item = c.falling ? Falling(c.itemX, c.itemY) : Make(item_kind::BigPoint, c.itemX, c.itemY);
    const float vyBefore = item->vy;
    item->Act();
    // attracted is an integer flag, so it is compared against zero.
    EXPECT_EQ(item->attracted != 0, c.attracted);
    // The flight begins next frame: this frame's velocity is the falling one.
    EXPECT_EQ(item->vx, 0.0f);
    // This frame still applies the ordinary fall of 0.01 to a BigPoint.
    EXPECT_EQ(item->vy, vyBefore + 0.01f);
    delete item;
  }
}

TEST_F(ItemTest, AttractedItemFliesAtTheShipAndStopsDeadWhileItIsDying) {
  PlaceShip(100.0f, 400.0f);
  Item* item = Make(item_kind::BigPower, 100.0f, 200.0f);
  item->attracted = 1;
  item->Act();
  EXPECT_EQ(item->vx, 0.0f);
  // The ship is straight below, so the flight is all vy at speed 8.
  EXPECT_EQ(item->vy, 8.0f);
  // 8·(sin a, cos a) with a = atan2 of the offset, each product rounded once.
  const auto towards = [&](float sx, float sy) {
    // atan2 takes the x offset first, so the angle is measured from +y. It is computed in double
    // and rounded to float once.
    return static_cast<float>(std::atan2(static_cast<double>(sx - item->x), static_cast<double>(sy - item->y)));
  };
  PlaceShip(130.7f, 260.3f);
  item->Act();
  EXPECT_TRUE(qmtest::MovesAt(item, 8.0f, towards(130.7f, 260.3f)));

  // Out and Respawning still draw it in.
  for (ShipState state : {ShipState::Out, ShipState::Respawning}) {
    PlaceShip(200.0f, 200.0f, 0.0f, state);
    item->Act();
    EXPECT_TRUE(qmtest::MovesAt(item, 8.0f, towards(200.0f, 200.0f)));
  }

  // Dying and far away: it stops and then falls from rest.
  PlaceShip(300.0f, 400.0f, 0.0f, ShipState::Dying);
  item->Act();
  EXPECT_EQ(item->attracted, 0);
  EXPECT_EQ(item->vx, 0.0f);
  EXPECT_EQ(item->vy, 0.0f);
  item->Act();
  // The item falls again from rest at the BigPoint rate.
  EXPECT_EQ(item->vy, 0.01f);

  // Dying above the line: attracted again and stopped again every frame.
  item->attracted = 1;
  PlaceShip(300.0f, 100.0f, 0.0f, ShipState::Dying);
  for (int i = 0; i < 3; ++i) {
    item->Act();
    EXPECT_EQ(item->attracted, 1);
    EXPECT_EQ(item->vx, 0.0f);
    EXPECT_EQ(item->vy, 0.0f);
  }
  delete item;
}

// The collection radius is strictly under 8 px, so 108 misses and 107.99 is collected. Dying and
// Out ships never collect, while Respawning does.
TEST_F(ItemTest, CollectedOnlyInsideEightPixelsAndNeverByADyingOrOutShip) {
  PlaceShip(100.0f, 400.0f);
  Item* item = Make(item_kind::Bomb, 108.0f, 400.0f);
  EXPECT_FALSE(CollectItem(item, ship_));
  item->x = 107.99f;
  for (ShipState state : {ShipState::Dying, ShipState::Out}) {
    ship_->state = state;
    EXPECT_FALSE(CollectItem(item, ship_));
  }
  EXPECT_EQ(g_gameStatus.stageItemsCollected, 0);
  ship_->state = ShipState::Respawning;
  EXPECT_TRUE(CollectItem(item, ship_));
  EXPECT_EQ(g_gameStatus.stageItemsCollected, 1);
  delete item;
}

// The ship's y is truncated to a whole pixel first. Each pixel above 120 adds 500 for BigPoint
// (base 300000) or 50 for SmallPoint (base 30000). For example, 100.9 → 100 gives 20 × 500 +
// 300000 = 310000, and 119.5 → 119 gives 30050. Non-point kinds are worth 0.
TEST_F(ItemTest, PointItemsAreWorthMoreHighUpInWholePixels) {
  struct Case {
    int kind;
    float shipY;
    std::int32_t points;
  };
  for (const Case c : {Case{item_kind::BigPoint, 120.0f, 300000}, Case{item_kind::BigPoint, 400.0f, 300000},
                       Case{item_kind::BigPoint, 100.0f, 310000}, Case{item_kind::BigPoint, 100.9f, 310000},
                       Case{item_kind::BigPoint, 7.0f, 356500}, Case{item_kind::SmallPoint, 100.0f, 31000},
                       Case{item_kind::SmallPoint, 119.5f, 30050}, Case{item_kind::SmallPoint, 400.0f, 30000},
                       Case{item_kind::BigPower, 7.0f, 0}}) {
    SCOPED_TRACE(c.shipY);
    EXPECT_EQ(PointItemValue(c.kind, c.shipY), c.points);
  }
}

// The totals carry across the collections in order. The ship at y = 100 makes the BigPoint worth
// 310000 and the SmallPoint 31000.
TEST_F(ItemTest, CollectingAppliesTheKindsEffect) {
  PlaceShip(100.0f, 100.0f);
  Scene_Stage& stage = Stage();

  Item* point = Make(item_kind::BigPoint, 100.0f, 100.0f);
  ASSERT_TRUE(CollectItem(point, ship_));
  delete point;
  EXPECT_EQ(g_gameStatus.scoreLow, 310000);
  EXPECT_EQ(g_gameStatus.stageScoreLow, 310000);
  // A BigPoint counts as 10 point items and a SmallPoint as 1.
  EXPECT_EQ(g_gameStatus.gamePointItems, 10);
  EXPECT_EQ(g_gameStatus.stagePointItems, 10);
  EXPECT_EQ(stage.pointPulse, 12);

  Item* small = Make(item_kind::SmallPoint, 100.0f, 100.0f);
  ASSERT_TRUE(CollectItem(small, ship_));
  delete small;
  EXPECT_EQ(g_gameStatus.scoreLow, 341000);
  EXPECT_EQ(g_gameStatus.gamePointItems, 11);
  EXPECT_EQ(g_gameStatus.stagePointItems, 11);
  EXPECT_EQ(stage.pointPulse, 12);  // only raised to 4

  // Big power sets its pulse even downward; small power only raises it to 4.
  struct Pulse {
    int kind;
    std::int32_t before, after, power;
  };
  g_gameStatus.power = 0;
  // BigPower adds 8 power and sets powerPulse to 12. SmallPower adds 1 and raises powerPulse to at
  // least 4.
  for (const Pulse p : {Pulse{item_kind::BigPower, 20, 12, 8}, Pulse{item_kind::SmallPower, 2, 4, 9},
                        Pulse{item_kind::SmallPower, 7, 7, 10}}) {
    stage.powerPulse = p.before;
    Item* item = Make(p.kind, 100.0f, 100.0f);
    ASSERT_TRUE(CollectItem(item, ship_));
    delete item;
    EXPECT_EQ(stage.powerPulse, p.after);
    EXPECT_EQ(g_gameStatus.power, p.power);
  }

  g_gameStatus.bombs = 2;
  Item* bomb = Make(item_kind::Bomb, 100.0f, 100.0f);
  ASSERT_TRUE(CollectItem(bomb, ship_));
  delete bomb;
  EXPECT_EQ(g_gameStatus.bombs, 3);
  EXPECT_EQ(calls_.SoundCalls("PlaySoundHandle", playtest::EffectHandle(se::kItem_Bomb)).size(), 1u);

  g_gameStatus.lives = 2;
  Item* life = Make(item_kind::Extend, 100.0f, 100.0f);
  ASSERT_TRUE(CollectItem(life, ship_));
  delete life;
  EXPECT_EQ(g_gameStatus.lives, 3);
  // Seven items were made and collected here: two points, three powers, a bomb and an extend.
  EXPECT_EQ(g_gameStatus.stageItemsCollected, 7);
  EXPECT_EQ(g_gameStatus.stageItemsCreated, 7);
}

TEST_F(ItemTest, OneItemIsCollectedPerFrameAndFallingPastTheBottomEndsIt) {
  PlaceShip(100.0f, 300.0f);
  Make(item_kind::SmallPoint, 101.0f, 300.0f);
  Make(item_kind::SmallPoint, 99.0f, 300.0f);
  // Both items are in range, yet each call collects only one.
  CollidePlayerItems(Stage().myShipPool);
  EXPECT_EQ(Stage().itemPool->LiveCount(), 1);
  CollidePlayerItems(Stage().myShipPool);
  EXPECT_EQ(Stage().itemPool->LiveCount(), 0);

  // vy is set directly, so a single update carries the item past the bottom.
  Item* low = Make(item_kind::BigPower, 20.0f, 499.0f);
  low->vy = 1.0f;
  UpdateTasks(Stage().itemPool);  // y 500.01: gone
  EXPECT_EQ(Stage().itemPool->LiveCount(), 0);
}

// The frame follows (age / 4) % 4, e.g. age 9 gives frame 2 and age 16 wraps to 0. The image is
// kItemFirst + 4·kind + frame, drawn at the whole-pixel position minus 6 for large kinds or 2 for
// SmallPoint.
TEST_F(ItemTest, DrawsTheKindsFrameCentredOnTheSamePoint) {
  struct Case {
    int kind, age;
    int frame;
    int offset;
  };
  for (const Case c : {Case{item_kind::BigPoint, 0, 0, 6}, Case{item_kind::BigPoint, 7, 1, 6},
                       Case{item_kind::Bomb, 15, 3, 6}, Case{item_kind::SmallPoint, 16, 0, 2},
                       Case{item_kind::SmallPoint, 9, 2, 2}}) {
    // kind·100 + age gives each case a distinct trace key.
    SCOPED_TRACE(c.kind * 100 + c.age);
    Item* item = Make(c.kind, 50.7f, 60.2f);
    item->age = c.age;
    calls_.Clear();
    item->Draw();
    const auto draws = calls_.ImageDraws(img::kItemFirst + 4 * c.kind + c.frame);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ints[0], 50 - c.offset);
    EXPECT_EQ(draws[0].ints[1], 60 - c.offset);
    delete item;
  }
}

}  // namespace
