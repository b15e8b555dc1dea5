// The files a play scene reads (its script, a dialogue, the stage log, the
// replay it plays) opened while a cause that passes stands in the way: read
// once it passed; when it outlasts the moment, not read, and the log says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "frame/fs_faults.h"
#include "input_log_fixture.h"
#include "stage/input_log.h"
#include "stage/stage_script.h"
#include "stage/talk.h"
#include "texts.h"

namespace {

using qmtest::AppendI32;
using qmtest::WriteFile;

class ReadForAMomentTest : public qmtest::LiveStageTest {
 protected:
  void SetUp() override {
    LiveStageTest::SetUp();
    MakePool(PoolId::StageLoader);
  }

  // A stage log header that counts `count` entries, and the entries.
  static std::string StageLog(std::int32_t count) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) AppendI32(&bytes, -1);
    AppendI32(&bytes, count);
    AppendI32(&bytes, 0);
    AppendI32(&bytes, 0);
    return bytes + std::string(4 * static_cast<std::size_t>(count), '\x01');
  }
  static std::string PracticeReplay() {
    ReplayHeader header;
    header.playMode = kPlayPractice;
    header.stage = 1;
    std::string bytes(ReplayHeader::kBytes, '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t*>(bytes.data()));
    for (const std::int64_t field : {0, 0, 2, 7}) AppendI32(&bytes, field);
    return bytes + StageLog(2);
  }
};

TEST_F(ReadForAMomentTest, AFileIsReadOnceThePassingCauseIsGone) {
  struct Reader {
    const char* file;
    std::string bytes;
    std::function<bool()> load;  // whether it was read
  };
  const Reader readers[] = {
      {"stage1.dat", std::string(28, '\0'),  // one record at frame 0, then the file's end
       [this] {
         DeleteAllTasks(Stage().stageLoaderPool);
         return LoadStageScript(StageScriptPath(1)) && Stage().stageLoaderPool->LiveCount() == 1;
       }},
      {"story11.dat", "hello\nend\n0\n",
       [] {
         const auto talk = std::make_unique<Talk>();
         return talk->Load(StoryPath(1, 0)) && std::string(talk->lines[1]) == "hello";
       }},
      {"stage1_pry", StageLog(17), [] { return GetStageLogEntryCount(1) == 17; }},
      {"velmor_replay01.rpy", PracticeReplay(),
       [this] {
         NewScene();
         g_gameStatus.playMode = kPlayReplay;
         g_gameStatus.replaySlot = 1;
         return Stage().LoadReplay() && g_gameStatus.seed == 7u;
       }},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.file);
    const std::string folder = std::string(r.file).find(".rpy") != std::string::npos ? "rpy" : "dat";
    WriteFile(dir_ / folder / r.file, r.bytes);
    ASSERT_TRUE(r.load());
    qmtest::ExpectReadOnceEachPassingCausePasses(r.file, r.load, EWOULDBLOCK);
    const std::string log = qmtest::ReadFile(dir_ / "Log.txt");
    EXPECT_NE(log.find(std::string(r.file) + txt::LogCantReadNow + txt::LogHeldByAnother), std::string::npos) << log;
  }
}

}  // namespace
