#include "frame/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/paths.h"

namespace {

TEST(GetDateNumber, IsTheLocalDate) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(GetDateNumber(), now.wYear * 10000 + now.wMonth * 100 + now.wDay);
}

class FilesTest : public qmtest::TempDirTest {};

TEST_F(FilesTest, MakeFullPathJoinsTheCurrentDirectory) {
  std::string expected = std::filesystem::current_path().string();
  for (char& c : expected)
    if (c == '/') c = '\\';
  std::string path;
  ASSERT_TRUE(MakeFullPath(&path, "config.ini"));
  EXPECT_EQ(path, expected + "\\config.ini");

  // A path past the limit fails cleanly instead of being cut.
  EXPECT_FALSE(MakeFullPath(&path, std::string(kMaxPathBytes, 'a')));
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(MakeFullPath(nullptr, "x"));
}

TEST_F(FilesTest, AFolderDeeperThanThePathLimitIsReadWholeButMakesNoPath) {
  // Entered one level at a time: the whole path is longer than the system's
  // own limit for a single call.
  const std::string level(200, 'd');
  const int depth = static_cast<int>(kMaxPathBytes / level.size()) + 1;
  for (int i = 0; i < depth; ++i) {
    ASSERT_TRUE(std::filesystem::create_directory(level));
    std::filesystem::current_path(level);
  }
  const std::string folder = CurrentFolder();
  std::string game = CurrentGameFolder();
  std::string path = "x";
  const bool made = MakeFullPath(&path, "config.ini");
  for (int i = 0; i < depth; ++i) {
    std::filesystem::current_path("..");
    std::filesystem::remove(level);
  }

  EXPECT_GT(folder.size(), kMaxPathBytes);
  EXPECT_EQ(folder, dir_.string() + [&] {
    std::string tail;
    for (int i = 0; i < depth; ++i) tail += "/" + level;
    return tail;
  }());
  for (char& c : game)
    if (c == '\\') c = '/';
  EXPECT_EQ(game, folder);
  EXPECT_FALSE(made);
  EXPECT_TRUE(path.empty());
}

TEST_F(FilesTest, AppendFileToStreamWritesOnlyWhatItRead) {
  qmtest::WriteFile(dir_ / "dat" / "part", "0123456789");
  struct Case {
    const char* path;
    int count;
    bool ok;
    std::string written;
  };
  const Case cases[] = {
      {"dat\\part", 10, true, "0123456789"},
      {"dat\\part", 4, true, "0123"},
      {"dat\\part", 0, true, ""},
      {"dat\\part", 15, false, "0123456789"},  // short read: reported, nothing invented
      {"dat\\missing", 3, false, ""},
      {"dat\\part", -1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.count));
    std::FILE* out = std::fopen("out.bin", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(AppendFileToStream(out, c.path, c.count), c.ok);
    std::fclose(out);
    EXPECT_EQ(qmtest::ReadFile(dir_ / "out.bin"), c.written);
  }
  EXPECT_FALSE(AppendFileToStream(nullptr, "dat\\part", 3));
}

TEST_F(FilesTest, AppendFileToStreamCopiesLargeFilesWhole) {
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 256);
  qmtest::WriteFile(dir_ / "big", big);
  std::FILE* out = std::fopen("out.bin", "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("head", out);
  EXPECT_TRUE(AppendFileToStream(out, "big", static_cast<int>(big.size())));
  std::fclose(out);
  EXPECT_EQ(qmtest::ReadFile(dir_ / "out.bin"), "head" + big);
}

TEST_F(FilesTest, ReadLineGivesEachLineWithoutItsEndAndCapped) {
  // CRLF and LF ends, an empty line, a lone CR kept inside a line, a line cut
  // at the cap (its rest skipped, not read as another line), a line as long
  // as the cap before its CRLF, a doubled CR (only the one of the CRLF goes),
  // and a last line without an end.
  qmtest::WriteFile(dir_ / "lines.txt",
                    "one\r\ntwo\n\na\rb\n0123456789\n01234567\r\nab\r\r\nlast");
  const std::string expected[] = {"one", "two", "", "a\rb", "01234567", "01234567",
                                  "ab\r", "last"};
  std::FILE* in = std::fopen("lines.txt", "rb");
  ASSERT_NE(in, nullptr);
  std::string line = "stale";
  for (const std::string& want : expected) {
    ASSERT_TRUE(ReadLine(in, &line, 8));
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(ReadLine(in, &line, 8));
  EXPECT_TRUE(line.empty());
  std::fclose(in);
}

// Bytes this thread has read so far, as the kernel counts them; -1 when it doesn't.
long long BytesReadByThisThread() {
  std::FILE* in = std::fopen("/proc/thread-self/io", "rb");
  if (in == nullptr) return -1;
  long long bytes = -1;
  char line[128];
  while (std::fgets(line, sizeof line, in) != nullptr)
    if (std::sscanf(line, "rchar: %lld", &bytes) == 1) break;
  std::fclose(in);
  return bytes;
}

// What is read is bounded, not only the size the file states: a file that
// grows while it is read (here /proc/kallsyms, which states 0 bytes and reads
// as megabytes) costs one byte past the bound and stdio's read-ahead, never
// the rest of it.
TEST_F(FilesTest, ReadWholeFileReadsNoMoreThanOneBytePastItsBound) {
  const char* source = "/proc/kallsyms";
  struct stat info{};
  if (stat(source, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) {
    GTEST_SKIP() << source << " is missing here, or is not a plain file that states a size of 0";
  }
  if (BytesReadByThisThread() < 0) GTEST_SKIP() << "this system counts no bytes read per thread";
  constexpr std::size_t kBound = 64 * 1024;
  std::filesystem::create_symlink(source, "grows");
  std::string text = "stale";
  bool tooLong = false;
  const long long before = BytesReadByThisThread();
  const bool ok = ReadWholeFile("grows", &text, kBound, &tooLong);
  const long long read = BytesReadByThisThread() - before;
  if (!tooLong && text.size() <= kBound) GTEST_SKIP() << source << " reads as only " << text.size() << " bytes here";
  EXPECT_FALSE(ok);
  EXPECT_TRUE(tooLong);
  EXPECT_TRUE(text.empty());
  EXPECT_GT(read, static_cast<long long>(kBound));
  EXPECT_LE(read, static_cast<long long>(kBound + 1 + 8192));
}

TEST(LittleEndian, FieldsRoundTripLowByteFirst) {
  std::uint8_t bytes[6] = {0xAA, 0, 0, 0, 0, 0xAA};
  PutLe32(bytes + 1, 0x12345678u);
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_EQ(bytes[1], 0x78);
  EXPECT_EQ(bytes[2], 0x56);
  EXPECT_EQ(bytes[3], 0x34);
  EXPECT_EQ(bytes[4], 0x12);
  EXPECT_EQ(bytes[5], 0xAA);
  EXPECT_EQ(GetLe32(bytes + 1), 0x12345678u);
  PutLe32(bytes + 1, 0xFFFFFFFEu);
  EXPECT_EQ(GetLe32(bytes + 1), 0xFFFFFFFEu);

  PutLe16(bytes + 1, 0xBEEF);
  EXPECT_EQ(bytes[1], 0xEF);
  EXPECT_EQ(bytes[2], 0xBE);
  EXPECT_EQ(bytes[3], 0xFF);  // untouched
  EXPECT_EQ(GetLe16(bytes + 1), 0xBEEF);
  PutLe16(bytes + 1, 0x8001);
  EXPECT_EQ(GetLe16(bytes + 1), 0x8001);
}

}  // namespace
