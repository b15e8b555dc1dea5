// Sound under the dummy audio driver, mixed by hand with the device paused:
// volume, the rotation over a handle's three voices, and loop points.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/test_env.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

#include <SDL.h>
#include <algorithm>
#include <filesystem>

namespace {

void Put16(std::string* s, int v) {
  s->push_back(static_cast<char>(v & 0xff));
  s->push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string* s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A PCM WAV image; `sample(frame, channel)` gives each sample.
template <typename F>
std::string MakeWav(int rate, int channels, int bits, int frames, F sample) {
  std::string data;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const int v = sample(f, c);
      if (bits == 8) data.push_back(static_cast<char>(v));
      else Put16(&data, v);
    }
  }
  const int blockAlign = channels * bits / 8;
  std::string wav = "RIFF";
  Put32(&wav, static_cast<std::uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  Put32(&wav, 16);
  Put16(&wav, 1);
  Put16(&wav, channels);
  Put32(&wav, static_cast<std::uint32_t>(rate));
  Put32(&wav, static_cast<std::uint32_t>(rate * blockAlign));
  Put16(&wav, blockAlign);
  Put16(&wav, bits);
  wav += "data";
  Put32(&wav, static_cast<std::uint32_t>(data.size()));
  return wav + data;
}

// Left channel = frame number, so the mix shows where a voice plays.
constexpr int kFrames = 1000;
std::string RampWav() {
  return MakeWav(44100, 2, 16, kFrames, [](int f, int c) { return c == 0 ? f : -f; });
}

class SysSoundTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(kit::AudioStart());
    KitPauseAudioDevice(true);
    ASSERT_EQ(KitAudioSampleRate(), 44100);
    qmtest::WriteFile("audio/ramp.wav", RampWav());
  }
  void TearDown() override {
    kit::AudioStop();
    TempDirTest::TearDown();
  }
  std::vector<std::int16_t> Mix(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 12345);
    KitMixAudio(out.data(), frames);
    return out;
  }
  static int Left(const std::vector<std::int16_t>& mix, int frame) { return mix[frame * 2]; }
};

double ExpectedGain(int v) {
  if (v <= 0) return 0.0;
  const long att = static_cast<long>(1000.0 * std::log10(std::min(v, 255) / 255.0));
  return std::pow(10.0, att / 2000.0);
}

TEST_F(SysSoundTest, LoadsWavFilesAndRejectsBadOnes) {
  const int s = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GT(s, 0);
  EXPECT_EQ(GetSoundLengthMs(s), kFrames * 1000 / 44100);
  EXPECT_EQ(IsSoundPlaying(s), 0);

  // Other formats are converted on load: 22050 Hz 8-bit mono of 0.5 s.
  qmtest::WriteFile("audio/low.wav", MakeWav(22050, 1, 8, 11025, [](int, int) { return 200; }));
  const int low = LoadSoundFile("audio\\low.wav", 3, -1);
  ASSERT_GT(low, 0);
  EXPECT_NEAR(GetSoundLengthMs(low), 500, 2);
  ASSERT_EQ(PlaySoundHandle(low, 1, 1), 0);
  const auto mix = Mix(4410);
  EXPECT_GT(Left(mix, 100), 0);
  EXPECT_EQ(Left(mix, 100), mix[201]);  // mono goes to both sides
  EXPECT_NEAR(KitSoundVoicePosition(low, 0), 2205, 2);  // in the file's own frames

  EXPECT_EQ(LoadSoundFile("audio\\missing.wav", 3, -1), -1);
  qmtest::WriteFile("audio/bad.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
  EXPECT_EQ(LoadSoundFile("audio\\bad.wav", 3, -1), -1);
  std::string cut = RampWav();
  cut.resize(30);
  qmtest::WriteFile("audio/cut.wav", cut);
  EXPECT_EQ(LoadSoundFile("audio\\cut.wav", 3, -1), -1);
}

TEST_F(SysSoundTest, BadHandlesAndNoneAreRefused) {
  const int s = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GT(s, 0);
  for (int bad : {0, -1, s + 1, s ^ 0x10000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(IsSoundPlaying(bad), -1);
    EXPECT_EQ(StopSound(bad), -1);
    EXPECT_EQ(PlaySoundHandle(bad, 1, 1), -1);
    EXPECT_EQ(SetSoundVolume(100, bad), -1);
    EXPECT_EQ(SetSoundLoopPoint(10, bad), -1);
    EXPECT_EQ(GetSoundLengthMs(bad), -1);
  }
  EXPECT_EQ(PlaySoundHandle(s, 2, 1), -1);  // only background once and loop
  EXPECT_EQ(ReleaseSound(s), 0);
  EXPECT_EQ(IsSoundPlaying(s), -1);
  EXPECT_EQ(ReleaseSound(s), -1);
  // A new sound in the freed slot does not answer to the old handle.
  const int again = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GT(again, 0);
  EXPECT_NE(again, s);
  EXPECT_EQ(IsSoundPlaying(s), -1);
}

TEST_F(SysSoundTest, VolumeIsAnAttenuationAppliedAtOnce) {
  const int s = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GT(s, 0);
  EXPECT_DOUBLE_EQ(KitSoundGain(s), 1.0);
  struct Case {
    int volume;
    double gain;
  } cases[] = {
      {255, 1.0}, {300, 1.0}, {0, 0.0}, {-4, 0.0},
      // 1000·log10(v/255) hundredths of a dB, whole hundredths.
      {128, std::pow(10.0, -299 / 2000.0)}, {13, std::pow(10.0, -1292 / 2000.0)},
      {25, ExpectedGain(25)}, {127, ExpectedGain(127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    ASSERT_EQ(SetSoundVolume(c.volume, s), 0);
    EXPECT_NEAR(KitSoundGain(s), c.gain, 1e-12);
  }

  ASSERT_EQ(SetSoundVolume(255, s), 0);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  const auto full = Mix(400);
  EXPECT_EQ(Left(full, 399), 399);
  EXPECT_EQ(full[399 * 2 + 1], -399);
  ASSERT_EQ(SetSoundVolume(128, s), 0);  // the playing voice changes at once
  const auto half = Mix(100);
  EXPECT_NEAR(Left(half, 99), 499 * ExpectedGain(128), 1.0);
  ASSERT_EQ(SetSoundVolume(0, s), 0);
  const auto mute = Mix(100);
  EXPECT_EQ(Left(mute, 50), 0);
  EXPECT_EQ(IsSoundPlaying(s), 1);  // muted, still playing
}

TEST_F(SysSoundTest, PlaysRotateOverThreeVoicesAndAFourthRestartsTheOldest) {
  const int s = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GT(s, 0);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  Mix(100);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  Mix(100);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  Mix(100);
  EXPECT_EQ(KitSoundVoicePosition(s, 0), 300);
  EXPECT_EQ(KitSoundVoicePosition(s, 1), 200);
  EXPECT_EQ(KitSoundVoicePosition(s, 2), 100);
  // Three copies overlap: their samples add up.
  const auto three = Mix(1);
  EXPECT_EQ(Left(three, 0), 300 + 200 + 100);

  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);  // the fourth: voice 0 starts again
  EXPECT_EQ(KitSoundVoicePosition(s, 0), 0);
  EXPECT_EQ(KitSoundVoicePosition(s, 1), 201);
  EXPECT_EQ(KitSoundVoicePosition(s, 2), 101);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);  // then voice 1
  EXPECT_EQ(KitSoundVoicePosition(s, 0), 0);
  EXPECT_EQ(KitSoundVoicePosition(s, 1), 0);
  EXPECT_EQ(KitSoundVoicePosition(s, 2), 101);

  // A play once ends at the end of the sound; the voice is then idle.
  Mix(kFrames - 101);
  EXPECT_EQ(KitSoundVoicePosition(s, 2), -1);
  EXPECT_EQ(IsSoundPlaying(s), 1);
  Mix(101);
  EXPECT_EQ(IsSoundPlaying(s), 0);
  const auto silent = Mix(10);
  EXPECT_EQ(Left(silent, 5), 0);

  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  ASSERT_EQ(PlaySoundHandle(s, 3, 1), 0);
  EXPECT_EQ(StopSound(s), 0);  // stops every voice
  EXPECT_EQ(IsSoundPlaying(s), 0);
}

TEST_F(SysSoundTest, LoopPointMakesABackgroundPlayContinueFromIt) {
  const int s = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GT(s, 0);
  ASSERT_EQ(SetSoundLoopPoint(10, s), 0);  // 441 frames
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  const auto first = Mix(kFrames + 10);
  EXPECT_EQ(Left(first, kFrames - 1), kFrames - 1);
  EXPECT_EQ(Left(first, kFrames), 441);
  EXPECT_EQ(Left(first, kFrames + 9), 450);
  // Again and again.
  Mix(kFrames - 441 - 10);
  const auto second = Mix(2);
  EXPECT_EQ(Left(second, 0), 441);
  EXPECT_EQ(IsSoundPlaying(s), 1);

  // A loop point past the end loops from the start.
  ASSERT_EQ(SetSoundLoopPoint(5000, s), 0);
  EXPECT_EQ(StopSound(s), 0);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  const auto wrapped = Mix(kFrames + 5);
  EXPECT_EQ(Left(wrapped, kFrames + 3), 3);

  // A play that loops without a loop point starts over from 0.
  ASSERT_EQ(SetSoundLoopPoint(-1, s), 0);
  EXPECT_EQ(StopSound(s), 0);
  ASSERT_EQ(PlaySoundHandle(s, 3, 1), 0);
  const auto looped = Mix(2 * kFrames + 5);
  EXPECT_EQ(Left(looped, 2 * kFrames + 4), 4);
  // Without a loop point a background play stops at the end.
  EXPECT_EQ(StopSound(s), 0);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  const auto once = Mix(kFrames + 5);
  EXPECT_EQ(Left(once, kFrames + 2), 0);
  EXPECT_EQ(IsSoundPlaying(s), 0);
}

TEST_F(SysSoundTest, LoudMixesClipInsteadOfWrapping) {
  qmtest::WriteFile("audio/loud.wav", MakeWav(44100, 2, 16, 100, [](int, int) { return 30000; }));
  const int s = LoadSoundFile("audio\\loud.wav", 3, -1);
  ASSERT_GT(s, 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  const auto mix = Mix(10);
  EXPECT_EQ(Left(mix, 5), 32767);
}

}  // namespace

// The game's own sounds are 22050 Hz mono and play at the device's 44100 Hz
// stereo. Resampling while mixing must sound like converting the whole file
// at load: one effect over one piece of music, against SDL's own conversion.
std::vector<float> ConvertedAtLoad(const std::string& wav, int frames) {
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 0.0f);
  if (SDL_LoadWAV_RW(rw, 1, &spec, &data, &length) == nullptr) {
    ADD_FAILURE() << SDL_GetError();
    return out;
  }
  SDL_AudioCVT cvt{};
  SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, 44100);
  std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), data, length);
  SDL_FreeWAV(data);
  cvt.len = static_cast<int>(length);
  cvt.buf = work.data();
  if (cvt.needed) SDL_ConvertAudio(&cvt);
  const auto* samples = reinterpret_cast<const std::int16_t*>(work.data());
  const std::size_t count = static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len) / sizeof(std::int16_t);
  for (std::size_t i = 0; i < out.size() && i < count; ++i) out[i] = samples[i];
  return out;
}

// The first `frames` frames of a 16-bit WAV image, as a WAV image.
std::string Head(const std::string& wav, int frames) {
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(rw, 1, &spec, &data, &length) == nullptr || SDL_AUDIO_BITSIZE(spec.format) != 16) {
    ADD_FAILURE() << "not a 16-bit WAV image";
    if (data) SDL_FreeWAV(data);
    return {};
  }
  const auto* samples = reinterpret_cast<const std::int16_t*>(data);
  const int available = static_cast<int>(length / 2 / spec.channels);
  const std::string head = MakeWav(spec.freq, spec.channels, 16, std::min(frames, available),
                                   [&](int f, int c) { return samples[f * spec.channels + c]; });
  SDL_FreeWAV(data);
  return head;
}

TEST_F(SysSoundTest, ResamplingWhilePlayingMatchesConvertingAtLoad) {
  const std::filesystem::path run = QM_RUN_DIR;
  if (!std::filesystem::exists(run / "audio" / "stage1.wav")) GTEST_SKIP() << "the game's sounds are not built";
  const std::string effect = qmtest::ReadFile(run / "audio" / "Crash1.wav");
  const std::string music = Head(qmtest::ReadFile(run / "audio" / "stage1.wav"), 2 * 22050);
  qmtest::WriteFile("audio/effect.wav", effect);
  qmtest::WriteFile("audio/music.wav", music);
  const int e = LoadSoundFile("audio\\effect.wav", 3, -1);
  const int m = LoadSoundFile("audio\\music.wav", 3, -1);
  ASSERT_GE(e, 0);
  ASSERT_GE(m, 0);
  ASSERT_EQ(PlaySoundHandle(m, 3, 1), 0);
  ASSERT_EQ(PlaySoundHandle(e, 1, 1), 0);

  constexpr int kFramesMixed = 44100;  // a second
  std::vector<std::int16_t> mixed;
  for (int done = 0; done < kFramesMixed; done += 512) {
    const std::vector<std::int16_t> part = Mix(512);
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  std::vector<float> reference = ConvertedAtLoad(music, kFramesMixed);
  const std::vector<float> effectAtLoad = ConvertedAtLoad(effect, kFramesMixed);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    reference[i] = std::clamp(reference[i] + effectAtLoad[i], -32768.0f, 32767.0f);
  }

  double signal = 0.0, error = 0.0, worst = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const double d = mixed[i] - reference[i];
    signal += reference[i] * reference[i];
    error += d * d;
    worst = std::max(worst, std::fabs(d));
  }
  ASSERT_GT(signal, 0.0);
  // Both resamplers filter differently near the top of the band; what is
  // left must be far below the sound itself (under -46 dB).
  EXPECT_LT(std::sqrt(error / signal), 0.005) << "worst sample difference " << worst;
}

TEST_F(SysSoundTest, LoopPointsStayExactInTheFilesOwnFrames) {
  // 22050 Hz mono: every second device frame falls on a whole file frame.
  qmtest::WriteFile("audio/half.wav", MakeWav(22050, 1, 16, kFrames, [](int f, int) { return f * 10; }));
  const int s = LoadSoundFile("audio\\half.wav", 3, -1);
  ASSERT_GE(s, 0);
  EXPECT_EQ(GetSoundLengthMs(s), kFrames * 1000 / 22050);
  ASSERT_EQ(SetSoundLoopPoint(10, s), 0);  // file frame 220
  ASSERT_EQ(PlaySoundHandle(s, 3, 1), 0);
  const std::vector<std::int16_t> mix = Mix(2 * kFrames + 8);
  EXPECT_EQ(Left(mix, 2 * 500), 5000);
  EXPECT_EQ(Left(mix, 2 * kFrames), 2200);
  EXPECT_EQ(Left(mix, 2 * kFrames + 2), 2210);
  EXPECT_EQ(mix[2 * 500 * 2 + 1], 5000);  // both sides
  EXPECT_EQ(KitSoundVoicePosition(s, 0), 224);
}

TEST_F(SysSoundTest, SoundsReadAheadLoadAsIfReadThen) {
  qmtest::WriteFile("audio/cut.wav", RampWav().substr(0, 30));
  PrefetchSoundFile("audio\\ramp.wav");
  PrefetchSoundFile("audio\\cut.wav");
  PrefetchSoundFile("audio\\missing.wav");
  PrefetchSoundFile("audio\\never_loaded.wav");
  const int s = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GE(s, 0);
  EXPECT_EQ(GetSoundLengthMs(s), kFrames * 1000 / 44100);
  ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
  EXPECT_EQ(Left(Mix(10), 7), 7);
  EXPECT_EQ(LoadSoundFile("audio\\cut.wav", 3, -1), -1);
  EXPECT_EQ(LoadSoundFile("audio\\missing.wav", 3, -1), -1);
}

// A file whose samples end before its header says they do is refused at
// load, whether it is held whole or streamed.
TEST_F(SysSoundTest, FilesCutShortAfterTheirHeaderAreRefused) {
  auto sample = [](int f, int) { return f % 1000; };
  for (int frames : {120000, 600000}) {  // held whole, streamed
    std::string wav = MakeWav(22050, 1, 16, frames, sample);
    wav.resize(wav.size() - 2 * 1000);
    qmtest::WriteFile("audio/cut.wav", wav);
    EXPECT_EQ(LoadSoundFile("audio\\cut.wav", 3, -1), -1) << frames << " frames";
    // Whole, it loads.
    qmtest::WriteFile("audio/whole.wav", MakeWav(22050, 1, 16, frames, sample));
    EXPECT_GE(LoadSoundFile("audio\\whole.wav", 3, -1), 0) << frames << " frames";
  }
}

// A file of another format whose chunk claims more than the file holds is
// refused before the general decoder sees it: that decoder would allocate the
// claimed size (here 4 GB) first. It also reads a file whose RIFF header is
// gone, from its "WAVE" on.
TEST_F(SysSoundTest, AChunkClaimingMoreThanTheFileHoldsIsRefused) {
  std::string wav = MakeWav(22050, 1, 16, 1000, [](int f, int) { return f; });
  wav[20] = 3;  // float samples: not the game's own format
  wav[34] = 32;
  const std::size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  for (int i = 0; i < 4; ++i) wav[data + 4 + i] = static_cast<char>(0xFE);
  for (const std::string& file : {wav, wav.substr(8)}) {
    qmtest::WriteFile("audio/claims.wav", file);
    EXPECT_EQ(LoadSoundFile("audio\\claims.wav", 3, -1), -1) << file.substr(0, 4);
  }
}

// Long plain files are read from the file as they play; what is heard must
// be what the same samples held in memory give, loops included, and a file
// cut short after loading plays silence where its samples are gone.
TEST_F(SysSoundTest, LongFilesPlayFromTheFileAsIfHeldWhole) {
  constexpr int kLong = 600000;  // 1.2 MB at 22050 Hz mono
  auto sample = [](int f, int) { return (f * 7) % 30000 - 15000; };
  qmtest::WriteFile("audio/long.wav", MakeWav(22050, 1, 16, kLong, sample));
  qmtest::WriteFile("audio/short.wav", MakeWav(22050, 1, 16, 120000, sample));  // held whole
  const int streamed = LoadSoundFile("audio\\long.wav", 3, -1);
  const int whole = LoadSoundFile("audio\\short.wav", 3, -1);
  ASSERT_GE(streamed, 0);
  ASSERT_GE(whole, 0);
  EXPECT_EQ(GetSoundLengthMs(streamed), static_cast<int>(kLong * 1000LL / 22050));

  ASSERT_EQ(PlaySoundHandle(whole, 1, 1), 0);
  const std::vector<std::int16_t> fromMemory = Mix(200000);
  ASSERT_EQ(StopSound(whole), 0);
  ASSERT_EQ(PlaySoundHandle(streamed, 1, 1), 0);
  const std::vector<std::int16_t> fromFile = Mix(200000);
  ASSERT_EQ(fromFile.size(), fromMemory.size());
  for (std::size_t i = 0; i < fromFile.size(); ++i) {
    ASSERT_EQ(fromFile[i], fromMemory[i]) << "at " << i;
  }
  ASSERT_EQ(StopSound(streamed), 0);

  // A loop from 1 s goes on exactly from frame 22050 of the file.
  ASSERT_EQ(SetSoundLoopPoint(1000, streamed), 0);
  ASSERT_EQ(PlaySoundHandle(streamed, 3, 1), 0);
  const std::vector<std::int16_t> looped = Mix(2 * kLong + 10);
  EXPECT_EQ(Left(looped, 2 * (kLong - 1)), sample(kLong - 1, 0));
  EXPECT_EQ(Left(looped, 2 * kLong), sample(22050, 0));
  EXPECT_EQ(Left(looped, 2 * kLong + 4), sample(22052, 0));
  ASSERT_EQ(StopSound(streamed), 0);

  std::filesystem::resize_file("audio/long.wav", 44 + 2 * 1000);
  ASSERT_EQ(PlaySoundHandle(streamed, 1, 1), 0);
  const std::vector<std::int16_t> cut = Mix(20000);
  EXPECT_EQ(Left(cut, 2 * 500), sample(500, 0));
  EXPECT_EQ(Left(cut, 2 * 9000), 0);
  EXPECT_EQ(IsSoundPlaying(streamed), 1);  // it plays on, silent, to its length
}

// A disk that stalls every read of a streamed file until this thread lets
// it go on: `duringRead(n)` runs here while the mixer, on its own thread,
// waits inside its n-th read. A read still waiting after some seconds means
// this thread was held up in a sound call by the read; it counts as a stall
// and the reads after it no longer wait.
std::vector<std::int16_t> MixOverSlowDisk(int frames, const std::function<void(int)>& duringRead, int* stalls) {
  std::mutex m;
  std::condition_variable cv;
  bool inRead = false, goOn = false, mixed = false;
  int reads = 0;
  *stalls = 0;
  KitSetStreamReadHook([&] {
    std::unique_lock<std::mutex> lock(m);
    if (*stalls > 0) return;
    inRead = true;
    ++reads;
    cv.notify_all();
    if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return goOn; })) ++*stalls;
    goOn = inRead = false;
    cv.notify_all();
  });
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  std::thread mixer([&] {
    KitMixAudio(out.data(), frames);
    std::lock_guard<std::mutex> lock(m);
    mixed = true;
    cv.notify_all();
  });
  for (;;) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return inRead || mixed; });
    if (mixed) break;
    const int read = reads;
    lock.unlock();
    duringRead(read);
    lock.lock();
    goOn = true;
    cv.notify_all();
    cv.wait(lock, [&] { return !goOn || mixed; });
  }
  mixer.join();
  KitSetStreamReadHook(nullptr);
  return out;
}

// The game thread's sound calls go on while music is read from a slow disk,
// and what is mixed, over the loop point too, is what a quick disk gives.
TEST_F(SysSoundTest, SlowReadsOfLongFilesHoldUpNoSoundCall) {
  constexpr int kLong = 270000;  // 1.08 MB at 48000 Hz stereo: resampled, taps across blocks
  auto sample = [](int f, int c) { return c == 0 ? (f * 7) % 30000 - 15000 : (f * 13) % 20000 - 10000; };
  qmtest::WriteFile("audio/long.wav", MakeWav(48000, 2, 16, kLong, sample));
  const int music = LoadSoundFile("audio\\long.wav", 1, -1);
  const int effect = LoadSoundFile("audio\\ramp.wav", 3, -1);
  ASSERT_GE(music, 0);
  ASSERT_GE(effect, 0);
  ASSERT_EQ(SetSoundVolume(0, effect), 0);  // played during reads, never heard
  ASSERT_EQ(SetSoundLoopPoint(5550, music), 0);
  // Past the end of the file and twice over the loop point.
  constexpr int kMixed = static_cast<int>(kLong * 44100LL / 48000) + 6000;
  ASSERT_EQ(PlaySoundHandle(music, 3, 1), 0);
  const std::vector<std::int16_t> quick = Mix(kMixed);
  ASSERT_EQ(StopSound(music), 0);

  ASSERT_EQ(PlaySoundHandle(music, 3, 1), 0);
  int calls = 0, stalls = 0;
  const std::vector<std::int16_t> slow = MixOverSlowDisk(
      kMixed,
      [&](int) {
        EXPECT_EQ(SetSoundVolume(255, music), 0);
        EXPECT_EQ(PlaySoundHandle(effect, 1, 1), 0);
        EXPECT_EQ(IsSoundPlaying(music), 1);
        ++calls;
      },
      &stalls);
  EXPECT_EQ(stalls, 0) << "a sound call waited for a read";
  EXPECT_GT(calls, kLong / 4096) << "the file was read as it played";
  ASSERT_EQ(slow.size(), quick.size());
  for (std::size_t i = 0; i < slow.size(); ++i) ASSERT_EQ(slow[i], quick[i]) << "at " << i;
}

// A streamed sound released while its file is read, and another loaded in
// its place, plays its own samples: the read made for the old one is dropped.
TEST_F(SysSoundTest, ASoundReleasedDuringItsReadLeavesNothingBehind) {
  constexpr int kLong = 600000;
  qmtest::WriteFile("audio/a.wav", MakeWav(22050, 1, 16, kLong, [](int f, int) { return f % 3000; }));
  qmtest::WriteFile("audio/b.wav", MakeWav(22050, 1, 16, kLong, [](int f, int) { return -(f % 5000); }));
  const int first = LoadSoundFile("audio\\b.wav", 1, -1);
  ASSERT_GE(first, 0);
  ASSERT_EQ(PlaySoundHandle(first, 1, 1), 0);
  const std::vector<std::int16_t> alone = Mix(20000);
  ASSERT_EQ(ReleaseSound(first), 0);

  const int a = LoadSoundFile("audio\\a.wav", 1, -1);
  ASSERT_GE(a, 0);
  ASSERT_EQ(PlaySoundHandle(a, 1, 1), 0);
  int b = -1, stalls = 0;
  const std::vector<std::int16_t> mixed = MixOverSlowDisk(
      20000,
      [&](int read) {
        if (read != 1) return;
        ASSERT_EQ(ReleaseSound(a), 0);
        b = LoadSoundFile("audio\\b.wav", 1, -1);
        ASSERT_GE(b, 0);
        ASSERT_EQ(PlaySoundHandle(b, 1, 1), 0);
      },
      &stalls);
  EXPECT_EQ(stalls, 0);
  EXPECT_EQ(mixed, alone);
}
