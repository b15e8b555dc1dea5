#include "frame/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/test_env.h"

namespace {

namespace fs = std::filesystem;

using SafeFileTest = qmtest::TempDirTest;

// A damaged file that could not be moved aside is kept from every save for
// the rest of the run: that file, where it is, and not whatever file of
// another folder the same name stands for later.
TEST_F(SafeFileTest, AFileKeptInPlaceIsThatFileAndNoOtherOfTheSameName) {
  const fs::path first = dir_ / "first";
  const fs::path second = dir_ / "second";
  fs::create_directories(first / "dat");
  fs::create_directories(second / "dat");
  qmtest::WriteFile(first / "dat" / "score.dat", "damaged");
  qmtest::WriteFile(first / "dat" / "score.dat.bak", "earlier");
  for (int n = 2; n <= 1000; ++n) qmtest::WriteFile(first / "dat" / ("score.dat.bak" + std::to_string(n)), "earlier");
  fs::current_path(first);
  EXPECT_FALSE(MoveDamagedFileAside("dat\\score.dat"));
  EXPECT_FALSE(WriteFileReplacing("dat\\score.dat", "new", 3));
  EXPECT_EQ(qmtest::ReadFile(first / "dat" / "score.dat"), "damaged");
  fs::current_path(second);
  EXPECT_TRUE(WriteFileReplacing("dat\\score.dat", "new", 3));
  EXPECT_EQ(qmtest::ReadFile(second / "dat" / "score.dat"), "new");
  fs::current_path(first);
  EXPECT_FALSE(WriteFileReplacing("dat\\score.dat", "new", 3));
  EXPECT_FALSE(WriteFileReplacing((fs::current_path() / "dat" / "score.dat").string(), "new", 3));
  EXPECT_EQ(qmtest::ReadFile(first / "dat" / "score.dat"), "damaged");
}

}  // namespace
