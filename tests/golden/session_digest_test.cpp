// What the comparison of two session digests names when a slip changes a
// page as it slides: the frames of the slide keep only hashes of their calls,
// so the call is named from the first frame after them told whole; and when
// the played digest is short of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "golden/session_digest.h"
#include "platform/kit_test.h"

namespace {

struct SlipCase {
  const char* name;
  int slipFrom, slipTo;  // the frames (from 0) where the played page draws one image elsewhere
  int playedFrames;
  bool blinking;  // a bar on the page changes every frame, so no two frames are alike
  std::string named;  // after "session s, step a page slides: "
};

void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.name; }

// A page of 100 images: its first frame, four frames that move every image
// (kept by hashes), then at rest.
std::vector<std::string> SlidingPage(const std::filesystem::path& folder, int frames, int slipFrom, int slipTo,
                                     bool blinking) {
  golden::SessionDigest digest(folder);
  digest.BeginStep("a page slides");
  for (int frame = 0; frame < frames; ++frame) {
    for (int i = 0; i < 100; ++i) {
      KitCall call;
      call.name = "DrawImage";
      const bool slipped = i == 70 && frame >= slipFrom && frame < slipTo;
      const bool lit = blinking && i == 0 && frame % 2 == 1;
      call.ints = {i + 10 * std::min(frame, 4), slipped || lit ? 1 : 0};
      call.intCount = 2;
      digest.Call(call);
    }
    digest.Flush(true);
  }
  digest.EndStep();
  return digest.Lines();
}

const SlipCase kSlips[] = {
    {"OnlyInAWholeFrame", 0, 1, 10, false,
     "frame 1: call 70: recorded DrawImage #-1 70,0, played back DrawImage #-1 70,1 (recorded 100 calls, played back "
     "100)"},
    {"FromTheSlideOn", 2, 10, 10, false,
     "frame 3: calls 64 to 127 (of a frame kept by hashes) (recorded 100 calls, played back 100); the first frame "
     "told whole that differs is frame 5: call 70: recorded DrawImage #-1 110,0, played back DrawImage #-1 110,1 "
     "(recorded 100 calls, played back 100)"},
    {"OnlyInTheSlide", 1, 4, 10, false,
     "frame 2: calls 64 to 127 (of a frame kept by hashes) (recorded 100 calls, played back 100); no frame told "
     "whole differs after it in the step"},
    {"FromTheSlideOnWhileABarBlinks", 2, 10, 10, true,
     "frame 3: calls 64 to 127 (of a frame kept by hashes) (recorded 100 calls, played back 100); the first frame "
     "told whole that differs is frame 6: call 70: recorded DrawImage #-1 110,0, played back DrawImage #-1 110,1 "
     "(recorded 100 calls, played back 100)"},
    {"InTheSlideAndTheStepGoesOn", 3, 4, 11, false,
     "frame 4: calls 64 to 127 (of a frame kept by hashes) (recorded 100 calls, played back 100); after it, the step "
     "went on past its recorded end with frame 11"},
};

class HashedFrameDifference : public qmtest::TempDirTest, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(HashedFrameDifference, NamesTheFirstWholeFrameAndCall) {
  const SlipCase& c = GetParam();
  const std::vector<std::string> recorded = SlidingPage(dir_, 10, 0, 0, c.blinking);
  const std::vector<std::string> played = SlidingPage(dir_, c.playedFrames, c.slipFrom, c.slipTo, c.blinking);
  EXPECT_EQ(golden::FirstSessionDifference("s", recorded, played), "session s, step a page slides: " + c.named + "\n");
  EXPECT_EQ(golden::FirstSessionDifference("s", recorded, recorded), "");
}

INSTANTIATE_TEST_SUITE_P(Slips, HashedFrameDifference, ::testing::ValuesIn(kSlips),
                         [](const ::testing::TestParamInfo<SlipCase>& info) { return std::string(info.param.name); });

// A played digest short of steps says what it holds, not that the program
// stopped there: a run that crashed after every step wrote no digest at all.
TEST(SessionDifference, ShortPlaybackNamesTheDigestsEnds) {
  const std::vector<std::string> recorded = {"step start-up", "frame 1 n=0 h=0", "step quit", "exit 0"};
  const struct {
    std::vector<std::string> played;
    std::string named;
  } cases[] = {
      {{}, "session s: no step was played back; the recorded digest begins with step start-up"},
      {{"step start-up", "frame 1 n=0 h=0"},
       "session s: the played digest ends after step start-up; the recorded one goes on to step quit"},
  };
  for (const auto& c : cases) EXPECT_EQ(golden::FirstSessionDifference("s", recorded, c.played), c.named);
}

}  // namespace
