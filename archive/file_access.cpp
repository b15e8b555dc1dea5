/*
 * Routes the kit's data-file operations either into DXA archives or to the kit's plain table,
 * behind one handle space. Opening a file or starting a search makes the path absolute, then asks
 * FindArchiveForPath whether an archive covers it. That lookup first tries the memo of the last
 * archive found, then each directory of the path from shortest to longest, using cached folder
 * listings. A found archive is taken from a shared cache with one reference held per open file or
 * search, and closing drops that reference. Cached archives with no references, and all folder
 * listings, are freed only by ReleaseUnusedLocked, which runs on start, end, explicit release or a
 * full cache.
 */
#include "archive/file_access.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "archive/archive_reader.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "texts.h"

namespace archive {

namespace {

constexpr std::size_t kMaxOpenFiles = 32768;
constexpr std::size_t kMaxArchives = 4096;
// Handles are the slot index ORed with this tag, so even slot 0 gives a nonzero handle and 0 stays
// free to mean failure; the mask recovers the index, e.g. 0xF0000005 gives slot 5.
constexpr DataFileHandle kHandleTag = 0xF0000000u;
constexpr DataFileHandle kHandleIndexMask = 0x0FFFFFFFu;
// A folder changed this recently may change again within the same tick of
// its timestamp, so its listing is not trusted to stand for it yet.
constexpr std::time_t kSettleSeconds = 2;

// Holds either a plain handle or an archive cache index plus the in-archive read state; inArchive
// chooses which one every call uses.
struct DataFileSlot {
  bool inArchive = false;
  DataFileHandle plain = 0;
  int archiveIndex = -1;
  ArchiveFileState state;
};

struct ArchiveCacheEntry {
  // The count of open files and searches using this archive; at zero, ReleaseUnusedLocked may free
  // the entry.
  std::uint32_t references = 0;
  Archive archive;
  std::string key;  // the archive file's host path
};

// plain stays -1 unless the search went to the plain table; search and archiveIndex are used only
// when inArchive is set.
struct SearchRecord {
  bool inArchive = false;
  int archiveIndex = -1;
  std::unique_ptr<ArchiveSearch> search;
  std::intptr_t plain = -1;
};

// The directory the last archive found stands for: its folder as the host
// spells it, the directory's name in any letter case.
struct Memo {
  bool set = false;
  std::string folder;
  std::string foldedPrefix;  // folder + "/" + directory, folded
  // Used only as a hint for OpenCachedArchive, which checks it against archivePath before trusting
  // it.
  int index = -1;
  std::string archivePath;
};

// The archive files ("*.DXA" in any case) of one host folder, listed once and
// again only when the folder has changed since.
struct FolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  // False makes the next lookup list the folder again even if its identity and times still match.
  bool settled = false;
  std::vector<std::string> archives;  // sorted by bytes
};

struct Layer {
  std::mutex lock;
  bool started = false;
  // Reads, seeks and tells look up their slot without the lock; only open and
  // close change the table, and only for the slot they own.
  std::vector<std::unique_ptr<DataFileSlot>> slots = std::vector<std::unique_ptr<DataFileSlot>>(kMaxOpenFiles);
  std::size_t openCount = 0;
  std::vector<std::unique_ptr<ArchiveCacheEntry>> cache =
      std::vector<std::unique_ptr<ArchiveCacheEntry>>(kMaxArchives);
  std::size_t cacheCount = 0;
  Memo memo;
  // Search ids come from nextSearch, which starts at 1 and only grows, so an id is never handed
  // out twice in a run.
  std::map<std::intptr_t, std::unique_ptr<SearchRecord>> searches;
  std::intptr_t nextSearch = 1;
  std::set<std::string> reportedArchives;  // refused archives already logged
  std::map<std::string, FolderListing> folders;
};

// A function-local static, built on first use and shared by every thread; all members except the
// slot reads are guarded by lock.
Layer& TheLayer() {
  static Layer layer;
  return layer;
}

// Called without the lock; returns null for an out-of-range index or an empty slot.
DataFileSlot* SlotOf(DataFileHandle handle) {
  const std::size_t index = handle & kHandleIndexMask;
  if (index >= kMaxOpenFiles) return nullptr;
  return TheLayer().slots[index].get();
}

// The components of a host path; the separators that start an absolute one
// are its root, any other empty component is kept (it ends an archive lookup).
void SplitHostPath(std::string_view path, std::vector<std::string_view>* out) {
  // Leading slashes are skipped, and each later slash ends a component. "/a//b" gives "a", "",
  // "b", and "/a/" gives "a", "" because the loop also runs when start equals the size. An empty
  // or all-slash path gives nothing.
  std::size_t start = path.find_first_not_of('/');
  if (start == std::string_view::npos) return;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    out->push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

// ASCII letters upper-cased, two-byte characters left whole.
std::string FoldName(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // Skipping the byte after a lead byte keeps a trail byte that falls in a..z unchanged. The
    // length never changes, which FullPath relies on.
    if (cp932::IsLeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void ListArchives(const std::string& folder, const struct stat& info, FolderListing* listing) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  listing->device = info.st_dev;
  listing->inode = info.st_ino;
  listing->modified = info.st_mtim;
  listing->changed = info.st_ctim;
  // Example: listed at second 100 with the folder modified at 99, the gap of 1 is under 2, so the
  // listing is redone on the next lookup even if nothing changed.
  listing->settled = now.tv_sec - std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) >= kSettleSeconds;
  listing->archives.clear();
  // An empty folder means the root, since paths are joined as folder + "/" + name.
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string folded = FoldName(name);
    // At least one character must come before the extension, so a file named just ".dxa" is
    // ignored.
    if (folded.size() <= 4 || folded.compare(folded.size() - 4, 4, ".DXA") != 0) continue;
    struct stat file {};
    // stat follows links, so a link to a regular file counts; a directory named with the extension
    // does not.
    if (stat((folder + "/" + name).c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
      listing->archives.push_back(name);
    }
  }
  closedir(dir);
  // Sorting lets FindArchiveFile return the first spelling in byte order when several names fold
  // alike.
  std::sort(listing->archives.begin(), listing->archives.end());
}

// The host path of the archive standing for `directory` of `folder`: the file
// in `folder` named "<directory>.DXA" in any letter case, as the original
// system's names are. Of several spellings the first in byte order, whatever
// the spelling asked for, so the memo and the search agree. Empty when there
// is none.
std::string FindArchiveFile(Layer& layer, const std::string& folder, std::string_view directory) {
  struct stat info {};
  // The folder is stat'ed first so its identity and times can be compared with the cached listing.
  if (stat(folder.empty() ? "/" : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  FolderListing& listing = layer.folders[folder];
  if (!listing.settled || listing.device != info.st_dev || listing.inode != info.st_ino ||
      !SameTime(listing.modified, info.st_mtim) || !SameTime(listing.changed, info.st_ctim)) {
    ListArchives(folder, info, &listing);
  }
  // Example: directory "bgm" is wanted as "BGM.DXA", and a listed "Bgm.dxa" matches; the result is
  // spelled as listed.
  const std::string wanted = FoldName(directory) + ".DXA";
  for (const std::string& name : listing.archives) {
    if (FoldName(name) == wanted) return folder + "/" + name;
  }
  return {};
}

// Cache slots are reset in place, never moved, so the indices held by open files, searches and the
// memo stay valid. Clearing the folder listings forces every folder to be listed again on its next
// lookup.
void ReleaseUnusedLocked(Layer& layer) {
  for (auto& entry : layer.cache) {
    if (entry && entry->references < 1) {
      entry.reset();
      --layer.cacheCount;
    }
  }
  layer.folders.clear();
}

void StartLocked(Layer& layer) {
  ReleaseUnusedLocked(layer);
  layer.started = true;
}

// Returns a cache index with one more reference taken, or -1 with none. The hint is checked first,
// then every entry by key, and only then is the archive opened from disk.
int OpenCachedArchive(Layer& layer, int hint, const std::string& key) {
  if (hint >= 0 && static_cast<std::size_t>(hint) < kMaxArchives && layer.cache[hint] &&
      layer.cache[hint]->key == key) {
    ++layer.cache[hint]->references;
    return hint;
  }
  for (std::size_t i = 0; i < kMaxArchives; ++i) {
    if (layer.cache[i] && layer.cache[i]->key == key) {
      ++layer.cache[i]->references;
      return static_cast<int>(i);
    }
  }
  // On a full cache, unused archives are released once before giving up.
  if (layer.cacheCount >= kMaxArchives) {
    ReleaseUnusedLocked(layer);
    if (layer.cacheCount >= kMaxArchives) return -1;
  }
  const std::string& path = key;
  auto entry = std::make_unique<ArchiveCacheEntry>();
  std::unique_ptr<ArchiveSource> source = OpenHostArchiveSource(path);
  // errno is read right after the open attempt, before later calls can change it.
  const int error = source ? 0 : errno;
  // A refused archive is not cached, so every later lookup through it tries to open it again.
  // Passing errors are logged each time, while other refusals are logged once per path through
  // reportedArchives.
  if (!source || OpenArchiveFromSource(&entry->archive, std::move(source), path, nullptr) != 0) {
    // Its directory is then looked for further down, or as plain files.
    if (IsPassingError(error)) {
      LogCantReadNow(path, error, ".\n");
    } else if (layer.reportedArchives.insert(path).second) {
      WriteLogText(("DXA file refused (not an archive, or damaged): " + path + "\n").c_str());
    }
    return -1;
  }
  // The new entry starts with the caller's reference.
  entry->references = 1;
  entry->key = key;
  for (std::size_t i = 0; i < kMaxArchives; ++i) {
    if (!layer.cache[i]) {
      layer.cache[i] = std::move(entry);
      ++layer.cacheCount;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Never lowers a count below zero and never frees the entry; freeing waits for
// ReleaseUnusedLocked.
void DropReference(Layer& layer, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kMaxArchives) return;
  auto& entry = layer.cache[index];
  if (entry && entry->references > 0) --entry->references;
}

// The cache index of the archive that covers `full` (one reference taken) and
// the path inside it, or -1 when no archive does. The memo answers as the
// search would: its folder as spelled, its directory in any case.
int FindArchiveForPath(Layer& layer, const FullPath& full, std::string* inner) {
  const Memo& memo = layer.memo;
  const std::size_t prefix = memo.foldedPrefix.size();
  // The path must continue with a slash after the prefix, so only files strictly under the
  // directory match. The folder part is compared as spelled and the directory part folded; this
  // works because host and folded have equal length. Example: memo folder "/g", prefix "/G/DAT",
  // path "/g/dat/a.png" gives inner "a.png".
  if (memo.set && full.host.size() > prefix && full.host[prefix] == '/' &&
      full.host.compare(0, memo.folder.size(), memo.folder) == 0 &&
      full.folded.compare(0, prefix, memo.foldedPrefix) == 0) {
    const int index = OpenCachedArchive(layer, memo.index, memo.archivePath);
    // When the memo matches but its archive can't be opened, no component scan is tried.
    if (index < 0) return -1;
    *inner = full.host.substr(prefix + 1);
    return index;
  }
  // The file name itself is never a candidate, and an empty component ends
  // the search.
  std::size_t start = 1;
  // k + 1 < size leaves out the last component, the file or pattern name.
  for (std::size_t k = 0; k + 1 < full.componentEnds.size(); ++k) {
    const std::size_t end = full.componentEnds[k];
    if (end == start) return -1;
    std::string folder = full.host.substr(0, start - 1);
    const std::string_view directory = std::string_view(full.host).substr(start, end - start);
    std::string archivePath = FindArchiveFile(layer, folder, directory);
    start = end + 1;
    if (archivePath.empty()) continue;
    const int index = OpenCachedArchive(layer, -1, archivePath);
    if (index < 0) continue;
    // The memo keeps the folder as spelled and the folded prefix up to this directory's end.
    layer.memo = Memo{true, std::move(folder), full.folded.substr(0, end), index, std::move(archivePath)};
    *inner = full.host.substr(end + 1);
    return index;
  }
  return -1;
}

void FillFindData(const ArchiveFindData& from, DataFindData* to) {
  if (to == nullptr) return;
  // Zeroing first, then copying at most one byte less than the buffer, keeps the name terminated
  // even when it is cut short.
  std::memset(to, 0, sizeof *to);
  std::memcpy(to->name, from.name.data(), std::min(from.name.size(), sizeof to->name - 1));
  to->size = from.size;
  to->isDirectory = from.isDirectory ? 1 : 0;
}

// Entries follow the field order of DataFileOps, as the kit reads them by position.
const DataFileOps kArchiveOps = {
    OpenDataFile,       CloseDataFile,       TellDataFile,      SeekDataFile,
    ReadDataFile,       IsDataFileAtEnd,     IsDataFileReady,   SetWorkingDirectory,
    GetWorkingDirectory, FindFirstDataFile,  FindNextDataFile,  FindCloseDataFile,
};

}  // namespace

const DataFileOps& ArchiveDataFileOps() { return kArchiveOps; }

int InitFileAccess() {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  // A second start is refused without touching the cache.
  if (layer.started) return -1;
  StartLocked(layer);
  return 0;
}

int EndFileAccess() {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  if (!layer.started) return -1;
  // Archives still referenced stay cached across an end and a new start.
  ReleaseUnusedLocked(layer);
  layer.started = false;
  return 0;
}

void ReleaseUnusedArchives() {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  ReleaseUnusedLocked(layer);
}

bool MakeFullPathUpper(const char* path, FullPath* out) {
  // The length is checked on the given path here and again on the absolute result.
  if (path == nullptr || *path == '\0' || std::strlen(path) > kMaxPathBytes) return false;
  const std::string host = HostPath(path);
  const std::string cwd = CurrentFolder();
  std::vector<std::string_view> cwdParts;
  SplitHostPath(cwd, &cwdParts);
  std::vector<std::string_view> given;
  SplitHostPath(host, &given);

  std::vector<std::string_view> parts;
  // A relative path is joined to the current folder; it fails when there is none.
  if (host[0] != '/') {
    if (cwd.empty()) return false;
    parts = cwdParts;
  }
  for (auto part : given) {
    if (part == ".") continue;
    // ".." at the root is dropped, so the path stays at the root.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return false;

  FullPath full;
  // Example: cwd "/g" and "dat/../bgm/x.ogg" give host "/g/bgm/x.ogg" with componentEnds 2, 6 and
  // 12.
  for (const auto part : parts) {
    full.host += '/';
    full.host += part;
    full.componentEnds.push_back(full.host.size());
  }
  full.folded = FoldName(full.host);
  if (full.host.size() > kMaxPathBytes) return false;
  *out = std::move(full);
  return true;
}

DataFileHandle OpenDataFile(const char* path, int readAhead, int ignored, int async) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  // The layer starts itself if InitFileAccess was never called.
  if (!layer.started) StartLocked(layer);
  if (layer.openCount >= kMaxOpenFiles) {
    WriteLogText(txt::LogTooManyFiles);
    return 0;
  }
  std::size_t index = 0;
  while (index < kMaxOpenFiles && layer.slots[index]) ++index;
  if (index == kMaxOpenFiles) return 0;
  // The slot is held by a unique_ptr until stored, so each early return below frees it.
  std::unique_ptr<DataFileSlot> slot(new (std::nothrow) DataFileSlot);
  if (!slot) {
    WriteLogText(txt::LogNoFileSlotMemory);
    return 0;
  }
  FullPath full;
  if (!MakeFullPathUpper(path, &full)) return 0;
  std::string inner;
  const int archiveIndex = FindArchiveForPath(layer, full, &inner);
  if (archiveIndex < 0) {
    // On a miss the caller's own path is given to the plain table, not the absolute form.
    slot->plain = PlainDataFileOps().open(path, readAhead, ignored, async);
    if (slot->plain == 0) return 0;
  } else {
    slot->inArchive = true;
    slot->archiveIndex = archiveIndex;
    if (OpenFileInArchive(&slot->state, layer.cache[archiveIndex]->archive, inner) != 0) {
      // The archive stands for the whole directory: no plain file is tried.
      WriteLogText(txt::LogNotInArchive);
      // The reference OpenCachedArchive took is returned, since no slot will hold it.
      DropReference(layer, archiveIndex);
      return 0;
    }
  }
  layer.slots[index] = std::move(slot);
  ++layer.openCount;
  return static_cast<DataFileHandle>(index) | kHandleTag;
}

int CloseDataFile(DataFileHandle handle) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  const std::size_t index = handle & kHandleIndexMask;
  if (index >= kMaxOpenFiles || !layer.slots[index]) return -1;
  DataFileSlot& slot = *layer.slots[index];
  if (slot.inArchive) {
    // Dropping the reference only unpins the archive, which stays cached until a release.
    DropReference(layer, slot.archiveIndex);
    CloseFileInArchive(&slot.state);
  } else {
    PlainDataFileOps().close(slot.plain);
  }
  layer.slots[index].reset();
  --layer.openCount;
  return 0;
}

std::int64_t TellDataFile(DataFileHandle handle) {
  DataFileSlot* slot = SlotOf(handle);
  if (!slot) return -1;
  return slot->inArchive ? TellFileInArchive(slot->state) : PlainDataFileOps().tell(slot->plain);
}

int SeekDataFile(DataFileHandle handle, std::int64_t offset, int origin) {
  DataFileSlot* slot = SlotOf(handle);
  if (!slot) return -1;
  return slot->inArchive ? SeekFileInArchive(&slot->state, offset, origin)
                         : PlainDataFileOps().seek(slot->plain, offset, origin);
}

std::size_t ReadDataFile(void* buffer, std::size_t elementSize, std::size_t count,
                         DataFileHandle handle) {
  DataFileSlot* slot = SlotOf(handle);
  if (!slot || buffer == nullptr || elementSize == 0) return 0;
  if (!slot->inArchive) return PlainDataFileOps().read(buffer, elementSize, count, slot->plain);
  std::size_t bytes = 0;
  // An overflowing byte count is clamped to SIZE_MAX; dividing the bytes read by elementSize drops
  // a partial element, e.g. 10 bytes of 4-byte elements return 2.
  if (__builtin_mul_overflow(elementSize, count, &bytes)) bytes = SIZE_MAX;
  return ReadFileInArchive(&slot->state, buffer, bytes) / elementSize;
}

int IsDataFileAtEnd(DataFileHandle handle) {
  DataFileSlot* slot = SlotOf(handle);
  if (!slot) return -1;
  return slot->inArchive ? IsFileInArchiveAtEnd(slot->state) : PlainDataFileOps().atEnd(slot->plain);
}

int IsDataFileReady(DataFileHandle handle) {
  DataFileSlot* slot = SlotOf(handle);
  if (!slot) return -1;
  // A file in an archive reports ready without checking its state.
  return slot->inArchive ? 1 : PlainDataFileOps().ready(slot->plain);
}

int SetWorkingDirectory(const char* path) { return PlainDataFileOps().setWorkingDirectory(path); }

int GetWorkingDirectory(char* buffer) { return PlainDataFileOps().getWorkingDirectory(buffer); }

std::intptr_t FindFirstDataFile(const char* pattern, DataFindData* data) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  // Searches start the layer lazily and resolve archives exactly as OpenDataFile does.
  if (!layer.started) StartLocked(layer);
  FullPath full;
  if (!MakeFullPathUpper(pattern, &full)) return -1;
  auto record = std::make_unique<SearchRecord>();
  std::string inner;
  const int archiveIndex = FindArchiveForPath(layer, full, &inner);
  if (archiveIndex < 0) {
    record->plain = PlainDataFileOps().findFirst(pattern, data);
    if (record->plain == -1) return -1;
  } else {
    ArchiveFindData found;
    record->inArchive = true;
    record->archiveIndex = archiveIndex;
    record->search = FirstArchiveMatch(layer.cache[archiveIndex]->archive, inner, &found);
    if (!record->search) {
      // When nothing in the archive matches, the reference is dropped and no record is kept.
      DropReference(layer, archiveIndex);
      return -1;
    }
    FillFindData(found, data);
  }
  const std::intptr_t id = layer.nextSearch++;
  layer.searches[id] = std::move(record);
  return id;
}

int FindNextDataFile(std::intptr_t search, DataFindData* data) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  auto it = layer.searches.find(search);
  if (it == layer.searches.end()) return -1;
  SearchRecord& record = *it->second;
  if (!record.inArchive) return PlainDataFileOps().findNext(record.plain, data);
  ArchiveFindData found;
  if (NextArchiveMatch(record.search.get(), &found) != 0) return -1;
  FillFindData(found, data);
  return 0;
}

int FindCloseDataFile(std::intptr_t search) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  auto it = layer.searches.find(search);
  if (it == layer.searches.end()) return -1;
  SearchRecord& record = *it->second;
  if (record.inArchive) {
    // The search is released before the archive reference it reads from is dropped.
    record.search.reset();
    DropReference(layer, record.archiveIndex);
  } else {
    PlainDataFileOps().findClose(record.plain);
  }
  layer.searches.erase(it);
  return 0;
}

int CachedArchiveCount() {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  return static_cast<int>(layer.cacheCount);
}

int CachedArchiveReferences(const std::string& hostArchivePath) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  for (const auto& entry : layer.cache) {
    // Looks up by the path the archive was opened with and returns the first entry found.
    if (entry && entry->archive.path == hostArchivePath) return static_cast<int>(entry->references);
  }
  return -1;
}

}  // namespace archive

void InstallArchiveFileAccess() {
  // The result is ignored, so the table is installed even when the layer was already started.
  archive::InitFileAccess();
  SetDataFileOps(&archive::ArchiveDataFileOps());
}

void RemoveArchiveFileAccess() {
  // The kit's table is taken away before the layer ends, so no further calls reach it.
  SetDataFileOps(nullptr);
  archive::EndFileAccess();
}
