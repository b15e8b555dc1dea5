// The replay file: reading and checking a slot's header, drawing a list row,
// and the bytes and log lines of a save.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/fs_faults.h"
#include "frame/resources.h"
#include "menu_fixture.h"
#include "menus/replay_file.h"
#include "menus/scene_replay.h"
#include "replay_test_bytes.h"
#include "texts.h"

namespace {

using namespace replaytest;
namespace fs = std::filesystem;

class ReplayFileTest : public menutest::MenuSceneTest {
 protected:
  void SetUp() override {
    menutest::MenuSceneTest::SetUp();
    savedImages_ = g_imageTable;
    // Each handle becomes kImageBase plus its index, so a recorded DrawImage handle minus
    // kImageBase gives back the table index: handle 500003 is index 3.
    for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = kImageBase + i;
    // The save tests write their slots here; create_directories does nothing when the folder is
    // already there.
    fs::create_directories(dir_ / "rpy");
  }
  // Drops any recorder before the image table is restored and the base teardown runs, so no later
  // Kit call reaches a lambda of this test.
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    g_imageTable = savedImages_;
    menutest::MenuSceneTest::TearDown();
  }

  // Reads `bytes` as a slot file into a fresh entry whose name glyphs are 9.
  ReplayInfo Read(const std::string& bytes, bool* ok = nullptr) {
    // Every call overwrites the same slot.rpy, so each read sees only the bytes it was given.
    qmtest::WriteFile(dir_ / "slot.rpy", bytes);
    ReplayInfo info;
    // Prefilled with 9 so a test can tell which glyphs the reader reached: those it did not reach
    // still hold 9.
    for (auto& g : info.name) g = 9;
    std::FILE* file = std::fopen((dir_ / "slot.rpy").c_str(), "rb");
    const bool r = ReadReplayHeader(file, &info);
    std::fclose(file);
    // When given, ok receives ReadReplayHeader's return value; the header test expects it to be
    // true exactly when the status is kReplayValid.
    if (ok) *ok = r;
    return info;
  }
  // Empty when Log.txt does not exist yet, so a test can take its size before a read and then look
  // only at what the read appended.
  std::string Log() const { return fs::exists(dir_ / "Log.txt") ? qmtest::ReadFile(dir_ / "Log.txt") : ""; }
  // The save log's lines; the save tests expect it to hold only the lines of the most recent save.
  std::vector<std::string> SaveLogLines() const { return Lines(qmtest::ReadFile(dir_ / "dat" / "saveReplayLog.txt")); }

  // The image-table index of each DrawImage call with its x, in order.
  struct Drawn {
    // index is the handle minus kImageBase; x and y are the call's first two ints.
    int index, x, y;
  };
  // Records every Kit call made during one DrawReplayEntry at y 140 and keeps only the DrawImage
  // ones, as table indices with their places; when all is given, it receives every call, text
  // draws included.
  std::vector<Drawn> DrawRow(const ReplayInfo& info, bool showName, std::vector<KitCall>* all = nullptr) {
    std::vector<KitCall> calls;
    KitSetCallRecorder([&](const KitCall& c) { calls.push_back(c); });
    DrawReplayEntry(info, 140, showName);
    // Cleared at once, so no Kit call made after DrawRow returns is pushed into the local vector.
    KitSetCallRecorder(nullptr);
    std::vector<Drawn> out;
    for (const KitCall& c : calls)
      if (std::string_view(c.name) == "DrawImage") out.push_back({c.handle - kImageBase, c.ints[0], c.ints[1]});
    if (all) *all = calls;
    return out;
  }

  // Image handles start here; subtracting it from a recorded handle gives the ImageTable index.
  static constexpr int kImageBase = 500000;
  ImageTable savedImages_;
};

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

struct HeaderCase {
  // The name SCOPED_TRACE shows when a case fails.
  const char* what;
  // Edits the default spec and the stage counts, {10, 20}, before the bytes are built; each played
  // stage has one count.
  std::function<void(HeaderSpec&, std::vector<std::uint32_t>& counts)> change;
  std::function<std::string(std::string)> cut;  // applied to the finished file
  // The status the read must leave in the entry.
  std::uint16_t status;
  const char* logLine;  // nullptr: no line written
};

// Each case changes one field or cuts the file, then expects a status, the matching return value
// and at most one new log line; the pairs 55/56, story stage 4/5 and practice stage 3/4 mark where
// a value stops being accepted.
TEST_F(ReplayFileTest, HeaderChecksInOrderWithTheirLogLines) {
  auto none = [](HeaderSpec&, std::vector<std::uint32_t>&) {};
  auto whole = [](std::string s) { return s; };
  // A story file's header and block end at 144 bytes and a practice file's at 116, so cuts at 143
  // and 115 stop inside the block and write no log line. A stage log is 28 bytes plus 4 per
  // counted entry, so a practice file with a count of 7 is 172 bytes, and cutting it to 168 drops
  // the last entry.
  const std::vector<HeaderCase> cases = {
      {"valid story replay", none, whole, kReplayValid, nullptr},
      {"other version", [](HeaderSpec& h, auto&) { h.version = 1206300; }, whole, kReplayInvalid, txt::ReplayBadVersion},
      {"mode 2", [](HeaderSpec& h, auto&) { h.mode = 2; }, whole, kReplayInvalid, txt::ReplayBadMode},
      {"glyph 55", [](HeaderSpec& h, auto&) { h.name[3] = 55; }, whole, kReplayValid, nullptr},
      {"glyph 56", [](HeaderSpec& h, auto&) { h.name[3] = 56; }, whole, kReplayInvalid, txt::ReplayBadName},
      {"difficulty 5", [](HeaderSpec& h, auto&) { h.difficulty = 5; }, whole, kReplayInvalid, txt::ReplayBadDifficulty},
      {"character 2", [](HeaderSpec& h, auto&) { h.character = 2; }, whole, kReplayInvalid, txt::ReplayBadCharacter},
      {"story stage 4", [](HeaderSpec& h, auto& c) { h.stage = 4; c = {2, 3, 4}; }, whole, kReplayValid, nullptr},
      {"story stage 5", [](HeaderSpec& h, auto&) { h.stage = 5; }, whole, kReplayInvalid, txt::ReplayBadStage},
      {"story stage 0", [](HeaderSpec& h, auto& c) { h.stage = 0; c = {}; }, whole, kReplayInvalid, txt::ReplayBadStage},
      {"practice stage 3", [](HeaderSpec& h, auto& c) { h.mode = 1; h.stage = 3; c = {7}; }, whole, kReplayValid, nullptr},
      {"practice stage 4", [](HeaderSpec& h, auto& c) { h.mode = 1; h.stage = 4; c = {7}; }, whole, kReplayInvalid, txt::ReplayBadStage},
      {"99-byte file", none, [](std::string s) { return s.substr(0, 99); }, kReplayInvalid, nullptr},
      {"truncated story block", none, [](std::string s) { return s.substr(0, 143); }, kReplayInvalid, nullptr},
      {"truncated practice block", [](HeaderSpec& h, auto& c) { h.mode = 1; c = {7}; },
       [](std::string s) { return s.substr(0, 115); }, kReplayInvalid, nullptr},
      {"story count over the log's size", [](HeaderSpec&, auto& c) { c = {10, 72001}; }, whole, kReplayInvalid,
       txt::ReplayBadEntryCount},
      {"practice count negative", [](HeaderSpec& h, auto& c) { h.mode = 1; c = {0xFFFFFFFFu}; },
       [](std::string s) { return s.substr(0, 200); }, kReplayInvalid, txt::ReplayBadEntryCount},
      {"stage data past the end", none, [](std::string s) { return s.substr(0, s.size() - 1); }, kReplayInvalid,
       txt::ReplayBadLength},
      {"practice log past the end", [](HeaderSpec& h, auto& c) { h.mode = 1; c = {7}; },
       [](std::string s) { return s.substr(0, 116 + 28 + 4 * 6); }, kReplayInvalid, txt::ReplayBadLength},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderSpec spec;
    std::vector<std::uint32_t> counts = {10, 20};
    c.change(spec, counts);
    const std::string file = c.cut(ReplayBytes(spec, counts));
    // Log.txt keeps growing across the cases, so only the text added by this read is checked.
    const std::string logBefore = Log();
    bool ok = false;
    const ReplayInfo info = Read(file, &ok);
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(ok, c.status == kReplayValid);
    const std::string added = Log().substr(logBefore.size());
    if (c.logLine) {
      // The line is searched for rather than compared, since the log writes other text around the
      // message.
      EXPECT_NE(added.find(c.logLine), std::string::npos);
    } else {
      // A case with no line expects the read to append nothing at all.
      EXPECT_EQ(added, "");
    }
  }
}

// A refused header keeps the fields read before the failing one and leaves the later fields as the
// fresh entry had them.
TEST_F(ReplayFileTest, RefusedEntryHoldsTheFieldsReadUpToTheFailingOne) {
  HeaderSpec spec;
  spec.mode = 2;
  ReplayInfo info = Read(ReplayBytes(spec, {10, 20}));
  EXPECT_EQ(info.date, spec.date);
  EXPECT_EQ(info.mode, 2);
  EXPECT_EQ(info.name[0], 9);  // not reached

  spec = HeaderSpec{};
  // Glyphs 10 to 17, so a glyph that was read can be told apart from the prefilled 9.
  for (int i = 0; i < 8; ++i) spec.name[i] = static_cast<std::uint16_t>(10 + i);
  spec.name[3] = 56;
  info = Read(ReplayBytes(spec, {10, 20}));
  EXPECT_EQ(info.name[0], 10);
  EXPECT_EQ(info.name[2], 12);
  EXPECT_EQ(info.name[4], 9);  // the glyphs after the bad one stay as they were
  EXPECT_EQ(info.name[7], 9);
  EXPECT_EQ(info.difficulty, 0);  // a fresh entry's
}

// A story block supplies all four score slots directly. A practice block puts its one score into
// slot 3, the final score, and leaves slot 0 at zero.
TEST_F(ReplayFileTest, ScoresComeFromTheBlockOfTheMode) {
  HeaderSpec spec;
  spec.stage = 3;
  // Story stage 3 with three counts: lows {11, 22, 33, 44} and highs {1, 0, 2, 3} land in slots 0
  // to 3 as given.
  ReplayInfo info = Read(ReplayBytes(spec, {1, 2, 3}, {11, 22, 33, 44}, {1, 0, 2, 3}));
  ASSERT_EQ(info.status, kReplayValid);
  EXPECT_EQ(info.scoreLow[0], 11u);
  EXPECT_EQ(info.scoreLow[3], 44u);
  EXPECT_EQ(info.scoreHigh[2], 2u);
  EXPECT_EQ(info.scoreHigh[3], 3u);

  spec.mode = 1;
  spec.stage = 2;
  // Practice: the first low and high words, 123 and 4, are read as the final score in slot 3.
  info = Read(ReplayBytes(spec, {5}, {123, 0, 0, 0}, {4, 0, 0, 0}));
  ASSERT_EQ(info.status, kReplayValid);
  EXPECT_EQ(info.scoreLow[3], 123u);
  EXPECT_EQ(info.scoreHigh[3], 4u);
  EXPECT_EQ(info.scoreLow[0], 0u);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

TEST_F(ReplayFileTest, ValidRowShowsDateModeNameScoreAndStage) {
  // The row is drawn as images only when the status is kReplayValid; an invalid status draws one
  // text instead.
  ReplayInfo info;
  info.status = kReplayValid;
  info.date = 20261204;
  info.mode = 1;
  info.stage = 4;
  info.name[0] = 3;
  info.scoreHigh[3] = 1;
  info.scoreLow[3] = 23456789;
  const auto drawn = DrawRow(info, true);
  std::vector<std::pair<int, int>> got;  // (x, index)
  for (const Drawn& d : drawn) {
    // Every image of the row lies on the y that was passed to DrawReplayEntry.
    EXPECT_EQ(d.y, 140);
    got.emplace_back(d.x, d.index);
  }
  const int digit = img::kDigitFirst;
  const int glyph = img::kGlyphFirst;
  // The places are 16 pixels apart. From the date 20261204 come the digits 1 2 and 0 4 with glyph
  // 47 between them, then the glyph for mode 1 at 188, and eight name glyphs from x 212.
  std::vector<std::pair<int, int>> want = {{100, digit + 1}, {116, digit + 2}, {132, glyph + 47},
                                           {148, digit + 0}, {164, digit + 4}, {188, glyph + 16}};
  // The glyph index equals the name value: 3 for the first place and 0 for the other seven.
  for (int k = 0; k < 8; ++k) want.emplace_back(212 + 16 * k, glyph + info.name[k]);
  // The high part's suppressed leading zero leaves a gap of one digit.
  want.emplace_back(364, digit + 1);
  // The low part 23456789 gives digits 2 to 9 at x 380, 396 and on up to 492.
  for (int k = 0; k < 8; ++k) want.emplace_back(380 + 16 * k, digit + 2 + k);
  // Stage 4 draws glyph 3 in the last place, x 516.
  want.emplace_back(516, glyph + 3);
  EXPECT_EQ(got, want);
}

// High part 1 fills only its second place and pads the low part to eight digits. High part 12
// fills both places. High part 0 draws only the low part's own digits, right-aligned to x 492, so
// 5000 sits at 444 to 492.
TEST_F(ReplayFileTest, ScoreDigitsFollowTheHighPart) {
  struct Case {
    std::uint32_t high, low;
    std::vector<std::pair<int, int>> digits;  // (x, digit) of the score
  };
  const std::vector<Case> cases = {
      {1, 5, {{364, 1}, {380, 0}, {396, 0}, {412, 0}, {428, 0}, {444, 0}, {460, 0}, {476, 0}, {492, 5}}},
      {12, 0, {{348, 1}, {364, 2}, {380, 0}, {396, 0}, {412, 0}, {428, 0}, {444, 0}, {460, 0}, {476, 0}, {492, 0}}},
      {0, 5000, {{444, 5}, {460, 0}, {476, 0}, {492, 0}}},
  };
  for (const Case& c : cases) {
    ReplayInfo info;
    info.status = kReplayValid;
    info.stage = 2;
    info.scoreHigh[3] = c.high;
    info.scoreLow[3] = c.low;
    std::vector<std::pair<int, int>> got;
    // Only x 348 up to the stage place at 516 is kept: the two high places and the eight low ones.
    for (const Drawn& d : DrawRow(info, false))
      if (d.x >= 348 && d.x < 516) got.emplace_back(d.x, d.index - img::kDigitFirst);
    EXPECT_EQ(got, c.digits) << c.high << " " << c.low;
  }
}

// An empty entry draws glyph 49 in every place, 25 places with the name and 17 without its eight.
// An invalid entry draws no image, only one text at (180, 142).
TEST_F(ReplayFileTest, EmptyAndInvalidRows) {
  ReplayInfo empty;
  auto drawn = DrawRow(empty, true);
  ASSERT_EQ(drawn.size(), 25u);
  for (const Drawn& d : drawn) EXPECT_EQ(d.index, img::kGlyphFirst + 49);
  // The last place is still the stage place, at x 516.
  EXPECT_EQ(drawn.back().x, 516);
  EXPECT_EQ(DrawRow(empty, false).size(), 17u);  // no name places

  ReplayInfo invalid;
  invalid.status = kReplayInvalid;
  std::vector<KitCall> calls;
  EXPECT_TRUE(DrawRow(invalid, true, &calls).empty());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_STREQ(calls[0].name, "DrawTextWithFont");
  EXPECT_EQ(calls[0].text, txt::ReplayOtherVersion);
  EXPECT_EQ(calls[0].ints[0], 180);
  EXPECT_EQ(calls[0].ints[1], 142);
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

class ReplaySaveTest : public ReplayFileTest {
 protected:
  // A story game over in stage 2: start records and logs of stages 1 and 2.
  void StoryGameOverInStage2() {
    // Stage 1's log holds 3 entries with score 1000; stage 2's holds 5 entries with score 2000 and
    // high part 1.
    WriteStartRecord(1, 0x11);
    WriteStageLog(1, 3, 1000, 0);
    WriteStartRecord(2, 0x22);
    WriteStageLog(2, 5, 2000, 1);
    // The status supplies the mode, the reached stage, the difficulty, the character and the final
    // score, high 2 and low 4321.
    g_gameStatus.playMode = kPlayStory;
    g_gameStatus.stage = 2;
    g_gameStatus.difficulty = 3;
    g_gameStatus.character = 1;
    g_gameStatus.scoreLow = 4321;
    g_gameStatus.scoreHigh = 2;
  }
  void WriteStartRecord(int stage, int fill) {
    // 44 bytes of one fill value, so the record's copy inside the replay is easy to find by
    // comparison.
    qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(stage) + "_ini"), std::string(44, static_cast<char>(fill)));
  }
  // A log whose header says `count` and which holds `held` entries.
  void WriteStageLog(int stage, std::int32_t count, std::int32_t low, std::int32_t high, int held = -1) {
    // A held value below zero means the log holds as many entries as its header counts; a smaller
    // held value makes the header promise more entries than are there.
    qmtest::WriteFile(dir_ / "dat" / ("stage" + std::to_string(stage) + "_pry"),
                      StageLogBytes(count, low, high, held < 0 ? count : held, stage));
  }
  // A story's replay in slot 5, the one a failed save must leave as it is;
  // the record to save next differs from it.
  void SaveTheOldReplay(std::string* old, ReplayInfo* entry) {
    // Saving list index 4 writes slot file 05, so the old replay is Slot(5).
    StoryGameOverInStage2();
    ASSERT_TRUE(scene_.GatherStageData());
    ASSERT_TRUE(scene_.SaveReplay(4));
    *old = Slot(5);
    *entry = scene_.entries[4];
    // Makes the next save's record differ, so a save that went through would change the slot's
    // bytes.
    scene_.record.scoreLow[3] = 1;
  }
  std::string Slot(int n) const {
    // Numbers below 10 get a leading 0: slot 5 is velmor_replay05.rpy and slot 15 is
    // velmor_replay15.rpy.
    const std::string name = n < 10 ? "velmor_replay0" + std::to_string(n) : "velmor_replay" + std::to_string(n);
    return qmtest::ReadFile(dir_ / "rpy" / (name + ".rpy"));
  }
  static std::string Line(const char* a, const std::string& b = "", const char* c = "") {
    // Builds a save-log line from a fixed prefix, a path or number, and a fixed suffix.
    return std::string(a) + b + c;
  }

  Scene_Replay scene_;
};

TEST_F(ReplaySaveTest, StoryGameOverInStage2EmbedsBothStagesWithItsLog) {
  StoryGameOverInStage2();
  g_config.shotWithSlow = 1;
  g_config.exShotBtn = 2;
  ASSERT_TRUE(scene_.GatherStageData());
  scene_.nameEntry.glyphs[0] = 2;
  scene_.nameEntry.glyphs[1] = 30;
  scene_.nameEntry.glyphs[2] = 7;  // beyond the count: not part of the name
  scene_.nameEntry.count = 2;
  // Index 0 goes to slot file 01.
  ASSERT_TRUE(scene_.SaveReplay(0));

  const std::string f = Slot(1);
  // 144 header bytes, then stage 1's 44-byte start record and 40-byte log for 3 entries, then
  // stage 2's record and 48-byte log for 5 entries.
  ASSERT_EQ(f.size(), 144u + (72 + 12) + (72 + 20));
  EXPECT_EQ(f.substr(0, 64), std::string(64, '\0'));
  // The first 64 bytes stay zero; the version word follows at 64.
  EXPECT_EQ(U32(f, 64), kReplayVersion);
  // Bytes 72 and 73 hold shotWithSlow and exShotBtn as they were set above.
  EXPECT_EQ(f[72], 1);
  EXPECT_EQ(f[73], 2);
  // Mode 0 for a story, then the name from byte 76: glyphs 2 and 30, and a 0 where the third glyph
  // would be, since count is 2.
  EXPECT_EQ(U16(f, 74), 0);
  EXPECT_EQ(U16(f, 76), 2);
  EXPECT_EQ(U16(f, 78), 30);
  EXPECT_EQ(U16(f, 80), 0);
  // The difficulty, character and reached stage sit at 92, 94 and 96.
  EXPECT_EQ(U16(f, 92), 3);
  EXPECT_EQ(U16(f, 94), 1);
  EXPECT_EQ(U16(f, 96), 2);
  // Stage scores from the logs, the final score from the status, the counts.
  EXPECT_EQ(U32(f, 100), 1000u);
  EXPECT_EQ(U32(f, 104), 2000u);
  // Stage 3 was not played, so its score word is 0.
  EXPECT_EQ(U32(f, 108), 0u);
  EXPECT_EQ(U32(f, 112), 4321u);
  // The high words start at 116: stage 2's log high 1 is at 120 and the final high 2 at 128.
  EXPECT_EQ(U32(f, 116 + 4), 1u);
  EXPECT_EQ(U32(f, 116 + 12), 2u);
  // The entry count of each stage sits at 132 to 140: 3, 5 and 0.
  EXPECT_EQ(U32(f, 132), 3u);
  EXPECT_EQ(U32(f, 136), 5u);
  EXPECT_EQ(U32(f, 140), 0u);
  EXPECT_EQ(f.substr(144, 44), std::string(44, '\x11'));
  EXPECT_EQ(f.substr(188, 40), StageLogBytes(3, 1000, 0, 3, 1));
  EXPECT_EQ(f.substr(228, 44), std::string(44, '\x22'));
  EXPECT_EQ(f.substr(272), StageLogBytes(5, 2000, 1, 5, 2));

  // The save log writes paths with backslashes.
  const std::string path = "rpy\\velmor_replay01.rpy";
  // One line per step, in order: file created, header, block, then a stage line and a frame-count
  // line for each embedded stage, then the write and the end.
  EXPECT_EQ(SaveLogLines(),
            (std::vector<std::string>{Line(txt::ReplaySaveFile, path, txt::ReplaySaveCreated),
                                      txt::ReplaySaveHeaderDone, txt::ReplaySaveBlockDone,
                                      Line(txt::ReplaySaveStage, "1", txt::ReplaySaveStageDone),
                                      Line(txt::ReplaySaveFrames, "3"),
                                      Line(txt::ReplaySaveStage, "2", txt::ReplaySaveStageDone),
                                      Line(txt::ReplaySaveFrames, "5"), txt::ReplaySaveWriteDone,
                                      txt::ReplaySaveDone}));
  // A successful save also refreshes the list entry from what was saved.
  EXPECT_EQ(scene_.entries[0].status, kReplayValid);
  EXPECT_EQ(scene_.entries[0].scoreLow[1], 2000u);
  EXPECT_EQ(scene_.entries[0].name[1], 30);
  // No .tmp file is left beside the slot after the save.
  EXPECT_FALSE(fs::exists(dir_ / "rpy" / "velmor_replay01.rpy.tmp"));
}

// A practice file is the 116-byte header and block followed by its one stage log, with no start
// record.
TEST_F(ReplaySaveTest, PracticeSaveIsHeaderBlockAndLog) {
  WriteStageLog(2, 6, 777, 0);
  WriteStartRecord(2, 0x33);  // a practice replay has no start record
  g_gameStatus.playMode = kPlayPractice;
  g_gameStatus.stage = 2;
  g_gameStatus.scoreLow = 99999999;
  g_gameStatus.scoreHigh = 1;
  g_gameStatus.seed = 0xDEADBEEF;
  ASSERT_TRUE(scene_.GatherStageData());
  ASSERT_TRUE(scene_.SaveReplay(14));

  const std::string f = Slot(15);
  // 116 bytes plus the 52-byte log of 6 entries gives 168, written here as 144 plus 4 * 6.
  ASSERT_EQ(f.size(), 144u + 4 * 6);
  EXPECT_EQ(U16(f, 74), 1);
  EXPECT_EQ(U16(f, 96), 2);
  // In the practice block, the final low and high parts sit at 100 and 104, the count at 108 and
  // the seed at 112.
  EXPECT_EQ(U32(f, 100), 99999999u);
  EXPECT_EQ(U32(f, 104), 1u);
  EXPECT_EQ(U32(f, 108), 6u);
  EXPECT_EQ(U32(f, 112), 0xDEADBEEFu);
  EXPECT_EQ(f.substr(116), StageLogBytes(6, 777, 0, 6, 2));
  EXPECT_EQ(SaveLogLines(),
            (std::vector<std::string>{Line(txt::ReplaySaveFile, "rpy\\velmor_replay15.rpy", txt::ReplaySaveCreated),
                                      txt::ReplaySaveHeaderDone, txt::ReplaySaveBlockDone,
                                      Line(txt::ReplaySaveStage, "2", txt::ReplaySaveStageDone),
                                      Line(txt::ReplaySaveFrames, "6"), txt::ReplaySaveWriteDone,
                                      txt::ReplaySaveDone}));
}

// A folder at the slot's name can't be replaced, so the save fails at creation; the save log then
// holds only this save's single line, not the earlier save's.
TEST_F(ReplaySaveTest, UnwritableSlotFailsAtCreationAndTheLogHoldsOnlyThatSave) {
  StoryGameOverInStage2();
  ASSERT_TRUE(scene_.GatherStageData());
  ASSERT_TRUE(scene_.SaveReplay(0));
  fs::create_directories(dir_ / "rpy" / "velmor_replay03.rpy");  // not a file that can be replaced
  const ReplayInfo before = scene_.entries[2];
  EXPECT_FALSE(scene_.SaveReplay(2));
  EXPECT_EQ(SaveLogLines(), (std::vector<std::string>{Line(txt::ReplaySaveFile, "rpy\\velmor_replay03.rpy",
                                                           txt::ReplaySaveCreateFailed)}));
  // A failed save leaves the list entry's status as it was.
  EXPECT_EQ(scene_.entries[2].status, before.status);
}

// A save that fails on the way leaves the replay in the slot whole and the
// list entry as it was; the log ends with the failing step.
TEST_F(ReplaySaveTest, FailedSaveKeepsTheOldReplay) {
  // Each case breaks one file the save reads, after a good save into slot 5, then saves again and
  // expects the same bytes and entry as before.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string lastLine;
  };
  const std::vector<Case> cases = {
      {"missing stage log", [this] { fs::remove(dir_ / "dat" / "stage2_pry"); },
       Line("dat\\stage2_pry", "", txt::ReplaySaveJoinFailed)},
      {"missing start record", [this] { fs::remove(dir_ / "dat" / "stage1_ini"); },
       Line("dat\\stage1_ini", "", txt::ReplaySaveJoinFailed)},
      {"count over the log's size", [this] { WriteStageLog(2, 72001, 2000, 1, 2); },
       Line("dat\\stage2_pry", "", txt::ReplaySaveJoinFailed)},
      {"negative count", [this] { WriteStageLog(1, -4, 1000, 0, 2); },
       Line("dat\\stage1_pry", "", txt::ReplaySaveJoinFailed)},
      {"log shorter than its count", [this] { WriteStageLog(2, 5, 2000, 1, 3); },
       Line("dat\\stage2_pry", "", txt::ReplaySaveJoinFailed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string old;
    ReplayInfo entry;
    // A fatal assertion inside the helper only returns from the helper; ASSERT_NO_FATAL_FAILURE
    // stops this test as well.
    ASSERT_NO_FATAL_FAILURE(SaveTheOldReplay(&old, &entry));
    c.damage();
    // Changes the final score, so a save that went through would differ from old.
    g_gameStatus.scoreLow = 1;
    EXPECT_FALSE(scene_.SaveReplay(4));
    EXPECT_EQ(Slot(5), old);
    EXPECT_EQ(scene_.entries[4].scoreLow[3], entry.scoreLow[3]);
    EXPECT_FALSE(fs::exists(dir_ / "rpy" / "velmor_replay05.rpy.tmp"));
    const auto lines = SaveLogLines();
    ASSERT_FALSE(lines.empty());
    // The last save-log line names the file that stopped the save.
    EXPECT_EQ(lines.back(), c.lastLine);
  }
}

// Every file the save reads, each of its opens refused once in turn for each
// cause that passes: tried again, the replay lands as whole as without it.
TEST_F(ReplaySaveTest, AnOpenRefusedForAMomentStillSavesTheWholeReplay) {
  // A game to save, its list index, and the read-only opens of saved files the save makes, in
  // order.
  struct Game {
    const char* what;
    std::function<void()> play;
    int slot;
    std::vector<std::string> reads;  // in order
  };
  // The story save opens the slot, the three stage logs, then each played stage's start record and
  // log; the practice save ends with its single stage log.
  const Game games[] = {
      {"story", [this] { StoryGameOverInStage2(); }, 4,
       {"velmor_replay05.rpy", "stage1_pry", "stage2_pry", "stage3_pry", "stage1_ini", "stage1_pry", "stage2_ini",
        "stage2_pry"}},
      {"practice",
       [this] {
         WriteStageLog(2, 6, 777, 0);
         g_gameStatus.playMode = kPlayPractice;
         g_gameStatus.stage = 2;
         g_gameStatus.seed = 0xDEADBEEF;
       },
       4, {"velmor_replay05.rpy", "stage1_pry", "stage2_pry", "stage3_pry", "stage2_pry"}},
  };
  // Only stage files and replay slots count; other opens pass without being recorded or refused.
  auto isSavedFile = [](const std::string& name) {
    return name.rfind("stage", 0) == 0 || name.rfind("velmor_replay", 0) == 0;
  };
  for (const Game& game : games) {
    SCOPED_TRACE(game.what);
    game.play();
    ASSERT_TRUE(scene_.GatherStageData());
    // The first save gets a score of 1, so it differs from the one saved next.
    scene_.record.scoreLow[3] = 1;
    ASSERT_TRUE(scene_.SaveReplay(game.slot));
    const std::string old = Slot(game.slot + 1);
    // Puts back the real final score for the saves made under faults.
    scene_.record.scoreLow[3] = static_cast<std::uint32_t>(g_gameStatus.scoreLow);
    std::vector<std::string> reads;
    {
      qmtest::Faults faults;
      // Records each read-only open of a saved file and lets every open through, since a return of
      // 0 refuses nothing.
      faults->open = [&](const std::string& path, int flags) {
        const std::string name = fs::path(path).filename().string();
        if ((flags & O_ACCMODE) == O_RDONLY && isSavedFile(name)) reads.push_back(name);
        return 0;
      };
      // The braces end the Faults object before the recorded reads are compared.
      ASSERT_TRUE(scene_.SaveReplay(game.slot));
    }
    ASSERT_EQ(reads, game.reads);
    const std::string whole = Slot(game.slot + 1);
    // The new replay must differ from the old one, or the checks below could not tell a save from
    // no save.
    ASSERT_NE(whole, old);
    for (std::size_t nth = 0; nth < reads.size(); ++nth) {
      // Each cause is one that passes with time; the save is expected to try the open again.
      for (const int error : {EWOULDBLOCK, EMFILE, ENFILE, ENOMEM, EINTR}) {
        SCOPED_TRACE(reads[nth] + " (open " + std::to_string(nth) + ") refused: " + std::strerror(error));
        // Each try starts with the old replay back in the slot.
        qmtest::WriteFile(dir_ / "rpy" / "velmor_replay05.rpy", old);
        qmtest::Faults faults;
        // seen counts only read-only opens of saved files, so exactly the nth such open is refused
        // with error, and only once.
        faults->open = [&, seen = std::size_t{0}](const std::string& path, int flags) mutable {
          if ((flags & O_ACCMODE) != O_RDONLY || !isSavedFile(fs::path(path).filename().string())) return 0;
          return seen++ == nth ? error : 0;
        };
        EXPECT_TRUE(scene_.SaveReplay(game.slot));
        // Whichever open was refused, the slot ends byte for byte as the unfaulted save wrote it.
        EXPECT_EQ(Slot(game.slot + 1), whole);
      }
    }
  }
}

// A stage log the replay holds that can't be read for longer than the moment
// (at the read of its count, or at its copy) is no stage left unplayed: the
// save fails, the old replay stays byte for byte, and both logs say why.
TEST_F(ReplaySaveTest, AStageLogThatCanNotBeReadNowFailsTheSaveAndSaysWhy) {
  // Each case refuses reading stage2_pry after letting a set number of its opens through: none, at
  // the read of the count, or one, at the copy.
  struct Case {
    const char* what;
    int error;
    int after;  // opens of the log that go through first
  };
  const Case cases[] = {{"at the count", EWOULDBLOCK, 0}, {"at the copy", EMFILE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string old;
    ReplayInfo entry;
    ASSERT_NO_FATAL_FAILURE(SaveTheOldReplay(&old, &entry));
    {
      qmtest::Faults faults;
      qmtest::RefuseReadingNamed("stage2_pry", c.error, -1, c.after);
      EXPECT_FALSE(scene_.SaveReplay(4));
    }
    EXPECT_EQ(Slot(5), old);
    EXPECT_EQ(scene_.entries[4].scoreLow[3], entry.scoreLow[3]);
    // EMFILE is reported as no handles left and EWOULDBLOCK as held by another, each followed by
    // its strerror text and the not-saved notice.
    const std::string why = std::string("dat\\stage2_pry") + txt::LogCantReadNow +
                            (c.error == EMFILE ? txt::LogNoHandlesLeft : txt::LogHeldByAnother) + " (" +
                            std::strerror(c.error) + ")" + txt::ReplayNotSavedNow;
    const std::vector<std::string> lines = SaveLogLines();
    ASSERT_GE(lines.size(), 2u);
    // The cause is the save log's second-to-last line, just before the failing step.
    EXPECT_EQ(lines[lines.size() - 2], why);
    EXPECT_EQ(lines.back(), Line("dat\\stage2_pry", "", txt::ReplaySaveJoinFailed));
    const std::string log = Log();
    // Log.txt carries the same text after a ': ', ended by a newline.
    EXPECT_NE(log.find(": " + why + "\n"), std::string::npos) << log;
  }
}

// GatherStageData needs a log for each played story stage; without stage 2's log it fails but
// keeps stage 1's score, already filled in.
TEST_F(ReplaySaveTest, GatherFailsWithoutAPlayedStoryStageLog) {
  StoryGameOverInStage2();
  fs::remove(dir_ / "dat" / "stage2_pry");
  EXPECT_FALSE(scene_.GatherStageData());
  EXPECT_EQ(scene_.record.scoreLow[0], 1000u);  // kept what was filled

  // Practice reads no stage score from the logs.
  g_gameStatus.playMode = kPlayPractice;
  // Practice takes no stage scores from the logs: slot 0 is reset to 0 and slot 3 takes the final
  // score, 4321, from the status.
  g_gameStatus.stage = 3;
  EXPECT_TRUE(scene_.GatherStageData());
  EXPECT_EQ(scene_.record.scoreLow[0], 0u);
  EXPECT_EQ(scene_.record.scoreLow[3], 4321u);
}

}  // namespace
