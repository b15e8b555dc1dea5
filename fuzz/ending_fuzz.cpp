// The ending's texts as anyone may edit them: the first byte picks the
// character, then come the story file of that character and the credit file
// (as parts). The ending scene reads them and runs to the result scene with
// the ex-shot button held (everything 21 times faster), drawn every frame.
#include <cstdint>
#include <memory>
#include <string>

#include "frame/config.h"
#include "frame/game_status.h"
#include "fuzz/fuzz_kit.h"
#include "menus/scene_ending.h"

namespace {

// Long enough for the whole ending fast-forwarded, whatever the texts hold.
constexpr int kMaxFrames = 4000;

std::string StoryName(int character) { return "ending_story" + std::to_string(character + 1) + ".dat"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(true);
  for (int c = 0; c <= 1 && fuzzkit::WantSeeds(); ++c) {
    const std::string seed = std::string(1, static_cast<char>(c)) +
                             fuzzkit::Parts::Join({fuzzkit::DataFile(StoryName(c)),
                                                   fuzzkit::DataFile("ending_credit.dat")});
    fuzzkit::WriteSeed("ending" + std::to_string(c), seed);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::ResetGlobals();
  fuzzkit::Parts in(data, size);
  const int character = in.Byte() % 2;
  g_gameStatus.character = static_cast<std::uint16_t>(character);
  fuzzkit::WriteFile("dat/" + StoryName(character), in.Next());
  fuzzkit::WriteFile("dat/ending_credit.dat", in.Next());

  auto scene = std::make_unique<Scene_Ending>();
  if (!scene->Initialize(false)) fuzzkit::Fail("the ending's texts exist but do not open");
  for (int f = 0; f < kMaxFrames; ++f)
    if (fuzzkit::Frame(*scene, g_config.button4) != 0) break;
  scene->Finalize();
  scene.reset();
  fuzzkit::RestoreDataFile(StoryName(character));
  fuzzkit::RestoreDataFile("ending_credit.dat");
  return 0;
}
