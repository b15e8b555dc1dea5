/*
 * Checks how Config loads and saves config.ini in a fresh temporary folder: which values it keeps
 * or repairs, when it asks the screen question and shows the rewrite notice, what bytes it leaves
 * in the file, and how it treats links, failed writes and files past its size bound. Message boxes
 * go to a responder that records each one and answers yes/no boxes with answer_ and others with
 * okAnswer_, so a test can pick a reply or stop a load with 0. Entries and GoodFileWith read and
 * build files line by line, while SavedRecord and the default strings give the bytes a load or a
 * save is expected to leave. The last tests cover the pad mask letters and ApplyScreenMode.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/folder_watch.h"
#include "common/test_env.h"
#include "frame/config.h"
#include "fs_faults.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// 起動オプション
const std::string kCaption = "\x8b\x4e\x93\xae\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93";
// 設定はオプションから変更できます。
const std::string kNotice =
    "\x90\xdd\x92\xe8\x82\xcd\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xa9\x82\xe7\x95\xcf\x8d\x58"
    "\x82\xc5\x82\xab\x82\xdc\x82\xb7\x81\x42";
// フルスクリーンで起動しますか？
const std::string kQuestion =
    "\x83\x74\x83\x8b\x83\x58\x83\x4e\x83\x8a\x81\x5b\x83\x93\x82\xc5\x8b\x4e\x93\xae\x82\xb5\x82\xdc"
    "\x82\xb7\x82\xa9\x81\x48";

// One message box as the responder received it.
struct Box {
  std::string text, caption;
  unsigned int flags;
};

// Key/value pairs of the file in the order they stand.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& text) {
  // Lines end at '\n' with a trailing '\r' dropped; a line counts only if it holds '=', split at
  // the first one, so headers and blank lines are skipped. "[c]\r\nSE=5\r\nx=a=b" gives (SE, 5)
  // and (x, a=b).
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

// Twelve valid keys with CRLF ends: it loads as written, with no box (screenType 2 asks nothing)
// and no rewrite.
const char* kGoodFile =
    "[config]\r\nSE=5\r\nBGM=7\r\nscreenType=2\r\nwindowSize=4\r\nskipFrame=true\r\n"
    "shotWithSlow=false\r\nexShotBtn=1\r\nbutton1=Z\r\nbutton2=X\r\nbutton3=C\r\nbutton4=A\r\n"
    "button5=E\r\n";

class ConfigTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Every box is recorded; one whose low four flag bits are MB_YESNO gets answer_, any other
    // gets okAnswer_. A 0 answer stands for a quit in the tests below.
    KitSetMessageBoxResponder([this](const std::string& text, const std::string& caption,
                                     unsigned int flags) {
      boxes_.push_back({text, caption, flags});
      return (flags & 0x0F) == MB_YESNO ? answer_ : okAnswer_;
    });
  }
  void TearDown() override {
    KitSetMessageBoxResponder(nullptr);
    KitForgetQuit();  // a box answered 0 stands for the session's quit
    TempDirTest::TearDown();
  }
  bool NoticeShown() const {
    for (const Box& b : boxes_)
      if (b.text == kNotice) return true;
    return false;
  }
  std::vector<Box> boxes_;
  // The screen question is answered no and the notice OK unless a test sets otherwise.
  int answer_ = IDNO;
  int okAnswer_ = IDOK;
};

// A file with one line changed from the good file.
std::string GoodFileWith(const std::string& key, const char* line, std::string text = kGoodFile) {
  // The first `key=` in text is replaced through its CRLF, or removed when line is null; the key
  // must be in text. The third argument lets two changes chain, as GoodFileWith("SE", "SE=0",
  // GoodFileWith("screenType", ...)) does.
  std::size_t at = text.find(key + "=");
  std::size_t end = text.find("\r\n", at) + 2;
  text.replace(at, end - at, line ? std::string(line) + "\r\n" : "");
  return text;
}

TEST_F(ConfigTest, ReadsAndRepairsValues) {
  struct Case {
    const char* name;
    std::string file;
    bool rewritten;
    int se, bgm, skipFrame, exShotBtn, windowSize, screenType, button1, button5;
  };
  // Values out of range or unreadable fall back to defaults and bring a rewrite with the notice;
  // exShotBtn missing and skipFrame other than true read as 0 without a rewrite, while skipFrame
  // missing is written back. A bad button letter resets the buttons.
  const Case cases[] = {
      {"good file", kGoodFile, false, 5, 7, 1, 1, 4, 2, 512, 4096},
      {"SE 0", GoodFileWith("SE", "SE=0"), true, 12, 7, 1, 1, 4, 2, 512, 4096},
      {"BGM 13", GoodFileWith("BGM", "BGM=13"), true, 5, 12, 1, 1, 4, 2, 512, 4096},
      {"SE not a number", GoodFileWith("SE", "SE=loud"), true, 12, 7, 1, 1, 4, 2, 512, 4096},
      {"exShotBtn missing", GoodFileWith("exShotBtn", nullptr), false, 5, 7, 1, 0, 4, 2, 512, 4096},
      {"exShotBtn 3", GoodFileWith("exShotBtn", "exShotBtn=3"), true, 5, 7, 1, 2, 4, 2, 512, 4096},
      {"skipFrame other text", GoodFileWith("skipFrame", "skipFrame=yes"), false, 5, 7, 0, 1, 4, 2,
       512, 4096},
      {"skipFrame missing", GoodFileWith("skipFrame", nullptr), true, 5, 7, 0, 1, 4, 2, 512, 4096},
      {"windowSize 5", GoodFileWith("windowSize", "windowSize=5"), true, 5, 7, 1, 1, 3, 2, 512, 4096},
      {"screenType 3", GoodFileWith("screenType", "screenType=3"), true, 5, 7, 1, 1, 4, 0, 512, 4096},
      {"lower-case letter", GoodFileWith("button3", "button3=c"), true, 5, 7, 1, 1, 4, 2, 16, 4096},
      {"letter I", GoodFileWith("button5", "button5=I"), true, 5, 7, 1, 1, 4, 2, 16, 4096},
      {"missing file", "", true, 12, 12, 0, 0, 3, 0, 16, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("config.ini");
    if (!c.file.empty()) qmtest::WriteFile("config.ini", c.file);
    boxes_.clear();
    Config config;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.se, c.se);
    EXPECT_EQ(config.bgm, c.bgm);
    EXPECT_EQ(config.skipFrame, c.skipFrame);
    EXPECT_EQ(config.exShotBtn, c.exShotBtn);
    EXPECT_EQ(config.windowSize, c.windowSize);
    // Width and height come from kWindowSizes at the loaded index, so a repaired index repairs
    // them too.
    EXPECT_EQ(config.windowWidth, kWindowSizes[c.windowSize].width);
    EXPECT_EQ(config.windowHeight, kWindowSizes[c.windowSize].height);
    EXPECT_EQ(config.screenType, c.screenType);
    EXPECT_EQ(config.button1, c.button1);
    EXPECT_EQ(config.button5, c.button5);
    if (c.button1 == 16) {  // a bad letter resets all five
      EXPECT_EQ(config.button2, 32);
      EXPECT_EQ(config.button3, 64);
      EXPECT_EQ(config.button4, 128);
    }
    EXPECT_EQ(NoticeShown(), c.rewritten);
    const std::string after = qmtest::ReadFile("config.ini");
    // A rewritten file must load again with no notice and the same values, so the repair reached
    // the file, not only the record.
    if (c.rewritten) {
      // The file now holds the repaired values and reads back as valid.
      auto entries = Entries(after);
      ASSERT_FALSE(entries.empty());
      boxes_.clear();
      Config again;
      EXPECT_TRUE(again.Load());
      EXPECT_FALSE(NoticeShown());
      EXPECT_EQ(again.se, c.se);
      EXPECT_EQ(again.button1, c.button1);
      EXPECT_EQ(again.windowSize, c.windowSize);
    } else {
      EXPECT_EQ(after, c.file);
    }
  }
}

TEST_F(ConfigTest, NoticeComesAfterTheQuestionWithItsCaption) {
  // screenType 0 brings the question and SE 0 the rewrite: both boxes show, question first, then
  // notice, under the same caption.
  qmtest::WriteFile("config.ini", GoodFileWith("SE", "SE=0", GoodFileWith("screenType", "screenType=0")));
  Config config;
  EXPECT_TRUE(config.Load());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, kQuestion);
  EXPECT_EQ(boxes_[0].caption, kCaption);
  // The question's flags hold MB_YESNO in their low bits, so the responder answers it with
  // answer_; the notice's flags are 0 and get okAnswer_.
  EXPECT_EQ(boxes_[0].flags, 0x24u);
  EXPECT_EQ(boxes_[1].text, kNotice);
  EXPECT_EQ(boxes_[1].caption, kCaption);
  EXPECT_EQ(boxes_[1].flags, 0u);
}

TEST_F(ConfigTest, ScreenTypeDecidesFullScreenAndTheAnswerIsNotStored) {
  struct Case {
    int screenType, answer, fullScreen, questions;
  };
  // screenType 0 asks and the answer decides; 1 is full screen and 2 a window, with no question.
  // No case changes the file.
  const Case cases[] = {{0, IDYES, 1, 1}, {0, IDNO, 0, 1}, {1, IDNO, 1, 0}, {2, IDYES, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenType * 10 + c.answer);
    const std::string file =
        GoodFileWith("screenType", ("screenType=" + std::to_string(c.screenType)).c_str());
    qmtest::WriteFile("config.ini", file);
    boxes_.clear();
    answer_ = c.answer;
    Config config;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.fullScreen, c.fullScreen);
    EXPECT_EQ(static_cast<int>(boxes_.size()), c.questions);
    EXPECT_EQ(qmtest::ReadFile("config.ini"), file);
  }
}

// A box answered 0 was ended by the session's quit: the load stops there, and
// the file holds what it held when that box showed.
TEST_F(ConfigTest, AQuitAtABoxEndsTheLoadThere) {
  enum class File { kNone, kDefaults, kRepaired };
  struct Case {
    const char* name;
    bool seZero;  // else no file
    int question, ok;
    File after;
    std::size_t boxes;
  };
  // Quitting at the question on a first start writes nothing; the defaults file is written after
  // the question and before the notice, and a repaired file likewise before its notice. With SE 0
  // only one box shows, since screenType 2 asks no question.
  const Case cases[] = {
      {"first start, quit at the question", false, 0, IDOK, File::kNone, 1},
      {"first start, quit at the notice", false, IDNO, 0, File::kDefaults, 2},
      {"SE 0, quit at the notice", true, IDNO, 0, File::kRepaired, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("config.ini");
    if (c.seZero) qmtest::WriteFile("config.ini", GoodFileWith("SE", "SE=0"));
    boxes_.clear();
    answer_ = c.question;
    okAnswer_ = c.ok;
    Config config;
    // A quit makes Load return false.
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(boxes_.size(), c.boxes);
    switch (c.after) {
      case File::kNone:
        // Nothing at all in the folder: no file, no temporary copy.
        EXPECT_EQ(qmtest::FileNames("."), std::vector<std::string>{});
        break;
      case File::kDefaults:
        EXPECT_EQ(Entries(qmtest::ReadFile("config.ini")).size(), 12u);
        break;
      case File::kRepaired:
        EXPECT_EQ(qmtest::ReadFile("config.ini"), GoodFileWith("SE", "SE=12"));
        break;
    }
  }
}

// A record whose every stored field differs from its default.
Config SavedRecord() {
  Config c;
  c.se = 3;
  c.bgm = 11;
  c.screenType = 1;
  c.windowSize = 0;
  c.skipFrame = 1;
  c.shotWithSlow = 0;
  c.exShotBtn = 2;
  c.button1 = 512;
  c.button2 = 8192;
  c.button3 = 1024;
  c.button4 = 2048;
  c.button5 = 256;
  return c;
}

TEST_F(ConfigTest, SaveWritesEveryKeyInOrderAndKeepsOtherLines) {
  // The lines before the section and the [other] section must survive, and the one SE line is
  // rewritten in place.
  qmtest::WriteFile("config.ini", "; kept\r\n[other]\r\nx=1\r\n[config]\r\nSE=3\r\n");
  const Config config = SavedRecord();
  ASSERT_TRUE(config.Save());
  const std::string text = qmtest::ReadFile("config.ini");
  // rfind at position 0 tests that text starts with the kept lines.
  EXPECT_EQ(text.rfind("; kept\r\n[other]\r\nx=1\r\n[config]\r\n", 0), 0u);
  // x=1 from [other] comes first, then all twelve keys in a fixed order; button masks are written
  // as letters, 8192 as M and 256 as Y.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"x", "1"},          {"SE", "3"},           {"BGM", "11"},         {"screenType", "1"},
      {"windowSize", "0"}, {"skipFrame", "true"}, {"shotWithSlow", "false"},
      {"exShotBtn", "2"},  {"button1", "Z"},      {"button2", "M"},      {"button3", "L"},
      {"button4", "R"},    {"button5", "Y"},
  };
  EXPECT_EQ(Entries(text), expected);
  // No temporary file or backup is left beside it.
  EXPECT_EQ(qmtest::FileNames("."), std::vector<std::string>{"config.ini"});
}

// A save reads the file to keep its other lines, then writes: a link put at
// the name in between, to someone's document, is not saved through. The
// save looks again, keeps the link whole aside and writes a fresh file.
TEST_F(ConfigTest, ASaveReplacesOnlyTheFileItRead) {
  namespace fs = std::filesystem;
  qmtest::WriteFile("config.ini", kGoodFile);
  qmtest::WriteFile("away/essay.odt", "the player's essay");
  bool read = false;
  bool swapped = false;
  qmtest::Faults faults;
  // Marks that the save has opened config.ini to read it; the swap waits for this so it falls
  // between the read and the write.
  faults->open = [&](const std::string& at, int) {
    if (fs::path(at).filename() == "config.ini") read = true;
    return 0;
  };
  // The save starts by following the links at the name.
  faults->lstat = [&](const std::string& at) {
    // The swap happens once, after the read: the file gives way to a link to the essay.
    if (read && !swapped && fs::path(at).filename() == "config.ini") {
      swapped = true;
      fs::remove("config.ini");
      fs::create_symlink("away/essay.odt", "config.ini");
    }
    return 0;
  };
  const Config config = SavedRecord();
  EXPECT_TRUE(config.Save());
  faults->open = nullptr;
  faults->lstat = nullptr;
  EXPECT_TRUE(swapped);
  // The essay keeps its bytes, config.ini is a plain file with the twelve keys, and the link
  // itself sits whole at config.ini.bak.
  EXPECT_EQ(qmtest::ReadFile("away/essay.odt"), "the player's essay");
  EXPECT_FALSE(fs::is_symlink("config.ini"));
  EXPECT_EQ(Entries(qmtest::ReadFile("config.ini")).size(), 12u);
  ASSERT_TRUE(fs::is_symlink("config.ini.bak"));
  EXPECT_EQ(fs::read_symlink("config.ini.bak"), "away/essay.odt");
}

TEST_F(ConfigTest, FailedSaveLeavesTheOldFileWhole) {
  qmtest::WriteFile("config.ini", kGoodFile);
  Config config;
  config.se = 1;
  {
    // Writes past 8 bytes fail while `full` lives, so Save fails before the new file is complete.
    qmtest::FileSizeLimit full(8);  // the new file fails part-way
    EXPECT_FALSE(config.Save());
  }
  // The old bytes are still there and no partial or temporary file is left.
  EXPECT_EQ(qmtest::ReadFile("config.ini"), kGoodFile);
  EXPECT_EQ(qmtest::FileNames("."), std::vector<std::string>{"config.ini"});
}

// The record as one line, for tables of expected loads.
std::string Values(const Config& c) {
  char text[160];
  std::snprintf(text, sizeof text, "SE %d BGM %d skip %d slow %d ex %d size %d screen %d buttons %d %d %d %d %d",
                c.se, c.bgm, c.skipFrame, c.shotWithSlow, c.exShotBtn, c.windowSize, c.screenType, c.button1,
                c.button2, c.button3, c.button4, c.button5);
  return text;
}

// What a load gives when no key of the file can be used.
const char kDefaultValues[] = "SE 12 BGM 12 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096";
// What a load writes for a file without any of its keys, after what was there.
const std::string kDefaultRest =
    "screenType=0\r\nwindowSize=3\r\nskipFrame=false\r\nshotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\n"
    "button2=B\r\nbutton3=C\r\nbutton4=X\r\nbutton5=E\r\n";
// SE and BGM come first; cases whose file already holds SE or BGM append only kDefaultRest after
// them.
const std::string kDefaultKeys = "SE=12\r\nBGM=12\r\n" + kDefaultRest;
// The keys SavedRecord writes.
const std::string kSavedTail =
    "screenType=1\r\nwindowSize=0\r\nskipFrame=true\r\nshotWithSlow=false\r\nexShotBtn=2\r\nbutton1=Z\r\n"
    "button2=M\r\nbutton3=L\r\nbutton4=R\r\nbutton5=Y\r\n";
const std::string kSavedKeys = "SE=3\r\nBGM=11\r\n" + kSavedTail;
// 1 MiB of newlines, under the size bound, so files padded with it are still read.
const std::string kBlankMiB(1 << 20, '\n');

// Files as players leave them, long or damaged: what they load to and the
// bytes a load and then a save leave, as they always have been.
TEST_F(ConfigTest, OddFilesLoadAndSaveAsBefore) {
  std::string crlfBlanks;
  // 2^19 CRLF pairs, also 1 MiB.
  for (int i = 0; i < (1 << 19); ++i) crlfBlanks += "\r\n";
  // kGoodFile from its BGM line on.
  const std::string goodTail = std::string(kGoodFile).substr(std::strlen("[config]\r\nSE=5\r\n"));
  const std::string longComment = "; " + std::string(100000, 'x') + "\n";
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string values, afterLoad, afterSave;
  };
  // Untouched lines keep their bytes and ends; a repaired value is rewritten in place with CRLF,
  // and missing keys go after the section's last key line, before blank lines or the next section,
  // in the fixed key order. Only the first [config] section and the first of a repeated key count.
  // Keys and the header match without case or blanks, quotes around a value are dropped, and a
  // rewritten key keeps the file's spelling.
  const Case cases[] = {
      {"missing file", std::nullopt, kDefaultValues, "[config]\r\n" + kDefaultKeys, "[config]\r\n" + kSavedKeys},
      {"valid, then 1 MiB of blank lines", kGoodFile + kBlankMiB,
       "SE 5 BGM 7 skip 1 slow 0 ex 1 size 4 screen 2 buttons 512 128 64 16 4096", kGoodFile + kBlankMiB,
       "[config]\r\n" + kSavedKeys + kBlankMiB},
      {"SE 0, then 1 MiB of CRLF blank lines", "[config]\r\nSE=0\r\n" + goodTail + crlfBlanks,
       "SE 12 BGM 7 skip 1 slow 0 ex 1 size 4 screen 2 buttons 512 128 64 16 4096",
       "[config]\r\nSE=12\r\n" + goodTail + crlfBlanks, "[config]\r\n" + kSavedKeys + crlfBlanks},
      {"keys missing before the blank lines that part the sections",
       "[config]\r\nSE=3\r\nbutton1=B\r\n\r\n \t\r\n\n[other]\r\nBGM=1\r\n",
       "SE 3 BGM 12 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "[config]\r\nSE=3\r\nbutton1=A\r\nBGM=12\r\nscreenType=0\r\nwindowSize=3\r\nskipFrame=false\r\n"
       "shotWithSlow=false\r\nexShotBtn=0\r\nbutton2=B\r\nbutton3=C\r\nbutton4=X\r\nbutton5=E\r\n\r\n \t\r\n\n"
       "[other]\r\nBGM=1\r\n",
       "[config]\r\nSE=3\r\nbutton1=Z\r\nBGM=11\r\nscreenType=1\r\nwindowSize=0\r\nskipFrame=true\r\n"
       "shotWithSlow=false\r\nexShotBtn=2\r\nbutton2=M\r\nbutton3=L\r\nbutton4=R\r\nbutton5=Y\r\n\r\n \t\r\n\n"
       "[other]\r\nBGM=1\r\n"},
      {"duplicate keys: the first counts", "[config]\nSE=3\nSE=4\nBGM=2\nBGM=9\n" + goodTail,
       "SE 3 BGM 2 skip 1 slow 0 ex 1 size 4 screen 2 buttons 512 128 64 16 4096",
       "[config]\nSE=3\nSE=4\nBGM=2\nBGM=9\n" + goodTail,
       "[config]\nSE=3\r\nSE=4\nBGM=11\r\nBGM=9\nBGM=7\r\n" + kSavedTail},
      {"duplicate sections: the first counts", "[config]\nSE=3\n\n[Config]\nBGM=5\nscreenType=1\n",
       "SE 3 BGM 12 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "[config]\nSE=3\r\nBGM=12\r\n" + kDefaultRest + "\n[Config]\nBGM=5\nscreenType=1\n",
       "[config]\n" + kSavedKeys + "\n[Config]\nBGM=5\nscreenType=1\n"},
      {"keys outside the section", "SE=4\n[other]\nSE=5\nscreenType=2\n[config]\nBGM=6\n",
       "SE 12 BGM 6 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "SE=4\n[other]\nSE=5\nscreenType=2\n[config]\nBGM=6\r\nSE=12\r\n" + kDefaultRest,
       "SE=4\n[other]\nSE=5\nscreenType=2\n[config]\nBGM=11\r\nSE=3\r\n" + kSavedTail},
      {"damaged lines", "[config\n=5\n  = \nBGM\n[]\nSE 3\n[config]x\n;SE=1\nBGM = 4 = 5\n",
       "SE 12 BGM 4 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "[config\n=5\n  = \nBGM\n[]\nSE 3\n[config]x\n;SE=1\nBGM=4\r\nSE=12\r\n" + kDefaultRest,
       "[config\n=5\n  = \nBGM\n[]\nSE 3\n[config]x\n;SE=1\nBGM=11\r\nSE=3\r\n" + kSavedTail},
      {"no line end after the last key", "[config]\r\nSE=3",
       "SE 3 BGM 12 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "[config]\r\nSE=3\r\nBGM=12\r\n" + kDefaultRest, "[config]\r\n" + kSavedKeys},
      {"no line end after the header", "x=1\r\n[config]", kDefaultValues, "x=1\r\n[config]\r\n" + kDefaultKeys,
       "x=1\r\n[config]\r\n" + kSavedKeys},
      {"lone CR line ends: one line", "[config]\rSE=3\rBGM=4\r", kDefaultValues,
       "[config]\rSE=3\rBGM=4\r\r\n" + kDefaultKeys, "[config]\rSE=3\rBGM=4\r\r\n" + kSavedKeys},
      {"NUL bytes", std::string("[config]\nSE=\0 3\nBGM=4\0\n", 22),
       "SE 12 BGM 4 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "[config]\nSE=12\r\nBGM=4\r\n" + kDefaultRest, "[config]\n" + kSavedKeys},
      {"quotes, blanks and other cases", "[ CONFIG ]\nse = \"5\"\nBgm='7'\nSCREENTYPE=\"2\n",
       "SE 5 BGM 7 skip 0 slow 0 ex 0 size 3 screen 0 buttons 16 32 64 128 4096",
       "[ CONFIG ]\nse=5\r\nBgm=7\r\nSCREENTYPE=0\r\n" + kDefaultRest.substr(std::strlen("screenType=0\r\n")),
       "[ CONFIG ]\nse=3\r\nBgm=11\r\nSCREENTYPE=1\r\n" + kSavedTail.substr(std::strlen("screenType=1\r\n"))},
      {"long lines", longComment + "[config]\nbutton1=Z" + std::string(300, 'q') + "\nSE=" + std::string(300, 'q') + "\n",
       kDefaultValues,
       longComment +
           "[config]\nbutton1=A\r\nSE=12\r\nBGM=12\r\nscreenType=0\r\nwindowSize=3\r\nskipFrame=false\r\n"
           "shotWithSlow=false\r\nexShotBtn=0\r\nbutton2=B\r\nbutton3=C\r\nbutton4=X\r\nbutton5=E\r\n",
       longComment +
           "[config]\nbutton1=Z\r\nSE=3\r\nBGM=11\r\nscreenType=1\r\nwindowSize=0\r\nskipFrame=true\r\n"
           "shotWithSlow=false\r\nexShotBtn=2\r\nbutton2=M\r\nbutton3=L\r\nbutton4=R\r\nbutton5=Y\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("config.ini");
    if (c.file) qmtest::WriteFile("config.ini", *c.file);
    Config loaded;
    EXPECT_TRUE(loaded.Load());
    EXPECT_EQ(Values(loaded), c.values);
    // EXPECT_TRUE on == keeps a failure from printing megabytes; only the first 400 bytes are
    // shown.
    EXPECT_TRUE(qmtest::ReadFile("config.ini") == c.afterLoad) << qmtest::ReadFile("config.ini").substr(0, 400);
    // The same record is saved over each loaded file, so afterSave shows which lines a save
    // rewrites and which it keeps.
    EXPECT_TRUE(SavedRecord().Save());
    EXPECT_TRUE(qmtest::ReadFile("config.ini") == c.afterSave) << qmtest::ReadFile("config.ini").substr(0, 400);
    // Neither step leaves a backup or temporary file behind.
    EXPECT_EQ(qmtest::FileNames("."), std::vector<std::string>{"config.ini"});
  }
}

// A long file costs one pass: a load opens it once, and a save reads it
// once and makes one new file (its temporary copy), whatever the number of keys.
TEST_F(ConfigTest, ALongFileIsReadOnceALoadAndWrittenOnceASave) {
  qmtest::WriteFile("config.ini", kGoodFile + kBlankMiB);
  // Watches the folder with inotify; Count gives the events of a kind for a name, and Clear starts
  // a new tally.
  qmtest::FolderWatch watch;
  ASSERT_TRUE(watch.Ok());
  watch.Clear();
  Config config;
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(watch.Count(IN_OPEN, "config.ini"), 1);
  // A load that needs no repair creates no file.
  EXPECT_EQ(watch.Count(IN_CREATE, ""), 0);
  watch.Clear();
  config.se = 1;
  ASSERT_TRUE(config.Save());
  EXPECT_EQ(watch.Count(IN_OPEN, "config.ini"), 1);
  // The save's one open of config.ini is its read; its one new file is the temporary copy.
  EXPECT_EQ(watch.Count(IN_CREATE, ""), 1);
  // Only the SE line changed; the megabyte of blank lines is kept.
  EXPECT_EQ(qmtest::ReadFile("config.ini"), GoodFileWith("SE", "SE=1") + kBlankMiB);
}

// A file past the size bound is no configuration: a load takes the defaults
// (with the question and the rewrite notice, as for a missing file) and a
// save writes only its keys; the old file, or a link in its place, is moved
// aside whole. At the bound and one byte under it the file is taken as it stands.
TEST_F(ConfigTest, AFilePastTheSizeBoundIsMovedAsideWholeAndReplaced) {
  // under is kConfigFileMaxBytes - 1 bytes long and at exactly the bound; one more newline is one
  // byte past.
  const std::string under = std::string(kGoodFile) + std::string(kConfigFileMaxBytes - 1 - std::strlen(kGoodFile), '\n');
  const std::string at = under + "\n";
  const std::string past = at + "a=b";  // a few bytes past, for a file grown while read
  struct Case {
    const char* name;
    std::string file;
    bool link, save, taken;
  };
  const Case cases[] = {
      {"one byte under the bound", under, false, false, true},
      {"at the bound", at, false, false, true},
      {"one byte past the bound", at + "\n", false, false, false},
      {"past the bound, behind a link", past, true, false, false},
      {"past the bound at a save", past, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so the log, links and backups of the last case are
    // gone.
    for (const std::string& name : qmtest::FileNames(".")) std::filesystem::remove_all(name);
    if (c.link) {
      std::filesystem::create_directory("away");
      qmtest::WriteFile("away/settings.txt", c.file);
      std::filesystem::create_symlink("away/settings.txt", "config.ini");
    } else {
      qmtest::WriteFile("config.ini", c.file);
    }
    boxes_.clear();
    Config config;
    if (c.save) {
      ASSERT_TRUE(SavedRecord().Save());
    } else {
      EXPECT_TRUE(config.Load());
    }
    // Files up to the bound load as the good file, with no box and no change.
    if (c.taken) {
      EXPECT_EQ(Values(config), "SE 5 BGM 7 skip 1 slow 0 ex 1 size 4 screen 2 buttons 512 128 64 16 4096");
      EXPECT_TRUE(boxes_.empty());
      EXPECT_TRUE(qmtest::ReadFile("config.ini") == c.file);
      EXPECT_EQ(qmtest::FileNames("."), std::vector<std::string>{"config.ini"});
      continue;
    }
    // A load past the bound acts as for a missing file: question, then notice.
    if (!c.save) {
      EXPECT_EQ(Values(config), kDefaultValues);
      ASSERT_EQ(boxes_.size(), 2u);
      EXPECT_EQ(boxes_[0].text, kQuestion);
      EXPECT_EQ(boxes_[1].text, kNotice);
    }
    // The new file holds only the header and keys; no line of the old file is carried over.
    EXPECT_EQ(qmtest::ReadFile("config.ini"), "[config]\r\n" + (c.save ? kSavedKeys : kDefaultKeys));
    EXPECT_FALSE(std::filesystem::is_symlink("config.ini"));
    // When config.ini was a link, the link itself goes to config.ini.bak and its target keeps its
    // bytes.
    EXPECT_EQ(std::filesystem::is_symlink("config.ini.bak"), c.link);
    EXPECT_TRUE(qmtest::ReadFile("config.ini.bak") == c.file);
    if (c.link) {
      EXPECT_TRUE(qmtest::ReadFile("away/settings.txt") == c.file);
    }
    // Log.txt in the working folder must name the file and its backup.
    const std::string log = qmtest::ReadFile("Log.txt");
    EXPECT_NE(log.find("config.ini is larger than 2 MiB; it is not used."), std::string::npos) << log;
    EXPECT_NE(log.find(": config.ini is kept whole as config.ini.bak.\n"), std::string::npos) << log;
    // The game's name for it, never where the folder is on this machine.
    EXPECT_EQ(log.find(std::filesystem::current_path().filename().string()), std::string::npos) << log;
  }
}

// The bound holds for what is read, not only for the size the file states:
// one that grows while it is read, or whose stated size is wrong, is damaged
// all the same. /proc/kallsyms states a size of 0 and reads as megabytes.
TEST_F(ConfigTest, AFileReadPastTheBoundIsMovedAsideThoughItsSizeSaysLess) {
  // Each requirement skips rather than fails, since whether this file exists, states 0 and reads
  // long depends on the machine.
  const std::filesystem::path source = "/proc/kallsyms";
  struct stat info{};
  if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) {
    GTEST_SKIP() << source << " is missing here, or is not a plain file that states a size of 0";
  }
  {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) GTEST_SKIP() << source << " can't be read here";
    // Reading one byte more than the bound shows whether the content passes it: got above
    // kConfigFileMaxBytes means it does.
    std::vector<char> bytes(kConfigFileMaxBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    if (got <= kConfigFileMaxBytes) GTEST_SKIP() << source << " reads as only " << got << " bytes here";
  }
  // config.ini becomes a link to it, so the load sees a plain file that states a size of 0.
  std::filesystem::create_symlink(source, "config.ini");
  Config config;
  EXPECT_TRUE(config.Load());
  EXPECT_EQ(Values(config), kDefaultValues);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, kQuestion);
  EXPECT_EQ(boxes_[1].text, kNotice);
  EXPECT_FALSE(std::filesystem::is_symlink("config.ini"));
  EXPECT_TRUE(qmtest::ReadFile("config.ini") == "[config]\r\n" + kDefaultKeys)
      << qmtest::ReadFile("config.ini").substr(0, 400);
  // The link itself went aside; what it leads to is as it was.
  ASSERT_TRUE(std::filesystem::is_symlink("config.ini.bak"));
  EXPECT_EQ(std::filesystem::read_symlink("config.ini.bak"), source);
  // The target is still a plain file stating size 0: nothing was written through the link.
  ASSERT_EQ(stat(source.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 0);
  // Sorted names: the log, the new file and the moved link, nothing else.
  EXPECT_EQ(qmtest::FileNames("."), (std::vector<std::string>{"Log.txt", "config.ini", "config.ini.bak"}));
  const std::string log = qmtest::ReadFile("Log.txt");
  EXPECT_NE(log.find("config.ini is larger than 2 MiB; it is not used."), std::string::npos) << log;
  EXPECT_NE(log.find("config.ini is kept whole as "), std::string::npos) << log;
  EXPECT_NE(log.find("config.ini.bak."), std::string::npos) << log;
}

TEST(PadMaskToLetterTest, MapsEveryButtonAndNothingElse) {
  // Each one-bit mask from 16 to 8192 maps to its letter and back; 0, 1, 48 (16 | 32) and 16384
  // give 'I'.
  const std::pair<int, char> table[] = {{16, 'A'},  {32, 'B'},   {64, 'C'},   {128, 'X'},
                                        {256, 'Y'}, {512, 'Z'},  {1024, 'L'}, {2048, 'R'},
                                        {4096, 'E'}, {8192, 'M'}, {0, 'I'},    {1, 'I'},
                                        {48, 'I'},  {16384, 'I'}};
  for (auto [mask, letter] : table) {
    EXPECT_EQ(PadMaskToLetter(mask), letter) << mask;
    if (letter != 'I') {
      EXPECT_EQ(PadLetterToMask(letter), mask);
    }
  }
  // A lower-case letter and 'I' both map to mask 0.
  EXPECT_EQ(PadLetterToMask('a'), 0);
  EXPECT_EQ(PadLetterToMask('I'), 0);
}

TEST_F(ConfigTest, ApplyScreenModeSetsTheWindowSize) {
  Config window;
  window.windowWidth = 960;
  window.windowHeight = 720;
  // A window keeps its own size, while full screen is set at 640 x 480.
  EXPECT_TRUE(window.ApplyScreenMode());
  EXPECT_EQ(window.windowWidth, 960);
  Config full;
  full.fullScreen = 1;
  EXPECT_TRUE(full.ApplyScreenMode());
  EXPECT_EQ(full.windowWidth, 640);
  EXPECT_EQ(full.windowHeight, 480);
  EXPECT_TRUE(boxes_.empty());
  // Sets the window mode again so later tests don't start in the mode these calls set.
  ChangeWindowMode(1);
}

TEST_F(ConfigTest, ApplyScreenModeFallsBackTo640x480OrFails) {
  // A window size no mode accepts: the 640 x 480 try takes over and becomes the window size.
  Config huge;
  huge.windowWidth = 20000;
  huge.windowHeight = 20000;
  // 20000 x 20000 fails, the 640 x 480 try succeeds and becomes the size.
  EXPECT_TRUE(huge.ApplyScreenMode());
  EXPECT_EQ(huge.windowWidth, 640);
  EXPECT_EQ(huge.windowHeight, 480);

  // Once the window exists no mode can be set: false, and the size is left alone.
  KitSetNullRenderer(true);
  // With the library started a window exists, so no mode change succeeds.
  ASSERT_EQ(StartLibrary(), 0);
  Config window;
  const bool windowSet = window.ApplyScreenMode();
  Config full;
  full.fullScreen = 1;
  full.windowWidth = 512;
  full.windowHeight = 384;
  const bool fullSet = full.ApplyScreenMode();
  ShutdownLibrary();
  KitSetNullRenderer(false);
  EXPECT_FALSE(windowSet);
  // 800 is the width a default Config holds, left as it was; the full-screen record keeps 512.
  EXPECT_EQ(window.windowWidth, 800);
  EXPECT_FALSE(fullSet);
  EXPECT_EQ(full.windowWidth, 512);
  EXPECT_TRUE(boxes_.empty());
  ChangeWindowMode(1);
}

}  // namespace
