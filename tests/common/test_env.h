// Shared test fixtures: every test runs in a fresh temporary working folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qmtest {

// Makes a new empty folder under the system's temporary folder.
std::filesystem::path MakeTempDir(const std::string& tag);
// Copies the built game data (dat/, model/, audio/) into `dest`.
void CopyRunData(const std::filesystem::path& dest);
// Writes `bytes` to `path`, creating parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A test that runs in its own empty working folder, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace qmtest
