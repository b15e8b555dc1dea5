// Writes DXA archives: the directory tree of a data folder in one scrambled
// file, each file stored or packed. Written apart from the game's reader; the
// two share only archive/dxa_format.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dxapack {

enum class Packing {
  kStore,  // bytes as they are
  kPack,   // always packed (version 2 and later)
  kAuto,   // packed when that is smaller
};

struct Options {
  std::uint16_t version = 4;  // 0 to 4; packing needs 2 or later
  std::uint32_t codePage = 932;  // written by version 4 only
  bool scramble = true;  // false: the all-zero key, so the file reads as it stands
  Packing packing = Packing::kAuto;
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(Options options = {});
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // `path` is relative to the archive's root, "/" between components (a "\"
  // may be the second byte of a double-byte character);
  // missing directories on the way are added. A second file of the same
  // spelling replaces the first.
  void AddFile(std::string_view path, std::string bytes, std::optional<Packing> packing = {},
               std::uint64_t writeTime = 0);
  void AddDirectory(std::string_view path);
  // The archive's bytes. Throws std::length_error past the format's 4 GiB.
  std::string Build() const;

 private:
  struct Node;
  Node* Walk(std::string_view path, bool lastIsDirectory, std::string* lastName);
  Options options_;
  std::unique_ptr<Node> root_;
};

// Packs `data` in the archive's LZ format (head and code stream).
std::string PackLz(std::string_view data);

// "<folder>.DXA" beside the folder.
std::filesystem::path DefaultArchivePath(const std::filesystem::path& folder);
// Packs the tree under `folder` into `archive`; false with `error` set on failure.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                const Options& options, std::string* error);

}  // namespace dxapack
