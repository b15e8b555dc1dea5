// Message boxes. The X server's own box draws with core fonts, which most
// desktops lack for Japanese, so the kit draws its boxes itself, in a small
// window of their own, with the font the game draws its texts with. SDL's box
// stays as the fallback where that cannot be done; the text always goes to
// standard error as well, for a terminal user.
#include "platform/message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"
#include "texts.h"

namespace kit {
namespace {

constexpr int kMargin = 24;
constexpr int kIconSize = 32;
constexpr int kIconTextSize = 22;
constexpr int kButtonHeight = 28;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonGap = 10;
constexpr int kStripPadding = 12;
constexpr int kMinWidth = 240;

constexpr std::uint32_t kFace = 0xFFF0F0F0u;  // the button strip
constexpr std::uint32_t kButton = 0xFFE1E1E1u;
constexpr std::uint32_t kButtonBorder = 0xFFADADADu;
constexpr std::uint32_t kFocusFill = 0xFFE5F1FBu;
constexpr std::uint32_t kFocusBorder = 0xFF0078D7u;
constexpr std::uint32_t kWarning = 0xFFFFC83Du;
constexpr std::uint32_t kQuestion = 0xFF2A6CC9u;


bool IsYesNo(unsigned int flags) { return (flags & 0x0Fu) == MB_YESNO; }

void Fill(std::vector<std::uint32_t>* pixels, int width, const MessageBoxView::Rect& r,
          std::uint32_t colour) {
  for (int y = r.y; y < r.y + r.h; ++y)
    std::fill_n(pixels->begin() + static_cast<std::ptrdiff_t>(y) * width + r.x, r.w, colour);
}

void Frame(std::vector<std::uint32_t>* pixels, int width, const MessageBoxView::Rect& r, int thickness,
           std::uint32_t colour) {
  Fill(pixels, width, {r.x, r.y, r.w, thickness}, colour);
  Fill(pixels, width, {r.x, r.y + r.h - thickness, r.w, thickness}, colour);
  Fill(pixels, width, {r.x, r.y, thickness, r.h}, colour);
  Fill(pixels, width, {r.x + r.w - thickness, r.y, thickness, r.h}, colour);
}

}  // namespace

MessageBoxView::MessageBoxView(std::string_view text, unsigned int flags)
    : flags_(flags), textFont_(kTextSize), iconFont_(kIconTextSize) {
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines_.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (IsYesNo(flags)) {
    labels_ = {txt::MessageBoxYes, txt::MessageBoxNo};
    answers_ = {IDYES, IDNO};
  } else {
    labels_ = {"OK"};
    answers_ = {IDOK};
  }
  if (!Ready()) return;

  const unsigned int icon = flags & 0xF0u;
  const bool hasIcon = icon == MB_ICONWARNING || icon == MB_ICONQUESTION;
  int textWidth = 0;
  for (const std::string& line : lines_) textWidth = std::max(textWidth, textFont_.Width(line));
  const int textHeight = static_cast<int>(lines_.size()) * kLineHeight;
  const int textX = hasIcon ? kMargin + kIconSize + 16 : kMargin;
  const int blockHeight = std::max(textHeight, hasIcon ? kIconSize : 0);
  if (hasIcon) icon_ = {kMargin, kMargin + (blockHeight - kIconSize) / 2, kIconSize, kIconSize};
  textArea_ = {textX, kMargin + (blockHeight - textHeight) / 2, textWidth, textHeight};

  std::vector<int> buttonWidths;
  int buttonsWidth = 0;
  for (const std::string& label : labels_) {
    buttonWidths.push_back(std::max(kButtonMinWidth, textFont_.Width(label) + 24));
    buttonsWidth += buttonWidths.back() + (buttonsWidth > 0 ? kButtonGap : 0);
  }
  width_ = std::max({kMinWidth, textX + textWidth + kMargin, buttonsWidth + 2 * kStripPadding});
  const int stripY = kMargin + blockHeight + kMargin;
  height_ = stripY + kButtonHeight + 2 * kStripPadding;
  // Right-aligned in the strip, in their order.
  int x = width_ - kStripPadding - buttonsWidth;
  for (int w : buttonWidths) {
    buttons_.push_back({x, stripY + kStripPadding, w, kButtonHeight});
    x += w + kButtonGap;
  }
}

std::vector<std::uint32_t> MessageBoxView::Draw() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * height_, kPaper);
  if (!Ready()) return pixels;
  const int stripY = buttons_.front().y - kStripPadding;
  Fill(&pixels, width_, {0, stripY, width_, height_ - stripY}, kFace);
  DrawIcon(&pixels);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    textFont_.Draw(pixels.data(), width_, height_, textArea_.x,
                   textArea_.y + static_cast<int>(i) * kLineHeight, lines_[i], kInk);
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const Rect& b = buttons_[i];
    const bool focused = static_cast<int>(i) == focus_;
    Fill(&pixels, width_, b, focused ? kFocusFill : kButton);
    Frame(&pixels, width_, b, focused ? 2 : 1, focused ? kFocusBorder : kButtonBorder);
    const int labelWidth = textFont_.Width(labels_[i]);
    textFont_.Draw(pixels.data(), width_, height_, b.x + (b.w - labelWidth) / 2,
                   b.y + (b.h - kTextSize) / 2 - 1, labels_[i], kInk);
  }
  return pixels;
}

// A yellow triangle with "!" for warnings, a blue disc with "?" for questions.
void MessageBoxView::DrawIcon(std::vector<std::uint32_t>* pixels) {
  if (icon_.w == 0) return;
  const bool warning = (flags_ & 0xF0u) == MB_ICONWARNING;
  const double half = kIconSize / 2.0;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double dx = x + 0.5 - half, dy = y + 0.5 - half;
      const bool inside = warning ? std::abs(dx) <= (y + 0.5) * half / kIconSize
                                  : dx * dx + dy * dy <= (half - 0.5) * (half - 0.5);
      if (inside) (*pixels)[static_cast<std::size_t>(icon_.y + y) * width_ + icon_.x + x] = warning ? kWarning : kQuestion;
    }
  }
  const char* mark = warning ? "!" : "?";
  const int markX = icon_.x + (kIconSize - iconFont_.Width(mark)) / 2;
  const int markY = icon_.y + (kIconSize - kIconTextSize) / 2 + (warning ? 3 : 0);
  iconFont_.Draw(pixels->data(), width_, height_, markX, markY, mark, warning ? kInk : kPaper);
}

int MessageBoxView::ButtonAt(int x, int y) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].Contains(x, y)) return static_cast<int>(i);
  return -1;
}

int MessageBoxView::Key(int sdlKeycode) {
  const int last = static_cast<int>(buttons_.size()) - 1;
  switch (sdlKeycode) {
    case SDLK_LEFT:
    case SDLK_UP:
      focus_ = std::max(0, focus_ - 1);
      return 0;
    case SDLK_RIGHT:
    case SDLK_DOWN:
      focus_ = std::min(last, focus_ + 1);
      return 0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_z:
      return answers_[static_cast<std::size_t>(focus_)];
    case SDLK_ESCAPE:
    case SDLK_x:
      return CancelAnswer();
    default:
      return 0;
  }
}

void MessageBoxView::Press(int x, int y) {
  pressed_ = ButtonAt(x, y);
  if (pressed_ >= 0) focus_ = pressed_;
}

int MessageBoxView::Release(int x, int y) {
  const int pressed = pressed_;
  pressed_ = -1;
  return pressed >= 0 && ButtonAt(x, y) == pressed ? answers_[static_cast<std::size_t>(pressed)] : 0;
}

int MessageBoxView::CancelAnswer() const { return IsYesNo(flags_) ? IDNO : IDOK; }

}  // namespace kit

namespace {

std::mutex g_boxMutex;
KitMessageBoxResponder g_boxResponder;

bool NoDisplay() {
  if (kit::Headless()) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x == nullptr || *x == '\0') && (w == nullptr || *w == '\0');
}

// Copies the box's picture onto its window.
void Present(SDL_Window* window, std::vector<std::uint32_t>& pixels, int width, int height) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (target && picture) {
    SDL_BlitSurface(picture, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window);
  }
  SDL_FreeSurface(picture);
}

// A hint for as long as the box shows; the game's own window is made without it.
class ScopedHint {
 public:
  ScopedHint(const char* name, const char* value) : name_(name) {
    if (const char* was = SDL_GetHint(name)) was_ = was;
    SDL_SetHint(name, value);
  }
  ~ScopedHint() {
    if (was_) {
      SDL_SetHint(name_, was_->c_str());
    } else {
      SDL_ResetHint(name_);
    }
  }
  ScopedHint(const ScopedHint&) = delete;
  ScopedHint& operator=(const ScopedHint&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// The box in a window of the kit: its answer, or 0 when the session's quit
// (SIGINT and SIGTERM arrive as one) ended it; nothing when no such window can
// be shown (no video, no font).
std::optional<int> ShowKitBox(const std::string& text, const std::string& utf8Title, unsigned int flags) {
  kit::MessageBoxView view(text, flags);
  if (!view.Ready()) return std::nullopt;
  // A plain X image for the window's pixels: SDL would otherwise try a GL
  // context of its own first, beside the game's.
  const ScopedHint plainImage(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!kit::StartWindowVideo()) return std::nullopt;
  SDL_Window* window = SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        view.Width(), view.Height(),
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::nullopt;
  }
  SDL_RaiseWindow(window);
  const Uint32 id = SDL_GetWindowID(window);
  int answer = 0;
  bool quit = false;
  bool redraw = true;
  while (answer == 0 && !quit) {
    if (redraw) {
      std::vector<std::uint32_t> pixels = view.Draw();
      Present(window, pixels, view.Width(), view.Height());
      redraw = false;
    }
    SDL_Event e;
    if (!kit::WaitForEvent(&e, 250)) continue;
    // The box is modal: what is meant for other windows is dropped.
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_KEYDOWN:
        if (e.key.windowID != id) break;
        answer = view.Key(e.key.keysym.sym);
        redraw = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) break;
        view.Press(e.button.x, e.button.y);
        redraw = true;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) break;
        answer = view.Release(e.button.x, e.button.y);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) answer = view.CancelAnswer();
        redraw = true;
        break;
      default:
        break;
    }
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return quit ? 0 : answer;
}

// SDL shows its box in a process of its own (a fork of this one, or zenity)
// and waits for it deaf to signals: left alone, a quit would not end it, and
// the box would stay on screen after the game. While it shows, SIGINT and
// SIGTERM end that process and count as the session's quit, and the process
// dies with the thread that asked for it.
namespace sdl_box {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM};
std::atomic<pid_t> g_thread{0};  // the thread showing the box; 0: none
pthread_t g_threadHandle;
pid_t g_game = 0;
std::atomic<bool> g_forking{false};  // that thread is making a process
int g_pidPipe[2] = {-1, -1};  // the new process tells its id through it
std::atomic<pid_t> g_process{0};
std::atomic<bool> g_quit{false};
struct sigaction g_was[2];
bool g_held[2] = {};  // an ignored signal stays ignored
sigset_t g_maskBeforeFork;

// Ends the box's process unless it was reaped already. Called on the box's
// thread alone, the one that reaps it, so the id is still that process's.
void EndProcess() {
  const pid_t process = g_process;
  siginfo_t info{};
  if (process > 0 && waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
    kill(process, SIGKILL);
}

void OnQuit(int signal) {
  const int savedErrno = errno;
  if (gettid() != g_thread) {
    pthread_kill(g_threadHandle, signal);  // taken where the process is reaped
  } else {
    g_quit = true;
    EndProcess();
  }
  errno = savedErrno;
}

// Both quit signals wait while the process is made, until each side is ready
// for them: in the new process the handler, until it is reset, would pass
// the signal on to its own thread, and again, for ever.
void BeforeFork() {
  if (gettid() != g_thread) return;
  sigset_t quit;
  sigemptyset(&quit);
  for (int s : kQuitSignals) sigaddset(&quit, s);
  pthread_sigmask(SIG_BLOCK, &quit, &g_maskBeforeFork);
  if (pipe2(g_pidPipe, O_CLOEXEC) != 0) g_pidPipe[0] = g_pidPipe[1] = -1;
  g_forking = true;
}

void InParentAfterFork() {
  if (gettid() != g_thread || !g_forking) return;
  g_forking = false;
  close(g_pidPipe[1]);
  pid_t process = 0;
  ssize_t got = 0;
  do {
    got = read(g_pidPipe[0], &process, sizeof process);
  } while (got < 0 && errno == EINTR);
  close(g_pidPipe[0]);
  if (got == static_cast<ssize_t>(sizeof process)) g_process = process;
  if (g_quit) EndProcess();
  pthread_sigmask(SIG_SETMASK, &g_maskBeforeFork, nullptr);
}

// The box's process ends on a quit signal of its own (a terminal's Ctrl-C
// reaches both) and with the thread that made it.
void InChildAfterFork() {
  if (!g_forking) return;
  g_forking = false;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    if (g_held[i]) sigaction(kQuitSignals[i], &plain, nullptr);
  pthread_sigmask(SIG_SETMASK, &g_maskBeforeFork, nullptr);  // one that came meanwhile ends it here
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The game ended before that took hold, or the box already had its quit
  // (SDL tries another way to show it once the first one ended).
  if (getppid() != g_game || g_quit) _exit(1);
  close(g_pidPipe[0]);
  const pid_t self = getpid();
  [[maybe_unused]] const ssize_t told = write(g_pidPipe[1], &self, sizeof self);
  close(g_pidPipe[1]);
}

void Hold() {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(BeforeFork, InParentAfterFork, InChildAfterFork); });
  g_game = getpid();
  g_threadHandle = pthread_self();
  g_process = 0;
  g_quit = false;
  g_thread = gettid();
  struct sigaction quit {};
  quit.sa_handler = OnQuit;
  quit.sa_flags = SA_RESTART;
  sigemptyset(&quit.sa_mask);
  for (int s : kQuitSignals) sigaddset(&quit.sa_mask, s);
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], nullptr, &g_was[i]);
    g_held[i] = g_was[i].sa_handler != SIG_IGN;
    if (g_held[i]) sigaction(kQuitSignals[i], &quit, nullptr);
  }
  // A quit that came since SDL started, while the data loaded, waits in
  // SDL's queue, which its box never reads.
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_PumpEvents();
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) g_quit = true;
  }
}

// True when a quit ended the box.
bool Release() {
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    if (g_held[i]) sigaction(kQuitSignals[i], &g_was[i], nullptr);
  g_thread = 0;
  g_process = 0;
  return g_quit;
}

}  // namespace sdl_box

// SDL's own box: the fallback where ours cannot be made; 0 when the session's
// quit ended it.
std::optional<int> ShowSdlBox(const std::string& utf8Text, const std::string& utf8Title, unsigned int flags) {
  const bool yesNo = kit::IsYesNo(flags);
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  if (yesNo) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
    count = 2;
  } else {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
                  "OK"};
    count = 1;
  }
  SDL_MessageBoxData data{};
  data.flags = (flags & 0xF0u) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  data.title = utf8Title.c_str();
  data.message = utf8Text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int answer = 0;
  sdl_box::Hold();
  const int shown = sdl_box::g_quit ? 0 : SDL_ShowMessageBox(&data, &answer);
  if (sdl_box::Release()) return 0;
  if (shown != 0) return std::nullopt;
  // Closing the box without a button counts as its escape answer.
  if (answer == IDOK || answer == IDYES || answer == IDNO) return answer;
  return yesNo ? IDNO : IDOK;
}

}  // namespace

void KitSetMessageBoxResponder(KitMessageBoxResponder responder) {
  std::lock_guard<std::mutex> lock(g_boxMutex);
  g_boxResponder = std::move(responder);
}

namespace {

int AskWithBox(const char* text, const char* caption, unsigned int flags) {
  const std::string body = text ? text : "";
  const std::string title = caption ? caption : "";
  {
    KitMessageBoxResponder responder;
    {
      std::lock_guard<std::mutex> lock(g_boxMutex);
      responder = g_boxResponder;
    }
    if (responder) return responder(body, title, flags);
  }
  const std::string utf8Text = kit::Cp932ToUtf8(body.data(), body.size());
  const std::string utf8Title = kit::Cp932ToUtf8(title.data(), title.size());
  if (utf8Title.empty()) {
    std::fprintf(stderr, "%s\n", utf8Text.c_str());
  } else {
    std::fprintf(stderr, "[%s] %s\n", utf8Title.c_str(), utf8Text.c_str());
  }
  std::fflush(stderr);
  if (!NoDisplay()) {
    if (std::optional<int> answer = ShowKitBox(body, utf8Title, flags)) return *answer;
    if (std::optional<int> answer = ShowSdlBox(utf8Text, utf8Title, flags)) return *answer;
  }
  return kit::IsYesNo(flags) ? IDYES : IDOK;
}

}  // namespace

int MessageBoxA(void*, const char* text, const char* caption, unsigned int flags) {
  const int answer = AskWithBox(text, caption, flags);
  // The quit was taken by the box; the game's own check must still see it.
  if (answer == 0) kit::MarkWindowClosed();
  return answer;
}
