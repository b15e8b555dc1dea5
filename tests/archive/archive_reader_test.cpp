// The archive reader against archives made by the writer, intact and damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "archive/archive_reader.h"
#include "tools/dxapack/dxapack.h"

namespace {

using archive::Archive;

// Opens an archive straight from bytes in memory under the name "mem". Any nonzero status from
// OpenArchiveFromSource becomes nullptr, so the tests read a null result as refused and a non-null
// one as accepted.
std::unique_ptr<Archive> OpenBytes(std::string bytes) {
  auto a = std::make_unique<Archive>();
  if (archive::OpenArchiveFromSource(a.get(), archive::MakeMemoryArchiveSource(std::move(bytes)), "mem",
                                     nullptr) != 0) {
    return nullptr;
  }
  return a;
}

// The whole file at `path`, or std::nullopt when it does not open.
std::optional<std::string> ReadEntry(const Archive& a, const std::string& path) {
  // A failed open gives std::nullopt. A file that opens but holds nothing gives an empty string,
  // which keeps "not found" apart from "empty" for files like empty.dat.
  archive::ArchiveFileState state;
  if (archive::OpenFileInArchive(&state, a, path) != 0) return std::nullopt;
  std::string out;
  // With 777-byte chunks, any file longer than that needs several reads. A read returning 0 is the
  // only way the loop ends.
  char buffer[777];
  for (;;) {
    const std::size_t n = archive::ReadFileInArchive(&state, buffer, sizeof buffer);
    if (n == 0) break;
    out.append(buffer, n);
  }
  archive::CloseFileInArchive(&state);
  return out;
}

// Output is fixed by the seed through std::mt19937. Compressible content takes each byte from the
// nine letters at i / 3 or the one after it: i = 0..2 gives 'Q' or 'U', and i = 3..5 gives 'U' or
// 'E'. Otherwise each byte is the low 8 bits of a random draw.
std::string Content(std::size_t n, std::uint32_t seed, bool compressible) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = static_cast<char>(compressible ? "QUELLMOOR"[(i / 3 + rng() % 2) % 9] : rng() & 0xFF);
  }
  return s;
}

// Files of a small data tree: nested folders, names of every length class
// (1 to 3 bytes fit one 4-byte unit with their zero, 4 needs two, ...).
std::map<std::string, std::string> SampleTree() {
  std::map<std::string, std::string> files;
  // The fixed files cover random content, compressible content and a size one past 4096. empty.dat
  // adds a zero-length entry.
  files["caution.png"] = Content(3000, 1, false);
  files["model/stage1/ground.mqo"] = Content(20000, 2, true);
  files["model/stage1/tex/Rock.PNG"] = Content(4097, 3, true);
  files["empty.dat"] = "";
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  // Each name is consecutive letters starting at length mod 26, so length 4 gives "efgh". Its
  // content is 11 bytes per letter and is compressible for even lengths, so that file holds 44
  // compressible bytes.
  for (std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 63, 64, 200}) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += letters[(i + length) % 26];
    files["names/" + name] = Content(length * 11, static_cast<std::uint32_t>(length), length % 2 == 0);
  }
  return files;
}

std::string BuildArchive(const std::map<std::string, std::string>& files, dxapack::Options options) {
  dxapack::ArchiveWriter writer(options);
  // std::map iterates in byte order of the path, so files reach the writer sorted by path.
  for (const auto& [path, bytes] : files) writer.AddFile(path, bytes);
  return writer.Build();
}

TEST(ArchiveReader, ReadsBackEveryFileOfEveryVersionKeyAndPacking) {
  const auto files = SampleTree();
  // Five versions, two scramble settings and three packings give 30 archives, each checked file by
  // file.
  for (std::uint16_t version = 0; version <= 4; ++version) {
    for (bool scramble : {true, false}) {
      for (auto packing : {dxapack::Packing::kStore, dxapack::Packing::kPack, dxapack::Packing::kAuto}) {
        dxapack::Options options;
        options.version = version;
        options.scramble = scramble;
        options.packing = packing;
        const std::string bytes = BuildArchive(files, options);
        // An unscrambled archive starts with the bytes "DX", and a scrambled one is expected not
        // to.
        EXPECT_EQ(bytes.compare(0, 2, "DX") == 0, !scramble);
        auto a = OpenBytes(bytes);
        ASSERT_TRUE(a) << "version " << version << " scramble " << scramble;
        for (const auto& [path, content] : files) {
          const auto got = ReadEntry(*a, path);
          ASSERT_TRUE(got) << path << " version " << version;
          // Comparing with == inside EXPECT_TRUE keeps the binary contents out of the failure
          // message, which shows only the path and settings.
          EXPECT_TRUE(*got == content) << path << " version " << version << " scramble " << scramble;
        }
      }
    }
  }
}

TEST(ArchiveReader, PackingNeedsVersionTwo) {
  const auto files = SampleTree();
  dxapack::Options options;
  options.packing = dxapack::Packing::kPack;
  options.version = 1;
  // The two archives differ only in version. The compressible files, among them ground.mqo (20000
  // bytes) and Rock.PNG (4097), are where the 10000-byte margin must come from.
  const std::size_t v1 = BuildArchive(files, options).size();
  options.version = 2;
  const std::size_t v2 = BuildArchive(files, options).size();
  EXPECT_LT(v2, v1 - 10000);  // the compressible files shrank, and only from version 2
}

TEST(ArchiveReader, NamesMatchWithoutRegardToAsciiCase) {
  dxapack::ArchiveWriter writer;
  writer.AddFile("Dat/Caution.PNG", "picture");
  // Full-width letters: their second bytes are ASCII letters, and stay as
  // they are; 0x955C ends in the byte of "\".
  writer.AddFile("\x82\x61.txt", "fullwidth B");
  writer.AddFile("\x95\x5C/inner.txt", "behind a double-byte name");
  auto a = OpenBytes(writer.Build());
  ASSERT_TRUE(a);
  // Backslash and slash both separate components, and ASCII letters fold either way, so all four
  // spellings name the one file.
  for (const char* path : {"dat\\caution.png", "DAT/CAUTION.PNG", "Dat\\Caution.PNG", "dAt/cAuTiOn.PnG"}) {
    EXPECT_EQ(ReadEntry(*a, path).value_or("<none>"), "picture") << path;
  }
  // A name must match whole: one byte short or one byte long fails.
  EXPECT_FALSE(ReadEntry(*a, "dat/caution.pn"));
  EXPECT_FALSE(ReadEntry(*a, "dat/caution.png2"));
  // The ASCII extension still folds after a double-byte character.
  EXPECT_EQ(ReadEntry(*a, "\x82\x61.TXT").value_or("<none>"), "fullwidth B");
  EXPECT_FALSE(ReadEntry(*a, "\x82\x41.txt"));  // would match if the second byte were folded
  // The 0x5C second byte of the folder's name is not taken as a separator. The real separator
  // after it, of either kind, still splits the path.
  EXPECT_EQ(ReadEntry(*a, "\x95\x5C\\inner.txt").value_or("<none>"), "behind a double-byte name");
  EXPECT_EQ(ReadEntry(*a, "\x95\x5C/INNER.txt").value_or("<none>"), "behind a double-byte name");
}

TEST(ArchiveReader, PathsThroughMissingDirectoriesOrNamingDirectoriesAreNotFound) {
  dxapack::ArchiveWriter writer;
  writer.AddFile("a/b", "a file named b");
  writer.AddFile("a/c.png", "c");
  writer.AddFile("a/d/e.png", "e");
  auto a = OpenBytes(writer.Build());
  ASSERT_TRUE(a);
  // b is a file, so it cannot be passed through as a folder. Directories, with or without a
  // trailing slash, never open as files.
  EXPECT_FALSE(ReadEntry(*a, "a/b/c.png"));
  EXPECT_FALSE(ReadEntry(*a, "a/d"));
  EXPECT_FALSE(ReadEntry(*a, "a"));
  EXPECT_FALSE(ReadEntry(*a, "a/"));
  // A leading separator is dropped, and "." and ".." are resolved: a/./d/../c.png becomes a/c.png.
  EXPECT_EQ(ReadEntry(*a, "/a/d/e.png").value_or("<none>"), "e");
  EXPECT_EQ(ReadEntry(*a, "a/./d/../c.png").value_or("<none>"), "c");
  EXPECT_EQ(ReadEntry(*a, "a/b").value_or("<none>"), "a file named b");
}

TEST(ArchiveReader, ReadsToTheEndThenStopsUntilASeek) {
  const std::string bytes = Content(25, 9, true);
  // Both the stored and the packed read path must keep the same end-of-file rules for the 25-byte
  // file.
  for (auto packing : {dxapack::Packing::kStore, dxapack::Packing::kPack}) {
    dxapack::ArchiveWriter writer;
    writer.AddFile("f.bin", bytes, packing);
    auto a = OpenBytes(writer.Build());
    ASSERT_TRUE(a);
    archive::ArchiveFileState s;
    ASSERT_EQ(archive::OpenFileInArchive(&s, *a, "f.bin"), 0);
    char buffer[100];
    EXPECT_EQ(archive::ReadFileInArchive(&s, buffer, 10), 10u);
    EXPECT_EQ(archive::ReadFileInArchive(&s, buffer, 100), 15u);
    EXPECT_EQ(std::string(buffer, 15), bytes.substr(10));
    // Reading exactly to the last byte does not set the end flag. Only the next read, which
    // returns 0, sets it, and reads stay at 0 after that.
    EXPECT_EQ(archive::IsFileInArchiveAtEnd(s), 0);
    EXPECT_EQ(archive::ReadFileInArchive(&s, buffer, 100), 0u);
    EXPECT_EQ(archive::IsFileInArchiveAtEnd(s), -1);
    EXPECT_EQ(archive::ReadFileInArchive(&s, buffer, 100), 0u);

    // Origin 2 counts from the end, so -5 from 25 is position 20, and the seek clears the end
    // flag.
    EXPECT_EQ(archive::SeekFileInArchive(&s, -5, 2), 0);
    EXPECT_EQ(archive::IsFileInArchiveAtEnd(s), 0);
    EXPECT_EQ(archive::TellFileInArchive(s), 20);
    EXPECT_EQ(archive::ReadFileInArchive(&s, buffer, 100), 5u);
    EXPECT_EQ(std::string(buffer, 5), bytes.substr(20));

    struct Seek {
      std::int64_t offset;
      int origin;
      std::int64_t expected;
    };
    // Positions clamp to 0..25 instead of failing: -100 from 7 gives 0, and 100 from the start
    // gives 25. INT64_MAX and INT64_MIN added to the current position come out clamped too. Origin
    // 99 behaves like origin 0 here, taking position 25 to 7.
    const Seek seeks[] = {
        {3, 0, 3},     {4, 1, 7},   {-100, 1, 0}, {100, 0, 25}, {-1, 2, 24},
        {INT64_MAX, 1, 25}, {INT64_MIN, 1, 0}, {INT64_MAX, 2, 25}, {7, 99, 7},
    };
    for (const Seek& k : seeks) {
      // Each seek starts where the previous one left off, so the order of the rows matters.
      archive::SeekFileInArchive(&s, k.offset, k.origin);
      EXPECT_EQ(archive::TellFileInArchive(s), k.expected) << k.offset << " from " << k.origin;
    }
    archive::CloseFileInArchive(&s);
  }
}

TEST(ArchiveReader, WildcardSearchesListNamesInTheirOwnCase) {
  dxapack::ArchiveWriter writer;
  writer.AddFile("dat/Alpha.png", "1");
  writer.AddFile("dat/beta.PNG", "22");
  writer.AddFile("dat/c.txt", "333");
  writer.AddDirectory("dat/sub");
  auto a = OpenBytes(writer.Build());
  ASSERT_TRUE(a);
  // Records each match as "name:size" for a file or "name/" for a directory, in the order the
  // search yields them. A failed first match, from no match or a missing folder, gives an empty
  // list.
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> out;
    archive::ArchiveFindData d;
    auto search = archive::FirstArchiveMatch(*a, pattern, &d);
    if (!search) return out;
    do {
      out.push_back(d.name + (d.isDirectory ? "/" : ":" + std::to_string(d.size)));
    } while (archive::NextArchiveMatch(search.get(), &d) == 0);
    return out;
  };
  EXPECT_EQ(names("dat/*.png"), (std::vector<std::string>{"Alpha.png:1", "beta.PNG:2"}));
  EXPECT_EQ(names("DAT\\?.TXT"), (std::vector<std::string>{"c.txt:3"}));
  // "." and ".." come first, then the folder's entries, including the empty directory from
  // AddDirectory. Names keep their stored case even though the pattern matched without regard to
  // it.
  EXPECT_EQ(names("dat/*"), (std::vector<std::string>{"./", "../", "Alpha.png:1", "beta.PNG:2", "c.txt:3", "sub/"}));
  // At the root "." appears but ".." does not.
  EXPECT_EQ(names("*"), (std::vector<std::string>{"./", "dat/"}));
  EXPECT_TRUE(names("dat/*.bmp").empty());
  EXPECT_TRUE(names("nowhere/*").empty());
}

TEST(ArchiveReader, WildcardRules) {
  Archive a;  // only its code page matters: class 0, Shift-JIS lead bytes
  struct Case {
    const char* name;
    const char* pattern;
    int expected;
  };
  const Case cases[] = {
      {"ABC", "ABC", 0},  {"ABC", "A*C", 0},  {"ABC", "*", 0},    {"ABC", "A?C", 0},
      {"AB", "A?C", -1},  {"ABC", "AB", -1},  {"AB", "ABC", -1},  {"ABC", "***C", 0},
      {"", "*", 0},       {"A.PNG", "*.PNG", 0}, {"APNG", "*.PNG", -1},
      // "*" takes the first occurrence of the next byte and never another.
      {"ABCBD", "*BD", -1},
      // Double-byte characters match whole: 0x82 0x61 is not "?" followed by "a".
      {"\x82\x61", "\x82\x61", 0}, {"\x82\x61", "\x82\x62", -1},
  };
  // 0 means a match and -1 means none. "*" may match nothing, so "" matches "*" and "***C" matches
  // "ABC".
  for (const Case& c : cases) {
    EXPECT_EQ(archive::MatchArchiveWildcard(a, c.name, c.pattern), c.expected) << c.name << " ~ " << c.pattern;
  }
}

// ---------------------------------------------------------------------------
// Damaged archives. The writer's output is parsed here independently to find
// the fields to spoil.
// ---------------------------------------------------------------------------
std::uint32_t Get32(const std::string& s, std::size_t at) {
  // Reads four bytes little-endian, least significant first. Set32 below writes them in the same
  // order.
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}
void Set32(std::string* s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Offsets into an unscrambled archive. table is where the table block starts, files and dirs are
// the file and directory tables inside it, and data is the base for data addresses.
struct Layout {
  std::size_t table, files, dirs, data;
  // Walks the 44-byte records between the two tables. A record's first field is its name's offset
  // in the block. The name starts with a 4-byte head whose first byte counts 4-byte units, and
  // after those units comes the name in its own spelling. The comparison includes the terminating
  // zero, so "sub" cannot match "sub2". Returns 0 after recording a failure when nothing matches.
  std::size_t Record(const std::string& bytes, const std::string& ownName) const {
    for (std::size_t r = files; r + 44 <= dirs; r += 44) {
      const std::size_t name = table + Get32(bytes, r);
      const std::size_t units = static_cast<std::uint8_t>(bytes[name]);
      if (bytes.compare(name + 4 + 4 * units, ownName.size() + 1, ownName.c_str(), ownName.size() + 1) == 0) {
        return r;
      }
    }
    ADD_FAILURE() << "no record " << ownName;
    return 0;
  }
};

Layout LayoutOf(const std::string& bytes) {
  Layout l{};
  // Header fields: 8 is the data base and 12 the table's offset in the file. 16 and 20 place the
  // file and directory tables relative to the table. 4 is the block size the damage cases use.
  l.table = Get32(bytes, 12);
  l.files = l.table + Get32(bytes, 16);
  l.dirs = l.table + Get32(bytes, 20);
  l.data = Get32(bytes, 8);
  return l;
}

// Unscrambled version-4 archive: stored and packed files, two directory levels.
std::string PlainSample() {
  dxapack::Options options;
  // Without scrambling, fields can be found and spoiled by reading the bytes directly.
  options.scramble = false;
  dxapack::ArchiveWriter writer(options);
  writer.AddFile("stored.bin", Content(300, 4, false), dxapack::Packing::kStore);
  writer.AddFile("packed.bin", Content(3000, 5, true), dxapack::Packing::kPack);
  writer.AddFile("sub/deeper/leaf.bin", Content(50, 6, false), dxapack::Packing::kStore);
  return writer.Build();
}

TEST(ArchiveReader, TruncatedArchivesAreRefused) {
  const std::string whole = PlainSample();
  ASSERT_TRUE(OpenBytes(whole));
  // Every proper prefix, down to zero bytes, must be refused when the archive is opened.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(OpenBytes(whole.substr(0, length))) << "cut at " << length;
  }
}

TEST(ArchiveReader, OutOfRangeFieldsRefuseTheArchive) {
  const std::string whole = PlainSample();
  const Layout l = LayoutOf(whole);
  const std::size_t stored = l.Record(whole, "stored.bin");
  const std::size_t packed = l.Record(whole, "packed.bin");
  const std::size_t sub = l.Record(whole, "sub");
  // Field 32 of the directory's file record locates its directory record relative to the directory
  // table. The directory fields at +4, +8 and +12 are spoiled below.
  const std::size_t subDir = l.dirs + Get32(whole, sub + 32);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // The root case moves the directory table to 8 bytes before the block's end, leaving too little
  // room for a directory record. The loop case points sub's directory record at offset 0, which is
  // the root's own.
  const Case cases[] = {
      {"table size past the file", 4, 0x7FFFFFF0},
      {"table offset past the file", 12, static_cast<std::uint32_t>(whole.size())},
      {"file table past the block", 16, 0x10000000},
      {"directory table past the block", 20, 0x10000000},
      {"root directory cut off by the block", 20, Get32(whole, 4) - 8},
      {"name offset past the block", stored + 0, 0x00FFFFFF},
      {"name length past the block", l.table + Get32(whole, stored), 0x00000FFF},
      {"stored data past the file", stored + 36, 0x10000000},
      {"data address past the file", stored + 32, 0xFFFFFF00},
      {"packed size past the file", packed + 40, 0x10000000},
      {"packed size smaller than its head", packed + 40, 4},
      {"directory record past the table", sub + 32, 0x10000000},
      {"directory count past the table", subDir + 8, 0x40000000},
      {"first entry past the table", subDir + 12, 0x10000000},
      {"directory whose parent is not its lister", subDir + 4, 0x7777},
      {"directory loop back to the root", sub + 32, 0},
      {"root with a parent", l.dirs + 4, 0},
  };
  for (const Case& c : cases) {
    std::string bad = whole;
    Set32(&bad, c.at, c.value);
    EXPECT_FALSE(OpenBytes(bad)) << c.what;
  }
  // Byte 1 is the second magic byte. Byte 2 is the version, and 5 is one past the highest version
  // the tests build.
  std::string noMagic = whole;
  noMagic[1] = 'Y';
  EXPECT_FALSE(OpenBytes(noMagic));
  std::string newer = whole;
  newer[2] = 5;
  EXPECT_FALSE(OpenBytes(newer));
}

TEST(ArchiveReader, DamagedPackedStreamsFailToOpen) {
  const std::string whole = PlainSample();
  const Layout l = LayoutOf(whole);
  const std::size_t record = l.Record(whole, "packed.bin");
  // A packed file's data begins with a 9-byte head: the unpacked size, the packed size, the escape
  // byte at offset 8, then the code from offset 9.
  const std::size_t head = l.data + Get32(whole, record + 32);
  const char escape = whole[head + 8];
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
  };
  // When the escape is 0, a following 0 would read as the escape twice, a literal. So 1 is used
  // instead, which decodes to 0 because a code above the escape is one less. The size-code case
  // does the same with 3 and 4 after one literal.
  const Case cases[] = {
      {"head's unpacked size differs from the record", head, std::string("\x01\x02\x00\x00", 4)},
      {"head's packed size differs from the record", head + 4, std::string("\x0A\x00\x00\x00", 4)},
      {"copy before the first byte", head + 9, std::string{escape, escape == '\x00' ? '\x01' : '\x00', '\x40'}},
      {"distance size code 3", head + 9, std::string{'A', escape, escape == '\x03' ? '\x04' : '\x03'}},
  };
  for (const Case& c : cases) {
    std::string bad = whole;
    bad.replace(c.at, c.bytes.size(), c.bytes);
    auto a = OpenBytes(bad);
    // Only the packed data is damaged, so the archive opens, the packed file must refuse to open,
    // and the stored file beside it still reads.
    ASSERT_TRUE(a) << c.what;  // the tables are intact
    EXPECT_FALSE(ReadEntry(*a, "packed.bin")) << c.what;
    EXPECT_TRUE(ReadEntry(*a, "stored.bin")) << c.what;
  }
}

// Random damage anywhere, scrambled or not: refused or read, never out of
// bounds (the sanitizer build is the judge).
TEST(ArchiveReader, RandomDamageNeverReadsOutOfBounds) {
  const auto files = SampleTree();
  std::mt19937 rng(77);
  for (bool scramble : {false, true}) {
    dxapack::Options options;
    options.scramble = scramble;
    const std::string whole = BuildArchive(files, options);
    for (int round = 0; round < 600; ++round) {
      std::string bad = whole;
      // Each round changes one to four bytes, each XORed with 1..255 so every flip changes its
      // byte. Positions may repeat. What the reads return is ignored.
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] ^= static_cast<char>(1 + rng() % 255);
      auto a = OpenBytes(bad);
      if (!a) continue;
      for (const auto& entry : files) ReadEntry(*a, entry.first);
    }
  }
}

}  // namespace
