// Saves of the game's own files, and the start-up removal of what a run killed
// in the middle of one left (the rule is written out in kit.h).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/paths.h"
#include "texts.h"

namespace {

// How many temporary names a save tries before it gives up.
constexpr int kTempNameTries = 1000;
// How long a save waits for the lock of one of its temporary files, and for
// all of them together.
constexpr std::chrono::milliseconds kHoldWait{100};
constexpr std::chrono::milliseconds kHoldWaitInAll{1000};

// The mode a file made afresh gets (0666 less the umask, read without
// changing it); 0600 where it can't be read.
mode_t NewFileMode() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 0600;
  char line[256];
  mode_t mode = 0600;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    unsigned int mask = 0;
    if (std::sscanf(line, "Umask: %o", &mask) == 1) {
      mode = 0666 & ~static_cast<mode_t>(mask);
      break;
    }
  }
  std::fclose(status);
  return mode;
}

// Every temporary name a save makes ends so: ".<pid>-<sequence>.tmp".
std::string NewTempTag() {
  static std::atomic<unsigned> sequence{0};
  std::string tag = ".";
  tag.append(std::to_string(getpid())).append("-").append(std::to_string(sequence++)).append(".tmp");
  return tag;
}

// The ending NewTempTag gave `name` (after a name of at least one byte), of
// whatever process; empty for any other name.
std::string_view TempTag(std::string_view name) {
  if (!name.ends_with(".tmp")) return {};
  const std::string_view rest = name.substr(0, name.size() - 4);
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view numbers = rest.substr(dot + 1);
  const std::size_t dash = numbers.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == numbers.size()) return {};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i != dash && (numbers[i] < '0' || numbers[i] > '9')) return {};
  }
  return name.substr(dot);
}

std::string FolderOf(const std::string& hostPath) {
  const std::string::size_type slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? "." : hostPath.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& hostPath) { return hostPath.substr(hostPath.find_last_of('/') + 1); }

std::string ReadLinkText(const std::string& hostPath) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = readlink(hostPath.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return {};
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// The file a save of `hostPath` replaces: the path itself, or the end of the
// symbolic links that stand there (which may not exist yet). False when the
// links go round, or are more than the system itself would follow.
bool FollowLinks(const std::string& hostPath, std::string* target) {
  std::string path = hostPath;
  for (int hop = 0; hop <= 40; ++hop) {
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = path;
      return true;
    }
    std::string link = ReadLinkText(path);
    if (link.empty()) return false;
    if (link.front() != '/' && path.find('/') != std::string::npos) link = FolderOf(path) + "/" + link;
    path = link;
  }
  return false;
}

// Why a save may not put a new file at `target`, or null when it may: nothing
// is there yet, or a plain file that can be written (read-only means no write
// permission at all, also for a user whom the system would let write anyway).
// `mode` gets the permissions of the file there, or 0.
const char* RefusalOf(const std::string& target, mode_t* mode = nullptr) {
  struct stat info{};
  if (stat(target.c_str(), &info) != 0) return errno == ENOENT ? nullptr : "it can't be reached";
  if (mode != nullptr) *mode = info.st_mode & 07777;
  if (S_ISDIR(info.st_mode)) return "a folder stands there";
  if (!S_ISREG(info.st_mode)) return "it is not a plain file";
  if ((info.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) return "it is read-only";
  return nullptr;
}

constexpr const char* kNotAsSeen = "what stands there is not what was read there";

// Makes a rename durable; a failure here loses nothing, so it is not reported.
void SyncFolderOf(const std::string& hostPath) {
  const int fd = open(FolderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

void LogRemoved(const std::string& what) {
  WriteLogText(("Removed " + what + ", left by an earlier run.\n").c_str());
}

// Calls `found` with each name in `folder` that is one of `names` with a
// temporary ending, and that ending.
template <typename Found>
void ForEachTempNameOf(const std::string& folder, const std::set<std::string>& names, Found found) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const std::string_view tag = TempTag(name);
    if (!tag.empty() && names.contains(std::string(name.substr(0, name.size() - tag.size()))))
      found(std::string(name), tag);
  }
  closedir(dir);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the plain file at `path` for its lock alone, without following a
// link, waiting on a device or changing anything; -1 when it can't.
int OpenForLock(const std::string& path) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDONLY | kFlags);
  // A save's file keeps its target's permissions, which may allow writing alone.
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | kFlags);
  return fd;
}

enum class Removal { kRemoved, kInUse, kNotThere };

// Removes the temporary file at `path` unless a save still holds it: any
// copy's save holds its file locked from just after making it until it is
// renamed into place or removed. Only a plain file is removed; beside a
// target (`mine`) only one of this user; given `same`, only that very file.
Removal RemoveTempFile(const std::string& path, bool mine, const struct stat* same = nullptr) {
  struct stat seen{};
  if (lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return Removal::kNotThere;
  if ((mine && seen.st_uid != geteuid()) || (same != nullptr && !SameFile(seen, *same))) return Removal::kNotThere;
  const int fd = OpenForLock(path);
  if (fd < 0) return Removal::kNotThere;
  Removal result = Removal::kNotThere;
  struct stat held{};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? Removal::kInUse : Removal::kNotThere;
  } else if (fstat(fd, &held) == 0 && SameFile(held, seen) && lstat(path.c_str(), &seen) == 0 &&
             SameFile(held, seen) && unlink(path.c_str()) == 0) {
    LogRemoved(path);
    result = Removal::kRemoved;
  }
  close(fd);
  return result;
}

// A note beside a link can only name the file its own save made: the link's
// target, followed as a save follows it, with the note's ending. That file
// goes when the note names it; a note naming anything else goes alone. False
// when the note's save is still under way: the note stays with its file.
bool RemoveNamedTempFile(const std::string& note, std::string_view tag) {
  const std::string link = note.substr(0, note.size() - tag.size());
  std::string target;
  struct stat named{};
  if (!FollowLinks(link, &target) || target == link || stat(note.c_str(), &named) != 0) return true;
  return RemoveTempFile(target + std::string(tag), true, &named) != Removal::kInUse;
}

}  // namespace

SeenFile::SeenFile(std::FILE* file) : there_(true) {
  struct stat info{};
  if (file == nullptr || fstat(fileno(file), &info) != 0) return;
  held_ = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

SeenFile::SeenFile(SeenFile&& other) noexcept { *this = std::move(other); }

SeenFile& SeenFile::operator=(SeenFile&& other) noexcept {
  if (this != &other) {
    if (held_ >= 0) close(held_);
    there_ = other.there_;
    held_ = std::exchange(other.held_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

SeenFile::~SeenFile() {
  if (held_ >= 0) close(held_);
}

bool SeenFile::StandsAt(const std::string& hostPath) const {
  struct stat info{};
  if (stat(hostPath.c_str(), &info) != 0) return errno == ENOENT && !there_;
  return Is(info.st_dev, info.st_ino);
}

HostFileSave::HostFileSave(const std::string& hostPath, const SeenFile* seen, std::string* refusalLine)
    : name_(hostPath), seen_(seen), refusalLine_(refusalLine) {
  mode_t mode = 0;
  const char* refusal = FollowLinks(hostPath, &target_) ? RefusalOf(target_, &mode) : "its links go round";
  std::string passing;  // why no new file could be made, when a moment may mend it
  // A link swapped in since the check would lead the save to another file.
  if (refusal == nullptr && !StandsAsSeen()) refusal = kNotAsSeen;
  std::chrono::steady_clock::duration waited{};
  // A name already taken (by what a killed run with this same process id
  // left) does not stop the save: the next one is tried.
  for (int tries = 0; refusal == nullptr && file_ == nullptr && tries < kTempNameTries; ++tries) {
    const std::string tag = NewTempTag();
    const std::string temp = target_ + tag;
    const std::string named = AbsoluteHostPath(temp);
    if (target_ != hostPath && named.front() == '/') {
      // The note comes first, so no moment has a temporary file that start-up
      // can't find. A folder that takes no note does not stop the save.
      note_ = hostPath + tag;
      if (symlink(named.c_str(), note_.c_str()) != 0) {
        note_.clear();
        if (errno == EEXIST) continue;
      }
    }
    // No other user can open it before the save holds it and sets its mode.
    file_ = OpenRegularFile(temp, "wbx", {.permissions = 0600});
    if (file_ != nullptr) {
      temp_ = temp;
      const Hold hold = HoldTempFile(&waited);
      if (hold != Hold::kHeld) {
        // Taken by a start-up before it was held, the name is no longer this
        // save's to remove; held by another process, the file is still ours.
        if (hold == Hold::kTaken) temp_.clear();
        GiveUp();
        if (waited >= kHoldWaitInAll) {
          refusal = "another process holds its new files";
          break;
        }
        continue;
      }
      // The file keeps the permissions it had, or gets a new file's.
      (void)fchmod(fileno(file_), mode != 0 ? mode : NewFileMode());
    } else {
      const int error = errno;
      GiveUp();
      if (IsPassingError(error)) passing = PassingErrorText(error);
      if (error != EEXIST) break;
    }
  }
  if (refusal == nullptr && file_ == nullptr)
    refusal = passing.empty() ? "no new file can be made in its folder" : passing.c_str();
  if (refusal != nullptr) Refuse(refusal);
}

void HostFileSave::Refuse(const char* why) const {
  const std::string who = target_.empty() || target_ == name_ ? name_ : name_ + " (a link to " + target_ + ")";
  const std::string line = who + txt::LogNotSavedBecause + why + ".\n";
  if (refusalLine_ != nullptr) {
    *refusalLine_ = line;
  } else {
    WriteLogText(line.c_str());
  }
}

// The name still leads where it led at the start, and there stands the file
// the check read, or still nothing. Whatever is renamed over then is that.
bool HostFileSave::StandsAsSeen() const {
  if (seen_ == nullptr) return true;
  std::string target;
  return FollowLinks(name_, &target) && target == target_ && seen_->StandsAt(target_);
}

HostFileSave::~HostFileSave() { GiveUp(); }

HostFileSave::Hold HostFileSave::HoldTempFile(std::chrono::steady_clock::duration* waited) {
  // The lock is held through a second descriptor, so that it outlasts the
  // stream's close until the rename. Where it can't be had the save goes on
  // unheld.
  lock_ = fcntl(fileno(file_), F_DUPFD_CLOEXEC, 0);
  if (lock_ < 0) return Hold::kHeld;
  // A start-up that is just looking at the file holds it for microseconds;
  // whatever holds it longer is not waited for.
  const auto start = std::chrono::steady_clock::now();
  int locked;
  while ((locked = flock(lock_, LOCK_EX | LOCK_NB)) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start >= kHoldWait || *waited + (now - start) >= kHoldWaitInAll) {
      *waited += now - start;
      return StillMine() ? Hold::kBusy : Hold::kTaken;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  *waited += std::chrono::steady_clock::now() - start;
  return locked != 0 || StillMine() ? Hold::kHeld : Hold::kTaken;
}

bool HostFileSave::StillMine() const {
  struct stat held{}, named{};
  return fstat(lock_, &held) == 0 && lstat(temp_.c_str(), &named) == 0 && SameFile(held, named);
}

void HostFileSave::GiveUp() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  if (!note_.empty()) unlink(note_.c_str());
  note_.clear();
  // Released only now, so that no start-up can take the file first.
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

bool HostFileSave::Commit() {
  if (file_ == nullptr) return false;
  bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0 && fsync(fileno(file_)) == 0;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  // What stands at the target may have changed while the file was written.
  if (ok && !StandsAsSeen()) {
    Refuse(kNotAsSeen);
    ok = false;
  }
  ok = ok && RefusalOf(target_) == nullptr && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (ok) {
    SyncFolderOf(target_);
    temp_.clear();
  }
  GiveUp();
  return ok;
}

bool ReplaceHostFile(const std::string& hostPath, const void* data, std::size_t size, const SeenFile* seen,
                     std::string* refusalLine) {
  HostFileSave save(hostPath, seen, refusalLine);
  if (save.Stream() == nullptr) return false;
  if (size != 0 && std::fwrite(data, 1, size, save.Stream()) != size) return false;
  return save.Commit();
}

void RemoveLeftoversOfSaves(const std::vector<std::string>& gamePaths) {
  // Where this is called no save of this run is under way.
  if (!kit::HoldsInstanceLock()) return;
  std::map<std::string, std::set<std::string>> namesByFolder;
  for (const std::string& gamePath : gamePaths) {
    const std::string path = HostPath(gamePath);
    namesByFolder[FolderOf(path)].insert(NameOf(path));
  }
  for (const auto& entry : namesByFolder) {
    const std::string& folder = entry.first;
    ForEachTempNameOf(folder, entry.second, [&folder](const std::string& name, std::string_view tag) {
      const std::string path = folder + "/" + name;
      struct stat info{};
      if (lstat(path.c_str(), &info) != 0) return;
      if (S_ISLNK(info.st_mode)) {
        if (RemoveNamedTempFile(path, tag) && unlink(path.c_str()) == 0) LogRemoved(path);
      } else {
        RemoveTempFile(path, false);
      }
    });
  }
  for (const std::string& gamePath : gamePaths) {
    const std::string link = HostPath(gamePath);
    std::string target;
    if (!FollowLinks(link, &target) || target == link) continue;
    const std::string folder = FolderOf(target);
    ForEachTempNameOf(folder, {NameOf(target)}, [&folder](const std::string& name, std::string_view) {
      RemoveTempFile(folder + "/" + name, true);
    });
  }
}

void KeepWritesPastTheFileSizeLimitFailing() { signal(SIGXFSZ, SIG_IGN); }
