// The game's files and data files opened while a cause that passes stands in
// the way (another program's lease, no descriptor or memory left, an
// interrupted call): read once it passed; when it outlasts the moment, not
// read, and the log says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "archive/file_access.h"
#include "common/test_env.h"
#include "frame/file_helpers.h"
#include "frame/fs_faults.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "texts.h"
#include "tools/dxapack/dxapack.h"

namespace {

namespace fs = std::filesystem;

class ReadForAMomentTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("dat");
  }
};

TEST_F(ReadForAMomentTest, AFileIsReadOnceThePassingCauseIsGone) {
  struct Reader {
    const char* what;
    const char* file;  // the name whose opens are refused
    std::function<void()> write;
    std::function<bool()> read;  // whether it was read
    std::function<void()> end = [] {};
  };
  const Reader readers[] = {
      {"spell names", "spellname.dat", [] { qmtest::WriteFile("dat/spellname.dat", "Moonfall\n"); },
       [] {
         const auto data = std::make_unique<SpellData>();
         data->LoadNames();
         return std::string(data->names[0]) == "Moonfall";
       }},
      {"a whole file", "notes.txt", [] { qmtest::WriteFile("dat/notes.txt", "kept"); },
       [] {
         std::string text;
         bool tooLong = false;
         return ReadWholeFile("dat\\notes.txt", &text, 100, &tooLong) && text == "kept";
       }},
      {"a plain data file", "plain.bin", [] { qmtest::WriteFile("dat/plain.bin", "data"); },
       [] {
         std::string bytes;
         return ReadWholeDataFile("dat\\plain.bin", &bytes) && bytes == "data";
       }},
      {"an archive", "pack.DXA",
       [] {
         InstallArchiveFileAccess();
         dxapack::ArchiveWriter writer{dxapack::Options{}};
         writer.AddFile("inner.bin", "packed");
         qmtest::WriteFile("pack.DXA", writer.Build());
       },
       [] {
         archive::ReleaseUnusedArchives();
         std::string bytes;
         return ReadWholeDataFile("pack\\inner.bin", &bytes) && bytes == "packed";
       },
       [] { RemoveArchiveFileAccess(); }},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.what);
    r.write();
    ASSERT_TRUE(r.read());
    qmtest::ExpectReadOnceEachPassingCausePasses(r.file, r.read, EMFILE);
    r.end();
    const std::string log = qmtest::ReadFile("Log.txt");
    EXPECT_NE(log.find(std::string(r.file) + txt::LogCantReadNow + txt::LogNoHandlesLeft), std::string::npos) << log;
  }
}

}  // namespace
