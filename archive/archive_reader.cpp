#include "archive/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_set>

namespace archive {

namespace {

std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t LoadU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(LoadU32(p)) | (static_cast<std::uint64_t>(LoadU32(p + 4)) << 32);
}

// Table reads. The tables are checked when the archive opens; these bounds
// checks only keep a mistake of ours from reading past the block.
std::uint32_t TableU32(const Archive& a, std::uint64_t offset) {
  if (offset + 4 > a.table.size()) return 0;
  return LoadU32(a.table.data() + offset);
}
std::uint16_t TableU16(const Archive& a, std::uint64_t offset) {
  if (offset + 2 > a.table.size()) return 0;
  return LoadU16(a.table.data() + offset);
}
std::uint64_t TableU64(const Archive& a, std::uint64_t offset) {
  if (offset + 8 > a.table.size()) return 0;
  return LoadU64(a.table.data() + offset);
}

std::uint64_t DirRecord(const Archive& a, std::uint32_t dir) {
  return static_cast<std::uint64_t>(a.dirTableOffset) + dir;
}
std::uint32_t DirCount(const Archive& a, std::uint32_t dir) {
  return TableU32(a, DirRecord(a, dir) + dxa::kDirCount);
}
std::uint32_t DirParent(const Archive& a, std::uint32_t dir) {
  return TableU32(a, DirRecord(a, dir) + dxa::kDirParent);
}
// Offset in the table block of entry i of a directory.
std::uint64_t EntryRecord(const Archive& a, std::uint32_t dir, std::uint32_t i) {
  return static_cast<std::uint64_t>(a.fileTableOffset) +
         TableU32(a, DirRecord(a, dir) + dxa::kDirFirst) +
         static_cast<std::uint64_t>(i) * a.recordSize;
}
bool IsDirectoryRecord(const Archive& a, std::uint64_t record) {
  return (TableU32(a, record + dxa::kRecAttributes) & dxa::kAttributeDirectory) != 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::uint8_t FoldByte(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// ASCII upper-casing that leaves double-byte characters whole.
std::string FoldText(int codePageClass, std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(out[i]);
    if (IsLeadByte(codePageClass, c)) {
      ++i;
    } else {
      out[i] = static_cast<char>(FoldByte(c));
    }
  }
  return out;
}

// Position of the last byte of `seps` outside double-byte characters, or npos.
std::size_t LastSeparator(int codePageClass, std::string_view path, std::string_view seps) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(path[i]);
    if (IsLeadByte(codePageClass, c)) {
      ++i;
    } else if (seps.find(path[i]) != std::string_view::npos) {
      last = i;
    }
  }
  return last;
}

// A name entry's folded or own-case name, without its padding.
std::string EntryName(const Archive& a, std::uint64_t record, bool ownCase) {
  const std::uint64_t name = TableU32(a, record + dxa::kRecName);
  const std::uint64_t bytes = 4ull * TableU16(a, name);
  const std::uint64_t start = name + dxa::kNameHeadSize + (ownCase ? bytes : 0);
  if (start + bytes > a.table.size()) return {};
  const char* p = reinterpret_cast<const char*>(a.table.data() + start);
  return std::string(p, strnlen(p, bytes));
}

bool NameMatches(const Archive& a, std::uint64_t record, const ArchiveSearchName& name) {
  const std::uint64_t entry = TableU32(a, record + dxa::kRecName);
  if (TableU16(a, entry) != name.units || TableU16(a, entry + 2) != name.sum) return false;
  const std::uint64_t start = entry + dxa::kNameHeadSize;
  if (start + name.folded.size() > a.table.size()) return false;
  return std::memcmp(a.table.data() + start, name.folded.data(), name.folded.size()) == 0;
}

std::uint64_t RecordPackedSize(const Archive& a, std::uint64_t record) {
  if (a.version < dxa::kFirstPackingVersion) return dxa::kNotPacked;
  return TableU32(a, record + dxa::kRecPackedSize);
}

// Every directory reachable from the root, every record and name it lists and
// every file's data must lie inside the table block and the file; each
// directory must name the one that lists it as its parent, and none may be
// reached twice. After this, lookups only ever follow checked offsets.
bool TablesAreSound(const Archive& a, std::uint64_t fileSize) {
  const std::uint64_t tableSize = a.table.size();
  if (a.fileTableOffset > tableSize || a.dirTableOffset > tableSize) return false;
  const std::uint64_t fileTableSize = tableSize - a.fileTableOffset;
  const std::uint64_t dirTableSize = tableSize - a.dirTableOffset;
  if (dirTableSize < dxa::kDirRecordSize) return false;
  if (DirParent(a, 0) != dxa::kNoParent) return false;

  // Directories may share entry ranges without looping; this caps the work a
  // crafted table can ask for.
  std::uint64_t budget = 1u << 24;
  std::vector<std::uint32_t> pending{0};
  std::unordered_set<std::uint32_t> seen{0};
  while (!pending.empty()) {
    const std::uint32_t dir = pending.back();
    pending.pop_back();
    const std::uint64_t count = DirCount(a, dir);
    const std::uint64_t first = TableU32(a, DirRecord(a, dir) + dxa::kDirFirst);
    if (first + count * a.recordSize > fileTableSize) return false;
    if (count > budget) return false;
    budget -= count;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t record = EntryRecord(a, dir, i);
      const std::uint64_t name = TableU32(a, record + dxa::kRecName);
      if (name + dxa::kNameHeadSize > tableSize) return false;
      if (name + dxa::kNameHeadSize + 8ull * TableU16(a, name) > tableSize) return false;
      const std::uint32_t address = TableU32(a, record + dxa::kRecAddress);
      if (IsDirectoryRecord(a, record)) {
        if (static_cast<std::uint64_t>(address) + dxa::kDirRecordSize > dirTableSize) return false;
        if (DirParent(a, address) != dir) return false;
        if (!seen.insert(address).second) return false;
        pending.push_back(address);
        continue;
      }
      const std::uint64_t packedSize = RecordPackedSize(a, record);
      const std::uint64_t extent =
          packedSize != dxa::kNotPacked ? packedSize : TableU32(a, record + dxa::kRecSize);
      if (packedSize != dxa::kNotPacked && packedSize < dxa::kLzHeadSize) return false;
      if (static_cast<std::uint64_t>(a.dataOffset) + address + extent > fileSize) return false;
    }
  }
  return true;
}

class HostSource final : public ArchiveSource {
 public:
  HostSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~HostSource() override { ::close(fd_); }
  HostSource(const HostSource&) = delete;
  HostSource& operator=(const HostSource&) = delete;

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
      const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }
  std::uint64_t Size() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
};

class MemorySource final : public ArchiveSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
    if (n == 0) return 0;
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  std::uint64_t Size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace

void MakeArchiveKey(const char* keyString, std::uint8_t out[dxa::kKeySize]) {
  const std::size_t length = keyString ? std::strlen(keyString) : 0;
  for (int i = 0; i < dxa::kKeySize; ++i) {
    out[i] = length == 0 ? dxa::kKeyFill : static_cast<std::uint8_t>(keyString[i % length]);
  }
  for (int i = 0; i < dxa::kKeySize; ++i) {
    const dxa::KeyOp& op = dxa::kKeyOps[i];
    unsigned b = op.invert ? static_cast<std::uint8_t>(~out[i]) : out[i];
    const unsigned r = op.rotateLeft & 7u;
    b = ((b << r) | (b >> ((8 - r) & 7))) & 0xFFu;
    out[i] = static_cast<std::uint8_t>(b ^ op.xorWith);
  }
}

void ScrambleArchiveBytes(std::size_t size, std::uint8_t* buffer, std::uint64_t fileOffset,
                          const std::uint8_t key[dxa::kKeySize]) {
  std::size_t k = static_cast<std::size_t>(fileOffset % dxa::kKeySize);
  for (std::size_t i = 0; i < size; ++i) {
    buffer[i] ^= key[k];
    if (++k == dxa::kKeySize) k = 0;
  }
}

std::int64_t DecompressLz(const std::uint8_t* packed, std::size_t available, std::uint8_t* out,
                          std::size_t outCapacity) {
  if (packed == nullptr || available < dxa::kLzHeadSize) return -1;
  const std::uint32_t unpackedSize = LoadU32(packed);
  const std::uint32_t packedSize = LoadU32(packed + 4);
  const std::uint8_t escape = packed[8];
  if (packedSize < dxa::kLzHeadSize || packedSize > available) return -1;
  if (out == nullptr) return unpackedSize;
  if (unpackedSize > outCapacity) return -1;

  std::size_t in = dxa::kLzHeadSize;
  std::size_t written = 0;
  while (in < packedSize) {
    const std::uint8_t b = packed[in++];
    if (b != escape) {
      if (written >= unpackedSize) return -1;
      out[written++] = b;
      continue;
    }
    if (in >= packedSize) return -1;
    unsigned code = packed[in++];
    if (code == escape) {
      if (written >= unpackedSize) return -1;
      out[written++] = escape;
      continue;
    }
    if (code > escape) --code;
    std::size_t length = code >> 3;
    if (code & 4u) {
      if (in >= packedSize) return -1;
      length |= static_cast<std::size_t>(packed[in++]) << 5;
    }
    length += dxa::kLzMinCopy;
    const unsigned distanceBytes = (code & 3u) + 1;
    if (distanceBytes > 3 || packedSize - in < distanceBytes) return -1;
    std::size_t distance = 0;
    for (unsigned i = 0; i < distanceBytes; ++i) distance |= static_cast<std::size_t>(packed[in + i]) << (8 * i);
    in += distanceBytes;
    distance += 1;
    if (distance > written || length > unpackedSize - written) return -1;
    const std::uint8_t* from = out + written - distance;
    if (distance >= length) {
      std::memcpy(out + written, from, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) out[written + i] = from[i];
    }
    written += length;
  }
  if (written != unpackedSize) return -1;
  return unpackedSize;
}

std::unique_ptr<ArchiveSource> OpenHostArchiveSource(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostSource>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<ArchiveSource> MakeMemoryArchiveSource(std::string bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

bool IsLeadByte(int codePageClass, std::uint8_t byte) {
  if (codePageClass >= 2) return byte >= 0x80;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

int CodePageClass(std::uint32_t codePage) {
  switch (codePage) {
    case dxa::kCodePageJapanese: return 1;
    case dxa::kCodePageKorean: return 2;
    case dxa::kCodePageTraditionalChinese: return 3;
    case dxa::kCodePageSimplifiedChinese: return 4;
    default: return 0;
  }
}

int OpenArchiveFile(Archive* archive, const std::string& hostPath, const char* keyString) {
  if (archive->open) return -1;
  auto source = OpenHostArchiveSource(hostPath);
  if (!source) return -1;
  return OpenArchiveFromSource(archive, std::move(source), hostPath, keyString);
}

int OpenArchiveFromSource(Archive* archive, std::unique_ptr<ArchiveSource> source,
                          const std::string& path, const char* keyString) {
  if (archive->open || !source) return -1;
  Archive& a = *archive;
  MakeArchiveKey(keyString, a.key);

  std::uint8_t head[dxa::kHeaderSizeV4] = {};
  if (source->ReadAt(0, head, dxa::kHeaderPeekSize) != dxa::kHeaderPeekSize) return -1;
  std::uint8_t peek[dxa::kHeaderPeekSize];
  std::memcpy(peek, head, sizeof peek);
  ScrambleArchiveBytes(sizeof peek, peek, 0, a.key);
  if (peek[0] != dxa::kMagic0 || peek[1] != dxa::kMagic1) {
    std::memset(a.key, dxa::kSecondKeyByte, sizeof a.key);
    std::memcpy(peek, head, sizeof peek);
    ScrambleArchiveBytes(sizeof peek, peek, 0, a.key);
    if (peek[0] != dxa::kMagic0 || peek[1] != dxa::kMagic1) return -1;
  }
  const std::uint16_t version = LoadU16(peek + 2);
  if (version > dxa::kMaxVersion) return -1;
  const std::uint32_t headerSize = version >= 4 ? dxa::kHeaderSizeV4 : dxa::kHeaderSizeV0;
  const std::size_t rest = headerSize - dxa::kHeaderPeekSize;
  if (source->ReadAt(dxa::kHeaderPeekSize, head + dxa::kHeaderPeekSize, rest) != rest) return -1;
  ScrambleArchiveBytes(headerSize, head, 0, a.key);

  a.magic = LoadU16(head);
  a.version = version;
  a.tableSize = LoadU32(head + 4);
  a.dataOffset = LoadU32(head + 8);
  a.tableOffset = LoadU32(head + 12);
  a.fileTableOffset = LoadU32(head + 16);
  a.dirTableOffset = LoadU32(head + 20);
  a.codePage = 0;
  if (version >= 4) {
    a.codePage = LoadU32(head + 24);
    if (CodePageClass(a.codePage) == 0) a.codePage = 0;
  }
  a.codePageClass = CodePageClass(a.codePage);
  a.recordSize = version >= dxa::kFirstPackingVersion ? dxa::kFileRecordSizeV2 : dxa::kFileRecordSizeV0;

  const std::uint64_t fileSize = source->Size();
  if (static_cast<std::uint64_t>(a.tableOffset) + a.tableSize > fileSize || a.dataOffset > fileSize) {
    a = Archive{};
    return -1;
  }
  try {
    a.table.resize(a.tableSize);
  } catch (const std::bad_alloc&) {
    a = Archive{};
    return -1;
  }
  if (source->ReadAt(a.tableOffset, a.table.data(), a.table.size()) != a.table.size()) {
    a = Archive{};
    return -1;
  }
  ScrambleArchiveBytes(a.table.size(), a.table.data(), a.tableOffset, a.key);
  if (!TablesAreSound(a, fileSize)) {
    a = Archive{};
    return -1;
  }
  a.source = std::move(source);
  a.path = path;
  a.open = true;
  return 0;
}

void CloseArchive(Archive* archive) { *archive = Archive{}; }

std::optional<ArchiveSearchName> MakeArchiveSearchName(const Archive& archive,
                                                       std::string_view component,
                                                       std::size_t* length) {
  ArchiveSearchName name;
  std::size_t i = 0;
  while (i < component.size() && !IsSeparator(component[i])) {
    const auto c = static_cast<std::uint8_t>(component[i]);
    if (IsLeadByte(archive.codePageClass, c) && i + 1 < component.size()) {
      name.folded += component[i];
      name.folded += component[i + 1];
      i += 2;
    } else {
      name.folded += static_cast<char>(FoldByte(c));
      ++i;
    }
  }
  if (length) *length = i;
  unsigned sum = 0;
  for (char c : name.folded) sum += static_cast<std::uint8_t>(c);
  name.sum = static_cast<std::uint16_t>(sum);
  const std::size_t padded = (name.folded.size() + 4) / 4 * 4;
  if (padded / 4 > 0xFFFF) return std::nullopt;
  name.folded.resize(padded, '\0');
  name.units = static_cast<std::uint16_t>(padded / 4);
  return name;
}

std::optional<std::uint32_t> EnterArchiveSubdirectory(const Archive& archive, std::uint32_t dir,
                                                      const ArchiveSearchName& name) {
  const std::uint32_t count = DirCount(archive, dir);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t record = EntryRecord(archive, dir, i);
    if (IsDirectoryRecord(archive, record) && NameMatches(archive, record, name)) {
      return TableU32(archive, record + dxa::kRecAddress);
    }
  }
  return std::nullopt;
}

int ChangeArchiveDirectory(const Archive& archive, std::uint32_t* dir, std::string_view path,
                           ArchiveSearchName* lastName) {
  std::uint32_t current = *dir;
  std::size_t pos = 0;
  if (!path.empty() && IsSeparator(path[0])) {
    current = 0;
    pos = 1;
  }
  while (pos < path.size()) {
    std::size_t length = 0;
    auto name = MakeArchiveSearchName(archive, path.substr(pos), &length);
    if (!name) return -1;
    const std::string_view component = path.substr(pos, length);
    if (component == ".") {
      // stays
    } else if (component == "..") {
      if (current == 0) return -1;
      current = DirParent(archive, current);
    } else if (component.empty()) {
      return -1;
    } else {
      auto next = EnterArchiveSubdirectory(archive, current, *name);
      if (!next) return -1;
      current = *next;
    }
    if (lastName) *lastName = *name;
    pos += length + 1;  // a trailing separator ends the walk here
  }
  *dir = current;
  return 0;
}

std::optional<std::uint32_t> FindArchiveFileEntry(std::string_view path, const Archive& archive) {
  if (!archive.open) return std::nullopt;
  std::uint32_t dir = 0;
  const std::size_t cut = LastSeparator(archive.codePageClass, path, "\\/");
  std::string_view file = path;
  if (cut != std::string_view::npos) {
    const std::string_view dirPart = path.substr(0, cut == 0 ? 1 : cut);
    if (ChangeArchiveDirectory(archive, &dir, dirPart, nullptr) != 0) return std::nullopt;
    file = path.substr(cut + 1);
  }
  if (file.empty()) return std::nullopt;
  std::size_t length = 0;
  auto name = MakeArchiveSearchName(archive, file, &length);
  if (!name || length != file.size()) return std::nullopt;
  const std::uint32_t count = DirCount(archive, dir);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t record = EntryRecord(archive, dir, i);
    if (!IsDirectoryRecord(archive, record) && NameMatches(archive, record, *name)) {
      return static_cast<std::uint32_t>(record);
    }
  }
  return std::nullopt;
}

int OpenFileInArchive(ArchiveFileState* state, const Archive& archive, std::string_view innerPath) {
  const auto found = FindArchiveFileEntry(innerPath, archive);
  if (!found) return -1;
  ArchiveFileState s;
  s.archive = &archive;
  s.record = *found;
  s.size = TableU32(archive, s.record + dxa::kRecSize);
  s.dataPosition = static_cast<std::uint64_t>(archive.dataOffset) +
                   TableU32(archive, s.record + dxa::kRecAddress);
  const std::uint64_t packedSize = RecordPackedSize(archive, s.record);
  if (packedSize != dxa::kNotPacked) {
    // One code byte yields at most 8195 / 4 bytes, so a head claiming more
    // than that is damaged; checking first keeps it from sizing our buffer.
    if (s.size > (packedSize - dxa::kLzHeadSize) * 2049) return -1;
    try {
      std::vector<std::uint8_t> packed(packedSize);
      if (archive.source->ReadAt(s.dataPosition, packed.data(), packed.size()) != packed.size()) {
        return -1;
      }
      ScrambleArchiveBytes(packed.size(), packed.data(), s.dataPosition, archive.key);
      if (LoadU32(packed.data()) != s.size || LoadU32(packed.data() + 4) != packedSize) return -1;
      s.unpacked.resize(s.size);
      std::uint8_t none = 0;
      std::uint8_t* out = s.unpacked.empty() ? &none : s.unpacked.data();
      if (DecompressLz(packed.data(), packed.size(), out, s.unpacked.size()) !=
          static_cast<std::int64_t>(s.size)) {
        return -1;
      }
    } catch (const std::bad_alloc&) {
      return -1;
    }
    s.packed = true;
  }
  *state = std::move(s);
  return 0;
}

std::size_t ReadFileInArchive(ArchiveFileState* state, void* buffer, std::size_t bytes) {
  ArchiveFileState& s = *state;
  if (s.archive == nullptr || s.endFlag) return 0;
  if (s.position >= s.size) {
    s.endFlag = 1;
    return 0;
  }
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, s.size - s.position));
  if (s.packed) {
    std::memcpy(buffer, s.unpacked.data() + s.position, n);
  } else {
    const std::uint64_t offset = s.dataPosition + s.position;
    n = s.archive->source->ReadAt(offset, buffer, n);
    ScrambleArchiveBytes(n, static_cast<std::uint8_t*>(buffer), offset, s.archive->key);
  }
  s.position += n;
  s.endFlag = 0;
  return n;
}

int SeekFileInArchive(ArchiveFileState* state, std::int64_t offset, int origin) {
  ArchiveFileState& s = *state;
  const auto size = static_cast<std::int64_t>(s.size);
  std::int64_t base = 0;
  if (origin == 1) {
    base = static_cast<std::int64_t>(s.position);
  } else if (origin == 2) {
    base = size;
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
  s.position = static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, size));
  s.endFlag = 0;
  return 0;
}

std::int64_t TellFileInArchive(const ArchiveFileState& state) {
  return static_cast<std::int64_t>(state.position);
}

int IsFileInArchiveAtEnd(const ArchiveFileState& state) { return state.endFlag ? -1 : 0; }

void CloseFileInArchive(ArchiveFileState* state) { *state = ArchiveFileState{}; }

void SplitArchivePath(const Archive& archive, std::string_view path, std::string* dir,
                      std::string* name) {
  const std::size_t cut = LastSeparator(archive.codePageClass, path, "\\/:");
  if (cut == std::string_view::npos) {
    dir->clear();
    *name = FoldText(archive.codePageClass, path);
    return;
  }
  *dir = FoldText(archive.codePageClass, path.substr(0, cut == 0 ? 1 : cut));
  *name = FoldText(archive.codePageClass, path.substr(cut + 1));
}

int MatchArchiveWildcard(const Archive& archive, std::string_view name, std::string_view pattern) {
  const int cls = archive.codePageClass;
  std::size_t n = 0;
  std::size_t p = 0;
  for (;;) {
    if (p == pattern.size()) return n == name.size() ? 0 : -1;
    const auto pc = static_cast<std::uint8_t>(pattern[p]);
    if (pc == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return 0;
      // No backtracking: the first occurrence of the next pattern byte wins.
      const char target = pattern[p];
      while (n < name.size() && name[n] != target) {
        n += IsLeadByte(cls, static_cast<std::uint8_t>(name[n])) ? 2 : 1;
      }
      if (n >= name.size()) return -1;
      continue;
    }
    if (pc == '?') {
      if (n >= name.size()) return -1;
      ++n;
      ++p;
      continue;
    }
    if (IsLeadByte(cls, pc) && p + 1 < pattern.size()) {
      if (n + 1 >= name.size() || name[n] != pattern[p] || name[n + 1] != pattern[p + 1]) return -1;
      n += 2;
      p += 2;
      continue;
    }
    if (n >= name.size() || name[n] != pattern[p]) return -1;
    ++n;
    ++p;
  }
}

std::unique_ptr<ArchiveSearch> FirstArchiveMatch(const Archive& archive, std::string_view pattern,
                                                 ArchiveFindData* data) {
  if (!archive.open) return nullptr;
  std::string dirPart;
  std::string namePart;
  SplitArchivePath(archive, pattern, &dirPart, &namePart);
  std::uint32_t dir = 0;
  if (!dirPart.empty() && ChangeArchiveDirectory(archive, &dir, dirPart, nullptr) != 0) return nullptr;
  auto search = std::make_unique<ArchiveSearch>();
  search->archive = &archive;
  search->pattern = std::move(namePart);
  search->dir = dir;
  if (NextArchiveMatch(search.get(), data) != 0) return nullptr;
  return search;
}

int NextArchiveMatch(ArchiveSearch* search, ArchiveFindData* data) {
  const Archive& a = *search->archive;
  const std::uint32_t pseudo = search->dir == 0 ? 1 : 2;
  const std::uint64_t total = static_cast<std::uint64_t>(pseudo) + DirCount(a, search->dir);
  while (search->next < total) {
    const std::uint32_t i = search->next++;
    if (i < pseudo) {
      const char* name = i == 0 ? "." : "..";
      if (MatchArchiveWildcard(a, name, search->pattern) == 0) {
        *data = ArchiveFindData{};
        data->name = name;
        data->isDirectory = true;
        return 0;
      }
      continue;
    }
    const std::uint64_t record = EntryRecord(a, search->dir, i - pseudo);
    if (MatchArchiveWildcard(a, EntryName(a, record, false), search->pattern) != 0) continue;
    *data = ArchiveFindData{};
    data->name = EntryName(a, record, true);
    data->isDirectory = IsDirectoryRecord(a, record);
    data->size = data->isDirectory ? 0 : TableU32(a, record + dxa::kRecSize);
    data->created = TableU64(a, record + dxa::kRecCreated);
    data->written = TableU64(a, record + dxa::kRecWritten);
    return 0;
  }
  return -1;
}

}  // namespace archive
