// Private-profile text: Win32's reading rules, and writes that change one
// key and keep the rest of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_env.h"
#include "platform/profile.h"

namespace {

std::string Get(const ProfileImage& image, const char* section, const char* key, const char* fallback = "Error",
                unsigned int size = 256, unsigned int* count = nullptr) {
  char buffer[256];
  std::memset(buffer, 'x', sizeof(buffer));
  const unsigned int n = image.Get(section, key, fallback, buffer, size);
  if (count) *count = n;
  EXPECT_EQ(n, std::strlen(buffer));
  return buffer;
}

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

TEST(SysProfileTest, ReadsWithWin32Rules) {
  for (const char* newline : {"\n", "\r\n"}) {
    SCOPED_TRACE(newline[0] == '\r' ? "CRLF" : "LF");
    std::string text = kFile;
    if (newline[0] == '\r') {
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      text = crlf;
    }
    const ProfileImage image(text);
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
      EXPECT_EQ(Get(image, c.section, c.key), c.want);
    }
  }
}

TEST(SysProfileTest, DefaultIsCopiedAndTruncatedToTheBuffer) {
  const ProfileImage empty;
  unsigned int count = 99;
  EXPECT_EQ(Get(empty, "config", "SE", "Error", 256, &count), "Error");
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Get(empty, "config", "SE", "Error", 3, &count), "Er");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Get(empty, "config", "SE", "Error", 1, &count), "");
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Get(empty, "config", "SE", nullptr, 256, &count), "");

  const ProfileImage image("[config]\r\nSE=123456\r\n");
  EXPECT_EQ(Get(image, "config", "SE", "Error", 4, &count), "123");
  EXPECT_EQ(count, 3u);
  char untouched[4] = {'a', 'b', 'c', 0};
  EXPECT_EQ(image.Get("config", "SE", "d", untouched, 0), 0u);
  EXPECT_STREQ(untouched, "abc");
}

TEST(SysProfileTest, RewriteReplacesTheKeyInPlaceAndKeepsTheRest) {
  ProfileImage image(kFile);
  image.Write("config", "se", "12");
  std::string want = kFile;
  want.replace(want.find("  SE =  7  \n"), 12, "SE=12\r\n");
  EXPECT_EQ(image.Text(), want);
  EXPECT_EQ(Get(image, "Config", "SE"), "12");
  EXPECT_EQ(Get(image, "other", "SE"), "3");
}

TEST(SysProfileTest, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEnd) {
  ProfileImage image(kFile);
  image.Write("config", "exShotBtn", "2");
  image.Write("other", "BGM", "5");
  image.Write("third", "k", "v");
  // The new key goes before the blank line that parts the sections.
  EXPECT_EQ(image.Text(),
            "; written by hand\n[Config]\n  SE =  7  \nBGM=12\ntitle=\"quoted value\"\nempty=\n"
            "skipFrame=true\nexShotBtn=2\r\n\n[other]\nSE=3\nBGM=5\r\n[third]\r\nk=v\r\n");
  EXPECT_EQ(Get(image, "config", "exShotBtn"), "2");
  EXPECT_EQ(Get(image, "other", "bgm"), "5");
  EXPECT_EQ(Get(image, "third", "k"), "v");

  // An empty text gets the section and its keys, each line ended by CRLF.
  ProfileImage fresh;
  fresh.Write("config", "SE", "12");
  fresh.Write("config", "BGM", "7");
  fresh.Write("config", "SE", "3");
  EXPECT_EQ(fresh.Text(), "[config]\r\nSE=3\r\nBGM=7\r\n");
}

TEST(SysProfileTest, TextWithoutFinalNewlineGetsOneBeforeAdditions) {
  ProfileImage image("[config]\nSE=1");
  image.Write("config", "BGM", "2");
  EXPECT_EQ(image.Text(), "[config]\nSE=1\r\nBGM=2\r\n");
}

TEST(SysProfileTest, DoubleByteNamesCompareTheirSecondByteExactly) {
  // The second bytes of these two are 'a' and 'A', yet they are different
  // characters; a name that ends in a lone lead byte equals no name, not even
  // itself.
  const std::string di = qmtest::Cp932("ヂ");
  const std::string a = qmtest::Cp932("ア");
  const std::string lead = di.substr(0, 1);
  ASSERT_EQ(di.substr(1), "a");
  ASSERT_EQ(a.substr(1), "A");
  const ProfileImage image("[s]\n" + di + "=1\nk" + lead + "=2\n[t" + lead + "]\nk=3\n");
  EXPECT_EQ(Get(image, "s", di.c_str()), "1");
  EXPECT_EQ(Get(image, "s", a.c_str()), "Error");
  EXPECT_EQ(Get(image, "s", ("k" + lead).c_str()), "Error");
  EXPECT_EQ(Get(image, ("t" + lead).c_str(), "k"), "Error");
}

// One image changed many times answers as the same text read afresh, and
// holds what the text always held after these changes. They move later
// sections down, land in the first of two sections of one name, end a text
// without a final line end, add lines (also headers) through a value, and
// turn a key line into a header.
TEST(SysProfileTest, AnImageChangedManyTimesAnswersAsItsTextReadAfresh) {
  struct Change {
    const char *section, *key, *value;
  };
  const Change changes[] = {
      {"a", "k", "10"},  {"a", "new", "4"},          {"A", "z", "7"},   {"c", "y", "5"},
      {"b", "x", "8"},   {"d", "w", "6"},            {"a", "k", "7\n[e]\nq=8"},
      {"e", "q", "9"},   {"b", "k2", "1\nk3=2"},      {"b", "k3", "3"},  {"b", "[x", "1]"},
      {"x=1", "k", "14"}, {"b", "x", "15"},          {"a", "new", "11"}, {"A", "K", "12"},
  };
  ProfileImage image("; top\nk=0\n[a]\nk=1\n\n \t\n[b]\r\nx=2\r\n[x=0\r\n\r\n[A]\nk=5\nz=6\n[c]\nz=3");
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
    image.Write(c.section, c.key, c.value);
    const ProfileImage afresh(image.Text());
    for (const char* section : {"a", "b", "c", "d", "e", "A", "x=1"}) {
      for (const char* key : {"k", "new", "x", "y", "z", "w", "q", "k2", "k3", "[x"}) {
        EXPECT_EQ(Get(image, section, key, "-"), Get(afresh, section, key, "-")) << section << "/" << key;
      }
    }
  }
  EXPECT_EQ(image.Text(),
            "; top\nk=0\n[a]\nk=12\r\nnew=11\r\n[e]\nq=9\r\nnew=4\r\nz=7\r\n\n \t\n[b]\r\nx=15\r\n[x=1]\r\n"
            "k2=1\nk3=3\r\nk=14\r\n\r\n[A]\nk=5\nz=6\n[c]\nz=3\r\ny=5\r\n[d]\r\nw=6\r\n");
  EXPECT_EQ(Get(image, "e", "z", "-"), "7");
  EXPECT_EQ(Get(image, "x=1", "k3", "-"), "3");
}

}  // namespace
