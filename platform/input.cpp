// Keyboard and the first joypad as one bit mask, and the pad's stick.
#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

namespace {

constexpr int kDown = 1 << 0;
constexpr int kLeft = 1 << 1;
constexpr int kRight = 1 << 2;
constexpr int kUp = 1 << 3;
constexpr int kFirstButtonBit = 4;
constexpr int kMaxButtons = 28;  // bits 4..31

// Stick directions count beyond 35 % of the axis range.
constexpr int kAxisThreshold = 32767 * 35 / 100;

struct KeyBit {
  SDL_Scancode key;
  int bit;
};
constexpr KeyBit kKeys[] = {
    {SDL_SCANCODE_DOWN, kDown},   {SDL_SCANCODE_KP_2, kDown},   {SDL_SCANCODE_LEFT, kLeft},
    {SDL_SCANCODE_KP_4, kLeft},   {SDL_SCANCODE_RIGHT, kRight}, {SDL_SCANCODE_KP_6, kRight},
    {SDL_SCANCODE_UP, kUp},       {SDL_SCANCODE_KP_8, kUp},
    {SDL_SCANCODE_Z, 1 << 4},     {SDL_SCANCODE_X, 1 << 5},     {SDL_SCANCODE_C, 1 << 6},
    {SDL_SCANCODE_A, 1 << 7},     {SDL_SCANCODE_S, 1 << 8},     {SDL_SCANCODE_D, 1 << 9},
    {SDL_SCANCODE_Q, 1 << 10},    {SDL_SCANCODE_W, 1 << 11},    {SDL_SCANCODE_ESCAPE, 1 << 12},
    {SDL_SCANCODE_SPACE, 1 << 13},
};

// A controller's buttons in the numbering a pad reports as plain buttons
// (face buttons, shoulders, back, start, stick clicks), so "button k" means
// the same on both paths.
constexpr SDL_GameControllerButton kControllerButtons[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

std::mutex g_mutex;
bool g_started = false;
// At most one of g_controller and g_joystick is open at a time, because OpenFirstPad returns at
// once while either is set.
SDL_GameController* g_controller = nullptr;
SDL_Joystick* g_joystick = nullptr;  // the raw device when it has no controller mapping
// The open pad's instance id, which removal events are matched against; -1 while no pad is open.
SDL_JoystickID g_instance = -1;
// While set, ReadPadState returns this mask unchanged, whatever `which` asks for.
std::optional<int> g_injectedMask;
std::optional<std::pair<int, int>> g_injectedAnalog;

// Closing a controller also closes its joystick, so only the handle that was opened is closed. All
// three are then reset so OpenFirstPad can open another pad.
void ClosePad() {
  if (g_controller) SDL_GameControllerClose(g_controller);
  else if (g_joystick) SDL_JoystickClose(g_joystick);
  g_controller = nullptr;
  g_joystick = nullptr;
  g_instance = -1;
}

// Opens the first pad with a controller mapping, else the first joystick.
void OpenFirstPad() {
  if (g_controller || g_joystick) return;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    g_controller = SDL_GameControllerOpen(i);
    if (g_controller) {
      g_instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_controller));
      return;
    }
  }
  // Second pass: any joystick at all, including one that reports a controller mapping but whose
  // controller open failed.
  for (int i = 0; i < count; ++i) {
    g_joystick = SDL_JoystickOpen(i);
    if (g_joystick) {
      g_instance = SDL_JoystickInstanceID(g_joystick);
      return;
    }
  }
}

// Example: x = -20000 is below -11468 (32767·35/100 in integer maths), so kLeft is set; y = 5000
// lies within the dead zone and sets neither up nor down. Positive y is down, as in the mask.
void AxisBits(int x, int y, int* mask) {
  if (x < -kAxisThreshold) *mask |= kLeft;
  if (x > kAxisThreshold) *mask |= kRight;
  if (y < -kAxisThreshold) *mask |= kUp;
  if (y > kAxisThreshold) *mask |= kDown;
}

int ButtonBit(int k) {
  // Example: k = 2 gives 1 << 6, the third button bit. Shifting an unsigned 1 lets k reach 27 (bit
  // 31).
  return static_cast<int>(1u << static_cast<unsigned>(kFirstButtonBit + k));
}

// The caller must hold g_mutex. The stick and the d-pad are ORed, so either one sets a direction,
// and both may add different ones to the same mask.
int PadMaskLocked() {
  int mask = 0;
  if (g_controller) {
    AxisBits(SDL_GameControllerGetAxis(g_controller, SDL_CONTROLLER_AXIS_LEFTX),
             SDL_GameControllerGetAxis(g_controller, SDL_CONTROLLER_AXIS_LEFTY), &mask);
    if (SDL_GameControllerGetButton(g_controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) mask |= kDown;
    if (SDL_GameControllerGetButton(g_controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) mask |= kLeft;
    if (SDL_GameControllerGetButton(g_controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) mask |= kRight;
    if (SDL_GameControllerGetButton(g_controller, SDL_CONTROLLER_BUTTON_DPAD_UP)) mask |= kUp;
    int k = 0;
    for (SDL_GameControllerButton button : kControllerButtons) {
      if (SDL_GameControllerGetButton(g_controller, button)) mask |= ButtonBit(k);
      ++k;
    }
  } else if (g_joystick) {
    // Fewer than two axes means no stick is read; the first hat serves as the d-pad.
    if (SDL_JoystickNumAxes(g_joystick) >= 2)
      AxisBits(SDL_JoystickGetAxis(g_joystick, 0), SDL_JoystickGetAxis(g_joystick, 1), &mask);
    if (SDL_JoystickNumHats(g_joystick) >= 1) {
      const Uint8 hat = SDL_JoystickGetHat(g_joystick, 0);
      if (hat & SDL_HAT_DOWN) mask |= kDown;
      if (hat & SDL_HAT_LEFT) mask |= kLeft;
      if (hat & SDL_HAT_RIGHT) mask |= kRight;
      if (hat & SDL_HAT_UP) mask |= kUp;
    }
    const int buttons = SDL_JoystickNumButtons(g_joystick);
    // Buttons numbered kMaxButtons or above have no bit and are ignored.
    for (int k = 0; k < buttons && k < kMaxButtons; ++k) {
      if (SDL_JoystickGetButton(g_joystick, k)) mask |= ButtonBit(k);
    }
  }
  return mask;
}

int ScaleAxis(int v) {
  // Example: 16384·1000/32767 truncates to 500, and -32768 gives -1000, so results stay within
  // ±1000 with y down.
  const int scaled = v * 1000 / 32767;
  return scaled < -1000 ? -1000 : (scaled > 1000 ? 1000 : scaled);
}

}  // namespace

bool kit::InputStart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_started) return true;
  // On failure g_started stays false, so events and InputStop do nothing and a later InputStart
  // tries again; the call reports success either way.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    // The keyboard still works without pads.
    std::fprintf(stderr, "input: %s\n", SDL_GetError());
    return true;
  }
  g_started = true;
  // Only pads present now are opened here; later ones arrive through InputHandleEvent.
  OpenFirstPad();
  return true;
}

void kit::InputStop() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_started) return;
  ClosePad();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  g_started = false;
}

void kit::InputHandleEvent(const void* sdlEvent) {
  if (sdlEvent == nullptr) return;
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_started) return;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // A controller beats a raw joystick opened for want of one.
      if (g_joystick && !g_controller) ClosePad();
      OpenFirstPad();
      break;
    case SDL_JOYDEVICEADDED:
      OpenFirstPad();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEREMOVED: {
      const SDL_JoystickID which = event.type == SDL_JOYDEVICEREMOVED ? event.jdevice.which
                                                                       : event.cdevice.which;
      // Removing some other device leaves the open pad alone; after ours goes, the first pad still
      // present is opened instead.
      if (which == g_instance) {
        ClosePad();
        OpenFirstPad();
      }
      break;
    }
    default:
      break;
  }
}

int ReadPadState(int which) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An injected mask replaces keyboard and pad input alike.
  if (g_injectedMask) return *g_injectedMask;
  int mask = 0;
  // 0x1000 selects the keyboard and 0x0001 the first pad; kPadKeyboardAndPad1 (0x1001) reads both,
  // ORed into one mask.
  if (which & 0x1000) {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (const KeyBit& k : kKeys) {
      // The check k.key < count keeps the scancode inside the state array SDL returned.
      if (keys && k.key < count && keys[k.key]) mask |= k.bit;
    }
  }
  if (which & 0x0001) mask |= PadMaskLocked();
  return mask;
}

// The pad argument is not read, and the result is always 0. With no pad and nothing injected, both
// outputs are 0.
int ReadPadAnalog(int* x, int* y, int) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int ax = 0;
  int ay = 0;
  // Injected values are passed through as given, without scaling or clamping.
  if (g_injectedAnalog) {
    ax = g_injectedAnalog->first;
    ay = g_injectedAnalog->second;
  } else if (g_controller) {
    ax = ScaleAxis(SDL_GameControllerGetAxis(g_controller, SDL_CONTROLLER_AXIS_LEFTX));
    ay = ScaleAxis(SDL_GameControllerGetAxis(g_controller, SDL_CONTROLLER_AXIS_LEFTY));
  } else if (g_joystick && SDL_JoystickNumAxes(g_joystick) >= 2) {
    ax = ScaleAxis(SDL_JoystickGetAxis(g_joystick, 0));
    ay = ScaleAxis(SDL_JoystickGetAxis(g_joystick, 1));
  }
  if (x) *x = ax;
  if (y) *y = ay;
  return 0;
}

// Passing nullopt ends the injection, and ReadPadState goes back to live keyboard and pad input.
void KitInjectPadState(std::optional<int> mask) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_injectedMask = mask;
}

void KitInjectPadAnalog(std::optional<std::pair<int, int>> xy) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_injectedAnalog = xy;
}
