/*
 * Tests the scrolling stage background through a play fixture. Make builds a story stage scene and
 * swaps its background for one of the set chosen for that stage. The tests then step UpdateCamera
 * frame by frame and read the camera values, the segment pool and the billboard pool. Some tests
 * first release the scripted commands and queue a single CameraLoader to time one group. Others
 * build BackObject and BackParticle straight into the scene's pools and check each one's
 * keep-or-drop result for one step.
 */
#include <cmath>

#include "play_fixture/play_fixture.h"
#include "stage/back_objects.h"
#include "stage/background.h"

namespace {

class BackgroundTest : public playtest::PlayTest {
 protected:
  // A background of `stage`'s set, owned by the scene.
  Background& Make(int stage) {
    Scene_Stage& scene = MakeStage(kPlayStory, stage);
    // The fixture's stage already has a background, so it is deleted before the replacement is
    // stored and the scene still holds exactly one.
    delete scene.background;
    // Stage is 1 to 3 and indexes this table; stage 2, for example, gets set 3.
    static constexpr int kSets[3] = {1, 3, 4};
    scene.background = new Background(kSets[stage - 1]);
    scene.background->SetStage(stage, true);
    return *scene.background;
  }
  static void Run(Background& background, int frames, bool frozen = false) {
    // Each UpdateCamera call is one frame, and the same frozen flag is passed on every frame.
    for (int i = 0; i < frames; ++i) background.UpdateCamera(frozen);
  }
};

int LiveCount(TaskPool* pool) {
  int n = 0;
  // Counts every live task in the pool, whatever its type, so it serves both the segment pool and
  // the billboard pool.
  for (Task* t = pool->First(); t; t = pool->Next(t)) ++n;
  return n;
}

TEST_F(BackgroundTest, FirstFillLaysFourSegmentsAndOneBillboardEach) {
  Background& background = Make(1);
  std::vector<float> zs;
  for (BackObject* segment : LiveTasks<BackObject>(Stage().backObjectPool)) zs.push_back(segment->z);
  // The first fill lays segments 600 apart from z = 0, so the next spawn point lands at 1200.
  EXPECT_EQ(zs, (std::vector<float>{0.0f, 600.0f, 1200.0f, 1800.0f}));
  EXPECT_EQ(LiveCount(Stage().backParticlePool), 4);
  EXPECT_FLOAT_EQ(background.spawnZ, 1200.0f);
}

TEST_F(BackgroundTest, StageOneScriptTimingAndTheWaitForTheStage) {
  Background& background = Make(1);
  // Group 1 (hold at 0 for 240) takes 241 frames, group 2 another 241.
  Run(background, 241);
  EXPECT_EQ(background.speed, 0.0f);
  Run(background, 1);  // group 2 starts: no delta on this frame
  EXPECT_EQ(background.speed, 0.0f);
  // Frames 243 to 482 each add 3/240 in single precision, so the exact compare pins the rounding
  // order.
  Run(background, 240);
  // 240 single-precision additions of 3/240.
  EXPECT_EQ(background.speed, 3.0000069f);
  EXPECT_EQ(background.set, 1);
  // Frame 483 reaches the wait: framesLeft takes the waiting marker and the scene's cameraWaiting
  // flag is raised.
  Run(background, 1);  // the wait
  EXPECT_EQ(background.framesLeft, kCameraWaiting);
  EXPECT_EQ(Stage().cameraWaiting, 1);
  // While the flag stays raised, frames keep the camera on set 1.
  Run(background, 100);
  EXPECT_EQ(background.set, 1);
  // The stage script releases the camera: the switch runs in the same frame.
  Stage().cameraWaiting = 0;
  Run(background, 1);
  EXPECT_EQ(background.set, 2);
  EXPECT_EQ(background.speed, 1.0f);
  EXPECT_FLOAT_EQ(background.farZ, 500.0f);
  EXPECT_EQ(background.travelled, 0.0f);
  // The new set's track replaced the old one.
  for (BackObject* segment : LiveTasks<BackObject>(Stage().backObjectPool)) {
    EXPECT_EQ(segment->set, 2);
  }
}

TEST_F(BackgroundTest, FrozenFramesMoveNothingButStillSetTheCamera) {
  Background& background = Make(1);
  // After 300 frames the camera is inside group 2's speed ramp, so any frozen frame that advanced
  // would change speed.
  Run(background, 300);
  const float speed = background.speed;
  const float travelled = background.travelled;
  const float spawnZ = background.spawnZ;
  const int framesLeft = background.framesLeft;
  // Clearing the log keeps only the frozen frames' calls, one SetCameraLookAt each.
  calls_.Clear();
  Run(background, 50, true);
  EXPECT_EQ(background.speed, speed);
  EXPECT_EQ(background.travelled, travelled);
  EXPECT_EQ(background.spawnZ, spawnZ);
  EXPECT_EQ(background.framesLeft, framesLeft);
  EXPECT_EQ(calls_.Count("SetCameraLookAt"), 50);
}

TEST_F(BackgroundTest, OneFrameGroupReachesItsTargetOnTheNextFrame) {
  Background& background = Make(3);
  background.Release();
  background.InitCamera();
  background.speed = 2.0f;
  // A one-frame group: its first frame only starts it, with no delta, as group 2 did above; the
  // second frame applies the whole change from 2.0 to 0.3.
  new (background.commandPool) CameraLoader(CameraLoader::kSpeed, 0.3f, true, 1);
  Run(background, 1);
  EXPECT_EQ(background.speed, 2.0f);
  Run(background, 1);
  EXPECT_FLOAT_EQ(background.speed, 0.3f);
}

TEST_F(BackgroundTest, ZeroFrameGroupChangesNothing) {
  Background& background = Make(3);
  background.Release();
  background.InitCamera();
  const float fogEnd = background.fogEnd;
  // With zero frames, spreading the change would divide by zero; the group must leave fogEnd as it
  // was and put no NaN into the deltas.
  new (background.commandPool) CameraLoader(CameraLoader::kFogEnd, 2000.0f, true, 0);
  Run(background, 3);
  EXPECT_EQ(background.fogEnd, fogEnd);
  for (float d : background.deltas) EXPECT_FALSE(std::isnan(d));
}

TEST_F(BackgroundTest, SegmentsDropBehindTheCameraExceptInSetsFiveAndSix) {
  // For a set 1 segment of length 400, the drop line falls between z = -201 and z = -200; sets 5
  // and 6 keep even a segment at -5000.
  struct Case {
    int set;
    float z, length;
    bool kept;
  } cases[] = {
      {1, -201.0f, 400.0f, false},
      {1, -200.0f, 400.0f, true},
      {5, -5000.0f, 600.0f, true},
      {6, -5000.0f, 600.0f, true},
  };
  MakeStage();
  for (const Case& c : cases) {
    BackObject* segment = new (Stage().backObjectPool) BackObject(-1, c.z, c.length, c.set);
    ASSERT_NE(segment, nullptr);
    // Scroll(0) moves nothing, so the result depends only on where the segment was placed.
    EXPECT_EQ(segment->Scroll(0.0f), c.kept) << c.set << " " << c.z;
    delete segment;
  }
}

TEST_F(BackgroundTest, ASkippedFrameNeverDoublesASegment) {
  Background& background = Make(1);
  // A speed of 700 is more than the 600 spacing, so every drawn frame raises the spawn flag.
  background.speed = 700.0f;  // a segment is due on every drawn frame
  const int before = LiveCount(Stage().backObjectPool);
  background.UpdateCamera(false);
  ASSERT_EQ(background.spawnFlag, 1);
  background.SpawnSegment();
  // The second call comes with no UpdateCamera before it, so the count must rise by one, not two.
  background.SpawnSegment();  // a frame that was not drawn
  EXPECT_EQ(LiveCount(Stage().backObjectPool), before + 1);
}

TEST_F(BackgroundTest, BillboardWeightPeaksWhereTheyCrossTheView) {
  MakeStage();
  struct Case {
    float y;
    int counter;
    int alpha;
  } cases[] = {
      {-150.0f, 0, 150},   // 127 + 23
      {-500.0f, 0, 23},    // weight 0: only the base
      {300.0f, 0, 23},
      {-150.0f, 52, 0},    // |sin(1.56)| rounds the twinkle down to 0
  };
  for (const Case& c : cases) {
    BackParticle* particle = new (Stage().backParticlePool) BackParticle(0.0f, c.y, 300.0f);
    ASSERT_NE(particle, nullptr);
    particle->counter = c.counter;
    EXPECT_EQ(particle->Alpha(), c.alpha) << c.y << " " << c.counter;
    delete particle;
  }
}

// Billboards turn with the camera and drift toward it and downward; they go
// once past z = -100 or below y = -500.
TEST_F(BackgroundTest, BillboardsFaceTheCameraAndDriftUntilBehindOrBelowIt) {
  Background& background = Make(3);
  // Update copies yaw into rotationY and negates pitch into rotationX, hence 0.25.
  background.yaw = 0.125f;
  background.pitch = -0.25f;
  struct Case {
    float y, z, dz;
    bool kept;
  } cases[] = {
      {0.0f, 300.0f, 2.0f, true},
      {0.0f, -98.0f, 2.0f, true},  // lands on z = -100
      {0.0f, -98.0f, 2.5f, false},
      {-499.4f, 0.0f, 0.0f, true},  // lands on y = -500
      {-499.5f, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    BackParticle* particle = new (Stage().backParticlePool) BackParticle(0.0f, c.y, c.z);
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->Update(c.dz), c.kept) << c.y << " " << c.z << " " << c.dz;
    EXPECT_EQ(particle->counter, 1);
    EXPECT_EQ(particle->rotationY, 0.125f);
    EXPECT_EQ(particle->rotationX, 0.25f);
    // Each step lowers z by dz and y by 0.6; -499.4 - 0.6 lands exactly on -500 and is kept, while
    // -499.5 - 0.6 passes it and is dropped.
    EXPECT_EQ(particle->z, c.z - c.dz);
    EXPECT_EQ(particle->y, c.y - 0.6f);
    delete particle;
  }
}

}  // namespace
