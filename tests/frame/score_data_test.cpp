/*
 * Tests ScoreData's record: its fixed byte layout and defaults, loading that rejects a differing
 * header size or version, saving that leaves the old file whole on failure, and insertion into a
 * ranking table. U32 and SetU32 read and patch little-endian words so tests can check offsets and
 * forge headers. The fixture creates the dat folder and records each message box as text, caption
 * and flags, answering OK.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/score_data.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// 存在するデータのバージョンが違います。\nデータを初期化します。
const std::string kMismatch =
    "\x91\xb6\x8d\xdd\x82\xb7\x82\xe9\x83\x66\x81\x5b\x83\x5e\x82\xcc\x83\x6f\x81\x5b\x83\x57\x83\x87"
    "\x83\x93\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7\x81\x42\n"
    "\x83\x66\x81\x5b\x83\x5e\x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xb5\x82\xdc\x82\xb7\x81\x42";
const std::string kErrorCaption = "\x83\x47\x83\x89\x81\x5b";  // エラー

// The top byte is widened to 32 bits before its shift, so a byte of 0x80 or more never reaches an
// int's sign bit.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}
void SetU32(std::string* bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(v >> (8 * i));
}

class ScoreDataTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directory("dat");
    // Answering IDOK at once lets a rejected load go on without a user.
    KitSetMessageBoxResponder([this](const std::string& text, const std::string& caption,
                                     unsigned int flags) {
      boxes_.push_back(text + "|" + caption + "|" + std::to_string(flags));
      return IDOK;
    });
  }
  void TearDown() override {
    KitSetMessageBoxResponder(nullptr);
    TempDirTest::TearDown();
  }
  std::string DefaultFile() {
    ScoreData defaults;
    auto bytes = defaults.ToBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<std::string> boxes_;
};

// An 8-byte header of size and version, then 2 x 5 x 15 = 150 ranking entries of 48 bytes ending
// at 8 + 7200 = 7208, then 10 x 3 practice entries ending at 8648, then one 4-byte word: 8652 in
// all.
TEST_F(ScoreDataTest, DefaultRecordHasTheFileLayout) {
  ScoreData data;
  data.ranking[0][0][0].scoreLow = 0;  // proves Reset rebuilds every table
  data.Reset();
  const std::string bytes = DefaultFile();
  ASSERT_EQ(bytes.size(), 8652u);
  EXPECT_EQ(U32(bytes, 0), 8652u);
  EXPECT_EQ(U32(bytes, 4), 1206301u);
  for (int c = 0; c < 2; ++c)
    for (int d = 0; d < 5; ++d)
      for (int p = 1; p <= 15; ++p) {
        // For c=1, d=4, p=15 this is 8 + (9 * 15 + 14) * 48 = 7160, the last ranking entry; offset
        // 36 within it is scoreLow, falling 50000 per place from 1000000 to 300000.
        const std::size_t at = 8 + ((c * 5 + d) * 15 + (p - 1)) * 48;
        EXPECT_EQ(U32(bytes, at), 20010101u);
        EXPECT_EQ(U32(bytes, at + 36), static_cast<std::uint32_t>(1000000 - 50000 * (p - 1)));
        EXPECT_EQ(U32(bytes, at + 40), 0u);
        EXPECT_EQ(bytes[at + 44], 1);
        EXPECT_EQ(data.ranking[c][d][p - 1].scoreLow, 1000000 - 50000 * (p - 1));
      }
  // Names cycle VESSA, QUILLA, PIRELLA in glyph codes, zero after the name.
  const std::uint32_t vessa[8] = {22, 5, 19, 19, 1, 0, 0, 0};
  const std::uint32_t quilla[8] = {17, 21, 9, 12, 12, 1, 0, 0};
  const std::uint32_t pirella[8] = {16, 9, 18, 5, 12, 12, 1, 0};
  const std::uint32_t* names[3] = {vessa, quilla, pirella};
  for (int p = 0; p < 15; ++p)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(U32(bytes, 8 + p * 48 + 4 + 4 * i), names[p % 3][i]);
  // Practice rows: stage s at (c*5+d)*3 + s-1 from offset 7208.
  const std::uint32_t practiceScores[3] = {1000000, 700000, 400000};
  for (int row = 0; row < 10; ++row)
    for (int s = 0; s < 3; ++s) {
      const std::size_t at = 7208 + (row * 3 + s) * 48;
      EXPECT_EQ(U32(bytes, at), 20010101u);
      EXPECT_EQ(U32(bytes, at + 4), names[s][0]);
      EXPECT_EQ(U32(bytes, at + 36), practiceScores[s]);
      EXPECT_EQ(bytes[at + 44], s + 1);
    }
  EXPECT_EQ(bytes.substr(8648), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(ScoreDataTest, MissingFileFailsSilently) {
  ScoreData data;
  EXPECT_FALSE(data.Load());
  EXPECT_TRUE(boxes_.empty());
}

// Each bad header must raise exactly one box, and dat must then list only backups, so Load writes
// no new score.dat.
TEST_F(ScoreDataTest, OtherSizeOrVersionIsReported) {
  struct Case {
    const char* name;
    std::uint32_t size, version;
    std::size_t length;
  };
  const Case cases[] = {
      {"size", 8651, 1206301, 8652 + 1100000},
      {"version", 8652, 1206300, 8652},
      {"short file, other version", 8652, 1, 8},
  };
  // Each rejected file is moved aside whole, ahead of the reset that follows,
  // and never over an earlier one.
  const char* const backups[] = {"score.dat.bak", "score.dat.bak2", "score.dat.bak3"};
  std::vector<std::string> kept;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.name);
    std::string file = DefaultFile();
    SetU32(&file, 0, c.size);
    SetU32(&file, 4, c.version);
    file += std::string(1100000, 'Z');  // a file past a mebibyte is kept whole too
    // Only the first c.length bytes are written: the version case has no padding and the short
    // case is the bare header.
    qmtest::WriteFile("dat/score.dat", file.substr(0, c.length));
    boxes_.clear();
    ScoreData data;
    EXPECT_FALSE(data.Load());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], kMismatch + "|" + kErrorCaption + "|48");
    kept.push_back(file.substr(0, c.length));
    EXPECT_EQ(qmtest::FileNames("dat"), std::vector<std::string>(backups, backups + n + 1));
    for (std::size_t b = 0; b <= n; ++b) EXPECT_TRUE(qmtest::ReadFile(std::string("dat/") + backups[b]) == kept[b]) << b;
  }
}

// Place 1 of table (1, 4) is index 0, so a save and load must carry its scoreHigh and first glyph;
// the file is the full 8652 bytes with nothing beside it.
TEST_F(ScoreDataTest, RoundTripAndShortFile) {
  ScoreData data;
  ScoreEntry entry;
  entry.date = 20240229;
  entry.name[0] = 55;
  entry.scoreLow = 12345678;
  entry.scoreHigh = 3;
  entry.stage = 3;
  data.Insert(entry, 1, 4, 1);
  data.practice[1][2][2].scoreLow = 4242;
  data.practiceAvailable[2] = 1;
  ASSERT_TRUE(data.Save());
  EXPECT_EQ(std::filesystem::file_size("dat/score.dat"), 8652u);
  EXPECT_EQ(qmtest::FileNames("dat"), std::vector<std::string>{"score.dat"});

  ScoreData loaded;
  ASSERT_TRUE(loaded.Load());
  EXPECT_EQ(loaded.ToBytes(), data.ToBytes());
  EXPECT_EQ(loaded.ranking[1][4][0].scoreHigh, 3);
  EXPECT_EQ(loaded.ranking[1][4][0].name[0], 55u);

  // A file cut short after a correct header keeps the record's values beyond its end.
  std::string cut = qmtest::ReadFile("dat/score.dat").substr(0, 8 + 48);
  qmtest::WriteFile("dat/score.dat", cut);
  ScoreData partial;
  partial.practiceAvailable[1] = 1;
  ASSERT_TRUE(partial.Load());
  EXPECT_EQ(partial.ranking[0][0][0].scoreLow, 1000000);
  EXPECT_EQ(partial.practiceAvailable[1], 1);
}

TEST_F(ScoreDataTest, FailedSaveLeavesTheOldFileWhole) {
  ScoreData data;
  ASSERT_TRUE(data.Save());
  const std::string before = qmtest::ReadFile("dat/score.dat");
  data.ranking[0][0][0].scoreLow = 99;
  {
    // 100 bytes is far under 8652, so the temporary file fills and the save fails mid-write.
    qmtest::FileSizeLimit full(100);  // the write fails part-way
    EXPECT_FALSE(data.Save());
  }
  EXPECT_EQ(qmtest::ReadFile("dat/score.dat"), before);
  EXPECT_EQ(qmtest::FileNames("dat"), std::vector<std::string>{"score.dat"});
  // Neither is a folder in the file's place replaced.
  std::filesystem::remove("dat/score.dat");
  std::filesystem::create_directory("dat/score.dat");
  EXPECT_FALSE(data.Save());
  EXPECT_TRUE(std::filesystem::is_directory("dat/score.dat"));

  std::filesystem::remove_all("dat");
  EXPECT_FALSE(data.Save());  // no folder to write into
}

TEST_F(ScoreDataTest, AReadOnlyFileIsKeptAndALinkIsWrittenThrough) {
  namespace fs = std::filesystem;
  ScoreData data;
  ASSERT_TRUE(data.Save());
  const std::string before = qmtest::ReadFile("dat/score.dat");
  fs::permissions("dat/score.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  data.ranking[0][0][0].scoreLow = 99;
  EXPECT_FALSE(data.Save());
  EXPECT_TRUE(qmtest::ReadFile("dat/score.dat") == before);
  EXPECT_EQ(fs::status("dat/score.dat").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(qmtest::FileNames("dat"), std::vector<std::string>{"score.dat"});
  fs::remove("dat/score.dat");

  // A link, relative to its folder, to a file in another folder: the file
  // gets the record, the link stays a link, nothing is left beside either.
  fs::create_directory("kept");
  qmtest::WriteFile("kept/scores.bin", before);
  fs::create_symlink("../kept/scores.bin", "dat/score.dat");
  ASSERT_TRUE(data.Save());
  EXPECT_TRUE(fs::is_symlink("dat/score.dat"));
  const std::string after = qmtest::ReadFile("kept/scores.bin");
  ASSERT_EQ(after.size(), before.size());
  // Offset 8 + 36 is scoreLow of the first ranking entry, where 99 was set.
  EXPECT_EQ(U32(after, 36 + 8), 99u);
  EXPECT_EQ(qmtest::FileNames("kept"), std::vector<std::string>{"scores.bin"});
  EXPECT_EQ(qmtest::FileNames("dat"), std::vector<std::string>{"score.dat"});
  // A link to a file not there yet makes it.
  fs::remove("kept/scores.bin");
  ASSERT_TRUE(data.Save());
  EXPECT_TRUE(fs::is_symlink("dat/score.dat"));
  EXPECT_EQ(qmtest::ReadFile("kept/scores.bin").size(), before.size());
}

// Places count from 1: place 15 replaces the last row, while index 13 keeps 1000000 - 50000 * 13 =
// 350000. Place 1 then shifts rows 0 to 13 down one and drops the 7 at index 14.
TEST_F(ScoreDataTest, InsertMovesTheTableDown) {
  ScoreData data;
  ScoreEntry entry;
  entry.scoreLow = 7;
  data.Insert(entry, 0, 2, 15);
  EXPECT_EQ(data.ranking[0][2][14].scoreLow, 7);
  EXPECT_EQ(data.ranking[0][2][13].scoreLow, 350000);

  entry.scoreLow = 8;
  data.Insert(entry, 0, 2, 1);
  EXPECT_EQ(data.ranking[0][2][0].scoreLow, 8);
  for (int p = 1; p < 14; ++p) EXPECT_EQ(data.ranking[0][2][p].scoreLow, 1000000 - 50000 * (p - 1));
  EXPECT_EQ(data.ranking[0][2][14].scoreLow, 350000);  // the inserted 7 dropped off
  EXPECT_EQ(data.ranking[0][1][0].scoreLow, 1000000);  // other tables untouched

  // Place 0 or 16, and table 2 or difficulty 5, are out of range and must change no byte.
  const auto before = data.ToBytes();
  data.Insert(entry, 0, 2, 0);
  data.Insert(entry, 0, 2, 16);
  data.Insert(entry, 2, 0, 1);
  data.Insert(entry, 0, 5, 1);
  EXPECT_EQ(data.ToBytes(), before);
}

}  // namespace
