// libFuzzer target over the archive reader and the unpacker. The first byte
// picks the mode: even, the rest is an archive file, opened and walked with
// every file in it read; odd, the rest is a packed block to unpack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace {

// Reads a file start to end in chunk sizes that keep changing, then seeks to 7 bytes before origin
// 2 and reads once more.
void ReadWhole(const archive::Archive& a, const std::string& path) {
  archive::ArchiveFileState state;
  if (archive::OpenFileInArchive(&state, a, path) != 0) return;
  std::vector<std::uint8_t> buffer(4099);
  std::size_t chunk = 1;
  while (archive::ReadFileInArchive(&state, buffer.data(), chunk) != 0) {
    // The sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, then 9840 % 4099 + 1 = 1643. They always
    // stay within 1 to 4099, so a read never passes the buffer's end.
    chunk = chunk * 3 % buffer.size() + 1;
  }
  archive::SeekFileInArchive(&state, -7, 2);
  archive::ReadFileInArchive(&state, buffer.data(), buffer.size());
  archive::CloseFileInArchive(&state);
}

// Recursion stops below depth 8, and `budget` is shared by the whole walk, so the input cannot
// make the search grow without limit.
void Walk(const archive::Archive& a, const std::string& dir, int depth, int* budget) {
  archive::ArchiveFindData data;
  auto search = archive::FirstArchiveMatch(a, dir.empty() ? "*" : dir + "/*", &data);
  if (!search) return;
  do {
    // The count is taken before "." and ".." are skipped, so those entries use up the budget too.
    if (--*budget < 0) return;
    if (data.name == "." || data.name == "..") continue;
    const std::string path = dir.empty() ? data.name : dir + "/" + data.name;
    if (data.isDirectory) {
      if (depth < 8) Walk(a, path, depth + 1, budget);
    } else {
      ReadWhole(a, path);
    }
  } while (archive::NextArchiveMatch(search.get(), &data) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    // The first call passes no output; its result is taken as the output length. A negative
    // result, or one over 4 MiB, ends the input.
    const std::int64_t head = archive::DecompressLz(data, size, nullptr, 0);
    if (head < 0 || head > (1 << 22)) return 0;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(head));
    std::uint8_t none = 0;
    // A zero length still needs a pointer that is not null, so a local byte is passed.
    archive::DecompressLz(data, size, out.empty() ? &none : out.data(), out.size());
    return 0;
  }
  archive::Archive a;
  auto source = archive::MakeMemoryArchiveSource(std::string(reinterpret_cast<const char*>(data), size));
  if (archive::OpenArchiveFromSource(&a, std::move(source), "fuzz", nullptr) != 0) return 0;
  int budget = 512;
  Walk(a, "", 0, &budget);
  // These fixed paths are opened whether the archive holds them or not. They use odd separators
  // and parent references.
  for (const char* path : {"a", "A/B", "dat\\caution.png", "..", "/x", "a/../b"}) ReadWhole(a, path);
  archive::CloseArchive(&a);
  return 0;
}
