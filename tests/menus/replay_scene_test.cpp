// The replay scene on scripted pad input: list mode and playback, save mode
// with its questions, name entry and errors; and a stage recorded, saved
// through the scene and played back to the same result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/restless_input.h"
#include "drawn_rows.h"
#include "frame/fs_faults.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "menu_fixture.h"
#include "menus/replay_file.h"
#include "menus/scene_replay.h"
#include "replay_test_bytes.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace {

using namespace menutest;
using namespace replaytest;
namespace fs = std::filesystem;

constexpr int kOkSound = 910001;
constexpr int kCancelSound = 910002;

class ReplaySceneTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    savedSounds_ = g_soundTable;
    g_soundTable.se[se::kOK] = kOkSound;
    g_soundTable.se[se::kCancel] = kCancelSound;
    KitSetCallRecorder([this](const KitCall& c) { calls_.push_back(c); });
  }
  void TearDown() override {
    KitSetCallRecorder(nullptr);
    g_soundTable = savedSounds_;
    MenuSceneTest::TearDown();
  }

  void WriteSlot(int n, const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "velmor_replay%02d.rpy", n);
    qmtest::WriteFile(dir_ / "rpy" / name, bytes);
  }
  static std::string Story(int stage) {
    HeaderSpec h;
    h.stage = static_cast<std::uint16_t>(stage);
    return ReplayBytes(h, {3, 4, 5});
  }
  static std::string Practice() {
    HeaderSpec h;
    h.mode = 1;
    h.stage = 2;
    return ReplayBytes(h, {4});
  }
  Scene_Replay& Start() {
    scene_ = std::make_unique<Scene_Replay>();
    scene_->Initialize(false);
    calls_.clear();
    return *scene_;
  }
  // Sounds played since the last call.
  std::vector<int> Sounds() {
    std::vector<int> out;
    for (const KitCall& c : calls_)
      if (std::string_view(c.name) == "PlaySoundHandle") out.push_back(c.handle);
    calls_.clear();
    return out;
  }
  std::string Log() const { return fs::exists(dir_ / "Log.txt") ? qmtest::ReadFile(dir_ / "Log.txt") : ""; }
  // Frames until the scene hands over its next id; 0 when it doesn't within `limit`.
  int RunOut(int limit = 200) {
    for (int i = 0; i < limit; ++i)
      if (const int r = Frame(*scene_, 0)) return r;
    return 0;
  }

  std::unique_ptr<Scene_Replay> scene_;
  std::vector<KitCall> calls_;
  SoundTable savedSounds_;
};

// ---------------------------------------------------------------------------
// List mode
// ---------------------------------------------------------------------------

class ReplayListTest : public ReplaySceneTest {
 protected:
  void SetUp() override {
    ReplaySceneTest::SetUp();
    WriteSlot(2, Story(2));
    HeaderSpec bad;
    bad.mode = 2;
    WriteSlot(3, ReplayBytes(bad, {3, 4}));
    WriteSlot(5, Practice());
    g_gameStatus.playMode = kPlayNone;
    g_gameStatus.replaySlot = 0;
  }
};

TEST_F(ReplayListTest, PracticeReplayStartsPlaybackSilentlyAfterTheFade) {
  Scene_Replay& s = Start();
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(s.listCursor.cursor, 1);  // the lowest valid slot
  EXPECT_EQ(s.entries[2].status, kReplayInvalid);
  EXPECT_EQ(s.listCursor.enabled[2], 0);
  Tap(s, kDown);  // skips the invalid and the empty slots
  EXPECT_EQ(s.listCursor.cursor, 4);
  Frame(s, kA);
  EXPECT_EQ(g_gameStatus.playMode, kPlayReplay);
  EXPECT_EQ(g_gameStatus.replaySlot, 5);
  EXPECT_EQ(s.pendingSceneId, kSceneStage);
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(Idle(s, 60), 0);  // the 60 frames after the request
  EXPECT_EQ(Frame(s, 0), kSceneStage);
}

TEST_F(ReplayListTest, StoryReplayOffersTheStagesItReached) {
  Scene_Replay& s = Start();
  Frame(s, kA);
  EXPECT_EQ(s.state, Scene_Replay::kStageChoice);
  EXPECT_EQ(s.stateFrames, 0);
  EXPECT_EQ(Sounds(), std::vector<int>{kOkSound});
  EXPECT_EQ((std::vector<int>(s.stageCursor.enabled, s.stageCursor.enabled + 3)), (std::vector<int>{1, 1, 0}));
  Frame(s, 0);
  EXPECT_EQ(s.stateFrames, 1);
  Tap(s, kDown);
  Tap(s, kDown);  // stage 3 is not offered: wraps to stage 1
  EXPECT_EQ(s.stageCursor.cursor, 0);
  Tap(s, kC);
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(Sounds(), std::vector<int>{kCancelSound});
  Taps(s, {kA, kDown, kA});
  EXPECT_EQ(g_gameStatus.playMode, kPlayReplay);
  EXPECT_EQ(g_gameStatus.stage, 2);
  EXPECT_EQ(g_gameStatus.replaySlot, 2);
  EXPECT_EQ(RunOut(), kSceneStage);
}

// The stage choice opens on stage 1 at every visit: one decide plays the
// replay from its start.
TEST_F(ReplayListTest, StageChoiceOpensOnTheFirstStageEveryTime) {
  Scene_Replay& s = Start();
  Tap(s, kA);
  ASSERT_EQ(s.state, Scene_Replay::kStageChoice);
  EXPECT_EQ(s.stageCursor.cursor, 0);
  Tap(s, kDown);
  ASSERT_EQ(s.stageCursor.cursor, 1);
  Tap(s, kC);
  ASSERT_EQ(s.state, Scene_Replay::kSlotList);
  Tap(s, kA);
  ASSERT_EQ(s.state, Scene_Replay::kStageChoice);
  EXPECT_EQ(s.stageCursor.cursor, 0);
  Tap(s, kA);
  EXPECT_EQ(s.pendingSceneId, kSceneStage);
  EXPECT_EQ(g_gameStatus.stage, 1);
}

TEST_F(ReplayListTest, AClearedGameOffersAllThreeStages) {
  WriteSlot(2, Story(4));
  Scene_Replay& s = Start();
  Frame(s, kA);
  EXPECT_EQ((std::vector<int>(s.stageCursor.enabled, s.stageCursor.enabled + 3)), (std::vector<int>{1, 1, 1}));
}

TEST_F(ReplayListTest, ReturnFromPlaybackSitsOnThePlayedSlotAndOnlyAValidOnePlays) {
  g_gameStatus.replaySlot = 5;
  EXPECT_EQ(Start().listCursor.cursor, 4);

  // A slot that no longer holds a valid replay does nothing.
  g_gameStatus.replaySlot = 3;
  Scene_Replay& s = Start();
  EXPECT_EQ(s.listCursor.cursor, 2);
  Tap(s, kA);
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(s.pendingSceneId, 0);
  EXPECT_EQ(g_gameStatus.playMode, kPlayNone);
  Tap(s, kC);  // cancel goes back to the title without a sound
  EXPECT_EQ(s.pendingSceneId, kSceneTitle);
  EXPECT_TRUE(Sounds().empty());
}

// The stage rows of a story replay: a negative score word shows 0, a high
// part its two digits before the eight of the low part.
TEST_F(ReplayListTest, StageChoiceRowsShowEachStageScore) {
  HeaderSpec h;
  h.stage = 2;
  WriteSlot(2, ReplayBytes(h, {3, 4}, {5, 0xFFFFFFFFu, 0, 0}, {1, 0, 0, 0}));
  const ImageTable savedImages = g_imageTable;
  for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = 600000 + i;
  Scene_Replay& s = Start();
  Frame(s, kA);
  ASSERT_EQ(s.state, Scene_Replay::kStageChoice);
  calls_.clear();
  Frame(s, 0);
  g_imageTable = savedImages;
  std::vector<std::pair<int, int>> row1, row2;  // (x, digit) right of the stage number
  for (const KitCall& c : calls_) {
    const int digit = c.handle - 600000 - img::kDigitFirst;
    if (std::string_view(c.name) != "DrawImage" || digit < 0 || digit > 9 || c.ints[0] < 300) continue;
    if (c.ints[1] == 188) row1.emplace_back(c.ints[0], digit);
    if (c.ints[1] == 228) row2.emplace_back(c.ints[0], digit);
  }
  std::vector<std::pair<int, int>> want1 = {{344, 1}};
  for (int k = 0; k < 8; ++k) want1.emplace_back(360 + 16 * k, k == 7 ? 5 : 0);
  EXPECT_EQ(row1, want1);
  EXPECT_EQ(row2, (std::vector<std::pair<int, int>>{{472, 0}}));
}

TEST_F(ReplaySceneTest, WithoutValidReplaysOnlyTheNoticeShowsAndAnyKeyLeaves) {
  g_gameStatus.playMode = kPlayNone;
  ASSERT_FALSE(fs::exists(dir_ / "rpy"));
  Scene_Replay& s = Start();
  EXPECT_TRUE(fs::is_directory(dir_ / "rpy"));  // made for the saves to come
  EXPECT_EQ(s.state, Scene_Replay::kNoReplays);
  EXPECT_NE(Log().find(txt::ReplayNoneFound), std::string::npos);
  Frame(s, 0);
  std::vector<std::string> texts;
  for (const KitCall& c : calls_)
    if (std::string_view(c.name) == "DrawTextWithFont") texts.push_back(c.text);
  EXPECT_EQ(texts, std::vector<std::string>{txt::ReplayNoData});
  Frame(s, kA);
  EXPECT_EQ(s.pendingSceneId, kSceneTitle);
  EXPECT_EQ(Sounds(), std::vector<int>{kCancelSound});
  EXPECT_EQ(RunOut(), kSceneTitle);
}

// A replay another program holds for a moment (a file server's oplock, a
// backup's lease) is listed as what it is once given back.
TEST_F(ReplayListTest, AReplayHeldForAMomentIsListedOnceItIsGivenBack) {
  qmtest::LeaseHolder lease((dir_ / "rpy" / "velmor_replay02.rpy").string());
  if (const int refused = lease.Refused()) GTEST_SKIP() << "no lease here: " << std::strerror(refused);
  Scene_Replay& s = Start();
  EXPECT_TRUE(lease.GaveBack());
  EXPECT_EQ(s.entries[1].status, kReplayValid);
  EXPECT_EQ(s.entries[1].stage, 2);
  EXPECT_EQ(s.listCursor.cursor, 1);
}

// ---------------------------------------------------------------------------
// Save mode
// ---------------------------------------------------------------------------

class ReplaySaveModeTest : public ReplaySceneTest {
 protected:
  // A story game over in stage 1.
  void StoryGame() {
    fs::create_directories(dir_ / "rpy");
    qmtest::WriteFile(dir_ / "dat" / "stage1_ini", std::string(44, '\x01'));
    qmtest::WriteFile(dir_ / "dat" / "stage1_pry", StageLogBytes(2, 500, 0, 2, 1));
    g_gameStatus.playMode = kPlayStory;
    g_gameStatus.stage = 1;
    g_gameStatus.scoreLow = 500;
  }
  // The first glyph of the name in the replay of ours at `slot`; -1 when none is there.
  static int FirstGlyphOfReplayAt(const fs::path& slot) {
    std::FILE* file = std::fopen(slot.c_str(), "rb");
    if (file == nullptr) return -1;
    ReplayInfo saved;
    const bool replay = ReadReplayHeader(file, &saved);
    std::fclose(file);
    return replay ? saved.name[0] : -1;
  }
};

TEST_F(ReplaySaveModeTest, StoryQuestionListOverwriteNameAndSave) {
  StoryGame();
  WriteSlot(1, Story(2));
  qmtest::WriteFile(dir_ / "dat" / "stage0_ini", "x");
  qmtest::WriteFile(dir_ / "dat" / "stage3_pry", "x");
  Scene_Replay& s = Start();
  ASSERT_EQ(s.state, Scene_Replay::kSaveQuestion);
  EXPECT_EQ(s.yesNoCursor.cursor, 0);

  Tap(s, kA);  // yes
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(s.yesNoCursor.cursor, 1);
  Tap(s, kC);  // nothing saved yet: back to the question
  EXPECT_EQ(s.state, Scene_Replay::kSaveQuestion);
  EXPECT_EQ(Sounds(), (std::vector<int>{kOkSound, kCancelSound}));
  Taps(s, {kLeft, kA});
  ASSERT_EQ(s.state, Scene_Replay::kSlotList);

  Tap(s, kA);  // slot 1 holds a valid replay
  EXPECT_EQ(s.state, Scene_Replay::kOverwriteQuestion);
  EXPECT_EQ(s.yesNoCursor.cursor, 1);
  Tap(s, kA);  // no
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(Sounds(), (std::vector<int>{kOkSound, kOkSound, kCancelSound}));

  Taps(s, {kDown, kA});  // an empty slot goes straight to the name
  EXPECT_EQ(s.state, Scene_Replay::kNameEntry);
  Taps(s, {kA, kB});  // types A, then jumps to "end"
  Sounds();
  Tap(s, kA);
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(s.saved, 1);
  EXPECT_EQ(Sounds(), std::vector<int>{kOkSound});
  EXPECT_EQ(s.entries[1].status, kReplayValid);
  EXPECT_EQ(s.entries[1].name[0], 1);
  EXPECT_TRUE(fs::exists(dir_ / "rpy" / "velmor_replay02.rpy"));

  Tap(s, kC);  // after a save, cancel leaves
  EXPECT_EQ(s.pendingSceneId, kSceneTitle);
  EXPECT_EQ(RunOut(), kSceneTitle);
  s.Finalize();
  for (const char* f : {"stage0_ini", "stage1_ini", "stage1_pry", "stage3_pry"})
    EXPECT_FALSE(fs::exists(dir_ / "dat" / f)) << f;
  EXPECT_NE(Log().find(txt::ReplaySceneLeft), std::string::npos);
}

// A game folder can come with links in it (an archive of someone's folder, a
// shared install). The save's log is never read, so a link or a second name
// at its name is moved aside whole and a fresh log begun. What stands at the
// chosen slot and is no replay of ours is moved aside whole before the replay
// takes its place; a link to a replay of ours is saved through.
TEST_F(ReplaySaveModeTest, ASaveKeepsWhatLinksAtTheLogAndAtASlotThatHoldsNoReplayLeadTo) {
  const fs::path away = dir_ / "away";
  std::string essay;
  while (essay.size() < 83893) essay += "Notes on the lighthouse keepers of the northern coast. ";
  essay.resize(83893);
  HeaderSpec older;
  older.version = 1206300;
  const std::string otherVersion = ReplayBytes(older, {3, 4});
  const std::string damaged = Story(2).substr(0, 100);
  enum class At { kLink, kSecondName, kInPlace };
  const struct {
    const char* name;
    std::string slotBytes;
    At slot;
    bool replayOfOurs;
    At log;
  } cases[] = {
      {"a document behind links", essay, At::kLink, false, At::kLink},
      {"second names of a document", essay, At::kSecondName, false, At::kSecondName},
      {"another version's replay behind a link", otherVersion, At::kLink, false, At::kLink},
      {"a damaged replay in the slot", damaged, At::kInPlace, false, At::kInPlace},
      {"a replay of ours behind a link", Story(2), At::kLink, true, At::kInPlace},
  };
  const std::string logDocument = essay.substr(0, 31893);
  const fs::path slot = dir_ / "rpy" / "velmor_replay01.rpy";
  const fs::path saveLog = dir_ / "dat" / "saveReplayLog.txt";
  auto place = [](const fs::path& name, const fs::path& target, const std::string& bytes, At at) {
    qmtest::WriteFile(at == At::kInPlace ? name : target, bytes);
    if (at == At::kInPlace) return;
    if (at == At::kLink) {
      fs::create_symlink(target, name);
    } else {
      fs::create_hard_link(target, name);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    fs::create_directories(away);
    StoryGame();
    place(slot, away / "essay.odt", c.slotBytes, c.slot);
    place(saveLog, away / "letter.odt", logDocument, c.log);

    Scene_Replay& s = Start();
    Taps(s, {kA, kA});  // save a replay, into slot 1
    if (c.replayOfOurs) {
      ASSERT_EQ(s.state, Scene_Replay::kOverwriteQuestion);
      Taps(s, {kLeft, kA});
    }
    ASSERT_EQ(s.state, Scene_Replay::kNameEntry);
    Taps(s, {kA, kB, kA});  // types A, jumps to "end" and saves
    EXPECT_EQ(s.entries[0].status, kReplayValid);

    // The replay landed whole where the slot's name leads.
    EXPECT_EQ(FirstGlyphOfReplayAt(slot), 1);
    const std::string log = Log();
    if (c.replayOfOurs) {
      EXPECT_TRUE(fs::is_symlink(slot));
      EXPECT_EQ(qmtest::ReadFile(away / "essay.odt"), qmtest::ReadFile(slot));
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "rpy" / "velmor_replay01.rpy.bak")));
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(slot)));
      EXPECT_EQ(fs::hard_link_count(slot), 1u);
      EXPECT_TRUE(qmtest::ReadFile(dir_ / "rpy" / "velmor_replay01.rpy.bak") == c.slotBytes);
      if (c.slot != At::kInPlace) {
        EXPECT_TRUE(qmtest::ReadFile(away / "essay.odt") == c.slotBytes);
      }
      EXPECT_NE(log.find("rpy\\velmor_replay01.rpy is kept whole as rpy\\velmor_replay01.rpy.bak.\n"),
                std::string::npos)
          << log;
    }

    // A fresh log of this save, and the old one's document as it was.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saveLog)));
    EXPECT_EQ(fs::hard_link_count(saveLog), 1u);
    const std::vector<std::string> lines = Lines(qmtest::ReadFile(saveLog));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), txt::ReplaySaveDone);
    const bool logLinked = c.log != At::kInPlace;
    if (logLinked) {
      EXPECT_TRUE(qmtest::ReadFile(away / "letter.odt") == logDocument);
      EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "saveReplayLog.txt.bak") == logDocument);
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(dir_ / "dat" / "saveReplayLog.txt.bak")), logLinked);
    EXPECT_EQ(log.find("dat\\saveReplayLog.txt was a link; it is kept whole as dat\\saveReplayLog.txt.bak.\n") !=
                  std::string::npos,
              logLinked)
        << log;
  }
}

// A replay the game can write but not read (mode 0200, another user's of
// 0222; the tests run as root, so the open is made to fail) is no empty slot:
// the save asks before it goes over it, and keeps it whole beside the new one.
TEST_F(ReplaySaveModeTest, ASlotThatCanNotBeReadIsAskedAboutAndKeptWhole) {
  StoryGame();
  WriteSlot(1, Story(2));
  const fs::path slot = dir_ / "rpy" / "velmor_replay01.rpy";
  const std::string old = qmtest::ReadFile(slot);
  struct stat made{};
  ASSERT_EQ(stat(slot.c_str(), &made), 0);
  qmtest::Faults faults;
  qmtest::RefuseReading({made.st_ino});
  Scene_Replay& s = Start();
  EXPECT_NE(s.entries[0].status, kReplayEmpty);
  Taps(s, {kA, kA});  // save a replay, into slot 1
  ASSERT_EQ(s.state, Scene_Replay::kOverwriteQuestion);
  Tap(s, kA);  // no
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(qmtest::ReadFile(slot), old);
  Taps(s, {kA, kLeft, kA});  // yes
  ASSERT_EQ(s.state, Scene_Replay::kNameEntry);
  Taps(s, {kA, kB, kA});  // types A, jumps to "end" and saves
  faults->open = nullptr;
  EXPECT_EQ(s.entries[0].status, kReplayValid);
  ASSERT_TRUE(fs::exists(dir_ / "rpy" / "velmor_replay01.rpy.bak"));
  EXPECT_EQ(qmtest::ReadFile(dir_ / "rpy" / "velmor_replay01.rpy.bak"), old);
  EXPECT_EQ(FirstGlyphOfReplayAt(slot), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("rpy\\velmor_replay01.rpy is there but can't be read (Permission denied).\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("rpy\\velmor_replay01.rpy is kept whole as rpy\\velmor_replay01.rpy.bak.\n"), std::string::npos)
      << log;
}

// A replay that can't be opened for a cause that passes is no replay of
// another version to ask about and move aside: listed once the cause passed
// within the moment it is tried again; else shown empty, and a save there in
// this visit replaces nothing. A save that finds no descriptor left to look
// at the slot with says so and moves nothing aside.
TEST_F(ReplaySaveModeTest, AReplayThatCanNotBeReadNowIsNeverSetAsideOrSavedOver) {
  const fs::path slot = dir_ / "rpy" / "velmor_replay01.rpy";
  const std::string createFailed =
      std::string(txt::ReplaySaveFile) + "rpy\\velmor_replay01.rpy" + txt::ReplaySaveCreateFailed;
  auto refuse = [&slot](int error, int times) {
    return [&slot, error, times, refused = 0](const std::string& path, int flags) mutable {
      if ((flags & O_ACCMODE) != O_RDONLY || fs::path(path).filename() != slot.filename() || refused == times) return 0;
      ++refused;
      return error;
    };
  };
  auto prepare = [&] {
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    StoryGame();
    WriteSlot(1, Story(2));
  };
  {
    SCOPED_TRACE("refused for a moment");
    prepare();
    qmtest::Faults faults;
    faults->open = refuse(EWOULDBLOCK, 3);
    EXPECT_EQ(Start().entries[0].status, kReplayValid);
  }
  for (const int error : {EWOULDBLOCK, EMFILE}) {
    SCOPED_TRACE(std::string("refused while listed: ") + std::strerror(error));
    prepare();
    const std::string old = qmtest::ReadFile(slot);
    qmtest::Faults faults;
    faults->open = refuse(error, -1);
    Scene_Replay& s = Start();
    EXPECT_EQ(s.entries[0].status, kReplayEmpty);
    faults->open = nullptr;  // given back by now: still not saved over
    Taps(s, {kA, kA});       // save a replay, into slot 1
    ASSERT_EQ(s.state, Scene_Replay::kNameEntry);
    Taps(s, {kA, kB, kA});
    EXPECT_EQ(s.saved, 1);
    EXPECT_EQ(s.entries[0].status, kReplayEmpty);
    EXPECT_EQ(qmtest::ReadFile(slot), old);
    EXPECT_EQ(qmtest::FileNames(dir_ / "rpy"), std::vector<std::string>{"velmor_replay01.rpy"});
    EXPECT_EQ(Lines(qmtest::ReadFile(dir_ / "dat" / "saveReplayLog.txt")).back(), createFailed);
    const std::string log = Log();
    EXPECT_NE(log.find(": rpy\\velmor_replay01.rpy can't be read now: "), std::string::npos) << log;
    EXPECT_NE(log.find("; the slot is shown empty and nothing is saved over it.\n"), std::string::npos) << log;
  }
  {
    SCOPED_TRACE("no descriptor left at the save");
    prepare();
    const std::string old = qmtest::ReadFile(slot);
    Scene_Replay& s = Start();
    ASSERT_EQ(s.entries[0].status, kReplayValid);
    qmtest::Faults faults;
    faults->open = refuse(EMFILE, -1);
    Taps(s, {kA, kA, kLeft, kA});  // save a replay, into slot 1, over the replay there
    ASSERT_EQ(s.state, Scene_Replay::kNameEntry);
    Taps(s, {kA, kB, kA});
    faults->open = nullptr;
    EXPECT_EQ(s.entries[0].name[1], 2);  // the old replay's entry
    EXPECT_EQ(qmtest::ReadFile(slot), old);
    EXPECT_EQ(qmtest::FileNames(dir_ / "rpy"), std::vector<std::string>{"velmor_replay01.rpy"});
    EXPECT_EQ(Lines(qmtest::ReadFile(dir_ / "dat" / "saveReplayLog.txt")).back(), createFailed);
    const std::string log = Log();
    EXPECT_NE(log.find(": rpy\\velmor_replay01.rpy is not saved: no file handles are left (Too many open files).\n"),
              std::string::npos)
        << log;
  }
}

// The save replaces only the file its check read. Another process that swaps
// something in at the slot in between (a link to a document before the save
// starts, another file while it writes) makes it refuse, with a log line and
// the save log's failing step, and what was swapped in is left as it is.
TEST_F(ReplaySaveModeTest, ASaveReplacesOnlyTheFileItsCheckRead) {
  const fs::path slot = dir_ / "rpy" / "velmor_replay01.rpy";
  const fs::path document = dir_ / "away" / "essay.odt";
  const std::string essay = "Notes on the lighthouse keepers of the northern coast.";
  const std::string path = "rpy\\velmor_replay01.rpy";
  struct Case {
    const char* what;
    bool linked;  // a link to the document; else another plain file
    std::string lastLine;
  };
  const Case cases[] = {
      {"a link swapped in before the save starts", true,
       std::string(txt::ReplaySaveFile) + path + txt::ReplaySaveCreateFailed},
      {"another file put there while it writes", false, txt::ReplaySaveWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    fs::create_directories(document.parent_path());
    qmtest::WriteFile(document, essay);
    StoryGame();
    WriteSlot(1, Story(2));
    Scene_Replay& s = Start();
    const ReplayInfo entry = s.entries[0];
    bool swapped = false;
    auto swap = [&] {
      if (swapped) return;
      swapped = true;
      fs::remove(slot);
      if (c.linked) {
        fs::create_symlink(document, slot);
      } else {
        qmtest::WriteFile(slot, essay);
      }
    };
    qmtest::Faults faults;
    if (c.linked) {
      // The save starts by following the links at the slot's name.
      faults->lstat = [&](const std::string& at) {
        if (fs::path(at).filename() == slot.filename()) swap();
        return 0;
      };
    } else {
      faults->open = [&](const std::string& at, int) {
        if (fs::path(at).filename() == "stage1_pry") swap();
        return 0;
      };
    }
    Taps(s, {kA, kA, kLeft, kA});  // save a replay, into slot 1, over the replay there
    ASSERT_EQ(s.state, Scene_Replay::kNameEntry);
    Taps(s, {kA, kB, kA});
    faults->lstat = nullptr;
    faults->open = nullptr;
    EXPECT_TRUE(swapped);
    EXPECT_EQ(s.saved, 1);
    EXPECT_EQ(s.entries[0].stage, entry.stage);
    EXPECT_EQ(s.entries[0].name[1], entry.name[1]);
    EXPECT_EQ(qmtest::ReadFile(document), essay);
    EXPECT_EQ(fs::is_symlink(slot), c.linked);
    EXPECT_EQ(qmtest::ReadFile(slot), essay);
    const std::vector<std::string> lines = Lines(qmtest::ReadFile(dir_ / "dat" / "saveReplayLog.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    const std::string log = Log();
    EXPECT_NE(log.find(" is not saved: what stands there is not what was read there.\n"), std::string::npos) << log;
  }
}

TEST_F(ReplaySaveModeTest, CancelledNameSavesNothing) {
  StoryGame();
  Scene_Replay& s = Start();
  Taps(s, {kA, kA});
  ASSERT_EQ(s.state, Scene_Replay::kNameEntry);
  Tap(s, kC);  // cancel on an empty name
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(s.saved, 0);
  EXPECT_FALSE(fs::exists(dir_ / "rpy" / "velmor_replay01.rpy"));
}

TEST_F(ReplaySaveModeTest, PracticeStartsOnTheListAndCancelAsksWithNoChosen) {
  fs::create_directories(dir_ / "rpy");
  qmtest::WriteFile(dir_ / "dat" / "stage2_pry", StageLogBytes(1, 0, 0, 1, 1));
  g_gameStatus.playMode = kPlayPractice;
  g_gameStatus.stage = 2;
  g_gameStatus.scoreLow = 1234;
  Scene_Replay& s = Start();
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(s.record.mode, kPlayPractice);
  EXPECT_EQ(s.record.scoreLow[0], 1234u);
  EXPECT_EQ(s.record.scoreLow[3], 1234u);
  Tap(s, kC);
  EXPECT_EQ(s.state, Scene_Replay::kSaveQuestion);
  EXPECT_EQ(s.yesNoCursor.cursor, 1);
  Tap(s, kA);  // "no"
  EXPECT_EQ(s.pendingSceneId, kSceneTitle);
  EXPECT_EQ(Sounds(), (std::vector<int>{kCancelSound, kCancelSound}));
}

TEST_F(ReplaySaveModeTest, UnsavablePlayOrMissingLogShowsTheError) {
  StoryGame();
  g_gameStatus.unsavable = 1;
  EXPECT_EQ(Start().state, Scene_Replay::kError);
  g_gameStatus.unsavable = 0;
  fs::remove(dir_ / "dat" / "stage1_pry");
  Scene_Replay& s = Start();
  EXPECT_EQ(s.state, Scene_Replay::kError);
  Frame(s, 0);
  bool shown = false;
  for (const KitCall& c : calls_) shown = shown || c.text == txt::ReplayError;
  EXPECT_TRUE(shown);
  Tap(s, kC);
  EXPECT_EQ(s.pendingSceneId, kSceneTitle);
}

// The question's darkening grows 6 a frame up to 127; back on the list it
// fades away at the same pace.
TEST_F(ReplaySaveModeTest, QuestionOverlayGrowsAndFades) {
  StoryGame();
  Scene_Replay& s = Start();
  auto overlay = [&]() {
    calls_.clear();
    Frame(s, 0);
    // The first blend of the frame after the rows is the overlay's.
    for (const KitCall& c : calls_)
      if (std::string_view(c.name) == "SetBlendMode" && c.ints[0] == 1) return c.ints[1];
    return -1;
  };
  Idle(s, 40);  // past the fade-in
  EXPECT_EQ(overlay(), 127);
  Tap(s, kA);
  EXPECT_EQ(s.state, Scene_Replay::kSlotList);
  EXPECT_EQ(overlay(), 127 - 6 * 2);
  Idle(s, 30);
  EXPECT_EQ(overlay(), 0);
}

// ---------------------------------------------------------------------------
// Every row of the slot list and of the yes/no question
// ---------------------------------------------------------------------------

// The slot row a call draws: every entry draws its mode glyph (or, when
// invalid, its text) on its row's y.
int SlotRowOf(const KitCall& c) {
  const std::string_view name = c.name;
  int y = -1;
  if (name == "DrawImage" && c.ints[0] == 188) y = c.ints[1];
  if (name == "DrawTextWithFont" && c.ints[0] == 180) y = c.ints[1] - 2;
  if (y < 100 || y > 380 || (y - 100) % 20 != 0) return -1;
  return (y - 100) / 20;
}
// The answer a call draws: "yes" at x 200, "no" at x 300, on y 300.
int AnswerOf(const KitCall& c) {
  if (std::string_view(c.name) != "DrawTextWithFont" || c.ints[1] != 300) return -1;
  return c.ints[0] == 200 ? 0 : c.ints[0] == 300 ? 1 : -1;
}

struct ReplayRowsCase {
  const char* name;
  enum { kList, kPracticeSave, kStorySave } setup;
  MenuCursor Scene_Replay::*cursor;
  int state;
  RowWalk walk;
  int (*rowOf)(const KitCall&);
};

void PrintTo(const ReplayRowsCase& c, std::ostream* os) { *os << c.name; }

class ReplayRowsTest : public ReplaySaveModeTest, public ::testing::WithParamInterface<ReplayRowsCase> {};

const ReplayRowsCase kReplayRows[] = {
    // Valid replays in slots 2, 5 and 15; slot 3 is invalid, the rest empty.
    {"ListSkipsAllButValidSlots", ReplayRowsCase::kList, &Scene_Replay::listCursor, Scene_Replay::kSlotList,
     WrapWalk(kDown, kUp, 1, {1, 4, 14}, 15), SlotRowOf},
    // Saving may go into any slot.
    {"SaveListEverySlot", ReplayRowsCase::kPracticeSave, &Scene_Replay::listCursor, Scene_Replay::kSlotList,
     WrapWalk(kDown, kUp, 0, AllRows(15), 15),
     SlotRowOf},
    {"SaveQuestionYesNo", ReplayRowsCase::kStorySave, &Scene_Replay::yesNoCursor, Scene_Replay::kSaveQuestion,
     WrapWalk(kRight, kLeft, 0, AllRows(2), 2), AnswerOf},
};

// The first row, every press one row on (skipping slots that can't be
// played), past either end to the other, and the row drawn selected.
TEST_P(ReplayRowsTest, EveryRowInBothDirectionsWrapsAndIsDrawnSelected) {
  const ReplayRowsCase& c = GetParam();
  struct KeepImages {
    ImageTable saved = g_imageTable;
    ~KeepImages() { g_imageTable = saved; }
  } keep;
  for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = 600000 + i;
  switch (c.setup) {
    case ReplayRowsCase::kList:
      WriteSlot(2, Story(2));
      WriteSlot(3, ReplayBytes(HeaderSpec{.mode = 2}, {3, 4}));
      WriteSlot(5, Practice());
      WriteSlot(15, Practice());
      g_gameStatus.playMode = kPlayNone;
      g_gameStatus.replaySlot = 0;
      break;
    case ReplayRowsCase::kPracticeSave:
      fs::create_directories(dir_ / "rpy");
      qmtest::WriteFile(dir_ / "dat" / "stage2_pry", StageLogBytes(1, 0, 0, 1, 1));
      g_gameStatus.playMode = kPlayPractice;
      g_gameStatus.stage = 2;
      WriteSlot(4, Practice());
      break;
    case ReplayRowsCase::kStorySave:
      StoryGame();
      break;
  }
  Scene_Replay& s = Start();
  ASSERT_EQ(s.state, c.state);
  Idle(s, 30);  // past the fade-in
  CheckRowWalk(c.walk, s.*c.cursor, [&](int mask) {
    Frame(s, mask);
    calls_.clear();
    Frame(s, 0);
    EXPECT_EQ(s.state, c.state);
    return calls_;
  }, [&](const std::vector<KitCall>& calls) { return UndimmedRow(calls, c.rowOf); });
}

INSTANTIATE_TEST_SUITE_P(Menus, ReplayRowsTest, ::testing::ValuesIn(kReplayRows),
                         [](const ::testing::TestParamInfo<ReplayRowsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Record, save, play back
// ---------------------------------------------------------------------------

// Where the stage ended, as recording and playback must agree.
struct StageResult {
  std::int32_t stageScoreLow = 0, stageScoreHigh = 0, scoreLow = 0, scoreHigh = 0;
  std::int32_t lives = 0, bombs = 0, power = 0, grazes = 0, playFrames = 0, ySum = 0;
  std::uint32_t seed = 0;

  std::string Text() const {
    std::ostringstream out;
    out << stageScoreLow << ' ' << stageScoreHigh << ' ' << scoreLow << ' ' << scoreHigh << ' ' << lives << ' '
        << bombs << ' ' << power << ' ' << grazes << ' ' << playFrames << ' ' << ySum << ' ' << seed;
    return out.str();
  }
  static StageResult Of(const Scene_Stage& stage) {
    const GameStatus& g = g_gameStatus;
    return {g.stageScoreLow, g.stageScoreHigh, g.scoreLow, g.scoreHigh, g.lives, g.bombs,
            g.power, g.stageGrazes, stage.scriptFrame, g.stageYSum, g.seed};
  }
};

class ReplayRoundTripTest : public ReplaySceneTest {
 protected:
  void SetUp() override {
    ReplaySceneTest::SetUp();
    // Enemies to shoot and dodge, then the end of the stage.
    std::string script;
    script += ScriptRecord(0, 20, 101, 100, -20, 0);
    script += ScriptRecord(0, 50, 101, 260, -20, 1);
    script += ScriptRecord(0, 80, 103, 180, -30);
    script += ScriptRecord(0, 140, 105, 120);
    script += ScriptRecord(0, 200, 104, 80, -20, 0);
    script += ScriptRecord(0, 260, 101, 200, -20, 2);
    script += ScriptRecord(0, 330, 106, 180, -20, 0);
    script += ScriptRecord(0, 400, 109, 300, -20);
    script += ScriptRecord(0, 470, 102, 150, -20, 0);
    script += ScriptRecord(4, 620, 1);
    qmtest::WriteFile(dir_ / "dat" / "stage1.dat", script);
    qmtest::WriteFile(dir_ / "dat" / "story11.dat", "end\n999\n");
    // No practice record to beat: the stage's end goes straight to its menu.
    g_scoreData.practice[0][2][0].scoreHigh = 99;
    KitSetCallRecorder(nullptr);
  }
  void TearDown() override {
    stage_.reset();
    CurrentStage = nullptr;
    ReplaySceneTest::TearDown();
  }

  static int Input(int frame) { return qmtest::RestlessInput(frame); }

  int StageFrame(int mask) {
    KitInjectPadState(mask);
    return stage_->Step();
  }
  void StartStage() {
    stage_ = std::make_unique<Scene_Stage>();
    CurrentStage = stage_.get();
    ASSERT_TRUE(stage_->Initialize(false));
  }
  StageResult EndStage() {
    const StageResult result = StageResult::Of(*stage_);
    stage_->Finalize();
    stage_.reset();
    CurrentStage = nullptr;
    return result;
  }

  // A practice game of stage 1 as the title starts it, played to its end and
  // saved into slot 1 through the stage's end menu and the replay scene.
  StageResult RecordAndSave() {
    g_gameStatus.playMode = kPlayPractice;
    g_gameStatus.difficulty = 2;
    g_gameStatus.character = 0;
    g_gameStatus.Reset(true);
    g_gameStatus.stage = 1;
    g_gameStatus.bombs = 3;
    StartStage();
    int frame = 0;
    while (stage_->state != StageState::PracticeClear && stage_->state != StageState::PracticeOver) {
      if (frame > 5000) {
        ADD_FAILURE() << "the stage never ended";
        return {};
      }
      if (frame == 300) {  // a pause in the middle of play
        StageFrame(kEsc);
        for (int i = 0; i < 12; ++i) StageFrame(0);
        StageFrame(kEsc);
      }
      StageFrame(Input(frame++));
    }
    StageFrame(0);
    StageFrame(kDown);
    StageFrame(0);
    int next = StageFrame(kA);
    for (int i = 0; next == 0 && i < 10; ++i) next = StageFrame(0);
    EXPECT_EQ(next, kSceneReplay);
    EXPECT_EQ(g_gameStatus.playMode, kPlayPractice);
    const StageResult recorded = EndStage();

    Scene_Replay& s = Start();
    EXPECT_EQ(s.state, Scene_Replay::kSlotList);
    Taps(s, {kA, kA, kB, kA});  // slot 1, the name "A", end
    EXPECT_EQ(s.saved, 1);
    EXPECT_EQ(s.entries[0].status, kReplayValid);
    Tap(s, kC);
    EXPECT_EQ(RunOut(), kSceneTitle);
    s.Finalize();
    return recorded;
  }

  // Chooses slot 1 in the replay list, as from the title, and plays it back.
  StageResult PlayBack() {
    g_gameStatus.playMode = kPlayNone;
    g_gameStatus.replaySlot = 0;
    Scene_Replay& s = Start();
    EXPECT_EQ(s.entries[0].status, kReplayValid);
    Tap(s, kA);
    EXPECT_EQ(RunOut(), kSceneStage);
    s.Finalize();
    scene_.reset();

    StartStage();
    int next = 0;
    // The pad plays no part in a playback.
    for (int frame = 0; next == 0 && frame < 6000; ++frame) next = StageFrame(frame % 40 < 20 ? kA | kLeft : 0);
    EXPECT_EQ(next, kSceneReplay);
    return EndStage();
  }

  std::unique_ptr<Scene_Stage> stage_;
};

TEST_F(ReplayRoundTripTest, PlaybackReachesTheRecordedResult) {
  const StageResult recorded = RecordAndSave();
  EXPECT_GT(recorded.playFrames, 600);
  EXPECT_GT(recorded.stageScoreLow, 0);
  const StageResult played = PlayBack();
  EXPECT_EQ(played.Text(), recorded.Text());
}

// The same across builds: one test program records into a folder, another
// (the sanitizer build of the same commit) plays it back. test.sh names the
// folder; without it these do nothing.
TEST_F(ReplayRoundTripTest, CrossBuildRecord) {
  const char* folder = std::getenv("QM_REPLAY_RECORD_TO");
  if (!folder) GTEST_SKIP() << "QM_REPLAY_RECORD_TO not set";
  const StageResult recorded = RecordAndSave();
  fs::create_directories(folder);
  fs::copy_file(dir_ / "rpy" / "velmor_replay01.rpy", fs::path(folder) / "velmor_replay01.rpy",
                fs::copy_options::overwrite_existing);
  qmtest::WriteFile(fs::path(folder) / "result.txt", recorded.Text());
}

TEST_F(ReplayRoundTripTest, CrossBuildPlayback) {
  const char* folder = std::getenv("QM_REPLAY_PLAY_FROM");
  if (!folder) GTEST_SKIP() << "QM_REPLAY_PLAY_FROM not set";
  ASSERT_TRUE(fs::exists(fs::path(folder) / "result.txt"));
  fs::create_directories(dir_ / "rpy");
  fs::copy_file(fs::path(folder) / "velmor_replay01.rpy", dir_ / "rpy" / "velmor_replay01.rpy");
  EXPECT_EQ(PlayBack().Text(), qmtest::ReadFile(fs::path(folder) / "result.txt"));
}

}  // namespace
