// config.ini as a player may leave it: a valid file followed by blank lines
// or by "a=b" lines, some of them past the file's size bound. Times the load
// that start-up makes and the save that the options page makes, each on a
// fresh copy of the file in a folder of its own (a file past the bound is
// moved aside by either, so the copy is made anew before every pass).
// Arguments: the padding (0 blank lines, 1 "a=b" lines, 2 "a=b" lines before
// the keys) and its size in KiB.
// Peak memory: run one case alone under /usr/bin/time -v, e.g.
//   bench_config --benchmark_filter='Load/1/32768$'
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
// and the padding after them (or, for kind 2, before them). The file is
// written in pieces, so the benchmark's own memory stays small beside what it
// measures.
class Folder {
 public:
  explicit Folder(const benchmark::State& state)
      : kind_(state.range(0)), bytes_(static_cast<std::size_t>(state.range(1)) << 10) {
    dir_ = fs::temp_directory_path() / ("qm_bench_config_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    Rewrite();
  }
  ~Folder() {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir_);
  }
  // The file as it was, and nothing beside it.
  void Rewrite() const {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    const std::string header = "[config]\r\n";
    const char* keys = kValid + header.size();
    std::ofstream out("config.ini", std::ios::binary);
    out << (kind_ == 2 ? header : std::string(kValid));
    std::string piece;
    const std::size_t pieceBytes = 64 << 10;
    for (std::size_t done = 0; done < bytes_; done += piece.size()) {
      piece.clear();
      while (piece.size() < pieceBytes && done + piece.size() < bytes_) piece += kind_ == 0 ? "\n" : "a=b\n";
      out << piece;
    }
    if (kind_ == 2) out << keys;
  }

 private:
  fs::path dir_;
  std::int64_t kind_;
  std::size_t bytes_;
};

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Load(benchmark::State& state) {
  const Folder folder(state);
  bool taken = false;
  for (auto _ : state) {
    Config config;
    const bool loaded = config.Load();
    benchmark::DoNotOptimize(loaded);
    if (!loaded) state.SkipWithError("the load stopped at a box");
    taken = config.se == 7 && config.button5 == 8192;
    state.PauseTiming();
    folder.Rewrite();
    state.ResumeTiming();
  }
  state.counters["taken"] = taken ? 1 : 0;  // 0: the file was past the bound, the defaults were loaded
  state.counters["peak_MB"] = PeakMb();     // the process's high-water mark so far
}

void Save(benchmark::State& state) {
  const Folder folder(state);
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

void Cases(benchmark::internal::Benchmark* b) {
  b->Args({0, 1024})->Args({0, 8192})->Args({1, 2040})->Args({2, 2040})->Args({1, 32768});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(Load)->Apply(Cases);
BENCHMARK(Save)->Apply(Cases);

int main(int argc, char** argv) {
  // Boxes are answered by their default button: the valid file asks nothing,
  // one past the bound asks about full screen and shows the rewrite notice.
  KitSetMessageBoxResponder([](const std::string&, const std::string&, unsigned int) { return IDOK; });
  // The library's own flags only: asked for, their usage; anything else ends
  // the run as failed, with the usage.
  benchmark::Initialize(&argc, argv, [] {
    benchmark::PrintDefaultHelp();
    std::exit(0);
  });
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    benchmark::PrintDefaultHelp();
    std::exit(2);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
