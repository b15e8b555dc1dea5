#include "frame/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths.h"

namespace {

// Damaged files that could not be moved aside; never replaced in this run.
// Held by where they are, not by the game's name for them: a name stands for
// another file once the working folder changes.
std::vector<std::string>& KeptInPlace() {
  static std::vector<std::string> paths;
  return paths;
}

std::string WhereItIs(const std::string& gamePath) { return AbsoluteHostPath(HostPath(gamePath)); }

bool IsKeptInPlace(const std::string& gamePath) {
  const std::vector<std::string>& kept = KeptInPlace();
  return std::find(kept.begin(), kept.end(), WhereItIs(gamePath)) != kept.end();
}

}  // namespace

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size, const SeenFile* seen) {
  if (IsKeptInPlace(gamePath)) return false;
  return ReplaceHostFile(HostPath(gamePath), data, size, seen);
}

bool MoveDamagedFileAside(const std::string& gamePath) {
  if (IsKeptInPlace(gamePath)) return false;
  const std::string backup = MoveToFreeBackup(gamePath);
  if (!backup.empty()) {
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

std::FILE* OpenToRead(const std::string& gamePath, bool* unreadable) {
  std::FILE* file = OpenGameFile(gamePath.c_str(), "rb");
  const int error = errno;
  // What no save can replace either (no plain file there, logged as such;
  // links that go round) is left to the save's own refusal.
  *unreadable = file == nullptr && error != ENOENT && error != ENOTDIR && error != EISDIR && error != ENXIO &&
                error != ELOOP && error != ENAMETOOLONG;
  if (*unreadable) WriteLogText((gamePath + " is there but can't be read (" + std::strerror(error) + ").\n").c_str());
  return file;
}

bool KeepWhatIsNotOurs(const std::string& gamePath, IsOwnFile isOwn, SeenFile* seen) {
  *seen = SeenFile();
  bool unreadable = false;
  std::FILE* file = OpenToRead(gamePath, &unreadable);
  // Else nothing there to lose, or nothing a save can replace.
  if (file == nullptr) return !unreadable || MoveDamagedFileAside(gamePath);
  const bool own = isOwn(file);
  if (own) *seen = SeenFile(file);
  std::fclose(file);
  return own || MoveDamagedFileAside(gamePath);
}

bool SaveAfterLooking(const std::string& gamePath, const LookBeforeSaving& look) {
  // Another copy of the game starting beside this one may save the same
  // file between the look and the save: what it saved is looked at again.
  for (int tries = 0; tries < 3; ++tries) {
    SeenFile seen;
    std::string bytes;
    if (!look(&seen, &bytes)) return false;
    if (WriteFileReplacing(gamePath, bytes.data(), bytes.size(), &seen)) return true;
    // Else it failed for another cause.
    if (IsKeptInPlace(gamePath) || seen.StandsAt(HostPath(gamePath))) return false;
  }
  return false;
}

bool SaveOwnFile(const std::string& gamePath, IsOwnFile isOwn, const void* data, std::size_t size) {
  return SaveAfterLooking(gamePath, [&](SeenFile* seen, std::string* bytes) {
    if (!KeepWhatIsNotOurs(gamePath, isOwn, seen)) return false;
    bytes->assign(static_cast<const char*>(data), size);
    return true;
  });
}

std::FILE* OpenSavedFileToRead(const std::string& gamePath) {
  bool unreadable = false;
  std::FILE* file = OpenToRead(gamePath, &unreadable);
  if (unreadable) MoveDamagedFileAside(gamePath);
  return file;
}
