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

TEST_F(BuiltStageData, StageOneRunsFromItsTitleThroughBothBossesToItsEnd) {
  bool ends = false;
  const auto records = ReadBuiltScript(1, &ends);
  ASSERT_FALSE(records.empty());
  auto firstOf = [&](int kind, int id) -> const BuiltRecord* {
    for (const auto& r : records)
      if (r.kind == kind && r.id == id) return &r;
    return nullptr;
  };
  const BuiltRecord* title = firstOf(5, 100);
  const BuiltRecord* music = firstOf(5, 110);
  const BuiltRecord* midBoss = firstOf(1, 1);
  const BuiltRecord* boss = firstOf(1, 2);
  const BuiltRecord* camera = firstOf(2, 1);
  const BuiltRecord* tally = firstOf(4, 0);
  const BuiltRecord* stageEnd = firstOf(4, 1);
  ASSERT_TRUE(title && music && midBoss && boss && camera && tally && stageEnd);
  EXPECT_EQ(title->frame, 0);
  EXPECT_EQ(music->x, 0) << "the stage music's title";
  EXPECT_LT(music->frame, 300);
  // Three to four minutes of open play before the boss, the mid-boss near the middle.
  EXPECT_GE(boss->frame, 3 * 60 * 60 - 60 * 30);
  EXPECT_LE(boss->frame, 4 * 60 * 60);
  EXPECT_GT(midBoss->frame, boss->frame / 3);
  EXPECT_LT(midBoss->frame, boss->frame * 2 / 3);
  // The background's camera starts waiting after 480 frames of play; a release
  // before that would leave it waiting until the mid-boss's card.
  EXPECT_GT(camera->frame, 480);
  EXPECT_LE(camera->frame, midBoss->frame);
  // A tally in the same frame as the end would be cut short by it; the tally
  // holds the clock, so the end must come at a later frame.
  EXPECT_GT(tally->frame, boss->frame);
  EXPECT_GT(stageEnd->frame, tally->frame);
  for (const auto& r : records) {
    EXPECT_TRUE(r.frame <= boss->frame || r.kind == 4) << "a record after the boss at " << r.frame;
    EXPECT_LE(r.frame, stageEnd->frame);
    // Every record runs on some level.
    bool runs = false;
    for (int d = 0; d < 5; ++d) runs = runs || r.Admits(d);
    EXPECT_TRUE(runs) << "record at " << r.frame;
  }
  // A boss, talk, notice or end skipped on some level would leave that level
  // without its bosses or its end.
  for (const auto& r : records)
    if (r.kind != 0) {
      EXPECT_EQ(r.filter, 0) << "record of kind " << r.kind << " at " << r.frame;
    }
}

TEST_F(BuiltStageData, EveryLevelMeetsEveryStageOneClassAndHarderLevelsMeetMore) {
  bool ends = false;
  const auto records = ReadBuiltScript(1, &ends);
  const std::vector<std::set<int>> classes = {{101, 102}, {103}, {104}, {105}, {106, 107},
                                              {109},      {111}, {112}};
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
  int easy = 0, lunatic = 0;
  for (const auto& r : records)
    if (r.kind == 0) {
      easy += r.Admits(0);
      lunatic += r.Admits(4);
    }
  EXPECT_LT(easy, lunatic);
  // The stream and the revenge shots make the harder levels denser too:
  // revenge fairies are met from Normal on.
  for (const auto& r : records)
    if (r.kind == 0 && r.id == 102) {
      EXPECT_GE(r.filter, 2) << "at " << r.frame;
    }
}

TEST_F(BuiltStageData, StageOneDialoguesHoldTheConversationsItsBossesStart) {
  bool ends = false;
  const auto records = ReadBuiltScript(1, &ends);
  // The final boss talks before and after its fight; the script may start more.
  int starts = 0;
  for (const auto& r : records) {
    if (r.kind == 1 && r.id == 2) starts += 2;
    if (r.kind == 2 && r.id == 0) ++starts;
  }
  for (int c = 1; c <= 2; ++c) {
    const auto lines = SplitLines(qmtest::ReadFile(fs::path(QM_RUN_DIR) / "dat" / ("story1" + std::to_string(c) + ".dat")));
    std::size_t i = 0;
    int shownLines = 0;
    while (i < lines.size() && lines[i].rfind("end", 0) != 0) {
      EXPECT_LE(lines[i].size(), 47u);
      EXPECT_FALSE(lines[i].empty());
      ++shownLines;
      ++i;
    }
    ASSERT_LT(i, lines.size()) << "no \"end\" line";
    int endCodes = 0, needed = 0, box = 0;
    for (++i; i < lines.size() && lines[i] != "999"; ++i) {
      const int code = std::stoi(lines[i]);
      if (code == 1 || code == 5) ++endCodes;
      if (code == 10 || code == 11) needed += 1;
      if (code == 12 || code == 13) needed += 2;
      if (code == 2) box = 1;
      if (code == 3) box = 0;
      if (code == 1) {
        EXPECT_EQ(box, 0) << "a conversation ends with its box still up";
      }
    }
    EXPECT_EQ(i + 1, lines.size()) << "999 is not the last line";
    EXPECT_EQ(endCodes, starts) << "story1" << c;
    EXPECT_EQ(needed, shownLines) << "story1" << c << ": codes and text lines disagree";
  }
}

}  // namespace
