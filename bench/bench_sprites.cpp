// Sprite throughput: 5,000 rotated, alpha-blended 16-32 px sprites from one
// sheet into a 640 x 480 render target per frame, through our kit and through
// every driver of SDL2's own SDL_Renderer on this machine, side by side; the
// kit is measured against the fastest of them.
//
// Run it headless with SDL_VIDEODRIVER=offscreen (set here when there is no
// display). Each frame ends with a one-pixel read-back so both sides are timed
// to the finished picture, not to queued commands.
#include <SDL.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_clock.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

constexpr int kSprites = 5000;
constexpr int kSheetSize = 128;
// Each timing runs for at least this many wall seconds after five untimed warm-up frames; the loop
// stops at the first frame that ends past it, so the measured span runs slightly over.
constexpr double kSeconds = 2.0;
// Kit and SDL_Renderer take turns, so load from other work on the machine
// falls on both; each side's figure is the median of its rounds.
constexpr int kRounds = 3;

// Both sides take x and y as the sprite's centre (the SDL path subtracts half the cell size), and
// each frame n adds n * 0.01 radians to angle, so every frame differs.
struct Sprite {
  int cell;  // index into the cell table
  int x, y;
  double angle;
};

// A square cell of the sheet: top-left corner and side length in pixels.
struct Cell {
  int x, y, size;
};

// Cells of 16, 24 and 32 pixels packed into a 128 x 128 sheet.
std::vector<Cell> MakeCells() {
  // Rows of 4 x 32 px at y 0, 5 x 24 px at y 32, and 8 x 16 px at y 56 and y 72 give 25 cells, the
  // widest row 128 px and the lowest ending at y 88, all inside the sheet.
  std::vector<Cell> cells;
  for (int i = 0; i < 4; ++i) cells.push_back({i * 32, 0, 32});
  for (int i = 0; i < 5; ++i) cells.push_back({i * 24, 32, 24});
  for (int i = 0; i < 8; ++i) cells.push_back({i * 16, 56, 16});
  for (int i = 0; i < 8; ++i) cells.push_back({i * 16, 72, 16});
  return cells;
}

// A sheet of bullets as the game draws them: each cell holds a glowing round
// bullet (or, in every third cell, an elongated one) with a bright core, a
// glow that fades to nothing and fully transparent surroundings, in varied
// sizes and colours.
std::vector<std::uint8_t> MakeSheet(const std::vector<Cell>& cells) {
  // Zero-filled, so every pixel outside the cells, and outside each bullet's glow, stays
  // transparent black.
  std::vector<std::uint8_t> rgba(kSheetSize * kSheetSize * 4, 0);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const double half = c.size / 2.0;
    // Outer radius of the glow: from 60 to 95 per cent of the half cell.
    const double outer = half * (0.60 + 0.05 * static_cast<double>(i % 8));
    const bool elongated = i % 3 == 2;
    // An elongated bullet keeps its full height but only 45 per cent of the width, giving an
    // upright ellipse.
    const double rx = elongated ? outer * 0.45 : outer, ry = outer;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        // Offsets are scaled by the ellipse radii and taken at pixel centres, so r is 1 exactly on
        // the glow's edge whatever the cell size.
        const double dx = (x + 0.5 - half) / rx, dy = (y + 0.5 - half) / ry;
        const double r = std::sqrt(dx * dx + dy * dy);
        std::uint8_t* p = &rgba[((c.y + y) * kSheetSize + c.x + x) * 4];
        const double core = r < 0.45 ? 1.0 : 0.0;
        // The core (r < 0.45) is white; outside it the colour is derived from i, for example cell
        // 2 gives 80 + 60, 200 - 34, 120 + 86, that is (140, 166, 206).
        p[0] = static_cast<std::uint8_t>(core ? 255 : 80 + i * 30 % 170);
        p[1] = static_cast<std::uint8_t>(core ? 255 : 200 - i * 17 % 150);
        p[2] = static_cast<std::uint8_t>(core ? 255 : 120 + i * 43 % 130);
        // Alpha stays 255 up to r = 0.375, where 1.6 * (1 - r) reaches 1, then falls linearly to 0
        // at r = 1; at r = 0.75 it is 255 * 0.4 = 102.
        p[3] = static_cast<std::uint8_t>(r < 1.0 ? 255 * std::min(1.0, 1.6 * (1.0 - r)) : 0);
      }
    }
  }
  return rgba;
}

std::vector<Sprite> MakeSprites(std::size_t cellCount) {
  // A fixed seed, so every round and both sides draw the very same sprites.
  std::mt19937 rng(12345);
  std::vector<Sprite> sprites(kSprites);
  for (Sprite& s : sprites) {
    s.cell = static_cast<int>(rng() % cellCount);
    s.x = static_cast<int>(rng() % 640);
    s.y = static_cast<int>(rng() % 480);
    // Angles from 0 to 6.282 radians in steps of 0.001.
    s.angle = (rng() % 6283) / 1000.0;
  }
  return sprites;
}

// With an even count this takes the upper of the two middle values; with kRounds = 3 it is the
// second-smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Result {
  double fps = 0;
  double drawCalls = 0;
  double cpuMsPerFrame = 0;  // process CPU time, every thread
  // For example, 4 ms of CPU per frame at 2 ms of wall per frame gives 2.0.
  double cpuPerWall = 0;     // threads busy on average: the rasterizer's spread, or the load's squeeze
};

template <class Frame>
double TimeFrames(Frame frame, int* framesOut, Result* out) {
  for (int i = 0; i < 5; ++i) frame(i);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = bench::ProcessCpuSeconds();
  int frames = 0;
  double elapsed = 0;
  while (elapsed < kSeconds) {
    frame(frames++);
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double cpu = bench::ProcessCpuSeconds() - cpuStart;
  *framesOut = frames;
  // The loop runs at least once, so frames is never zero here.
  out->cpuMsPerFrame = cpu * 1e3 / frames;
  out->cpuPerWall = cpu / elapsed;
  return frames / elapsed;
}

bool RunKit(const std::vector<Cell>& cells, const std::vector<std::uint8_t>& sheet,
            const std::vector<Sprite>& sprites, Result* out) {
  // The sheet goes through a PNG in the current directory, which main has made a temporary one,
  // because the kit loads its images from a file.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSheetSize;
  image.height = kSheetSize;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, "bench_sheet.png", 0, sheet.data(), 0, nullptr)) return false;

  SetScreenMode(640, 480, 32, 60);
  ChangeWindowMode(1);
  if (StartLibrary() != 0) return false;
  const int sheetImage = LoadImageFile("bench_sheet.png", 0);
  std::vector<int> handles;
  // handles is indexed in the same order as cells, so Sprite::cell selects from either.
  for (const Cell& c : cells) handles.push_back(CutSubImage(c.x, c.y, c.size, c.size, sheetImage));
  SetCreateAsRenderTarget(1);
  const int target = MakeGraph(640, 480, 0);
  SetCreateAsRenderTarget(0);
  // Failure is checked only after the cuts and the target are made, and a handle of zero or below
  // counts as failure.
  if (sheetImage <= 0 || target <= 0) {
    ShutdownLibrary();
    return false;
  }
  long long calls = 0;
  std::vector<std::uint32_t> px;
  auto frame = [&](int n) {
    const int before = KitDrawCallsThisFrame();
    SelectRenderTarget(target);
    ClearRenderTarget(nullptr);
    SetTextureFilter(1);
    // Alpha 200 matches the alpha modulation the SDL side puts on its sheet texture.
    SetBlendMode(1, 200);
    for (const Sprite& s : sprites) {
      DrawImageRotated(s.x, s.y, 1.0, s.angle + n * 0.01, handles[s.cell], 1, 0);
    }
    SetBlendMode(0, 255);
    // The one-pixel read-back makes the frame end only when the picture is finished.
    KitReadPixels(target, 0, 0, 1, 1, &px);
    calls += KitDrawCallsThisFrame() - before;
  };
  int frames = 0;
  out->fps = TimeFrames(frame, &frames, out);
  // calls also counts the five warm-up frames, so it is divided by frames + 5.
  out->drawCalls = static_cast<double>(calls) / (frames + 5);
  ShutdownLibrary();
  return true;
}

// The SDL_Renderer drivers this SDL was built with.
std::vector<std::string> RendererDrivers() {
  std::vector<std::string> names;
  const int count = SDL_GetNumRenderDrivers();
  for (int i = 0; i < count; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0) names.emplace_back(info.name);
  }
  return names;
}

bool RunSdlRenderer(const std::vector<Cell>& cells, const std::vector<std::uint8_t>& sheet,
                    const std::vector<Sprite>& sprites, const std::string& driver, Result* out) {
  // SDL is started and quit once per run, and each run is in a child process of its own.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
  // Drivers whose names begin with "opengl" get a window created with SDL_WINDOW_OPENGL.
  const bool gl = driver.rfind("opengl", 0) == 0;
  SDL_Window* window =
      SDL_CreateWindow("bench", 0, 0, 640, 480, (gl ? SDL_WINDOW_OPENGL : 0) | SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE) : nullptr;
  bool ok = renderer != nullptr;
  if (!ok) std::printf("SDL_Renderer %s: %s\n", driver.c_str(), SDL_GetError());
  if (ok) {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    // The driver hint is only a preference, so the name of the renderer actually created is
    // compared with the one asked for.
    ok = driver == info.name;  // no silent fallback to another driver
    if (!ok) std::printf("SDL_Renderer %s: got %s instead\n", driver.c_str(), info.name);
  }
  if (ok) {
    // SDL2 reads this hint when a texture is created, so it must be set before the sheet texture
    // is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // On a little-endian machine ABGR8888 lays its bytes out as R, G, B, A, the order MakeSheet
    // writes.
    SDL_Texture* sheetTex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                              SDL_TEXTUREACCESS_STATIC, kSheetSize, kSheetSize);
    SDL_UpdateTexture(sheetTex, nullptr, sheet.data(), kSheetSize * 4);
    SDL_SetTextureBlendMode(sheetTex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(sheetTex, 200);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, 640, 480);
    std::uint32_t pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    auto frame = [&](int n) {
      SDL_SetRenderTarget(renderer, target);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      for (const Sprite& s : sprites) {
        const Cell& c = cells[s.cell];
        const SDL_Rect src{c.x, c.y, c.size, c.size};
        // Destination centred on the sprite's position; SDL_RenderCopyEx takes degrees and, with a
        // null centre, rotates about the middle of dst.
        const SDL_Rect dst{s.x - c.size / 2, s.y - c.size / 2, c.size, c.size};
        SDL_RenderCopyEx(renderer, sheetTex, &src, &dst, (s.angle + n * 0.01) * 180.0 / M_PI,
                         nullptr, SDL_FLIP_NONE);
      }
      SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    };
    int frames = 0;
    out->fps = TimeFrames(frame, &frames, out);
    SDL_DestroyTexture(target);
    SDL_DestroyTexture(sheetTex);
    // drawCalls is left at 0 for SDL_Renderer, which reports no such count here.
    SDL_DestroyRenderer(renderer);
  }
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
  return ok;
}

// Each side runs in a child process of its own, so every round starts from a
// fresh GL context and neither side inherits the other's driver state.
template <class Run>
bool InChild(Run run, Result* out) {
  // Flushed before fork so output still buffered is not printed a second time by the child.
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    Result r;
    const bool ok = run(&r);
    std::fflush(stdout);
    // The Result is sent as raw bytes, which works because parent and child are the same program;
    // on failure nothing is written, and the parent's read then returns short.
    if (ok && write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  // The read blocks until the child writes or exits, closing its end of the pipe.
  const bool got = read(fds[0], out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A round counts only with a whole Result and a child that exited with status 0.
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) bench::ExitWithUsage("usage: bench_sprites (no arguments)\n", bench::Unusable(argv[1]));
  // Offscreen only when there is neither an X nor a Wayland display; the 0 keeps any
  // SDL_VIDEODRIVER already set.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // A directory of its own per process, for the sheet PNG the kit loads.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qm_bench_sprites_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  const std::vector<Cell> cells = MakeCells();
  const std::vector<std::uint8_t> sheet = MakeSheet(cells);
  const std::vector<Sprite> sprites = MakeSprites(cells.size());

  const std::string loadBefore = bench::LoadAverage();
  const double cpuBefore = bench::ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  const std::vector<std::string> drivers = RendererDrivers();
  std::vector<double> kitFps, kitCpu, kitShare;
  std::vector<std::vector<double>> driverFps(drivers.size()), driverCpu(drivers.size()), driverShare(drivers.size());
  std::vector<bool> driverOk(drivers.size(), true);
  Result kit;
  bool kitOk = true;
  // Within each round the kit runs first and then each driver in turn; a kit failure ends the
  // rounds, and a failed driver is skipped in every later round.
  for (int round = 0; round < kRounds && kitOk; ++round) {
    Result k;
    kitOk = InChild([&](Result* out) { return RunKit(cells, sheet, sprites, out); }, &k);
    kitFps.push_back(k.fps);
    kitCpu.push_back(k.cpuMsPerFrame);
    kitShare.push_back(k.cpuPerWall);
    // The draw-call count is taken from the last round, not as a median.
    kit.drawCalls = k.drawCalls;
    std::printf("round %d: kit %.1f", round + 1, k.fps);
    for (std::size_t d = 0; d < drivers.size(); ++d) {
      if (!driverOk[d]) continue;
      Result r;
      driverOk[d] = InChild(
          [&](Result* out) { return RunSdlRenderer(cells, sheet, sprites, drivers[d], out); }, &r);
      if (driverOk[d]) {
        driverFps[d].push_back(r.fps);
        driverCpu[d].push_back(r.cpuMsPerFrame);
        driverShare[d].push_back(r.cpuPerWall);
      }
      if (driverOk[d]) std::printf(", %s %.1f", drivers[d].c_str(), r.fps);
    }
    std::printf(" frames/s\n");
  }
  kit.fps = Median(kitFps);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);

  // Children's CPU time counts once they are waited for.
  rusage children{};
  // RUSAGE_CHILDREN covers every child, kit and SDL alike, since all have been waited for by now.
  getrusage(RUSAGE_CHILDREN, &children);
  // The microseconds of user and system time are summed before scaling, so their sum may exceed
  // one second without loss.
  const double childCpu = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                          static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) * 1e-6;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  std::printf("load average %s at the start, %s at the end; %.1f s wall, %.1f s CPU (every process)\n",
              loadBefore.c_str(), bench::LoadAverage().c_str(), wall,
              bench::ProcessCpuSeconds() - cpuBefore + childCpu);
  std::printf("%d rotated alpha-blended sprites per frame into a 640x480 target (median of %d rounds)\n",
              kSprites, kRounds);
  if (kitOk)
    std::printf("kit:                   %8.1f frames/s, %.1f draw calls/frame, CPU %.2f ms/frame on %.2f threads\n",
                kit.fps, kit.drawCalls, Median(kitCpu), Median(kitShare));
  else std::printf("kit:                   failed to start\n");
  double fastest = 0.0, fastestCpu = 0.0;
  std::string fastestName;
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    if (!driverOk[d] || driverFps[d].empty()) {
      std::printf("SDL_Renderer %-10s failed to start\n", drivers[d].c_str());
      continue;
    }
    const double fps = Median(driverFps[d]);
    std::printf("SDL_Renderer %-10s %8.1f frames/s, CPU %.2f ms/frame on %.2f threads\n", drivers[d].c_str(), fps,
                Median(driverCpu[d]), Median(driverShare[d]));
    // The fastest driver is chosen by median frames per second, and its median CPU time is kept
    // for the ratio.
    if (fps > fastest) {
      fastest = fps;
      fastestCpu = Median(driverCpu[d]);
      fastestName = drivers[d];
    }
  }
  if (kitOk && fastest > 0) {
    // Both ratios read above 1 when the kit does better: kit 2 ms against SDL 3 ms of CPU per
    // frame gives 1.50.
    std::printf("ratio kit / fastest SDL_Renderer (%s): %.2f by frames/s, %.2f by CPU time per frame\n",
                fastestName.c_str(), kit.fps / fastest, Median(kitCpu) > 0 ? fastestCpu / Median(kitCpu) : 0.0);
  }
  // Exits 0 only when the kit ran and at least one driver produced a figure.
  return kitOk && fastest > 0 ? 0 : 1;
}
