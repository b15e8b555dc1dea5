// What the benchmarks report beside wall time on a shared machine: the
// process's CPU time (every thread, the software rasterizer's included) and
// the load average.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The 1, 5 and 15 minute load averages, as uptime shows them.
inline std::string LoadAverage() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

}  // namespace bench
