// The DXA archive reader: the key and unscrambling, the LZ unpacker, the
// archive's tables, path lookup inside an archive, files opened inside one and
// searches. Knows nothing of the kit; the data-file layer (file_access.h)
// puts it under the kit's file operations.
//
// Everything read from an archive file is checked before use: an archive whose
// tables point outside themselves or outside the file is refused at open, and a
// packed entry whose stream is damaged fails to open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/dxa_format.h"

namespace archive {

using ArchiveKey = std::uint8_t[dxa::kKeySize];

// The key for a key string; nullptr or "" gives the key of the fixed fill.
void MakeArchiveKey(const char* keyString, std::uint8_t out[dxa::kKeySize]);
// XORs each byte with the key byte of its file offset; its own inverse.
void ScrambleArchiveBytes(std::size_t size, std::uint8_t* buffer, std::uint64_t fileOffset,
                          const std::uint8_t key[dxa::kKeySize]);

// Unpacks `packed` (head and code stream; `available` bytes may be read) into
// `out`. Returns the unpacked size of the head, or -1 when the head or the
// stream is damaged: the head's packed size overruns `available`, the output
// would overrun `outCapacity`, a copy reaches before the start of the output,
// the stream ends inside a code, or the output is not filled exactly. With
// `out` == nullptr only the head is checked and its unpacked size returned.
std::int64_t DecompressLz(const std::uint8_t* packed, std::size_t available, std::uint8_t* out,
                          std::size_t outCapacity);

// Where an archive's bytes come from: a host file, or memory (tests, fuzzing).
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  // Reads up to `size` bytes at `offset`; returns the bytes actually read.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const = 0;
  virtual std::uint64_t Size() const = 0;
};
// nullptr when the file cannot be opened for reading.
std::unique_ptr<ArchiveSource> OpenHostArchiveSource(const std::string& hostPath);
std::unique_ptr<ArchiveSource> MakeMemoryArchiveSource(std::string bytes);

// Reads up to `size` bytes at `fileOffset` and unscrambles those it got.
// Sources have no current position, so the offset is always given. Returns
// the bytes read; a short read is the caller's to judge.
std::size_t ReadArchiveBytes(std::uint64_t fileOffset, const ArchiveSource& source, void* buffer,
                             std::size_t size, const std::uint8_t key[dxa::kKeySize]);

// Lead-byte test for names inside an archive, by code-page class (0 to 4).
bool IsLeadByte(int codePageClass, std::uint8_t byte);
int CodePageClass(std::uint32_t codePage);

// The records of an archive file, each decoded whole from its bytes.

// At the start of the file: 24 bytes, 28 from version 4.
struct ArchiveHeader {
  std::uint16_t magic = 0;  // "DX"
  std::uint16_t version = 0;
  std::uint32_t tableSize = 0;        // the table block's size
  std::uint32_t dataOffset = 0;       // the data area, in the file
  std::uint32_t tableOffset = 0;      // the table block, in the file
  std::uint32_t fileTableOffset = 0;  // within the table block
  std::uint32_t dirTableOffset = 0;   // within the table block
  std::uint32_t codePage = 0;         // version 4 only; 0 when not one we know
};

// In the name table. Both names are views into the archive's table block,
// zero-padded to `units` 4-byte units.
struct ArchiveNameEntry {
  std::uint16_t units = 0;
  std::uint16_t sum = 0;  // of the folded name's bytes
  std::string_view folded;
  std::string_view ownCase;
};

// In the file table: 40 bytes, 44 from version 2.
struct ArchiveFileRecord {
  std::uint32_t nameOffset = 0;  // within the name table
  std::uint32_t attributes = 0;
  std::uint64_t created = 0;   // FILETIME
  std::uint64_t accessed = 0;  // FILETIME
  std::uint64_t written = 0;   // FILETIME
  // A file's offset in the data area, or a directory's ArchiveDirRecord
  // offset in the directory table.
  std::uint32_t dataAddress = 0;
  std::uint32_t size = 0;  // unpacked
  std::uint32_t packedSize = dxa::kNotPacked;  // always kNotPacked before version 2

  bool IsDirectory() const { return (attributes & dxa::kAttributeDirectory) != 0; }
  bool IsPacked() const { return packedSize != dxa::kNotPacked; }
};

// In the directory table; the root is at offset 0.
struct ArchiveDirRecord {
  std::uint32_t self = 0;  // its own offset; not needed for reading
  std::uint32_t parent = dxa::kNoParent;
  std::uint32_t entryCount = 0;
  std::uint32_t firstEntry = 0;  // within the file table; the entries follow one another
};

struct Archive {
  ArchiveHeader header;
  int codePageClass = 0;
  std::unique_ptr<ArchiveSource> source;
  std::vector<std::uint8_t> table;  // the table block, unscrambled
  std::uint32_t recordSize = 0;
  std::string path;
  std::uint8_t key[dxa::kKeySize] = {};
  bool open = false;
};

// Opens the archive at `hostPath`. 0, or -1 when it cannot be read, is not an
// archive under either key, has a newer version, or is damaged.
int OpenArchiveFile(Archive* archive, const std::string& hostPath, const char* keyString);
int OpenArchiveFromSource(Archive* archive, std::unique_ptr<ArchiveSource> source,
                          const std::string& path, const char* keyString);
void CloseArchive(Archive* archive);

// A folded name as the name table stores it: ASCII upper-cased, zero-padded to
// whole 4-byte units with at least one zero byte.
struct ArchiveSearchName {
  std::string folded;
  std::uint16_t sum = 0;
  std::uint16_t units = 0;
};
// Folds one component (up to the end, "\" or "/"); `length` receives the
// bytes it took. std::nullopt when the name is too long for the format.
std::optional<ArchiveSearchName> MakeArchiveSearchName(const Archive& archive,
                                                       std::string_view component,
                                                       std::size_t* length);

// Directories are named by their offset in the directory table; 0 is the root.
// Enters the subdirectory `name` of `dir`; std::nullopt when there is none.
std::optional<std::uint32_t> EnterArchiveSubdirectory(const Archive& archive, std::uint32_t dir,
                                                      const ArchiveSearchName& name);
// Walks `path` from `dir` ("." stays, "\" or "/" alone goes to the root, ".."
// goes up, several components are walked one by one). On success `dir` is the
// directory reached; on failure it is left as it was.
int ChangeArchiveDirectory(const Archive& archive, std::uint32_t* dir, std::string_view path,
                           ArchiveSearchName* lastName);
// The file record for `path`, looked up from the root; std::nullopt when it
// is missing or names a directory.
std::optional<ArchiveFileRecord> FindArchiveFileEntry(std::string_view path, const Archive& archive);

// A file opened inside an archive.
struct ArchiveFileState {
  const Archive* archive = nullptr;
  ArchiveFileRecord record;
  std::uint64_t dataPosition = 0;  // file offset of its first byte
  std::vector<std::uint8_t> unpacked;  // the whole file, when it is packed
  int endFlag = 0;
  std::uint64_t position = 0;
};
int OpenFileInArchive(ArchiveFileState* state, const Archive& archive, std::string_view innerPath);
// Returns the bytes read: fewer than asked at the end of the file, or when the
// archive file itself gives fewer.
std::size_t ReadFileInArchive(ArchiveFileState* state, void* buffer, std::size_t bytes);
int SeekFileInArchive(ArchiveFileState* state, std::int64_t offset, int origin);
std::int64_t TellFileInArchive(const ArchiveFileState& state);
int IsFileInArchiveAtEnd(const ArchiveFileState& state);
void CloseFileInArchive(ArchiveFileState* state);

// Searches inside an archive.
struct ArchiveFindData {
  std::string name;  // in its own letter case
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::uint64_t created = 0;  // FILETIME
  std::uint64_t written = 0;
};
struct ArchiveSearch {
  const Archive* archive = nullptr;
  std::string pattern;  // folded
  std::uint32_t dir = 0;
  std::uint32_t next = 0;  // ".", "..", then the directory's records
};
// Splits at the last "\", "/" or ":" into directory and name, both folded.
void SplitArchivePath(const Archive& archive, std::string_view path, std::string* dir,
                      std::string* name);
// 0 when `name` matches `pattern` ("?" one byte, "*" skips to the next
// occurrence of the following pattern byte).
int MatchArchiveWildcard(const Archive& archive, std::string_view name, std::string_view pattern);
std::unique_ptr<ArchiveSearch> FirstArchiveMatch(const Archive& archive, std::string_view pattern,
                                                 ArchiveFindData* data);
int NextArchiveMatch(ArchiveSearch* search, ArchiveFindData* data);

}  // namespace archive
