// config.ini as a player may leave it: a valid file followed by 1 or 8 MiB of
// blank lines. Times the load that start-up makes and the save that the
// options page makes, each on a fresh copy of the file in a folder of its own.
// Peak memory: run one case alone under /usr/bin/time -v, e.g.
//   bench_config --benchmark_filter='Load/8$'
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/config.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace fs = std::filesystem;

namespace {

const char kValid[] =
    "[config]\r\nSE=7\r\nBGM=3\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=true\r\nshotWithSlow=false\r\n"
    "exShotBtn=1\r\nbutton1=Z\r\nbutton2=L\r\nbutton3=C\r\nbutton4=X\r\nbutton5=M\r\n";

// A folder of this run, made current, with config.ini holding the valid keys
// and `mib` MiB of blank lines after them.
class Folder {
 public:
  explicit Folder(int mib) {
    dir_ = fs::temp_directory_path() / ("qm_bench_config_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    text_ = kValid + std::string(static_cast<std::size_t>(mib) << 20, '\n');
    Rewrite();
  }
  ~Folder() {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir_);
  }
  void Rewrite() const { std::ofstream("config.ini", std::ios::binary) << text_; }

 private:
  fs::path dir_;
  std::string text_;
};

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Load(benchmark::State& state) {
  const Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Config config;
    const bool loaded = config.Load();
    benchmark::DoNotOptimize(loaded);
    if (!loaded || config.se != 7 || config.button5 != 8192) state.SkipWithError("the file loaded otherwise");
  }
  state.counters["peak_MB"] = PeakMb();  // the process's high-water mark so far
}

void Save(benchmark::State& state) {
  const Folder folder(static_cast<int>(state.range(0)));
  Config config;
  config.se = 9;
  config.screenType = 2;
  for (auto _ : state) {
    if (!config.Save()) state.SkipWithError("the save failed");
    state.PauseTiming();
    folder.Rewrite();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = PeakMb();
}

}  // namespace

BENCHMARK(Load)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Save)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Boxes are answered by their default button; the valid file asks nothing.
  KitSetMessageBoxResponder([](const std::string&, const std::string&, unsigned int) { return IDOK; });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
