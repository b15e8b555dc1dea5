// Paths, the Win32 file and folder stand-ins, and the plain data-file table.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "platform/handle_table.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/paths.h"
#include "texts.h"

namespace {

// How long a file that can't be opened for a passing cause is tried again.
constexpr std::chrono::milliseconds kPassingWait{250};

// ---------------------------------------------------------------------------
// Plain data files
// ---------------------------------------------------------------------------
struct PlainFile {
  std::FILE* file = nullptr;
  bool atEnd = false;
  ~PlainFile() {
    if (file) std::fclose(file);
  }
};

struct PlainSearch {
  DIR* dir = nullptr;
  std::string folder;   // host folder, with a trailing '/'
  std::string pattern;  // the name part, matched without case as Win32 does
  ~PlainSearch() {
    if (dir) closedir(dir);
  }
};

std::mutex g_plainMutex;
kit::HandleTable<PlainFile> g_plainFiles;
kit::HandleTable<PlainSearch> g_plainSearches;

DataFileHandle PlainOpen(const char* path, int, int, int) {
  if (path == nullptr) return 0;
  std::FILE* file = OpenRegularFile(HostPath(path), "rb");
  if (file == nullptr && IsPassingError(errno)) LogCantReadNow(path, errno, ".\n");
  if (file == nullptr) return 0;
  auto item = std::make_unique<PlainFile>();
  item->file = file;
  std::lock_guard<std::mutex> lock(g_plainMutex);
  const int handle = g_plainFiles.Add(std::move(item));
  return handle < 0 ? 0 : static_cast<DataFileHandle>(handle);
}

int PlainClose(DataFileHandle handle) {
  std::unique_ptr<PlainFile> item;
  {
    std::lock_guard<std::mutex> lock(g_plainMutex);
    item = g_plainFiles.Take(static_cast<int>(handle));
  }
  return item ? 0 : -1;
}

PlainFile* PlainGet(DataFileHandle handle) {
  std::lock_guard<std::mutex> lock(g_plainMutex);
  return g_plainFiles.Get(static_cast<int>(handle));
}

std::int64_t PlainTell(DataFileHandle handle) {
  PlainFile* f = PlainGet(handle);
  if (!f) return -1;
  const off_t position = ftello(f->file);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

int PlainSeek(DataFileHandle handle, std::int64_t offset, int origin) {
  PlainFile* f = PlainGet(handle);
  if (!f) return -1;
  int whence = SEEK_SET;
  if (origin == 1) whence = SEEK_CUR;
  else if (origin == 2) whence = SEEK_END;
  else if (origin != 0) return -1;
  if (fseeko(f->file, static_cast<off_t>(offset), whence) != 0) return -1;
  f->atEnd = false;
  return 0;
}

std::size_t PlainRead(void* buffer, std::size_t elementSize, std::size_t count,
                      DataFileHandle handle) {
  PlainFile* f = PlainGet(handle);
  if (!f || buffer == nullptr || elementSize == 0 || count == 0) return 0;
  // size × count may not fit a size_t; nothing past the file's end can be
  // read anyway, so ask only for what is left (plus one byte to meet the end).
  std::uint64_t want = UINT64_MAX;
  if (count <= UINT64_MAX / elementSize) want = static_cast<std::uint64_t>(elementSize) * count;
  struct stat info{};
  const off_t at = ftello(f->file);
  if (fstat(fileno(f->file), &info) == 0 && at >= 0) {
    const std::uint64_t left =
        info.st_size > at ? static_cast<std::uint64_t>(info.st_size - at) : 0;
    if (want > left + 1) want = left + 1;
  }
  if (want > SIZE_MAX) want = SIZE_MAX;
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(want), f->file);
  const std::size_t elements = got / elementSize;
  if (elements < count && std::feof(f->file)) f->atEnd = true;
  return elements;
}

int PlainAtEnd(DataFileHandle handle) {
  PlainFile* f = PlainGet(handle);
  if (!f) return -1;
  return f->atEnd ? -1 : 0;
}

int PlainReady(DataFileHandle handle) { return PlainGet(handle) ? 1 : -1; }

int PlainSetWorkingDirectory(const char* path) {
  return SetCurrentDirectoryA(path) ? 0 : -1;
}

int PlainGetWorkingDirectory(char* buffer) {
  if (buffer == nullptr) return -1;
  const unsigned int n = GetCurrentDirectoryA(256, buffer);
  if (n == 0 || n >= 256) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}

bool FillFindData(const PlainSearch& search, const char* name, DataFindData* data) {
  if (data == nullptr) return true;
  struct stat info{};
  const std::string full = search.folder + name;
  const bool known = stat(full.c_str(), &info) == 0;
  std::memset(data, 0, sizeof(*data));
  std::strncpy(data->name, name, sizeof(data->name) - 1);
  data->isDirectory = known && S_ISDIR(info.st_mode) ? 1 : 0;
  data->size = known && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  return true;
}

bool NextMatch(PlainSearch* search, DataFindData* data) {
  while (dirent* entry = readdir(search->dir)) {
    if (fnmatch(search->pattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0)
      return FillFindData(*search, entry->d_name, data);
  }
  return false;
}

std::intptr_t PlainFindFirst(const char* pattern, DataFindData* data) {
  if (pattern == nullptr) return -1;
  const std::string host = HostPath(pattern);
  const std::size_t slash = host.rfind('/');
  auto search = std::make_unique<PlainSearch>();
  search->folder = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
  search->pattern = slash == std::string::npos ? host : host.substr(slash + 1);
  // Win32 names never contain these; keep fnmatch to '*' and '?'.
  for (char& c : search->pattern) {
    if (c == '[' || c == '\\') c = '?';
  }
  search->dir = opendir(search->folder.empty() ? "." : search->folder.c_str());
  if (search->dir == nullptr || !NextMatch(search.get(), data)) return -1;
  std::lock_guard<std::mutex> lock(g_plainMutex);
  return g_plainSearches.Add(std::move(search));
}

int PlainFindNext(std::intptr_t handle, DataFindData* data) {
  PlainSearch* search = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_plainMutex);
    if (handle <= 0 || handle > INT32_MAX) return -1;
    search = g_plainSearches.Get(static_cast<int>(handle));
  }
  if (!search) return -1;
  return NextMatch(search, data) ? 0 : -1;
}

int PlainFindClose(std::intptr_t handle) {
  std::unique_ptr<PlainSearch> search;
  {
    std::lock_guard<std::mutex> lock(g_plainMutex);
    if (handle <= 0 || handle > INT32_MAX) return -1;
    search = g_plainSearches.Take(static_cast<int>(handle));
  }
  return search ? 0 : -1;
}

const DataFileOps kPlainOps = {
    PlainOpen,  PlainClose, PlainTell,  PlainSeek, PlainRead, PlainAtEnd,
    PlainReady, PlainSetWorkingDirectory, PlainGetWorkingDirectory,
    PlainFindFirst, PlainFindNext, PlainFindClose,
};

std::atomic<const DataFileOps*> g_currentOps{&kPlainOps};

// Larger than any sound, image or model the game ships; a bigger "file" is
// damage, not data.
constexpr std::size_t kMaxDataFileBytes = 512u << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
// A '\' ends a component only outside two-byte characters: the second byte
// of one may be 0x5C ("表" is 0x95 0x5C) and is part of the name. The current
// folder, as GetCurrentDirectoryA gives it, is host text (often UTF-8, whose
// bytes would mislead the two-byte test), so that prefix maps back as it was.
std::string HostPath(std::string_view gamePath) {
  std::string out;
  out.reserve(gamePath.size());
  if (!gamePath.empty() && (gamePath[0] == '\\' || gamePath[0] == '/')) {
    const std::string gameFolder = CurrentGameFolder();
    if (!gameFolder.empty() && gamePath.substr(0, gameFolder.size()) == gameFolder &&
        (gamePath.size() == gameFolder.size() || gamePath[gameFolder.size()] == '\\' ||
         gamePath[gameFolder.size()] == '/')) {
      out = CurrentFolder();
      gamePath.remove_prefix(gameFolder.size());
    }
  }
  for (std::size_t i = 0; i < gamePath.size(); ++i) {
    const char c = gamePath[i];
    if (cp932::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < gamePath.size()) {
      out += c;
      out += gamePath[++i];
    } else {
      out += c == '\\' ? '/' : c;
    }
  }
  return out;
}

std::FILE* OpenRegularFile(const std::string& hostPath, const char* mode, FileOpening opening) {
  if (mode == nullptr) return nullptr;
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool truncate = false;
  switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT; truncate = true; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  if (opening.noLinks) flags |= O_NOFOLLOW;
  std::string fdMode;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c != 'x') fdMode += *c;
  }
  // Opening never blocks (a pipe with no writer would), and truncation waits
  // until the file is known to be a plain one.
  const int fd = mode[0] == 'r' ? OpenToReadForAMoment(hostPath, flags)
                                 : open(hostPath.c_str(), flags, static_cast<mode_t>(opening.permissions));
  if (fd < 0) return nullptr;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    return nullptr;
  }
  if (opening.noLinks && info.st_nlink > 1) {
    close(fd);
    errno = EMLINK;
    return nullptr;
  }
  if ((truncate && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, fdMode.c_str());
  if (file == nullptr) close(fd);
  return file;
}

int OpenToReadForAMoment(const std::string& hostPath, int flags) {
  // A lease is given back within milliseconds of its break; no descriptor
  // left may mend as soon as another part of the game closes one.
  const auto giveUpAt = std::chrono::steady_clock::now() + kPassingWait;
  int fd;
  while ((fd = open(hostPath.c_str(), flags)) < 0 && IsPassingError(errno) &&
         std::chrono::steady_clock::now() < giveUpAt)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return fd;
}

std::string CantReadNowText(const std::string& gamePath, int error) {
  return gamePath + txt::LogCantReadNow + PassingErrorText(error);
}

void LogCantReadNow(const std::string& gamePath, int error, const char* consequence) {
  WriteLogText((CantReadNowText(gamePath, error) + consequence).c_str());
}

bool IsPassingError(int error) {
  return error == EWOULDBLOCK || error == EAGAIN || error == EMFILE || error == ENFILE || error == ENOMEM ||
         error == EINTR;
}

std::string PassingErrorText(int error) {
  const char* cause = txt::LogHeldByAnother;
  if (error == EMFILE || error == ENFILE) cause = txt::LogNoHandlesLeft;
  if (error == ENOMEM) cause = txt::LogNoMemoryLeft;
  if (error == EINTR) cause = txt::LogCallInterrupted;
  return std::string(cause) + " (" + std::strerror(error) + ")";
}

std::FILE* OpenGameFile(const char* gamePath, const char* mode) {
  if (gamePath == nullptr || mode == nullptr) return nullptr;
  std::FILE* file = OpenRegularFile(HostPath(gamePath), mode);
  if (file == nullptr && (errno == EISDIR || errno == ENXIO)) {
    const int error = errno;  // still telling the caller why
    WriteLogText((std::string(gamePath) + " is not a plain file; it is not used.\n").c_str());
    errno = error;
  }
  return file;
}

unsigned int GetCurrentDirectoryA(unsigned int size, char* buffer) {
  const std::string dir = CurrentGameFolder();
  if (dir.empty()) return 0;
  const std::size_t needed = dir.size() + 1;
  if (buffer == nullptr || needed > size) return static_cast<unsigned int>(needed);
  std::memcpy(buffer, dir.c_str(), needed);
  return static_cast<unsigned int>(dir.size());
}

int SetCurrentDirectoryA(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  return chdir(HostPath(path).c_str()) == 0 ? 1 : 0;
}

int DeleteFileA(const char* path) {
  if (path == nullptr) return 0;
  const std::string host = HostPath(path);
  struct stat info{};
  if (lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return 0;
  return unlink(host.c_str()) == 0 ? 1 : 0;
}

int MoveFileA(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return 0;
  const std::string source = HostPath(from);
  const std::string destination = HostPath(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS) return 0;
  // A file system without the no-replace rename: a second name made where
  // none stands, then the first removed.
  struct stat info{};
  if (lstat(source.c_str(), &info) != 0) return 0;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return 0;
  }
  if (link(source.c_str(), destination.c_str()) == 0) {
    if (unlink(source.c_str()) == 0) return 1;
    const int why = errno;
    unlink(destination.c_str());
    errno = why;
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return 0;
  // Nor hard links (FAT, say): a plain rename to a name seen free just
  // before, only while this run holds the game folder, so that no other copy
  // takes the name in between.
  if (!kit::HoldsInstanceLock()) return 0;
  if (lstat(destination.c_str(), &info) == 0) {
    errno = EEXIST;
    return 0;
  }
  if (errno != ENOENT) return 0;
  return std::rename(source.c_str(), destination.c_str()) == 0 ? 1 : 0;
}

std::string MoveToFreeBackup(const std::string& gamePath) {
  // Far more backups than damaged starts a player would let pile up.
  constexpr int kBackupNames = 1000;
  for (int n = 1; n <= kBackupNames; ++n) {
    const std::string backup = gamePath + ".bak" + (n == 1 ? "" : std::to_string(n));
    if (MoveFileA(gamePath.c_str(), backup.c_str()) != 0) return backup;
    if (errno != EEXIST) return {};  // only a taken name is worth passing over
  }
  errno = EEXIST;
  return {};
}

int PathIsDirectoryA(const char* path) {
  if (path == nullptr) return 0;
  struct stat info{};
  return stat(HostPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int CreateDirectoryA(const char* path, void*) {
  if (path == nullptr) return 0;
  return mkdir(HostPath(path).c_str(), 0777) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Data-file table
// ---------------------------------------------------------------------------
const DataFileOps& PlainDataFileOps() { return kPlainOps; }

void SetDataFileOps(const DataFileOps* ops) { g_currentOps.store(ops ? ops : &kPlainOps); }

const DataFileOps& CurrentDataFileOps() { return *g_currentOps.load(); }

namespace {
// The tables keep no lock of their own; start-up reads ahead on workers.
std::mutex g_dataReadLock;
}  // namespace

bool ReadDataFileHead(const char* gamePath, std::size_t maxBytes, std::string* head, std::int64_t* size) {
  if (gamePath == nullptr || head == nullptr || size == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_dataReadLock);
  const DataFileOps& ops = CurrentDataFileOps();
  const DataFileHandle handle = ops.open(gamePath, 0, 0, 0);
  if (handle == 0) return false;
  bool ok = ops.seek(handle, 0, 2) == 0;
  *size = ok ? ops.tell(handle) : -1;
  ok = ok && *size >= 0 && ops.seek(handle, 0, 0) == 0;
  if (ok) {
    head->resize(static_cast<std::size_t>(std::min<std::int64_t>(*size, static_cast<std::int64_t>(maxBytes))));
    head->resize(ops.read(head->data(), 1, head->size(), handle));
  }
  ops.close(handle);
  return ok;
}

bool ReadWholeDataFile(const char* gamePath, std::string* out) {
  if (gamePath == nullptr || out == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_dataReadLock);
  const DataFileOps& ops = CurrentDataFileOps();
  const DataFileHandle handle = ops.open(gamePath, 0, 0, 0);
  if (handle == 0) return false;
  out->clear();
  // The size is only a hint for the buffer (a file held whole should not keep
  // twice its size): reading goes on to the end whatever it says.
  if (ops.seek(handle, 0, 2) == 0) {
    const std::int64_t size = ops.tell(handle);
    if (size > 0 && static_cast<std::uint64_t>(size) < kMaxDataFileBytes) {
      out->reserve(static_cast<std::size_t>(size) + 1);
    }
  }
  ops.seek(handle, 0, 0);
  // Read in pieces until the end rather than trusting a size: the table may
  // serve the file from an archive.
  constexpr std::size_t kChunk = 1 << 16;
  bool ok = true;
  for (;;) {
    const std::size_t old = out->size();
    if (old >= kMaxDataFileBytes) {
      WriteLogText("data file too large\n");
      ok = false;
      break;
    }
    // Within a good hint the last piece only reaches the reserved end.
    const std::size_t room = out->capacity() > old ? out->capacity() - old : 0;
    const std::size_t piece = room > 0 ? std::min(kChunk, room) : kChunk;
    out->resize(old + piece);
    const std::size_t got = ops.read(out->data() + old, 1, piece, handle);
    out->resize(old + got);
    if (got < piece) break;
  }
  ops.close(handle);
  if (!ok) out->clear();
  return ok;
}
