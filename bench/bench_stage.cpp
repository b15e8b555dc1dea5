// Play-scene throughput: every pool of a stage filled to capacity with live
// objects (1023 enemy bullets over every graphic kind, 99 lasers among them,
// 1199 particles, 1023 items, 299 player shots, 99 enemies and a boss), then
// Update and Draw timed over a few hundred frames, once on the null renderer
// and once on the GL path into an off-screen window, with the draw calls per
// frame. Pools are topped up between frames, outside the timed part.
//
// Run it from the build folder (it uses the built data in ../run); headless
// it sets SDL_VIDEODRIVER=offscreen itself.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/bench_args.h"
#include "enemies/bosses/boss_tessaly1.h"
#include "enemies/stage1_enemies.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/item.h"
#include "stage/laser.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"

namespace {

// Frames timed per renderer; it also divides the summed live counts into the printed objects/frame
// average.
constexpr int kFrames = 300;

// Every drawn graphic kind of enemy bullets.
std::vector<int> BulletKinds() {
  // Nine ascending ranges plus 910 give 24+17+3+4+6+4+3+1+3 = 65 kinds, and TopUp indexes them
  // modulo that size.
  std::vector<int> kinds;
  for (int k = 101; k <= 124; ++k) kinds.push_back(k);
  for (int k = 201; k <= 217; ++k) kinds.push_back(k);
  for (int k = 221; k <= 223; ++k) kinds.push_back(k);
  for (int k = 301; k <= 304; ++k) kinds.push_back(k);
  for (int k = 401; k <= 406; ++k) kinds.push_back(k);
  for (int k = 501; k <= 504; ++k) kinds.push_back(k);
  for (int k = 601; k <= 603; ++k) kinds.push_back(k);
  kinds.push_back(910);
  for (int k = 1000; k <= 1002; ++k) kinds.push_back(k);
  return kinds;
}

// A pool counts as full with fewer than two free nodes, so every fill loop in TopUp stops with at
// most one node still free.
bool Full(TaskPool* pool) { return pool->FreeCount() < 2; }

// Places in the upper part of the field, away from the ship.
float FieldX(int i) { return 10.0f + static_cast<float>((i * 37) % 340); }
// Positions stay in x 10..349 and y 10..269; for example, i = 3 gives (121, 169).
float FieldY(int i) { return 10.0f + static_cast<float>((i * 53) % 260); }

// Lasers go first because each one takes two bullets from the same eshot pool as its ends, and
// plain bullets then fill what is left. Adding round to the index shifts the positions and kinds
// from frame to frame.
void TopUp(Scene_Stage& stage, int round) {
  static const std::vector<int> kinds = BulletKinds();
  // This stops at 99 live lasers or when the eshot pool is full. Each pass places two graphic-101
  // bullets at y 20 and y 250, 10 px apart in x, and joins them with a laser of kind 1..19.
  for (int i = 0; stage.laserPool->LiveCount() < 99 && !Full(stage.eshotPool); ++i) {
    const float x = FieldX(i + round);
    EShot* head = new (stage.eshotPool) EShot(EShotParam::Make(x, 20.0f, 0.0f, 0.0f, 101, 0));
    EShot* tail = new (stage.eshotPool) EShot(EShotParam::Make(x + 10.0f, 250.0f, 0.0f, 0.0f, 101, 0));
    new (stage.laserPool) Laser(head, tail, 1 + (i % 19));
  }
  for (int i = 0; !Full(stage.eshotPool); ++i) {
    // The kind rotates with i + round; for example, i = 0 in frame 70 takes kinds[70 % 65], the
    // sixth entry, which is 106.
    const int kind = kinds[static_cast<std::size_t>(i + round) % kinds.size()];
    new (stage.eshotPool) EShot(EShotParam::Make(FieldX(i + round), FieldY(i), 0.0f, 0.0f, kind, 0));
  }
  // Particle kinds cycle through 1..63.
  for (int i = 0; !Full(stage.particlePool); ++i)
    new (stage.particlePool) Particle(1 + (i + round) % 63, FieldX(i), FieldY(i), 0.0f, 0.0f);
  // Item kinds 0..3.
  for (int i = 0; !Full(stage.itemPool); ++i) new (stage.itemPool) Item(i % 4, FieldX(i), FieldY(i));
  for (int i = 0; !Full(stage.myShotPool); ++i)
    new (stage.myShotPool) MyShot(i % 4, FieldX(i), 380.0f, 0.0f, -1.0f);
  for (int i = 0; !Full(stage.enemyPool); ++i)
    new (stage.enemyPool) Elf1(FieldX(i), FieldY(i), 0.0f, false);
  // At most one boss is added per call.
  if (!Full(stage.bossPool)) new (stage.bossPool) Boss_Tessaly1();
}

// Converts a steady_clock duration to fractional milliseconds.
double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Starts the kit, builds one stage and runs kFrames frames. It returns 1 when the kit or data fail
// to load, and 0 after printing its lines.
int RunOne(bool gl, const std::filesystem::path& runDir) {
  // The library and the image and font loads start with the working folder set to runDir.
  std::filesystem::current_path(runDir);
  KitSetNullRenderer(!gl);
  KitSetPresentPacing(false);
  SetAllowSecondInstance(1);
  if (StartLibrary() != 0 || !g_imageTable.Load() || !CreateFonts()) {
    std::fprintf(stderr, "cannot start the kit with the game data in %s\n", runDir.c_str());
    return 1;
  }
  // The render-target flag is switched back off at once so that later images are made as ordinary
  // graphs.
  SetCreateAsRenderTarget(1);
  OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);

  g_gameStatus.playMode = kPlayPractice;  // no start record is written
  g_gameStatus.Reset(true);
  g_gameStatus.stage = 1;
  g_gameStatus.lives = 9;
  auto stage = std::make_unique<Scene_Stage>();
  // CurrentStage must point at the stage before pools and objects exist, because constructors such
  // as Boss's write through it.
  CurrentStage = stage.get();
  stage->Scene_Base::Initialize(false);
  stage->ResetStageState();
  stage->CreatePools();
  SetCreateAsRenderTarget(1);
  stage->fieldImage = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);
  // Each child process seeds with 1, so both renderers draw the same random sequence.
  SeedRandom(1);

  std::vector<double> update, draw;
  std::vector<int> calls, breaks[kBreakKinds];
  // Summed over all frames after topping up and before Update.
  long live = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    TopUp(*stage, frame);
    for (const PoolSpec& spec : kPoolTable) live += stage->Pool(spec.id)->LiveCount();
    const auto t0 = std::chrono::steady_clock::now();
    // The frame counter is advanced inside the timed Update span.
    ++stage->frameNumber;
    stage->Update();
    const auto t1 = std::chrono::steady_clock::now();
    // Draw time covers drawing into the off-screen target, copying it to the back buffer and
    // presenting.
    SelectRenderTarget(OffscreenTarget);
    ClearRenderTarget(nullptr);
    stage->Draw();
    SelectRenderTarget(kBackBuffer);
    DrawImage(0, 0, OffscreenTarget, 0);
    PresentFrame();
    if (gl) {
      std::vector<std::uint32_t> pixel;
      KitReadPixels(kBackBuffer, 0, 0, 1, 1, &pixel);  // timed to the finished picture
    }
    const auto t2 = std::chrono::steady_clock::now();
    update.push_back(Ms(t1 - t0));
    draw.push_back(Ms(t2 - t1));
    calls.push_back(KitDrawCallsLastFrame());
    const std::array<int, kBreakKinds> broke = KitBatchBreaksLastFrame();
    for (int k = 0; k < kBreakKinds; ++k) breaks[k].push_back(broke[k]);
  }
  // Takes its vector by value, so sorting leaves the per-frame series untouched. With 300 entries
  // it returns sorted element 150.
  auto median = [](auto v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  // Per-frame update plus draw, so the medians and worst cases are taken over whole frames.
  std::vector<double> both(update.size());
  for (std::size_t i = 0; i < both.size(); ++i) both[i] = update[i] + draw[i];
  // The objects/frame figure uses integer division of live by kFrames.
  std::printf("%-14s objects/frame %ld  update median %.3f ms (worst %.3f)  update+draw median %.3f ms (worst %.3f)"
              "  draw calls/frame median %d (max %d)\n",
              gl ? "GL offscreen" : "null renderer", live / kFrames, median(update), worst(update), median(both),
              worst(both), median(calls), *std::max_element(calls.begin(), calls.end()));
  if (gl) {
    // Per frame, the sum of the break counts over every kind.
    std::vector<int> total(calls.size());
    for (const std::vector<int>& b : breaks)
      for (std::size_t i = 0; i < total.size(); ++i) total[i] += b[i];
    std::printf("%-14s batch breaks/frame median %d (max %d): texture %d, blend %d, filter %d, clip %d, points %d\n",
                "", median(total), *std::max_element(total.begin(), total.end()),
                median(breaks[kBreakTexture]), median(breaks[kBreakBlend]), median(breaks[kBreakFilter]),
                median(breaks[kBreakClip]), median(breaks[kBreakPrimitive]));
  }
  // The stage goes first, while CurrentStage is still set, because the Boss destructor checks
  // CurrentStage.
  stage.reset();
  CurrentStage = nullptr;
  ShutdownLibrary();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: bench_stage [RUN_DIR]\n";
  // At most one argument is accepted, and it must not start with '-'; anything else ends with the
  // usage text.
  for (int i = 1; i < argc; ++i)
    if (i > 1 || argv[i][0] == '-') bench::ExitWithUsage(kUsage, bench::Unusable(argv[i]));
  // By default this is the "run" folder beside the folder that holds the executable, found through
  // /proc/self/exe.
  const std::filesystem::path runDir = bench::RunFolder(
      kUsage, argc > 1 ? std::filesystem::path(argv[1])
                       : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "run");
  // Overwrite flag 0 keeps any value the user already set; the offscreen driver is chosen only
  // when DISPLAY is unset.
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("QM_HEADLESS", "1", 0);
  int failures = 0;
  for (bool gl : {false, true}) {
    // Each renderer in a process of its own: the kit starts once per process.
    const pid_t child = fork();
    if (child == 0) {
      const int rc = RunOne(gl, runDir);
      // stdio buffers are flushed by hand because _exit skips the exit-time flush.
      std::fflush(nullptr);
      _exit(rc);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // An abnormal end or a nonzero code counts as a failure for that renderer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
