// Time, random numbers, the log file, text conversion, local time, the
// second-instance lock and the allocator's policy.
#include <fcntl.h>
#include <malloc.h>
#include <iconv.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"
#include "platform/paths.h"
#include "texts.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Taken at static initialisation, so the log's stamps count from start-up.
const SteadyClock::time_point g_startTime = SteadyClock::now();

// Set before main, once for the process. The software rasterizer takes and
// frees blocks of up to a few megabytes in every frame: below 16 MB they come
// from the heap, and up to 16 MB freed stays there, so they are reused rather
// than mapped afresh and faulted in. Both limits are given: setting either
// stops glibc adjusting both as it goes.
const bool g_allocatorPolicy = [] {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
  return true;
}();

// ---------------------------------------------------------------------------
// MT19937 with the 1998 reference seeding (sgenrand), not the later
// init_genrand that std::mt19937 uses: replays depend on the exact sequence.
// ---------------------------------------------------------------------------
class Mt19937Ref {
 public:
  static constexpr int kN = 624;
  static constexpr int kM = 397;

  void Seed(std::uint32_t seed) {
    for (int i = 0; i < kN; ++i) {
      mt_[i] = seed & 0xffff0000u;
      seed = 69069u * seed + 1u;
      mt_[i] |= (seed & 0xffff0000u) >> 16;
      seed = 69069u * seed + 1u;
    }
    index_ = kN;
    draws_ = 0;
  }

  std::uint32_t Next() {
    if (index_ >= kN) {
      if (index_ == kN + 1) Seed(4357u);  // used before any seed
      Twist();
    }
    ++draws_;
    std::uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  void Twist() {
    constexpr std::uint32_t kUpper = 0x80000000u;
    constexpr std::uint32_t kLower = 0x7fffffffu;
    constexpr std::uint32_t kMatrixA = 0x9908b0dfu;
    int k = 0;
    for (; k < kN - kM; ++k) {
      const std::uint32_t y = (mt_[k] & kUpper) | (mt_[k + 1] & kLower);
      mt_[k] = mt_[k + kM] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    for (; k < kN - 1; ++k) {
      const std::uint32_t y = (mt_[k] & kUpper) | (mt_[k + 1] & kLower);
      mt_[k] = mt_[k + (kM - kN)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    const std::uint32_t y = (mt_[kN - 1] & kUpper) | (mt_[0] & kLower);
    mt_[kN - 1] = mt_[kM - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    index_ = 0;
  }

 public:
  std::uint64_t Draws() const { return draws_; }

 private:
  std::uint32_t mt_[kN] = {};
  int index_ = kN + 1;  // kN + 1: never seeded
  std::uint64_t draws_ = 0;
};

Mt19937Ref g_random;

// ---------------------------------------------------------------------------
// Log
// ---------------------------------------------------------------------------
std::mutex g_logMutex;
bool g_logStarted = false;     // Log.txt is truncated by the first write of a run
bool g_logAtLineStart = true;  // the next byte begins a line and gets a stamp
// A descriptor the log keeps spare from the start and gives up when the run
// has no other left, so that the log can still say why a file failed then.
int g_logSpare = open("/dev/null", O_RDONLY | O_CLOEXEC);

// ---------------------------------------------------------------------------
// iconv
// ---------------------------------------------------------------------------
std::string Convert(const char* from, const char* to, const char* bytes, std::size_t length,
                    const char* replacement) {
  std::string out;
  if (bytes == nullptr || length == 0) return out;
  const bool fromUtf8 = std::strcmp(from, "UTF-8") == 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes, length);
  std::vector<char> buffer(length * 4 + 16);
  char* in = const_cast<char*>(bytes);
  std::size_t inLeft = length;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A byte that starts no valid sequence, or a character the target code
    // page lacks: one replacement for it, then go on.
    out += replacement;
    std::size_t skip = 1;
    if (fromUtf8 && errno == EILSEQ) {
      const unsigned char lead = static_cast<unsigned char>(*in);
      if (lead >= 0xF0 && lead <= 0xF7) skip = 4;
      else if (lead >= 0xE0) skip = 3;
      else if (lead >= 0xC0) skip = 2;
      if (skip > inLeft) skip = inLeft;
      for (std::size_t i = 1; i < skip; ++i) {
        if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) skip = i;
      }
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// ---------------------------------------------------------------------------
// Second-instance lock
// ---------------------------------------------------------------------------
// The lock is on the game folder itself: it needs no file, so it works on a
// folder that can't be written, and nothing is made through a link left there.
int g_lockFd = -1;
pid_t g_lockOwner = 0;
std::string g_lockPath;
// The process that found the lock unusable and went on without it.
pid_t g_lockSkippedBy = 0;

// The relative name when the folder can't be named.
std::string LockPath() {
  const std::string folder = CurrentFolder();
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------
int GetMilliseconds(int) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      SteadyClock::now().time_since_epoch());
  return static_cast<int>(static_cast<std::uint64_t>(ms.count()) & 0x7fffffffu);
}

int WaitMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return 0;
  const auto end = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
  // Sleep while more than a millisecond remains (the sleep may overshoot a
  // little), then spin for the rest so the wait ends on time.
  for (;;) {
    PumpWindowMessages();
    const auto now = SteadyClock::now();
    if (now >= end) return 0;
    if (end - now <= std::chrono::milliseconds(1)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (SteadyClock::now() < end) {
  }
  return 0;
}

void Sleep(unsigned int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
// A date every later run of a test or a recording repeats; unset, the clock's.
std::optional<SYSTEMTIME> g_fixedLocalTime;
}  // namespace

void KitSetLocalTime(std::optional<SYSTEMTIME> time) { g_fixedLocalTime = time; }

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  if (g_fixedLocalTime) {
    *time = *g_fixedLocalTime;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  time->wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  time->wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  time->wDay = static_cast<std::uint16_t>(local.tm_mday);
  time->wHour = static_cast<std::uint16_t>(local.tm_hour);
  time->wMinute = static_cast<std::uint16_t>(local.tm_min);
  time->wSecond = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

std::uint32_t kit::MillisecondsSinceStart() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - g_startTime)
          .count());
}

// ---------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------
int SeedRandom(std::uint32_t seed) {
  g_random.Seed(seed);
  return 0;
}

std::uint32_t RandomNext32() { return g_random.Next(); }

std::uint64_t KitRandomDraws() { return g_random.Draws(); }

int RandomUpTo(int max) {
  const std::int64_t r = g_random.Next();
  // floor(r·(max + 1) / 2^32); the shift floors for negative products too.
  return static_cast<int>((r * (static_cast<std::int64_t>(max) + 1)) >> 32);
}

// ---------------------------------------------------------------------------
// Log
// ---------------------------------------------------------------------------
std::FILE* OpenFreshLog(const std::string& gamePath, const char* mode, std::string* note) {
  const std::string hostPath = HostPath(gamePath);
  std::FILE* file = OpenRegularFile(hostPath, mode, {.noLinks = true});
  if (file != nullptr || (errno != ELOOP && errno != EMLINK)) return file;
  const std::string backup = MoveToFreeBackup(gamePath);
  if (backup.empty()) return nullptr;
  *note = gamePath + txt::LogLinkKeptWhole + backup + ".\n";
  return OpenRegularFile(hostPath, mode, {.noLinks = true});
}

int WriteLogText(const char* text) {
  if (text == nullptr) return -1;
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::string note;
  const char* mode = g_logStarted ? "ab" : "wb";
  std::FILE* file = OpenFreshLog("Log.txt", mode, &note);
  if (file == nullptr && errno == EMFILE && g_logSpare >= 0) {
    close(g_logSpare);
    g_logSpare = -1;
    file = OpenFreshLog("Log.txt", mode, &note);
  }
  // Taken again once the log's own descriptor is given back.
  auto keepSpare = [] {
    if (g_logSpare < 0) g_logSpare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  };
  if (file == nullptr) {
    keepSpare();
    return -1;
  }
  g_logStarted = true;
  const std::uint32_t stamp = kit::MillisecondsSinceStart();
  const std::string lines = note + text;
  for (const char* p = lines.c_str(); *p != '\0';) {
    if (g_logAtLineStart) {
      std::fprintf(file, "%u: ", stamp);
      g_logAtLineStart = false;
    }
    const char* newline = std::strchr(p, '\n');
    const std::size_t length = newline ? static_cast<std::size_t>(newline - p) + 1 : std::strlen(p);
    std::fwrite(p, 1, length, file);
    if (newline) g_logAtLineStart = true;
    p += length;
  }
  std::fclose(file);
  keepSpare();
  return 0;
}

// ---------------------------------------------------------------------------
// Text conversion (kit::Headless lives with the window code)
// ---------------------------------------------------------------------------
std::string kit::Cp932ToUtf8(const char* bytes, std::size_t length) {
  return Convert("CP932", "UTF-8", bytes, length, "\xEF\xBF\xBD");
}

std::string kit::Utf8ToCp932(const std::string& utf8) {
  return Convert("UTF-8", "CP932", utf8.data(), utf8.size(), "?");
}

// ---------------------------------------------------------------------------
// Second-instance lock
// ---------------------------------------------------------------------------
std::string KitInstanceLockPath() {
  if (kit::HoldsInstanceLock()) return g_lockPath;
  return LockPath();
}

bool kit::AcquireInstanceLock() {
  // A forked child inherits the descriptor but is a copy of its own.
  if (HoldsInstanceLock() || g_lockSkippedBy == getpid()) return true;
  const std::string path = LockPath();
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that can't be locked says nothing about other copies: the check
  // is skipped. Not knowing whether another copy saves here, the run removes
  // no leftovers.
  const auto skipCheck = [&path](int error) {
    const std::string line = "The game folder " + path + " can't be locked (" + std::strerror(error) +
                             "); not checking for another copy, and keeping what earlier saves left.\n";
    WriteLogText(line.c_str());
    g_lockSkippedBy = getpid();
    return true;
  };
  if (fd < 0) return skipCheck(errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? false : skipCheck(error);
  }
  g_lockFd = fd;
  g_lockOwner = getpid();
  g_lockPath = path;
  return true;
}

void LockGameFolder() { (void)kit::AcquireInstanceLock(); }

bool kit::HoldsInstanceLock() { return g_lockFd >= 0 && g_lockOwner == getpid(); }

void kit::ReleaseInstanceLock() {
  g_lockSkippedBy = 0;
  if (g_lockFd < 0) return;
  // Closing (not LOCK_UN) so that a child holding an inherited descriptor
  // never drops its parent's lock.
  if (g_lockOwner == getpid()) close(g_lockFd);
  g_lockFd = -1;
  g_lockOwner = 0;
  g_lockPath.clear();
}

// ---------------------------------------------------------------------------
// Call recording for tests
// ---------------------------------------------------------------------------
namespace {
KitCallRecorder& CallRecorder() {
  static KitCallRecorder recorder;
  return recorder;
}
}  // namespace

bool kit::g_recordingCalls = false;

void KitSetCallRecorder(KitCallRecorder recorder) {
  CallRecorder() = std::move(recorder);
  kit::g_recordingCalls = static_cast<bool>(CallRecorder());
}

void kit::RecordCall(const char* name, int handle, std::initializer_list<int> ints,
                     std::initializer_list<double> reals, const char* text) {
  const KitCallRecorder& recorder = CallRecorder();
  if (!recorder) return;
  KitCall call;
  call.name = name;
  call.handle = handle;
  for (int v : ints) {
    if (call.intCount < static_cast<int>(call.ints.size())) call.ints[call.intCount++] = v;
  }
  for (double v : reals) {
    if (call.realCount < static_cast<int>(call.reals.size())) call.reals[call.realCount++] = v;
  }
  if (text) call.text = text;
  recorder(call);
}
