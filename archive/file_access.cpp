#include "archive/file_access.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "archive/archive_reader.h"
#include "platform/paths.h"
#include "texts.h"

namespace archive {

namespace {

constexpr std::size_t kMaxOpenFiles = 32768;
constexpr std::size_t kMaxArchives = 4096;
constexpr DataFileHandle kHandleTag = 0xF0000000u;
constexpr DataFileHandle kHandleIndexMask = 0x0FFFFFFFu;
// Game text is code page 932.
constexpr int kGameCodePageClass = 1;

struct DataFileSlot {
  bool inArchive = false;
  DataFileHandle plain = 0;
  int archiveIndex = -1;
  ArchiveFileState state;
};

struct ArchiveCacheEntry {
  std::uint32_t references = 0;
  Archive archive;
  std::string key;  // folded "<directory>.DXA"
};

struct SearchRecord {
  bool inArchive = false;
  int archiveIndex = -1;
  std::unique_ptr<ArchiveSearch> search;
  std::intptr_t plain = -1;
};

struct Memo {
  bool set = false;
  std::string key;  // folded archive path: the directory prefix, then ".DXA"
  std::size_t prefixLength = 0;
  int index = -1;
  std::string hostDirectory;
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
  std::map<std::intptr_t, std::unique_ptr<SearchRecord>> searches;
  std::intptr_t nextSearch = 1;
  std::set<std::string> reportedArchives;  // refused archives already logged
};

Layer& TheLayer() {
  static Layer layer;
  return layer;
}

DataFileSlot* SlotOf(DataFileHandle handle) {
  const std::size_t index = handle & kHandleIndexMask;
  if (index >= kMaxOpenFiles) return nullptr;
  return TheLayer().slots[index].get();
}

void SplitHostPath(std::string_view path, std::vector<std::string_view>* out) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out->push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

// Host folder names are upper-cased byte by byte; the game's own text keeps
// its double-byte characters whole.
void AppendFolded(std::string* out, std::string_view component, bool gameText) {
  for (std::size_t i = 0; i < component.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(component[i]);
    if (gameText && IsLeadByte(kGameCodePageClass, c) && i + 1 < component.size()) {
      *out += component[i];
      *out += component[++i];
    } else {
      *out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : component[i];
    }
  }
}

void ReleaseUnusedLocked(Layer& layer) {
  for (auto& entry : layer.cache) {
    if (entry && entry->references < 1) {
      entry.reset();
      --layer.cacheCount;
    }
  }
}

void StartLocked(Layer& layer) {
  ReleaseUnusedLocked(layer);
  layer.started = true;
}

// "<directory>.DXA" with any letter case of the extension.
std::string ProbeArchiveFile(const std::string& hostDirectory) {
  static const char* const kSpellings[] = {"DXA", "dxa", "Dxa", "DXa", "DxA", "dXA", "dXa", "dxA"};
  for (const char* extension : kSpellings) {
    std::string candidate = hostDirectory + "." + extension;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
  }
  return {};
}

int OpenCachedArchive(Layer& layer, int hint, const std::string& key,
                      const std::string& hostDirectory) {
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
  if (layer.cacheCount >= kMaxArchives) {
    ReleaseUnusedLocked(layer);
    if (layer.cacheCount >= kMaxArchives) return -1;
  }
  const std::string path = ProbeArchiveFile(hostDirectory);
  if (path.empty()) return -1;
  auto entry = std::make_unique<ArchiveCacheEntry>();
  if (OpenArchiveFile(&entry->archive, path, nullptr) != 0) {
    // Its directory is then looked for further down, or as plain files.
    if (layer.reportedArchives.insert(path).second) {
      WriteLogText(("DXA file refused (not an archive, or damaged): " + path + "\n").c_str());
    }
    return -1;
  }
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

void DropReference(Layer& layer, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kMaxArchives) return;
  auto& entry = layer.cache[index];
  if (entry && entry->references > 0) --entry->references;
}

// The cache index of the archive that covers `full` (one reference taken) and
// the path inside it, or -1 when no archive does.
int FindArchiveForPath(Layer& layer, const FullPath& full, std::string* inner) {
  const Memo& memo = layer.memo;
  const std::size_t prefix = memo.prefixLength;
  if (memo.set && full.folded.size() > prefix + 1 && full.folded[prefix] == '/' &&
      full.folded.compare(0, prefix, memo.key, 0, prefix) == 0) {
    const int index = OpenCachedArchive(layer, memo.index, memo.key, memo.hostDirectory);
    if (index < 0) return -1;
    *inner = full.host.substr(prefix + 1);
    return index;
  }
  // The file name itself is never a candidate.
  for (std::size_t k = 0; k + 1 < full.componentEnds.size(); ++k) {
    const std::size_t end = full.componentEnds[k];
    std::string key = full.folded.substr(0, end) + ".DXA";
    const std::string hostDirectory = full.host.substr(0, end);
    const int index = OpenCachedArchive(layer, -1, key, hostDirectory);
    if (index < 0) continue;
    layer.memo = Memo{true, std::move(key), end, index, hostDirectory};
    *inner = full.host.substr(end + 1);
    return index;
  }
  return -1;
}

void FillFindData(const ArchiveFindData& from, DataFindData* to) {
  if (to == nullptr) return;
  std::memset(to, 0, sizeof *to);
  std::memcpy(to->name, from.name.data(), std::min(from.name.size(), sizeof to->name - 1));
  to->size = from.size;
  to->isDirectory = from.isDirectory ? 1 : 0;
}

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
  if (layer.started) return -1;
  StartLocked(layer);
  return 0;
}

int EndFileAccess() {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  if (!layer.started) return -1;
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
  if (path == nullptr || *path == '\0' || std::strlen(path) > kMaxPathBytes) return false;
  const std::string host = HostPath(path);
  const std::string cwd = CurrentFolder();
  std::vector<std::string_view> cwdParts;
  SplitHostPath(cwd, &cwdParts);
  std::vector<std::string_view> given;
  SplitHostPath(host, &given);

  // Components taken from the host's current directory are host names; the
  // rest is the game's text.
  std::vector<std::pair<std::string_view, bool>> parts;
  std::size_t i = 0;
  if (host[0] != '/') {
    if (cwd.empty()) return false;
    for (auto part : cwdParts) parts.emplace_back(part, false);
  } else {
    while (i < given.size() && i < cwdParts.size() && given[i] == cwdParts[i]) {
      parts.emplace_back(given[i], false);
      ++i;
    }
  }
  for (; i < given.size(); ++i) {
    if (given[i] == ".") continue;
    if (given[i] == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(given[i], true);
  }
  if (parts.empty()) return false;

  FullPath full;
  for (const auto& [part, gameText] : parts) {
    full.host += '/';
    full.host += part;
    full.folded += '/';
    AppendFolded(&full.folded, part, gameText);
    full.componentEnds.push_back(full.host.size());
  }
  if (full.host.size() > kMaxPathBytes) return false;
  *out = std::move(full);
  return true;
}

DataFileHandle OpenDataFile(const char* path, int readAhead, int ignored, int async) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
  if (!layer.started) StartLocked(layer);
  if (layer.openCount >= kMaxOpenFiles) {
    WriteLogText(txt::LogTooManyFiles);
    return 0;
  }
  std::size_t index = 0;
  while (index < kMaxOpenFiles && layer.slots[index]) ++index;
  if (index == kMaxOpenFiles) return 0;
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
    slot->plain = PlainDataFileOps().open(path, readAhead, ignored, async);
    if (slot->plain == 0) return 0;
  } else {
    slot->inArchive = true;
    slot->archiveIndex = archiveIndex;
    if (OpenFileInArchive(&slot->state, layer.cache[archiveIndex]->archive, inner) != 0) {
      // The archive stands for the whole directory: no plain file is tried.
      WriteLogText(txt::LogNotInArchive);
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
  return slot->inArchive ? 1 : PlainDataFileOps().ready(slot->plain);
}

int SetWorkingDirectory(const char* path) { return PlainDataFileOps().setWorkingDirectory(path); }

int GetWorkingDirectory(char* buffer) { return PlainDataFileOps().getWorkingDirectory(buffer); }

std::intptr_t FindFirstDataFile(const char* pattern, DataFindData* data) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.lock);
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
    if (entry && entry->archive.path == hostArchivePath) return static_cast<int>(entry->references);
  }
  return -1;
}

}  // namespace archive

void InstallArchiveFileAccess() {
  archive::InitFileAccess();
  SetDataFileOps(&archive::ArchiveDataFileOps());
}

void RemoveArchiveFileAccess() {
  SetDataFileOps(nullptr);
  archive::EndFileAccess();
}
