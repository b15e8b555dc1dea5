// Drives menu scenes frame by frame with scripted pad input under the kit's
// null renderer, through Scene_Base::Step: the scene loop's frame without its
// pacing.
#pragma once

#include <initializer_list>
#include <vector>

#include "common/test_env.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/pad_input.h"
#include "frame/scene_base.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace menutest {

// Pad bits: directions and the buttons A (Z key), B (X), C (C key), X (A key), E (Esc).
constexpr int kDown = 1;
constexpr int kLeft = 2;
constexpr int kRight = 4;
constexpr int kUp = 8;
constexpr int kA = 16;   // decide by default
constexpr int kB = 32;
constexpr int kC = 64;   // cancel by default
constexpr int kX = 128;
constexpr int kY = 256;
constexpr int kEsc = 4096;

class MenuSceneTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    qmtest::TempDirTest::SetUp();
    std::filesystem::create_directories(dir_ / "dat");  // the game's data folder is always there
    KitSetNullRenderer(true);
    SetAllowSecondInstance(1);
    started_ = StartLibrary() == 0;
    SetCreateAsRenderTarget(1);
    OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
    SetCreateAsRenderTarget(0);
    KitInjectPadAnalog(std::make_pair(0, 0));
    KitInjectPadState(0);
    g_padInput = PadInput{};
    g_config = Config{};
    g_scoreData.Reset();
    g_spellData.Reset();
    g_gameStatus.playMode = kPlayStory;
    g_gameStatus.difficulty = 0;
    g_gameStatus.character = 0;
    g_gameStatus.Reset(true);
  }
  void TearDown() override {
    KitInjectPadState(std::nullopt);
    KitInjectPadAnalog(std::nullopt);
    ReleaseImage(OffscreenTarget, 0);
    OffscreenTarget = -1;
    if (started_) ShutdownLibrary();
    KitSetNullRenderer(false);
    qmtest::TempDirTest::TearDown();
  }

  // One frame with `mask` held; returns Update's result.
  static int Frame(Scene_Base& scene, int mask) {
    KitInjectPadState(mask);
    return scene.Step();
  }
  // Frames with nothing held; returns the last non-zero result, if any.
  static int Idle(Scene_Base& scene, int frames) {
    int last = 0;
    for (int i = 0; i < frames; ++i) {
      const int r = Frame(scene, 0);
      if (r != 0) last = r;
    }
    return last;
  }
  // A press for one frame, then one frame released, so the next press is new.
  static int Tap(Scene_Base& scene, int mask) {
    const int r = Frame(scene, mask);
    const int r2 = Frame(scene, 0);
    return r != 0 ? r : r2;
  }
  static void Taps(Scene_Base& scene, std::initializer_list<int> masks) {
    for (int m : masks) Tap(scene, m);
  }

  bool started_ = false;
};

}  // namespace menutest
