// Shared test fixtures: every test runs in a fresh temporary working folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmtest {

// Makes a new empty folder under the system's temporary folder.
std::filesystem::path MakeTempDir(const std::string& tag);
// Copies the built game data (dat/, model/, audio/) into `dest`.
void CopyRunData(const std::filesystem::path& dest);
// Writes `bytes` to `path`, creating parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// The names in a folder, sorted (a save must leave no temporary file behind).
std::vector<std::string> FileNames(const std::filesystem::path& folder);

// While it lives, no file can grow past `bytes` (writes fail with EFBIG): a
// failed save that works for any user, root included.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t previous_;
  void (*previousHandler_)(int);
};
// A PNG file's bytes for `rgba` (rows top first, 4 bytes a pixel); empty on failure.
// The code-page-932 bytes of a UTF-8 text, as the game holds its texts, so
// tests can write Japanese as it reads; fails the test on a character that
// has no such bytes.
std::string Cp932(std::string_view utf8);
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

// A test that runs in its own empty working folder, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

// A temporary working folder with the kit started under its null renderer
// (images, sounds and models load; nothing is drawn). PrepareFolder runs first.
class NullKitTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual void PrepareFolder() {}
};

// The kit started on the real GL path (the offscreen software rasterizer) in
// a 640 x 480 window, drawing into a render target of targetWidth_ x
// targetHeight_ (set them in the constructor), selected; Pixel reads back.
class GlTargetTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // One 0xAARRGGBB pixel of `target`, by default the test's own.
  std::uint32_t Pixel(int x, int y, int target = 0);
  int targetWidth_ = 16;
  int targetHeight_ = 16;
  int target_ = -1;
};

}  // namespace qmtest
