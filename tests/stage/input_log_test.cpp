/*
 * Tests the play scene's input log from recording, through the files it writes, to replay loading
 * and playback. Record and Play drive Scene_Stage::RecordInput and PlaybackInput one frame at a
 * time. RecordInput merges equal frames into a pending run of at most 255, stores each finished
 * run as a four-byte InputLogEntry at g_gameStatus.logPosition, and WriteStageLog flushes the last
 * run into dat/stageN_pry. Replay files are built by hand from a ReplayHeader, a block of 32-bit
 * fields and stage logs, then read back by LoadReplay, whose refusals must leave the game status
 * as it was. Later groups run whole scene frames through PlayTest to show that pauses and counters
 * at their limits change nothing playback sees.
 */
#include "stage/input_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "input_log_fixture.h"
#include "play_fixture/play_fixture.h"
#include "stage/scene_stage.h"
#include "stage/stage_script.h"
#include "texts.h"

namespace {

using qmtest::AppendI32;
using qmtest::LiveStageTest;
using qmtest::ReadFile;
using qmtest::WriteFile;

// One frame of logged input: the packed button bits and the two stick axes. It is compared whole,
// so playback can be checked frame for frame.
struct Frame {
  std::uint8_t buttons, x, y;
  bool operator==(const Frame&) const = default;
};

// Serialises entries the way the log file stores them: four bytes each, namely buttons, x, y, then
// the run length.
std::string EntryBytes(const std::vector<InputLogEntry>& entries) {
  std::string out;
  for (const InputLogEntry& e : entries) {
    out.push_back(static_cast<char>(e.buttons));
    out.push_back(static_cast<char>(e.x));
    out.push_back(static_cast<char>(e.y));
    out.push_back(static_cast<char>(e.count));
  }
  return out;
}

class InputLogTest : public LiveStageTest {
 protected:
  // Sets the scene's input as a frame's pad reading would, then records it. The scene, not this
  // helper, decides whether the frame extends the pending run or starts a new one.
  void Record(const Frame& f) {
    Scene_Stage& s = Stage();
    s.buttons = f.buttons;
    s.analogX = f.x;
    s.analogY = f.y;
    s.RecordInput();
  }
  // PlaybackInput overwrites buttons and both axes from the log, so whatever the scene held before
  // is not seen here.
  Frame Play() {
    Scene_Stage& s = Stage();
    s.PlaybackInput();
    return {s.buttons, s.analogX, s.analogY};
  }
  std::vector<InputLogEntry> Logged() {
    const Scene_Stage& s = Stage();
    // Only entries below logPosition have been stored. min keeps a position that ran past the end
    // from reading beyond inputLog.
    return {s.inputLog, s.inputLog + std::min(g_gameStatus.logPosition, kInputLogEntries)};
  }

  // A practice replay in slot 1 made of the stage log file that was written.
  void WritePracticeReplay(int stage, std::uint32_t seed, const std::string& stageLog) {
    // The block after the header holds two zero fields, then the entry count read back from the
    // log file just written, then the seed. The stage log file follows unchanged.
    ReplayHeader header;
    header.playMode = kPlayPractice;
    header.stage = static_cast<std::uint16_t>(stage);
    header.difficulty = 4;
    header.character = 1;
    header.shotWithSlow = 1;
    header.exShotBtn = 1;
    std::string bytes(ReplayHeader::kBytes, '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t*>(bytes.data()));
    AppendI32(&bytes, 0);
    AppendI32(&bytes, 0);
    AppendI32(&bytes, GetStageLogEntryCount(stage));
    AppendI32(&bytes, seed);
    // Slot 1's name; LoadReplayTest::Slot formats the same name for any slot.
    WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", bytes + stageLog);
  }
};

TEST_F(InputLogTest, PackButtonsRemapsDirectionsAndConfiguredButtons) {
  struct Case {
    std::uint32_t held;
    std::uint8_t bits;
  };
  // With the default configuration, pad bits 0 to 3 are down, left, right and up, and 16, 32, 64
  // and 128 are the four buttons.
  const Case defaults[] = {
      {0, 0},
      {1u << 3, log_bit::kUp},     {1u << 0, log_bit::kDown},  {1u << 1, log_bit::kLeft},
      {1u << 2, log_bit::kRight},  {16, log_bit::kShot},       {32, log_bit::kSlow},
      {64, log_bit::kBomb},        {128, log_bit::kExShot},
      {4096, 0},                              // pause is not logged
      {0x3FFF & ~4096u, 0xFF},                // everything held but pause
      {(1u << 3) | (1u << 2) | 16, log_bit::kUp | log_bit::kRight | log_bit::kShot},
  };
  // 0x3FFF without the pause bit packs to 0xFF, so all eight log bits are in use.
  for (const Case& c : defaults) EXPECT_EQ(PackButtons(c.held), c.bits) << "held " << c.held;

  // Buttons follow the configuration, whatever pad bit they were given.
  g_config.button1 = 1 << 9;
  g_config.button2 = 1 << 4;
  g_config.button3 = 1 << 13;
  g_config.button4 = 1 << 6;
  EXPECT_EQ(PackButtons(1u << 9), log_bit::kShot);
  EXPECT_EQ(PackButtons(1u << 4), log_bit::kSlow);
  EXPECT_EQ(PackButtons(1u << 13), log_bit::kBomb);
  EXPECT_EQ(PackButtons(1u << 6), log_bit::kExShot);
  EXPECT_EQ(PackButtons(1u << 5), 0);
}

TEST_F(InputLogTest, RecordingBuildsRuns) {
  const Frame idle{0, 127, 127};
  const Frame all{0xFF, 127, 127};  // every input held packs to the old "empty" marker
  const Frame left{log_bit::kLeft, 0, 127};
  struct Case {
    const char* name;
    std::vector<std::pair<Frame, int>> runs;  // frame, repeated
    std::vector<InputLogEntry> entries;        // after the final flush
  };
  // A run stops at 255, so 256 idle frames become 255 then 1. A 0xFF frame is stored as an
  // ordinary run of its own. A change of the stick alone starts a new run.
  const Case cases[] = {
      {"one frame", {{idle, 1}}, {{0, 127, 127, 1}}},
      {"255 then one more", {{idle, 256}}, {{0, 127, 127, 255}, {0, 127, 127, 1}}},
      {"all held first", {{all, 3}, {idle, 2}}, {{0xFF, 127, 127, 3}, {0, 127, 127, 2}}},
      {"all held between", {{left, 1}, {all, 1}, {left, 2}},
       {{4, 0, 127, 1}, {0xFF, 127, 127, 1}, {4, 0, 127, 2}}},
      {"stick alone", {{idle, 2}, {Frame{0, 127, 128}, 1}}, {{0, 127, 127, 2}, {0, 127, 128, 1}}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh scene, so the log, the pending run and logPosition begin
    // empty.
    NewScene();
    for (const auto& [frame, times] : c.runs)
      for (int i = 0; i < times; ++i) Record(frame);
    // WriteStageLog flushes the pending run into the log, which is why Logged() then shows it as
    // the last entry.
    ASSERT_TRUE(Stage().WriteStageLog()) << c.name;
    EXPECT_EQ(Logged(), c.entries) << c.name;
  }
}

TEST_F(InputLogTest, PracticeStageOf600IdleFramesWritesThreeRuns) {
  g_gameStatus.playMode = kPlayPractice;
  g_gameStatus.stage = 1;
  g_gameStatus.stageScoreLow = 12345678;
  g_gameStatus.stageScoreHigh = 2;
  MakePool(PoolId::StageLoader);
  // The stage's end record at frame 599; practice ends in the frame it runs.
  std::string script;
  for (int v : {4, 599, 1, 0, 0, 0, 0}) AppendI32(&script, v);
  WriteFile(dir_ / "dat" / "stage1.dat", script);
  ASSERT_TRUE(LoadStageScript(StageScriptPath(1)));

  Scene_Stage& s = Stage();
  int frames = 0;
  // Recording comes before RunStageScript, so the frame that sets endFrame is logged too: 600
  // frames for the end record at 599. The 1000 cap ends the loop if endFrame is never set.
  while (s.endFrame == 0 && frames < 1000) {
    Record({0, 127, 127});
    s.RunStageScript();
    ++s.scriptFrame;
    ++frames;
  }
  EXPECT_EQ(frames, 600);
  ASSERT_TRUE(s.WriteStageLog());

  std::string expected;
  // The log header is four -1 fields, the run count, then the stage score's low and high words
  // from g_gameStatus. Its 28 bytes plus three 4-byte entries give the 40 bytes checked below.
  for (int i = 0; i < 4; ++i) AppendI32(&expected, -1);
  AppendI32(&expected, 3);
  AppendI32(&expected, 12345678);
  AppendI32(&expected, 2);
  // 600 idle frames split into runs of 255 + 255 + 90.
  expected += EntryBytes({{0, 127, 127, 255}, {0, 127, 127, 255}, {0, 127, 127, 90}});
  const std::string file = ReadFile(dir_ / "dat" / "stage1_pry");
  EXPECT_EQ(file.size(), 40u);
  EXPECT_EQ(file, expected);
}

TEST_F(InputLogTest, NewStoryGameWritesItsStartRecord) {
  g_gameStatus.Reset(true);
  g_gameStatus.seed = 0x89ABCDEFu;
  // The start record is 11 32-bit fields, 44 bytes. By the order used in LimitPlaybackTest, the 3
  // and 3 are lives and bombs, and the seed comes last.
  ASSERT_TRUE(WriteStageStartRecord(StageStartRecordPath(1), MakeStageStartRecord(g_gameStatus)));
  std::string expected;
  for (int v : {0, 0, 0, 3, 3, 0, 0, 0, 0, 0}) AppendI32(&expected, v);
  AppendI32(&expected, 0x89ABCDEFu);
  EXPECT_EQ(ReadFile(dir_ / "dat" / "stage1_ini"), expected);
  EXPECT_EQ(expected.size(), 44u);
}

TEST_F(InputLogTest, StoryLogOfAClearedStageKeepsItsOwnNumber) {
  struct Case {
    std::uint16_t mode;
    std::uint16_t statusStage;
    bool cleared;
    const char* file;
  };
  // Story play of a cleared stage writes under one less than g_gameStatus.stage. Uncleared story
  // play and practice keep stage 2.
  const Case cases[] = {
      {kPlayStory, 2, true, "stage1_pry"},
      {kPlayStory, 2, false, "stage2_pry"},
      {kPlayPractice, 2, true, "stage2_pry"},
  };
  for (const Case& c : cases) {
    NewScene();
    // Emptying dat for each case means exists() can only see the file this case wrote.
    std::filesystem::remove_all(dir_ / "dat");
    std::filesystem::create_directories(dir_ / "dat");
    g_gameStatus.playMode = c.mode;
    g_gameStatus.stage = c.statusStage;
    Stage().stageCleared = c.cleared ? 1 : 0;
    Record({0, 127, 127});
    ASSERT_TRUE(Stage().WriteStageLog());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "dat" / c.file)) << c.file;
    // c.file[5] is the digit after "stage"; the file holds the one recorded frame as a single run.
    EXPECT_EQ(GetStageLogEntryCount(c.file[5] - '0'), 1);
  }
}

TEST_F(InputLogTest, WriteStageLogReportsAFileItCouldNotWrite) {
  // A folder where the file should go: nothing can be written there.
  std::filesystem::create_directories(dir_ / "dat" / "stage1_pry");
  g_gameStatus.playMode = kPlayPractice;
  g_gameStatus.stage = 1;
  Record({0, 127, 127});
  // A failed write returns false and puts txt::StageLogWriteFailed in Log.txt.
  EXPECT_FALSE(Stage().WriteStageLog());
  EXPECT_NE(ReadFile(dir_ / "Log.txt").find(txt::StageLogWriteFailed), std::string::npos);

  std::filesystem::remove_all(dir_ / "dat");
  // With the dat folder itself gone, the write fails too.
  EXPECT_FALSE(Stage().WriteStageLog());
}

TEST_F(InputLogTest, AFullLogStopsStoringAndMakesTheGameUnsavable) {
  Scene_Stage& s = Stage();
  g_gameStatus.playMode = kPlayPractice;
  g_gameStatus.stage = 1;
  // This leaves exactly one free entry.
  g_gameStatus.logPosition = kInputLogEntries - 1;
  Record({1, 127, 127});
  Record({2, 127, 127});  // stores run 1 in the last entry
  EXPECT_EQ(g_gameStatus.unsavable, 0);
  Record({3, 127, 127});  // run 2 finds the log full
  Record({4, 127, 127});
  Record({4, 127, 127});
  // The log filling up sets unsavable. Runs 2 and 3 both find it full, yet the message appears
  // once.
  EXPECT_EQ(g_gameStatus.unsavable, 1);
  EXPECT_EQ(s.inputLog[kInputLogEntries - 1].buttons, 1);
  // The pending run keeps counting after the log is full, so input for the frame is still taken.
  EXPECT_EQ(s.pendingRun.buttons, 4);  // play goes on
  EXPECT_EQ(s.pendingRun.count, 2);
  const std::string log = ReadFile(dir_ / "Log.txt");
  const auto first = log.find(txt::InputLogFull);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(txt::InputLogFull, first + 1), std::string::npos) << "logged once";

  ASSERT_TRUE(s.WriteStageLog());
  // The count written stops at kInputLogEntries. The file is the header plus every entry, with
  // nothing for the runs that did not fit.
  EXPECT_EQ(GetStageLogEntryCount(1), kInputLogEntries);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "dat" / "stage1_pry"),
            StageLogHeader::kBytes + 4u * kInputLogEntries);
}

TEST_F(InputLogTest, PlaybackRunsCountZeroAs256FramesAndStopsAtTheEnd) {
  Scene_Stage& s = Stage();
  s.inputLog[0] = {5, 1, 2, 0};
  s.inputLog[1] = {9, 3, 4, 2};
  // A count of 0 plays as 256 frames before the next entry is read.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Play(), (Frame{5, 1, 2})) << i;
  EXPECT_EQ(Play(), (Frame{9, 3, 4}));
  EXPECT_EQ(Play(), (Frame{9, 3, 4}));
  EXPECT_EQ(Play(), (Frame{0, 127, 127}));  // the reset log beyond what was loaded
  // logPosition counts the entries that have been started: the two loaded ones plus the neutral
  // third.
  EXPECT_EQ(g_gameStatus.logPosition, 3);

  // Past the last entry: no input, and the position stays put.
  NewScene();
  Stage().inputLog[kInputLogEntries - 1] = {7, 7, 7, 1};
  g_gameStatus.logPosition = kInputLogEntries - 1;
  EXPECT_EQ(Play(), (Frame{7, 7, 7}));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Play(), (Frame{0, 127, 127}));
  // The position stops at kInputLogEntries, and every later frame reads neutral input.
  EXPECT_EQ(g_gameStatus.logPosition, kInputLogEntries);
}

TEST_F(InputLogTest, RecordedInputPlaysBackFrameForFrameThroughTheReplayFile) {
  // Random play with long holds, every input held at once, and a pause in the
  // middle: paused frames are neither recorded nor played back.
  std::mt19937 random(20240611);
  std::vector<Frame> played;
  const Frame kinds[] = {{0, 127, 127}, {0xFF, 127, 127}, {0xFF, 0, 254}, {log_bit::kShot, 127, 127},
                         {log_bit::kShot | log_bit::kSlow | log_bit::kLeft, 0, 127}};
  // Holds of up to 700 frames exceed 255, so they split across entries. The occasional random x
  // makes neighbouring frames differ only in the stick.
  while (played.size() < 5000) {
    Frame f = kinds[random() % 5];
    if (random() % 4 == 0) f.x = static_cast<std::uint8_t>(random() % 255);
    const int hold = random() % 3 == 0 ? static_cast<int>(random() % 700) + 1 : 1;
    for (int i = 0; i < hold; ++i) played.push_back(f);
  }
  g_gameStatus.playMode = kPlayPractice;
  g_gameStatus.stage = 2;
  Scene_Stage& recorder = Stage();
  for (std::size_t i = 0; i < played.size(); ++i) {
    if (i == 2500) {
      // Paused: the menu reads the pad into the scene's input, nothing is logged.
      for (int k = 0; k < 90; ++k) {
        // These writes stand in for the menu reading the pad. The next Record must still log
        // played[i] and not what was left here.
        recorder.buttons = static_cast<std::uint8_t>(k);
        recorder.analogX = 0;
      }
    }
    Record(played[i]);
  }
  ASSERT_TRUE(recorder.WriteStageLog());
  WritePracticeReplay(2, 4242, ReadFile(dir_ / "dat" / "stage2_pry"));

  // NewScene replaces the recorder, so playback has only the replay file to go on.
  Scene_Stage& player = NewScene();
  g_gameStatus.playMode = kPlayReplay;
  g_gameStatus.replaySlot = 1;
  ASSERT_TRUE(player.LoadReplay());
  EXPECT_EQ(g_gameStatus.seed, 4242u);
  EXPECT_EQ(g_gameStatus.stage, 2);
  for (std::size_t i = 0; i < played.size(); ++i) {
    // Overwriting buttons stands in for a pause; the next Play must restore the logged frame
    // regardless.
    if (i == 2500) player.buttons = 0x55;  // a pause during playback
    ASSERT_EQ(Play(), played[i]) << "frame " << i;
  }
}

// ---------------------------------------------------------------------------
// Replay loading
// ---------------------------------------------------------------------------

class LoadReplayTest : public InputLogTest {
 protected:
  // One stage of a story replay: its 11 start-record fields and its log entries.
  struct StoryStage {
    std::vector<std::int32_t> start;  // the 11 fields of the start record
    std::vector<InputLogEntry> log;
  };

  static std::string HeaderBytes(const ReplayHeader& h) {
    std::string bytes(ReplayHeader::kBytes, '\0');
    h.ToBytes(reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
  }
  static ReplayHeader Header(std::uint16_t mode, std::uint16_t stage) {
    ReplayHeader h;
    h.playMode = mode;
    h.stage = stage;
    h.difficulty = 3;
    h.character = 1;
    h.shotWithSlow = 1;
    h.exShotBtn = 0;
    return h;
  }
  // A stage log laid out as the file stores it: four -1 fields, the entry count, two zero fields,
  // then the entries.
  static std::string LogBytes(const std::vector<InputLogEntry>& log) {
    std::string out;
    for (int i = 0; i < 4; ++i) AppendI32(&out, -1);
    AppendI32(&out, static_cast<std::int64_t>(log.size()));
    AppendI32(&out, 0);
    AppendI32(&out, 0);
    return out + EntryBytes(log);
  }
  // A practice replay: the header, then four fields, namely 111, 0, the entry count and the seed,
  // then one stage log. The 111 does not stop PracticePlaybackStartsFresh from loading.
  static std::string Practice(const ReplayHeader& h, std::uint32_t count, std::uint32_t seed,
                              const std::vector<InputLogEntry>& log) {
    std::string out = HeaderBytes(h);
    AppendI32(&out, 111);
    AppendI32(&out, 0);
    AppendI32(&out, count);
    AppendI32(&out, seed);
    return out + LogBytes(log);
  }
  // A story replay: the header, eight zero fields, three per-stage entry counts, then each stage's
  // start record and log. counts overrides the real sizes, so a test can write counts that
  // disagree with the data.
  static std::string Story(const ReplayHeader& h, const std::vector<StoryStage>& stages,
                           std::vector<std::uint32_t> counts = {}) {
    std::string out = HeaderBytes(h);
    for (int i = 0; i < 8; ++i) AppendI32(&out, 0);
    for (std::size_t s = 0; s < 3; ++s)
      AppendI32(&out, s < counts.size() ? counts[s] : s < stages.size() ? stages[s].log.size() : 0);
    for (const StoryStage& stage : stages) {
      for (std::int32_t v : stage.start) AppendI32(&out, v);
      out += LogBytes(stage.log);
    }
    return out;
  }
  void Slot(int slot, const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "velmor_replay%02d.rpy", slot);
    WriteFile(dir_ / "rpy" / name, bytes);
  }
  // Sets values that a load must either replace or, on refusal, leave alone. The exception is
  // scoreLow 777, which the refusal test shows is reset either way.
  void StartPlayback(int slot, int stage) {
    NewScene();
    g_gameStatus.playMode = kPlayReplay;
    g_gameStatus.replaySlot = static_cast<std::uint16_t>(slot);
    g_gameStatus.stage = static_cast<std::uint16_t>(stage);
    g_gameStatus.difficulty = 0;
    g_gameStatus.character = 0;
    g_gameStatus.scoreLow = 777;
  }
};

TEST_F(LoadReplayTest, PracticePlaybackStartsFresh) {
  Slot(3, Practice(Header(kPlayPractice, 3), 2, 99, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
  StartPlayback(3, 1);
  g_gameStatus.power = 200;
  g_gameStatus.bombs = 1;
  ASSERT_TRUE(Stage().LoadReplay());
  // Practice playback resets lives, bombs, power and score instead of keeping the 200 power, 1
  // bomb and 777 score set beforehand.
  EXPECT_EQ(g_gameStatus.lives, 6);
  EXPECT_EQ(g_gameStatus.bombs, 3);
  EXPECT_EQ(g_gameStatus.power, 0);
  EXPECT_EQ(g_gameStatus.scoreLow, 0);
  EXPECT_EQ(g_gameStatus.stage, 3);
  EXPECT_EQ(g_gameStatus.difficulty, 3);
  EXPECT_EQ(g_gameStatus.character, 1);
  EXPECT_EQ(g_gameStatus.seed, 99u);
  EXPECT_EQ(Stage().replayPlayMode, kPlayPractice);
  EXPECT_EQ(Stage().shotWithSlow, 1);
  // This follows the header's exShotBtn of 0 from Header().
  EXPECT_EQ(Stage().exShotMethod, 0);
  EXPECT_EQ(Stage().inputLog[1], (InputLogEntry{5, 6, 7, 8}));
  // Only the two logged entries are loaded; the rest keep kNeutralInput.
  EXPECT_EQ(Stage().inputLog[2], kNeutralInput);
}

// Reaching stage 2 means skipping stage one's start record and its three-entry log, sized from the
// counts block.
TEST_F(LoadReplayTest, StoryPlaybackSkipsEarlierStagesAndClampsTheStartRecord) {
  const StoryStage one{{1, 0, 50, 3, 3, 0, 0, 0, 0, 0, 1111}, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}};
  const StoryStage two{{123, 4, 999, 12, -1, 77, 55, 10, 33, 8, 2222}, {{9, 8, 7, 6}}};
  Slot(1, Story(Header(kPlayStory, 3), {one, two}));
  StartPlayback(1, 2);
  ASSERT_TRUE(Stage().LoadReplay());
  EXPECT_EQ(g_gameStatus.seed, 2222u);
  EXPECT_EQ(g_gameStatus.scoreLow, 123);
  EXPECT_EQ(g_gameStatus.scoreHigh, 4);
  // The start record is clamped: power 999 becomes 256, lives 12 become 9, bombs -1 become 0 and
  // extends 10 become 6. The other fields pass through as written.
  EXPECT_EQ(g_gameStatus.power, 256);
  EXPECT_EQ(g_gameStatus.lives, 9);
  EXPECT_EQ(g_gameStatus.bombs, 0);
  EXPECT_EQ(g_gameStatus.gameGrazes, 77);
  EXPECT_EQ(g_gameStatus.gamePointItems, 55);
  EXPECT_EQ(g_gameStatus.extendsGiven, 6);
  EXPECT_EQ(g_gameStatus.gameKills, 33);
  EXPECT_EQ(g_gameStatus.dropCounter, 8);
  EXPECT_EQ(g_gameStatus.stage, 2);  // the stage the list chose, not the header's
  EXPECT_EQ(Stage().replayPlayMode, kPlayStory);
  EXPECT_EQ(Stage().inputLog[0], (InputLogEntry{9, 8, 7, 6}));
  EXPECT_EQ(Stage().inputLog[1], kNeutralInput);
}

TEST_F(LoadReplayTest, DamagedReplaysAreRefusedWithoutTouchingTheGame) {
  const StoryStage one{{0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 5}, {{1, 1, 1, 1}}};
  const StoryStage noInput{{0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 5}, {}};
  const std::vector<InputLogEntry> log = {{1, 2, 3, 4}};
  auto with = [](ReplayHeader h, auto change) {
    change(h);
    return h;
  };
  const ReplayHeader practice = Header(kPlayPractice, 1);
  const ReplayHeader story = Header(kPlayStory, 1);
  const std::string goodPractice = Practice(practice, 1, 9, log);
  struct Case {
    const char* name;
    std::string file;
    int slot;
    int stage;
  };
  // Story() writes a header plus 44 bytes before the first start record, and 144 there makes the
  // header 100 bytes. So 99 bytes cuts into the header, 110 ends inside the 16-byte practice
  // block, and 144 + 40 leaves the 44-byte start record 4 bytes short.
  const std::vector<Case> cases = {
      {"version", Practice(with(practice, [](ReplayHeader& h) { h.version = 1206300; }), 1, 9, log), 1, 1},
      {"mode 2", Practice(with(practice, [](ReplayHeader& h) { h.playMode = 2; }), 1, 9, log), 1, 1},
      {"difficulty 5", Practice(with(practice, [](ReplayHeader& h) { h.difficulty = 5; }), 1, 9, log), 1, 1},
      {"character 2", Practice(with(practice, [](ReplayHeader& h) { h.character = 2; }), 1, 9, log), 1, 1},
      {"practice stage 0", Practice(with(practice, [](ReplayHeader& h) { h.stage = 0; }), 1, 9, log), 1, 1},
      {"practice stage 4", Practice(with(practice, [](ReplayHeader& h) { h.stage = 4; }), 1, 9, log), 1, 1},
      {"72001 entries", Practice(practice, 72001, 9, log), 1, 1},
      {"short header", goodPractice.substr(0, 99), 1, 1},
      {"short block", goodPractice.substr(0, 110), 1, 1},
      {"short log", goodPractice.substr(0, goodPractice.size() - 1), 1, 1},
      {"slot 0", goodPractice, 0, 1},
      {"slot 16", goodPractice, 16, 1},
      {"story stage 0", Story(story, {one}), 1, 0},
      {"story stage 4", Story(story, {one}), 1, 4},
      {"story stage not in the file", Story(story, {one}), 1, 2},
      {"story 72001 entries", Story(story, {one}, {72001}), 1, 1},
      {"story short start record", Story(story, {one}).substr(0, 144 + 40), 1, 1},
      // 4 x 0x40000000 wraps to 0 in 32 bits, where stage 2's data does begin.
      {"story offset past 32 bits", Story(story, {noInput, one}, {0x40000000u, 1}), 1, 2},
  };
  for (const Case& c : cases) {
    // Slots 0 and 16 must be refused by number alone, so the file goes in slot 1, where a valid
    // slot would have found it.
    Slot(c.slot == 0 || c.slot == 16 ? 1 : c.slot, c.file);
    StartPlayback(c.slot, c.stage);
    EXPECT_FALSE(Stage().LoadReplay()) << c.name;
    EXPECT_EQ(g_gameStatus.difficulty, 0) << c.name;
    EXPECT_EQ(g_gameStatus.character, 0) << c.name;
    EXPECT_EQ(g_gameStatus.stage, c.stage) << c.name;
    EXPECT_EQ(g_gameStatus.lives, 3) << c.name;
    EXPECT_EQ(g_gameStatus.seed, 0u) << c.name;
    EXPECT_EQ(g_gameStatus.scoreLow, 0) << c.name;  // the reset before reading still happens
    EXPECT_EQ(Stage().replayPlayMode, -1) << c.name;
    EXPECT_EQ(Stage().inputLog[0], kNeutralInput) << c.name;
  }
}

TEST_F(InputLogTest, StageLogEntryCountReadsTheHeader) {
  std::string header;
  // The seven fields are the stage log header: four -1 fields, the count 17, then two more.
  for (int v : {-1, -1, -1, -1, 17, 5, 0}) AppendI32(&header, v);
  WriteFile(dir_ / "dat" / "stage1_pry", header);
  WriteFile(dir_ / "dat" / "stage2_pry", header.substr(0, 20));  // count whole, rest missing
  WriteFile(dir_ / "dat" / "stage3_pry", header.substr(0, 18));
  WriteFile(dir_ / "dat" / "stage4_pry", header);
  EXPECT_EQ(GetStageLogEntryCount(1), 17);
  // 20 bytes hold the count whole, yet stage 2 still gives 0. So do 18 bytes, stage 4 and stage 0,
  // even though files exist for 4.
  EXPECT_EQ(GetStageLogEntryCount(2), 0);
  EXPECT_EQ(GetStageLogEntryCount(3), 0);
  EXPECT_EQ(GetStageLogEntryCount(4), 0);
  EXPECT_EQ(GetStageLogEntryCount(0), 0);
  std::filesystem::remove(dir_ / "dat" / "stage1_pry");
  EXPECT_EQ(GetStageLogEntryCount(1), 0);

  std::string negative;
  for (int v : {-1, -1, -1, -1, -5, 0, 0}) AppendI32(&negative, v);
  WriteFile(dir_ / "dat" / "stage1_pry", negative);
  // A negative count reads as 0.
  EXPECT_EQ(GetStageLogEntryCount(1), 0);
}

TEST(ReplayHeaderTest, DefaultsAndLayout) {
  ReplayHeader h;
  h.playMode = 1;
  std::uint8_t bytes[ReplayHeader::kBytes];
  h.ToBytes(bytes);
  // The first 64 bytes of a default header are zero.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
  const std::uint8_t expected[] = {0x1D, 0x68, 0x12, 0x00,   // 1206301
                                   0x05, 0xB4, 0x32, 0x01,   // 20100101
                                   0, 2,                     // shotWithSlow, exShotBtn
                                   1, 0};                    // play mode
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes + 64));
  for (int i = 76; i < 92; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The default difficulty is 2 and the default stage is 1.
  EXPECT_EQ(bytes[92], 2);  // difficulty
  EXPECT_EQ(bytes[94], 0);  // character
  EXPECT_EQ(bytes[96], 1);  // stage

  ReplayHeader back;
  // Byte 76 is the first byte of name, which FromBytes reads back.
  bytes[76] = 55;
  back.FromBytes(bytes);
  EXPECT_EQ(back.version, kReplayVersion);
  EXPECT_EQ(back.name[0], 55);
  EXPECT_EQ(back.playMode, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Through the play scene's frames
// ---------------------------------------------------------------------------

namespace {

// Runs whole scene frames through PlayTest and keeps the input the objects of play saw on each
// play frame.
class ScenePlaybackTest : public playtest::PlayTest {
 protected:
  struct Seen {
    std::uint8_t buttons, pressed, x, y;
    bool operator==(const Seen&) const = default;
  };
  // One frame; the input the objects of play saw, when it was a frame of play.
  void Step(int held, std::vector<Seen>* seen) {
    Frame(held, false);
    const Scene_Stage& s = Stage();
    // Only frames in StageState::Play are kept, so paused frames drop out of both the recorded and
    // the played sequence.
    if (s.state == StageState::Play) seen->push_back({s.buttons, s.pressed, s.analogX, s.analogY});
  }
};

TEST_F(ScenePlaybackTest, APauseChangesNothingThatPlaybackSees) {
  using playtest::kPadBomb, playtest::kPadEx, playtest::kPadPause, playtest::kPadShot, playtest::kPadSlow;
  constexpr int kPadLeft = playtest::kPadLeft;
  ASSERT_TRUE(StartStage(kPlayPractice, 1));
  const std::uint32_t seed = g_gameStatus.seed;
  std::vector<Seen> recorded;
  for (int i = 0; i < 40; ++i) Step(i < 10 ? 0 : kPadShot | kPadLeft, &recorded);
  Step(kPadShot | kPadLeft | kPadPause, &recorded);  // paused while shooting
  for (int i = 0; i < 30; ++i) Step(i % 2 ? kPadEx : 0, &recorded);  // the menu sees the pad
  Step(kPadShot | kPadLeft | kPadPause, &recorded);  // back to play, still shooting
  for (int i = 0; i < 300; ++i) Step(i < 290 ? kPadShot : kPadShot | kPadBomb | kPadSlow, &recorded);
  // The frame that ends the pause is a play frame, giving 40 + 1 + 300. The pausing frame and the
  // 30 menu frames are not.
  ASSERT_EQ(recorded.size(), 40u + 1 + 300);
  EXPECT_EQ(recorded[40].pressed, 0) << "shot was held across the pause";
  FinishStage();

  // The practice replay in slot 1 from the log the stage wrote.
  ReplayHeader header;
  header.playMode = kPlayPractice;
  header.difficulty = 0;
  header.stage = 1;
  std::string bytes(ReplayHeader::kBytes, '\0');
  header.ToBytes(reinterpret_cast<std::uint8_t*>(bytes.data()));
  // After the header come two zero fields, the entry count the stage wrote and the recorded seed;
  // the stage1_pry file follows.
  for (std::int64_t v : {0, 0, GetStageLogEntryCount(1), static_cast<std::int32_t>(seed)}) qmtest::AppendI32(&bytes, v);
  qmtest::WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", bytes + qmtest::ReadFile(dir_ / "dat" / "stage1_pry"));

  g_gameStatus.replaySlot = 1;
  ASSERT_TRUE(StartStage(kPlayReplay, 1));
  EXPECT_EQ(g_gameStatus.seed, seed);
  std::vector<Seen> played;
  // The 1000 cap stops the loop if play frames go missing during playback.
  for (int i = 0; played.size() < recorded.size() && i < 1000; ++i) {
    // A pause at another moment, with other keys held in the menu.
    const int held = i == 100 || i == 120 ? kPadPause : i > 100 && i < 120 ? kPadEx | kPadSlow : 0;
    Step(held, &played);
  }
  ASSERT_EQ(played.size(), recorded.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    const Seen& a = played[i];
    const Seen& b = recorded[i];
    ASSERT_EQ(a, b) << "play frame " << i << ": buttons " << int{a.buttons} << "/" << int{b.buttons} << " pressed "
                    << int{a.pressed} << "/" << int{b.pressed} << " stick " << int{a.x} << "," << int{a.y} << "/"
                    << int{b.x} << "," << int{b.y};
  }
}

}  // namespace

namespace {

TEST_F(ScenePlaybackTest, AReplayThatNoLongerLoadsGoesBackToTheListWithoutPlaying) {
  // The list read a good replay; by the time the stage starts the file was cut short.
  ReplayHeader header;
  header.playMode = kPlayPractice;
  header.stage = 1;
  std::string bytes(ReplayHeader::kBytes, '\0');
  header.ToBytes(reinterpret_cast<std::uint8_t*>(bytes.data()));
  // The block claims 10 entries with no log bytes after it, so LoadReplay finds the file short.
  for (std::int64_t v : {0, 0, 10, 5}) qmtest::AppendI32(&bytes, v);
  qmtest::WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", bytes);
  g_gameStatus.replaySlot = 1;
  ASSERT_TRUE(StartStage(kPlayReplay, 1, 0, 0, ScriptRecord(4, 2000, 1)));
  // The first frame returns kSceneReplay, clears playMode to kPlayNone and stops at frame 1, so no
  // stage log is written.
  EXPECT_EQ(Frame(), kSceneReplay);
  EXPECT_EQ(g_gameStatus.playMode, kPlayNone);
  EXPECT_EQ(Stage().frameNumber, 1);
  EXPECT_NE(qmtest::ReadFile(dir_ / "Log.txt").find(txt::ReplayRefused), std::string::npos);
  FinishStage();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dat" / "stage1_pry"));
}

}  // namespace

// ---------------------------------------------------------------------------
// A shared story replay whose start record holds counters at their limits
// ---------------------------------------------------------------------------

namespace {

class LimitPlaybackTest : public playtest::PlayTest {
 protected:
  // A story replay in slot 1 whose stage 1 starts from `start` (the record's
  // 11 fields) and holds the shot for `frames` frames.
  void WriteStoryReplay(const std::vector<std::int32_t>& start, int frames) {
    // A story replay with only stage 1: the counts block gives log.size() for the first stage and
    // 0 for the other two.
    ReplayHeader header;
    header.playMode = kPlayStory;
    header.difficulty = 0;
    header.stage = 1;
    std::string bytes(ReplayHeader::kBytes, '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t*>(bytes.data()));
    std::vector<InputLogEntry> log;
    // Runs are cut at 255, so 400 frames become entries of 255 and 145.
    for (int left = frames; left > 0; left -= 255)
      log.push_back({log_bit::kShot, 127, 127, static_cast<std::uint8_t>(std::min(left, 255))});
    for (int i = 0; i < 8; ++i) AppendI32(&bytes, 0);
    for (std::size_t s = 0; s < 3; ++s) AppendI32(&bytes, s == 0 ? static_cast<std::int64_t>(log.size()) : 0);
    for (std::int32_t v : start) AppendI32(&bytes, v);
    for (int i = 0; i < 4; ++i) AppendI32(&bytes, -1);
    AppendI32(&bytes, static_cast<std::int64_t>(log.size()));
    AppendI32(&bytes, 0);
    AppendI32(&bytes, 0);
    WriteFile(dir_ / "rpy" / "velmor_replay01.rpy", bytes + EntryBytes(log));
  }
  // Fairies that come down into the ship's shot and drop items when killed.
  static std::string Script() {
    std::string script;
    for (int i = 0; i < 8; ++i) {
      script += ScriptRecord(0, 10 + 30 * i, 106, 180, -20, 0);
      script += ScriptRecord(0, 20 + 30 * i, 101, 160 + 10 * (i % 3), -20, i % 3);
    }
    return script;
  }
};

TEST_F(LimitPlaybackTest, CountersAtTheirLimitsPlayBackWithoutWrapping) {
  constexpr std::int32_t kMax = INT32_MAX;
  constexpr std::int32_t kMin = INT32_MIN;
  enum Field { kLow, kHigh, kPower, kLives, kBombs, kGrazes, kPoints, kExtends, kKills, kDrops, kSeed };
  struct Case {
    const char* name;
    std::vector<std::pair<Field, std::int32_t>> values;
  };
  const Case cases[] = {
      {"score at its ceiling", {{kLow, 99999999}, {kHigh, kMax}}},
      {"score low at its limit", {{kLow, kMax}}},
      {"score high at its limit", {{kHigh, kMax}}},
      {"grazes", {{kGrazes, kMax}}},
      {"point items", {{kPoints, kMax}}},
      {"kills", {{kKills, kMax}}},
      {"drop counter", {{kDrops, kMax}}},
      {"everything at the bottom", {{kLow, kMin}, {kHigh, kMin}, {kGrazes, kMin}, {kPoints, kMin}, {kKills, kMin},
                                    {kDrops, kMin}}},
  };
  constexpr int kFrames = 400;
  for (const Case& c : cases) {
    // Start-record fields follow the Field order: power 128, lives 3, bombs 3 and seed 77 are the
    // baseline each case starts from.
    std::vector<std::int32_t> start = {0, 0, 128, 3, 3, 0, 0, 0, 0, 0, 77};
    for (const auto& [field, value] : c.values) start[field] = value;
    WriteStoryReplay(start, kFrames);
    g_gameStatus.replaySlot = 1;
    ASSERT_TRUE(StartStage(kPlayReplay, 1, 0, 0, Script())) << c.name;
    Frames(kFrames);
    const GameStatus& g = g_gameStatus;
    // Kills and dropped items must actually occur, or the counters would never be pushed past
    // their limits.
    ASSERT_GT(g.stageKills, 0) << c.name;
    ASSERT_GT(g.stageItemsCreated, 0) << c.name;
    // Held where play can hold them, and counting on from there.
    EXPECT_GE(g.scoreLow, 0) << c.name;
    EXPECT_LT(g.scoreLow, 100000000) << c.name;
    EXPECT_GE(g.scoreHigh, 0) << c.name;
    EXPECT_GE(g.gameGrazes, 0) << c.name;
    EXPECT_GE(g.gamePointItems, 0) << c.name;
    EXPECT_GT(g.gameKills, 0) << c.name;
    EXPECT_GE(g.dropCounter, 0) << c.name;
    for (const auto& [field, value] : c.values) {
      // Only fields set to INT32_MAX have an exact expectation. Those counters stay at the
      // maximum, while the drop counter starts again from 0.
      if (value != kMax) continue;
      switch (field) {
        case kHigh: EXPECT_EQ(g.scoreHigh, kMax) << c.name; break;
        case kGrazes: EXPECT_EQ(g.gameGrazes, kMax) << c.name; break;
        case kPoints: EXPECT_EQ(g.gamePointItems, kMax) << c.name; break;
        case kKills: EXPECT_EQ(g.gameKills, kMax) << c.name; break;
        case kDrops: EXPECT_LT(g.dropCounter, 1000) << c.name; break;  // starts again from 0
        default: break;
      }
    }
    // In the score-ceiling case, scoreLow stays at 99999999 while scoreHigh is at its maximum.
    if (c.values.size() == 2 && c.values[1].second == kMax) {
      EXPECT_EQ(g.scoreLow, 99999999) << c.name;
    }
    FinishStage();
  }
}

}  // namespace
