// Calls between the kit's own parts (window/graphics, sound, input, system).
// Not for game code.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

union SDL_Event;

namespace kit {

// Test recording of calls (kit_test.h); one pointer test when nobody records.
extern bool g_recordingCalls;
void RecordCall(const char* name, int handle, std::initializer_list<int> ints,
                std::initializer_list<double> reals = {}, const char* text = nullptr);
inline void Record(const char* name, int handle, std::initializer_list<int> ints,
                   std::initializer_list<double> reals = {}, const char* text = nullptr) {
  if (g_recordingCalls) RecordCall(name, handle, ints, reals, text);
}

// True when no window or GL context is made (null renderer).
bool NullRenderer();
// True when no display and no sound device are to be used (QM_HEADLESS=1,
// SDL_VIDEODRIVER=offscreen/dummy, or the null renderer).
bool Headless();

// Starts SDL's video (a reference of its own, given back with
// SDL_QuitSubSystem) on a driver that shows windows; always succeeds when
// headless. False, with a line on standard error, when no such driver starts.
bool StartWindowVideo();

// Waits up to `ms` for an event of SDL's queue (into *event when one came).
// SDL's own wait wakes itself by sending an event to the window over a second
// connection to the display; the server may take that after the window is
// gone, and the X library then ends the program when that connection closes.
bool WaitForEvent(SDL_Event* event, int ms);

// The session asked the program to end and a message box took it:
// PumpWindowMessages reports the window closed from now on (until the library
// starts again).
void MarkWindowClosed();

// Sound: started and stopped by StartLibrary/ShutdownLibrary.
bool AudioStart();
void AudioStop();

// Input: started by StartLibrary after SDL's video is up; fed the events that
// PumpWindowMessages takes (an opaque SDL_Event*).
bool InputStart();
void InputStop();
void InputHandleEvent(const void* sdlEvent);

// Milliseconds since the kit was first used (the log's time stamps).
std::uint32_t MillisecondsSinceStart();

// CP932 bytes to UTF-8 (iconv); invalid bytes become U+FFFD.
std::string Cp932ToUtf8(const char* bytes, std::size_t length);
std::string Utf8ToCp932(const std::string& utf8);

// The game's gothic drawn straight into a 0xAARRGGBB picture (row by row,
// `width` pixels a row), for the message box, which shows before the GL
// window exists or beside it. Glyphs, pen and baseline are those of
// DrawTextWithFont with an anti-aliased font of the same size.
class PictureFont {
 public:
  explicit PictureFont(int size);
  ~PictureFont();
  bool Loaded() const { return impl_ != nullptr; }
  int Ascender() const;
  int Width(std::string_view cp932);
  void Draw(std::uint32_t* pixels, int width, int height, int x, int y, std::string_view cp932,
            std::uint32_t rgb);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Second-instance lock on the working folder; false only when another copy
// holds it (a folder that can't be locked is logged once and passes).
bool AcquireInstanceLock();
void ReleaseInstanceLock();
// True when this process holds the lock (not merely passed without one).
bool HoldsInstanceLock();

}  // namespace kit
