#include "frame/file_helpers.h"

#include <gtest/gtest.h>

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

}  // namespace
