#include "frame/scene_base.h"

#include <array>
#include <utility>

#include "frame/config.h"
#include "frame/geometry.h"
#include "frame/pad_input.h"
#include "platform/kit.h"

std::int32_t OffscreenTarget = -1;
Scene_Stage* CurrentStage = nullptr;

namespace {

// Lines of the scene loop in the kit's log (CP932).
// シーンの初期化を実行します。
constexpr const char* kLogInitialize =
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc"
    "\x82\xb7\x81\x42\n";
// シーンの初期化でエラーが発生しました。
constexpr const char* kLogInitializeFailed =
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x83\x47\x83\x89\x81\x5b\x82\xaa"
    "\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n";
// シーンの内容を実行します。
constexpr const char* kLogRun =
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x93\xe0\x97\x65\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7"
    "\x81\x42\n";
// シーンの内部でエラーが発生しました。
constexpr const char* kLogRunFailed =
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x93\xe0\x95\x94\x82\xc5\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad"
    "\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n";
// シーンの終了処理を実行します。
constexpr const char* kLogFinalize =
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x49\x97\xb9\x8f\x88\x97\x9d\x82\xf0\x8e\xc0\x8d\x73\x82\xb5"
    "\x82\xdc\x82\xb7\x81\x42\n";
// シーンの終了処理でエラーが発生しました。
constexpr const char* kLogFinalizeFailed =
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8f\x49\x97\xb9\x8f\x88\x97\x9d\x82\xc5\x83\x47\x83\x89\x81\x5b"
    "\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n";
// シーンが正しく完了しました。
constexpr const char* kLogCompleted =
    "\x83\x56\x81\x5b\x83\x93\x82\xaa\x90\xb3\x82\xb5\x82\xad\x8a\xae\x97\xb9\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\n";
// 何らかのエラーが発生したため終了します。
constexpr const char* kLogAbort =
    "\x89\xbd\x82\xe7\x82\xa9\x82\xcc\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xbd"
    "\x82\xbd\x82\xdf\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";

// Overruns add up while every frame is late; keep the sum far from overflow.
constexpr std::int32_t kMaxLag = 1 << 30;

FramePlatform g_kitPlatform;
FramePlatform* g_framePlatform = &g_kitPlatform;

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
  if (id < kSceneTitle || id > kSceneEnding) return false;
  Factories()[static_cast<std::size_t>(id)] = std::move(factory);
  return true;
}

void ClearSceneFactories() {
  for (auto& factory : Factories()) factory = nullptr;
}

Scene_Base::~Scene_Base() = default;

void Scene_Base::ResetPacing() {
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

int Scene_Base::Run() {
  FramePlatform& platform = CurrentFramePlatform();
  if (platform.PumpMessages() != 0) return 0;
  for (;;) {
    ++frameNumber;
    if (pendingSceneId != 0) ++pendingFrames;
    frameStart = platform.Now();

    if (frameSkip) {
      if (lag > frameBudget) {
        draw = 0;
        ++skips;
      } else {
        draw = 1;
        skips = 0;
      }
      // A machine this slow gains nothing from skipping: slow down instead.
      if (skips > 5) {
        frameSkip = 0;
        draw = 1;
      }
    } else {
      lag = 0;
      draw = 1;
    }

    UpdatePadInput();
    const int result = Update();

    if (draw) {
      SelectRenderTarget(OffscreenTarget);
      DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(0, 0, 0), 1);
      ClearRenderTarget(nullptr);
      Draw();
      SelectRenderTarget(kBackBuffer);
      SetTextureFilter(1);
      const int width = g_config.fullScreen ? g_config.fullScreenWidth : g_config.windowWidth;
      const int height = g_config.fullScreen ? g_config.fullScreenHeight : g_config.windowHeight;
      SetClipRect(0, 0, width, height);
      if (width == kScreenWidth) DrawImage(0, 0, OffscreenTarget, 0);
      else DrawImageStretched(0, 0, width, height, OffscreenTarget, 0);
      PresentFrame();
    }

    const std::int32_t elapsed = ElapsedMilliseconds(frameStart, platform.Now());
    lastFrameTime = elapsed;
    if (elapsed > frameBudget) {
      const std::int32_t overrun = elapsed - frameBudget;
      lag = overrun > kMaxLag - lag ? kMaxLag : lag + overrun;
    } else {
      if (frameBudget - elapsed > 0) platform.Wait(frameBudget - elapsed);
      lag = 0;
    }
    if (extraFrameDelay > 0) platform.Wait(extraFrameDelay);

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
    if (platform.PumpMessages() != 0) quit = true;

    delete scene;
    scene = nullptr;
    CurrentStage = nullptr;

    if (id == kSceneQuit) break;
    if (id >= kSceneTitle && id <= kSceneEnding) {
      const SceneFactory& factory = Factories()[static_cast<std::size_t>(id)];
      if (factory) scene = factory();
    }
    if (!scene) {
      id = -1;
      failed = true;
      break;
    }

    WriteLogText(kLogInitialize);
    if (!scene->Initialize(g_config.skipFrame != 0)) {
      WriteLogText(kLogInitializeFailed);
      failed = true;
      break;
    }

    WriteLogText(kLogRun);
    id = scene->Run();
    if (id == 0 || id == -1) {
      WriteLogText(kLogRunFailed);
      failed = true;
      break;
    }

    WriteLogText(kLogFinalize);
    if (!scene->Finalize()) {
      WriteLogText(kLogFinalizeFailed);
      failed = true;
      break;
    }

    WriteLogText(kLogCompleted);
    if (quit) break;
  }

  if (id == -1 && !quit) WriteLogText(kLogAbort);
  delete scene;
  CurrentStage = nullptr;
  return (quit || (id == kSceneQuit && !failed)) ? 0 : -1;
}
