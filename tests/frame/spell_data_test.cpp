/*
 * Tests the spell data: CopySpellName, which cuts CP932 names to fit a fixed slot, LoadNames,
 * which reads dat/spellname.dat one line per slot, and LoadResults and SaveResults for
 * dat/spellresult.dat. The results file is 1364 bytes: a little-endian count of 170 at offset 0,
 * 170 four-byte attempt counters from offset 4, and 170 four-byte capture counters from offset
 * 684. The fixture makes the dat folder in each test's temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/spell_data.h"

namespace {

const std::string kUnnamed = "\x96\xbc\x8f\xcc\x96\xa2\x90\xdd\x92\xe8";  // 名称未設定
const std::string kKanji = "\x96\xbc";                                    // 名

std::string Zeroed() {
  // The file a failed load leaves: the count 170 fits in its low byte, and every counter is zero.
  std::string file(1364, '\0');
  file[0] = static_cast<char>(170);
  return file;
}

class SpellDataTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directory("dat");
  }
};

TEST(SpellNameTest, CutsOnACharacterBoundaryAndTerminates) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  // At most 47 bytes of text are kept, and a two-byte character that would pass that limit is
  // dropped whole: 46 + 2 = 48, so only the 46 'a' remain, and 23 characters (46 bytes) is the
  // most of the all-kanji case.
  const Case cases[] = {
      {"47 bytes fit", std::string(47, 'a'), std::string(47, 'a')},
      {"48 bytes cut", std::string(48, 'a'), std::string(47, 'a')},
      {"kanji across the limit", std::string(46, 'a') + kKanji, std::string(46, 'a')},
      {"kanji ending at the limit", std::string(45, 'a') + kKanji + "b", std::string(45, 'a') + kKanji},
      {"all kanji", [] { std::string s; for (int i = 0; i < 30; ++i) s += "\x96\xbc"; return s; }(),
       [] { std::string s; for (int i = 0; i < 23; ++i) s += "\x96\xbc"; return s; }()},
      {"lone lead byte at the end", "ab\x96", "ab"},
      {"half-width kana", "\xb1\xb2\xb3", "\xb1\xb2\xb3"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char slot[SpellData::kNameSize];
    // Filling with 'x' makes the check below catch any byte after the kept text that was not
    // zeroed.
    std::memset(slot, 'x', sizeof slot);
    CopySpellName(slot, c.text.data(), c.text.size());
    EXPECT_EQ(std::string(slot), c.kept);
    for (std::size_t i = c.kept.size(); i < sizeof slot; ++i) EXPECT_EQ(slot[i], '\0');
  }
}

TEST_F(SpellDataTest, LoadNamesReadsLinesAndFillsTheRest) {
  const std::string longLine = std::string(46, 'L') + kKanji + "tail";
  // The lines cover a CRLF ending, an empty line, a two-byte character and a 48-byte line that
  // must be cut to 46.
  qmtest::WriteFile("dat/spellname.dat", "First\r\n\nThird " + kKanji + "\n" + longLine + "\nLast");
  SpellData data;
  data.LoadNames();
  EXPECT_STREQ(data.names[0], "First");
  EXPECT_STREQ(data.names[1], "");
  EXPECT_EQ(std::string(data.names[2]), "Third " + kKanji);
  EXPECT_EQ(std::string(data.names[3]), std::string(46, 'L'));
  EXPECT_STREQ(data.names[4], "Last");  // no line end, still a name
  // Slots that the file has no line for get the default name.
  for (int slot = 5; slot < SpellData::kNameSlots; ++slot)
    EXPECT_EQ(std::string(data.names[slot]), kUnnamed) << slot;
}

// A missing file leaves every slot as it was; none gets the default name.
TEST_F(SpellDataTest, MissingNameFileChangesNothing) {
  SpellData data;
  std::strcpy(data.names[7], "kept");
  data.LoadNames();
  EXPECT_STREQ(data.names[7], "kept");
  EXPECT_STREQ(data.names[0], "");
}

TEST_F(SpellDataTest, BadResultFilesAreReplacedByZeroedOnes) {
  struct Case {
    const char* name;
    bool present;
    std::string file;
    std::vector<std::string> backups;
  };
  std::string wrongCount = Zeroed();
  // A count of 171 is refused, so the nonzero attempt at offset 4 must not be loaded.
  wrongCount[0] = static_cast<char>(171);
  wrongCount[4] = 9;  // an attempt that must not be taken
  // A damaged file is first moved aside whole, never over an earlier one.
  const Case cases[] = {
      {"missing", false, "", {}},
      {"count 171", true, wrongCount, {"spellresult.dat.bak"}},
      {"count cut short", true, std::string("\x01", 1), {"spellresult.dat.bak", "spellresult.dat.bak2"}},
  };
  // The cases share one folder in order, so the third case's backup is .bak2 because the second
  // case's .bak is still there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("dat/spellresult.dat");
    if (c.present) qmtest::WriteFile("dat/spellresult.dat", c.file);
    SpellData data;
    data.attempts[0] = 5;
    data.count = 3;
    EXPECT_FALSE(data.LoadResults());
    // A failed load still resets the count to 170, clears the counters and writes the zeroed file.
    EXPECT_EQ(data.count, 170u);
    EXPECT_EQ(data.attempts[0], 0u);
    EXPECT_EQ(qmtest::ReadFile("dat/spellresult.dat"), Zeroed());
    std::vector<std::string> names = c.backups;
    names.insert(names.begin(), "spellresult.dat");
    EXPECT_EQ(qmtest::FileNames("dat"), names);
    if (c.present) {
      EXPECT_EQ(qmtest::ReadFile("dat/" + c.backups.back()), c.file);
    }
  }
}

TEST_F(SpellDataTest, ResultsRoundTripAndShortFileLeavesZeros) {
  SpellData data;
  const int index = SpellData::CounterIndex(3, 1, 2);
  EXPECT_EQ(index, 102);
  EXPECT_EQ(SpellData::CounterIndex(16, 1, 4), 169);
  EXPECT_EQ(SpellData::NameSlot(16, 4), 84);
  data.attempts[index] = 0x01020304;
  data.captures[index] = 7;
  data.captures[169] = 1;
  ASSERT_TRUE(data.SaveResults());
  const std::string file = qmtest::ReadFile("dat/spellresult.dat");
  ASSERT_EQ(file.size(), 1364u);
  // The attempt is stored little-endian at 4 + 4 * 102, and the capture's low byte sits at 684 + 4
  // * 102.
  EXPECT_EQ(file.substr(4 + 4 * 102, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(file[684 + 4 * 102], 7);

  SpellData loaded;
  ASSERT_TRUE(loaded.LoadResults());
  EXPECT_EQ(loaded.attempts[index], 0x01020304u);
  EXPECT_EQ(loaded.captures[index], 7u);
  EXPECT_EQ(loaded.captures[169], 1u);

  // Only the count and the first attempt: everything after stays 0.
  qmtest::WriteFile("dat/spellresult.dat", file.substr(0, 8) + "\x05");
  SpellData partial;
  partial.captures[index] = 9;
  EXPECT_TRUE(partial.LoadResults());
  EXPECT_EQ(partial.attempts[1], 5u);
  EXPECT_EQ(partial.attempts[index], 0u);
  EXPECT_EQ(partial.captures[index], 0u);
}

TEST_F(SpellDataTest, FailedSaveLeavesTheOldFileWhole) {
  SpellData data;
  data.attempts[4] = 4;
  ASSERT_TRUE(data.SaveResults());
  const std::string before = qmtest::ReadFile("dat/spellresult.dat");
  data.attempts[4] = 5;
  {
    // Writes are capped at 100 bytes, so the 1364-byte save fails; the cap ends with this scope.
    qmtest::FileSizeLimit full(100);  // the write fails part-way
    EXPECT_FALSE(data.SaveResults());
  }
  EXPECT_EQ(qmtest::ReadFile("dat/spellresult.dat"), before);
  // The failed save leaves no temporary file behind.
  EXPECT_EQ(qmtest::FileNames("dat"), std::vector<std::string>{"spellresult.dat"});
}

}  // namespace
