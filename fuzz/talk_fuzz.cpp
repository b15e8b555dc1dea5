// Story dialogue as anyone may edit it: the input is "dat\story11.dat". The
// block reads it, then its conversations are started one after another and
// played to their ends, updated and drawn, with the skip keys pressed now and
// then (and at double speed when the first byte is odd, as bosses' closing
// talk runs).
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "stage/input_log.h"
#include "stage/talk.h"
#include "texts.h"

namespace {

constexpr int kMaxFrames = 3000;
constexpr int kMaxTalks = 40;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  for (int stage = 1; stage <= 3 && fuzzkit::WantSeeds(); ++stage)
    for (int c = 1; c <= 2; ++c) {
      const std::string name = "story" + std::to_string(stage) + std::to_string(c) + ".dat";
      fuzzkit::WriteSeed(name, fuzzkit::DataFile(name));
    }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::WriteFile("dat/story11.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  auto talk = std::make_unique<Talk>();
  if (!talk->Load(StoryPath(1, 0))) fuzzkit::Fail("a dialogue file that exists does not open");
  talk->SetNameA(txt::StagePlayerNameKestra);
  talk->SetNameB(txt::StagePlayerNameSabel);
  const bool fast = size > 0 && (data[0] & 1);
  int frame = 0;
  for (int t = 0; t < kMaxTalks && frame < kMaxFrames && talk->codeIndex + 1 < talk->codeCount; ++t) {
    talk->Start(fast);
    while (talk->active && frame < kMaxFrames) {
      // Ex shot held for a while, shot pressed every fifth frame.
      const std::uint8_t held = frame % 40 < 20 ? log_bit::kExShot : 0;
      const std::uint8_t pressed = frame % 5 == 0 ? log_bit::kShot : 0;
      talk->Update(held | pressed, pressed);
      talk->Draw();
      ++frame;
    }
  }
  fuzzkit::RestoreDataFile("story11.dat");
  return 0;
}
