// Private-profile files: Win32's reading rules, and writes that change one
// key and keep the rest of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

class SysProfileTest : public qmtest::TempDirTest {
 protected:
  std::string Get(const char* section, const char* key, const char* fallback = "Error",
                  unsigned int size = 256, unsigned int* count = nullptr) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof(buffer));
    const unsigned int n = GetPrivateProfileStringA(section, key, fallback, buffer, size, "config.ini");
    if (count) *count = n;
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
  }
};

const char kFile[] =
    "; written by hand\n"
    "[Config]\n"
    "  SE =  7  \n"
    "BGM=12\n"
    "title=\"quoted value\"\n"
    "empty=\n"
    "skipFrame=true\n"
    "\n"
    "[other]\n"
    "SE=3\n";

TEST_F(SysProfileTest, ReadsWithWin32Rules) {
  for (const char* newline : {"\n", "\r\n"}) {
    SCOPED_TRACE(newline[0] == '\r' ? "CRLF" : "LF");
    std::string text = kFile;
    if (newline[0] == '\r') {
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      text = crlf;
    }
    qmtest::WriteFile("config.ini", text);
    struct Case {
      const char* section;
      const char* key;
      const char* want;
    } cases[] = {
        {"config", "SE", "7"},            // case-blind section, blanks trimmed
        {"CONFIG", "bgm", "12"},          // case-blind key
        {"config", "title", "quoted value"},
        {"config", "empty", ""},          // present but empty: not the default
        {"config", "skipframe", "true"},
        {"other", "SE", "3"},             // same key, other section
        {"config", "missing", "Error"},   // missing key
        {"nosuch", "SE", "Error"},        // missing section
        {"config", "written", "Error"},   // comment text is not a key
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.section) + "/" + c.key);
      EXPECT_EQ(Get(c.section, c.key), c.want);
    }
  }
}

TEST_F(SysProfileTest, DefaultIsCopiedAndTruncatedToTheBuffer) {
  unsigned int count = 99;
  EXPECT_EQ(Get("config", "SE", "Error", 256, &count), "Error");  // no file at all
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Get("config", "SE", "Error", 3, &count), "Er");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Get("config", "SE", "Error", 1, &count), "");
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Get("config", "SE", nullptr, 256, &count), "");

  qmtest::WriteFile("config.ini", "[config]\r\nSE=123456\r\n");
  EXPECT_EQ(Get("config", "SE", "Error", 4, &count), "123");
  EXPECT_EQ(count, 3u);
  char untouched[4] = {'a', 'b', 'c', 0};
  EXPECT_EQ(GetPrivateProfileStringA("config", "SE", "d", untouched, 0, "config.ini"), 0u);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(SysProfileTest, RewriteReplacesTheKeyInPlaceAndKeepsTheRest) {
  qmtest::WriteFile("config.ini", kFile);
  ASSERT_NE(WritePrivateProfileStringA("config", "se", "12", "config.ini"), 0);
  std::string want = kFile;
  want.replace(want.find("  SE =  7  \n"), 12, "SE=12\r\n");
  EXPECT_EQ(qmtest::ReadFile("config.ini"), want);
  EXPECT_EQ(Get("Config", "SE"), "12");
  EXPECT_EQ(Get("other", "SE"), "3");
}

TEST_F(SysProfileTest, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEnd) {
  qmtest::WriteFile("config.ini", kFile);
  ASSERT_NE(WritePrivateProfileStringA("config", "exShotBtn", "2", "config.ini"), 0);
  ASSERT_NE(WritePrivateProfileStringA("other", "BGM", "5", "config.ini"), 0);
  ASSERT_NE(WritePrivateProfileStringA("third", "k", "v", "config.ini"), 0);
  // The new key goes before the blank line that parts the sections.
  EXPECT_EQ(qmtest::ReadFile("config.ini"),
            "; written by hand\n[Config]\n  SE =  7  \nBGM=12\ntitle=\"quoted value\"\nempty=\n"
            "skipFrame=true\nexShotBtn=2\r\n\n[other]\nSE=3\nBGM=5\r\n[third]\r\nk=v\r\n");
  EXPECT_EQ(Get("config", "exShotBtn"), "2");
  EXPECT_EQ(Get("other", "bgm"), "5");
  EXPECT_EQ(Get("third", "k"), "v");
}

TEST_F(SysProfileTest, WritesANewFileWithCrlfAndLeavesNoTemporaryFile) {
  // The game names the file by its full game path.
  char dir[512];
  ASSERT_GT(GetCurrentDirectoryA(sizeof(dir), dir), 0u);
  const std::string path = std::string(dir) + "\\config.ini";
  ASSERT_NE(WritePrivateProfileStringA("config", "SE", "12", path.c_str()), 0);
  ASSERT_NE(WritePrivateProfileStringA("config", "BGM", "7", path.c_str()), 0);
  ASSERT_NE(WritePrivateProfileStringA("config", "SE", "3", path.c_str()), 0);
  EXPECT_EQ(qmtest::ReadFile("config.ini"), "[config]\r\nSE=3\r\nBGM=7\r\n");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(".")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(SysProfileTest, FileWithoutFinalNewlineGetsOneBeforeAdditions) {
  qmtest::WriteFile("config.ini", "[config]\nSE=1");
  ASSERT_NE(WritePrivateProfileStringA("config", "BGM", "2", "config.ini"), 0);
  EXPECT_EQ(qmtest::ReadFile("config.ini"), "[config]\nSE=1\r\nBGM=2\r\n");
}

TEST_F(SysProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
  qmtest::WriteFile("config.ini", kFile);
  ASSERT_NE(WritePrivateProfileStringA("config", "BGM", nullptr, "config.ini"), 0);
  EXPECT_EQ(Get("config", "BGM"), "Error");
  ASSERT_NE(WritePrivateProfileStringA("other", nullptr, nullptr, "config.ini"), 0);
  EXPECT_EQ(Get("other", "SE"), "Error");
  EXPECT_EQ(Get("config", "SE"), "7");
}

TEST_F(SysProfileTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
  EXPECT_EQ(WritePrivateProfileStringA("config", "SE", "1", "nosuch\\config.ini"), 0);
  EXPECT_FALSE(fs::exists("nosuch"));
}

TEST_F(SysProfileTest, DoubleByteKeysCompareTheirSecondByteExactly) {
  // "\x83\x61" and "\x83\x41" are different characters although 'a'/'A'.
  qmtest::WriteFile("config.ini", "[s]\n\x83\x61=1\n");
  EXPECT_EQ(Get("s", "\x83\x61"), "1");
  EXPECT_EQ(Get("s", "\x83\x41"), "Error");
}

// One image changed many times holds what the file holds when every change
// is written and read back anew.
TEST_F(SysProfileTest, AnImageChangedManyTimesMatchesTheFileReadAfterEachChange) {
  const std::string start = "; top\n[a]\nk=1\n\n \t\n[b]\r\nx=2\r\n\r\n[c]\nz=3";
  struct Change {
    const char *section, *key, *value;
  };
  const Change changes[] = {
      {"a", "k", "10"},           {"a", "new", "4"},         {"c", "y", "5"},
      {"b", "x", nullptr},        {"b", nullptr, nullptr},   {"d", "w", "6"},
      {"a", "k", "7\n[e]\nq=8"},  {"e", "q", "9"},           {"a", "new", nullptr},
      {"nosuch", nullptr, nullptr}, {"a", "gone", nullptr},  {"A", "K", "11"},
  };
  qmtest::WriteFile("config.ini", start);
  ProfileImage image(start);
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.section) + "/" + (c.key ? c.key : "-") + "=" + (c.value ? c.value : "-"));
    ASSERT_NE(WritePrivateProfileStringA(c.section, c.key, c.value, "config.ini"), 0);
    image.Write(c.section, c.key, c.value);
    ASSERT_EQ(image.Text(), qmtest::ReadFile("config.ini"));
    for (const char* section : {"a", "b", "c", "d", "e"}) {
      for (const char* key : {"k", "new", "x", "y", "z", "w", "q"}) {
        char fromImage[64];
        image.Get(section, key, "-", fromImage, sizeof fromImage);
        EXPECT_EQ(std::string(fromImage), Get(section, key, "-")) << section << "/" << key;
      }
    }
  }
}

}  // namespace
