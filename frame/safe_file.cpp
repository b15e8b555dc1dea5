#include "frame/safe_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "texts.h"

namespace {

// Files never replaced in this run: damaged ones that could not be moved
// aside, and ones start-up could not read now. Held by where they are, not
// by the game's name for them: a name stands for another file once the
// working folder changes.
std::vector<std::string>& KeptInPlace() {
  static std::vector<std::string> paths;
  return paths;
}

std::string WhereItIs(const std::string& gamePath) { return AbsoluteHostPath(HostPath(gamePath)); }

// How long a save goes on looking again at what other copies of the game,
// started together, save at its name, and how long it waits between looks.
constexpr std::chrono::milliseconds kOtherCopiesWait{1000};
constexpr std::chrono::milliseconds kLookAgainPause{2};

// The save of SaveAfterLooking under way on this thread.
struct SaveUnderWay {
  std::string gamePath;
  bool setAside = false;  // a file at its name was moved aside
  bool gaveUp = false;    // and another one stood there after it
};
SaveUnderWay*& SaveOnThisThread() {
  thread_local SaveUnderWay* save = nullptr;
  return save;
}

// What stands at the name is no longer what the save's look saw, and is what
// another save leaves there: a plain file, or nothing. A folder, a pipe or
// links that go round stay what they are however often it is looked at.
bool AnotherSaveStandsThere(const std::string& gamePath, const SeenFile& seen) {
  const std::string hostPath = HostPath(gamePath);
  if (seen.StandsAt(hostPath)) return false;
  struct stat info{};
  return stat(hostPath.c_str(), &info) == 0 ? S_ISREG(info.st_mode) : errno == ENOENT;
}

}  // namespace

bool IsKeptInPlace(const std::string& gamePath) {
  const std::vector<std::string>& kept = KeptInPlace();
  return std::find(kept.begin(), kept.end(), WhereItIs(gamePath)) != kept.end();
}

bool FirstToldKeptInPlace(const std::string& gamePath) {
  static std::vector<std::string> told;
  if (!IsKeptInPlace(gamePath)) return false;
  const std::string where = WhereItIs(gamePath);
  if (std::find(told.begin(), told.end(), where) != told.end()) return false;
  told.push_back(where);
  return true;
}

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size, const SeenFile* seen,
                        std::string* refusal) {
  if (IsKeptInPlace(gamePath)) return false;
  return ReplaceHostFile(HostPath(gamePath), data, size, seen, refusal);
}

bool MoveDamagedFileAside(const std::string& gamePath) {
  if (IsKeptInPlace(gamePath)) return false;
  SaveUnderWay* save = SaveOnThisThread();
  if (save != nullptr && save->gamePath != gamePath) save = nullptr;
  if (save != nullptr && save->setAside) {
    // Something keeps putting files there: one kept whole is enough.
    save->gaveUp = true;
    WriteLogText(
        (gamePath + txt::LogNotSavedBecause + "another file took its place again; it is left as it is.\n").c_str());
    return false;
  }
  const std::string backup = MoveToFreeBackup(gamePath);
  if (!backup.empty()) {
    if (save != nullptr) save->setAside = true;
    WriteLogText((gamePath + " is kept whole as " + backup + ".\n").c_str());
    return true;
  }
  const std::string why = std::strerror(errno);
  KeptInPlace().push_back(WhereItIs(gamePath));
  WriteLogText((gamePath + " can't be moved aside (" + why + "); it is left as it is and not replaced. Move " +
                WhereItIs(gamePath) + " away by hand to start with a fresh one.\n")
                   .c_str());
  return false;
}

std::FILE* OpenToRead(const std::string& gamePath, ReadFailure* failure) {
  *failure = ReadFailure();
  std::FILE* file = OpenGameFile(gamePath.c_str(), "rb");
  if (file != nullptr) return file;
  const int error = errno;
  if (IsPassingError(error)) {
    failure->notNow = error;
    return nullptr;
  }
  // What no save can replace either (no plain file there, logged as such;
  // links that go round) is left to the save's own refusal.
  failure->unreadable = error != ENOENT && error != ENOTDIR && error != EISDIR && error != ENXIO &&
                        error != ELOOP && error != ENAMETOOLONG;
  if (failure->unreadable)
    WriteLogText((gamePath + " is there but can't be read (" + std::strerror(error) + ").\n").c_str());
  return nullptr;
}

bool OpenToLookBeforeSaving(const std::string& gamePath, std::FILE** file) {
  *file = nullptr;
  if (IsKeptInPlace(gamePath)) {
    WriteLogText((gamePath + txt::LogNotSavedBecause + "it is kept as it is in this run.\n").c_str());
    return false;
  }
  ReadFailure failure;
  *file = OpenToRead(gamePath, &failure);
  if (failure.notNow != 0) {
    WriteLogText((gamePath + txt::LogNotSavedBecause + PassingErrorText(failure.notNow) + ".\n").c_str());
    return false;
  }
  // Else nothing there to lose, or nothing a save can replace.
  return !failure.unreadable || MoveDamagedFileAside(gamePath);
}

bool SeeBeforeSaving(const std::string& gamePath, std::FILE* file, SeenFile* seen) {
  *seen = file != nullptr ? SeenFile(file) : SeenFile();
  if (file == nullptr || seen->Held()) return true;
  // Else the save could not tell its file from another.
  const int error = errno;
  const std::string why = IsPassingError(error) ? PassingErrorText(error) : std::strerror(error);
  WriteLogText((gamePath + txt::LogNotSavedBecause + why + ".\n").c_str());
  return false;
}

bool KeepWhatIsNotOurs(const std::string& gamePath, IsOwnFile isOwn, SeenFile* seen) {
  *seen = SeenFile();
  std::FILE* file = nullptr;
  if (!OpenToLookBeforeSaving(gamePath, &file)) return false;
  if (file == nullptr) return true;
  const bool own = isOwn(file);
  const bool held = !own || SeeBeforeSaving(gamePath, file, seen);
  std::fclose(file);
  return held && (own || MoveDamagedFileAside(gamePath));
}

bool SaveAfterLooking(const std::string& gamePath, const LookBeforeSaving& look) {
  // Another copy of the game starting beside this one may save the same
  // file between the look and the save: what it saved is looked at again.
  // Why the last pass was refused is logged once, when the save gives up.
  const auto giveUpAt = std::chrono::steady_clock::now() + kOtherCopiesWait;
  SaveUnderWay save{gamePath};
  SaveUnderWay* const outer = std::exchange(SaveOnThisThread(), &save);
  bool saved = false;
  for (;;) {
    SeenFile seen;
    std::string bytes, refusal;
    if (!look(&seen, &bytes) || save.gaveUp) break;
    saved = WriteFileReplacing(gamePath, bytes.data(), bytes.size(), &seen, &refusal);
    if (saved) break;
    if (IsKeptInPlace(gamePath) || !AnotherSaveStandsThere(gamePath, seen) ||
        std::chrono::steady_clock::now() >= giveUpAt) {
      if (!refusal.empty()) WriteLogText(refusal.c_str());
      break;
    }
    std::this_thread::sleep_for(kLookAgainPause);
  }
  SaveOnThisThread() = outer;
  return saved;
}

bool SaveOwnFile(const std::string& gamePath, IsOwnFile isOwn, const void* data, std::size_t size) {
  return SaveAfterLooking(gamePath, [&](SeenFile* seen, std::string* bytes) {
    if (!KeepWhatIsNotOurs(gamePath, isOwn, seen)) return false;
    bytes->assign(static_cast<const char*>(data), size);
    return true;
  });
}

std::FILE* OpenSavedFileToRead(const std::string& gamePath, bool* notNow) {
  ReadFailure failure;
  std::FILE* file = OpenToRead(gamePath, &failure);
  if (failure.unreadable) MoveDamagedFileAside(gamePath);
  if (failure.notNow != 0 && !IsKeptInPlace(gamePath)) {
    // The run holds only the defaults: saved, they would take the player's place.
    KeptInPlace().push_back(WhereItIs(gamePath));
    LogCantReadNow(gamePath, failure.notNow, txt::LogUsingDefaults);
  }
  if (notNow != nullptr) *notNow = failure.notNow != 0;
  return file;
}
