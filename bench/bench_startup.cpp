// Start-up: launch to the title screen as a new user sees it. Runs the real
// program headless five times, each from a fresh copy of the run folder
// (no configuration yet), until the log says the title came up; reports the
// median time to the title and the peak resident memory. Then, in a child
// process, takes the same start-up steps in the same order with a clock
// around each, to show where the time and the memory go.
//
// Run it from the build folder (it uses the built program and data in
// ../run); headless it sets SDL_VIDEODRIVER=offscreen itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "archive/file_access.h"
#include "frame/config.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "frame/startup.h"
#include "platform/kit.h"
#include "texts.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr double kGiveUpSeconds = 60.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Peak resident set of a live process, in MB (the kernel's high-water mark).
double PeakMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1.0;
}

double NowMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1.0;
}

fs::path FreshRunFolder(const fs::path& run, int n) {
  const fs::path dir = fs::temp_directory_path() / ("qm_bench_startup_" + std::to_string(getpid()) + "_" +
                                                    std::to_string(n));
  fs::remove_all(dir);
  fs::copy(run, dir, fs::copy_options::recursive);
  for (const char* stale : {"config.ini", "Log.txt"}) fs::remove(dir / stale);
  return dir;
}

struct Launch {
  double titleMs = -1.0;   // seen from outside, launch to the log line
  double loggedMs = -1.0;  // the program's own stamp on that line
  double peakMb = -1.0;
};

Launch RunToTitle(const fs::path& dir) {
  Launch result;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl("./quellmoor", "quellmoor", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string title = txt::LogTitleEntered;
  const std::string wanted = title.substr(0, title.size() - 1);  // without the line end
  while (Ms(Clock::now() - start) < kGiveUpSeconds * 1000.0) {
    std::ifstream log(dir / "Log.txt", std::ios::binary);
    std::string line;
    while (std::getline(log, line)) {
      const std::size_t at = line.find(wanted);
      if (at != std::string::npos) {
        result.titleMs = Ms(Clock::now() - start);
        result.loggedMs = std::atof(line.c_str());
        break;
      }
    }
    if (result.titleMs >= 0.0) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return result;  // ended before the title
    usleep(2000);
  }
  result.peakMb = PeakMb(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return result;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1.0 : v[v.size() / 2];
}

// The program's start-up steps, in its order, each timed; memory after each.
bool TimeSteps(const fs::path& dir) {
  fs::current_path(dir);
  setenv("QM_HEADLESS", "1", 1);
  auto last = Clock::now();
  auto step = [&last](const char* name, bool ok) {
    const auto now = Clock::now();
    std::printf("  %-26s %8.1f ms   peak %6.1f MB  now %6.1f%s\n", name, Ms(now - last), PeakMb(getpid()), NowMb(getpid()),
                ok ? "" : "   FAILED");
    last = Clock::now();
  };
  const auto begin = Clock::now();
  bool ok = g_scoreData.Load();
  if (!ok) {
    g_scoreData.Reset();
    ok = g_scoreData.Save();
  }
  if (!g_config.Load()) {  // a quit ended one of its boxes: the program ends there
    step("score, config, spell files", false);
    return false;
  }
  g_spellData.LoadNames();
  g_spellData.LoadResults();
  step("score, config, spell files", ok);
  ok = g_config.ApplyScreenMode();
  InstallArchiveFileAccess();
  ok = ok && StartLibrary() == 0;
  step("window and library", ok);
  const int caution = LoadImageFile("dat\\caution.png", 0);
  if (!std::getenv("QM_BENCH_NO_READ_AHEAD")) {
    ImageTable::ReadAhead();
    ReadSoundsAhead();
  }
  FadeInCautionPicture(caution);
  step("caution picture and fade", caution != -1);
  step("image sheets", g_imageTable.Load());
  step("sounds", LoadSounds());
  step("models", LoadModels());
  step("fonts", CreateFonts());
  std::printf("  %-26s %8.1f ms\n", "total", Ms(Clock::now() - begin));
  ShutdownLibrary();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) bench::ExitWithUsage("usage: bench_startup (no arguments)\n", bench::Unusable(argv[1]));
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("QM_HEADLESS", "1", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path run = fs::absolute("../run");
  if (!fs::exists(run / "quellmoor")) {
    std::fprintf(stderr, "bench_startup: run it from the build folder (needs ../run/quellmoor)\n");
    return 1;
  }

  std::vector<double> title, logged, peak;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path dir = FreshRunFolder(run, i);
    const Launch l = RunToTitle(dir);
    fs::remove_all(dir);
    if (l.titleMs < 0.0) {
      std::fprintf(stderr, "bench_startup: run %d never reached the title\n", i + 1);
      return 1;
    }
    std::printf("run %d: title after %.0f ms (logged %.0f ms), peak resident %.1f MB\n", i + 1, l.titleMs,
                l.loggedMs, l.peakMb);
    title.push_back(l.titleMs);
    logged.push_back(l.loggedMs);
    peak.push_back(l.peakMb);
  }
  std::printf("median of %d: title after %.0f ms (logged %.0f ms), peak resident %.1f MB (max %.1f MB)\n", kRuns,
              Median(title), Median(logged), Median(peak), *std::max_element(peak.begin(), peak.end()));

  std::printf("start-up steps (in one process):\n");
  std::fflush(stdout);
  const fs::path dir = FreshRunFolder(run, kRuns);
  const pid_t child = fork();
  if (child == 0) {
    const bool ran = TimeSteps(dir);
    std::fflush(stdout);
    _exit(ran ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(dir);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
