#include "frame/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"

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

// The score and spell result files are read at start-up and saved much
// later: a link put at the name in between, to someone's document, is kept
// whole aside, and the document is not saved over.
TEST_F(SafeFileTest, ALaterSaveReplacesTheGamesOwnFileAndNoDocumentPutThereSinceItWasRead) {
  struct Case {
    const char* file;
    bool (*save)();
    bool (*load)();
  };
  static ScoreData score;
  static SpellData spells;
  const Case cases[] = {
      {"score.dat", [] { return score.Save(); }, [] { return score.Load(); }},
      {"spellresult.dat", [] { return spells.SaveResults(); }, [] { return spells.LoadResults(); }},
  };
  fs::create_directories(dir_ / "dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path at = dir_ / "dat" / c.file;
    ASSERT_TRUE(c.save());
    const std::string saved = qmtest::ReadFile(at);
    ASSERT_TRUE(c.load());
    qmtest::WriteFile(dir_ / "document.txt", "the player's essay");
    fs::remove(at);
    fs::create_symlink("../document.txt", at);
    EXPECT_TRUE(c.save());
    EXPECT_EQ(qmtest::ReadFile(dir_ / "document.txt"), "the player's essay");
    EXPECT_FALSE(fs::is_symlink(at));
    EXPECT_TRUE(qmtest::ReadFile(at) == saved) << "not the saved record";
    const fs::path aside = dir_ / "dat" / (std::string(c.file) + ".bak");
    ASSERT_TRUE(fs::is_symlink(aside));
    EXPECT_EQ(fs::read_symlink(aside), "../document.txt");
  }
}

// What the loads take is the game's own to the saves too: a file shorter
// than its header, read over the defaults, is replaced in place, with
// nothing set aside.
TEST_F(SafeFileTest, AShortFileTheLoadTakesIsReplacedInPlace) {
  static ScoreData score;
  static SpellData spells;
  struct Case {
    const char* file;
    std::string content;
    bool (*load)();
    bool (*save)();
  };
  const Case cases[] = {
      {"score.dat", "", [] { return score.Load(); }, [] { return score.Save(); }},
      {"score.dat", std::string("\xCC\x21\x00\x00", 4), [] { return score.Load(); }, [] { return score.Save(); }},
      {"spellresult.dat", "", [] { return spells.LoadResults(); }, [] { return spells.SaveResults(); }},
      {"spellresult.dat", std::string("\xAA", 1), [] { return spells.LoadResults(); }, [] { return spells.SaveResults(); }},
  };
  fs::create_directories(dir_ / "dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.content.size()) + " bytes");
    for (const std::string& name : qmtest::FileNames(dir_ / "dat")) fs::remove(dir_ / "dat" / name);
    score.Reset();
    spells.Reset();
    qmtest::WriteFile(dir_ / "dat" / c.file, c.content);
    ASSERT_TRUE(c.load());
    EXPECT_TRUE(c.save());
    EXPECT_EQ(qmtest::FileNames(dir_ / "dat"), std::vector<std::string>{c.file});
  }
}

}  // namespace
