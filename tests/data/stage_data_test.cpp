// Stage scripts and dialogue: the builder's compilers refuse what the play
// scene can't use, and the built stage 1 holds together as a stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
// The builder is a program, not a library: its stage-data compiler is built
// into this test directly.
#include "tools/databuilder/stage_data.cpp"

namespace fs = std::filesystem;

namespace {

std::string Line(int repeat, const std::string& text) {
  std::string out;
  for (int i = 0; i < repeat; ++i) out += text + "\n";
  return out;
}

// The line number and the message of a refused source, or {0, ""}.
std::pair<int, std::string> ScriptRefusal(const std::string& source) {
  try {
    db::ParseStageScript(source, "s.txt");
  } catch (const db::SourceError& e) {
    return {e.line, e.what()};
  }
  return {0, ""};
}

std::pair<int, std::string> StoryRefusal(const std::string& source) {
  try {
    db::ParseStory(source, "t.txt");
  } catch (const db::SourceError& e) {
    return {e.line, e.what()};
  }
  return {0, ""};
}

TEST(StageScriptSource, RecordsCompileToTheirBytesInSourceOrderWithTheEndRecord) {
  const auto records = db::ParseStageScript(
      "# a comment line\n"
      "\n"
      "  300 enemy Elf1Revenge  -20 50 3 -2   # trailing comment\r\n"
      "  300 0     101          380 +90 1 0\n"
      "   12 notice music       4 0 0 4\n"
      "    9 end   stage        0 0 0 0\n",
      "s.txt");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].id, 102);
  EXPECT_EQ(records[1].id, 101);
  EXPECT_EQ(records[1].y, 90);
  const std::string bytes = db::StageScriptBytes(records);
  ASSERT_EQ(bytes.size(), 5u * 28u);
  auto field = [&](int record, int f) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + record * 28 + f * 4, 4);  // the test machine is little-endian
    return v;
  };
  const std::int32_t first[] = {0, 300, 102, -20, 50, 3, -2};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(field(0, f), first[f]) << "field " << f;
  EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 0xEC);  // -20, low byte first
  const std::int32_t notice[] = {5, 12, 110, 4, 0, 0, 4};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(field(2, f), notice[f]) << "field " << f;
  EXPECT_EQ(field(3, 0), 4);
  EXPECT_EQ(field(3, 2), 1);
  EXPECT_EQ(field(4, 0), -1);
}

TEST(StageScriptSource, RefusesWhatThePlaySceneCantUseWithTheLineNumber) {
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"10 enemy Elf1 0 0 0", "expected 7 columns"},
      {"10 enemy Elf1 0 0 0 0 0", "expected 7 columns"},
      {"1O enemy Elf1 0 0 0 0", "frame '1O'"},
      {"10 enemy Elf1 0 0.5 0 0", "y '0.5'"},
      {"10 enemy Elf1 0 0 0 99999999999", "filter '99999999999'"},
      {"10 monster Elf1 0 0 0 0", "unknown kind 'monster'"},
      {"10 enemy Elf9 0 0 0 0", "unknown enemy 'Elf9'"},
      {"10 enemy 108 0 0 0 0", "no enemy has id 108"},
      {"10 boss 8 0 0 0 0", "no boss has id 8"},
      {"10 talk 2 0 0 0 0", "no talk action has id 2"},
      {"10 clear 3 0 0 0 0", "no screen clear has id 3"},
      {"10 notice 103 0 0 0 0", "no notice has id 103"},
      {"10 enemy Elf1 0 0 7 0", "courses 0 to 6"},
      {"10 enemy Elf1Revenge 0 0 -1 0", "courses 0 to 6"},
      {"10 enemy ItemElf1Revenge 0 0 4 0", "courses 0 to 3"},
      {"10 enemy ElfGenerator1 300 1 61 0", "period (y) must be at least 2"},
      {"10 enemy ElfGenerator1 0 30 61 0", "positive duration"},
      {"10 enemy BirdGenerator1 300 60 240 0", "left x"},
      {"10 enemy BirdGenerator1 60 300 0 0", "positive duration"},
      {"10 notice music 10 0 0 0", "music title 10"},
      {"10 notice music -1 0 0 0", "music title -1"},
      {"10 enemy Book1 0 0 0 5", "filter 5"},
      {"10 enemy Book1 0 0 0 -5", "filter -5"},
      {"-1 enemy Book1 0 0 0 0", "negative frame"},
      {"10 enemy Elf2 0 0 3 0", "courses 0 to 2"},
      {"10 enemy Elf2Revenge 0 0 -1 0", "courses 0 to 2"},
      {"10 enemy ItemElf2 0 0 4 0", "courses 0 to 3"},
      {"10 enemy FlowerElf2 180 0 0 0", "stop height"},
      {"10 enemy FlowerElf2 180 450 0 0", "stop height"},
      {"10 enemy Ghost1_Generator 0 0 13 0", "courses 0 to 12"},
      {"10 enemy Ghost1_Generator 0 0 1 0", "never moves"},
      {"10 enemy Ghost1_Generator 0 0 4 0", "never moves"},
      {"10 enemy RotateLaser 0 0 360000 0", "heading * 1000 + start angle"},
      {"10 enemy RotateLaser 0 0 -360 0", "heading * 1000 + start angle"},
      {"10 enemy RotateLaser 0 0 -2147483648 0", "heading * 1000 + start angle"},
      {"10 enemy Elf3 0 0 7 0", "courses 0 to 6"},
      {"10 enemy Elf3Revenge 0 0 -1 0", "courses 0 to 6"},
      {"10 enemy ItemElf3 0 0 4 0", "courses 0 to 3"},
      {"10 enemy ElfGenerator3 0 0 701010 0", "course (param / 100000)"},
      {"10 enemy ElfGenerator3 0 0 -1010 0", "course (param / 100000)"},
      {"10 enemy ElfGenerator3 0 0 11010 0", "ten-thousands digit"},
      {"10 enemy ElfGenerator3 0 0 10 0", "period"},
      {"10 enemy ElfGenerator3 0 0 1000 0", "count"},
  };
  for (const auto& c : cases) {
    const auto [line, message] = ScriptRefusal("# header\n0 notice title1 0 0 0 0\n" + std::string(c.line) + "\n");
    EXPECT_EQ(line, 3) << c.line;
    EXPECT_NE(message.find("s.txt:3: "), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.line << " -> " << message;
  }
  // The limits themselves are accepted.
  EXPECT_EQ(ScriptRefusal("0 enemy Elf1 0 0 6 -4\n0 enemy ElfGenerator1 1 2 0 4\n"
                          "0 enemy BirdGenerator1 0 1 1 0\n0 notice music 9 0 0 0\n").first, 0);
  EXPECT_EQ(ScriptRefusal("0 enemy Elf2 0 0 2 0\n0 enemy ItemElf2 0 0 3 0\n0 enemy FlowerElf2 0 449 0 0\n"
                          "0 enemy Ghost1_Generator 0 0 0 0\n0 enemy Ghost1_Generator 0 0 5 0\n"
                          "0 enemy Ghost1_Generator 0 0 12 0\n0 enemy RotateLaser 0 0 359359 0\n"
                          "0 enemy RotateLaser 0 0 -359359 0\n0 enemy Elf3Revenge 0 0 6 0\n"
                          "0 enemy ItemElf3 0 0 3 0\n0 enemy ElfGenerator3 0 0 609999 0\n"
                          "0 enemy ElfGenerator3 0 0 101 0\n").first, 0);
}

TEST(StageScriptSource, AcceptsTheRecordsThePoolKeepsAndNoMore) {
  const std::string record = "5 enemy Book1 10 10 0 0";
  EXPECT_EQ(db::ParseStageScript(Line(499, record), "s.txt").size(), 499u);
  const auto [line, message] = ScriptRefusal(Line(500, record));
  EXPECT_EQ(line, 500);
  EXPECT_NE(message.find("499"), std::string::npos);
}

TEST(StorySource, CommandsBecomeCodesAndTextLinesInOrder) {
  const db::Story story = db::ParseStory(
      "# talk\n"
      "box in\n"
      "B: one\n"
      "A: two\n"
      "+: three\n"
      "  pause   # a comment after a command\n"
      "B: four\n"
      "+: five\n"
      "end keep box\n"
      "A: six # is text, not a comment\n"
      "box out\n"
      "end\n",
      "t.txt");
  EXPECT_EQ(story.codes, (std::vector<std::int32_t>{2, 11, 12, 4, 13, 5, 10, 3, 1}));
  EXPECT_EQ(story.lines, (std::vector<std::string>{"one", "two", "three", "four", "five",
                                                   "six # is text, not a comment"}));
  EXPECT_EQ(db::StoryBytes(story),
            "one\ntwo\nthree\nfour\nfive\nsix # is text, not a comment\nend\n2\n11\n12\n4\n13\n5\n10\n3\n1\n999\n");
  // A story without talks still has both closing lines.
  EXPECT_EQ(db::StoryBytes(db::ParseStory("# nothing yet\n", "t.txt")), "end\n999\n");
}

TEST(StorySource, TextIsStoredAsCp932AndHeldToTheLineSlot) {
  const db::Story story = db::ParseStory("B: テサリー\nend\n", "t.txt");
  ASSERT_EQ(story.lines.size(), 1u);
  EXPECT_EQ(story.lines[0], qmtest::Cp932("テサリー"));
  // 23 two-byte characters and one one-byte character fill the 47 bytes.
  const std::string full = "A: " + [] {
    std::string s;
    for (int i = 0; i < 23; ++i) s += "あ";
    return s;
  }();
  EXPECT_EQ(StoryRefusal(full + "x\nend\n").first, 0);
  const auto [line, message] = StoryRefusal("box in\n" + full + "xx\nend\n");
  EXPECT_EQ(line, 2);
  EXPECT_NE(message.find("48 bytes"), std::string::npos) << message;
}

TEST(StorySource, RefusesLinesTheDialogueReaderWouldMisread) {
  const struct {
    const char* source;
    int line;
    const char* reason;
  } cases[] = {
      {"box in\nA: end of the road\nend\n", 2, "begin with \"end\""},
      {"box in\n+: alone\nend\n", 2, "follows no single line"},
      {"A: one\n+: two\n+: three\nend\n", 3, "follows no single line"},
      {"A: one\npause\n+: two\nend\n", 3, "follows no single line"},
      {"box in\nA:\nend\n", 2, "no text"},
      {"box in\nfade in\nend\n", 2, "unknown command 'fade in'"},
      {"box in\nC: who?\nend\n", 2, "unknown command"},
      {"A: ☃\nend\n", 1, "no CP932 form"},
      {"box in\nA: hello\n", 2, "has no 'end'"},
  };
  for (const auto& c : cases) {
    const auto [line, message] = StoryRefusal(c.source);
    EXPECT_EQ(line, c.line) << c.source;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.source << " -> " << message;
  }
}

TEST(StorySource, KeepsToTheDialogueBlocksLimits) {
  // 298 text lines and "end" fill the 299 slots; 499 codes and 999 the 500.
  const std::string lines = Line(149, "A: a\n+: b") + "end\n";
  EXPECT_EQ(db::ParseStory(lines, "t.txt").lines.size(), 298u);
  EXPECT_EQ(StoryRefusal(Line(149, "A: a\n+: b") + "B: c\nend\n").first, 299);
  EXPECT_EQ(db::ParseStory(Line(498, "pause") + "end\n", "t.txt").codes.size(), 499u);
  EXPECT_EQ(StoryRefusal(Line(499, "pause") + "end\n").first, 500);
}

TEST(StorySource, TheSistersLinesMustBeLinesOfTheSecondSpeaker) {
  // Codes: 0 box in, 1 B, 2 A+, 3 B+, 4 box out, 5 end.
  const db::Story story = db::ParseStory("box in\nB: one\nA: two\n+: three\nB: four\n+: five\nbox out\nend\n",
                                         "t.txt");
  EXPECT_NO_THROW(db::CheckSisterLines(story, {1, 3}, "t.txt"));
  const struct {
    int index;
    const char* reason;
  } cases[] = {{2, "t.txt:3: code 2 names a sister: it must be a line of speaker B"},
               {0, "t.txt:1: code 0 names a sister"},
               {6, "only 6 codes"}};
  for (const auto& c : cases) {
    try {
      db::CheckSisterLines(story, {1, c.index}, "t.txt");
      ADD_FAILURE() << "code " << c.index << " accepted";
    } catch (const db::SourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// ---- The built files in the run folder ----

struct BuiltRecord {
  std::int32_t kind, frame, id, x, y, param, filter;
  bool Admits(int d) const { return filter >= 0 ? d >= filter : d < -filter; }
};

std::vector<BuiltRecord> ReadBuiltScript(int stage, bool* endsWithStop) {
  const std::string bytes =
      qmtest::ReadFile(fs::path(QM_RUN_DIR) / "dat" / ("stage" + std::to_string(stage) + ".dat"));
  std::vector<BuiltRecord> records;
  *endsWithStop = false;
  for (std::size_t at = 0; at + 28 <= bytes.size(); at += 28) {
    BuiltRecord r;
    std::memcpy(&r, bytes.data() + at, 28);
    if (r.kind == -1) {
      *endsWithStop = at + 28 == bytes.size();
      break;
    }
    records.push_back(r);
  }
  return records;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class BuiltStageData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(QM_RUN_DIR) / "dat" / "stage1.dat"))
      GTEST_FAIL() << "the game data is not built in " << QM_RUN_DIR << " (build target gamedata)";
  }
};

TEST_F(BuiltStageData, EveryStageTheSceneCanStartHasItsScriptAndBothDialogues) {
  for (int stage = 1; stage <= 3; ++stage) {
    bool ends = false;
    const auto records = ReadBuiltScript(stage, &ends);
    EXPECT_TRUE(ends) << "stage " << stage << " does not end with its kind -1 record";
    EXPECT_LE(records.size(), 499u);
    for (int c = 1; c <= 2; ++c) {
      const fs::path story = fs::path(QM_RUN_DIR) / "dat" / ("story" + std::to_string(stage) + std::to_string(c) + ".dat");
      ASSERT_TRUE(fs::exists(story)) << story;
      const auto lines = SplitLines(qmtest::ReadFile(story));
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "999") << story;
    }
  }
}

const BuiltRecord* FirstOf(const std::vector<BuiltRecord>& records, int kind, int id) {
  for (const auto& r : records)
    if (r.kind == kind && r.id == id) return &r;
  return nullptr;
}

// What every stage's script must hold together: its title and music title
// first, its bosses in order, the tally after the last boss and the end
// after the tally, nothing but the end after the last boss, every record on
// some level and the records that are not enemies on all of them.
void ExpectStageFrame(const std::vector<BuiltRecord>& records, int stage, int musicTitle,
                      const std::vector<int>& bosses) {
  SCOPED_TRACE(testing::Message() << "stage " << stage);
  const BuiltRecord* title = FirstOf(records, 5, 99 + stage);
  const BuiltRecord* music = FirstOf(records, 5, 110);
  const BuiltRecord* tally = FirstOf(records, 4, 0);
  const BuiltRecord* stageEnd = FirstOf(records, 4, 1);
  ASSERT_TRUE(title && music && tally && stageEnd);
  EXPECT_EQ(title->frame, 0);
  EXPECT_EQ(music->x, musicTitle) << "the stage music's title";
  EXPECT_LT(music->frame, 300);
  int previous = 0;
  for (int id : bosses) {
    const BuiltRecord* boss = FirstOf(records, 1, id);
    ASSERT_TRUE(boss) << "boss " << id;
    EXPECT_GT(boss->frame, previous) << "boss " << id << " out of order";
    previous = boss->frame;
  }
  const int lastBoss = previous;
  // A tally in the same frame as the end would be cut short by it; the tally
  // holds the clock, so the end must come at a later frame.
  EXPECT_GT(tally->frame, lastBoss);
  EXPECT_GT(stageEnd->frame, tally->frame);
  for (const auto& r : records) {
    EXPECT_TRUE(r.frame <= lastBoss || r.kind == 4) << "a record after the last boss at " << r.frame;
    EXPECT_LE(r.frame, stageEnd->frame);
    bool runs = false;
    for (int d = 0; d < 5; ++d) runs = runs || r.Admits(d);
    EXPECT_TRUE(runs) << "record at " << r.frame;
    // A boss, talk, notice or end skipped on some level would leave that
    // level without its bosses or its end.
    if (r.kind != 0) {
      EXPECT_EQ(r.filter, 0) << "record of kind " << r.kind << " at " << r.frame;
    }
  }
}

// Every level meets every class of the stage (a group lists the ids of one
// class), and no level meets fewer enemies than the one below it.
void ExpectEveryLevelMeetsEveryClass(const std::vector<BuiltRecord>& records,
                                     const std::vector<std::set<int>>& classes) {
  int previous = 0;
  for (int d = 0; d < 5; ++d) {
    int enemies = 0;
    std::set<int> ids;
    for (const auto& r : records)
      if (r.kind == 0 && r.Admits(d)) {
        ++enemies;
        ids.insert(r.id);
      }
    for (const auto& group : classes) {
      bool met = false;
      for (int id : group) met = met || ids.count(id) > 0;
      EXPECT_TRUE(met) << "level " << d << " never meets class id " << *group.begin();
    }
    EXPECT_GE(enemies, previous) << "level " << d << " is sparser than the one below it";
    previous = enemies;
  }
  EXPECT_GT(previous, 0);
}

TEST_F(BuiltStageData, StageOneRunsFromItsTitleThroughBothBossesToItsEnd) {
  bool ends = false;
  const auto records = ReadBuiltScript(1, &ends);
  ExpectStageFrame(records, 1, 0, {1, 2});
  const BuiltRecord* midBoss = FirstOf(records, 1, 1);
  const BuiltRecord* boss = FirstOf(records, 1, 2);
  const BuiltRecord* camera = FirstOf(records, 2, 1);
  ASSERT_TRUE(midBoss && boss && camera);
  // Three to four minutes of open play before the boss, the mid-boss near the middle.
  EXPECT_GE(boss->frame, 3 * 60 * 60 - 60 * 30);
  EXPECT_LE(boss->frame, 4 * 60 * 60);
  EXPECT_GT(midBoss->frame, boss->frame / 3);
  EXPECT_LT(midBoss->frame, boss->frame * 2 / 3);
  // The background's camera starts waiting after 480 frames of play; a release
  // before that would leave it waiting until the mid-boss's card.
  EXPECT_GT(camera->frame, 480);
  EXPECT_LE(camera->frame, midBoss->frame);
}

TEST_F(BuiltStageData, StageTwoMeetsTheSisterMidwayAndTheGateKeeperInBothFormsAtTheEnd) {
  bool ends = false;
  const auto records = ReadBuiltScript(2, &ends);
  ExpectStageFrame(records, 2, 2, {3, 5, 6});
  const BuiltRecord* sister = FirstOf(records, 1, 3);
  const BuiltRecord* keeper = FirstOf(records, 1, 5);
  const BuiltRecord* smaller = FirstOf(records, 1, 6);
  ASSERT_TRUE(sister && keeper && smaller);
  EXPECT_EQ(FirstOf(records, 1, 4), nullptr) << "one sister is met in stage 2";
  EXPECT_GE(keeper->frame, 2 * 60 * 60 + 60 * 30);
  EXPECT_LE(keeper->frame, 4 * 60 * 60);
  EXPECT_GT(sister->frame, keeper->frame / 3);
  EXPECT_LT(sister->frame, keeper->frame * 2 / 3);
  // The smaller form rises right after the great body falls, with nothing between.
  EXPECT_LE(smaller->frame - keeper->frame, 120);
  for (const auto& r : records)
    EXPECT_FALSE(r.frame > keeper->frame && r.frame < smaller->frame) << "a record between the forms";
  // This stage's camera never waits: a release would do nothing.
  EXPECT_EQ(FirstOf(records, 2, 1), nullptr);
}

TEST_F(BuiltStageData, StageThreeReleasesTheCameraAfterItWaitsAndEndsWithVessa) {
  bool ends = false;
  const auto records = ReadBuiltScript(3, &ends);
  ExpectStageFrame(records, 3, 5, {7});
  const BuiltRecord* vessa = FirstOf(records, 1, 7);
  const BuiltRecord* camera = FirstOf(records, 2, 1);
  ASSERT_TRUE(vessa && camera);
  EXPECT_GE(vessa->frame, 2 * 60 * 60);
  EXPECT_LE(vessa->frame, 3 * 60 * 60 + 60 * 30);
  // The camera starts waiting about 1714 frames into the stage (four groups
  // of 300, 900, 210 and 300 frames); released before that, it would wait on
  // until Vessa changes. Released well before her, it has left the halls
  // and waits in the chapel when she arrives.
  EXPECT_GT(camera->frame, 1720);
  EXPECT_LT(camera->frame, vessa->frame - 2700);
}

TEST_F(BuiltStageData, EveryLevelMeetsEveryClassOfTheStageAndHarderLevelsMeetMore) {
  const std::vector<std::vector<std::set<int>>> classes = {
      {{101, 102}, {103}, {104}, {105}, {106, 107}, {109}, {111}, {112}},
      {{201, 202}, {203}, {204}, {205}, {207}, {208}, {210}, {211}},
      {{301}, {302}, {303, 304}, {305}, {306}, {307}}};
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(testing::Message() << "stage " << stage);
    bool ends = false;
    ExpectEveryLevelMeetsEveryClass(ReadBuiltScript(stage, &ends), classes[stage - 1]);
  }
  bool ends = false;
  const auto records = ReadBuiltScript(1, &ends);
  int easy = 0, lunatic = 0;
  for (const auto& r : records)
    if (r.kind == 0) {
      easy += r.Admits(0);
      lunatic += r.Admits(4);
    }
  EXPECT_LT(easy, lunatic);
  // The stream and the revenge shots make the harder levels denser too:
  // revenge fairies are met from Normal on.
  for (int stage = 1; stage <= 3; ++stage)
    for (const auto& r : ReadBuiltScript(stage, &ends))
      if (r.kind == 0 && (r.id == 102 || r.id == 202 || r.id == 304)) {
        EXPECT_GE(r.filter, 2) << "stage " << stage << " at " << r.frame;
      }
}

struct Conversation {
  std::vector<int> codes;  // its codes, the ending one included
  int firstCode = 0;       // its first code's index in the file
};

// The conversations of a built dialogue file, checking on the way that its
// text lines fit the slots and are as many as its codes show.
std::vector<Conversation> ReadConversations(int stage, int character) {
  const std::string name = "story" + std::to_string(stage) + std::to_string(character) + ".dat";
  SCOPED_TRACE(name);
  const auto lines = SplitLines(qmtest::ReadFile(fs::path(QM_RUN_DIR) / "dat" / name));
  std::size_t i = 0;
  int shownLines = 0;
  while (i < lines.size() && lines[i].rfind("end", 0) != 0) {
    EXPECT_LE(lines[i].size(), 47u);
    EXPECT_FALSE(lines[i].empty());
    ++shownLines;
    ++i;
  }
  EXPECT_LT(i, lines.size()) << "no \"end\" line";
  std::vector<Conversation> conversations;
  Conversation current;
  int needed = 0, box = 0, index = 0;
  for (++i; i < lines.size() && lines[i] != "999"; ++i, ++index) {
    const int code = std::stoi(lines[i]);
    if (current.codes.empty()) current.firstCode = index;
    current.codes.push_back(code);
    if (code == 10 || code == 11) needed += 1;
    if (code == 12 || code == 13) needed += 2;
    if (code == 2) box = 1;
    if (code == 3) box = 0;
    if (code == 1) {
      EXPECT_EQ(box, 0) << "a conversation ends with its box still up";
    }
    if (code == 1 || code == 5) {
      conversations.push_back(current);
      current = {};
    }
  }
  EXPECT_EQ(i + 1, lines.size()) << "999 is not the last line";
  EXPECT_TRUE(current.codes.empty()) << "codes after the last conversation";
  EXPECT_EQ(needed, shownLines) << "codes and text lines disagree";
  return conversations;
}

// Frames a conversation runs with the fast flag: each timed code lasts half
// its timer plus the frame that starts it; the ending code one frame.
int FastFrames(const Conversation& conversation) {
  int frames = 0;
  for (int code : conversation.codes) {
    switch (code) {
      case 2: frames += 1 + 40 / 2; break;
      case 3: frames += 1 + 10 / 2; break;
      case 4: frames += 1 + 60 / 2; break;
      case 10: case 11: case 12: case 13: frames += 1 + 180 / 2; break;
      default: frames += 1; break;
    }
  }
  return frames;
}

TEST_F(BuiltStageData, DialoguesHoldTheConversationsTheirStagesStart) {
  // Conversations each boss starts; the script may start more.
  const std::map<int, int> bossTalks = {{1, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 2}, {6, 2}, {7, 5}};
  for (int stage = 1; stage <= 3; ++stage) {
    bool ends = false;
    int starts = 0;
    for (const auto& r : ReadBuiltScript(stage, &ends)) {
      if (r.kind == 1) starts += bossTalks.at(r.id);
      if (r.kind == 2 && r.id == 0) ++starts;
    }
    for (int c = 1; c <= 2; ++c)
      EXPECT_EQ(ReadConversations(stage, c).size(), static_cast<std::size_t>(starts))
          << "story" << stage << c;
  }
}

TEST_F(BuiltStageData, TheSistersTalksEndBeforeTheCardsThatFollowThem) {
  // Vessa's last two conversations run fast and aren't waited for: the first
  // has the 240 frames before the sisters' declaration and its 91 frames, the
  // second the 230 frames before the last declaration and its 91.
  for (int c = 1; c <= 2; ++c) {
    const auto conversations = ReadConversations(3, c);
    ASSERT_GE(conversations.size(), 2u);
    const Conversation& join = conversations[conversations.size() - 2];
    const Conversation& after = conversations.back();
    EXPECT_LE(FastFrames(join), 240 + 91) << "story3" << c;
    EXPECT_LE(FastFrames(after), 230 + 91) << "story3" << c;
    // The sisters' names are given at lines of these two.
    for (const SisterLine& line : SisterLines(c - 1)) {
      const int index = line.code;
      EXPECT_GE(index, join.firstCode) << "story3" << c;
      const int local = index - join.firstCode;
      const int code = local < static_cast<int>(join.codes.size())
                           ? join.codes[local]
                           : after.codes.at(index - after.firstCode);
      EXPECT_TRUE(code == 11 || code == 13) << "story3" << c << " code " << index;
    }
  }
}

}  // namespace
