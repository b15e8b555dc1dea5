// Hooks for tests and benchmarks only; the game never includes this.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit.h"

// Draw nothing and open no window (logic-only runs). Call before StartLibrary.
void KitSetNullRenderer(bool on);
bool KitIsNullRenderer();
// Answers every MessageBoxA from now on (nullptr restores the default rule).
// An answer of 0 stands for a box ended by the session's quit.
using KitMessageBoxResponder =
    std::function<int(const std::string& text, const std::string& caption, unsigned int flags)>;
void KitSetMessageBoxResponder(KitMessageBoxResponder responder);
// Forgets a quit that ended a box or closed the window, as a start of the
// library does: one taken with the library stopped would otherwise end the
// next start-up in this process at its first check.
void KitForgetQuit();
// Replaces ReadPadState/ReadPadAnalog results while set.
void KitInjectPadState(std::optional<int> mask);
void KitInjectPadAnalog(std::optional<std::pair<int, int>> xy);
// Reads back a rectangle of a render target (-2 the back buffer) as 0xAARRGGBB.
bool KitReadPixels(int target, int x, int y, int width, int height, std::vector<std::uint32_t>* out);
// Draw calls issued to GL since the last PresentFrame, and in the last presented frame.
int KitDrawCallsThisFrame();
int KitDrawCallsLastFrame();
int KitPresentCount();
// Off: a present no longer waits for the next 1/60 s, so a benchmark times the
// drawing itself rather than the refresh.
void KitSetPresentPacing(bool on);
// Batches ended early in the last presented frame, by cause: another texture,
// blend state, filter or clip rectangle than the batch's, or points after
// quads (or quads after points).
enum KitBatchBreak { kBreakTexture, kBreakBlend, kBreakFilter, kBreakClip, kBreakPrimitive, kBreakKinds };
std::array<int, kBreakKinds> KitBatchBreaksLastFrame();
// Sound: mixes `frames` stereo frames into out (interleaved s16) on the caller's
// thread, as the device callback does; for tests under the dummy driver.
void KitMixAudio(std::int16_t* out, int frames);
int KitAudioSampleRate();
// Called before each read of a streamed sound's file, on the mixing thread
// with the sound lock dropped, to stand for a slow disk. Setting it waits
// for a mix in progress.
using KitStreamReadHook = std::function<void()>;
void KitSetStreamReadHook(KitStreamReadHook hook);
// Play position of a handle's voice in source frames, -1 when the voice is idle.
long KitSoundVoicePosition(int sound, int voice);
// The linear gain a handle currently plays at (1.0 = full).
double KitSoundGain(int sound);
// Stops the audio device callback so tests can mix by hand.
void KitPauseAudioDevice(bool paused);
// True while the audio device is open (its callback may run).
bool KitAudioDeviceOpen();
// Outputs taken from the random generator since it was last seeded: where a
// run stands in the stream.
std::uint64_t KitRandomDraws();
// GetLocalTime gives `time` while set (a recording that must repeat its
// dates); nullopt gives the clock's again.
void KitSetLocalTime(std::optional<SYSTEMTIME> time);
// What a running copy locks: the working folder.
std::string KitInstanceLockPath();

// One call of a drawing, drawing-state or sound operation as the game made it,
// recorded on entry (before the kit checks its arguments).
struct KitCall {
  const char* name = "";        // the operation, e.g. "DrawImage"
  int handle = -1;              // image, target, font or sound handle; -1 when it takes none
  std::array<int, 8> ints{};    // the other integer arguments in order
  int intCount = 0;
  std::array<double, 9> reals{};  // real arguments in order (a look-at has nine)
  int realCount = 0;
  std::string text;             // the CP932 text of DrawTextWithFont
};
using KitCallRecorder = std::function<void(const KitCall&)>;
// Every recorded call goes to `recorder` from now on; nullptr stops recording.
void KitSetCallRecorder(KitCallRecorder recorder);

// Quads sent to the batch since start-up, and the area of their targets they
// cover in pixels (an upright quad only within its clip rectangle): the
// benchmarks take differences.
std::uint64_t KitQuadsDrawn();
double KitQuadArea();
