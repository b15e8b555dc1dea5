// The window, the GL context, start-up and shutdown, the message pump and
// presentation. The GL context is 3.3 core (what the software rasterizer and
// every desktop driver offer); everything is drawn into off-screen targets and
// PresentFrame scales the back buffer onto the window.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/gfx_internal.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

namespace {

struct WindowSettings {
  int width = 640, height = 480;
  bool windowed = true;
  bool allowSecondInstance = true;
  bool hasIcon = false;
  std::string title = "Quellmoor";
  bool closed = false;
  bool active = true;
  bool heldLock = false;
  bool forceNull = false;
  bool pacePresents = true;
  std::chrono::steady_clock::time_point nextPresent{};
};

WindowSettings& W() {
  static WindowSettings settings;
  return settings;
}

bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

// SDL's drivers that show nothing.
bool ShowsNoWindows(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0;
}

// A plain generated icon: a dark disc with a light ring.
void ApplyIcon() {
  auto& s = gfx::S();
  if (!s.window || !W().hasIcon) return;
  constexpr int kSize = 32;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  auto* px = static_cast<std::uint8_t*>(icon->pixels);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
      double r = std::sqrt(dx * dx + dy * dy);
      std::uint8_t* p = px + y * icon->pitch + x * 4;
      bool ring = r > 11.0 && r < 14.0;
      p[0] = ring ? 220 : 40;
      p[1] = ring ? 200 : 30;
      p[2] = ring ? 255 : 90;
      p[3] = r < 15.0 ? 255 : 0;
    }
  }
  SDL_SetWindowIcon(s.window, icon);
  SDL_FreeSurface(icon);
}

void DestroyWindow() {
  auto& s = gfx::S();
  if (s.context) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(s.context));
    s.context = nullptr;
  }
  if (s.window) {
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
  }
}

// The size to make (or remake) the window with. A full-screen window is made
// as large as the display: SDL counts it that size at once, but only a window
// manager would resize the X window itself, and without one the picture was
// scaled for the display into a screen-mode-sized window.
void WindowMadeSize(bool fullScreen, int* w, int* h) {
  *w = W().width;
  *h = W().height;
  SDL_Rect display;
  if (fullScreen && SDL_GetDisplayBounds(0, &display) == 0) {
    *w = display.w;
    *h = display.h;
  }
}

// The window and its GL context live from the first start to the end of the
// process: a restarted library shows the same window again. (Destroying a
// software-rasterizer context also loses track of a little of the driver's
// memory each time.)
bool CreateWindowAndContext() {
  auto& s = gfx::S();
  const bool headless = kit::Headless();
  const bool fullScreen = !W().windowed && !headless;
  int w = 0, h = 0;
  if (s.window && s.context) {
    WindowMadeSize(fullScreen, &w, &h);
    SDL_SetWindowTitle(s.window, W().title.c_str());
    if (!headless) SDL_SetWindowFullscreen(s.window, 0);
    SDL_SetWindowSize(s.window, w, h);
    if (fullScreen) {
      SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (!headless) SDL_ShowWindow(s.window);
    SDL_GL_MakeCurrent(s.window, static_cast<SDL_GLContext>(s.context));
    ApplyIcon();
    return true;
  }
  if (!kit::StartWindowVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  WindowMadeSize(fullScreen, &w, &h);  // the display is known once video is up
  // A desktop-sized window; the desktop's own mode is never changed.
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!headless) flags |= SDL_WINDOW_SHOWN;
  s.window = SDL_CreateWindow(W().title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                              h, flags);
  if (!s.window) {
    std::fprintf(stderr, "kit: window creation failed: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    std::fprintf(stderr, "kit: GL context creation failed: %s\n", SDL_GetError());
    DestroyWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(s.window, static_cast<SDL_GLContext>(s.context));
  // No blocking vsync: PresentFrame paces itself.
  SDL_GL_SetSwapInterval(0);
  ApplyIcon();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Null renderer and headless mode
// ---------------------------------------------------------------------------
void KitSetNullRenderer(bool on) { W().forceNull = on; }
bool KitIsNullRenderer() { return kit::NullRenderer(); }

namespace kit {

bool NullRenderer() { return W().forceNull || EnvIs("QUELLMOOR_RENDERER", "null"); }

bool Headless() {
  return NullRenderer() || EnvIs("QM_HEADLESS", "1") || EnvIs("SDL_VIDEODRIVER", "offscreen") ||
         EnvIs("SDL_VIDEODRIVER", "dummy");
}

// Where the display's driver fails to start, SDL quietly falls back to one
// that shows nothing, and the game ran on with no window. On X that happened
// about once in a hundred starts of video after the first (the start-up
// question's box stops video before the game's window starts it again), far
// more often on a loaded machine; the next start succeeds.
bool StartWindowVideo() {
  constexpr int kTries = 5;
  const char* fellBackTo = nullptr;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "kit: SDL video init failed: %s\n", SDL_GetError());
      return false;
    }
    fellBackTo = SDL_GetCurrentVideoDriver();
    if (Headless() || !ShowsNoWindows(fellBackTo)) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  std::fprintf(stderr, "kit: no video driver that shows windows started (SDL fell back to %s)\n",
               fellBackTo ? fellBackTo : "none");
  return false;
}

void MarkWindowClosed() { W().closed = true; }

bool WaitForEvent(SDL_Event* event, int ms) {
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    if (SDL_PollEvent(event)) return true;
    if (SDL_GetTicks() - start >= static_cast<Uint32>(ms)) return false;
    SDL_Delay(5);
  }
}

}  // namespace kit

void KitForgetQuit() { W().closed = false; }

namespace gfx {

void WindowScreenSize(int* width, int* height) {
  *width = W().width;
  *height = W().height;
}

bool StartGl() {
  if (!CreateWindowAndContext()) return false;
  if (!InitGl()) {
    ShutdownGl(false);
    DestroyWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

}  // namespace gfx

// ---------------------------------------------------------------------------
// Screen settings (taken when the library starts)
// ---------------------------------------------------------------------------
int SetScreenMode(int width, int height, int bits, int /*refreshRate*/) {
  if (gfx::S().started) return -1;  // the window's size is fixed once it exists
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
  if (bits != 8 && bits != 16 && bits != 32) return -1;
  W().width = width;
  W().height = height;
  return 0;
}

int ChangeWindowMode(int windowed) {
  if (gfx::S().started) return -1;
  W().windowed = windowed != 0;
  return 0;
}

int SetWindowTitle(const char* title) {
  if (!title) return -1;
  W().title = kit::Cp932ToUtf8(title, std::strlen(title));
  if (gfx::S().window) SDL_SetWindowTitle(gfx::S().window, W().title.c_str());
  return 0;
}

int SetWindowIcon(int /*resourceId*/) {
  W().hasIcon = true;
  ApplyIcon();
  return 0;
}

int SetAllowSecondInstance(int allow) {
  W().allowSecondInstance = allow != 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Start and shutdown
// ---------------------------------------------------------------------------
namespace {

// Ends the run's drawing; the window and the GL context stay for a restart.
void StopBackend() {
  auto& s = gfx::S();
  s.backend->stop(true);
  s.backend = &gfx::kNullBackend;
}

}  // namespace

int StartLibrary() {
  auto& s = gfx::S();
  if (s.started) return -1;
  gfx::ResetDrawSettings();
  W().closed = false;
  W().active = true;
  W().nextPresent = {};
  const gfx::Backend& backend = kit::NullRenderer() ? gfx::kNullBackend : gfx::kGlBackend;
  if (!backend.start()) return -1;
  s.backend = &backend;
  s.started = true;
  if (!W().allowSecondInstance) {
    if (!kit::AcquireInstanceLock()) {
      std::fprintf(stderr, "kit: another copy is running here\n");
      StopBackend();
      if (s.window) SDL_HideWindow(s.window);
      s.started = false;
      return -1;
    }
    W().heldLock = true;
  }
  // Neither sound nor input is essential: the game runs silent or pad-less.
  if (!kit::AudioStart()) std::fprintf(stderr, "kit: no sound device; running silent\n");
  if (!kit::InputStart()) std::fprintf(stderr, "kit: input start failed\n");
  SelectRenderTarget(kBackBuffer);
  return 0;
}

int ShutdownLibrary() {
  auto& s = gfx::S();
  if (!s.started) return -1;
  kit::InputStop();
  kit::AudioStop();
  gfx::ReleaseAllModels();
  gfx::ReleaseAllFonts();
  gfx::DropImagesReadAhead();
  s.staleImage = 0;
  s.images.Clear();
  StopBackend();
  if (s.window && !kit::Headless()) SDL_HideWindow(s.window);
  if (W().heldLock) {
    kit::ReleaseInstanceLock();
    W().heldLock = false;
  }
  s.started = false;
  s.createAsRenderTarget = false;
  return 0;
}

// ---------------------------------------------------------------------------
// Messages and presentation
// ---------------------------------------------------------------------------
namespace {

void HandleEvent(const SDL_Event& e) {
  kit::InputHandleEvent(&e);
  if (e.type == SDL_QUIT) W().closed = true;
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        W().closed = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_MINIMIZED:
        W().active = false;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_RESTORED:
        W().active = true;
        break;
      default:
        break;
    }
  }
}

}  // namespace

int PumpWindowMessages() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return W().closed ? 1 : 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  // Without focus the game pauses here until it comes back or the window closes.
  while (!W().active && !W().closed && !kit::Headless()) {
    if (kit::WaitForEvent(&e, 100)) HandleEvent(e);
  }
  return W().closed ? 1 : 0;
}

namespace gfx {

void PresentGl() {
  auto& s = S();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(s.window, &dw, &dh);
  const int bw = s.backBuffer->width, bh = s.backBuffer->height;
  // Fit the picture inside the window, keeping its shape (letterboxed).
  int ox = 0, oy = 0, ow = dw, oh = dh;
  if (dw != bw || dh != bh) {
    double scale = std::min(static_cast<double>(dw) / bw, static_cast<double>(dh) / bh);
    ow = std::max(1, static_cast<int>(bw * scale));
    oh = std::max(1, static_cast<int>(bh * scale));
    ox = (dw - ow) / 2;
    oy = (dh - oh) / 2;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  if (ow != dw || oh != dh) {  // black bars round the picture
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.backBuffer->fbo);
  // Our targets keep pixel row 0 at the bottom of the framebuffer: flip here.
  glBlitFramebuffer(0, 0, bw, bh, ox, oy + oh, ox + ow, oy, GL_COLOR_BUFFER_BIT,
                    (ow == bw && oh == bh) ? GL_NEAREST : GL_LINEAR);
  BindTarget(s.target);

  // At most one present per 1/60 s, as a display's refresh would allow.
  using clock = std::chrono::steady_clock;
  constexpr auto kPeriod = std::chrono::microseconds(16667);
  auto now = clock::now();
  auto& next = W().nextPresent;
  if (W().pacePresents && now < next) {
    std::this_thread::sleep_until(next);
    now = next;
  }
  // Stay on the refresh grid while presents keep up; start a new one after a gap.
  next = (now - next < kPeriod ? next : now) + kPeriod;
  SDL_GL_SwapWindow(s.window);
}

}  // namespace gfx

int PresentFrame() {
  auto& s = gfx::S();
  if (!s.started) return -1;
  gfx::Flush();
  s.backend->present();
  s.drawCallsLastFrame = s.drawCallsThisFrame;
  s.drawCallsThisFrame = 0;
  s.breaksLastFrame = s.breaksThisFrame;
  s.breaksThisFrame = {};
  ++s.presentCount;
  gfx::MakeImagesReadAhead();
  return 0;
}

int KitDrawCallsThisFrame() { return gfx::S().drawCallsThisFrame; }
int KitDrawCallsLastFrame() { return gfx::S().drawCallsLastFrame; }
int KitPresentCount() { return gfx::S().presentCount; }
void KitSetPresentPacing(bool on) { W().pacePresents = on; }
std::array<int, kBreakKinds> KitBatchBreaksLastFrame() { return gfx::S().breaksLastFrame; }
