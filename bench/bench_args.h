// The benchmarks' command lines: an argument a benchmark can't use ends the
// run with its usage, before anything is copied or started.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

// Says what is wrong and how the benchmark is run, and ends it as failed;
// without a `why` (the usage was asked for) it only shows the usage.
[[noreturn]] inline void ExitWithUsage(const char* usage, const std::string& why = {}) {
  if (why.empty()) {
    std::fputs(usage, stdout);
    std::exit(0);
  }
  std::fprintf(stderr, "%s\n", why.c_str());
  std::fputs(usage, stderr);
  std::exit(2);
}

// Why `arg` is refused; a request for the usage needs no reason.
inline std::string Unusable(const std::string& arg) {
  return arg == "--help" || arg == "-h" ? std::string() : "can't use the argument " + arg;
}

// The whole number `text` of `option`, from `low` to `high`.
inline long long WholeNumber(const char* usage, const std::string& option, const std::string& text, long long low,
                             long long high) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high)
    ExitWithUsage(usage, option + " takes a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not \"" + text + "\"");
  return value;
}

// `folder` made absolute, when it holds built game data.
inline std::filesystem::path RunFolder(const char* usage, const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder / "dat", error))
    ExitWithUsage(usage, folder.string() + " holds no built game data (no dat folder)");
  return std::filesystem::absolute(folder, error);
}

}  // namespace bench
