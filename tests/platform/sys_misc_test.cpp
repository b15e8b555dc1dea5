// The log file, message boxes without a display, code-page-932 conversion,
// the clock and the second-instance lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

namespace {

namespace fs = std::filesystem;

using SysMiscTest = qmtest::TempDirTest;

// The first write of a run empties Log.txt; later writes append, each line
// stamped. Run in a fresh process so this is the run's first write.
TEST(SysLogDeathTest, FirstWriteOfARunTruncatesAndLinesAreStamped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = qmtest::MakeTempDir("log");
  // Returns 0 when the log is right, else the number of the failed check.
  const auto check = [&dir]() -> int {
    fs::current_path(dir);
    qmtest::WriteFile("Log.txt", "left from an earlier run\n");
    WriteLogText("\x83\x58\x83\x65\x81\x5b\x83\x57\n");  // "ステージ" stays CP932
    WriteLogText("two\nlines\n");
    WriteLogText("partial ");
    WriteLogText("end\n");
    const std::string log = qmtest::ReadFile("Log.txt");
    // Every line is "<ms>: text".
    std::size_t lines = 0;
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find('\n', at);
      if (end == std::string::npos) return 2;
      const std::string line = log.substr(at, end - at);
      const std::size_t colon = line.find(": ");
      if (colon == std::string::npos || colon == 0) return 3;
      for (std::size_t i = 0; i < colon; ++i)
        if (line[i] < '0' || line[i] > '9') return 4;
      ++lines;
      at = end + 1;
    }
    if (lines != 4) return 5;
    if (log.find("earlier run") != std::string::npos) return 6;
    if (log.find(": \x83\x58\x83\x65\x81\x5b\x83\x57\n") == std::string::npos) return 7;
    if (log.find(": partial end\n") == std::string::npos) return 8;
    return 0;
  };
  const auto body = [&] {
    const int code = check();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    std::exit(code);
  };
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
}

TEST_F(SysMiscTest, MessageBoxWithoutDisplayTakesTheDefaultAndPrints) {
  setenv("QM_HEADLESS", "1", 1);
  ::testing::internal::CaptureStderr();
  // "エラー" / "画像の読み込みに失敗しました。" in CP932.
  const char* caption = "\x83\x47\x83\x89\x81\x5b";
  const char* text = "\x89\xe6\x91\x9c\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8"
                     "\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
  EXPECT_EQ(MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "", MB_YESNO | MB_ICONQUESTION), IDYES);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc"), std::string::npos);  // エラー
  EXPECT_NE(err.find("\xe7\x94\xbb\xe5\x83\x8f"), std::string::npos);              // 画像
  EXPECT_NE(err.find("\nq\n"), std::string::npos) << "an empty caption prints the text alone";
}

TEST_F(SysMiscTest, MessageBoxResponderAnswersInstead) {
  std::string seenText, seenCaption;
  unsigned int seenFlags = 0;
  KitSetMessageBoxResponder([&](const std::string& t, const std::string& c, unsigned int f) {
    seenText = t;
    seenCaption = c;
    seenFlags = f;
    return IDNO;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "body", nullptr, 0x24), IDNO);
  KitSetMessageBoxResponder(nullptr);
  EXPECT_EQ(seenText, "body");
  EXPECT_EQ(seenCaption, "");
  EXPECT_EQ(seenFlags, 0x24u);
  setenv("QM_HEADLESS", "1", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "body", "", 0x24), IDYES);
  ::testing::internal::GetCapturedStderr();
}

TEST(SysText, Cp932ConvertsBothWays) {
  const std::string cp932 = "A\x83\x5c\x82\xa0";  // "Aソあ": a trail byte of 0x5C stays whole
  const std::string utf8 = kit::Cp932ToUtf8(cp932.data(), cp932.size());
  EXPECT_EQ(utf8, "A\xe3\x82\xbd\xe3\x81\x82");
  EXPECT_EQ(kit::Utf8ToCp932(utf8), cp932);
  // "ＭＳ ゴシック"
  const std::string font = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
  EXPECT_EQ(kit::Cp932ToUtf8(font.data(), font.size()),
            "\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf");
  // Bad bytes become U+FFFD and the rest still converts.
  const std::string bad = "a\xff" "b\x83";
  EXPECT_EQ(kit::Cp932ToUtf8(bad.data(), bad.size()), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  EXPECT_EQ(kit::Cp932ToUtf8(nullptr, 0), "");
  EXPECT_EQ(kit::Utf8ToCp932("\xf0\x9f\x98\x80x"), "?x");  // not in the code page
  EXPECT_EQ(kit::Utf8ToCp932("a\xff" "b"), "a?b");
}

TEST(SysTime, ClockAndWaits) {
  const int a = GetMilliseconds(0);
  EXPECT_GE(a, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitMilliseconds(5), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
  // Differences are taken modulo 2^31.
  EXPECT_GE((GetMilliseconds(0) - a) & 0x7fffffff, 5);
  EXPECT_EQ(WaitMilliseconds(0), 0);
  EXPECT_EQ(WaitMilliseconds(-3), 0);
  const std::uint32_t since = kit::MillisecondsSinceStart();
  Sleep(2);
  EXPECT_GE(kit::MillisecondsSinceStart(), since + 2);
}

int ChildAcquires() {
  const pid_t pid = fork();
  if (pid == 0) _exit(kit::AcquireInstanceLock() ? 1 : 0);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SysMiscTest, SecondCopyInTheSameFolderIsRefused) {
  ASSERT_TRUE(kit::AcquireInstanceLock());
  EXPECT_TRUE(kit::AcquireInstanceLock());  // the holder asking again
  // The folder itself is locked: no file is made for it.
  EXPECT_EQ(fs::path(KitInstanceLockPath()), fs::current_path());
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
  EXPECT_EQ(ChildAcquires(), 0);
  kit::ReleaseInstanceLock();
  EXPECT_EQ(ChildAcquires(), 1);  // free again once released
  ASSERT_TRUE(kit::AcquireInstanceLock());
  kit::ReleaseInstanceLock();
}

}  // namespace
