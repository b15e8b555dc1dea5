/*
 * Reads DXA archives from a host file or from memory. The header and the whole table block are
 * read once and unscrambled by XOR with the key, and TablesAreSound checks the table once so later
 * lookups decode records straight from memory. A path is resolved by folding each component into
 * the stored name form and scanning directory records, which are named by their offset.
 * FindArchiveFileEntry feeds OpenFileInArchive, which unpacks a packed member into memory at open
 * and leaves other members to be read from the source on demand. Searches walk one directory's
 * records after the "." and ".." pseudo entries, matching folded names against a folded pattern.
 * File states and searches keep a pointer to the Archive, so it must stay open and in place while
 * they are used.
 */
#include "archive/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/cp932.h"
#include "platform/kit.h"

namespace archive {

namespace {

// No data file the game reads is larger (the kit refuses bigger ones), so a
// packed member claiming more is damaged and is refused before allocation.
constexpr std::uint64_t kMaxUnpackedBytes = 512u << 20;

// Assembles four bytes as a little-endian 32-bit value; the caller must ensure four bytes are
// readable.
std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Little-endian fields taken one after another from a block. The decoders
// check that a record lies inside its block before reading it; a field past
// the end reads as 0 so that a mistake of ours cannot read beyond it.
class FieldReader {
 public:
  FieldReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
  std::uint64_t U64() { return Take(8); }
  std::string_view Bytes(std::size_t n) {
    // Written as size_ - pos_ so the test cannot wrap, since pos_ never exceeds size_. A short
    // request moves the cursor to the end, so every later field also reads as empty or 0.
    if (size_ - pos_ < n) {
      pos_ = size_;
      return {};
    }
    // The view points into the caller's block without copying, so it is valid only while that
    // block lives; for name entries that block is the archive's table vector.
    const std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }

 private:
  std::uint64_t Take(unsigned n) {
    if (size_ - pos_ < n) {
      pos_ = size_;
      return 0;
    }
    std::uint64_t value = 0;
    // Byte i goes into bits 8*i, so the bytes 0x34 0x12 give 0x1234.
    for (unsigned i = 0; i < n; ++i) value |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += n;
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The header fields that `size` unscrambled bytes hold; the rest stay 0, so
// the first few bytes are enough for the magic and the version.
ArchiveHeader DecodeArchiveHeader(const std::uint8_t* bytes, std::size_t size) {
  FieldReader in(bytes, size);
  ArchiveHeader h;
  h.magic = in.U16();
  h.version = in.U16();
  h.tableSize = in.U32();
  h.dataOffset = in.U32();
  h.tableOffset = in.U32();
  h.fileTableOffset = in.U32();
  h.dirTableOffset = in.U32();
  // Versions below 4 have no code-page field, so it stays 0 and later maps to class 0.
  h.codePage = h.version >= 4 ? in.U32() : 0;
  return h;
}

// Compared after unscrambling, so a match also shows that the key was right.
bool HasMagic(const ArchiveHeader& h) { return h.magic == dxa::kMagic; }

// A part of the table block; std::nullopt when it does not lie inside.
std::optional<FieldReader> TableSpan(const Archive& a, std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t tableSize = a.table.size();
  // Testing offset first keeps tableSize - offset from wrapping. For example, with a table of 100
  // bytes, offset 90 and size 12 is refused because only 10 bytes remain.
  if (offset > tableSize || tableSize - offset < size) return std::nullopt;
  return FieldReader(a.table.data() + offset, static_cast<std::size_t>(size));
}

std::optional<ArchiveDirRecord> DecodeDirRecord(const Archive& a, std::uint32_t dir) {
  // Directory offsets are relative to the directory table, and the sum is taken in 64 bits so a
  // large offset cannot wrap past the check.
  auto in = TableSpan(a, static_cast<std::uint64_t>(a.header.dirTableOffset) + dir, dxa::kDirRecordSize);
  if (!in) return std::nullopt;
  ArchiveDirRecord d;
  d.self = in->U32();
  d.parent = in->U32();
  d.entryCount = in->U32();
  d.firstEntry = in->U32();
  return d;
}

// `offset` is within the table block.
std::optional<ArchiveFileRecord> DecodeFileRecord(const Archive& a, std::uint64_t offset) {
  // recordSize was fixed from the version at open, so the span covers exactly the fields read
  // below, including packedSize only when that field is present.
  auto in = TableSpan(a, offset, a.recordSize);
  if (!in) return std::nullopt;
  ArchiveFileRecord r;
  r.nameOffset = in->U32();
  r.attributes = in->U32();
  r.created = in->U64();
  r.accessed = in->U64();
  r.written = in->U64();
  r.dataAddress = in->U32();
  r.size = in->U32();
  r.packedSize = a.header.version >= dxa::kFirstPackingVersion ? in->U32() : dxa::kNotPacked;
  return r;
}

// Both names must lie inside the table block.
std::optional<ArchiveNameEntry> DecodeNameEntry(const Archive& a, std::uint32_t nameOffset) {
  auto head = TableSpan(a, nameOffset, dxa::kNameHeadSize);
  if (!head) return std::nullopt;
  ArchiveNameEntry e;
  e.units = head->U16();
  e.sum = head->U16();
  // Each name holds `units` 4-byte units; for example, units 3 gives 12 folded bytes followed by
  // 12 own-case bytes, 24 bytes after the head.
  const std::uint64_t nameBytes = 4ull * e.units;
  auto names = TableSpan(a, static_cast<std::uint64_t>(nameOffset) + dxa::kNameHeadSize, 2 * nameBytes);
  if (!names) return std::nullopt;
  e.folded = names->Bytes(nameBytes);
  e.ownCase = names->Bytes(nameBytes);
  return e;
}

// Entry i of a directory, from the file table.
std::optional<ArchiveFileRecord> DirEntry(const Archive& a, const ArchiveDirRecord& dir,
                                          std::uint32_t i) {
  // Entries are contiguous in the file table, so entry i starts at fileTableOffset + firstEntry +
  // i * recordSize, all computed in 64 bits.
  return DecodeFileRecord(a, static_cast<std::uint64_t>(a.header.fileTableOffset) + dir.firstEntry +
                                 static_cast<std::uint64_t>(i) * a.recordSize);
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
    // A lead byte and its trail byte are skipped together, so a trail byte that falls in 'a'..'z'
    // is not upper-cased.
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
      // Skipping the trail byte keeps a trail byte equal to a separator from counting as one.
      ++i;
    } else if (seps.find(path[i]) != std::string_view::npos) {
      last = i;
    }
  }
  return last;
}

// A record's folded or own-case name, without its padding.
std::string EntryName(const Archive& a, const ArchiveFileRecord& record, bool ownCase) {
  const auto entry = DecodeNameEntry(a, record.nameOffset);
  if (!entry) return {};
  const std::string_view name = ownCase ? entry->ownCase : entry->folded;
  // Cuts at the first zero byte of the padding; a name with no zero byte keeps all its units.
  return std::string(name.substr(0, name.find('\0')));
}

bool NameMatches(const Archive& a, const ArchiveFileRecord& record, const ArchiveSearchName& name) {
  const auto entry = DecodeNameEntry(a, record.nameOffset);
  // Units and sum are cheap to compare and reject most names before the full byte comparison,
  // which also covers the zero padding.
  return entry && entry->units == name.units && entry->sum == name.sum && entry->folded == name.folded;
}

// Every directory reachable from the root, every record and name it lists and
// every file's data must lie inside the table block and the file; each
// directory must name the one that lists it as its parent, and none may be
// reached twice. After this, lookups only ever follow checked offsets.
bool TablesAreSound(const Archive& a, std::uint64_t fileSize) {
  const std::uint64_t tableSize = a.table.size();
  // Both table offsets must lie inside the table before fileTableSize is derived from them.
  if (a.header.fileTableOffset > tableSize || a.header.dirTableOffset > tableSize) return false;
  const std::uint64_t fileTableSize = tableSize - a.header.fileTableOffset;
  const auto root = DecodeDirRecord(a, 0);
  // The root must exist at directory offset 0 and have no parent.
  if (!root || root->parent != dxa::kNoParent) return false;

  // Directories may share entry ranges without looping; this caps the work a
  // crafted table can ask for.
  std::uint64_t budget = 1u << 24;
  std::vector<std::uint32_t> pending{0};
  // Holds every directory offset queued so far, starting with the root, so a directory listed
  // twice or a loop back to an ancestor is refused.
  std::unordered_set<std::uint32_t> seen{0};
  while (!pending.empty()) {
    const std::uint32_t dirOffset = pending.back();
    pending.pop_back();
    const auto dir = DecodeDirRecord(a, dirOffset);
    if (!dir) return false;
    const std::uint64_t count = dir->entryCount;
    // Checks the directory's whole entry range against the file table at once, in 64 bits because
    // count is 64-bit.
    if (dir->firstEntry + count * a.recordSize > fileTableSize) return false;
    // Counted before any record is decoded, so the total over all directories stays at or under
    // 16,777,216 records.
    if (count > budget) return false;
    budget -= count;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto record = DirEntry(a, *dir, i);
      if (!record || !DecodeNameEntry(a, record->nameOffset)) return false;
      if (record->IsDirectory()) {
        const auto sub = DecodeDirRecord(a, record->dataAddress);
        // This check ties each subdirectory to the directory that lists it, which is the link ".."
        // follows later.
        if (!sub || sub->parent != dirOffset) return false;
        if (!seen.insert(record->dataAddress).second) return false;
        pending.push_back(record->dataAddress);
        continue;
      }
      // A packed file occupies packedSize bytes in the data area; an unpacked one occupies size
      // bytes.
      const std::uint64_t extent = record->IsPacked() ? record->packedSize : record->size;
      // A packed member too short for the LZ head is refused here, so OpenFileInArchive can
      // subtract kLzHeadSize from packedSize without wrapping.
      if (record->IsPacked() && record->packedSize < dxa::kLzHeadSize) return false;
      // Data addresses are relative to the data area, and the 64-bit sum cannot wrap.
      if (static_cast<std::uint64_t>(a.header.dataOffset) + record->dataAddress + extent > fileSize) {
        return false;
      }
    }
  }
  return true;
}

class HostSource final : public ArchiveSource {
 public:
  // Takes ownership of fd. The size is the one seen at open and is never refreshed.
  HostSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~HostSource() override { ::close(fd_); }
  // Copying is deleted so the descriptor is closed exactly once.
  HostSource(const HostSource&) = delete;
  HostSource& operator=(const HostSource&) = delete;

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
      // pread reads at an absolute offset without a shared file position, so ReadAt can be const
      // and calls do not disturb one another.
      const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
      // A read interrupted by a signal is retried. Any other error, or end of file (0), stops the
      // loop, and the bytes read so far are returned.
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
    // Clamped to the bytes left after offset; for example, 10 bytes with offset 8 and size 5 gives
    // 2.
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
    // The key string repeats to fill the key, so a 3-byte string gives bytes 0,1,2,0,1,2 and so
    // on.
    out[i] = length == 0 ? dxa::kKeyFill : static_cast<std::uint8_t>(keyString[i % length]);
  }
  for (int i = 0; i < dxa::kKeySize; ++i) {
    // Each key byte then gets its own fixed transform from kKeyOps: optional inversion, a left
    // rotation, then an XOR.
    const dxa::KeyOp& op = dxa::kKeyOps[i];
    unsigned b = op.invert ? static_cast<std::uint8_t>(~out[i]) : out[i];
    const unsigned r = op.rotateLeft & 7u;
    // An 8-bit rotation; when r is 0 both shifts are 0 and the byte is unchanged.
    b = ((b << r) | (b >> ((8 - r) & 7))) & 0xFFu;
    out[i] = static_cast<std::uint8_t>(b ^ op.xorWith);
  }
}

void ScrambleArchiveBytes(std::size_t size, std::uint8_t* buffer, std::uint64_t fileOffset,
                          const std::uint8_t key[dxa::kKeySize]) {
  // The key index follows the absolute file offset, so a read starting anywhere uses the same key
  // bytes as one from the start; offset kKeySize + 1 starts at key byte 1.
  std::size_t k = static_cast<std::size_t>(fileOffset % dxa::kKeySize);
  for (std::size_t i = 0; i < size; ++i) {
    buffer[i] ^= key[k];
    if (++k == dxa::kKeySize) k = 0;
  }
}

std::int64_t DecompressLz(const std::uint8_t* packed, std::size_t available, std::uint8_t* out,
                          std::size_t outCapacity) {
  if (packed == nullptr || available < dxa::kLzHeadSize) return -1;
  // The head holds the unpacked size at bytes 0-3, the packed size (head included) at bytes 4-7
  // and the escape byte at byte 8, all little-endian.
  const std::uint32_t unpackedSize = LoadU32(packed);
  const std::uint32_t packedSize = LoadU32(packed + 4);
  const std::uint8_t escape = packed[8];
  // Bytes beyond packedSize are never read, even when `available` is larger.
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
    // The escape byte twice in a row stands for one literal escape byte.
    if (code == escape) {
      if (written >= unpackedSize) return -1;
      out[written++] = escape;
      continue;
    }
    // Codes above the escape are stored one higher because the escape value itself means a
    // literal; subtracting 1 restores the sequence.
    if (code > escape) --code;
    // Bits 3-7 give the low five bits of the length, bit 2 says another byte supplies the bits
    // above them, and bits 0-1 give the width of the distance field.
    std::size_t length = code >> 3;
    if (code & 4u) {
      if (in >= packedSize) return -1;
      length |= static_cast<std::size_t>(packed[in++]) << 5;
    }
    length += dxa::kLzMinCopy;
    const unsigned distanceBytes = (code & 3u) + 1;
    // The widths come out as 1 to 4 bytes, and a width of 4 is refused.
    if (distanceBytes > 3 || packedSize - in < distanceBytes) return -1;
    std::size_t distance = 0;
    for (unsigned i = 0; i < distanceBytes; ++i) distance |= static_cast<std::size_t>(packed[in + i]) << (8 * i);
    in += distanceBytes;
    // Distances are stored minus one, so a stored 0 copies from the byte just written.
    distance += 1;
    if (distance > written || length > unpackedSize - written) return -1;
    const std::uint8_t* from = out + written - distance;
    // When source and destination overlap, the copy must run byte by byte so it reads bytes it has
    // just written; for example, distance 1 and length 5 repeat the last byte five times. memcpy
    // is used only when the two do not overlap.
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
  // Never waits on a pipe standing in an archive's place.
  const int fd = OpenToReadForAMoment(hostPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Only regular files are accepted; anything else is refused with ENXIO after the descriptor is
  // closed.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return nullptr;
  }
  return std::make_unique<HostSource>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<ArchiveSource> MakeMemoryArchiveSource(std::string bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

std::size_t ReadArchiveBytes(std::uint64_t fileOffset, const ArchiveSource& source, void* buffer,
                             std::size_t size, const std::uint8_t key[dxa::kKeySize]) {
  const std::size_t got = source.ReadAt(fileOffset, buffer, size);
  ScrambleArchiveBytes(got, static_cast<std::uint8_t*>(buffer), fileOffset, key);
  return got;
}

bool IsLeadByte(int codePageClass, std::uint8_t byte) {
  // Classes 2 to 4 treat every byte from 0x80 up as a lead byte, while classes 0 and 1 use
  // cp932::IsLeadByte.
  if (codePageClass >= 2) return byte >= 0x80;
  return cp932::IsLeadByte(byte);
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
  // An archive that is already open, or a missing source, is refused without changing anything.
  if (archive->open || !source) return -1;
  Archive& a = *archive;
  // The key is built into the Archive itself, so all later reads of the table and the data use it.
  MakeArchiveKey(keyString, a.key);

  // The key is right when the magic comes out; the first bytes are read again
  // under the second key before the archive is refused.
  std::uint8_t head[dxa::kHeaderSizeV4] = {};
  // Reads and decodes only the first kHeaderPeekSize bytes; the header fields beyond them decode
  // as 0.
  const auto readPeek = [&](ArchiveHeader* peek) {
    if (ReadArchiveBytes(0, *source, head, dxa::kHeaderPeekSize, a.key) != dxa::kHeaderPeekSize) {
      return false;
    }
    *peek = DecodeArchiveHeader(head, dxa::kHeaderPeekSize);
    return true;
  };
  ArchiveHeader peek;
  if (!readPeek(&peek)) return -1;
  if (!HasMagic(peek)) {
    // The second key is the same byte in every position and is not passed through MakeArchiveKey.
    std::memset(a.key, dxa::kSecondKeyByte, sizeof a.key);
    if (!readPeek(&peek) || !HasMagic(peek)) return -1;
  }
  if (peek.version > dxa::kMaxVersion) return -1;
  const std::uint32_t headerSize = peek.version >= 4 ? dxa::kHeaderSizeV4 : dxa::kHeaderSizeV0;
  const std::size_t rest = headerSize - dxa::kHeaderPeekSize;
  // The rest of the header is read at its own offset into the array after the peeked bytes, so
  // head then holds the whole header unscrambled.
  if (ReadArchiveBytes(dxa::kHeaderPeekSize, *source, head + dxa::kHeaderPeekSize, rest, a.key) != rest) {
    return -1;
  }

  a.header = DecodeArchiveHeader(head, headerSize);
  // An unknown code page is stored as 0, so header.codePage is always 0 or a value CodePageClass
  // knows.
  if (CodePageClass(a.header.codePage) == 0) a.header.codePage = 0;
  a.codePageClass = CodePageClass(a.header.codePage);
  // The record size must agree with whether DecodeFileRecord reads packedSize for this version.
  a.recordSize = a.header.version >= dxa::kFirstPackingVersion ? dxa::kFileRecordSizeV2
                                                               : dxa::kFileRecordSizeV0;

  const std::uint64_t fileSize = source->Size();
  const ArchiveHeader& h = a.header;
  // The sum is 64-bit, so a table offset near the 32-bit limit cannot wrap past the check. From
  // here on, every failure resets the whole Archive, which clears the key and the header.
  if (static_cast<std::uint64_t>(h.tableOffset) + h.tableSize > fileSize || h.dataOffset > fileSize) {
    a = Archive{};
    return -1;
  }
  try {
    // tableSize comes from the file and can be up to about 4 GiB, so an allocation failure becomes
    // a refusal rather than an exception for the caller.
    a.table.resize(h.tableSize);
  } catch (const std::bad_alloc&) {
    a = Archive{};
    return -1;
  }
  // The whole table block is unscrambled once here, so every later lookup works on plain bytes in
  // memory.
  if (ReadArchiveBytes(h.tableOffset, *source, a.table.data(), a.table.size(), a.key) != a.table.size()) {
    a = Archive{};
    return -1;
  }
  if (!TablesAreSound(a, fileSize)) {
    a = Archive{};
    return -1;
  }
  // The source passes to the Archive only on success; on any earlier return it is destroyed with
  // the parameter.
  a.source = std::move(source);
  a.path = path;
  a.open = true;
  return 0;
}

// Resetting destroys the source and the table, so file states and searches that point at this
// Archive must not be used afterwards.
void CloseArchive(Archive* archive) { *archive = Archive{}; }

std::optional<ArchiveSearchName> MakeArchiveSearchName(const Archive& archive,
                                                       std::string_view component,
                                                       std::size_t* length) {
  ArchiveSearchName name;
  std::size_t i = 0;
  // Stops at the first separator. A lead byte that has a following byte is copied together with it
  // as a pair, without folding.
  while (i < component.size() && !IsSeparator(component[i])) {
    const auto c = static_cast<std::uint8_t>(component[i]);
    // A lead byte at the very end has no trail byte, so it goes through FoldByte alone.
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
  // The sum covers the folded bytes before padding and keeps only its low 16 bits; the zero
  // padding would not change it anyway.
  for (char c : name.folded) sum += static_cast<std::uint8_t>(c);
  name.sum = static_cast<std::uint16_t>(sum);
  // Rounds up to whole units while always leaving at least one zero byte: 3 bytes pad to 4, and 4
  // bytes pad to 8.
  const std::size_t padded = (name.folded.size() + 4) / 4 * 4;
  // units is 16-bit, so a name that needs more units cannot be represented.
  if (padded / 4 > 0xFFFF) return std::nullopt;
  name.folded.resize(padded, '\0');
  name.units = static_cast<std::uint16_t>(padded / 4);
  return name;
}

std::optional<std::uint32_t> EnterArchiveSubdirectory(const Archive& archive, std::uint32_t dir,
                                                      const ArchiveSearchName& name) {
  const auto record = DecodeDirRecord(archive, dir);
  if (!record) return std::nullopt;
  // A linear scan in table order: the first directory with a matching name wins, and files of that
  // name are skipped.
  for (std::uint32_t i = 0; i < record->entryCount; ++i) {
    const auto entry = DirEntry(archive, *record, i);
    if (!entry) return std::nullopt;
    if (entry->IsDirectory() && NameMatches(archive, *entry, name)) return entry->dataAddress;
  }
  return std::nullopt;
}

int ChangeArchiveDirectory(const Archive& archive, std::uint32_t* dir, std::string_view path,
                           ArchiveSearchName* lastName) {
  std::uint32_t current = *dir;
  std::size_t pos = 0;
  // A leading separator restarts the walk from the root.
  if (!path.empty() && IsSeparator(path[0])) {
    current = 0;
    pos = 1;
  }
  while (pos < path.size()) {
    std::size_t length = 0;
    // The name is built even for "." and "..", so lastName can receive it.
    auto name = MakeArchiveSearchName(archive, path.substr(pos), &length);
    if (!name) return -1;
    const std::string_view component = path.substr(pos, length);
    if (component == ".") {
      // stays
    } else if (component == "..") {
      // The root has no parent, so ".." at the root fails.
      if (current == 0) return -1;
      const auto record = DecodeDirRecord(archive, current);
      if (!record) return -1;
      current = record->parent;
    } else if (component.empty()) {
      return -1;
    } else {
      auto next = EnterArchiveSubdirectory(archive, current, *name);
      if (!next) return -1;
      current = *next;
    }
    // lastName is updated after each component, so after a failure it still holds the last
    // component walked successfully.
    if (lastName) *lastName = *name;
    pos += length + 1;  // a trailing separator ends the walk here
  }
  *dir = current;
  return 0;
}

std::optional<ArchiveFileRecord> FindArchiveFileEntry(std::string_view path, const Archive& archive) {
  if (!archive.open) return std::nullopt;
  std::uint32_t dir = 0;
  // Only the last separator outside double-byte characters splits the path; ':' is not a separator
  // here, unlike in SplitArchivePath.
  const std::size_t cut = LastSeparator(archive.codePageClass, path, "\\/");
  std::string_view file = path;
  if (cut != std::string_view::npos) {
    // For example, "data\img\a.png" splits into "data\img" and "a.png". A cut at 0, as in
    // "\a.png", keeps the single separator as the directory part, which walks to the root.
    const std::string_view dirPart = path.substr(0, cut == 0 ? 1 : cut);
    if (ChangeArchiveDirectory(archive, &dir, dirPart, nullptr) != 0) return std::nullopt;
    file = path.substr(cut + 1);
  }
  // A path that ends in a separator names no file.
  if (file.empty()) return std::nullopt;
  std::size_t length = 0;
  auto name = MakeArchiveSearchName(archive, file, &length);
  // The whole remainder must fold as a single component.
  if (!name || length != file.size()) return std::nullopt;
  const auto record = DecodeDirRecord(archive, dir);
  if (!record) return std::nullopt;
  for (std::uint32_t i = 0; i < record->entryCount; ++i) {
    const auto entry = DirEntry(archive, *record, i);
    if (!entry) return std::nullopt;
    if (!entry->IsDirectory() && NameMatches(archive, *entry, *name)) return entry;
  }
  return std::nullopt;
}

int OpenFileInArchive(ArchiveFileState* state, const Archive& archive, std::string_view innerPath) {
  const auto found = FindArchiveFileEntry(innerPath, archive);
  if (!found) return -1;
  ArchiveFileState s;
  s.archive = &archive;
  s.record = *found;
  s.dataPosition = static_cast<std::uint64_t>(archive.header.dataOffset) + found->dataAddress;
  // A packed member is read and unpacked whole at open, and later reads copy from memory.
  if (found->IsPacked()) {
    const std::uint64_t size = found->size;
    const std::uint64_t packedSize = found->packedSize;
    // One code byte yields at most 8195 / 4 bytes, so a head claiming more
    // than that is damaged; checking first keeps it from sizing our buffer.
    if (size > (packedSize - dxa::kLzHeadSize) * 2049 || size > kMaxUnpackedBytes) return -1;
    try {
      std::vector<std::uint8_t> packed(packedSize);
      if (ReadArchiveBytes(s.dataPosition, *archive.source, packed.data(), packed.size(), archive.key) !=
          packed.size()) {
        return -1;
      }
      // The LZ head inside the data must agree with the file record before the record's size is
      // used to size the output buffer.
      if (LoadU32(packed.data()) != size || LoadU32(packed.data() + 4) != packedSize) return -1;
      s.unpacked.resize(size);
      std::uint8_t none = 0;
      // An empty member still gets a non-null output pointer, because DecompressLz with a null
      // output only checks the head.
      std::uint8_t* out = s.unpacked.empty() ? &none : s.unpacked.data();
      if (DecompressLz(packed.data(), packed.size(), out, s.unpacked.size()) !=
          static_cast<std::int64_t>(size)) {
        return -1;
      }
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  *state = std::move(s);
  return 0;
}

std::size_t ReadFileInArchive(ArchiveFileState* state, void* buffer, std::size_t bytes) {
  ArchiveFileState& s = *state;
  // A state that was never opened, or was closed, reads nothing, and so does one already flagged
  // at end.
  if (s.archive == nullptr || s.endFlag) return 0;
  const std::uint64_t size = s.record.size;
  // The end flag is set only by a read that starts at or past the end, not by a read that reaches
  // the end exactly.
  if (s.position >= size) {
    s.endFlag = 1;
    return 0;
  }
  // Capped to what is left; for example, size 100, position 90 and 50 bytes asked gives 10.
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, size - s.position));
  if (s.record.IsPacked()) {
    std::memcpy(buffer, s.unpacked.data() + s.position, n);
  } else {
    // An unpacked member is read straight from the source each time, and n becomes the count the
    // source gave, which can be fewer.
    n = ReadArchiveBytes(s.dataPosition + s.position, *s.archive->source, buffer, n, s.archive->key);
  }
  s.position += n;
  s.endFlag = 0;
  return n;
}

int SeekFileInArchive(ArchiveFileState* state, std::int64_t offset, int origin) {
  ArchiveFileState& s = *state;
  const auto size = static_cast<std::int64_t>(s.record.size);
  std::int64_t base = 0;
  // origin 1 counts from the current position and 2 from the end; any other value counts from the
  // start.
  if (origin == 1) {
    base = static_cast<std::int64_t>(s.position);
  } else if (origin == 2) {
    base = size;
  }
  std::int64_t target = 0;
  // On overflow, the target saturates toward the side the offset points to.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
  // The target is clamped to 0..size; for example, with size 100 and origin 2, offset 5 gives 100
  // and offset -10 gives 90. The call always returns 0 and clears the end flag.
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
  // Unlike path lookup, ':' also splits here.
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
    // When the pattern is used up, it is a match only if the name is used up too.
    if (p == pattern.size()) return n == name.size() ? 0 : -1;
    const auto pc = static_cast<std::uint8_t>(pattern[p]);
    if (pc == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return 0;
      // No backtracking: the first occurrence of the next pattern byte wins.
      const char target = pattern[p];
      // Walks the name one character at a time, taking a double-byte character as one step, and
      // stops at the first byte equal to the next pattern byte. For example, "*.PNG" fails on
      // "A.B.PNG" because matching resumes at the first '.'.
      while (n < name.size() && name[n] != target) {
        n += IsLeadByte(cls, static_cast<std::uint8_t>(name[n])) ? 2 : 1;
      }
      if (n >= name.size()) return -1;
      continue;
    }
    if (pc == '?') {
      // '?' takes one byte, so a double-byte character needs two of them.
      if (n >= name.size()) return -1;
      ++n;
      ++p;
      continue;
    }
    // A double-byte character in the pattern must match both bytes in the name.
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
  // An empty directory part searches the root.
  if (!dirPart.empty() && ChangeArchiveDirectory(archive, &dir, dirPart, nullptr) != 0) return nullptr;
  auto search = std::make_unique<ArchiveSearch>();
  search->archive = &archive;
  search->pattern = std::move(namePart);
  search->dir = dir;
  // No search is returned unless a first match is found, and data then holds that match.
  if (NextArchiveMatch(search.get(), data) != 0) return nullptr;
  return search;
}

int NextArchiveMatch(ArchiveSearch* search, ArchiveFindData* data) {
  const Archive& a = *search->archive;
  // The root lists only "."; every other directory lists "." and "..".
  const std::uint32_t pseudo = search->dir == 0 ? 1 : 2;
  const auto dir = DecodeDirRecord(a, search->dir);
  if (!dir) return -1;
  // Computed in 64 bits, so an entryCount near the 32-bit limit does not wrap.
  const std::uint64_t total = static_cast<std::uint64_t>(pseudo) + dir->entryCount;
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
    const auto record = DirEntry(a, *dir, i - pseudo);
    if (!record) return -1;
    // The folded name is matched against the folded pattern, so ASCII letter case does not matter;
    // the name reported is the own-case one.
    if (MatchArchiveWildcard(a, EntryName(a, *record, false), search->pattern) != 0) continue;
    *data = ArchiveFindData{};
    data->name = EntryName(a, *record, true);
    data->isDirectory = record->IsDirectory();
    // Directories report size 0, and the accessed time is not reported.
    data->size = data->isDirectory ? 0 : record->size;
    data->created = record->created;
    data->written = record->written;
    return 0;
  }
  return -1;
}

}  // namespace archive
