// Path mapping, the Win32 file and folder stand-ins, and the plain data-file
// table through which the kit opens its files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/test_env.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;

using SysFilesTest = qmtest::TempDirTest;

// GetCurrentDirectoryA returns the length without the terminator when it fits, so the string is
// built from exactly n bytes.
std::string GameCurrentDirectory() {
  char buffer[4096];
  const unsigned int n = GetCurrentDirectoryA(sizeof(buffer), buffer);
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, sizeof(buffer));
  return std::string(buffer, n);
}

TEST_F(SysFilesTest, GamePathsMapToHostPaths) {
  // Each backslash becomes a slash and nothing else changes; the empty path stays empty.
  EXPECT_EQ(HostPath("dat\\score.dat"), "dat/score.dat");
  EXPECT_EQ(HostPath("rpy\\velmor_replay01.rpy"), "rpy/velmor_replay01.rpy");
  EXPECT_EQ(HostPath("config.ini"), "config.ini");
  EXPECT_EQ(HostPath(""), "");

  // A full game path built on GetCurrentDirectoryA names the same host file.
  const std::string game = GameCurrentDirectory();
  // The game form of the folder uses backslashes only.
  EXPECT_EQ(game.find('/'), std::string::npos);
  // HostPath turns the game form back into the real current path.
  EXPECT_EQ(fs::path(HostPath(game)), fs::current_path());
  qmtest::WriteFile("dat/score.dat", "abc");
  // OpenGameFile takes a full game path, not only a relative one.
  std::FILE* f = OpenGameFile((game + "\\dat\\score.dat").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Four zeroed bytes, so reading three leaves a terminator for EXPECT_STREQ.
  char got[4] = {};
  EXPECT_EQ(std::fread(got, 1, 3, f), 3u);
  std::fclose(f);
  EXPECT_STREQ(got, "abc");
}

// "表" and "ソ" end in byte 0x5C; the game's paths are code page 932.
TEST_F(SysFilesTest, TwoByteCharactersEndingInBackslashStayWhole) {
  const std::string hyo = qmtest::Cp932("表"), so = qmtest::Cp932("ソ");
  const struct {
    std::string game, host;
  } cases[] = {
      {"dat\\" + hyo + ".txt", "dat/" + hyo + ".txt"},
      {"dat\\" + so + "\\a.txt", "dat/" + so + "/a.txt"},
      {so + "\\" + so, so + "/" + so},
      {hyo + hyo + "\\x", hyo + hyo + "/x"},
      {"a\\\x95", "a/\x95"},  // a lead byte with nothing after it
  };
  // A 0x5C that is the trail byte of a two-byte character stays part of the name. A lead byte at
  // the very end is copied as it is.
  for (const auto& c : cases) EXPECT_EQ(HostPath(c.game), c.host) << c.host;

  qmtest::WriteFile("dat/" + hyo + ".txt", "plain");
  std::FILE* f = OpenGameFile(("dat\\" + hyo + ".txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// The current folder is the host's text, UTF-8 here: "あ" is E3 81 82, and
// read as code page 932 its last byte would swallow the '\' after it.
TEST_F(SysFilesTest, AFullPathOnTheCurrentFolderMapsBackWhateverItsNameHolds) {
  // Enters a folder with a UTF-8 name, so the current path itself holds E3 81 82.
  fs::create_directories("あ");
  fs::current_path("あ");
  qmtest::WriteFile("dat/score.dat", "abc");
  const std::string game = GameCurrentDirectory();
  // The current-folder prefix of a full game path is matched as host text, so the '\' after the
  // folder name still splits the path.
  EXPECT_EQ(HostPath(game + "\\dat\\score.dat"), (fs::current_path() / "dat/score.dat").string());
  EXPECT_EQ(PathIsDirectoryA((game + "\\dat").c_str()), 1);
}

TEST_F(SysFilesTest, GetCurrentDirectoryReportsTheSizeItNeeds) {
  const std::string game = GameCurrentDirectory();
  char small[4] = {'k', 'k', 'k', 'k'};
  // If the buffer is too small, the call returns the size it needs, counting the terminator
  // (length + 1).
  EXPECT_EQ(GetCurrentDirectoryA(sizeof(small), small), game.size() + 1);
  EXPECT_EQ(small[0], 'k');  // nothing written when it doesn't fit
  std::string exact(game.size() + 1, 'x');
  // A buffer of length + 1 is just enough, and the call then returns the length without the
  // terminator.
  EXPECT_EQ(GetCurrentDirectoryA(static_cast<unsigned int>(exact.size()), exact.data()), game.size());
  // c_str() comparison stops at the written terminator, so the unused 'x' padding does not matter.
  EXPECT_EQ(exact.c_str(), game);
}

TEST_F(SysFilesTest, FoldersAndDeletion) {
  EXPECT_EQ(PathIsDirectoryA("rpy"), 0);
  EXPECT_NE(CreateDirectoryA("rpy", nullptr), 0);
  // Returns 0 if the folder is already there.
  EXPECT_EQ(CreateDirectoryA("rpy", nullptr), 0);  // already there
  EXPECT_NE(PathIsDirectoryA("rpy"), 0);
  EXPECT_NE(PathIsDirectoryA((GameCurrentDirectory() + "\\rpy").c_str()), 0);
  // Missing parent folders are not created, so this fails.
  EXPECT_EQ(CreateDirectoryA("no\\such\\folder", nullptr), 0);

  std::FILE* f = OpenGameFile("rpy\\stage1_ini", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(PathIsDirectoryA("rpy\\stage1_ini"), 0);
  EXPECT_NE(DeleteFileA("rpy\\stage1_ini"), 0);
  EXPECT_FALSE(fs::exists("rpy/stage1_ini"));
  EXPECT_EQ(DeleteFileA("rpy\\stage1_ini"), 0);  // gone already
  // DeleteFileA refuses a folder and leaves it in place.
  EXPECT_EQ(DeleteFileA("rpy"), 0);               // never a folder
  EXPECT_TRUE(fs::is_directory("rpy"));

  const fs::path start = fs::current_path();
  EXPECT_NE(SetCurrentDirectoryA("rpy"), 0);
  EXPECT_EQ(fs::current_path(), start / "rpy");
  EXPECT_EQ(SetCurrentDirectoryA("nosuch"), 0);
  // A ".." added to a full game path moves back up one folder.
  EXPECT_NE(SetCurrentDirectoryA(GameCurrentDirectory().append("\\..").c_str()), 0);
  EXPECT_EQ(fs::current_path(), start);
}

TEST_F(SysFilesTest, LocalTimeIsInRange) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // Lower bounds are checked only for fields that cannot be 0; day of week, hour and the others
  // below start at 0.
  EXPECT_GE(t.wYear, 2020);
  EXPECT_GE(t.wMonth, 1);
  EXPECT_LE(t.wMonth, 12);
  EXPECT_GE(t.wDay, 1);
  EXPECT_LE(t.wDay, 31);
  EXPECT_LE(t.wDayOfWeek, 6);
  EXPECT_LE(t.wHour, 23);
  EXPECT_LE(t.wMinute, 59);
  EXPECT_LE(t.wSecond, 59);
  EXPECT_LE(t.wMilliseconds, 999);
}

TEST_F(SysFilesTest, PlainTableReadsSeeksAndReportsTheEnd) {
  const DataFileOps& ops = PlainDataFileOps();
  qmtest::WriteFile("dat/ten.bin", "0123456789");
  // open returns 0 on failure; a missing file and a folder both fail.
  EXPECT_EQ(ops.open("dat\\missing.bin", 0, 0, 0), 0u);
  EXPECT_EQ(ops.open("dat", 0, 0, 0), 0u);  // a folder is not a file

  const DataFileHandle h = ops.open("dat\\ten.bin", 0, 0, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(ops.ready(h), 1);
  char buffer[16] = {};
  // read counts whole elements, so element size 0 gives 0.
  EXPECT_EQ(ops.read(buffer, 0, 5, h), 0u);  // element size 0 reads nothing
  // Two elements of 3 bytes read "012345" and leave the position at 6.
  EXPECT_EQ(ops.read(buffer, 3, 2, h), 2u);
  EXPECT_EQ(std::string(buffer, 6), "012345");
  EXPECT_EQ(ops.tell(h), 6);
  EXPECT_EQ(ops.atEnd(h), 0);
  // Only 4 bytes are left, so asking for 5 elements of 3 gives one whole element. The end flag
  // then reads as −1.
  EXPECT_EQ(ops.read(buffer, 3, 5, h), 1u);  // whole elements only
  EXPECT_EQ(ops.atEnd(h), -1);
  // Origins 0, 1 and 2 are start, current and end: −4 from the end of 10 bytes is position 6, so
  // the read gives "67".
  EXPECT_EQ(ops.seek(h, -4, 2), 0);
  EXPECT_EQ(ops.atEnd(h), 0);  // a seek clears the end flag
  EXPECT_EQ(ops.read(buffer, 1, 2, h), 2u);
  EXPECT_EQ(std::string(buffer, 2), "67");
  // After that read the position is 8, and +1 from the current position makes it 9.
  EXPECT_EQ(ops.seek(h, 1, 1), 0);
  EXPECT_EQ(ops.tell(h), 9);
  EXPECT_EQ(ops.seek(h, -20, 0), -1);
  EXPECT_EQ(ops.seek(h, 0, 7), -1);  // no such origin
  // A huge count cannot overflow size × count.
  EXPECT_EQ(ops.seek(h, 0, 0), 0);
  // 8 × (SIZE_MAX / 2) would wrap around, yet the call returns 1, the one 8-byte element in the 10
  // bytes.
  EXPECT_EQ(ops.read(buffer, 8, SIZE_MAX / 2, h), 1u);
  EXPECT_EQ(ops.close(h), 0);

  // A closed handle is dead, even once its slot serves another file.
  EXPECT_EQ(ops.close(h), -1);
  const DataFileHandle other = ops.open("dat\\ten.bin", 0, 0, 0);
  ASSERT_NE(other, 0u);
  // The reused slot gives a different handle value, so the old handle can't reach the new file.
  EXPECT_NE(other, h);
  EXPECT_EQ(ops.tell(h), -1);
  EXPECT_EQ(ops.read(buffer, 1, 1, h), 0u);
  EXPECT_EQ(ops.ready(h), -1);
  EXPECT_EQ(ops.atEnd(h), -1);
  EXPECT_EQ(ops.close(other), 0);
  // Handle 0 is never live.
  EXPECT_EQ(ops.ready(0), -1);
}

TEST_F(SysFilesTest, PlainTableFindsFilesWithoutCase) {
  const DataFileOps& ops = PlainDataFileOps();
  qmtest::WriteFile("model/a.png", "1");
  qmtest::WriteFile("model/B.PNG", "22");
  qmtest::WriteFile("model/c.bmp", "333");
  DataFindData data{};
  // Matches names regardless of case; −1 means nothing matched. The first match comes back in
  // data, and findNext returns 0 for each further one.
  const std::intptr_t search = ops.findFirst("model\\*.png", &data);
  ASSERT_NE(search, -1);
  std::set<std::string> names = {data.name};
  std::uint64_t total = data.size;
  while (ops.findNext(search, &data) == 0) {
    names.insert(data.name);
    total += data.size;
    EXPECT_EQ(data.isDirectory, 0);
  }
  EXPECT_EQ(names, (std::set<std::string>{"a.png", "B.PNG"}));
  // The two PNG files hold 1 + 2 bytes; c.bmp does not match.
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(ops.findClose(search), 0);
  // A search that is already closed can't be closed again.
  EXPECT_EQ(ops.findClose(search), -1);
  EXPECT_EQ(ops.findFirst("model\\*.jpg", &data), -1);
  EXPECT_EQ(ops.findFirst("nosuch\\*", &data), -1);

  // '?' matches one character, and folders are found too, with isDirectory set to 1.
  const std::intptr_t folders = ops.findFirst("mod?l", &data);
  ASSERT_NE(folders, -1);
  EXPECT_STREQ(data.name, "model");
  EXPECT_EQ(data.isDirectory, 1);
  EXPECT_EQ(ops.findClose(folders), 0);
}

TEST_F(SysFilesTest, WorkingDirectoryOperations) {
  const DataFileOps& ops = PlainDataFileOps();
  char buffer[256];
  // Writes the game form, with backslashes, the same as GetCurrentDirectoryA; 0 means success and
  // −1 failure.
  EXPECT_EQ(ops.getWorkingDirectory(buffer), 0);
  EXPECT_EQ(std::string(buffer), GameCurrentDirectory());
  fs::create_directory("sub");
  EXPECT_EQ(ops.setWorkingDirectory("sub"), 0);
  EXPECT_EQ(fs::current_path().filename(), "sub");
  EXPECT_EQ(ops.setWorkingDirectory(".."), 0);
  EXPECT_EQ(ops.setWorkingDirectory("nosuch"), -1);
}

// A stand-in table that serves one fixed file, as the archive layer would.
std::string g_served;
// Read offset into g_served; every open sets it back to 0.
std::size_t g_servedAt = 0;
// Counts the calls to open, so the test can show a whole-file read opens once.
int g_opens = 0;
// Opens only "audio\\x.wav", as handle 7. The lambda that takes a handle, an offset and an origin
// always returns −1, and ReadWholeDataFile still succeeds below.
const DataFileOps kFakeOps = {
    [](const char* path, int, int, int) -> DataFileHandle {
      ++g_opens;
      g_servedAt = 0;
      return std::strcmp(path, "audio\\x.wav") == 0 ? 7u : 0u;
    },
    [](DataFileHandle) { return 0; },
    [](DataFileHandle) -> std::int64_t { return static_cast<std::int64_t>(g_servedAt); },
    [](DataFileHandle, std::int64_t, int) { return -1; },
    [](void* buffer, std::size_t size, std::size_t count, DataFileHandle) -> std::size_t {
      // Copies what is asked for or what is left, whichever is less. With 21 bytes served, size 1
      // and count 100 give 21, and a later read gives 0.
      const std::size_t n = std::min(size * count, g_served.size() - g_servedAt);
      std::memcpy(buffer, g_served.data() + g_servedAt, n);
      g_servedAt += n;
      // Only whole elements are counted, so a partial element at the end is not counted.
      return n / size;
    },
    [](DataFileHandle) { return 0; },
    [](DataFileHandle) { return 1; },
    [](const char*) { return 0; },
    [](char*) { return 0; },
    [](const char*, DataFindData*) -> std::intptr_t { return -1; },
    [](std::intptr_t, DataFindData*) { return -1; },
    [](std::intptr_t) { return 0; },
};

TEST_F(SysFilesTest, WholeFilesAreReadThroughTheCurrentTable) {
  std::string big(200000, '\0');
  // A 7-step byte pattern that wraps every 256 bytes, so the file holds zero bytes and every other
  // byte value.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  qmtest::WriteFile("audio/x.wav", big);
  std::string out;
  EXPECT_EQ(&CurrentDataFileOps(), &PlainDataFileOps());
  ASSERT_TRUE(ReadWholeDataFile("audio\\x.wav", &out));
  EXPECT_EQ(out, big);
  // A missing file gives false.
  EXPECT_FALSE(ReadWholeDataFile("audio\\none.wav", &out));
  qmtest::WriteFile("audio/empty.wav", "");
  // An empty file succeeds and leaves out empty.
  ASSERT_TRUE(ReadWholeDataFile("audio\\empty.wav", &out));
  EXPECT_TRUE(out.empty());

  g_served = "served from elsewhere";
  g_opens = 0;
  // Every later whole-file read goes through this table until it is replaced.
  SetDataFileOps(&kFakeOps);
  EXPECT_EQ(&CurrentDataFileOps(), &kFakeOps);
  ASSERT_TRUE(ReadWholeDataFile("audio\\x.wav", &out));
  EXPECT_EQ(out, g_served);
  EXPECT_EQ(g_opens, 1);
  // Null brings back the plain table, as the next check shows.
  SetDataFileOps(nullptr);
  EXPECT_EQ(&CurrentDataFileOps(), &PlainDataFileOps());
  ASSERT_TRUE(ReadWholeDataFile("audio\\x.wav", &out));
  EXPECT_EQ(out, big);
}

}  // namespace
