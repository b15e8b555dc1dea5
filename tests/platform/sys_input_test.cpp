// Pad bits and the analog stick, from injected state and from SDL's virtual
// joysticks standing in for a real pad.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

namespace {

constexpr int kDown = 1, kLeft = 2, kRight = 4, kUp = 8;

class SysInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests before these in the binary may have left a state injected, or a
    // window without focus, whose presence makes SDL drop the virtual pads'
    // events.
    KitInjectPadState(std::nullopt);
    KitInjectPadAnalog(std::nullopt);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(kit::InputStart());
  }
  void TearDown() override {
    KitInjectPadState(std::nullopt);
    KitInjectPadAnalog(std::nullopt);
    kit::InputStop();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
  }
  // What PumpWindowMessages does for the input layer.
  static void Pump() {
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PollEvent(&e)) kit::InputHandleEvent(&e);
  }
};

TEST_F(SysInputTest, InjectedStateReplacesTheDevices) {
  KitInjectPadState(kLeft | kRight | (1 << 12));  // opposite directions together
  EXPECT_EQ(ReadPadState(kPadKeyboardAndPad1), kLeft | kRight | (1 << 12));
  KitInjectPadAnalog(std::make_pair(-1000, 250));
  int x = 5, y = 5;
  EXPECT_EQ(ReadPadAnalog(&x, &y, 1), 0);
  EXPECT_EQ(x, -1000);
  EXPECT_EQ(y, 250);
  KitInjectPadState(std::nullopt);
  KitInjectPadAnalog(std::nullopt);
  // No window, no pad: nothing is held and the stick rests.
  EXPECT_EQ(ReadPadState(kPadKeyboardAndPad1), 0);
  EXPECT_EQ(ReadPadAnalog(&x, &y, 1), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(ReadPadAnalog(nullptr, nullptr, 1), 0);
}

struct Virtual {
  int index = -1;
  SDL_Joystick* handle = nullptr;
  ~Virtual() {
    if (handle) SDL_JoystickClose(handle);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
  }
};

bool Attach(Virtual* v, SDL_JoystickType type, int axes, int buttons, int hats) {
  v->index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
  if (v->index < 0) return false;
  v->handle = SDL_JoystickOpen(v->index);
  return v->handle != nullptr;
}

TEST_F(SysInputTest, ControllerButtonsSticksAndPadAreBits) {
  Virtual pad;
  ASSERT_TRUE(Attach(&pad, SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                     SDL_CONTROLLER_BUTTON_MAX, 0))
      << SDL_GetError();
  Pump();  // the hot-plug event opens it
  if (!SDL_IsGameController(pad.index)) GTEST_SKIP() << "no controller mapping for virtual pads";

  SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_B, 1);      // button 1
  SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_START, 1);  // button 7
  SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, -20000);  // 61 %
  SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, 10000);   // 30 %: no direction
  Pump();
  EXPECT_EQ(ReadPadState(kPadKeyboardAndPad1), kUp | kLeft | (1 << 5) | (1 << 11));
  int x = 0, y = 0;
  ReadPadAnalog(&x, &y, 1);
  EXPECT_EQ(x, -20000 * 1000 / 32767);
  EXPECT_EQ(y, 10000 * 1000 / 32767);

  SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, 12000);  // 36.6 %
  SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
  SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  Pump();
  // Pad left with the stick right: both bits.
  EXPECT_EQ(ReadPadState(kPadKeyboardAndPad1), kLeft | kRight | kDown | (1 << 5) | (1 << 11));
  EXPECT_EQ(ReadPadState(0x1000), 0);  // the keyboard alone
  ReadPadAnalog(&x, &y, 1);
  EXPECT_EQ(x, 1000);

  // Unplugged: nothing held any more.
  SDL_JoystickClose(pad.handle);
  pad.handle = nullptr;
  SDL_JoystickDetachVirtual(pad.index);
  pad.index = -1;
  Pump();
  EXPECT_EQ(ReadPadState(kPadKeyboardAndPad1), 0);
}

TEST_F(SysInputTest, RawJoystickButtonKIsBit4PlusK) {
  Virtual stick;
  ASSERT_TRUE(Attach(&stick, SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 12, 1)) << SDL_GetError();
  Pump();
  SDL_JoystickSetVirtualButton(stick.handle, 0, 1);
  SDL_JoystickSetVirtualButton(stick.handle, 9, 1);
  SDL_JoystickSetVirtualButton(stick.handle, 11, 1);
  SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_RIGHTDOWN);
  SDL_JoystickSetVirtualAxis(stick.handle, 1, -32768);
  Pump();
  const int mask = ReadPadState(kPadKeyboardAndPad1);
  if (SDL_IsGameController(stick.index)) GTEST_SKIP() << "this SDL maps the virtual stick";
  EXPECT_EQ(mask, kRight | kDown | kUp | (1 << 4) | (1 << 13) | (1 << 15));
  int x = 5, y = 5;
  ReadPadAnalog(&x, &y, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1000);
}

}  // namespace
