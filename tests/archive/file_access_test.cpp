// The data-file layer through the kit's table: archives found in place of
// their folders, plain files otherwise.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "common/test_env.h"
#include "platform/kit.h"
#include "tools/dxapack/dxapack.h"

namespace {

namespace fs = std::filesystem;

// "ＤＸＡファイルの中に指定のファイルは見つかりませんでした"
const char kNotInArchiveLog[] =
    "\x82\x63\x82\x77\x82\x60\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\x86\x82\xC9\x8E\x77"
    "\x92\xE8\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x8C\xA9\x82\xC2\x82\xA9\x82\xE8"
    "\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\n";

// Every seventh byte from index 0 is random. The rest cycle through 'a'..'e' by index, so i = 1
// gives 'b'.
std::string Content(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 7 == 0 ? rng() & 0xFF : 'a' + i % 5);
  return s;
}

class FileAccess : public qmtest::TempDirTest {
 protected:
  // The archive layer is installed after the base set-up and removed before the base tear-down, so
  // it is in place for the whole test body.
  void SetUp() override {
    TempDirTest::SetUp();
    InstallArchiveFileAccess();
  }
  void TearDown() override {
    RemoveArchiveFileAccess();
    TempDirTest::TearDown();
  }

  static void WriteArchive(const fs::path& path, const std::map<std::string, std::string>& files,
                           dxapack::Options options = {}) {
    dxapack::ArchiveWriter writer(options);
    for (const auto& [name, bytes] : files) writer.AddFile(name, bytes);
    qmtest::WriteFile(path, writer.Build());
  }

  // ReadWholeDataFile goes through the installed table, so this returns whatever the layer
  // resolves the game path to, or std::nullopt when that fails.
  static std::optional<std::string> Read(const char* gamePath) {
    std::string out;
    if (!ReadWholeDataFile(gamePath, &out)) return std::nullopt;
    return out;
  }

  static const DataFileOps& Ops() { return CurrentDataFileOps(); }
};

TEST_F(FileAccess, InstallingPutsTheLayerUnderTheKit) {
  // The two tables are compared by address, so the kit must hold the archive layer's table itself.
  EXPECT_EQ(&CurrentDataFileOps(), &archive::ArchiveDataFileOps());
}

TEST_F(FileAccess, FilesAreServedFromTheArchiveOfTheirFolderWithEitherKey) {
  const std::map<std::string, std::string> files = {
      {"caution.png", Content(5000, 1)},
      {"sub/deep/model.mqo", Content(70000, 2)},
      {"Audio.WAV", Content(1, 3)},
  };
  for (bool scramble : {true, false}) {
    dxapack::Options options;
    options.scramble = scramble;
    // The old archive is removed and the cache released before rewriting. Otherwise the second
    // round could read the archive still cached from the first.
    fs::remove_all("dat.DXA");
    WriteArchive("dat.DXA", files, options);
    archive::ReleaseUnusedArchives();
    // The folder "dat" is served by dat.DXA, and the rest of the path starts at that archive's
    // root, in any ASCII case and with either separator.
    EXPECT_EQ(Read("dat\\caution.png").value_or("<none>"), files.at("caution.png"));
    EXPECT_EQ(Read("dat\\sub\\deep\\model.mqo").value_or("<none>"), files.at("sub/deep/model.mqo"));
    EXPECT_EQ(Read("DAT\\SUB\\DEEP\\MODEL.MQO").value_or("<none>"), files.at("sub/deep/model.mqo"));
    EXPECT_EQ(Read("dat/audio.wav").value_or("<none>"), files.at("Audio.WAV"));
    // The same file by absolute path and through "." and "..".
    char cwd[1024];
    // GetCurrentDirectoryA returns the length it wrote, or 0 when it fails.
    ASSERT_GT(GetCurrentDirectoryA(sizeof cwd, cwd), 0u);
    EXPECT_EQ(Read((std::string(cwd) + "\\dat\\caution.png").c_str()).value_or("<none>"), files.at("caution.png"));
    // sub\..\. collapses to nothing, leaving dat\caution.png.
    EXPECT_EQ(Read("dat\\sub\\..\\.\\caution.png").value_or("<none>"), files.at("caution.png"));
  }
}

TEST_F(FileAccess, AFileMissingFromTheArchiveIsNotLookedForAsAPlainFile) {
  WriteArchive("dat.DXA", {{"caution.png", "from the archive"}});
  qmtest::WriteFile("dat/caution.png", "plain copy");
  qmtest::WriteFile("dat/only_plain.png", "plain only");
  qmtest::WriteFile("other/x.png", "outside any archive");

  // The copy inside the archive wins over the plain dat/caution.png.
  EXPECT_EQ(Read("dat\\caution.png").value_or("<none>"), "from the archive");
  // A name that exists only on disk is refused inside an archived folder. open returns 0, and the
  // log gets the not-in-archive line.
  EXPECT_EQ(Ops().open("dat\\only_plain.png", 0, 0, 0), 0u);
  EXPECT_NE(qmtest::ReadFile("Log.txt").find(kNotInArchiveLog), std::string::npos);
  // A folder with no archive of its own name still reads from disk.
  EXPECT_EQ(Read("other\\x.png").value_or("<none>"), "outside any archive");
  // The failed open left no reference behind.
  EXPECT_EQ(archive::CachedArchiveReferences((fs::current_path() / "dat.DXA").string()), 0);
}

TEST_F(FileAccess, TheArchiveIsFoundWhateverTheCaseOfItsExtension) {
  WriteArchive("gfx.dXa", {{"a.png", "lower-case folder, mixed extension"}});
  WriteArchive("Snd.dxa", {{"b.wav", "b"}});
  // The extension matches in any case. The folder is asked for by the archive's own base name.
  EXPECT_EQ(Read("gfx\\a.png").value_or("<none>"), "lower-case folder, mixed extension");
  EXPECT_EQ(Read("Snd\\b.wav").value_or("<none>"), "b");
}

// Which file a path opens depends on the disk alone, never on what was
// opened before. Every archive holds the same names, each file holding the
// archive's own name; "plain" is the plain file a/dat/tiny.txt.
TEST_F(FileAccess, LookupsGiveTheSameAnswerWhateverWasOpenedBefore) {
  const std::string hyo = qmtest::Cp932("表"), so = qmtest::Cp932("ソ");  // "表" and "ソ" end in 0x5C
  // In the two-spelling rows, 'D' (0x44) sorts before 'd' (0x64), so DAT.DXA answers even when
  // asked for in lower case. Rows with an earlier open check that the archive cache and memo,
  // which are not reset between rows, do not change the answer.
  const struct {
    std::vector<std::string> archives;
    std::string asked;
    std::vector<std::string> earlier;
    std::string want;
  } rows[] = {
      {{"dat.DXA"}, "DAT\\CAUTION.PNG", {}, "dat.DXA"},
      {{"dat.DXA"}, "DAT\\CAUTION.PNG", {"dat\\tiny.txt"}, "dat.DXA"},
      {{"dat.DXA"}, "dat\\caution.png", {"DAT\\tiny.txt"}, "dat.DXA"},
      {{"DAT.DXA"}, "dat\\caution.png", {}, "DAT.DXA"},
      {{"DAT.DXA"}, "dat\\caution.png", {"DAT\\tiny.txt"}, "DAT.DXA"},
      {{"Dat.dXa"}, "dAT\\caution.png", {}, "Dat.dXa"},
      {{"DATA.DXA", "DAT"}, "dat\\caution.png", {}, "<none>"},  // whole names only
      // Of two spellings, the first in byte order, however it is asked for.
      {{"dat.dxa", "DAT.DXA"}, "dat\\caution.png", {}, "DAT.DXA"},
      {{"DAT.DXA", "dat.dxa"}, "DAT\\caution.png", {"dat\\tiny.txt"}, "DAT.DXA"},
      // The folders above the archive are the host's, spelled as on disk.
      {{"game/dat.DXA"}, "GAME\\dat\\caution.png", {}, "<none>"},
      {{"game/dat.DXA"}, "GAME\\dat\\caution.png", {"game\\dat\\tiny.txt"}, "<none>"},
      {{"game/dat.DXA"}, "game\\DAT\\caution.png", {"game\\dat\\tiny.txt"}, "game/dat.DXA"},
      // Names whose second byte is 0x5C stay whole.
      {{"dat.DXA"}, "dat\\" + hyo + ".txt", {}, "dat.DXA"},
      {{"dat.DXA"}, "dat\\" + so + "\\a.txt", {"dat\\tiny.txt"}, "dat.DXA"},
      {{"dat.DXA"}, "dat\\" + so + "\\a.txt", {}, "dat.DXA"},
      // An empty component before the archive's folder ends the search, so
      // the plain file is opened; right after it, the path inside starts at
      // the archive's root.
      {{"a/dat.DXA"}, "a\\\\dat\\tiny.txt", {}, "plain"},
      {{"a/dat.DXA"}, "a\\\\dat\\tiny.txt", {"a\\dat\\caution.png"}, "plain"},
      {{"dat.DXA"}, "dat\\\\tiny.txt", {}, "dat.DXA"},
  };
  const fs::path top = fs::current_path();
  int n = 0;
  for (const auto& row : rows) {
    // Each row runs with its own rowN folder as the working directory, so the files of other rows
    // are not on its disk.
    const fs::path folder = top / ("row" + std::to_string(n++));
    fs::create_directories(folder);
    fs::current_path(folder);
    for (const auto& name : row.archives) {
      // A name without a dot is created as a plain folder.
      if (name.find('.') == std::string::npos) {
        fs::create_directories(name);  // a folder, not an archive
        continue;
      }
      // Every file holds its archive's name, so the content read back says which archive answered.
      WriteArchive(name, {{"caution.png", name}, {"tiny.txt", name}, {hyo + ".txt", name}, {so + "/a.txt", name}});
    }
    qmtest::WriteFile("a/dat/tiny.txt", "plain");
    // Earlier opens must succeed, so any later difference comes from what they left behind.
    for (const auto& path : row.earlier) EXPECT_TRUE(Read(path.c_str())) << row.asked << " after " << path;
    EXPECT_EQ(Read(row.asked.c_str()).value_or("<none>"), row.want)
        << row.asked << " after " << row.earlier.size() << " opens";
  }
  // The working directory goes back to where the test started before tear-down runs.
  fs::current_path(top);
}

TEST_F(FileAccess, APlainFileWhoseNameHasA5CSecondByteOpens) {
  const std::string name = qmtest::Cp932("表.txt");  // "表.txt"
  qmtest::WriteFile("dat/" + name, "plain");
  // A plain file whose name has a 0x5C second byte opens, and a search returns its name byte for
  // byte.
  EXPECT_EQ(Read(("dat\\" + name).c_str()).value_or("<none>"), "plain");
  DataFindData d{};
  // findFirst returns -1 on failure and a search handle otherwise, which findClose closes with 0.
  const std::intptr_t s = Ops().findFirst("dat\\*.txt", &d);
  ASSERT_NE(s, -1);
  EXPECT_EQ(d.name, name);
  EXPECT_EQ(Ops().findClose(s), 0);
}

TEST_F(FileAccess, TheShortestCoveringDirectoryWins) {
  WriteArchive("game/dat.DXA", {{"x.png", "inner archive"}});
  WriteArchive("game.DXA", {{"dat/x.png", "outer archive"}});
  // Both game.DXA and game/dat.DXA cover game\dat\x.png. The archive whose folder path is shorter
  // is taken.
  EXPECT_EQ(Read("game\\dat\\x.png").value_or("<none>"), "outer archive");
}

TEST_F(FileAccess, TheLastArchiveFoundIsRememberedForItsFolder) {
  WriteArchive("game/dat.DXA", {{"x.png", "inner archive"}, {"y.png", "y"}});
  // This read leaves game\dat remembered as served by game/dat.DXA.
  EXPECT_EQ(Read("game\\dat\\x.png").value_or("<none>"), "inner archive");
  // A shorter archive appearing later is not searched for while the memo
  // covers the path.
  WriteArchive("game.DXA", {{"dat/x.png", "outer archive"}, {"other/z.png", "z"}});
  EXPECT_EQ(Read("game\\dat\\x.png").value_or("<none>"), "inner archive");
  // Y.PNG, asked in another case, still reads through the remembered archive.
  EXPECT_EQ(Read("game\\DAT\\Y.PNG").value_or("<none>"), "y");
  // Outside the memo's folder the search runs again.
  EXPECT_EQ(Read("game\\other\\z.png").value_or("<none>"), "z");
}

TEST_F(FileAccess, OpeningOneArchiveManyTimesKeepsOneCacheEntry) {
  WriteArchive("dat.DXA", {{"a.png", "a"}, {"b.png", "b"}});
  const std::string path = (fs::current_path() / "dat.DXA").string();
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Read(i % 2 ? "dat\\a.png" : "dat\\B.PNG").value_or("<none>"), i % 2 ? "a" : "b");
  }
  // Each whole read opens and closes, so the single cached archive ends with no references.
  EXPECT_EQ(archive::CachedArchiveCount(), 1);
  EXPECT_EQ(archive::CachedArchiveReferences(path), 0);

  DataFileHandle handles[3];
  // Three open handles hold three references on the same cached entry, and each close drops one.
  for (auto& h : handles) h = Ops().open("dat\\a.png", 0, 0, 0);
  EXPECT_EQ(archive::CachedArchiveReferences(path), 3);
  for (auto h : handles) EXPECT_EQ(Ops().close(h), 0);
  EXPECT_EQ(archive::CachedArchiveReferences(path), 0);
  // Unused archives stay cached until released.
  EXPECT_EQ(archive::CachedArchiveCount(), 1);
  archive::ReleaseUnusedArchives();
  EXPECT_EQ(archive::CachedArchiveCount(), 0);
}

TEST_F(FileAccess, ARefusedArchiveLeavesItsFolderToLongerPrefixesOrPlainFiles) {
  qmtest::WriteFile("dat/a.png", "plain a");
  // A dat.DXA that is not an archive is refused with a log line, and dat\a.png falls back to the
  // plain folder.
  qmtest::WriteFile("dat.DXA", "not an archive at all");
  EXPECT_EQ(Read("dat\\a.png").value_or("<none>"), "plain a");
  EXPECT_NE(qmtest::ReadFile("Log.txt").find("DXA file refused"), std::string::npos);

  // A damaged outer archive (cut short), an intact inner one.
  dxapack::ArchiveWriter outer;
  outer.AddFile("inner/b.png", "outer b");
  const std::string bytes = outer.Build();
  // Without its last 3 bytes game.DXA is refused, so the lookup reaches game/inner.DXA.
  qmtest::WriteFile("game.DXA", bytes.substr(0, bytes.size() - 3));
  WriteArchive("game/inner.DXA", {{"b.png", "inner b"}});
  EXPECT_EQ(Read("game\\inner\\b.png").value_or("<none>"), "inner b");
}

TEST_F(FileAccess, ReadsCountWholeElements) {
  WriteArchive("dat.DXA", {{"ten.bin", "0123456789"}});
  const DataFileHandle h = Ops().open("dat\\ten.bin", 0, 0, 0);
  ASSERT_NE(h, 0u);
  char buffer[64] = {};
  // read takes an element size and a count and returns whole elements: 4 × 2 reads 8 bytes.
  EXPECT_EQ(Ops().read(buffer, 4, 2, h), 2u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  EXPECT_EQ(Ops().read(buffer, 0, 5, h), 0u);  // element size 0 reads nothing
  EXPECT_EQ(Ops().tell(h), 8);
  // The remaining "89" still lands in the buffer, though the count returned is 0.
  EXPECT_EQ(Ops().read(buffer, 4, 2, h), 0u);  // two bytes are not one element
  EXPECT_EQ(std::string(buffer, 2), "89");
  // Getting fewer bytes than asked does not set the end flag. Only the read that gets nothing
  // does.
  EXPECT_EQ(Ops().atEnd(h), 0);
  EXPECT_EQ(Ops().read(buffer, 1, 1, h), 0u);
  EXPECT_EQ(Ops().atEnd(h), -1);
  EXPECT_EQ(Ops().seek(h, 0, 0), 0);
  EXPECT_EQ(Ops().atEnd(h), 0);
  // size × count past 64 bits reads what there is.
  EXPECT_EQ(Ops().read(buffer, 2, SIZE_MAX / 2 + 5, h), 5u);
  EXPECT_EQ(Ops().ready(h), 1);
  EXPECT_EQ(Ops().close(h), 0);
}

// The archive shrinking under an open archive: reads report what they got,
// and a packed file no longer opens.
TEST_F(FileAccess, AShortReadOfTheArchiveIsReportedAsItIs) {
  dxapack::ArchiveWriter writer;
  writer.AddFile("a.bin", Content(100, 6), dxapack::Packing::kStore);
  writer.AddFile("b.bin", std::string(5000, 'b'), dxapack::Packing::kPack);
  qmtest::WriteFile("dat.DXA", writer.Build());
  const DataFileHandle h = Ops().open("dat\\a.bin", 0, 0, 0);
  ASSERT_NE(h, 0u);
  fs::resize_file("dat.DXA", 28 + 40);  // header, then 40 bytes of a.bin
  char buffer[200];
  // Asked for 200 one-byte elements, the read returns the 40 bytes the shortened archive still
  // holds.
  EXPECT_EQ(Ops().read(buffer, 1, sizeof buffer, h), 40u);
  EXPECT_EQ(std::string(buffer, 40), Content(100, 6).substr(0, 40));
  EXPECT_EQ(Ops().open("dat\\b.bin", 0, 0, 0), 0u);
  EXPECT_EQ(Ops().close(h), 0);
}

TEST_F(FileAccess, ClosedAndUnknownHandlesFail) {
  WriteArchive("dat.DXA", {{"a.png", "a"}});
  qmtest::WriteFile("plain/b.png", "b");
  for (const char* path : {"dat\\a.png", "plain\\b.png"}) {
    const DataFileHandle h = Ops().open(path, 0, 0, 0);
    ASSERT_NE(h, 0u) << path;
    // Handles from the archive and from the plain folder both carry the top four bits set.
    EXPECT_EQ(h & 0xF0000000u, 0xF0000000u);
    EXPECT_EQ(Ops().close(h), 0);
    // A second close of the same handle fails, as does every other call on it.
    EXPECT_EQ(Ops().close(h), -1);
    EXPECT_EQ(Ops().tell(h), -1);
    EXPECT_EQ(Ops().seek(h, 0, 0), -1);
    EXPECT_EQ(Ops().atEnd(h), -1);
    EXPECT_EQ(Ops().ready(h), -1);
    char c;
    EXPECT_EQ(Ops().read(&c, 1, 1, h), 0u);
  }
  EXPECT_EQ(Ops().close(0xFFFFFFFFu), -1);  // index past the table
  // 0x0FFFFFFF lacks those top bits, so it is not taken as a handle.
  EXPECT_EQ(Ops().tell(0x0FFFFFFFu), -1);
}

TEST_F(FileAccess, OverlongAndEmptyPathsFailCleanly) {
  const std::string longPath = std::string(5000, 'a') + "\\b.png";
  // A path far longer than usual, an empty path, a null path and a missing file all give handle 0.
  EXPECT_EQ(Ops().open(longPath.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(Ops().open("", 0, 0, 0), 0u);
  EXPECT_EQ(Ops().open(nullptr, 0, 0, 0), 0u);
  EXPECT_EQ(Ops().open("missing\\file.png", 0, 0, 0), 0u);
}

TEST_F(FileAccess, SearchesRunInsideArchivesAndReleaseThem) {
  WriteArchive("dat.DXA", {{"Alpha.png", "1"}, {"beta.png", "22"}, {"c.txt", "333"}});
  const std::string path = (fs::current_path() / "dat.DXA").string();
  DataFindData d{};
  // The upper-case extension in the pattern matches lower-case names, and the results keep their
  // stored case.
  const std::intptr_t s = Ops().findFirst("dat\\*.PNG", &d);
  ASSERT_NE(s, -1);
  EXPECT_STREQ(d.name, "Alpha.png");
  EXPECT_EQ(d.size, 1u);
  // An open search holds one reference on its archive until findClose.
  EXPECT_EQ(archive::CachedArchiveReferences(path), 1);
  ASSERT_EQ(Ops().findNext(s, &d), 0);
  EXPECT_STREQ(d.name, "beta.png");
  EXPECT_EQ(Ops().findNext(s, &d), -1);
  EXPECT_EQ(Ops().findClose(s), 0);
  EXPECT_EQ(archive::CachedArchiveReferences(path), 0);
  // A search that finds nothing returns -1 and keeps no reference.
  EXPECT_EQ(Ops().findFirst("dat\\*.bmp", &d), -1);
  EXPECT_EQ(archive::CachedArchiveReferences(path), 0);

  qmtest::WriteFile("plain/q.txt", "q");
  // A folder with no archive is searched on disk.
  const std::intptr_t p = Ops().findFirst("plain\\*.txt", &d);
  ASSERT_NE(p, -1);
  EXPECT_STREQ(d.name, "q.txt");
  EXPECT_EQ(Ops().findClose(p), 0);
}

// The shipping path: a data folder packed by the tool, then read in its place.
TEST_F(FileAccess, APackedDataFolderReadsBackByteForByte) {
  std::map<std::string, std::string> files;
  files["caution.png"] = Content(10000, 4);
  files["img/stage1/bg.png"] = Content(123457, 5);
  files["img/stage1/Enemy Sheet.PNG"] = std::string(40000, '\0');
  files["img/empty.bin"] = "";
  for (const auto& [name, bytes] : files) qmtest::WriteFile(fs::path("data") / name, bytes);
  // PackFolder must succeed with this empty folder in the tree.
  fs::create_directories("data/img/unused");

  std::string error;
  const fs::path archivePath = dxapack::DefaultArchivePath("data/");
  // The trailing slash is dropped and .DXA appended, so "data/" gives data.DXA.
  EXPECT_EQ(archivePath, fs::path("data.DXA"));
  ASSERT_TRUE(dxapack::PackFolder("data", archivePath, {}, &error)) << error;
  // With the folder renamed away, every read below can come only from the archive.
  fs::rename("data", "data_original");

  for (const auto& [name, bytes] : files) {
    std::string gamePath = "data\\" + name;
    // Game paths use backslashes, so the map's slashes are turned into them.
    for (char& c : gamePath) c = c == '/' ? '\\' : c;
    const auto got = Read(gamePath.c_str());
    ASSERT_TRUE(got) << name;
    EXPECT_TRUE(*got == bytes) << name;
  }
  // Packing made it smaller than the files it holds.
  EXPECT_LT(fs::file_size(archivePath), 123457u + 10000u);
}

}  // namespace
