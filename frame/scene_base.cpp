/*
 * Holds the scene registry, the frame driver and the outer loop that passes control from one scene
 * to the next. RunSceneLoop builds a scene from its factory by id, calls Initialize, Run and
 * Finalize in that order, and deletes it before the next one is built, clearing CurrentStage each
 * time. Run repeats DecideDraw, Step and Pace every frame: Pace turns time overrun into lag,
 * DecideDraw uses lag to drop drawing when frame skipping is on, and Step updates and maybe draws.
 * Time and window messages come through the FramePlatform currently set.
 */
#include "frame/scene_base.h"

#include <array>
#include <utility>

#include "frame/config.h"
#include "frame/geometry.h"
#include "frame/pad_input.h"
#include "platform/kit.h"
#include "texts.h"

std::int32_t OffscreenTarget = -1;
Scene_Stage* CurrentStage = nullptr;

namespace {

// Overruns add up while every frame is late; keep the sum far from overflow.
constexpr std::int32_t kMaxLag = 1 << 30;

// The kit-backed default; g_framePlatform points here whenever none is set, so
// CurrentFramePlatform never dereferences null.
FramePlatform g_kitPlatform;
FramePlatform* g_framePlatform = &g_kitPlatform;

// Seven entries so scene ids 1 to 6 index the table directly.
std::array<SceneFactory, 7>& Factories() {
  static std::array<SceneFactory, 7> factories;  // index = scene id, 0 unused
  return factories;
}

}  // namespace

std::int32_t FramePlatform::Now() { return GetMilliseconds(0); }
void FramePlatform::Wait(std::int32_t milliseconds) { WaitMilliseconds(milliseconds); }
int FramePlatform::PumpMessages() { return PumpWindowMessages(); }

void SetFramePlatform(FramePlatform* platform) {
  g_framePlatform = platform ? platform : &g_kitPlatform;
}
FramePlatform& CurrentFramePlatform() { return *g_framePlatform; }

bool SetSceneFactory(int id, SceneFactory factory) {
  // Refuses 0, kSceneQuit (-2) and anything above 6.
  if (id < kSceneTitle || id > kSceneEnding) return false;
  Factories()[static_cast<std::size_t>(id)] = std::move(factory);
  return true;
}

void ClearSceneFactories() {
  for (auto& factory : Factories()) factory = nullptr;
}

Scene_Base::~Scene_Base() = default;

void Scene_Base::ResetPacing() {
  // Same values as the member defaults, so a scene initialised again paces as if new.
  frameBudget = 17;
  draw = 1;
  lag = 0;
  skips = 0;
  lastFrameTime = 0;
  frameStart = 0;
  extraFrameDelay = 0;
}

bool Scene_Base::Initialize(bool skip) {
  ResetPacing();
  pendingSceneId = 0;
  pendingFrames = 0;
  frameSkip = skip ? 1 : 0;
  return true;
}

bool Scene_Base::Finalize() { return true; }

void Scene_Base::DecideDraw() {
  if (frameSkip) {
    // With a budget of 17: lag 20 leaves the frame undrawn and skips at 1; lag 0 draws it and sets
    // skips back to 0.
    if (lag > frameBudget) {
      draw = 0;
      ++skips;
    } else {
      draw = 1;
      skips = 0;
    }
    // A machine this slow gains nothing from skipping: slow down instead.
    if (skips > 5) {
      // Stays off for the rest of this scene; only Initialize can turn it on again.
      frameSkip = 0;
      draw = 1;
    }
  } else {
    // Without skipping, the overrun is dropped each frame instead of building up.
    lag = 0;
    draw = 1;
  }
}

int Scene_Base::Step() {
  const int result = UpdateFrame();
  if (draw) DrawFrame();
  return result;
}

int Scene_Base::UpdateFrame() {
  ++frameNumber;
  // Counts from the first frame after the id was set.
  if (pendingSceneId != 0) ++pendingFrames;
  UpdatePadInput();
  return Update();
}

void Scene_Base::DrawFrame() {
  // The off-screen image is cleared to black before the scene draws, then copied onto the back
  // buffer.
  SelectRenderTarget(OffscreenTarget);
  DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(0, 0, 0), 1);
  ClearRenderTarget(nullptr);
  Draw();
  SelectRenderTarget(kBackBuffer);
  SetTextureFilter(1);
  const int width = g_config.fullScreen ? g_config.fullScreenWidth : g_config.windowWidth;
  const int height = g_config.fullScreen ? g_config.fullScreenHeight : g_config.windowHeight;
  SetClipRect(0, 0, width, height);
  // A 640-wide output is copied 1:1; otherwise the image is stretched, so at 1280 x 960 each pixel
  // is doubled.
  if (width == kScreenWidth) DrawImage(0, 0, OffscreenTarget, 0);
  else DrawImageStretched(0, 0, width, height, OffscreenTarget, 0);
  PresentFrame();
}

void Scene_Base::Pace(FramePlatform& platform) {
  // With frameStart 100 and budget 17: Now 130 adds 13 to lag; Now 110 waits 7 ms and clears lag.
  const std::int32_t elapsed = ElapsedMilliseconds(frameStart, platform.Now());
  lastFrameTime = elapsed;
  if (elapsed > frameBudget) {
    const std::int32_t overrun = elapsed - frameBudget;
    // Saturating add: lag never passes kMaxLag.
    lag = overrun > kMaxLag - lag ? kMaxLag : lag + overrun;
  } else {
    if (frameBudget - elapsed > 0) platform.Wait(frameBudget - elapsed);
    lag = 0;
  }
  // Applied on late frames too, on top of any overrun.
  if (extraFrameDelay > 0) platform.Wait(extraFrameDelay);
}

int Scene_Base::Run() {
  FramePlatform& platform = CurrentFramePlatform();
  // A window already closed returns 0 before any Update runs.
  if (platform.PumpMessages() != 0) return 0;
  for (;;) {
    // Counting the frame (in Step) reads no clock, so the frame starts here.
    frameStart = platform.Now();
    DecideDraw();
    const int result = Step();
    Pace(platform);
    // Checked after pacing, so the last frame is still drawn; the result returned may be 0.
    if (platform.PumpMessages() != 0) return result;
    if (result != 0) return result;
  }
}

int RunSceneLoop(int firstId) {
  FramePlatform& platform = CurrentFramePlatform();
  int id = firstId;
  bool quit = false;
  // Any failed step makes the exit code -1, whatever id the loop ended on;
  // only an unknown id or a scene's own -1 earns the final abort line.
  bool failed = false;
  Scene_Base* scene = nullptr;

  for (;;) {
    // Only noted here: the scene for `id` still runs, the loop ends after it, and the exit code is
    // 0.
    if (platform.PumpMessages() != 0) quit = true;

    // The previous scene goes before the next is built, so only one exists at a time; the first
    // pass deletes nullptr.
    delete scene;
    scene = nullptr;
    CurrentStage = nullptr;

    if (id == kSceneQuit) break;
    if (id >= kSceneTitle && id <= kSceneEnding) {
      const SceneFactory& factory = Factories()[static_cast<std::size_t>(id)];
      if (factory) scene = factory();
    }
    if (!scene) {
      // Set to -1 so the abort line is logged.
      id = -1;
      failed = true;
      break;
    }

    WriteLogText(txt::LogSceneInitialize);
    if (!scene->Initialize(g_config.skipFrame != 0)) {
      WriteLogText(txt::LogSceneInitializeFailed);
      failed = true;
      break;
    }

    WriteLogText(txt::LogSceneRun);
    id = scene->Run();
    // A window closed inside Run comes back as 0 and ends the loop as a failure, without the abort
    // line.
    if (id == 0 || id == -1) {
      WriteLogText(txt::LogSceneRunFailed);
      failed = true;
      break;
    }

    WriteLogText(txt::LogSceneFinalize);
    if (!scene->Finalize()) {
      WriteLogText(txt::LogSceneFinalizeFailed);
      failed = true;
      break;
    }

    WriteLogText(txt::LogSceneCompleted);
    if (quit) break;
  }

  if (id == -1 && !quit) WriteLogText(txt::LogAbort);
  // A scene left live by a break is deleted here; after the kSceneQuit break it is already null.
  delete scene;
  CurrentStage = nullptr;
  return (quit || (id == kSceneQuit && !failed)) ? 0 : -1;
}
