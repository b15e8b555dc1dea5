#include "frame/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// Far more backups than damaged starts a player would let pile up.
constexpr int kBackupNames = 1000;

// Damaged files that could not be moved aside; never replaced in this run.
std::vector<std::string>& KeptInPlace() {
  static std::vector<std::string> paths;
  return paths;
}

bool IsKeptInPlace(const std::string& gamePath) {
  const std::vector<std::string>& kept = KeptInPlace();
  return std::find(kept.begin(), kept.end(), gamePath) != kept.end();
}

}  // namespace

bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size) {
  if (IsKeptInPlace(gamePath)) return false;
  return ReplaceHostFile(HostPath(gamePath), data, size);
}

bool MoveDamagedFileAside(const std::string& gamePath) {
  if (IsKeptInPlace(gamePath)) return false;
  for (int n = 1; n <= kBackupNames; ++n) {
    const std::string backup = gamePath + ".bak" + (n == 1 ? "" : std::to_string(n));
    if (MoveFileA(gamePath.c_str(), backup.c_str()) != 0) {
      WriteLogText((gamePath + " is kept whole as " + backup + ".\n").c_str());
      return true;
    }
    if (errno != EEXIST) break;  // only a taken name is worth passing over
  }
  KeptInPlace().push_back(gamePath);
  WriteLogText((gamePath + " can't be moved aside; it is left as it is and not replaced.\n").c_str());
  return false;
}
