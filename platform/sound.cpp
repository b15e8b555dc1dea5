// Sound: WAV files held whole in the device's format and mixed by our own
// audio callback. Each handle has a few voices so one effect can overlap
// itself; a play takes the next voice in turn, so with every voice busy the
// oldest one restarts.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/handle_table.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kDeviceFrames = 512;
constexpr int kMaxVoices = 8;
// Far beyond any sound the game ships (a long piece of music is some tens of
// megabytes); a file asking for more, say a very low sample rate, is damaged.
constexpr std::uint64_t kMaxConvertedBytes = 512u << 20;

struct Voice {
  bool playing = false;
  bool looping = false;     // play type 3
  std::int64_t position = 0;  // frames at the device rate
};

struct Sound {
  std::vector<std::int16_t> samples;  // interleaved stereo at kRate
  std::int64_t frames = 0;
  int sourceRate = kRate;
  int voiceCount = 3;
  int nextVoice = 0;
  Voice voices[kMaxVoices];
  double gain = 1.0;
  bool hasLoopPoint = false;
  std::int64_t loopFrame = 0;
};

std::mutex g_mutex;  // guards everything below; the callback takes it too
kit::HandleTable<Sound> g_sounds;
SDL_AudioDeviceID g_device = 0;
bool g_audioInitialised = false;

Sound* Find(int handle) { return g_sounds.Get(handle); }

// Where a voice goes on when it reaches the end; -1 when it stops there.
std::int64_t WrapTarget(const Sound& sound, const Voice& voice) {
  if (!sound.hasLoopPoint && !voice.looping) return -1;
  if (!sound.hasLoopPoint) return 0;
  // A loop point at or past the end would loop on nothing: it counts as 0.
  return sound.loopFrame < sound.frames ? sound.loopFrame : 0;
}

std::vector<float> g_mixBuffer;  // kept between calls: the callback must not allocate

// Adds one sound's playing voices into the mix (interleaved, `frames` long).
void MixSound(Sound& sound, float* mix, int frames) {
  if (sound.frames <= 0) {
    for (Voice& v : sound.voices) v.playing = false;
    return;
  }
  const float gain = static_cast<float>(sound.gain);
  for (int vi = 0; vi < sound.voiceCount; ++vi) {
    Voice& voice = sound.voices[vi];
    int done = 0;
    while (voice.playing && done < frames) {
      if (voice.position >= sound.frames) {
        const std::int64_t target = WrapTarget(sound, voice);
        if (target < 0) {
          voice.playing = false;
          voice.position = 0;
          break;
        }
        voice.position = target;
      }
      const std::int64_t run = std::min<std::int64_t>(frames - done, sound.frames - voice.position);
      if (gain > 0.0f) {
        const std::int16_t* src = sound.samples.data() + voice.position * kChannels;
        float* dst = mix + static_cast<std::size_t>(done) * kChannels;
        for (std::int64_t i = 0; i < run * kChannels; ++i) dst[i] += src[i] * gain;
      }
      voice.position += run;
      done += static_cast<int>(run);
    }
    // A play that ended exactly at the buffer's end is over now, not at the
    // next buffer.
    if (voice.playing && voice.position >= sound.frames && WrapTarget(sound, voice) < 0) {
      voice.playing = false;
      voice.position = 0;
    }
  }
}

void MixLocked(std::int16_t* out, int frames) {
  std::vector<float>& mix = g_mixBuffer;
  mix.assign(static_cast<std::size_t>(frames) * kChannels, 0.0f);
  g_sounds.ForEach([&](Sound& sound) { MixSound(sound, mix.data(), frames); });
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const float s = std::clamp(mix[i], -32768.0f, 32767.0f);
    out[i] = static_cast<std::int16_t>(std::lrintf(s));
  }
}

void SDLCALL AudioCallback(void*, Uint8* stream, int length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MixLocked(reinterpret_cast<std::int16_t*>(stream),
            length / static_cast<int>(sizeof(std::int16_t) * kChannels));
}

bool OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kDeviceFrames;
  want.callback = AudioCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return g_device != 0;
}

// Decodes a WAV image and converts it to the device's format.
bool DecodeWav(const std::string& bytes, Sound* sound) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return false;
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(rw, 1, &spec, &data, &length) == nullptr) return false;
  SDL_AudioCVT cvt{};
  const int built =
      SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kChannels, kRate);
  if (built < 0) {
    SDL_FreeWAV(data);
    return false;
  }
  const std::size_t frameBytes = sizeof(std::int16_t) * kChannels;
  // Both the work buffer and the result are sized from the header's rate.
  const double ratio = built == 0 ? 1.0 : std::max(cvt.len_ratio, 1.0);
  const std::uint64_t work = static_cast<std::uint64_t>(length) *
                             static_cast<std::uint64_t>(built == 0 ? 1 : std::max(cvt.len_mult, 1));
  if (work > kMaxConvertedBytes || static_cast<double>(length) * ratio > kMaxConvertedBytes) {
    SDL_FreeWAV(data);
    return false;
  }
  if (built == 0) {
    sound->samples.resize(length / sizeof(std::int16_t));
    std::memcpy(sound->samples.data(), data, sound->samples.size() * sizeof(std::int16_t));
  } else {
    cvt.len = static_cast<int>(length);
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(work.data(), data, length);
    cvt.buf = work.data();
    if (SDL_ConvertAudio(&cvt) != 0) {
      SDL_FreeWAV(data);
      return false;
    }
    sound->samples.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
    std::memcpy(sound->samples.data(), work.data(), sound->samples.size() * sizeof(std::int16_t));
  }
  SDL_FreeWAV(data);
  sound->frames = static_cast<std::int64_t>(sound->samples.size() * sizeof(std::int16_t) / frameBytes);
  sound->samples.resize(static_cast<std::size_t>(sound->frames) * kChannels);
  sound->sourceRate = spec.freq > 0 ? spec.freq : kRate;
  return true;
}

// The callback reads the sounds and the mix buffer, which the exit handlers
// free: every way out of the program closes the device first. (Handlers run
// in reverse order of registration, so this one runs before the destructors
// of the statics above.)
void CloseDeviceAtExit() {
  if (g_device != 0) {
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
  }
}

}  // namespace

bool kit::AudioStart() {
  if (g_audioInitialised) return true;
  static const bool registered = std::atexit(CloseDeviceAtExit) == 0;
  (void)registered;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "audio: %s\n", SDL_GetError());
    return false;
  }
  g_audioInitialised = true;
  if (!OpenDevice()) {
    // No usable sound card: the dummy driver keeps time the same way, so
    // music and effects still start and end.
    std::fprintf(stderr, "audio: %s; playing silently\n", SDL_GetError());
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0 || !OpenDevice()) {
      std::fprintf(stderr, "audio: %s\n", SDL_GetError());
      return true;  // sounds still load and report; nothing is heard
    }
  }
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void kit::AudioStop() {
  if (g_device != 0) {
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sounds.Clear();
  }
  if (g_audioInitialised) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_audioInitialised = false;
  }
}

int LoadSoundFile(const char* path, int bufferCount, int) {
  if (path == nullptr) return -1;
  std::string bytes;
  if (!ReadWholeDataFile(path, &bytes)) return -1;
  auto sound = std::make_unique<Sound>();
  if (!DecodeWav(bytes, sound.get())) return -1;
  sound->voiceCount = std::clamp(bufferCount, 1, kMaxVoices);
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sounds.Add(std::move(sound));
}

int ReleaseSound(int handle) {
  std::unique_ptr<Sound> gone;
  std::lock_guard<std::mutex> lock(g_mutex);
  gone = g_sounds.Take(handle);
  return gone ? 0 : -1;
}

int SetSoundVolume(int volume, int handle) {
  kit::Record("SetSoundVolume", handle, {volume});
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound) return -1;
  if (volume <= 0) {
    sound->gain = 0.0;
  } else {
    // Attenuation in whole hundredths of a decibel, as a mixer volume takes it.
    const int v = std::min(volume, 255);
    const long attenuation = static_cast<long>(1000.0 * std::log10(v / 255.0));
    sound->gain = std::pow(10.0, static_cast<double>(attenuation) / 2000.0);
  }
  return 0;
}

int PlaySoundHandle(int handle, int type, int) {
  kit::Record("PlaySoundHandle", handle, {type});
  if (type != 1 && type != 3) return -1;
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound) return -1;
  Voice& voice = sound->voices[sound->nextVoice];
  sound->nextVoice = (sound->nextVoice + 1) % sound->voiceCount;
  voice.playing = true;
  voice.looping = type == 3;
  voice.position = 0;
  return 0;
}

int SetSoundLoopPoint(int milliseconds, int handle) {
  kit::Record("SetSoundLoopPoint", handle, {milliseconds});
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound) return -1;
  if (milliseconds < 0) {
    sound->hasLoopPoint = false;
    sound->loopFrame = 0;
    return 0;
  }
  sound->hasLoopPoint = true;
  sound->loopFrame = static_cast<std::int64_t>(milliseconds) * kRate / 1000;
  return 0;
}

int StopSound(int handle) {
  kit::Record("StopSound", handle, {});
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound) return -1;
  for (Voice& voice : sound->voices) {
    voice.playing = false;
    voice.position = 0;
  }
  return 0;
}

int IsSoundPlaying(int handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound) return -1;
  for (int i = 0; i < sound->voiceCount; ++i) {
    if (sound->voices[i].playing) return 1;
  }
  return 0;
}

int GetSoundLengthMs(int handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound) return -1;
  return static_cast<int>(sound->frames * 1000 / kRate);
}

void KitMixAudio(std::int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  MixLocked(out, frames);
}

int KitAudioSampleRate() { return kRate; }

long KitSoundVoicePosition(int handle, int voice) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound || voice < 0 || voice >= sound->voiceCount) return -1;
  const Voice& v = sound->voices[voice];
  if (!v.playing) return -1;
  return static_cast<long>(v.position * sound->sourceRate / kRate);
}

double KitSoundGain(int handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  return sound ? sound->gain : -1.0;
}

bool KitAudioDeviceOpen() { return g_device != 0; }

void KitPauseAudioDevice(bool paused) {
  if (g_device != 0) SDL_PauseAudioDevice(g_device, paused ? 1 : 0);
}
