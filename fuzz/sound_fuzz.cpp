// Sounds as the kit's sound reader gets them: the input's first byte says
// whether the file is made long enough to be streamed as music is (padded
// with silence past the size at which the kit streams), the rest is the file.
// A sound that loads is played once and looped from a point while the mix
// runs, then stopped and released.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// Above the size from which the kit streams a file instead of holding it.
constexpr std::size_t kStreamedBytes = (1 << 20) + 4096;

void Mix(int frames) {
  static std::vector<std::int16_t> out;
  out.resize(static_cast<std::size_t>(frames) * 2);
  KitMixAudio(out.data(), frames);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(false);
  KitPauseAudioDevice(true);
  if (fuzzkit::WantSeeds()) {
    fuzzkit::WriteSeed("scissors", std::string(1, '\0') + fuzzkit::ReadFile("audio/scissors.wav"));
    fuzzkit::WriteSeed("music_head", std::string(1, '\1') + fuzzkit::ReadFile("audio/stage1.wav").substr(0, 4096));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) file.resize(std::max(file.size(), kStreamedBytes), '\0');
  fuzzkit::WriteFile("dat/fuzz.wav", file);
  const int sound = LoadSoundFile("dat\\fuzz.wav", 3, -1);
  if (sound == -1) return 0;
  SetSoundVolume(200, sound);
  PlaySoundHandle(sound, 1, 1);
  Mix(2048);
  PlaySoundHandle(sound, 1, 1);
  Mix(1024);
  StopSound(sound);
  SetSoundLoopPoint(1 + GetSoundLengthMs(sound) / 2, sound);
  PlaySoundHandle(sound, 3, 1);
  Mix(8192);
  StopSound(sound);
  if (IsSoundPlaying(sound) != 0) fuzzkit::Fail("a stopped sound still plays");
  ReleaseSound(sound);
  return 0;
}
