/*
 * Tests the stage script, which is read from a binary file of 28-byte records, each seven 32-bit
 * integers. Loading turns each record into a waiting stage loader task, and running the script at
 * a given script frame acts on the records for that frame. StageScriptTest creates every pool the
 * records load into or spawn into. Its RunFrame sets the script clock and then runs the script
 * once. FarEnemyTest plays real frames with each enemy placed near the ends of the i32 range, and
 * checks that positions and image draws stay bounded.
 */
#include "stage/stage_script.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "enemies/bosses/boss_tessaly1.h"
#include "enemies/bosses/boss_tessaly2.h"
#include "enemies/stage1_enemies.h"
#include "input_log_fixture.h"
#include "play_fixture/play_fixture.h"
#include "stage/information.h"
#include "stage/my_bomb.h"
#include "stage/scene_stage.h"

namespace {

using qmtest::AppendI32;
using qmtest::LiveStageTest;
using qmtest::WriteFile;

// Each record is seven integers in the order kind, frame, id, x, y, param, filter, so it is 28
// bytes long. The short-record test cuts a record to 27 bytes to make it one byte short.
std::string Record(std::int32_t kind, std::int32_t frame, std::int32_t id, std::int32_t x = 0,
                   std::int32_t y = 0, std::int32_t param = 0, std::int32_t filter = 0) {
  std::string out;
  for (std::int32_t v : {kind, frame, id, x, y, param, filter}) AppendI32(&out, v);
  return out;
}

// Walks the pool with First/Next and casts each task to T without a check, so the caller must know
// that every live task in the pool is a T.
template <class T>
std::vector<T*> Live(TaskPool* pool) {
  std::vector<T*> out;
  for (Task* task = pool->First(); task != nullptr; task = pool->Next(task)) out.push_back(static_cast<T*>(task));
  return out;
}

class StageScriptTest : public LiveStageTest {
 protected:
  // The stage loader pool must exist before LoadScript, and the other pools before RunFrame,
  // because records are queued into or spawn into them.
  void SetUp() override {
    LiveStageTest::SetUp();
    for (PoolId id : {PoolId::StageLoader, PoolId::Information, PoolId::MyBomb, PoolId::Enemy, PoolId::Boss,
                      PoolId::HitBox})
      MakePool(id);
  }
  // Writes the bytes as stage 1's data file in the temporary directory and loads it through
  // StageScriptPath(1), the same path lookup the game uses.
  bool LoadScript(const std::string& bytes) {
    WriteFile(dir_ / "dat" / "stage1.dat", bytes);
    return LoadStageScript(StageScriptPath(1));
  }
  // A record waits as a live stage loader task until it runs, so the live count is the number of
  // records not yet spent.
  int Waiting() { return Stage().stageLoaderPool->LiveCount(); }
  // Runs the script for one frame of the script clock.
  void RunFrame(std::int32_t frame) {
    // Setting scriptFrame directly can jump the clock over frames, which lets a test show what
    // happens to a record whose frame was skipped.
    Stage().scriptFrame = frame;
    Stage().RunStageScript();
  }
};

// Filter 0 admits every difficulty. A positive filter admits that difficulty and above, so 3
// admits 3 and 4. A negative filter admits the difficulties below its magnitude, so -2 admits 0
// and 1. INT_MIN is checked so that the code must not negate it in 32 bits.
TEST(ScriptFilter, AdmitsByDifficulty) {
  struct Case {
    std::int32_t filter;
    bool admits[5];  // difficulties 0..4
  };
  const Case cases[] = {
      {0, {true, true, true, true, true}},
      {3, {false, false, false, true, true}},
      {-2, {true, true, false, false, false}},
      {-1, {true, false, false, false, false}},
      {5, {false, false, false, false, false}},
      {INT_MAX, {false, false, false, false, false}},
      {INT_MIN, {true, true, true, true, true}},  // -INT_MIN needs more than 32 bits
  };
  for (const Case& c : cases)
    for (int d = 0; d < 5; ++d) EXPECT_EQ(ScriptFilterAdmits(c.filter, d), c.admits[d]) << c.filter << " on " << d;
}

TEST_F(StageScriptTest, LoadingStopsAtTheEndMarkerAShortRecordOrTheLimit) {
  // No stage2.dat was written, so loading stage 2 fails.
  EXPECT_FALSE(LoadStageScript(StageScriptPath(2)));

  // Kind -1 ends the script, so the frame-3 record after it is never queued.
  ASSERT_TRUE(LoadScript(Record(5, 1, 100) + Record(5, 2, 100) + Record(-1, 0, 0) + Record(5, 3, 100)));
  EXPECT_EQ(Waiting(), 2);

  DeleteAllTasks(Stage().stageLoaderPool);
  // Twenty-seven bytes is one short of a record, so the trailing partial record is dropped and
  // only the first record waits.
  ASSERT_TRUE(LoadScript(Record(5, 1, 100) + Record(5, 2, 100).substr(0, 27)));
  EXPECT_EQ(Waiting(), 1);

  DeleteAllTasks(Stage().stageLoaderPool);
  std::string many;
  for (int i = 0; i < 501; ++i) many += Record(5, i, 100);
  ASSERT_TRUE(LoadScript(many));
  EXPECT_EQ(Waiting(), 499);  // the pool's limit: the 500th record is dropped
  // Loaders stay in file order, so the first live loader is record 0 and the last is record 498.
  auto loaders = Live<StageLoader>(Stage().stageLoaderPool);
  EXPECT_EQ(loaders.front()->frame, 0);
  EXPECT_EQ(loaders.back()->frame, 498);
}

TEST_F(StageScriptTest, RecordsRunAtTheirFrameInFileOrder) {
  // Difficulty 1 is below the filter of 2 in the fifth record, so that record never runs.
  g_gameStatus.difficulty = 1;
  ASSERT_TRUE(LoadScript(Record(5, 0, 101) + Record(5, 7, 102) + Record(5, 7, 100) + Record(5, 7, 110, 4) +
                         Record(5, 7, 100, 0, 0, 0, 2) +  // Normal and above only
                         Record(5, 3, 101)));
  // The frame-3 record comes last in the file and this frame is 0, so only the first notice
  // appears.
  RunFrame(0);  // the first frame of play
  auto notices = Live<Information>(Stage().informationPool);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->kind, 101);

  // The frame-0 notice is still live at index 0, and the frame-7 notices follow it in file order.
  RunFrame(7);
  notices = Live<Information>(Stage().informationPool);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[1]->kind, 102);
  EXPECT_EQ(notices[2]->kind, 100);
  EXPECT_EQ(notices[3]->kind, 110);
  EXPECT_EQ(notices[3]->param, 4);
  // Filtered out, and a frame the clock passed over: both stay waiting.
  EXPECT_EQ(Waiting(), 2);
  // Frame 8 does not pick up the frame-3 record, because a record runs only when the clock equals
  // its frame.
  RunFrame(8);
  EXPECT_EQ(Waiting(), 2);
}

TEST_F(StageScriptTest, ActionsOfTheOtherKinds) {
  Scene_Stage& s = Stage();
  // With frameNumber at 500 the expected end frame of 530 shows a 30-frame offset. The talk flags
  // and cameraWaiting are preset so the test can see the records clear them.
  s.frameNumber = 500;
  s.cameraWaiting = 1;
  s.talk.fast = 1;
  s.talk.newLine = 1;
  // All eight records fall on frame 0. Bomb type 6, information 103 and the unknown kind 9 create
  // no task, yet their loaders are spent like the rest.
  ASSERT_TRUE(LoadScript(Record(2, 0, 0) + Record(2, 0, 1) + Record(3, 0, 4) + Record(3, 0, 5) +
                         Record(3, 0, 6) + Record(4, 0, 1) + Record(5, 0, 103) + Record(9, 0, 0)));
  RunFrame(0);
  EXPECT_EQ(s.talk.active, 1);
  EXPECT_EQ(s.talk.fast, 0);
  EXPECT_EQ(s.talk.newLine, 0);
  EXPECT_EQ(s.cameraWaiting, 0);
  EXPECT_EQ(s.endFrame, 530);
  auto bombs = Live<MyBomb>(s.myBombPool);
  ASSERT_EQ(bombs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(bombs[i]->type, 4 + static_cast<int>(i));
    EXPECT_EQ(bombs[i]->x, 180.0f);
    EXPECT_EQ(bombs[i]->y, 225.0f);
    EXPECT_EQ(bombs[i]->duration, 20);
    // Script bombs are placed at 180, 225 for 20 frames and have no owning task.
    EXPECT_EQ(bombs[i]->Owner(), nullptr);
  }
  EXPECT_EQ(s.informationPool->LiveCount(), 0);
  EXPECT_EQ(Waiting(), 0) << "every record runs once, even one that made nothing";
}

TEST_F(StageScriptTest, EnemiesAndBossesTakeTheirArgumentsInTheirOwnOrder) {
  Scene_Stage& s = Stage();
  // Kind 0 records use their integers differently for each id. Ids 108 and 206 add nothing to the
  // enemy pool, so seven enemy records give five enemies. The kind 1 record makes the boss.
  ASSERT_TRUE(LoadScript(Record(0, 0, 104, 100, 80, 0) + Record(0, 0, 104, 100, 80, 1) +
                         Record(0, 0, 105, 90, 70) + Record(0, 0, 111, 30, 300, 600) +
                         Record(0, 0, 112, 600, 40, 3) + Record(0, 0, 108, 1, 1, 1) + Record(0, 0, 206, 1, 1) +
                         Record(1, 0, 1)));
  RunFrame(0);
  auto enemies = Live<Enemy>(s.enemyPool);
  ASSERT_EQ(enemies.size(), 5u);

  auto* fromLeft = dynamic_cast<ArrowElf1*>(enemies[0]);
  auto* fromRight = dynamic_cast<ArrowElf1*>(enemies[1]);
  ASSERT_TRUE(fromLeft && fromRight);
  // Param 0 gives an elf that comes from the left, placed 40 to the left of the script x (100
  // becomes 60); param 1 places it 40 to the right (140).
  EXPECT_EQ(fromLeft->fromLeft, 1);  // param 0
  EXPECT_EQ(fromLeft->x, 60.0f);
  EXPECT_EQ(fromRight->fromLeft, 0);
  EXPECT_EQ(fromRight->x, 140.0f);

  auto* flower = dynamic_cast<FlowerElf1*>(enemies[2]);
  ASSERT_NE(flower, nullptr);
  EXPECT_EQ(flower->x, 90.0f);
  // The script y of 70 is not used; this enemy always starts at -32.
  EXPECT_EQ(flower->y, -32.0f);

  auto* birds = dynamic_cast<BirdGenerator1*>(enemies[3]);
  ASSERT_NE(birds, nullptr);
  // Id 111 reads x as leftX, y as rightX and param as duration.
  EXPECT_EQ(birds->leftX, 30);
  EXPECT_EQ(birds->rightX, 300);
  EXPECT_EQ(birds->duration, 600);

  auto* elves = dynamic_cast<ElfGenerator1*>(enemies[4]);
  ASSERT_NE(elves, nullptr);
  // Id 112 reads param as height, y as period and x as duration.
  EXPECT_EQ(elves->height, 3);
  EXPECT_EQ(elves->period, 40);
  EXPECT_EQ(elves->duration, 600);
  EXPECT_EQ(elves->fromLeft, 1);

  EXPECT_NE(dynamic_cast<Boss_Tessaly1*>(s.boss), nullptr);
  EXPECT_EQ(s.bossPresent, 1);
}

TEST_F(StageScriptTest, FullPoolsSpendTheRecordWithoutACreation) {
  std::string script;
  // Twelve bomb records are queued, but only nine bombs fit in the pool. Boss 2 is placed before
  // boss 1, so boss 1 meets an occupied boss pool.
  for (int i = 0; i < 12; ++i) script += Record(3, 0, 4);
  ASSERT_TRUE(LoadScript(script + Record(1, 0, 2) + Record(1, 0, 1)));
  RunFrame(0);
  EXPECT_EQ(Stage().myBombPool->LiveCount(), 9);
  EXPECT_NE(dynamic_cast<Boss_Tessaly2*>(Stage().boss), nullptr) << "the second boss found the pool full";
  // Records that could not create anything are still consumed and do not wait to retry.
  EXPECT_EQ(Waiting(), 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Positions anywhere an i32 reaches, through frames of play and drawing
// ---------------------------------------------------------------------------

namespace {

// PlayTest runs whole game frames and records the platform kit calls made during them in calls_.
class FarEnemyTest : public playtest::PlayTest {};

TEST_F(FarEnemyTest, EveryEnemyPlacedAtTheEndsOfTheRangeMovesAndDrawsInRange) {
  constexpr std::int32_t kIds[] = {101, 102, 103, 104, 105, 106, 107, 109, 111, 112, 201, 202, 203,
                                   204, 205, 207, 208, 210, 211, 301, 302, 303, 304, 305, 306, 307};
  // 2147483600 rounds to 2^31 as a float.
  constexpr std::int32_t kFar = 2147483600;
  struct Place {
    std::int32_t x, y, param;
  };
  const Place places[] = {{kFar, 100, 0}, {-kFar, 100, 1}, {100, kFar, 0},     {100, -kFar, 2},
                          {kFar, kFar, 3}, {-kFar, -kFar, 0}, {100, 100, kFar}, {100, 100, -kFar}};
  constexpr int kLimit = 1 << 22;  // far beyond the screen, far inside an int
  for (std::int32_t id : kIds) {
    for (const Place& p : places) {
      // The stage number is the id's hundreds digit, so 205 is written to stage2.dat and played as
      // stage 2.
      const int stage = id / 100;
      qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(stage) + ".dat"),
                        ScriptRecord(0, 0, id, p.x, p.y, p.param));
      ASSERT_TRUE(StartStage(kPlayPractice, stage));
      // Calls from starting the stage are cleared, so only draws from this placement's frames are
      // checked.
      calls_.Clear();
      const std::string where = std::to_string(id) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                " param " + std::to_string(p.param);
      // The script makes the enemy in the first frame, after the pools have
      // stepped: it is checked and drawn in that frame's end, and stepped in
      // the next, where it may leave the field at once. Each must be seen at
      // least once, and seen to age a frame or to leave in its step.
      std::map<const Enemy*, int> before;  // age at the last frame's end
      // seen means an enemy was in the pool at some frame's end. stepped means a tracked enemy
      // either aged by exactly one frame or left the pool.
      bool seen = false, stepped = false;
      for (int frame = 0; frame < 30; ++frame) {
        Frame();
        std::map<const Enemy*, int> now;
        for (Task* t = Stage().enemyPool->First(); t != nullptr; t = Stage().enemyPool->Next(t)) {
          const auto* enemy = static_cast<const Enemy*>(t);
          now[enemy] = enemy->age;
          EXPECT_LE(std::abs(enemy->x), static_cast<float>(kLimit)) << where;
          EXPECT_LE(std::abs(enemy->y), static_cast<float>(kLimit)) << where;
        }
        for (const auto& [enemy, age] : before) {
          const auto it = now.find(enemy);
          // An enemy missing from the next frame's pool counts as stepped, because it left the
          // field during its step.
          stepped = stepped || it == now.end() || it->second == age + 1;
        }
        seen = seen || !now.empty();
        before = std::move(now);
      }
      EXPECT_TRUE(seen) << where << ": never in the pool at a frame's end";
      EXPECT_TRUE(stepped) << where << ": never stepped";
      // Only image draws with at least two integers are checked, and their first two integers are
      // taken as the draw position.
      for (const KitCall& call : calls_.All()) {
        if (!playtest::IsImageDraw(call) || call.intCount < 2) continue;
        EXPECT_LT(std::abs(call.ints[0]), kLimit) << where << ": " << call.name;
        EXPECT_LT(std::abs(call.ints[1]), kLimit) << where << ": " << call.name;
      }
      // Each placement ends its stage before the next placement rewrites the data file.
      FinishStage();
    }
  }
}

}  // namespace
