// Scenes and the scene loop: one scene object at a time, created by its id,
// driven through Initialize, Run and Finalize; Run paces frames against a
// 17 ms budget with optional frame skipping.
#pragma once

#include <cstdint>
#include <functional>

class FramePlatform;
class Scene_Stage;

// The 640 x 480 render target every scene draws into.
extern std::int32_t OffscreenTarget;
// The live play scene while one exists, else nullptr.
extern Scene_Stage* CurrentStage;

// Scene ids.
constexpr int kSceneTitle = 1;
constexpr int kSceneStage = 2;
constexpr int kSceneReplay = 3;
constexpr int kSceneRecord = 4;
constexpr int kSceneResult = 5;
constexpr int kSceneEnding = 6;
constexpr int kSceneQuit = -2;

class Scene_Base {
 public:
  Scene_Base() = default;
  virtual ~Scene_Base();

  // Resets the pacing state, clears the pending id and stores the frame-skip
  // flag. Scenes that override it call it first.
  virtual bool Initialize(bool frameSkip);
  virtual bool Finalize();
  // 0 to stay, else the id of the next scene.
  virtual int Update() = 0;
  // Draws the scene into the current render target.
  virtual void Draw() = 0;

  // Runs frames until Update returns a non-zero id (returned) or the window is
  // closed (0). The frame on which Update returns an id is still drawn and paced.
  int Run();

  // One frame without its pacing: counts it, reads the pad, runs Update and,
  // when this frame is drawn, draws into the off-screen image and presents it.
  // Returns Update's result. Run calls it between its pacing decisions; tests
  // and headless runs call it directly.
  int Step();
  // Step's two halves, for whoever times them apart: the frame counted, the
  // pad read and Update run (its result returned); then the drawing of a
  // drawn frame, into the off-screen image and onto the screen.
  int UpdateFrame();
  void DrawFrame();

  std::int32_t pendingSceneId = 0;  // next id, stored before a scene's exit fade
  std::int32_t pendingFrames = 0;   // frames since pendingSceneId became non-zero
  std::int32_t frameNumber = 0;
  std::int32_t frameBudget = 17;    // ms per frame
  std::int32_t lastFrameTime = 0;   // ms the last frame took
  std::int32_t frameStart = 0;      // clock at the start of the current frame
  std::int32_t lag = 0;             // overrun carried from earlier frames, ms
  std::int32_t skips = 0;           // consecutive frames not drawn
  std::int32_t extraFrameDelay = 0; // ms waited after every frame on top of the pacing
  std::uint8_t frameSkip = 0;
  std::uint8_t draw = 1;

 private:
  void ResetPacing();
  // Whether this frame is drawn, from the overrun carried so far.
  void DecideDraw();
  // Waits out the rest of the budget or carries the overrun.
  void Pace(FramePlatform& platform);
};

// Time and window messages as Run and the scene loop see them. The default
// uses the kit; tests put their own in place to drive overruns exactly.
class FramePlatform {
 public:
  virtual ~FramePlatform() = default;
  // Millisecond clock, 31 bits; it wraps, so only differences are used.
  virtual std::int32_t Now();
  virtual void Wait(std::int32_t milliseconds);
  // Non-zero once the window has been closed.
  virtual int PumpMessages();
};
// nullptr restores the kit's.
void SetFramePlatform(FramePlatform* platform);
FramePlatform& CurrentFramePlatform();

// Milliseconds from `start` to `now` on the 31-bit clock, across its wrap.
constexpr std::int32_t ElapsedMilliseconds(std::int32_t start, std::int32_t now) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(start)) &
                                   0x7FFFFFFFu);
}

// Scene creation by id (1 to 6). An id without a factory ends the loop as an
// id outside the table does.
using SceneFactory = std::function<Scene_Base*()>;
bool SetSceneFactory(int id, SceneFactory factory);
void ClearSceneFactories();

// Registers scene class S under `id`; the play scene also becomes CurrentStage.
template <class S>
bool RegisterScene(int id) {
  return SetSceneFactory(id, []() -> Scene_Base* { return new S(); });
}
template <class S>
bool RegisterStageScene() {
  return SetSceneFactory(kSceneStage, []() -> Scene_Base* {
    S* stage = new S();
    CurrentStage = stage;
    return stage;
  });
}

// The loop, starting with scene `firstId`. Returns the program's exit code:
// 0 after id -2 or when the loop itself found the window closed, else -1.
int RunSceneLoop(int firstId);
