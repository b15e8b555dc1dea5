/*
 * Tests Scene_Base's frame loop and the scene loop that runs scenes by id, on a fake platform
 * whose clock moves only when a scripted frame spends time or the loop waits. ScriptedScene spends
 * a scripted cost per frame and records each frame's draw flag, so pacing is read from those
 * flags, the recorded waits and the final clock. LoopScene writes its creation, Initialize,
 * Finalize and deletion into a Journal, compared with what RunSceneLoop should do. The fixture
 * installs the fake platform and resets config, pad and scene factories around every test.
 */
#include "frame/scene_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/config.h"
#include "frame/pad_input.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// A clock that moves only when the scene works or the loop waits.
class FakePlatform : public FramePlatform {
 public:
  std::int32_t now = 1000;
  std::vector<std::int32_t> waits;
  int pumps = 0;
  int closeAtPump = 0;  // the window reads as closed from this pump on (0: never)

  std::int32_t Now() override { return now; }
  void Wait(std::int32_t ms) override {
    waits.push_back(ms);
    Advance(ms);
  }
  // Counts each pump and returns 1, read as a closed window, from the pump numbered closeAtPump
  // onwards.
  int PumpMessages() override {
    ++pumps;
    return closeAtPump > 0 && pumps >= closeAtPump ? 1 : 0;
  }
  // Adds in unsigned arithmetic and masks to 31 bits, so the clock wraps without signed overflow:
  // 0x7FFFFFFC plus 10 becomes 6.
  void Advance(std::int32_t ms) { now = static_cast<std::int32_t>((static_cast<std::uint32_t>(now) + ms) & 0x7FFFFFFFu); }
};

// A scene whose frames take scripted times; records what Run decided.
class ScriptedScene : public Scene_Base {
 public:
  ScriptedScene(FakePlatform* clock, std::vector<int> costs, int exitId)
      : clock_(clock), costs_(std::move(costs)), exitId_(exitId) {}
  // frameNumber is already 1 on the first call, so cost i belongs to frame i+1 and frames past the
  // script cost 0; the exit id comes on the script's last frame, frame 3 for costs {35, 5, 5}.
  int Update() override {
    drawFlags.push_back(draw);
    const std::size_t i = static_cast<std::size_t>(frameNumber - 1);
    clock_->Advance(i < costs_.size() ? costs_[i] : 0);
    return static_cast<std::size_t>(frameNumber) >= costs_.size() ? exitId_ : 0;
  }
  void Draw() override { ++draws; }
  std::vector<int> drawFlags;
  int draws = 0;

 private:
  FakePlatform* clock_;
  std::vector<int> costs_;
  int exitId_;
};

class SceneLoopTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    g_config = Config{};
    KitInjectPadState(0);
    KitInjectPadAnalog(std::make_pair(0, 0));
    SetFramePlatform(&clock);
    ClearSceneFactories();
    // Drawing happens only where it can be seen; recorded calls count.
    KitSetCallRecorder([](const KitCall&) {});
  }
  // Undoes SetUp so no recorder, factory, platform or injected pad state reaches the next test.
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    ClearSceneFactories();
    SetFramePlatform(nullptr);
    KitInjectPadState(std::nullopt);
    KitInjectPadAnalog(std::nullopt);
    TempDirTest::TearDown();
  }
  // Runs one scripted scene to its exit id 9 and returns the draw flags Run chose; frameSkip is
  // copied out because the scene dies on return.
  std::vector<int> RunScene(std::vector<int> costs, bool frameSkip, int extraDelay = 0) {
    ScriptedScene scene(&clock, std::move(costs), 9);
    scene.Initialize(frameSkip);
    scene.extraFrameDelay = extraDelay;
    EXPECT_EQ(scene.Run(), 9);
    lastFrameSkip = scene.frameSkip;
    return scene.drawFlags;
  }
  FakePlatform clock;
  int lastFrameSkip = -1;
};

// Initialize sets a 17 ms budget. In the first case frame 1 takes 35 ms, 18 over, more than one
// budget of lag, so frame 2 runs undrawn; at 34 ms the lag is exactly 17 and frame 2 is drawn.
// With 20 ms frames the lag grows by 3 a frame and passes 17 only after frame 6, so frame 7 is the
// one skipped.
TEST_F(SceneLoopTest, FrameSkipDecisions) {
  struct Case {
    const char* name;
    std::vector<int> costs;
    bool frameSkip;
    std::vector<int> drawn;
    int skipLeftOn;
  };
  const Case cases[] = {
      {"a frame over 34 ms leaves the next undrawn", {35, 5, 5}, true, {1, 0, 1}, 1},
      {"34 ms carries 17, which is not over the budget", {34, 5, 5}, true, {1, 1, 1}, 1},
      {"a late undrawn frame keeps the lag", {40, 40, 5, 5}, true, {1, 0, 0, 1}, 1},
      {"lag adds up over several late frames", {20, 20, 20, 20, 20, 20, 5, 5}, true,
       {1, 1, 1, 1, 1, 1, 0, 1}, 1},
      {"the sixth skip in a row turns skipping off and is drawn",
       {40, 40, 40, 40, 40, 40, 40, 40, 40}, true, {1, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
      {"without frame skipping every frame is drawn", {40, 40, 40, 40}, false, {1, 1, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunScene(c.costs, c.frameSkip), c.drawn);
    EXPECT_EQ(lastFrameSkip, c.skipLeftOn);
  }
}

// Frame 1 costs 5 and waits 12 to fill the budget, then the extra 18; frames of 17 and 30 ms wait
// only the 18; the last frame costs 0 and waits 17 then 18. The 30 ms frame plus 18 would exceed
// the budget if the delay counted as lag, yet every frame is drawn.
TEST_F(SceneLoopTest, EarlyFramesWaitOutTheBudgetAndExtraDelayComesOnTop) {
  ScriptedScene scene(&clock, {5, 17, 30, 0}, 9);
  scene.Initialize(true);
  scene.extraFrameDelay = 18;
  const std::int32_t start = clock.now;
  EXPECT_EQ(scene.Run(), 9);
  EXPECT_EQ(clock.waits, (std::vector<std::int32_t>{12, 18, 18, 18, 17, 18}));
  // Every frame lasts at least 35 ms, and the extra wait never makes a skip.
  EXPECT_EQ(clock.now - start, (5 + 12 + 18) + (17 + 18) + (30 + 18) + (17 + 18));
  EXPECT_EQ(scene.drawFlags, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(scene.lastFrameTime, 0);
}

// Frame 1 costs 10 across the wrap and still waits 7, so elapsed time survives the wrap; frame 2
// costs 40, 23 of lag, waits nothing and leaves frame 3 undrawn, which waits 12 after its 5 ms.
TEST_F(SceneLoopTest, TheClockWrapDoesNotDisturbPacing) {
  clock.now = 0x7FFFFFFF - 3;  // the 31-bit clock wraps during the first frame
  EXPECT_EQ(RunScene({10, 40, 5}, true), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(clock.waits, (std::vector<std::int32_t>{7, 12}));
}

// With a pending scene id set, pendingFrames ends equal to the 5 frames run; no frame is skipped
// and each 1 ms frame waits once.
TEST_F(SceneLoopTest, RunCountsFramesAndPendingFramesAndDrawsTheLastFrame) {
  ScriptedScene scene(&clock, {1, 1, 1, 1, 1}, 4);
  scene.Initialize(false);
  scene.pendingSceneId = 4;
  EXPECT_EQ(scene.Run(), 4);
  EXPECT_EQ(scene.frameNumber, 5);
  EXPECT_EQ(scene.pendingFrames, 5);
  EXPECT_EQ(scene.draws, 5);
  EXPECT_EQ(clock.waits.size(), 5u);
}

// Run pumps once before each frame: closed at pump 1 it returns 0 with no frame run, closed at
// pump 3 it stops after frame 2. An id returned by the frame before the closing pump is still the
// result.
TEST_F(SceneLoopTest, ClosingTheWindowEndsRun) {
  {
    clock.closeAtPump = 1;  // closed before the first frame
    ScriptedScene scene(&clock, {1, 1, 1}, 4);
    scene.Initialize(false);
    EXPECT_EQ(scene.Run(), 0);
    EXPECT_EQ(scene.frameNumber, 0);
  }
  {
    // The platform outlives each block, so its pump count is reset before a new closing point.
    clock.pumps = 0;
    clock.closeAtPump = 3;  // after the second frame
    ScriptedScene scene(&clock, {1, 1, 1, 1}, 4);
    scene.Initialize(false);
    EXPECT_EQ(scene.Run(), 0);
    EXPECT_EQ(scene.frameNumber, 2);
  }
  {
    clock.pumps = 0;
    clock.closeAtPump = 3;  // on the very frame that returns an id
    ScriptedScene scene(&clock, {1, 1}, 4);
    scene.Initialize(false);
    EXPECT_EQ(scene.Run(), 4);
  }
}

// All three frames still run and the id is returned, but Draw is never called.
TEST_F(SceneLoopTest, NothingIsDrawnWhereNothingCanBeSeen) {
  KitSetCallRecorder(nullptr);  // the kit is not even started: nothing shows
  ScriptedScene scene(&clock, {1, 1, 1}, 4);
  scene.Initialize(false);
  EXPECT_EQ(scene.Run(), 4);
  EXPECT_EQ(scene.frameNumber, 3);
  EXPECT_EQ(scene.draws, 0);
}

// Step runs one Update and, only when draw is set, one Draw, reading the pad injected just before
// it: values 16, 0, 0 and two draws because the second call had draw cleared.
TEST_F(SceneLoopTest, StepIsOneFrameWithoutPacing) {
  // The scene reads the pad its frame was given.
  class PadScene : public ScriptedScene {
   public:
    using ScriptedScene::ScriptedScene;
    int Update() override {
      held.push_back(g_padInput.held);
      return ScriptedScene::Update();
    }
    std::vector<std::uint32_t> held;
  };
  PadScene scene(&clock, {40, 40, 40}, 7);
  scene.Initialize(true);
  scene.pendingSceneId = 5;
  KitInjectPadState(16);
  EXPECT_EQ(scene.Step(), 0);
  KitInjectPadState(0);
  scene.draw = 0;  // a frame the pacing chose not to draw
  EXPECT_EQ(scene.Step(), 0);
  scene.draw = 1;
  EXPECT_EQ(scene.Step(), 7);
  EXPECT_EQ(scene.frameNumber, 3);
  EXPECT_EQ(scene.pendingFrames, 3);
  EXPECT_EQ(scene.held, (std::vector<std::uint32_t>{16, 0, 0}));
  EXPECT_EQ(scene.draws, 2);
  // Slow frames carry nothing: no clock is read, nothing waits or pumps.
  EXPECT_EQ(scene.lag, 0);
  EXPECT_EQ(scene.skips, 0);
  EXPECT_TRUE(clock.waits.empty());
  EXPECT_EQ(clock.pumps, 0);
}

// Every pacing and pending field starts off its default, so each expectation proves Initialize
// wrote it; Initialize(true) also turns frameSkip on with the 17 ms budget.
TEST_F(SceneLoopTest, InitializeResetsPacingAndPendingState) {
  ScriptedScene scene(&clock, {}, 0);
  scene.lag = 50;
  scene.skips = 4;
  scene.draw = 0;
  scene.extraFrameDelay = 9;
  scene.pendingSceneId = 3;
  scene.pendingFrames = 8;
  scene.frameBudget = 3;
  EXPECT_TRUE(scene.Initialize(true));
  EXPECT_EQ(scene.lag, 0);
  EXPECT_EQ(scene.skips, 0);
  EXPECT_EQ(scene.draw, 1);
  EXPECT_EQ(scene.extraFrameDelay, 0);
  EXPECT_EQ(scene.pendingSceneId, 0);
  EXPECT_EQ(scene.pendingFrames, 0);
  EXPECT_EQ(scene.frameBudget, 17);
  EXPECT_EQ(scene.frameSkip, 1);
  EXPECT_TRUE(scene.Finalize());
}

// Scenes for the loop: each returns its scripted id after one frame and
// reports its life to the journal.
struct Journal {
  std::vector<std::string> events;
};

// Initialize and Finalize return the results given to the constructor so tests can fail either;
// Update returns next_ at once, so Run ends on the first frame unless next_ is 0.
class LoopScene : public Scene_Base {
 public:
  LoopScene(Journal* journal, int id, int next, bool initOk = true, bool finalOk = true)
      : journal_(journal), id_(id), next_(next), initOk_(initOk), finalOk_(finalOk) {
    journal_->events.push_back("new " + std::to_string(id_));
  }
  ~LoopScene() override { journal_->events.push_back("delete " + std::to_string(id_)); }
  // The base runs first so pacing state resets as for any scene; the entry records whether frame
  // skipping was asked for.
  bool Initialize(bool skip) override {
    Scene_Base::Initialize(skip);
    journal_->events.push_back("init " + std::to_string(id_) + (skip ? " skip" : ""));
    return initOk_;
  }
  bool Finalize() override {
    journal_->events.push_back("final " + std::to_string(id_));
    return finalOk_;
  }
  int Update() override { return next_; }
  void Draw() override {}

 private:
  Journal* journal_;
  int id_, next_;
  bool initOk_, finalOk_;
};

// The log's lines without their time stamps, back in UTF-8 for reading.
std::vector<std::string> LogLines(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  std::istringstream in(qmtest::ReadFile(dir / "Log.txt"));
  std::string line;
  while (std::getline(in, line)) {
    // Everything up to the first ": " is the time stamp; a line without one is kept whole.
    const auto colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return lines;
}

// CP932 texts of the loop's log lines.
const std::string kInit = "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x81\x42";  // シーンの初期化を実行します。
const std::string kInitFailed = "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";  // シーンの初期化でエラーが発生しました。
const std::string kRun = "\x83\x56\x81\x5b\x83\x93\x82\xcc\x93\xe0\x97\x65\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x81\x42";  // シーンの内容を実行します。
const std::string kRunFailed = "\x83\x56\x81\x5b\x83\x93\x82\xcc\x93\xe0\x95\x94\x82\xc5\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";  // シーンの内部でエラーが発生しました。
const std::string kFinal = "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x49\x97\xb9\x8f\x88\x97\x9d\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x81\x42";  // シーンの終了処理を実行します。
const std::string kFinalFailed = "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x49\x97\xb9\x8f\x88\x97\x9d\x82\xc5\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";  // シーンの終了処理でエラーが発生しました。
const std::string kDone = "\x83\x56\x81\x5b\x83\x93\x82\xaa\x90\xb3\x82\xb5\x82\xad\x8a\xae\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";  // シーンが正しく完了しました。
const std::string kAbort = "\x89\xbd\x82\xe7\x82\xa9\x82\xcc\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xbd\x82\xbd\x82\xdf\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42";  // 何らかのエラーが発生したため終了します。

// With skipFrame set, each Initialize gets skip true; starting from kSceneTitle reaches the
// factory for id 1, scene 1 returns 4 and scene 4 returns kSceneQuit, so each scene is created,
// run, finalized and deleted in turn, four log lines apiece.
TEST_F(SceneLoopTest, LoopRunsScenesInTurnAndQuitsWithZero) {
  Journal j;
  g_config.skipFrame = 1;
  SetSceneFactory(1, [&] { return new LoopScene(&j, 1, 4); });
  SetSceneFactory(4, [&] { return new LoopScene(&j, 4, kSceneQuit); });
  EXPECT_EQ(RunSceneLoop(kSceneTitle), 0);
  EXPECT_EQ(j.events, (std::vector<std::string>{"new 1", "init 1 skip", "final 1", "delete 1", "new 4",
                                                "init 4 skip", "final 4", "delete 4"}));
  EXPECT_EQ(LogLines(dir_),
            (std::vector<std::string>{kInit, kRun, kFinal, kDone, kInit, kRun, kFinal, kDone}));
}

// An empty journal marks the case that starts from kSceneQuit, whose log is not checked.
TEST_F(SceneLoopTest, LoopEndings) {
  struct Case {
    const char* name;
    std::function<void(Journal*)> setup;
    int closeAtPump;
    int exitCode;
    std::vector<std::string> events;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"an id outside the table ends with -1 after Finalize",
       [](Journal* j) { SetSceneFactory(1, [j] { return new LoopScene(j, 1, 7); }); }, 0, -1,
       {"new 1", "init 1", "final 1", "delete 1"},
       {kInit, kRun, kFinal, kDone, kAbort}},
      {"an id whose scene does not exist yet acts as one outside the table",
       [](Journal* j) { SetSceneFactory(1, [j] { return new LoopScene(j, 1, 5); }); }, 0, -1,
       {"new 1", "init 1", "final 1", "delete 1"},
       {kInit, kRun, kFinal, kDone, kAbort}},
      // Only an unknown id or a scene's own -1 ends on the abort line; the
      // other failures end on their own line, with exit code -1 all the same.
      {"a failed Initialize ends the loop without Run or Finalize",
       [](Journal* j) { SetSceneFactory(1, [j] { return new LoopScene(j, 1, 4, false); }); }, 0, -1,
       {"new 1", "init 1", "delete 1"},
       {kInit, kInitFailed}},
      {"a failed Finalize ends the loop",
       [](Journal* j) { SetSceneFactory(1, [j] { return new LoopScene(j, 1, 4, true, false); }); }, 0,
       -1, {"new 1", "init 1", "final 1", "delete 1"},
       {kInit, kRun, kFinal, kFinalFailed}},
      {"a failed Finalize is an error even when the scene asked to quit",
       [](Journal* j) {
         SetSceneFactory(1, [j] { return new LoopScene(j, 1, kSceneQuit, true, false); });
       },
       0, -1, {"new 1", "init 1", "final 1", "delete 1"},
       {kInit, kRun, kFinal, kFinalFailed}},
      {"a scene returning -1 is an error",
       [](Journal* j) { SetSceneFactory(1, [j] { return new LoopScene(j, 1, -1); }); }, 0, -1,
       {"new 1", "init 1", "delete 1"},
       {kInit, kRun, kRunFailed, kAbort}},
      {"a window closed while a scene runs ends with -1, without Finalize",
       [](Journal* j) { SetSceneFactory(1, [j] { return new LoopScene(j, 1, 0); }); }, 3, -1,
       {"new 1", "init 1", "delete 1"},
       {kInit, kRun, kRunFailed}},
      {"a window the loop finds closed ends with 0",
       [](Journal* j) {
         SetSceneFactory(1, [j] { return new LoopScene(j, 1, 4); });
         SetSceneFactory(4, [j] { return new LoopScene(j, 4, 1); });
       },
       4, 0,
       // The pass that noticed still creates and starts scene 4, whose Run
       // sees the closed window at once.
       {"new 1", "init 1", "final 1", "delete 1", "new 4", "init 4", "delete 4"},
       {kInit, kRun, kFinal, kDone, kInit, kRun, kRunFailed}},
      {"quit straight away", [](Journal*) {}, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log, factory table and pump count keep each case's lines and scenes out of the next.
    std::filesystem::remove(dir_ / "Log.txt");
    ClearSceneFactories();
    clock.pumps = 0;
    clock.closeAtPump = c.closeAtPump;
    Journal j;
    c.setup(&j);
    const int first = c.events.empty() ? kSceneQuit : kSceneTitle;
    EXPECT_EQ(RunSceneLoop(first), c.exitCode);
    EXPECT_EQ(j.events, c.events);
    if (!c.log.empty()) {
      EXPECT_EQ(LogLines(dir_), c.log);
    }
  }
}

// Ids outside 1 to 6 are refused even with a factory; a null factory is accepted inside that
// range.
TEST_F(SceneLoopTest, OnlyIdsOneToSixTakeAFactory) {
  for (int id : {-2, -1, 0, 7}) EXPECT_FALSE(SetSceneFactory(id, [] { return nullptr; })) << id;
  for (int id = 1; id <= 6; ++id) EXPECT_TRUE(SetSceneFactory(id, nullptr)) << id;
}

}  // namespace
