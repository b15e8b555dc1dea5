// Frame cost of real play: a story played by the soak bot (or a replay file
// given), played back stage by stage on the null renderer and on the GL path
// into an off-screen window, every frame timed: Update, then the drawing to a
// finished picture, with the GL draw calls, the quads and the area they
// cover. Reported per stage and per section of play (the stage 1 road and the
// heaviest boss attacks): median, p95 and max, the process CPU time beside the
// wall time, the load average at the start, the peak resident memory while
// the stage played (counted afresh from what was resident as it started), and
// each stage's final score, which both playbacks must reach.
//
//   bench_play [--replay FILE] [--level D] [--character C] [--seed S] [--runs N]
//              [--gl-every N] [--stage K] [--picture-hash] [--window WxH] [RUN_DIR]
//
// --window sets the window's size (800x600 unless given, as a new
// configuration has it; 640x480 is also what full screen draws at).
// --stage K plays back stage K alone. --picture-hash reads back every
// picture GL draws and reports a hash of them all per stage, so that a change
// to the drawing can be shown to leave every picture as it was (its times
// then include the read-back).
//
// --gl-every N draws only every Nth frame on GL (the others are played
// without drawing, as a skipped frame is): play does not depend on drawing,
// so the sample costs what those frames cost, in a tenth of the time at 10.
//
// Without --replay it records a story first (level 3, character 0, stage k
// seeded S + k, S = 5300 unless given: the story soak's seed for that level,
// with which the bot clears all three stages). It works in a temporary copy of RUN_DIR's data (default: ../run from
// the executable); headless it sets SDL_VIDEODRIVER=offscreen itself.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/bench_clock.h"
#include "common/bot_input.h"
#include "enemies/bosses/boss.h"
#include "frame/config.h"
#include "frame/pad_input.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"
#include "menus/replay_file.h"
#include "menus/scene_replay.h"

namespace fs = std::filesystem;

namespace {

// Longer than any stage, however the bot fares.
constexpr int kStageFrameCap = 70000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

int g_windowWidth = Config{}.windowWidth, g_windowHeight = Config{}.windowHeight;

bool StartKit(bool gl) {
  KitSetNullRenderer(!gl);
  KitSetPresentPacing(false);
  SetAllowSecondInstance(1);
  g_config = Config{};
  g_config.windowWidth = g_windowWidth;
  g_config.windowHeight = g_windowHeight;
  g_padInput = PadInput{};
  g_scoreData.Reset();
  g_spellData.Reset();
  if (StartLibrary() != 0 || !soak::LoadPlayResources()) {
    std::fprintf(stderr, "cannot start the kit with the game data in %s\n", fs::current_path().c_str());
    return false;
  }
  return true;
}

// The clock's seed the stage wrote into its start record, replaced by the
// one the run used.
void PatchStartSeed(int stage, std::uint32_t seed) {
  const fs::path path = fs::path("dat") / ("stage" + std::to_string(stage) + "_ini");
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(40);
  for (int i = 0; i < 4; ++i) file.put(static_cast<char>((seed >> (8 * i)) & 0xFF));
}

// A story from stage 1 played by the bot, each stage with the largest stock
// a stage may start with, saved as the replay in slot 1.
int Record(int level, int character, std::uint32_t seed) {
  if (!StartKit(false)) return 1;
  soak::StartGame(kPlayStory, level, character, 1);
  int next = kSceneStage;
  for (int stage = 1; stage <= 3 && next == kSceneStage; ++stage) {
    g_gameStatus.lives = 9;
    g_gameStatus.bombs = 8;
    auto scene = std::make_unique<Scene_Stage>();
    CurrentStage = scene.get();
    if (!scene->Initialize(false)) return 1;
    g_gameStatus.seed = seed + static_cast<std::uint32_t>(stage);
    SeedRandom(g_gameStatus.seed);
    next = 0;
    int frame = 0;
    for (; frame < kStageFrameCap && next == 0; ++frame) {
      KitInjectPadState(soak::BotInput(*scene, frame));
      next = scene->Step();
    }
    scene->Finalize();
    scene.reset();
    CurrentStage = nullptr;
    PatchStartSeed(stage, seed + static_cast<std::uint32_t>(stage));
    std::printf("recorded stage %d: %d frames, score %d:%08d, %s\n", stage, frame, g_gameStatus.scoreHigh,
                g_gameStatus.scoreLow, next == kSceneStage || next == kSceneEnding ? "cleared" : "not cleared");
  }
  auto replay = std::make_unique<Scene_Replay>();
  if (!replay->Initialize(false)) return 1;
  replay->record.name[0] = 1;  // "A"
  if (!replay->SaveReplay(0)) {
    std::fprintf(stderr, "the replay could not be saved\n");
    return 1;
  }
  replay->Finalize();
  soak::UnloadPlayResources();
  ShutdownLibrary();
  return 0;
}

// One played-back frame.
struct FrameCost {
  double update = 0, draw = 0;  // wall seconds
  double cpu = 0;               // process CPU seconds, both together
  int calls = 0;
  std::uint64_t quads = 0;
  double area = 0;  // pixels
};

// Sections of play by who is on the field.
std::vector<std::string> Sections(const Scene_Stage& scene, int stage) {
  std::vector<std::string> out;
  if (stage == 1 && !scene.bossPresent && !scene.tally && scene.state == StageState::Play) out.push_back("road");
  for (Boss* boss : LiveTasks<Boss>(scene.bossPool)) {
    const bool card = boss->attackRunning && boss->spellId != kNoCard;
    if (boss->kind == kBossTessaly2) out.push_back("Tessaly 2nd fight");
    if ((boss->kind == kBossPirella || boss->kind == kBossQuilla) && boss->phase == 5) out.push_back("sister phase 5");
    if ((boss->kind == kBossZarovek1 || boss->kind == kBossZarovek2) && card && boss->spellId == 8)
      out.push_back("Zarovek card 8");
    if (boss->kind == kBossVessa1 && card)
      for (int n : {11, 13, 14, 16})
        if (boss->spellId == n) out.push_back("last boss card " + std::to_string(n));
  }
  return out;
}

// Starts the kernel's high-water mark of resident memory afresh at what is
// resident now.
void ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A field of /proc/self/status in kB ("VmHWM:", the peak since the last
// reset, or "VmRSS:", resident now), in MB.
double ResidentMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
  return -1.0;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void Report(const char* renderer, const std::string& name, const std::vector<FrameCost>& frames) {
  if (frames.empty()) return;
  std::vector<double> update, draw, both, cpu, calls, quads, area;
  double wall = 0, cpuSum = 0;
  for (const FrameCost& f : frames) {
    update.push_back(f.update * 1e3);
    draw.push_back(f.draw * 1e3);
    both.push_back((f.update + f.draw) * 1e3);
    cpu.push_back(f.cpu * 1e3);
    calls.push_back(f.calls);
    quads.push_back(static_cast<double>(f.quads));
    area.push_back(f.area / (kScreenWidth * kScreenHeight));
    wall += f.update + f.draw;
    cpuSum += f.cpu;
  }
  const double n = static_cast<double>(frames.size());
  std::printf("%-6s %-20s %6zu | upd %6.3f %6.3f %6.3f | draw %6.3f %6.3f %6.3f | frame %6.3f %6.3f %7.3f"
              " | cpu %6.3f %6.3f | calls %4.0f %4.0f | quads %5.0f | screens %5.2f | %7.0fx real, cpu/wall %.2f\n",
              renderer, name.c_str(), frames.size(), Percentile(update, 0.5), Percentile(update, 0.95),
              Percentile(update, 1.0), Percentile(draw, 0.5), Percentile(draw, 0.95), Percentile(draw, 1.0),
              Percentile(both, 0.5), Percentile(both, 0.95), Percentile(both, 1.0), Percentile(cpu, 0.5),
              Percentile(cpu, 0.95), Percentile(calls, 0.5), Percentile(calls, 1.0), Percentile(quads, 0.5),
              Percentile(area, 0.5), n / 60.0 / wall, cpuSum / wall);
}

int g_glEvery = 1;
int g_onlyStage = 0;  // 0: every stage
bool g_pictureHash = false;

// Plays every stage of the replay in slot 1 back, timing each frame.
int PlayBack(bool gl) {
  const char* renderer = gl ? "GL" : "null";
  const std::string load = bench::LoadAverage();
  if (!StartKit(gl)) return 1;
  ReplayInfo info;
  {
    std::FILE* file = std::fopen("rpy/velmor_replay01.rpy", "rb");
    const bool valid = file && ReadReplayHeader(file, &info);
    if (file) std::fclose(file);
    if (!valid) {
      std::fprintf(stderr, "no valid replay in slot 1\n");
      return 1;
    }
  }
  std::printf("%s renderer, load average at start %s\n", renderer, load.c_str());
  int first = info.mode == kPlayPractice ? info.stage : 1;
  int last = info.mode == kPlayPractice ? info.stage : 3;
  if (g_onlyStage != 0) first = last = g_onlyStage;
  std::map<std::string, std::vector<FrameCost>> sections;
  std::vector<std::string> order;
  for (int stage = first; stage <= last; ++stage) {
    if (info.mode != kPlayPractice && info.scoreLow[stage - 1] == 0 && info.scoreHigh[stage - 1] == 0 && stage > 1)
      break;  // the story ended before this stage
    g_gameStatus.playMode = kPlayReplay;
    g_gameStatus.replaySlot = 1;
    g_gameStatus.stage = static_cast<std::uint16_t>(stage);
    auto scene = std::make_unique<Scene_Stage>();
    CurrentStage = scene.get();
    if (!scene->Initialize(false)) return 1;
    KitInjectPadState(0);
    ResetPeakResident();
    const double residentAtStart = ResidentMb("VmRSS:");
    std::vector<FrameCost> frames;
    const double cpuStart = bench::ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    int next = 0;
    std::uint64_t hash = 14695981039346656037ull;
    int hashed = 0;
    for (int frame = 0; frame < kStageFrameCap && next == 0; ++frame) {
      FrameCost cost;
      const double c0 = bench::ProcessCpuSeconds();
      const std::uint64_t q0 = KitQuadsDrawn();
      const double a0 = KitQuadArea();
      const auto t0 = std::chrono::steady_clock::now();
      next = scene->UpdateFrame();
      const auto t1 = std::chrono::steady_clock::now();
      const bool sampled = !gl || frame % g_glEvery == 0;
      if (scene->draw && sampled) scene->DrawFrame();
      if (gl && g_pictureHash && scene->draw && sampled) {
        std::vector<std::uint32_t> pixels;
        KitReadPixels(kBackBuffer, 0, 0, kScreenWidth, kScreenHeight, &pixels);
        for (std::uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
        ++hashed;
      } else if (gl) {
        std::vector<std::uint32_t> pixel;
        KitReadPixels(kBackBuffer, 0, 0, 1, 1, &pixel);  // waits for the finished picture
      }
      const auto t2 = std::chrono::steady_clock::now();
      cost.update = Seconds(t1 - t0);
      cost.draw = Seconds(t2 - t1);
      cost.cpu = bench::ProcessCpuSeconds() - c0;
      cost.calls = gl ? KitDrawCallsLastFrame() : 0;
      cost.quads = KitQuadsDrawn() - q0;
      cost.area = KitQuadArea() - a0;
      if (!sampled) continue;
      frames.push_back(cost);
      for (const std::string& s : Sections(*scene, stage)) {
        if (!sections.count(s)) order.push_back(s);
        sections[s].push_back(cost);
      }
    }
    const double wall = Seconds(std::chrono::steady_clock::now() - wallStart);
    const double cpu = bench::ProcessCpuSeconds() - cpuStart;
    const double peak = ResidentMb("VmHWM:");
    scene->Finalize();
    scene.reset();
    CurrentStage = nullptr;
    Report(renderer, "stage " + std::to_string(stage), frames);
    std::printf("%-6s stage %d: %zu frames timed, all in %.2f s wall, %.2f s CPU, peak resident %.1f MB (%.1f MB at"
                " its start); final score %d:%08d\n",
                renderer, stage, frames.size(), wall, cpu, peak, residentAtStart, g_gameStatus.scoreHigh,
                g_gameStatus.scoreLow);
    if (hashed > 0) std::printf("%-6s stage %d: %d pictures, hash %016llx\n", renderer, stage, hashed,
                                static_cast<unsigned long long>(hash));
  }
  for (const std::string& s : order) Report(renderer, s, sections[s]);
  soak::UnloadPlayResources();
  ShutdownLibrary();
  return 0;
}

// Runs `body` in a process of its own (the kit starts once per process).
int InChild(int (*body)(bool), bool arg) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int rc = body(arg);
    std::fflush(nullptr);
    _exit(rc);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int g_level = 3, g_character = 0;
std::uint32_t g_seed = 5300;
int RecordBody(bool) { return Record(g_level, g_character, g_seed); }

constexpr const char* kUsage =
    "usage: bench_play [--replay FILE] [--level D] [--character C] [--seed S] [--runs N]\n"
    "                  [--gl-every N] [--stage K] [--picture-hash] [--window WxH] [RUN_DIR]\n";

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("QM_HEADLESS", "1", 0);
  fs::path runDir = fs::canonical("/proc/self/exe").parent_path().parent_path() / "run";
  bool runDirGiven = false;
  std::string replayFile;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--replay" || arg == "--level" || arg == "--character" || arg == "--seed" ||
                            arg == "--gl-every" || arg == "--stage" || arg == "--window" || arg == "--runs";
    if (takesValue && i + 1 == argc) bench::ExitWithUsage(kUsage, arg + " needs a value");
    const std::string value = takesValue ? argv[++i] : std::string();
    const auto number = [&arg, &value](long long low, long long high) {
      return bench::WholeNumber(kUsage, arg, value, low, high);
    };
    if (arg == "--replay") {
      std::error_code error;
      if (!fs::is_regular_file(value, error)) bench::ExitWithUsage(kUsage, "no replay file " + value);
      replayFile = fs::absolute(value, error);
    } else if (arg == "--level") {
      g_level = static_cast<int>(number(0, ScoreData::kDifficulties - 1));
    } else if (arg == "--character") {
      g_character = static_cast<int>(number(0, ScoreData::kCharacters - 1));
    } else if (arg == "--seed") {
      g_seed = static_cast<std::uint32_t>(number(0, UINT32_MAX));
    } else if (arg == "--gl-every") {
      g_glEvery = static_cast<int>(number(1, INT_MAX));
    } else if (arg == "--stage") {
      g_onlyStage = static_cast<int>(number(1, 3));
    } else if (arg == "--runs") {
      runs = static_cast<int>(number(1, INT_MAX));
    } else if (arg == "--window") {
      char rest = '\0';
      if (std::sscanf(value.c_str(), "%dx%d%c", &g_windowWidth, &g_windowHeight, &rest) != 2 ||
          g_windowWidth <= 0 || g_windowHeight <= 0)
        bench::ExitWithUsage(kUsage, "--window takes a size such as 800x600, not \"" + value + "\"");
    } else if (arg == "--picture-hash") {
      g_pictureHash = true;
    } else if (arg.starts_with("-") || runDirGiven) {
      bench::ExitWithUsage(kUsage, bench::Unusable(arg));
    } else {
      runDir = arg;
      runDirGiven = true;
    }
  }
  runDir = bench::RunFolder(kUsage, runDir);
  std::error_code error;
  const fs::path work = fs::temp_directory_path() / ("bench_play." + std::to_string(getpid()));
  fs::create_directories(work / "rpy");
  for (const char* sub : {"dat", "model", "audio"})
    if (fs::exists(runDir / sub)) fs::copy(runDir / sub, work / sub, fs::copy_options::recursive);
  fs::current_path(work);
  int failures = 0;
  if (!replayFile.empty()) {
    fs::copy_file(replayFile, work / "rpy" / "velmor_replay01.rpy");
  } else {
    failures += InChild(RecordBody, false) != 0;
  }
  for (int run = 0; run < runs && failures == 0; ++run)
    for (bool gl : {false, true}) failures += InChild(PlayBack, gl) != 0;
  fs::current_path(runDir);
  fs::remove_all(work, error);
  return failures == 0 ? 0 : 1;
}
