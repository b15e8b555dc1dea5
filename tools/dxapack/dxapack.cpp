/*
 * Builds DXA archives from an in-memory tree and packs whole folders into them. ArchiveWriter
 * gathers files and directories through AddFile and AddDirectory into a tree of Node objects.
 * Build flattens that tree breadth-first into a name table, file records and directory records,
 * puts them after the data block behind a header and XORs every byte with a repeating key. PackLz
 * is the LZ compressor Build applies to file bodies when the version supports packing. PackFolder
 * walks a folder in sorted order, feeds the writer and writes the result through a temporary file
 * renamed into place, returning any exception as an error string.
 */
#include "tools/dxapack/dxapack.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

#include "archive/dxa_format.h"
#include "platform/cp932.h"

namespace dxapack {

namespace fs = std::filesystem;

// Directory nodes use children; file nodes use bytes, packing and writeTime; the root has an empty
// name.
struct ArchiveWriter::Node {
  std::string name;
  bool directory = false;
  std::string bytes;
  Packing packing = Packing::kAuto;
  std::uint64_t writeTime = 0;
  std::vector<std::unique_ptr<Node>> children;
};

namespace {

// These write little-endian values into a buffer the caller has already sized; they never grow it.
void PutU16(std::string* out, std::size_t at, std::uint16_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string* out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string* out, std::size_t at, std::uint64_t v) {
  PutU32(out, at, static_cast<std::uint32_t>(v));
  // Low 32 bits first, then the high ones.
  PutU32(out, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// Every size and offset in the format is 32 bits, so anything past 0xFFFFFFFF throws length_error.
std::uint32_t Checked32(std::uint64_t v) {
  if (v > 0xFFFFFFFFu) throw std::length_error("archive larger than the format allows");
  return static_cast<std::uint32_t>(v);
}

// For the three listed code pages any byte from 0x80 up counts as a lead byte; every other code
// page uses the CP932 test.
bool WriterLeadByte(std::uint32_t codePage, std::uint8_t c) {
  switch (codePage) {
    case dxa::kCodePageKorean:
    case dxa::kCodePageTraditionalChinese:
    case dxa::kCodePageSimplifiedChinese:
      return c >= 0x80;
    default:
      return cp932::IsLeadByte(c);
  }
}

// Name entry: units, byte sum of the folded name, folded name, own-case name.
std::string NameEntry(const std::string& name, std::uint32_t codePage) {
  std::string folded = name;
  // Only ASCII a-z are uppercased, and the byte after a lead byte is skipped so a trail byte that
  // looks like a lowercase letter is left alone.
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(folded[i]);
    if (WriterLeadByte(codePage, c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      folded[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  // Summed over the folded bytes; only the low 16 bits are stored.
  std::uint32_t sum = 0;
  for (char c : folded) sum += static_cast<std::uint8_t>(c);
  // Counts 4-byte units with room for at least one NUL: "abc" takes one unit ("ABC\0" then
  // "abc\0"), a 4-byte name takes two.
  const std::size_t units = name.size() / 4 + 1;
  if (units > 0xFFFF) throw std::length_error("name too long for the archive format");
  // Head with the unit count and sum, then the folded name and the own-case name, each padded to
  // units * 4 bytes.
  std::string out(dxa::kNameHeadSize, '\0');
  PutU16(&out, 0, static_cast<std::uint16_t>(units));
  PutU16(&out, 2, static_cast<std::uint16_t>(sum & 0xFFFF));
  folded.resize(units * 4, '\0');
  std::string own = name;
  own.resize(units * 4, '\0');
  return out + folded + own;
}

std::array<std::uint8_t, dxa::kKeySize> WriterKey(bool scramble) {
  std::array<std::uint8_t, dxa::kKeySize> key{};
  for (int i = 0; i < dxa::kKeySize; ++i) {
    // With scrambling off every key byte is kSecondKeyByte.
    if (!scramble) {
      key[i] = dxa::kSecondKeyByte;
      continue;
    }
    // Otherwise each byte starts at kKeyFill and goes through its position's step: optional
    // inversion, left rotation by rotateLeft mod 8 (zero skipped) and an XOR.
    const dxa::KeyOp& op = dxa::kKeyOps[i];
    std::uint8_t b = dxa::kKeyFill;
    if (op.invert) b = static_cast<std::uint8_t>(~b);
    const int r = op.rotateLeft % 8;
    if (r != 0) b = static_cast<std::uint8_t>((b << r) | (b >> (8 - r)));
    key[i] = b ^ op.xorWith;
  }
  return key;
}

// Last write time as a FILETIME (100 ns steps since 1601).
std::uint64_t FileTimeOf(const fs::path& path) {
  struct stat info {};
  // A file stat cannot read gets time 0.
  if (stat(path.c_str(), &info) != 0) return 0;
  // Seconds become 100 ns ticks plus nanoseconds / 100, and the constant moves the count to the
  // 1601 epoch; a negative result is clamped to 0.
  const long long ticks = static_cast<long long>(info.st_mtim.tv_sec) * 10000000LL +
                          info.st_mtim.tv_nsec / 100 + 116444736000000000LL;
  return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

}  // namespace

// Output is a kLzHeadSize head, then literals copied as-is (the escape byte doubled) and matches
// written as escape, code, an optional length extension and one to three distance bytes.
std::string PackLz(std::string_view data) {
  // The escape is the rarest byte, since each of its literals costs two.
  std::array<std::size_t, 256> counts{};
  for (char c : data) ++counts[static_cast<std::uint8_t>(c)];
  // min_element takes the first of equally rare bytes; empty input makes 0 the escape.
  const auto escape = static_cast<std::uint8_t>(
      std::min_element(counts.begin(), counts.end()) - counts.begin());

  constexpr std::size_t kHashBits = 16;
  constexpr int kMaxChain = 48;
  // head holds the newest position for each hash and previous links it to older ones; only
  // positions with four bytes left are inserted.
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> previous(data.size(), -1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  auto hashAt = [&](std::size_t i) {
    const std::uint32_t v = bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                            (static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    // Multiplies the four bytes by an odd constant and keeps the top 16 bits as the bucket.
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](std::size_t i) {
    if (i + 4 > data.size()) return;
    const auto h = hashAt(i);
    previous[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };

  std::string out(dxa::kLzHeadSize, '\0');
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    if (i + 4 <= data.size()) {
      // Matches may run into the bytes being encoded, since both sides are read from the input.
      const std::size_t limit = std::min<std::size_t>(dxa::kLzMaxCopy, data.size() - i);
      std::int64_t candidate = head[hashAt(i)];
      // Candidates come newest first, so the first one beyond kLzMaxDistance ends the search; at
      // most 48 are tried.
      for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        const std::size_t distance = i - static_cast<std::size_t>(candidate);
        if (distance > dxa::kLzMaxDistance) break;
        std::size_t length = 0;
        while (length < limit && bytes[candidate + length] == bytes[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == limit) break;
        }
        candidate = previous[candidate];
      }
    }
    // The distance is stored minus one: distance 300 gives d 299, which needs two bytes.
    const std::size_t d = bestDistance > 0 ? bestDistance - 1 : 0;
    const std::size_t distanceBytes = d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
    const std::size_t cost = 3 + distanceBytes;  // escape, code, extension, distance
    // A match is taken only when longer than its own encoded size, so with a one-byte distance it
    // needs more than four bytes and at least kLzMinCopy.
    if (bestLength >= dxa::kLzMinCopy && bestLength > cost) {
      const std::size_t v = bestLength - dxa::kLzMinCopy;
      // Low 5 bits of the length go in the top of the code, bit 2 flags an extension byte and the
      // low bits hold distanceBytes - 1: v 40 with one distance byte gives code 68 and extension
      // byte 1.
      unsigned code = static_cast<unsigned>(((v & 31) << 3) | (v > 31 ? 4 : 0) | (distanceBytes - 1));
      // Moving codes up past the escape keeps a match's code byte different from the escape, which
      // after an escape marks a literal.
      if (code >= escape) ++code;
      out += static_cast<char>(escape);
      out += static_cast<char>(code);
      if (v > 31) out += static_cast<char>(v >> 5);
      for (std::size_t k = 0; k < distanceBytes; ++k) out += static_cast<char>((d >> (8 * k)) & 0xFF);
      // Every covered position enters the chains so later matches can start inside this one.
      for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
      continue;
    }
    out += static_cast<char>(bytes[i]);
    if (bytes[i] == escape) out += static_cast<char>(escape);
    insert(i);
    ++i;
  }
  // The head holds the original size, the packed size including the head, and the escape byte.
  PutU32(&out, 0, Checked32(data.size()));
  PutU32(&out, 4, Checked32(out.size()));
  out[8] = static_cast<char>(escape);
  return out;
}

// The root is the only unnamed directory; versions above kMaxVersion are rejected before anything
// is added.
ArchiveWriter::ArchiveWriter(Options options) : options_(options), root_(std::make_unique<Node>()) {
  root_->directory = true;
  if (options_.version > dxa::kMaxVersion) throw std::invalid_argument("unknown archive version");
}

ArchiveWriter::~ArchiveWriter() = default;

// Splits on '/' and drops empty parts, so "a//b/" equals "a/b", and creates missing directories on
// the way. "gfx/ui/a.png" as a file returns the ui node with lastName "a.png"; with
// lastIsDirectory every part is walked and the last directory itself is returned.
ArchiveWriter::Node* ArchiveWriter::Walk(std::string_view path, bool lastIsDirectory,
                                         std::string* lastName) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  if (parts.empty()) throw std::invalid_argument("empty path");
  Node* dir = root_.get();
  const std::size_t walkTo = lastIsDirectory ? parts.size() : parts.size() - 1;
  for (std::size_t k = 0; k < walkTo; ++k) {
    // Only directories match, so a file and a directory may share a name.
    auto it = std::find_if(dir->children.begin(), dir->children.end(),
                           [&](const auto& n) { return n->directory && n->name == parts[k]; });
    if (it == dir->children.end()) {
      auto node = std::make_unique<Node>();
      node->name = parts[k];
      node->directory = true;
      dir->children.push_back(std::move(node));
      dir = dir->children.back().get();
    } else {
      dir = it->get();
    }
  }
  *lastName = parts.back();
  return dir;
}

void ArchiveWriter::AddFile(std::string_view path, std::string bytes, std::optional<Packing> packing,
                            std::uint64_t writeTime) {
  std::string name;
  Node* dir = Walk(path, false, &name);
  auto it = std::find_if(dir->children.begin(), dir->children.end(),
                         [&](const auto& n) { return !n->directory && n->name == name; });
  Node* node = nullptr;
  // A new file is appended, so children keep insertion order; an existing one is overwritten in
  // place and keeps its position.
  if (it == dir->children.end()) {
    dir->children.push_back(std::make_unique<Node>());
    node = dir->children.back().get();
  } else {
    node = it->get();
  }
  node->name = name;
  node->bytes = std::move(bytes);
  // No packing given means the writer's default from Options.
  node->packing = packing.value_or(options_.packing);
  node->writeTime = writeTime;
}

void ArchiveWriter::AddDirectory(std::string_view path) {
  std::string name;
  Walk(path, true, &name);
}

std::string ArchiveWriter::Build() const {
  const bool v4 = options_.version >= 4;
  const bool canPack = options_.version >= dxa::kFirstPackingVersion;
  const std::uint32_t headerSize = v4 ? dxa::kHeaderSizeV4 : dxa::kHeaderSizeV0;
  const std::uint32_t recordSize = canPack ? dxa::kFileRecordSizeV2 : dxa::kFileRecordSizeV0;
  // Older versions get code page 0 in their names and no code page in the header.
  const std::uint32_t codePage = v4 ? options_.codePage : 0;

  // Directories in breadth-first order; each one's entries are consecutive
  // records in the file table.
  std::vector<const Node*> dirs{root_.get()};
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    for (const auto& child : dirs[k]->children) {
      if (child->directory) dirs.push_back(child.get());
    }
  }
  std::map<const Node*, std::uint32_t> dirOffset;
  // A directory's offset is its index times kDirRecordSize, because the directory table is written
  // in this same order.
  for (std::size_t k = 0; k < dirs.size(); ++k) dirOffset[dirs[k]] = Checked32(k * dxa::kDirRecordSize);

  std::string names;
  std::string files;
  std::string data;
  std::map<const Node*, std::uint32_t> firstRecord;
  std::map<const Node*, std::uint32_t> ownRecord;
  for (const Node* dir : dirs) {
    // Each directory's children occupy consecutive records starting at this byte offset in the
    // file table.
    firstRecord[dir] = Checked32(files.size());
    for (const auto& child : dir->children) {
      const std::uint32_t nameOffset = Checked32(names.size());
      names += NameEntry(child->name, codePage);
      std::string record(recordSize, '\0');
      PutU32(&record, dxa::kRecName, nameOffset);
      // All three times are the one writeTime; directories never get one, so theirs stay 0.
      PutU64(&record, dxa::kRecCreated, child->writeTime);
      PutU64(&record, dxa::kRecAccessed, child->writeTime);
      PutU64(&record, dxa::kRecWritten, child->writeTime);
      if (child->directory) {
        PutU32(&record, dxa::kRecAttributes, dxa::kAttributeDirectory);
        // A directory record's address is the offset of its own directory record.
        PutU32(&record, dxa::kRecAddress, dirOffset.at(child.get()));
        if (canPack) PutU32(&record, dxa::kRecPackedSize, dxa::kNotPacked);
        ownRecord[child.get()] = Checked32(files.size());
      } else {
        PutU32(&record, dxa::kRecAddress, Checked32(data.size()));
        PutU32(&record, dxa::kRecSize, Checked32(child->bytes.size()));
        std::string packed;
        // kStore never packs; kPack keeps the packed form even when larger; kAuto keeps it only
        // when smaller, so an empty file (head only) is stored.
        if (canPack && child->packing != Packing::kStore) packed = PackLz(child->bytes);
        const bool usePacked = !packed.empty() && (child->packing == Packing::kPack ||
                                                   packed.size() < child->bytes.size());
        if (canPack) PutU32(&record, dxa::kRecPackedSize, usePacked ? Checked32(packed.size()) : dxa::kNotPacked);
        data += usePacked ? packed : child->bytes;
      }
      files += record;
    }
  }
  std::string dirTable;
  for (const Node* dir : dirs) {
    std::string record(dxa::kDirRecordSize, '\0');
    // The parent is found by scanning every child list; the root has none, so its self and parent
    // fields get kNoParent.
    const Node* parent = nullptr;
    for (const Node* d : dirs) {
      for (const auto& c : d->children) {
        if (c.get() == dir) parent = d;
      }
    }
    PutU32(&record, dxa::kDirSelf, parent ? ownRecord.at(dir) : dxa::kNoParent);
    PutU32(&record, dxa::kDirParent, parent ? dirOffset.at(parent) : dxa::kNoParent);
    PutU32(&record, dxa::kDirCount, Checked32(dir->children.size()));
    PutU32(&record, dxa::kDirFirst, firstRecord.at(dir));
    dirTable += record;
  }

  // Names, file records and directory records sit back to back; header fields 16 and 20 give where
  // the latter two begin.
  const std::string table = names + files + dirTable;
  std::string out(headerSize, '\0');
  out[0] = static_cast<char>(dxa::kMagic0);
  out[1] = static_cast<char>(dxa::kMagic1);
  PutU16(&out, 2, options_.version);
  PutU32(&out, 4, Checked32(table.size()));
  PutU32(&out, 8, headerSize);
  // Data starts right after the header and the table follows the data, so the table sits at header
  // size plus data size.
  PutU32(&out, 12, Checked32(std::uint64_t{headerSize} + data.size()));
  PutU32(&out, 16, Checked32(names.size()));
  PutU32(&out, 20, Checked32(names.size() + files.size()));
  if (v4) PutU32(&out, 24, codePage);
  out += data;
  out += table;
  // The whole archive must also stay within 32-bit sizes.
  Checked32(out.size());

  const auto key = WriterKey(options_.scramble);
  // The key repeats every kKeySize bytes over the whole output, header included.
  for (std::size_t n = 0; n < out.size(); ++n) out[n] = static_cast<char>(out[n] ^ key[n % dxa::kKeySize]);
  return out;
}

// Normalising first lets "assets/" and "assets" both give "assets.DXA".
fs::path DefaultArchivePath(const fs::path& folder) {
  fs::path clean = folder.lexically_normal();
  if (!clean.has_filename()) clean = clean.parent_path();
  return fs::path(clean.string() + ".DXA");
}

bool PackFolder(const fs::path& folder, const fs::path& archive, const Options& options,
                std::string* error) {
  std::error_code ec;
  // The error_code overload makes a missing path report "not a folder" instead of throwing.
  if (!fs::is_directory(folder, ec)) {
    *error = "not a folder: " + folder.string();
    return false;
  }
  try {
    ArchiveWriter writer(options);
    std::vector<fs::path> found;
    // All entries are gathered and sorted so the archive does not depend on iteration order; path
    // ordering puts a directory before its contents.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
      found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
      const std::string relative = path.lexically_relative(folder).generic_string();
      // Entries that are neither directories nor regular files are skipped.
      if (fs::is_directory(path)) {
        writer.AddDirectory(relative);
      } else if (fs::is_regular_file(path)) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Hitting end of file is expected; any other stream failure throws.
        if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
        writer.AddFile(relative, std::move(bytes), std::nullopt, FileTimeOf(path));
      }
    }
    const std::string bytes = writer.Build();
    // Writing to ".part" and renaming leaves no half-written archive at the target; the inner
    // scope closes the stream before the rename.
    const fs::path temporary = archive.string() + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, archive);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace dxapack
