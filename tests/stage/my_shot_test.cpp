/*
 * Exercises MyShot on the ShipField fixture. Guided shots are checked against the target the ship
 * picked, and orbit shots against their homeOn focus. Lifetimes are counted by stepping the shot
 * pool until it empties. Needle and beam drawing is checked through the kit calls that KitCallLog
 * records while Draw runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/exact.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "my_ship_fixture.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"

namespace {

using ShotPlay = ShipField;


TEST_F(ShotPlay, GuidedShotPointingAwayTurnsHardAndSlows) {
  EShot* target = CreateEShot(Param(100, 400, 0, 0, 101, 0));
  // Once the ship has considered it, the guided shots made below take this shot as their homeOn
  // target.
  ship_->ConsiderTarget(target);
  // Flying straight up with the target straight below: off course by pi.
  MyShot* away = MyShot::InitGuided(shot_kind::kGuided, 100, 300, 0, -3, ship_, 0);
  away->Act();
  // Speed 8 - 7·δ/3.14159, about 1; heading h turned by 0.02 + 0.26·δ/3.14159,
  // about 0.28, past +-pi.
  const float h = static_cast<float>(std::atan2(0.0, -3.0));
  const float off = std::fabs(NormalizeAngle(std::fabs(h - 0.0f)));
  const float turned = ApproachAngle(h, 0.0f, 0.02f + 0.26f * off / 3.14159f);
  EXPECT_TRUE(qmtest::MovesAt(away, 8.0f - 7.0f * off / 3.14159f, turned));
  EXPECT_EQ(away->homeOn.Get<EShot>(), target);
  // Flying straight at it: full speed, no turn.
  MyShot* toward = MyShot::InitGuided(shot_kind::kReflected, 100, 300, 0, 3, ship_, 1);
  toward->Act();
  EXPECT_EQ(toward->vx, 0.0f);
  EXPECT_EQ(toward->vy, 8.0f);
  // Without a target it keeps its course and speed.
  delete target;
  MyShot* lost = MyShot::InitGuided(shot_kind::kGuided, 100, 300, 1, -2, ship_, 0);
  lost->Act();
  EXPECT_EQ(lost->vx, 1.0f);
  EXPECT_EQ(lost->vy, -2.0f);
  EXPECT_EQ(lost->homeOn.Get<Character>(), nullptr);
  // Off to the side, so δ/3.14159 is not 1 and the order of the operations
  // shows.
  {
    EShot* aside = CreateEShot(Param(163, 400, 0, 0, 101, 0));
    // Raising the stored distance lets ConsiderTarget take this farther target in place of the
    // deleted one.
    ship_->targetDistance = 999.0f;
    ship_->ConsiderTarget(aside);
    MyShot* up = MyShot::InitGuided(shot_kind::kGuided, 100, 300, 0, -3, ship_, 0);
    up->Act();
    // The target is 63 right and 100 below, so b is about 0.562 and d about 2.579. d/3.14159 is
    // about 0.821, giving a speed near 2.25 and a turn step near 0.234.
    const float b = static_cast<float>(std::atan2(63.0, 100.0));
    const float d = std::fabs(NormalizeAngle(std::fabs(h - b)));
    EXPECT_TRUE(qmtest::MovesAt(up, 8.0f - 7.0f * d / 3.14159f, ApproachAngle(h, b, 0.02f + 0.26f * d / 3.14159f)));
    delete up;
    delete aside;
  }
}

TEST_F(ShotPlay, OrbitShotIsNearAtExactlyAHundred) {
  struct Case {
    float focusY;
    float speed;
  };
  // The shot is 100 from a focus at y 400 and 100.5 from one at 400.5. The first case shows that a
  // distance of exactly 100 still counts as near, giving speed 3 rather than 5.
  for (const Case c : {Case{400.0f, 3.0f}, Case{400.5f, 5.0f}}) {
    EShot* focus = CreateEShot(Param(100, c.focusY, 0, 0, 101, 0));
    MyShot* orbit = new (scene_->myShotPool) MyShot(shot_kind::kOrbit, 100, 300, 0, 4);
    // The handle is set directly here, so no ship is involved in picking the focus.
    orbit->homeOn = TaskRef::To(focus);
    orbit->Act();
    EXPECT_EQ(orbit->vy, c.speed) << c.focusY;
    EXPECT_EQ(orbit->vx, 0.0f) << c.focusY;
    delete orbit;
    delete focus;
  }
}

TEST_F(ShotPlay, LifetimesByKind) {
  struct Case {
    int kind;
    int updates;  // survived
  };
  for (const Case c : {Case{shot_kind::kBeam, 1}, Case{shot_kind::kOrbit, 109}}) {
    new (scene_->myShotPool) MyShot(c.kind, 100, 200, 0, 0);
    int survived = 0;
    // The cap of 1000 ends the loop even if a shot never expires.
    while (scene_->myShotPool->LiveCount() == 1 && survived < 1000) {
      UpdateTasks(scene_->myShotPool);
      // Only updates after which the shot is still live are counted, so the update that removes it
      // is not.
      if (scene_->myShotPool->LiveCount() == 1) ++survived;
    }
    EXPECT_EQ(survived, c.updates) << "kind " << c.kind;
  }
  // Leaving upward, a shot lives until it is 200 above the field.
  new (scene_->myShotPool) MyShot(shot_kind::kNeedle, 100, -180, 0, -20);
  UpdateTasks(scene_->myShotPool);
  EXPECT_EQ(scene_->myShotPool->LiveCount(), 1);
  UpdateTasks(scene_->myShotPool);
  EXPECT_EQ(scene_->myShotPool->LiveCount(), 0);
}

TEST_F(ShotPlay, NeedleMovingRightIsDrawnMirroredOnePixelHigher) {
  struct Case {
    float vx;
    const char* call;
    int y;
  };
  for (const Case c : {Case{0.1f, "DrawImageMirrored", 174}, Case{0.0f, "DrawImage", 175},
                       Case{-0.1f, "DrawImage", 175}}) {
    // Positions 100.7 and 185.2 give 90 and 175 (or 174 when mirrored), so the drawn corner is the
    // truncated position minus 10.
    MyShot* needle = new (scene_->myShotPool) MyShot(shot_kind::kNeedle, 100.7f, 185.2f, c.vx, -20);
    KitCallLog log;
    needle->Draw();
    delete needle;
    std::vector<const KitCall*> draws;
    for (const KitCall& call : log.calls) {
      // The prefix match counts both DrawImage and DrawImageMirrored.
      if (std::string(call.name).rfind("DrawImage", 0) == 0) draws.push_back(&call);
    }
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_STREQ(draws[0]->name, c.call);
    EXPECT_EQ(draws[0]->handle, Handle(img::kShotFirst + 9));
    EXPECT_EQ(draws[0]->ints[0], 90);
    EXPECT_EQ(draws[0]->ints[1], c.y);
  }
}

TEST_F(ShotPlay, BeamDrawsItsHeadAndTwoClippedColumnsOfTiles) {
  struct Case {
    int param;
    int head;                 // picture of the head
    int firstTile1, tiles1;   // top of the lowest tile and tiles of each layer
    int firstTile2, tiles2;
  };
  // At (180, 400) the beam's pixel is (185, 405); the layers start
  // 40 + (63 * param mod 64) mod 64 and 40 + (5 * param mod 64) mod 64 above it.
  const std::vector<Case> cases = {
      {7, img::kShotFirst + 4, 405 - 57 - 40, 6, 405 - 35 - 40, 7},
      {15, img::kShotFirst + 3, 405 - 49 - 40, 6, 405 - 11 - 40, 7},
  };
  for (const Case& c : cases) {
    MyShot* beam = MyShot::InitBeam(180, 400, ship_, c.param);
    KitCallLog log;
    beam->Draw();
    delete beam;
    std::vector<const KitCall*> stretched;
    std::vector<const KitCall*> clips;
    for (const KitCall& call : log.calls) {
      if (std::string(call.name) == "DrawImageStretched") stretched.push_back(&call);
      if (std::string(call.name) == "SetClipRect") clips.push_back(&call);
    }
    // The head is drawn first, then every tile of the first layer, then every tile of the second.
    ASSERT_EQ(stretched.size(), static_cast<std::size_t>(1 + c.tiles1 + c.tiles2)) << c.param;
    EXPECT_EQ(stretched[0]->handle, Handle(c.head));
    EXPECT_EQ((std::array<int, 4>{stretched[0]->ints[0], stretched[0]->ints[1],
                                  stretched[0]->ints[2], stretched[0]->ints[3]}),
              (std::array<int, 4>{185 - 48, 405 - 104, 185 + 48, 405 - 22}));
    const KitCall* first1 = stretched[1];
    // The second layer's first tile comes straight after the tiles1 tiles of the first layer.
    const KitCall* first2 = stretched[1 + c.tiles1];
    EXPECT_EQ(first1->handle, Handle(img::kShotFirst + 1));
    EXPECT_EQ(first1->ints[1], c.firstTile1);
    EXPECT_EQ(first2->handle, Handle(img::kShotFirst + 2));
    EXPECT_EQ(first2->ints[1], c.firstTile2);
    EXPECT_GT(stretched[c.tiles1]->ints[1], -64);  // the last tile still reaches the field
    ASSERT_EQ(clips.size(), 3u);
    // The first clip ends 40 above the beam's pixel, where both layers start. The last of the
    // three sets the rectangle (0, 0, 370, 460).
    EXPECT_EQ(clips[0]->ints[3], 405 - 40);
    EXPECT_EQ((std::array<int, 4>{clips[2]->ints[0], clips[2]->ints[1], clips[2]->ints[2],
                                  clips[2]->ints[3]}),
              (std::array<int, 4>{0, 0, 370, 460}));
  }
}

}  // namespace
