// Start-up runs in a forked child, in the test's temporary folder, with the
// kit's null renderer and message boxes that answer by themselves; the child
// reports what happened in a file the test then reads.
#include "frame/startup.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/folder_watch.h"
#include "common/read_only_mount.h"
#include "common/test_env.h"
#include "fs_faults.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "tools/dxapack/dxapack.h"

namespace {

namespace fs = std::filesystem;

// CP932 texts of the boxes.
const std::string kErrorCaption = "\x83\x47\x83\x89\x81\x5b";  // エラー
const std::string kOptionsCaption = "\x8b\x4e\x93\xae\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93";  // 起動オプション
// スコアデータの読み込みに失敗しました。
const std::string kScoreFailed = "\x83\x58\x83\x52\x83\x41\x83\x66\x81\x5b\x83\x5e\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// ゲームの初期化に失敗しました。
const std::string kStartFailed = "\x83\x51\x81\x5b\x83\x80\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// 画像の読み込みに失敗しました。
const std::string kImagesFailed = "\x89\xe6\x91\x9c\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// 効果音の読み込みに失敗しました。
const std::string kSoundsFailed = qmtest::Cp932("効果音の読み込みに失敗しました。");
const std::string kQuestion = qmtest::Cp932("フルスクリーンで起動しますか？");
const std::string kNotice = qmtest::Cp932("設定はオプションから変更できます。");
// 存在するデータのバージョンが違います。\nデータを初期化します。
const std::string kVersionMismatch = "\x91\xb6\x8d\xdd\x82\xb7\x82\xe9\x83\x66\x81\x5b\x83\x5e\x82\xcc\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7\x81\x42\n\x83\x66\x81\x5b\x83\x5e\x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xb5\x82\xdc\x82\xb7\x81\x42";

struct Box {
  std::string text, caption;
  unsigned int flags;
};

struct Outcome {
  int exitCode = 999;
  std::vector<Box> boxes;
  bool tablesUntouched = false;
  int presents = -1;
  int offscreen = -1;
};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out.empty() ? "-" : out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  if (hex == "-") return out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

bool TablesUntouched() {
  for (int h : g_imageTable.handles)
    if (h != -1) return false;
  for (int h : g_fontTable.handles)
    if (h != -1) return false;
  for (const ModelSlot& m : g_modelTable.slots)
    if (m.handle != -1) return false;
  for (const BgmSlot& b : g_soundTable.bgm)
    if (b.handle != 0) return false;
  for (int h : g_soundTable.se)
    if (h != 0) return false;
  return true;
}

// The id of a process that has ended, as a run killed earlier leaves it.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  return pid > 0 && waitpid(pid, nullptr, 0) == pid ? pid : -1;
}

// Formed as the game forms its temporary files: ".<pid>-<sequence>.tmp" after the name.
std::string TempTag(pid_t pid, int sequence) {
  return std::string(".").append(std::to_string(pid)).append("-").append(std::to_string(sequence)).append(".tmp");
}

// The window reads as closed, so the scene loop ends at once with 0.
class ClosedWindow : public FramePlatform {
 public:
  int PumpMessages() override { return 1; }
};

class StartupTest : public qmtest::TempDirTest {
 protected:
  Outcome RunStartup(std::function<void()> childSetup = {}) {
    const fs::path report = dir_ / "startup_report.txt";
    return Collect(ForkStartup(report, std::move(childSetup)), report);
  }

  // Start-up while another copy holds the folder's instance lock.
  Outcome RunStartupBesideAnotherCopy() {
    const int fd = HoldFolder(KitInstanceLockPath());
    const Outcome o = RunStartup();
    close(fd);
    return o;
  }

  // Holds `folder` as a running copy holds its game folder.
  static int HoldFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }

  // Start-up in a child that writes its outcome to `report` and leaves with
  // _exit; a child stuck on something dies of its alarm.
  pid_t ForkStartup(const fs::path& report, std::function<void()> childSetup = {}) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(300);
      KitSetNullRenderer(true);
      std::string boxes;
      KitSetMessageBoxResponder([&boxes, this](const std::string& text, const std::string& caption,
                                               unsigned int flags) {
        boxes += Hex(text) + " " + Hex(caption) + " " + std::to_string(flags) + "\n";
        if (text == quitAtBox_) return 0;
        return (flags & 0x0Fu) == MB_YESNO ? IDNO : IDOK;
      });
      if (childSetup) childSetup();
      const int rc = WinMain(nullptr, nullptr, nullptr, 1);
      std::ofstream out(report);
      out << rc << " " << (TablesUntouched() ? 1 : 0) << " " << KitPresentCount() << " "
          << OffscreenTarget << "\n"
          << boxes;
      out.close();
      _exit(0);
    }
    return pid;
  }

  Outcome Collect(pid_t pid, const fs::path& report) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start-up crashed, status " << status;
    Outcome o;
    std::istringstream in(qmtest::ReadFile(report));
    int untouched = 0;
    in >> o.exitCode >> untouched >> o.presents >> o.offscreen;
    o.tablesUntouched = untouched != 0;
    std::string text, caption;
    unsigned int flags;
    while (in >> text >> caption >> flags) o.boxes.push_back({Unhex(text), Unhex(caption), flags});
    return o;
  }

  static std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return v;
  }

  static std::string U32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
  }

  // A valid configuration: windowed, nothing to ask and nothing to rewrite.
  void WriteQuietConfig() {
    qmtest::WriteFile(dir_ / "config.ini",
                      "[config]\nSE=12\nBGM=12\nscreenType=2\nwindowSize=2\nskipFrame=false\n"
                      "shotWithSlow=false\nexShotBtn=0\nbutton1=A\nbutton2=B\nbutton3=C\nbutton4=X\n"
                      "button5=E\n");
  }

  // The player's three files as start-up finds them: whole, of this version.
  struct PlayersFiles {
    std::string scores, results, config;
  };
  PlayersFiles WritePlayersFiles() {
    fs::create_directories(dir_ / "dat");
    WriteQuietConfig();
    PlayersFiles f{U32(8652) + U32(1206301) + std::string(8644, '\x07'), U32(170) + std::string(1360, '\x05'),
                   qmtest::ReadFile(dir_ / "config.ini")};
    qmtest::WriteFile(dir_ / "dat" / "score.dat", f.scores);
    qmtest::WriteFile(dir_ / "dat" / "spellresult.dat", f.results);
    return f;
  }

  // The box whose text is this is ended by the session's quit.
  std::string quitAtBox_;

  void ExpectDefaultScoreFile() {
    const std::string score = qmtest::ReadFile(dir_ / "dat" / "score.dat");
    ASSERT_EQ(score.size(), 8652u);
    EXPECT_EQ(U32At(score, 0), 8652u);
    EXPECT_EQ(U32At(score, 4), 1206301u);
    EXPECT_EQ(U32At(score, 8 + 36), 1000000u);  // place 1 of the first table
  }
};

// A tiny 24-bit BMP: the kit's loader tells formats by content.
std::string TinyBmp() {
  std::string b = "BM";
  auto u32 = [&b](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&b](std::uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  u32(14 + 40 + 16);
  u32(0);
  u32(14 + 40);
  u32(40);
  u32(2);
  u32(2);
  u16(1);
  u16(24);
  u32(0);
  u32(16);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b += std::string(16, '\x7f');
  return b;
}

TEST_F(StartupTest, ScoreFileThatCanBeNeitherReadNorWrittenEndsWithZero) {
  // No "dat" folder: the default record cannot be saved.
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, 0);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kScoreFailed);
  EXPECT_EQ(o.boxes[0].caption, kErrorCaption);
  EXPECT_EQ(o.boxes[0].flags, 0x30u);
  EXPECT_FALSE(fs::exists(dir_ / "config.ini"));  // nothing after the score step ran
}

TEST_F(StartupTest, MissingScoreFileIsReplacedSilentlyAndMissingCautionEndsBeforeAnyTable) {
  fs::create_directories(dir_ / "dat");
  qmtest::WriteFile(dir_ / "dat" / "stage3_ini", "old");
  qmtest::WriteFile(dir_ / "dat" / "stage9_pry", "old");
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, -1);
  // The configuration's question and rewrite notice, then the missing picture.
  ASSERT_EQ(o.boxes.size(), 3u);
  EXPECT_EQ(o.boxes[0].caption, kOptionsCaption);
  EXPECT_EQ(o.boxes[0].flags, 0x24u);
  EXPECT_EQ(o.boxes[1].caption, kOptionsCaption);
  EXPECT_EQ(o.boxes[1].flags, 0u);
  EXPECT_EQ(o.boxes[2].text, kImagesFailed);
  EXPECT_EQ(o.boxes[2].caption, kErrorCaption);
  EXPECT_EQ(o.boxes[2].flags, 0x30u);
  EXPECT_TRUE(o.tablesUntouched);
  EXPECT_EQ(o.presents, 0);
  ExpectDefaultScoreFile();
  EXPECT_TRUE(fs::exists(dir_ / "config.ini"));
  EXPECT_EQ(fs::file_size(dir_ / "dat" / "spellresult.dat"), 1364u);
  EXPECT_FALSE(fs::exists(dir_ / "dat" / "stage3_ini"));
  EXPECT_FALSE(fs::exists(dir_ / "dat" / "stage9_pry"));
}

TEST_F(StartupTest, ScoreFileOfAnotherSizeOrVersionIsReportedAndReplaced) {
  struct Case {
    const char* name;
    std::string file;
  };
  std::string otherVersion = U32(8652) + U32(1206300) + std::string(8644, '\0');
  std::string otherSizeField = U32(8651) + U32(1206301) + std::string(8644, '\0');
  std::string shortFile = U32(100) + U32(1206301) + std::string(92, '\0');
  const Case cases[] = {{"version", otherVersion}, {"size field", otherSizeField}, {"short file", shortFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::WriteFile(dir_ / "dat" / "score.dat", c.file);
    WriteQuietConfig();
    const Outcome o = RunStartup();
    EXPECT_EQ(o.exitCode, -1);
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[0].text, kVersionMismatch);
    EXPECT_EQ(o.boxes[0].caption, kErrorCaption);
    EXPECT_EQ(o.boxes[1].text, kImagesFailed);  // start-up went on to the caution picture
    ExpectDefaultScoreFile();
  }
}

// A quit at one of start-up's boxes ends the run there with 0: nothing after
// that box is written, and the score file of another version is kept as it is.
TEST_F(StartupTest, AQuitAtABoxEndsTheRunThere) {
  const std::string otherVersion = U32(8652) + U32(1206300) + std::string(8644, '\x01');
  struct Case {
    const char* name;
    std::string box;
    bool otherScoreVersion;
    bool configAfter;
  };
  const Case cases[] = {
      {"score version", kVersionMismatch, true, false},
      {"question", kQuestion, false, false},
      {"notice", kNotice, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "dat");
    fs::remove(dir_ / "config.ini");
    fs::create_directories(dir_ / "dat");
    if (c.otherScoreVersion) qmtest::WriteFile(dir_ / "dat" / "score.dat", otherVersion);
    quitAtBox_ = c.box;
    const Outcome o = RunStartup();
    EXPECT_EQ(o.exitCode, 0);
    ASSERT_FALSE(o.boxes.empty());
    EXPECT_EQ(o.boxes.back().text, c.box) << "no box after the one quit at";
    EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{"score.dat"});
    if (c.otherScoreVersion) {
      EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / "score.dat"), otherVersion);
    } else {
      ExpectDefaultScoreFile();
    }
    EXPECT_EQ(fs::exists(dir_ / "config.ini"), c.configAfter);
    EXPECT_FALSE(fs::exists(dir_ / "Log.txt"));
  }
}

TEST_F(StartupTest, CautionPictureFadesInOver52Frames) {
  WriteQuietConfig();
  qmtest::WriteFile(dir_ / "dat" / "caution.png", TinyBmp());
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);  // the image sheets are missing
  EXPECT_EQ(o.presents, 52);
}

TEST_F(StartupTest, SecondRunningCopyIsRefused) {
  WriteQuietConfig();
  qmtest::WriteFile(dir_ / "dat" / "caution.png", TinyBmp());
  const Outcome o = RunStartupBesideAnotherCopy();
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kStartFailed);
  EXPECT_EQ(o.boxes[0].caption, kErrorCaption);
  EXPECT_EQ(o.boxes[0].flags, 0x30u);
  EXPECT_EQ(o.presents, 0);
}

// Another copy holds the folder, perhaps from another process namespace,
// where its process id names nothing here: what its saves may be writing
// stays, and the start is refused as before.
TEST_F(StartupTest, AStartRefusedAsASecondCopyRemovesNothing) {
  WriteQuietConfig();
  fs::create_directories(dir_ / "dat");
  RunStartup();  // the running copy's files
  qmtest::WriteFile(dir_ / "dat" / "caution.png", TinyBmp());
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path away = dir_ / "away";
  fs::create_directories(away);
  fs::rename(dir_ / "dat" / "score.dat", away / "scores.bin");
  fs::create_symlink(away / "scores.bin", dir_ / "dat" / "score.dat");
  fs::create_symlink(away / "stage1.bin", dir_ / "dat" / "stage1_pry");
  const fs::path note = dir_ / "dat" / ("score.dat" + TempTag(ended, 1));
  const std::vector<fs::path> leftovers = {
      away / ("scores.bin" + TempTag(ended, 1)), dir_ / ("config.ini" + TempTag(ended, 2)),
      dir_ / "rpy" / ("velmor_replay02.rpy" + TempTag(ended, 3)), away / ("scores.bin" + TempTag(1, 4)),
      away / ("stage1.bin" + TempTag(ended, 5))};
  for (const fs::path& path : leftovers) qmtest::WriteFile(path, "x");
  fs::create_symlink(leftovers[0], note);
  const Outcome o = RunStartupBesideAnotherCopy();
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kStartFailed);
  for (const fs::path& path : leftovers) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(note));
}

// A copy that started without the folder (it was held then) may still be
// saving when a later start holds it: a save under way is never taken, under
// whatever process id it runs, plain or through a link with its note.
TEST_F(StartupTest, ASaveUnderWayInAnotherCopyIsNeverTaken) {
  WriteQuietConfig();
  fs::create_directories(dir_ / "dat");
  RunStartup();
  const std::string valid = qmtest::ReadFile(dir_ / "dat" / "score.dat");
  const fs::path away = dir_ / "away";
  fs::create_directories(away);
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "plain");
    if (linked) {
      fs::rename(dir_ / "dat" / "score.dat", away / "scores.bin");
      fs::create_symlink(away / "scores.bin", dir_ / "dat" / "score.dat");
    }
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t saver = fork();
    if (saver == 0) {
      alarm(60);
      close(ready[0]);
      close(go[1]);
      HostFileSave save("dat/score.dat");
      const bool wrote = save.Stream() != nullptr && std::fputs("new", save.Stream()) >= 0;
      char c = 0;
      (void)!write(ready[1], &c, 1);
      (void)!read(go[0], &c, 1);
      _exit(wrote && save.Commit() ? 0 : 1);
    }
    close(ready[1]);
    close(go[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    std::vector<std::string> under;  // what the save has made so far
    for (const fs::path& folder : {dir_ / "dat", away}) {
      for (const std::string& name : qmtest::FileNames(folder))
        if (name.ends_with(".tmp")) under.push_back((folder / name).string());
    }
    EXPECT_EQ(under.size(), linked ? 2u : 1u);
    RunStartup();
    for (const std::string& path : under) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    ASSERT_EQ(write(go[1], &c, 1), 1);
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed: " << status;
    EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "score.dat") == "new");
    qmtest::WriteFile(linked ? away / "scores.bin" : dir_ / "dat" / "score.dat", valid);
  }
}

// A start holds the folder before its first save: a copy started while the
// first waits at its question (its score file saved, its configuration not
// yet) is refused and removes nothing.
TEST_F(StartupTest, AStartHoldsTheFolderFromBeforeItsFirstSave) {
  fs::create_directories(dir_ / "dat");
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const fs::path report = dir_ / "first_report.txt";
  const pid_t first = ForkStartup(report, [&ready, &go] {
    close(ready[0]);
    close(go[1]);
    KitSetMessageBoxResponder([&ready, &go](const std::string&, const std::string&, unsigned int flags) {
      if (ready[1] >= 0) {
        char c = 0;
        (void)!write(ready[1], &c, 1);
        close(ready[1]);
        ready[1] = -1;
        (void)!read(go[0], &c, 1);
      }
      return (flags & 0x0Fu) == MB_YESNO ? IDNO : IDOK;
    });
  });
  close(ready[1]);
  close(go[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_TRUE(fs::exists(dir_ / "dat" / "score.dat"));
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path inProgress = dir_ / ("config.ini" + TempTag(ended, 0));
  qmtest::WriteFile(inProgress, "x");
  const Outcome second = RunStartup();
  ASSERT_EQ(write(go[1], &c, 1), 1);
  close(go[1]);
  const Outcome o = Collect(first, report);
  EXPECT_EQ(second.exitCode, -1);
  ASSERT_FALSE(second.boxes.empty());
  EXPECT_EQ(second.boxes.back().text, kStartFailed);
  EXPECT_TRUE(fs::exists(inProgress));
  EXPECT_EQ(o.exitCode, -1);  // on to the missing caution picture
}

// Start-up left through the exit handlers as the program leaves. A handler of
// ours, registered before the kit's and so run after them, tells whether the
// audio device was still open just before the statics its callback reads are
// destroyed, then removes the folder (this process never reaches TearDown).
void StartUpAndExitThroughTheHandlers() {
  KitSetNullRenderer(true);
  KitSetMessageBoxResponder([](const std::string&, const std::string&, unsigned int) { return IDOK; });
  std::atexit([] {
    std::fputs(KitAudioDeviceOpen() ? "audio open at exit\n" : "audio closed at exit\n", stderr);
    const fs::path folder = fs::current_path();
    if (chdir("/") == 0) fs::remove_all(folder);
  });
  std::exit(WinMain(nullptr, nullptr, nullptr, 1));
}

TEST_F(StartupTest, FatalExitClosesTheAudioDeviceBeforeTheExitHandlersFreeWhatItReads) {
  fs::create_directories(dir_ / "dat");
  WriteQuietConfig();  // no caution picture: a fatal exit after the kit has started
  // A fresh run of this binary for this test alone (it prepares its own
  // folder as above): a forked copy of this process would also run the exit
  // handlers of whatever earlier tests started.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartUpAndExitThroughTheHandlers(), testing::ExitedWithCode(255), "audio closed at exit");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(StartupTest, ScoreFileThatIsNotAPlainFileIsNeitherReadNorReplaced) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      // A device reads as endless zeros: taken as a file, it would show the version box.
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"links that go round", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "dat");
    fs::remove(dir_ / "Log.txt");
    fs::create_directories(dir_ / "dat");
    WriteQuietConfig();
    c.make(dir_ / "dat" / "score.dat");
    const Outcome o = RunStartup();
    EXPECT_EQ(o.exitCode, 0);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kScoreFailed);
    EXPECT_EQ(o.boxes[0].caption, kErrorCaption);
    EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{"score.dat"});
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir_ / "dat" / "score.dat")));
    // What stands there stays what it is: the save says so once, and gives up.
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    const std::string::size_type said = log.find(" is not saved: ");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find(" is not saved: ", said + 1), std::string::npos) << log;
  }
}

TEST_F(StartupTest, NamedPipeForTheCautionPictureIsRefusedWithoutWaiting) {
  WriteQuietConfig();
  fs::create_directories(dir_ / "dat");
  ASSERT_EQ(mkfifo((dir_ / "dat" / "caution.png").c_str(), 0644), 0);
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);
}

// A link left at the name an older lock file had leads nowhere the game
// writes: the folder itself is locked, so nothing is made where the link
// points, leftovers are cleaned and a second copy is still refused.
TEST_F(StartupTest, ALinkLeftAtTheOldLockNameIsNeverFollowed) {
  fs::create_directories(dir_ / "dat");
  fs::create_directories(dir_ / "away");
  WriteQuietConfig();
  const fs::path pointed = dir_ / "away" / "made-by-the-game";
  fs::create_symlink(pointed, dir_ / ".quellmoor.lock");
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path leftover = dir_ / "dat" / ("score.dat" + TempTag(ended, 0));
  qmtest::WriteFile(leftover, "x");
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);  // past the kit's start, to the missing caution picture
  EXPECT_FALSE(fs::exists(fs::symlink_status(pointed)));
  EXPECT_FALSE(fs::exists(leftover));
  const Outcome second = RunStartupBesideAnotherCopy();
  ASSERT_EQ(second.boxes.size(), 1u);
  EXPECT_EQ(second.boxes[0].text, kStartFailed);
  EXPECT_FALSE(fs::exists(fs::symlink_status(pointed)));
  EXPECT_TRUE(fs::is_symlink(dir_ / ".quellmoor.lock"));
}

// As a file system that locks no folder (in this process).
void RefuseFolderLocks() {
  qmtest::Hooks().flock = [](int fd, int) {
    struct stat info{};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? ENOLCK : 0;
  };
}

// A folder whose lock the system refuses says nothing about other copies:
// the start goes on, says so once, and removes nothing a save may be writing.
TEST_F(StartupTest, AFolderThatCanNotBeLockedIsNoSecondCopyAndKeepsLeftovers) {
  fs::create_directories(dir_ / "dat");
  WriteQuietConfig();
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path leftover = dir_ / "dat" / ("score.dat" + TempTag(ended, 0));
  qmtest::WriteFile(leftover, "x");
  const Outcome o = RunStartup(RefuseFolderLocks);
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);
  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  const std::string::size_type said = log.find("not checking for another copy");
  ASSERT_NE(said, std::string::npos);
  EXPECT_EQ(log.find("not checking for another copy", said + 1), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(leftover));
}

// Copies started together in a fresh folder each find no score file and
// save one, each over what another saved a moment before.
TEST_F(StartupTest, CopiesStartedTogetherWithoutAScoreFileNeverFailOnTheScoreFile) {
  struct Case {
    int copies;
    int trials;
  };
  for (const Case c : {Case{2, 10}, Case{8, 5}}) {
    for (int trial = 0; trial < c.trials; ++trial) {
      SCOPED_TRACE(std::to_string(c.copies) + " copies, trial " + std::to_string(trial));
      fs::remove_all(dir_ / "dat");
      fs::create_directories(dir_ / "dat");
      WriteQuietConfig();
      qmtest::WriteFile(dir_ / "dat" / "caution.png", TinyBmp());
      // All wait on one pipe and are let go together.
      int gate[2];
      ASSERT_EQ(pipe(gate), 0);
      const auto waitAtGate = [&gate] {
        close(gate[1]);
        char c;
        (void)read(gate[0], &c, 1);
      };
      std::vector<fs::path> reports;
      std::vector<pid_t> pids;
      for (int copy = 0; copy < c.copies; ++copy) {
        reports.push_back(dir_ / ("report" + std::to_string(copy) + ".txt"));
        pids.push_back(ForkStartup(reports.back(), waitAtGate));
      }
      close(gate[0]);
      close(gate[1]);
      for (int copy = 0; copy < c.copies; ++copy) {
        const Outcome o = Collect(pids[static_cast<std::size_t>(copy)], reports[static_cast<std::size_t>(copy)]);
        fs::remove(reports[static_cast<std::size_t>(copy)]);
        EXPECT_EQ(o.exitCode, -1);
        ASSERT_EQ(o.boxes.size(), 1u);
        // Refused as a second copy, or on to the missing image sheets.
        EXPECT_TRUE(o.boxes[0].text == kStartFailed || o.boxes[0].text == kImagesFailed) << Hex(o.boxes[0].text);
      }
      ExpectDefaultScoreFile();
      EXPECT_EQ(qmtest::FileNames(dir_ / "dat"),
                (std::vector<std::string>{"caution.png", "score.dat", "spellresult.dat"}));
    }
  }
}

TEST_F(StartupTest, AFileSizeLimitFailsTheScoreSaveInsteadOfEndingTheProgram) {
  WriteQuietConfig();
  fs::create_directories(dir_ / "dat");
  // As a shell's "ulimit -f" leaves it: the limit, and the signal that ends a
  // process writing past it.
  const Outcome o = RunStartup([] {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(o.exitCode, 0);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kScoreFailed);
  EXPECT_FALSE(fs::exists(dir_ / "dat" / "score.dat"));
  EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{});
}

// A start that holds the game folder knows no other copy is saving there:
// every leftover of the game's own files goes, whatever process id its name
// carries (one still running here, process 1, one of another namespace).
// Names of anything else, however temporary they look, stay.
TEST_F(StartupTest, AStartHoldingTheFolderRemovesEveryLeftoverOfTheGamesFilesAndNothingElse) {
  WriteQuietConfig();
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const std::vector<std::string> removed = {
      "dat/score.dat",       "config.ini",        "dat/spellresult.dat", "dat/saveReplayLog.txt",
      "rpy/velmor_replay01.rpy", "rpy/velmor_replay15.rpy", "dat/stage0_ini", "dat/stage9_pry"};
  // A damaged file's backup is the player's: moved aside, never saved.
  const std::vector<std::string> kept = {"dat/notes.txt", "dat/xscore.dat", "dat/score",  "score.dat", "dat/score.dat.bak",
                                         "rpy/score.dat", "rpy/velmor_replay16.rpy", "dat/caution.png", "dat/config.ini"};
  std::vector<fs::path> gone, stay = {dir_ / "dat" / "notes.tmp", dir_ / "dat" / ("score.dat" + TempTag(ended, 0) + ".bak")};
  int sequence = 0;
  for (const pid_t id : {ended, pid_t{1}, getpid(), pid_t{2147483647}}) {
    for (const std::string& name : removed) gone.push_back(dir_ / (name + TempTag(id, sequence++)));
    for (const std::string& name : kept) stay.push_back(dir_ / (name + TempTag(id, sequence++)));
  }
  for (const std::vector<fs::path>* paths : {&gone, &stay}) {
    for (const fs::path& path : *paths) qmtest::WriteFile(path, "x");
  }
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, -1);
  for (const fs::path& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : stay) EXPECT_TRUE(fs::exists(path)) << path;
}

// At start-up no save of this run has begun: what a run with this same
// process id left (as every run in a container has the same) is stale, and a
// temporary name that something else still takes is passed over. Either way
// every save of start-up lands.
TEST_F(StartupTest, LeftoversUnderTheRunsOwnProcessIdNeverStopItsSaves) {
  for (const bool folders : {false, true}) {
    SCOPED_TRACE(folders ? "names taken by folders" : "leftover files");
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    const Outcome o = RunStartup([folders] {
      // The next number the saves of this run take, after one save begun.
      int next = 0;
      {
        const HostFileSave probe("probe");
        for (const std::string& name : qmtest::FileNames("."))
          if (name.starts_with("probe.")) next = std::stoi(name.substr(name.find('-') + 1)) + 1;
      }
      // Start-up saves the score file, the configuration, then the spell
      // results: each finds taken more names than the one before it used.
      const std::pair<const char*, int> files[] = {{"dat/score.dat", 8}, {"config.ini", 24}, {"dat/spellresult.dat", 64}};
      for (const auto& [file, count] : files) {
        for (int n = next; n < next + count; ++n) {
          const fs::path taken = file + TempTag(getpid(), n);
          if (folders) {
            fs::create_directory(taken);
          } else {
            qmtest::WriteFile(taken, "x");
          }
        }
      }
    });
    EXPECT_EQ(o.exitCode, -1);
    // The configuration's question and rewrite notice, then the missing picture.
    ASSERT_EQ(o.boxes.size(), 3u);
    EXPECT_EQ(o.boxes[2].text, kImagesFailed);
    ExpectDefaultScoreFile();
    EXPECT_EQ(fs::file_size(dir_ / "dat" / "spellresult.dat"), 1364u);
    EXPECT_NE(qmtest::ReadFile(dir_ / "config.ini").find("button5=E"), std::string::npos);
    // Start-up removes leftover files and leaves folders alone.
    for (const fs::path& folder : {dir_, dir_ / "dat"}) {
      for (const std::string& name : qmtest::FileNames(folder)) {
        if (name.ends_with(".tmp")) {
          EXPECT_TRUE(folders && fs::is_directory(folder / name)) << name;
        }
      }
    }
  }
}

// A save through a link leaves beside the link a note naming its temporary
// file beside the target. Start-up takes that file only when it is the one the
// note's own save made: the target of the link the note sits beside, with the
// note's ending, a plain file. Every note beside a file of the game's goes.
TEST_F(StartupTest, NotesOfEndedSavesTakeOnlyTheTemporaryFileTheirOwnSaveMade) {
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path away = dir_ / "away";  // no folder of the game's
  fs::create_directories(away / ("replay03.rpy" + TempTag(ended, 5)));
  fs::create_directories(dir_ / "dat");
  fs::create_directories(dir_ / "rpy");
  // The configuration through a link relative to the game folder, the rest
  // through links from the root.
  WriteQuietConfig();
  fs::rename(dir_ / "config.ini", away / "config.ini");
  fs::create_symlink("away/config.ini", dir_ / "config.ini");
  const std::pair<fs::path, fs::path> links[] = {
      {dir_ / "dat" / "score.dat", away / "scores.bin"},
      {dir_ / "dat" / "spellresult.dat", away / "spells.dat"},
      {dir_ / "rpy" / "velmor_replay02.rpy", away / "replay02.rpy"},
      {dir_ / "rpy" / "velmor_replay03.rpy", away / "replay03.rpy"},
      {dir_ / "rpy" / "velmor_replay04.rpy", away / "replay04.rpy"},
      {dir_ / "rpy" / "velmor_replay05.rpy", away / "replay05.rpy"},
  };
  for (const auto& [link, target] : links) fs::create_symlink(target, link);
  struct Note {
    fs::path note;
    fs::path named;  // made as a plain file unless listed otherwise below
    bool removed;    // whether start-up takes `named`
  };
  const std::vector<Note> notes = {
      {dir_ / "dat" / ("score.dat" + TempTag(ended, 1)), away / ("scores.bin" + TempTag(ended, 1)), true},
      {dir_ / ("config.ini" + TempTag(ended, 2)), away / ("config.ini" + TempTag(ended, 2)), true},
      // A file the save did not make, though it has the note's ending.
      {dir_ / "dat" / ("spellresult.dat" + TempTag(ended, 3)), away / "photos" / ("holiday.jpg" + TempTag(ended, 3)), false},
      {dir_ / "rpy" / ("velmor_replay02.rpy" + TempTag(ended, 4)), away / "photos" / ("replay02.rpy" + TempTag(ended, 4)), false},
      {dir_ / "rpy" / ("velmor_replay03.rpy" + TempTag(ended, 5)), away / ("replay03.rpy" + TempTag(ended, 5)), false},
      {dir_ / "rpy" / ("velmor_replay04.rpy" + TempTag(ended, 6)), away / ("replay04.rpy" + TempTag(ended, 6)), false},
      {dir_ / "rpy" / ("velmor_replay05.rpy" + TempTag(ended, 7)), away / ("replay05.rpy" + TempTag(ended, 7)), false},
  };
  const auto kind = [](const fs::path& named) { return named.filename().string().substr(0, 8); };
  for (const Note& n : notes) {
    if (kind(n.named) == "replay04") {
      fs::create_symlink(away / "notes.txt", n.named);
    } else if (kind(n.named) != "replay03" && kind(n.named) != "replay05") {
      qmtest::WriteFile(n.named, "x");
    }
    fs::create_symlink(n.named, n.note);
  }
  qmtest::WriteFile(away / "notes.txt", "x");
  // Beside a link of the player's own, no file of the game's, a note is the
  // player's too, even one naming what its ending would give.
  fs::create_directories(away / "docs");
  fs::create_symlink(away / "docs" / "thesis.tex", dir_ / "dat" / "mylink");
  const fs::path playersNote = dir_ / "dat" / ("mylink" + TempTag(ended, 9));
  const fs::path playersFile = away / "docs" / ("thesis.tex" + TempTag(ended, 9));
  qmtest::WriteFile(playersFile, "x");
  fs::create_symlink(playersFile, playersNote);
  // So is a damaged score file's backup, which the game moved aside and never saves.
  fs::create_symlink(away / "docs" / "scores.bak", dir_ / "dat" / "score.dat.bak");
  const fs::path backupNote = dir_ / "dat" / ("score.dat.bak" + TempTag(ended, 8));
  const fs::path backupFile = away / "docs" / ("scores.bak" + TempTag(ended, 8));
  qmtest::WriteFile(backupFile, "x");
  fs::create_symlink(backupFile, backupNote);
  // Under a process id still alive here (this test's), as a copy in another
  // namespace may have had it.
  const fs::path liveIdNote = dir_ / "dat" / ("score.dat" + TempTag(getpid(), 8));
  const fs::path liveIdFile = away / ("scores.bin" + TempTag(getpid(), 8));
  qmtest::WriteFile(liveIdFile, "x");
  fs::create_symlink(liveIdFile, liveIdNote);

  RunStartup();
  for (const Note& n : notes) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(n.note))) << n.note;
    EXPECT_EQ(fs::exists(fs::symlink_status(n.named)), !n.removed && kind(n.named) != "replay05") << n.named;
  }
  EXPECT_TRUE(fs::exists(away / "notes.txt"));
  EXPECT_TRUE(fs::is_symlink(playersNote));
  EXPECT_TRUE(fs::exists(playersFile));
  EXPECT_TRUE(fs::is_symlink(backupNote));
  EXPECT_TRUE(fs::exists(backupFile));
  EXPECT_FALSE(fs::exists(fs::symlink_status(liveIdNote)));
  EXPECT_FALSE(fs::exists(liveIdFile));
}

// Where the game's folder takes no note (it is read-only), a killed save
// through a link leaves only its temporary file beside the link's target.
// Start-up finds it there, beside the targets of the game's own links, and
// takes nothing else.
TEST_F(StartupTest, TemporaryFilesBesideTheTargetsOfTheGamesLinksGoWithoutANote) {
  WriteQuietConfig();
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path away = dir_ / "away";
  fs::create_directories(away / "replays");
  fs::create_directories(dir_ / "dat");
  fs::create_directories(dir_ / "rpy");
  fs::create_symlink(away / "scores.bin", dir_ / "dat" / "score.dat");
  fs::create_symlink("../away/replays/r15", dir_ / "rpy" / "velmor_replay15.rpy");
  fs::create_symlink("../away/replays/r16", dir_ / "rpy" / "velmor_replay16.rpy");  // no slot of the game's
  fs::create_symlink(away / "notes.txt", dir_ / "dat" / "notes.txt");               // no file of the game's
  const std::vector<std::string> removed = {"scores.bin" + TempTag(ended, 1), "replays/r15" + TempTag(ended, 2),
                                            "scores.bin" + TempTag(getpid(), 3), "scores.bin" + TempTag(1, 12)};
  const std::vector<std::string> kept = {
      "other.bin" + TempTag(ended, 4),     "xscores.bin" + TempTag(ended, 5), "scores" + TempTag(ended, 6),
      "scores.bin" + TempTag(ended, 7) + ".bak", "replays/r16" + TempTag(ended, 8), "notes.txt" + TempTag(ended, 9),
  };
  for (const std::string& name : removed) qmtest::WriteFile(away / name, "x");
  for (const std::string& name : kept) qmtest::WriteFile(away / name, "x");
  const std::string folder = "scores.bin" + TempTag(ended, 10);
  const std::string link = "scores.bin" + TempTag(ended, 11);
  fs::create_directory(away / folder);
  fs::create_symlink("notes.txt", away / link);
  qmtest::WriteFile(away / "notes.txt", "x");
  // What a run with start-up's own process id left.
  const Outcome o = RunStartup([&away] { qmtest::WriteFile(away / ("scores.bin" + TempTag(getpid(), 0)), "x"); });
  EXPECT_EQ(o.exitCode, -1);
  for (const std::string& name : removed) EXPECT_FALSE(fs::exists(away / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(away / name)) << name;
  EXPECT_TRUE(fs::is_directory(away / folder));
  EXPECT_TRUE(fs::is_symlink(away / link));
  EXPECT_TRUE(fs::exists(away / "notes.txt"));
  for (const std::string& name : qmtest::FileNames(away)) {
    EXPECT_FALSE(name.starts_with("scores.bin.") && name.ends_with("-0.tmp")) << name;
  }
}

TEST_F(StartupTest, RunFolderWhoseNameHoldsABackslashReadsItsConfiguration) {
  const fs::path folder = dir_ / "a\\b";
  fs::create_directories(folder / "dat");
  const std::string config = "[config]\nSE=3\nBGM=4\nscreenType=2\nwindowSize=2\nskipFrame=false\n"
                             "shotWithSlow=false\nexShotBtn=0\nbutton1=A\nbutton2=B\nbutton3=C\n"
                             "button4=X\nbutton5=E\n";
  qmtest::WriteFile(folder / "config.ini", config);
  const Outcome o = RunStartup([folder] { ASSERT_EQ(chdir(folder.c_str()), 0); });
  // Read as it is: no rewrite notice before the missing caution picture.
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);
  EXPECT_EQ(qmtest::ReadFile(folder / "config.ini"), config);
  EXPECT_TRUE(fs::exists(folder / "dat" / "score.dat"));
}

// A valid config.ini followed by a mebibyte of blank lines is read in one
// pass and its settings taken as they are: no rewrite notice, no rewrite.
TEST_F(StartupTest, ALongConfigurationIsReadOnceAndTakenAsItStands) {
  const std::string config = "[config]\nSE=3\nBGM=4\nscreenType=2\nwindowSize=2\nskipFrame=false\n"
                             "shotWithSlow=false\nexShotBtn=0\nbutton1=A\nbutton2=B\nbutton3=C\n"
                             "button4=X\nbutton5=E\n" +
                             std::string(1 << 20, '\n');
  fs::create_directories(dir_ / "dat");
  qmtest::WriteFile(dir_ / "config.ini", config);
  qmtest::FolderWatch watch;
  ASSERT_TRUE(watch.Ok());
  const Outcome o = RunStartup();
  EXPECT_EQ(watch.Count(IN_OPEN, "config.ini"), 1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);
  EXPECT_TRUE(qmtest::ReadFile(dir_ / "config.ini") == config);
}

// A player's file, photo-sized, that the game would judge damaged.
std::string PhotoBytes(std::uint32_t seed) {
  std::string bytes(300 * 1024, '\0');
  for (char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// The score file and the spell results, each a link to a player's photo, are
// damaged to the game: every start moves the link aside (so the photo stays
// as it is) under a name no earlier start used, says where in the log, and
// writes a fresh file in its place. A moved link is the player's, not a file
// the game saves: start-up leaves alone what stands beside what it leads to.
TEST_F(StartupTest, DamagedFilesBehindLinksAreMovedAsideAndWhatTheyLeadToIsKept) {
  const fs::path away = dir_ / "away";
  fs::create_directories(away);
  fs::create_directories(dir_ / "dat");
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path besidePhoto = away / ("scores1.jpg" + TempTag(ended, 9));
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const std::string suffix = start == 1 ? ".bak" : ".bak2";
    const fs::path photos[2] = {away / ("scores" + std::to_string(start) + ".jpg"),
                                away / ("spells" + std::to_string(start) + ".jpg")};
    for (int i = 0; i < 2; ++i) qmtest::WriteFile(photos[i], PhotoBytes(static_cast<std::uint32_t>(start * 2 + i)));
    fs::create_symlink(photos[0], dir_ / "dat" / "score.dat");
    fs::create_symlink(photos[1], dir_ / "dat" / "spellresult.dat");
    WriteQuietConfig();
    fs::remove(dir_ / "Log.txt");
    const Outcome o = RunStartup();
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[0].text, kVersionMismatch);
    EXPECT_EQ(o.boxes[1].text, kImagesFailed);
    ExpectDefaultScoreFile();
    EXPECT_FALSE(fs::is_symlink(dir_ / "dat" / "score.dat"));
    EXPECT_FALSE(fs::is_symlink(dir_ / "dat" / "spellresult.dat"));
    EXPECT_EQ(fs::file_size(dir_ / "dat" / "spellresult.dat"), 1364u);
    // Every photo, this start's and the last one's, byte for byte, behind its moved link.
    for (int s = 1; s <= start; ++s) {
      const std::string kept = s == 1 ? ".bak" : ".bak2";
      const fs::path links[2] = {dir_ / "dat" / ("score.dat" + kept), dir_ / "dat" / ("spellresult.dat" + kept)};
      for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(fs::is_symlink(links[i])) << links[i];
        EXPECT_EQ(fs::read_symlink(links[i]).filename().string(),
                  (i == 0 ? "scores" : "spells") + std::to_string(s) + ".jpg");
        EXPECT_TRUE(qmtest::ReadFile(links[i]) == PhotoBytes(static_cast<std::uint32_t>(s * 2 + i))) << links[i];
      }
    }
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_NE(log.find("dat\\score.dat is kept whole as dat\\score.dat" + suffix + ".\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dat\\spellresult.dat is kept whole as dat\\spellresult.dat" + suffix + ".\n"), std::string::npos)
        << log;
    // Planted after the first start, when its link is moved aside.
    if (start == 1) qmtest::WriteFile(besidePhoto, "the player's");
    EXPECT_TRUE(fs::exists(besidePhoto));
    fs::remove(dir_ / "dat" / "score.dat");
    fs::remove(dir_ / "dat" / "spellresult.dat");
  }
}

// When every backup name is taken, a damaged file can't be moved aside: it
// is left as it is. The score file then can't be replaced either, which ends
// the start as a score file that can't be written does; the spell results
// stay zeroed in memory and the file is not written; config.ini (past the
// size bound) is not rewritten, though the defaults are taken with the notice.
TEST_F(StartupTest, ADamagedFileThatCanNotBeMovedAsideIsLeftAsItIs) {
  std::string pastTheBound;
  while (pastTheBound.size() <= (std::size_t{2} << 20)) pastTheBound += PhotoBytes(7);
  struct Case {
    std::string name;  // beside the game, as the log names it
    std::string photo;
    int exitCode;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"dat\\score.dat", PhotoBytes(7), 0, {kVersionMismatch, kScoreFailed}},
      {"dat\\spellresult.dat", PhotoBytes(7), -1, {kImagesFailed}},
      {"config.ini", pastTheBound, -1, {kQuestion, kNotice, kImagesFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    if (name.starts_with("dat\\")) name.replace(3, 1, "/");
    for (const std::string& entry : qmtest::FileNames(dir_)) fs::remove_all(dir_ / entry);
    fs::create_directories(dir_ / "dat");
    fs::create_directories(dir_ / "away");
    const fs::path photo = dir_ / "away" / "photo.jpg";
    qmtest::WriteFile(photo, c.photo);
    fs::create_symlink(photo, dir_ / name);
    qmtest::WriteFile(dir_ / (name + ".bak"), "earlier");
    for (int n = 2; n <= 1000; ++n) qmtest::WriteFile(dir_ / (name + ".bak" + std::to_string(n)), "earlier");
    if (name != "config.ini") WriteQuietConfig();
    const Outcome o = RunStartup();
    EXPECT_EQ(o.exitCode, c.exitCode);
    ASSERT_EQ(o.boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(o.boxes[i].text, c.boxes[i]) << i;
    EXPECT_TRUE(fs::is_symlink(dir_ / name));
    EXPECT_TRUE(qmtest::ReadFile(photo) == c.photo);
    EXPECT_EQ(qmtest::ReadFile(dir_ / (name + ".bak1000")), "earlier");
    EXPECT_EQ(qmtest::FileNames(dir_ / "away"), std::vector<std::string>{"photo.jpg"});
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_NE(log.find(c.name + " can't be moved aside (File exists); it is left as it is and not replaced. Move " +
                       (fs::current_path() / name).string() + " away by hand to start with a fresh one.\n"),
              std::string::npos)
        << log;
  }
}

// A config.ini past the size bound, however large (sparse here), is not read:
// start-up takes the defaults as for a missing file, moves the file (or the
// link in its place) aside as it is, and writes a fresh one.
TEST_F(StartupTest, AConfigurationPastTheSizeBoundIsMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    std::uintmax_t size;
    bool link;
  };
  const Case cases[] = {{"64 GiB", std::uintmax_t{64} << 30, false}, {"2 GiB behind a link", std::uintmax_t{2} << 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& entry : qmtest::FileNames(dir_)) fs::remove_all(dir_ / entry);
    fs::create_directories(dir_ / "dat");
    fs::create_directories(dir_ / "away");
    const fs::path file = c.link ? dir_ / "away" / "big.ini" : dir_ / "config.ini";
    qmtest::WriteFile(file, "[config]\nSE=3\n");
    fs::resize_file(file, c.size);
    if (c.link) fs::create_symlink(file, dir_ / "config.ini");
    struct stat before{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const Outcome o = RunStartup();
    EXPECT_EQ(o.exitCode, -1);
    ASSERT_EQ(o.boxes.size(), 3u);
    EXPECT_EQ(o.boxes[0].text, kQuestion);
    EXPECT_EQ(o.boxes[1].text, kNotice);
    EXPECT_EQ(o.boxes[2].text, kImagesFailed);
    // The same file, neither grown nor written, under the backup name.
    EXPECT_EQ(fs::is_symlink(dir_ / "config.ini.bak"), c.link);
    struct stat after{};
    ASSERT_EQ(stat((dir_ / "config.ini.bak").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(fs::is_symlink(dir_ / "config.ini"));
    EXPECT_NE(qmtest::ReadFile(dir_ / "config.ini").find("button5=E"), std::string::npos);
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_NE(log.find("config.ini is larger than 2 MiB; it is not used.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("config.ini.bak.\n"), std::string::npos) << log;
  }
}

TEST_F(StartupTest, SoundAskingForAnAbsurdConvertedSizeEndsWithTheSoundBox) {
  if (!fs::exists(fs::path(QM_RUN_DIR) / "dat" / "imagedata1.dat"))
    GTEST_SKIP() << "the game data is not built in " << QM_RUN_DIR;
  qmtest::CopyRunData(dir_);
  WriteQuietConfig();
  // 200 KB of mono samples at 1 Hz: tens of gigabytes at the device's rate.
  const std::string samples(200000, '\x01');
  std::string wav = "RIFF" + U32(36 + static_cast<std::uint32_t>(samples.size())) + "WAVEfmt " + U32(16);
  wav += std::string("\x01\x00\x01\x00", 4) + U32(1) + U32(2) + std::string("\x02\x00\x10\x00", 4);
  wav += "data" + U32(static_cast<std::uint32_t>(samples.size())) + samples;
  qmtest::WriteFile(dir_ / "audio" / "opening.wav", wav);
  const Outcome o = RunStartup();
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kSoundsFailed);
  EXPECT_EQ(o.boxes[0].caption, kErrorCaption);
}

TEST_F(StartupTest, WholeStartUpWithTheRealDataReachesTheSceneLoop) {
  if (!fs::exists(fs::path(QM_RUN_DIR) / "dat" / "imagedata1.dat"))
    GTEST_SKIP() << "the game data is not built in " << QM_RUN_DIR;
  qmtest::CopyRunData(dir_);
  WriteQuietConfig();
  const Outcome o = RunStartup([] {
    static ClosedWindow closed;
    SetFramePlatform(&closed);
  });
  for (const Box& b : o.boxes) EXPECT_NE(b.caption, kErrorCaption) << b.flags;
  // Closed by the loop's own check: a normal end.
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(o.tablesUntouched);
  EXPECT_NE(o.offscreen, -1);
  EXPECT_EQ(o.presents, 52 + 1);  // the caution fade and the warm-up frame
}


// The kit's data folders shipped as archives: "model" and "audio" whole, and
// the kit's pictures of "dat" (the game's own files there stay plain files).
TEST_F(StartupTest, WholeStartUpFromArchivedDataFolders) {
  if (!fs::exists(fs::path(QM_RUN_DIR) / "dat" / "imagedata1.dat"))
    GTEST_SKIP() << "the game data is not built in " << QM_RUN_DIR;
  qmtest::CopyRunData(dir_);
  WriteQuietConfig();
  const fs::path staging = dir_ / "staging";
  fs::create_directories(staging / "dat");
  for (const auto& e : fs::directory_iterator(dir_ / "dat")) {
    const std::string name = e.path().filename().string();
    if (name == "caution.png" || name.rfind("imagedata", 0) == 0)
      fs::rename(e.path(), staging / "dat" / name);
  }
  for (const char* folder : {"model", "audio"}) fs::rename(dir_ / folder, staging / folder);
  for (const char* folder : {"dat", "model", "audio"}) {
    // The sounds go in stored: packing 40 MB of them costs half a minute.
    dxapack::Options options;
    if (std::string(folder) == "audio") options.packing = dxapack::Packing::kStore;
    std::string error;
    ASSERT_TRUE(dxapack::PackFolder(staging / folder, dir_ / (std::string(folder) + ".DXA"),
                                    options, &error))
        << folder << ": " << error;
  }
  fs::remove_all(staging);
  ASSERT_FALSE(fs::exists(dir_ / "dat" / "caution.png"));
  ASSERT_FALSE(fs::exists(dir_ / "model"));

  const Outcome o = RunStartup([] {
    static ClosedWindow closed;
    SetFramePlatform(&closed);
  });
  for (const Box& b : o.boxes) EXPECT_NE(b.caption, kErrorCaption) << Hex(b.text);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(o.tablesUntouched);
  EXPECT_EQ(o.presents, 52 + 1);
}

// The log is written without being read first, so a link left at its name
// (an unpacked archive of someone's game folder, a shared install) is moved
// aside whole: what it leads to is never truncated or written, and a fresh
// log takes its name. A second name of another file counts as a link.
TEST_F(StartupTest, ALinkAtTheLogsNameIsMovedAsideAndWhatItLeadsToIsKept) {
  enum class Kind { kSymbolic, kDangling, kHard };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"a link to a document", Kind::kSymbolic},
               {"a link to nothing yet", Kind::kDangling},
               {"a second name of a document", Kind::kHard}};
  const std::string document = PhotoBytes(11).substr(0, 63893);
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    fs::create_directories(dir_ / "away");
    WriteQuietConfig();
    // Its removal is a line of the log.
    const fs::path leftover = dir_ / "dat" / ("score.dat" + TempTag(ended, 0));
    qmtest::WriteFile(leftover, "x");
    const fs::path thesis = dir_ / "away" / "thesis.odt";
    if (c.kind != Kind::kDangling) qmtest::WriteFile(thesis, document);
    if (c.kind == Kind::kHard) {
      fs::create_hard_link(thesis, dir_ / "Log.txt");
    } else {
      fs::create_symlink(thesis, dir_ / "Log.txt");
    }
    const Outcome o = RunStartup();
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kImagesFailed);
    if (c.kind == Kind::kDangling) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(thesis)));
    } else {
      EXPECT_TRUE(qmtest::ReadFile(thesis) == document);
    }
    const fs::path backup = dir_ / "Log.txt.bak";
    if (c.kind == Kind::kHard) {
      EXPECT_TRUE(fs::equivalent(backup, thesis));
    } else {
      ASSERT_TRUE(fs::is_symlink(backup));
      EXPECT_EQ(fs::read_symlink(backup), thesis);
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "Log.txt")));
    EXPECT_EQ(fs::hard_link_count(dir_ / "Log.txt"), 1u);
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_NE(log.find("Log.txt was a link; it is kept whole as Log.txt.bak.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Removed dat/" + leftover.filename().string() + ", left by an earlier run.\n"), std::string::npos) << log;
  }
}

// A config.ini with text but no [config] section is no configuration: a link
// to a player's document or photo, or such a file in its place. The first
// start moves it aside whole (a link as a link, so what it leads to keeps
// every byte) and writes the defaults to a fresh config.ini, as for a missing
// one; an empty file is a configuration not yet written and gets its keys.
TEST_F(StartupTest, AConfigIniWithNoConfigSectionIsMovedAsideAndTheDefaultsWrittenFresh) {
  std::string text;
  while (text.size() < 49893) text += "Chapter notes, kept with the game for the trip. [draft]\n";
  text.resize(49893);
  const std::string kDefaults =
      "[config]\r\nSE=12\r\nBGM=12\r\nscreenType=0\r\nwindowSize=3\r\nskipFrame=false\r\n"
      "shotWithSlow=false\r\nexShotBtn=0\r\nbutton1=A\r\nbutton2=B\r\nbutton3=C\r\nbutton4=X\r\nbutton5=E\r\n";
  const struct {
    const char* name;
    std::string bytes;
    bool link, movedAside;
  } cases[] = {
      {"a link to a text", text, true, true},
      {"a link to a photo", PhotoBytes(7), true, true},
      {"a text in its place", text, false, true},
      {"1 MiB of blank lines alone", std::string(1 << 20, '\n'), false, true},
      {"an empty file", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    fs::create_directories(dir_ / "away");
    const fs::path document = dir_ / "away" / "document";
    if (c.link) {
      qmtest::WriteFile(document, c.bytes);
      fs::create_symlink(document, dir_ / "config.ini");
    } else {
      qmtest::WriteFile(dir_ / "config.ini", c.bytes);
    }
    const Outcome o = RunStartup();
    ASSERT_EQ(o.boxes.size(), 3u);
    EXPECT_EQ(o.boxes[0].text, kQuestion);
    EXPECT_EQ(o.boxes[1].text, kNotice);
    EXPECT_EQ(o.boxes[2].text, kImagesFailed);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "config.ini")));
    EXPECT_TRUE(qmtest::ReadFile(dir_ / "config.ini") == kDefaults);
    const fs::path backup = dir_ / "config.ini.bak";
    EXPECT_EQ(fs::exists(fs::symlink_status(backup)), c.movedAside);
    if (c.link) {
      EXPECT_TRUE(qmtest::ReadFile(document) == c.bytes);
      std::error_code noLink;
      EXPECT_EQ(fs::read_symlink(backup, noLink), document);
    } else if (c.movedAside) {
      EXPECT_TRUE(qmtest::ReadFile(backup) == c.bytes);
    }
    const std::string log = fs::exists(dir_ / "Log.txt") ? qmtest::ReadFile(dir_ / "Log.txt") : "";
    EXPECT_EQ(log.find("config.ini has no [config] section; it is not used.\n") != std::string::npos, c.movedAside)
        << log;
    EXPECT_EQ(log.find("config.ini is kept whole as ") != std::string::npos, c.movedAside) << log;
  }
}

using qmtest::ReadOnlyMount;

// An install on read-only media, its saves linked to a folder of the
// player's: the game folder is still locked, so start-up cleans what killed
// saves left beside the links' targets, and a second copy is refused.
TEST_F(StartupTest, AReadOnlyGameFolderIsLockedAndItsLinksTargetsAreCleaned) {
  const ReadOnlyMount probeMount(dir_);
  std::fflush(nullptr);
  const pid_t probe = fork();
  if (probe == 0) _exit(probeMount.Enter() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(probe, &status, 0), probe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no mount namespace can be made here";

  const fs::path game = dir_ / "game";
  const fs::path saves = dir_ / "saves";
  fs::create_directories(game / "dat");
  fs::create_directories(game / "rpy");
  fs::create_directories(saves);
  fs::create_symlink(saves / "config.ini", game / "config.ini");
  fs::create_symlink(saves / "score.dat", game / "dat" / "score.dat");
  fs::create_symlink(saves / "spellresult.dat", game / "dat" / "spellresult.dat");
  fs::create_symlink(saves / "replay01.rpy", game / "rpy" / "velmor_replay01.rpy");
  WriteQuietConfig();
  fs::rename(dir_ / "config.ini", saves / "config.ini");
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const std::vector<fs::path> leftovers = {saves / ("config.ini" + TempTag(ended, 0)),
                                           saves / ("score.dat" + TempTag(ended, 1)),
                                           saves / ("replay01.rpy" + TempTag(1, 2))};
  for (const fs::path& path : leftovers) qmtest::WriteFile(path, "x");
  const ReadOnlyMount mount(game);
  const auto readOnlyGame = [&mount] {
    if (!mount.Enter() || chdir(mount.Folder()) != 0) _exit(3);
  };
  const Outcome o = RunStartup(readOnlyGame);
  EXPECT_EQ(o.exitCode, -1);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kImagesFailed);
  for (const fs::path& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_EQ(qmtest::FileNames(game / "dat"), (std::vector<std::string>{"score.dat", "spellresult.dat"}));
  EXPECT_TRUE(fs::is_regular_file(saves / "score.dat"));  // its saves still land

  const int held = HoldFolder(game);
  const Outcome second = RunStartup(readOnlyGame);
  close(held);
  EXPECT_EQ(second.exitCode, -1);
  ASSERT_EQ(second.boxes.size(), 1u);
  EXPECT_EQ(second.boxes[0].text, kStartFailed);
}

// A damaged score file on a file system that has neither the no-replace
// rename nor hard links (FAT, say) is still moved aside: by a plain rename to
// a name seen free just before, which only a run holding the folder makes.
// Where nothing moves it, it stays whole and the log names it.
TEST_F(StartupTest, ADamagedFileOnAFileSystemWithoutLinksIsMovedToAFreeName) {
  enum class Also { kNothing, kRenameFails, kFolderUnlocked };
  const struct {
    const char* name;
    Also also;
  } cases[] = {{"a plain rename is left", Also::kNothing},
               {"nothing renames it", Also::kRenameFails},
               {"the folder is not held", Also::kFolderUnlocked}};
  const std::string damaged = PhotoBytes(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : qmtest::FileNames(dir_)) fs::remove_all(dir_ / name);
    fs::create_directories(dir_ / "dat");
    WriteQuietConfig();
    qmtest::WriteFile(dir_ / "dat" / "score.dat", damaged);
    qmtest::WriteFile(dir_ / "dat" / "score.dat.bak", "earlier");
    const Also also = c.also;
    const Outcome o = RunStartup([also] {
      qmtest::Hooks().rename = [also](const std::string& from, const std::string&, unsigned flags) {
        if (flags & RENAME_NOREPLACE) return EINVAL;
        return also == Also::kRenameFails && from.ends_with("score.dat") ? EPERM : 0;
      };
      qmtest::Hooks().link = [](const std::string&, const std::string&) { return EPERM; };
      if (also == Also::kFolderUnlocked) RefuseFolderLocks();
    });
    EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / "score.dat.bak"), "earlier");
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    if (also == Also::kNothing) {
      ASSERT_EQ(o.boxes.size(), 2u);
      EXPECT_EQ(o.boxes[0].text, kVersionMismatch);
      EXPECT_EQ(o.boxes[1].text, kImagesFailed);
      EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "score.dat.bak2") == damaged);
      ExpectDefaultScoreFile();
      EXPECT_NE(log.find("dat\\score.dat is kept whole as dat\\score.dat.bak2.\n"), std::string::npos) << log;
    } else {
      EXPECT_EQ(o.exitCode, 0);
      ASSERT_EQ(o.boxes.size(), 2u);
      EXPECT_EQ(o.boxes[0].text, kVersionMismatch);
      EXPECT_EQ(o.boxes[1].text, kScoreFailed);
      EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "score.dat") == damaged);
      EXPECT_FALSE(fs::exists(dir_ / "dat" / "score.dat.bak2"));
      EXPECT_NE(log.find("it is left as it is and not replaced. Move " + (fs::current_path() / "dat" / "score.dat").string() +
                         " away by hand to start with a fresh one.\n"),
                std::string::npos)
          << log;
    }
  }
}

// Start-up removes a leftover only while it is still the file it looked at:
// one that a new save took the name of while start-up opened it stays.
TEST_F(StartupTest, AFileThatTookALeftoversNameWhileStartUpLookedStays) {
  fs::create_directories(dir_ / "dat");
  WriteQuietConfig();
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path name = dir_ / "dat" / ("score.dat" + TempTag(ended, 0));
  qmtest::WriteFile(name, "left by a killed run");
  const Outcome o = RunStartup([name] {
    qmtest::Hooks().flock = [name, swapped = false](int fd, int) mutable {
      if (!swapped && qmtest::PathOfDescriptor(fd) == fs::canonical(name).string()) {
        swapped = true;
        qmtest::WriteFile(name.string() + ".new", "a save under way");
        std::rename((name.string() + ".new").c_str(), name.c_str());
      }
      return 0;
    };
  });
  EXPECT_EQ(o.exitCode, -1);
  EXPECT_EQ(qmtest::ReadFile(name), "a save under way");
}

ino_t InodeOf(const fs::path& path) {
  struct stat info{};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// A file the game can write but not read is no missing file: each is kept
// whole beside the fresh one start-up saves at its name, and the log says so.
TEST_F(StartupTest, FilesThatCanNotBeReadAreKeptWholeBeforeFreshOnesTakeTheirNames) {
  const auto [scores, results, config] = WritePlayersFiles();
  const std::vector<ino_t> inodes = {InodeOf(dir_ / "dat" / "score.dat"), InodeOf(dir_ / "dat" / "spellresult.dat"),
                                     InodeOf(dir_ / "config.ini")};
  const Outcome o = RunStartup([inodes] { qmtest::RefuseReading(inodes); });
  EXPECT_EQ(o.exitCode, -1);
  // Settings read as missing: the question, the rewrite notice, then the missing picture.
  ASSERT_EQ(o.boxes.size(), 3u);
  EXPECT_EQ(o.boxes[0].text, kQuestion);
  EXPECT_EQ(o.boxes[1].text, kNotice);
  EXPECT_EQ(o.boxes[2].text, kImagesFailed);
  EXPECT_TRUE(fs::exists(dir_ / "dat" / "score.dat.bak"));
  EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "score.dat.bak") == scores);
  ExpectDefaultScoreFile();
  EXPECT_TRUE(fs::exists(dir_ / "dat" / "spellresult.dat.bak"));
  EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "spellresult.dat.bak") == results);
  EXPECT_EQ(qmtest::ReadFile(dir_ / "dat" / "spellresult.dat"), U32(170) + std::string(1360, '\0'));
  EXPECT_TRUE(fs::exists(dir_ / "config.ini.bak"));
  EXPECT_EQ(qmtest::ReadFile(dir_ / "config.ini.bak"), config);
  EXPECT_NE(qmtest::ReadFile(dir_ / "config.ini").find("screenType=0"), std::string::npos);
  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  for (const char* name : {"dat\\score.dat", "dat\\spellresult.dat"}) {
    const std::string game = name;
    EXPECT_NE(log.find(game + " is there but can't be read (Permission denied).\n"), std::string::npos) << log;
    EXPECT_NE(log.find(game + " is kept whole as " + game + ".bak.\n"), std::string::npos) << log;
  }
  EXPECT_NE(log.find(": config.ini is there but can't be read (Permission denied).\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": config.ini is kept whole as config.ini.bak.\n"), std::string::npos) << log;
  // Names as the game names them, never where the folder is on this machine.
  EXPECT_EQ(log.find(dir_.filename().string()), std::string::npos) << log;
}

// One that can't be moved aside either stays as it is: the default record is
// not saved over it, and start-up ends at the score box.
TEST_F(StartupTest, AScoreFileThatCanBeNeitherReadNorMovedAsideIsNotSavedOver) {
  fs::create_directories(dir_ / "dat");
  WriteQuietConfig();
  const std::string scores = U32(8652) + U32(1206301) + std::string(8644, '\x07');
  qmtest::WriteFile(dir_ / "dat" / "score.dat", scores);
  const ino_t inode = InodeOf(dir_ / "dat" / "score.dat");
  const Outcome o = RunStartup([inode] {
    qmtest::RefuseReading({inode});
    auto moved = [](const std::string& from, const std::string&) {
      return fs::path(from).filename() == "score.dat" ? EPERM : 0;
    };
    qmtest::Hooks().rename = [moved](const std::string& from, const std::string& to, unsigned) { return moved(from, to); };
    qmtest::Hooks().link = moved;
  });
  EXPECT_EQ(o.exitCode, 0);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kScoreFailed);
  EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "score.dat") == scores);
  EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{"score.dat"});
  const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
  EXPECT_NE(log.find("dat\\score.dat can't be moved aside (Operation not permitted); it is left as it is and not "
                     "replaced."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("dat\\score.dat could not be written.\n"), std::string::npos) << log;
}

// The files start-up reads, each held for a moment by another program (a
// file server's oplock or a backup's lease): read once it is given back,
// and nothing is set aside.
TEST_F(StartupTest, FilesHeldForAMomentAreReadOnceTheyAreGivenBack) {
  const auto [scores, results, config] = WritePlayersFiles();
  const fs::path files[] = {dir_ / "dat" / "score.dat", dir_ / "dat" / "spellresult.dat", dir_ / "config.ini"};
  auto expectKept = [&](const std::string& log) {
    EXPECT_TRUE(qmtest::ReadFile(files[0]) == scores);
    EXPECT_TRUE(qmtest::ReadFile(files[1]) == results);
    EXPECT_EQ(qmtest::ReadFile(files[2]), config);
    EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), (std::vector<std::string>{"score.dat", "spellresult.dat"}));
    EXPECT_FALSE(fs::exists(dir_ / "config.ini.bak"));
    EXPECT_EQ(log.find("can't be read"), std::string::npos) << log;
  };
  {
    SCOPED_TRACE("leases");
    std::vector<std::unique_ptr<qmtest::LeaseHolder>> leases;
    for (const fs::path& file : files) {
      leases.push_back(std::make_unique<qmtest::LeaseHolder>(file.string()));
      if (const int refused = leases.back()->Refused())
        GTEST_SKIP() << "no lease on " << file << " here: " << std::strerror(refused);
    }
    const Outcome o = RunStartup();
    for (const auto& lease : leases) EXPECT_TRUE(lease->GaveBack());
    EXPECT_EQ(o.exitCode, -1);
    ASSERT_EQ(o.boxes.size(), 1u);  // the settings were read: nothing to ask
    EXPECT_EQ(o.boxes[0].text, kImagesFailed);
    expectKept(qmtest::ReadFile(dir_ / "Log.txt"));
  }
  {
    SCOPED_TRACE("the first opens refused");
    std::vector<ino_t> inodes;
    for (const fs::path& file : files) inodes.push_back(InodeOf(file));
    const Outcome o = RunStartup([inodes] {
      qmtest::Hooks().open = [inodes, refused = std::vector<int>(inodes.size())](const std::string& path,
                                                                                 int) mutable {
        struct stat info{};
        if (stat(path.c_str(), &info) != 0) return 0;
        for (std::size_t i = 0; i < inodes.size(); ++i)
          if (info.st_ino == inodes[i] && refused[i]++ < 3) return EWOULDBLOCK;
        return 0;
      };
    });
    EXPECT_EQ(o.exitCode, -1);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kImagesFailed);
    expectKept(qmtest::ReadFile(dir_ / "Log.txt"));
  }
}

// Where such a cause lasts, the run goes on with the defaults of each file
// (the settings read as missing: the question and the notice), keeps every
// file whole where it is, saves nothing over it, and the log says so.
TEST_F(StartupTest, FilesThatCanNotBeReadNowStayWholeAndTheRunGoesOnWithDefaults) {
  struct Case {
    int error;
    const char* cause;
  };
  const Case cases[] = {
      {EWOULDBLOCK, "another program holds it (Resource temporarily unavailable)"},
      {EMFILE, "no file handles are left (Too many open files)"},
      {ENOMEM, "no memory is left (Cannot allocate memory)"},
      {EINTR, "the call was interrupted (Interrupted system call)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    fs::remove_all(dir_ / "dat");
    fs::remove(dir_ / "Log.txt");
    const auto [scores, results, config] = WritePlayersFiles();
    const std::vector<ino_t> inodes = {InodeOf(dir_ / "dat" / "score.dat"),
                                       InodeOf(dir_ / "dat" / "spellresult.dat"), InodeOf(dir_ / "config.ini")};
    const int error = c.error;
    const Outcome o = RunStartup([inodes, error] {
      qmtest::Hooks().open = [inodes, error](const std::string& path, int flags) {
        struct stat info{};
        if ((flags & O_ACCMODE) != O_RDONLY || stat(path.c_str(), &info) != 0) return 0;
        for (const ino_t inode : inodes)
          if (info.st_ino == inode) return error;
        return 0;
      };
    });
    EXPECT_EQ(o.exitCode, -1);
    ASSERT_EQ(o.boxes.size(), 3u);
    EXPECT_EQ(o.boxes[0].text, kQuestion);
    EXPECT_EQ(o.boxes[1].text, kNotice);
    EXPECT_EQ(o.boxes[2].text, kImagesFailed);
    EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "score.dat") == scores);
    EXPECT_TRUE(qmtest::ReadFile(dir_ / "dat" / "spellresult.dat") == results);
    EXPECT_EQ(qmtest::ReadFile(dir_ / "config.ini"), config);
    EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), (std::vector<std::string>{"score.dat", "spellresult.dat"}));
    EXPECT_FALSE(fs::exists(dir_ / "config.ini.bak"));
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    for (const char* name : {"dat\\score.dat", "dat\\spellresult.dat", "config.ini"}) {
      EXPECT_NE(log.find(std::string(": ") + name + " can't be read now: " + c.cause +
                         "; the defaults are used and nothing is saved over it in this run.\n"),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace
