#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "eshot_fixture.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_ship.h"

namespace {

class LaserField : public BulletField {
 protected:
  Laser* MakeLaser(EShot* head, EShot* tail, int kind) {
    return new (scene_->laserPool) Laser(head, tail, kind);
  }
  Laser* MakeLaser(float hx, float hy, float tx, float ty, int kind) {
    return MakeLaser(End(hx, hy), End(tx, ty), kind);
  }
  void PlaceShip(float x, float y) {
    scene_->ship->x = x;
    scene_->ship->y = y;
  }
  // A fresh field with a kind-9 laser 20 frames long whose head is at (x, y)
  // and moves by (vx, vy); after one frame, the reflected laser.
  const Laser* ReflectOnce(float x, float y, float vx, float vy, int reflectLength) {
    TearDown();
    SetUp();
    Laser::InitBouncing(End(x, y, vx, vy), End(x - 20 * vx, y - 20 * vy, vx, vy), 9, reflectLength);
    StepFrame();
    const std::vector<Laser*> lasers = Lasers();
    EXPECT_EQ(lasers.size(), 2u);
    return lasers.size() == 2 ? lasers[1] : nullptr;
  }
};

TEST_F(LaserField, CornersStandHalfTheDrawnWidthEitherSideOfTheEnds) {
  struct Case {
    std::string name;
    float hx, hy, tx, ty;
    int kind;
    float corners[4][2];
  };
  const std::vector<Case> cases = {
      {"down, kind 1", 100, 150, 100, 50, 1, {{108, 150}, {92, 150}, {108, 50}, {92, 50}}},
      {"right, kind 5", 200, 100, 100, 100, 5, {{200, 88}, {200, 112}, {100, 88}, {100, 112}}},
      {"diagonal, kind 8", 103, 104, 100, 100, 8,
       {{104.6f, 102.8f}, {101.4f, 105.2f}, {101.6f, 98.8f}, {98.4f, 101.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laser* laser = MakeLaser(c.hx, c.hy, c.tx, c.ty, c.kind);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(laser->cornerX[i], c.corners[i][0], 1e-3) << "corner " << i;
      EXPECT_NEAR(laser->cornerY[i], c.corners[i][1], 1e-3) << "corner " << i;
    }
  }
}

// Coinciding ends have no direction: the quad sits on the end point (so the
// length test of the drawing leaves it out) and nothing is hit.
TEST_F(LaserField, CoincidingEndsCollapseTheQuadAndHitNothing) {
  Laser* laser = MakeLaser(50, 60, 50, 60, 1);
  PlaceShip(50, 60);
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(laser->cornerX[i], 50.0f);
      EXPECT_EQ(laser->cornerY[i], 60.0f);
    }
    EXPECT_FALSE(HitTestPlayerLaser(scene_->ship, laser));
    StepFrame();
    ASSERT_EQ(Lasers().size(), 1u);
  }
}

TEST_F(LaserField, OnlyTheActivePartHits) {
  struct Case {
    std::string name;
    float hx, hy, tx, ty;
    bool hit;
  };
  // Kind 1: hit half-width 5 plus the ship's 3; active from 0.15 to 0.85 of
  // the way from the tail. The ship stands at (180, 400).
  const std::vector<Case> cases = {
      {"across the ship", 300, 400, 100, 400, true},
      {"8 pixels off", 300, 408, 100, 408, true},
      {"8 pixels off, other side", 300, 392, 100, 392, true},
      {"8.5 pixels off", 300, 408.5f, 100, 408.5f, false},
      {"level with the tail", 380, 400, 180, 400, false},
      {"level with the head", 180, 400, -20, 400, false},
      {"just inside the active part", 300, 400, 150, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Laser* laser = MakeLaser(c.hx, c.hy, c.tx, c.ty, 1);
    EXPECT_EQ(HitTestPlayerLaser(scene_->ship, laser), c.hit);
  }
}

// Near misses graze every tenth frame of the laser's age, again and again.
TEST_F(LaserField, GrazesRepeatEveryTenFrames) {
  struct Case {
    float offset;
    int age;
    int grazes;
  };
  const std::vector<Case> cases = {{8.5f, 0, 1}, {8.5f, 5, 0}, {17.9f, 10, 1},
                                   {18.0f, 10, 0}, {-12.0f, 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", age " << c.age);
    Laser* laser = MakeLaser(300, 400 + c.offset, 100, 400 + c.offset, 1);
    laser->age = c.age;
    const std::int32_t before = g_gameStatus.gameGrazes;
    EXPECT_FALSE(HitTestPlayerLaser(scene_->ship, laser));
    EXPECT_FALSE(HitTestPlayerLaser(scene_->ship, laser));
    EXPECT_EQ(g_gameStatus.gameGrazes - before, 2 * c.grazes);
    delete laser;
  }
}

TEST_F(LaserField, NoHitWhileFadingOrWhileTheShipIsNotInPlay) {
  Laser* laser = MakeLaser(300, 400, 100, 400, 1);
  ASSERT_TRUE(HitTestPlayerLaser(scene_->ship, laser));
  laser->cancel = 1;
  EXPECT_FALSE(HitTestPlayerLaser(scene_->ship, laser));
  laser->cancel = 0;
  scene_->ship->state = ShipState::Respawning;
  EXPECT_FALSE(HitTestPlayerLaser(scene_->ship, laser));
}

TEST_F(LaserField, ReflectOnceIntoTheirNextKind) {
  struct Case {
    int kind;
    int reflected;  // 0: no reflection
  };
  const std::vector<Case> cases = {{9, 10}, {11, 12}, {13, 14}, {14, 15},
                                   {10, 0}, {12, 0},  {15, 0},  {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TearDown();
    SetUp();
    // The head crosses the left edge in the first frame.
    Laser* laser = Laser::InitBouncing(End(1, 100, -2, 0), End(21, 100, -2, 0), c.kind, 10);
    ASSERT_NE(laser, nullptr);
    StepFrame();
    std::vector<Laser*> lasers = Lasers();
    if (c.reflected == 0) {
      EXPECT_EQ(lasers.size(), 1u);
      EXPECT_EQ(laser->reflectLength, 10);
      continue;
    }
    ASSERT_EQ(lasers.size(), 2u);
    EXPECT_EQ(laser->reflectLength, -1);
    const Laser* mirror = lasers[1];
    EXPECT_EQ(mirror->kind, c.reflected);
    EXPECT_EQ(mirror->reflectLength, 10);
    EXPECT_EQ(mirror->age, 1);  // updated in the frame it was made
    StepFrame(3);
    EXPECT_EQ(Lasers().size(), 2u);
  }
}

TEST_F(LaserField, ReflectionMirrorsTheHeadAndTrailsTheTail) {
  struct Case {
    std::string name;
    float x, y, vx, vy;      // the head before the frame
    float hx, hy, hvx, hvy;  // the new head
    float tx, ty;            // the new tail, 10 frames behind
  };
  const std::vector<Case> cases = {
      {"left", 1, 100, -2, 0, 1, 100, 2, 0, -19, 100},
      {"right", 359, 100, 2, 0, 359, 100, -2, 0, 379, 100},
      {"top", 100, 1, 1, -2, 101, 1, 1, 2, 91, -19},
      {"left before top", 1, 1, -2, -2, 1, -1, 2, -2, -19, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laser* reflected = ReflectOnce(c.x, c.y, c.vx, c.vy, 10);
    ASSERT_NE(reflected, nullptr);
    const EShot* head = reflected->Head();
    const EShot* tail = reflected->Tail();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(head->graphic, 900);
    EXPECT_EQ(head->pattern, 0);
    EXPECT_EQ(head->x, c.hx);
    EXPECT_EQ(head->y, c.hy);
    EXPECT_EQ(head->vx, c.hvx);
    EXPECT_EQ(head->vy, c.hvy);
    EXPECT_EQ(tail->x, c.tx);
    EXPECT_EQ(tail->y, c.ty);
    EXPECT_EQ(tail->vx, c.hvx);
    EXPECT_EQ(tail->vy, c.hvy);
  }
}

// Off the pixel grid the tail is the mirrored head minus r times the mirrored
// velocity: the product rounded, then the difference.
TEST_F(LaserField, ReflectedTailTrailsByRTimesTheVelocity) {
  struct Case {
    std::string name;
    float x, y, vx, vy;
  };
  const std::vector<Case> cases = {
      {"left", 1.1f, 100.3f, -2.7f, 0.45f},
      {"right", 359.6f, 200.1f, 1.7f, -0.35f},
      {"top", 150.2f, 2.0f, 0.65f, -2.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laser* reflected = ReflectOnce(c.x, c.y, c.vx, c.vy, 13);
    ASSERT_NE(reflected, nullptr);
    const float x = c.x + c.vx, y = c.y + c.vy;
    float hx = x, hy = y, hvx = c.vx, hvy = c.vy;
    if (x < 0.0f) {
      hx = -x;
      hvx = -c.vx;
    } else if (x > 360.0f) {
      hx = 720.0f - x;
      hvx = -c.vx;
    } else {
      hy = -y;
      hvy = -c.vy;
    }
    const EShot* head = reflected->Head();
    const EShot* tail = reflected->Tail();
    EXPECT_EQ(head->x, hx);
    EXPECT_EQ(head->y, hy);
    EXPECT_EQ(tail->x, hx - 13.0f * hvx);
    EXPECT_EQ(tail->y, hy - 13.0f * hvy);
    EXPECT_EQ(tail->vx, hvx);
    EXPECT_EQ(tail->vy, hvy);
  }
}

TEST_F(LaserField, NoRoomForTheReflectionStillEndsReflecting) {
  Laser* laser = Laser::InitBouncing(End(1, 100, -2, 0), End(21, 100, -2, 0), 9, 10);
  while (MakeLaser(200, 100, 200, 150, 1) != nullptr) {
  }
  const std::size_t bullets = Bullets().size();
  StepFrame();
  EXPECT_EQ(laser->reflectLength, -1);
  EXPECT_EQ(Bullets().size(), bullets);
}

TEST_F(LaserField, MissingEndReleasesTheOtherAndEndsAtOnce) {
  EShot* head = End(100, 100);
  Laser* laser = MakeLaser(head, nullptr, 1);
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->kind, 0);
  EXPECT_FALSE(laser->HasEnds());
  EXPECT_FALSE(laser->IsCancellable());
  EXPECT_EQ(laser->GetHeadX(), 0.0f);
  EXPECT_EQ(head->pattern, 40);
  StepFrame();
  EXPECT_TRUE(Lasers().empty());
  EXPECT_TRUE(Bullets().empty());
}

TEST_F(LaserField, LaserWithoutAKindReleasesItsEnds) {
  Laser* laser = MakeLaser(100, 100, 100, 50, 0);
  EXPECT_FALSE(laser->HasEnds());
  EXPECT_FALSE(HitTestPlayerLaser(scene_->ship, laser));
  StepFrame();
  EXPECT_TRUE(Lasers().empty());
  StepBullets();
  EXPECT_TRUE(Bullets().empty());
}

// An end deleted by something else leaves a laser that ends in its next update
// and lets go of the other end.
TEST_F(LaserField, EndThatHasGoneEndsTheLaser) {
  EShot* head = End(100, 100);
  EShot* tail = End(100, 50);
  MakeLaser(head, tail, 1);
  delete tail;
  scene_->UpdateLasers();
  EXPECT_TRUE(Lasers().empty());
  EXPECT_EQ(head->pattern, 40);
  StepBullets();
  EXPECT_TRUE(Bullets().empty());
}

TEST_F(LaserField, EndRulesByKind) {
  struct Case {
    std::string name;
    int kind;
    float hx, hy, tx, ty;
    int updates;
    bool alive;
  };
  const std::vector<Case> cases = {
      {"kind 1, both ends 20 outside", 1, -20, 100, -20, 200, 1, false},
      {"kind 1, one end 19 outside", 1, -19, 100, -20, 200, 1, true},
      {"kind 5 reaches 300 beyond", 5, -299, 100, -320, 100, 1, true},
      {"kind 5 beyond 300", 5, -300, 100, -320, 100, 1, false},
      {"kind 20 lasts one update", 20, 100, 100, 100, 200, 1, false},
      {"kind 21 stays anywhere", 21, -900, 100, -900, 200, 5, true},
      {"kind 19 warns for 29 updates", 19, 100, 100, 100, 200, 29, true},
      {"kind 19 ends in the 30th", 19, 100, 100, 100, 200, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeLaser(c.hx, c.hy, c.tx, c.ty, c.kind);
    StepFrame(c.updates);
    EXPECT_EQ(Lasers().size(), c.alive ? 1u : 0u);
  }
}

TEST_F(LaserField, ReflectingKindsEndWhenBothEndsLeave) {
  // Margin 50: an end beyond it that still moves outward is leaving.
  MakeLaser(End(-49, 100, -1, 0), End(-60, 100, -1, 0), 10);
  StepFrame();
  EXPECT_EQ(Lasers().size(), 1u);  // the head at -50 is not yet beyond the margin
  StepFrame();
  EXPECT_TRUE(Lasers().empty());
}

TEST_F(LaserField, BombsCancelAllButKindsFiveAndSix) {
  for (int kind : {1, 4, 5, 6, 7, 19}) {
    SCOPED_TRACE(kind);
    const Laser* laser = MakeLaser(100, 100, 100, 200, kind);
    EXPECT_EQ(laser->IsCancellable(), kind != 5 && kind != 6);
  }
}

// Every kind's two widths. Drawn: a vertical laser whose quad edges land on
// whole pixels, so a hair wider or narrower moves a truncated corner. Hit: a
// vertical laser on x = 0 from a tail at y = 100 to a head placed so that its
// active part is exactly 128 long; the distance from its line is then the
// ship's x itself, and the ship is hit at the hit half-width plus its own 3
// and not one float further out.
TEST_F(LaserField, EveryKindDrawsAndHitsAtItsOwnWidths) {
  struct Case {
    std::vector<int> kinds;
    float draw, hit;
    float headY;  // 100 + 128 / (activeTo - activeFrom), to the float that makes it exact
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, 8.0f, 5.0f, 282.857147f},
      {{5, 6}, 12.0f, 3.0f, 250.588226f},
      {{7}, 6.0f, 1.2f, 313.333313f},
      {{8}, 2.0f, 1.2f, 242.222214f},
      {{9, 10, 11, 12, 13, 14, 15}, 8.0f, 4.0f, 260.0f},
      {{16, 17, 18}, 12.0f, 5.5f, 260.0f},
      {{19}, 1.5f, 2.0f, 260.0f},
      {{20, 21, 30}, 5.0f, 3.0f, 260.0f},
  };
  for (const Case& c : cases) {
    for (const int kind : c.kinds) {
      SCOPED_TRACE(testing::Message() << "kind " << kind);
      TearDown();
      SetUp();
      // Head below the tail: the normal points to -x, so the first corner is
      // head.x + draw.
      const float x = 100.0f + (c.draw - std::floor(c.draw));
      Laser* drawn = MakeLaser(x, 150.5f, x, 50.5f, kind);
      {
        KitCallLog log;
        drawn->DrawQuad(img::kLaserFirst);
        ASSERT_EQ(log.calls.size(), 1u);
        const int right = static_cast<int>(x + c.draw + 5.0f);
        const int left = static_cast<int>(x - c.draw + 6.0f);
        const std::array<int, 8> quad = {right, 155, left, 155, left, 56, right, 56};
        EXPECT_EQ(log.calls[0].ints, quad);
      }
      delete drawn;

      const float reach = c.hit + 3.0f;
      for (const float shipX : {reach, std::nextafter(reach, 100.0f)}) {
        Laser* laser = MakeLaser(0.0f, c.headY, 0.0f, 100.0f, kind);
        MyShip* ship = scene_->ship;
        ship->state = ShipState::Normal;
        PlaceShip(shipX, 200.0f);
        scene_->CollidePlayerLasers();
        // The warning line (kind 19) is fading from the start and never hits.
        const bool hits = shipX == reach && kind != 19;
        EXPECT_EQ(ship->state, hits ? ShipState::Dying : ShipState::Normal) << "ship x " << shipX;
        if (kind == 19) {
          EXPECT_EQ(laser->hitHalfWidth, c.hit);
        }
        delete laser;
      }
    }
  }
}

// Corners go to the kit as first, second, fourth, third, each moved into the
// playfield image, the right-hand and lower ones a pixel further.
TEST_F(LaserField, QuadIsDrawnThroughItsCornersInKitOrder) {
  const Laser* laser = MakeLaser(100.5f, 150.5f, 100.5f, 50.5f, 1);
  KitCallLog log;
  laser->DrawQuad(img::kLaserFirst);
  ASSERT_EQ(log.calls.size(), 1u);
  const KitCall& quad = log.calls[0];
  EXPECT_STREQ(quad.name, "DrawImageQuad");
  EXPECT_EQ(quad.handle, img::kLaserFirst);
  const std::array<int, 8> expected = {113, 155, 98, 155, 98, 56, 113, 56};
  EXPECT_EQ(quad.ints, expected);

  const Laser* endless = MakeLaser(End(10, 10), nullptr, 1);
  KitCallLog none;
  endless->DrawQuad(img::kLaserFirst);
  EXPECT_TRUE(none.calls.empty());
}

}  // namespace
