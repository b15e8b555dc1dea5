// Sound: WAV files at their own rate and channel count (16-bit), resampled
// by our own audio callback as they play. Effects are held whole; a long
// plain file (music) is read from the file as it plays, a few blocks at a
// time for each voice, so the game never holds its music in memory. Those
// reads happen with the sound lock dropped: a slow disk must not stall the
// game thread's sound calls, only the mix that waits for the samples.
// Each handle has a few voices so one effect can overlap itself; a play takes
// the next voice in turn, so with every voice busy the oldest one restarts.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle_table.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/kit_test.h"
#include "platform/read_ahead.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kDeviceFrames = 512;
constexpr int kMaxVoices = 8;
// Far beyond any sound the game ships (a long piece of music is some
// megabytes); a file asking for more, say a very low sample rate, is damaged.
constexpr std::uint64_t kMaxConvertedBytes = 512u << 20;

// Interpolation reaches this many frames each side (see the sinc table).
constexpr int kHalfTaps = 5;
constexpr int kTaps = 2 * kHalfTaps;
// A streamed voice reads blocks of this many frames and keeps a few of them.
constexpr std::int64_t kBlockFrames = 2048;
constexpr int kCachedBlocks = 4;
// The mix goes this many device frames at a time: at the highest rate a
// voice's path over them, loop included, touches at most kCachedBlocks blocks.
constexpr int kChunkFrames = 64;
// Blocks read in one go with the lock dropped.
constexpr int kMaxReads = 8;
// Files from this size on are streamed when they are plain files.
constexpr std::int64_t kStreamFromBytes = 1 << 20;

// Where a voice is: copied to plan a mix ahead without touching the voice.
struct VoicePath {
  bool playing = false;
  bool looping = false;       // play type 3
  std::int64_t position = 0;  // in the sound's own frames
  std::uint32_t fraction = 0; // of a frame, in 2^-32
};

struct CachedBlock {
  std::int64_t block = -1;  // -1: empty
  std::vector<std::int16_t> samples;
};

struct Voice : VoicePath {
  // A streamed sound's blocks around this voice's path; only the mix
  // touches them.
  CachedBlock cache[kCachedBlocks];
  int lastHit = 0;
};

// A streamed file stays open while a read of it runs, even when its sound
// is released meanwhile.
struct StreamFile {
  explicit StreamFile(int descriptor) : fd(descriptor) {}
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  ~StreamFile() { close(fd); }
  const int fd;
};

struct Sound {
  std::string storage;                  // the samples' bytes (often the file itself)
  const std::int16_t* samples = nullptr;  // into storage: interleaved, `channels` a frame, at `sourceRate`
  std::shared_ptr<StreamFile> stream;   // or, streamed: the file, its samples from streamOffset
  std::int64_t streamOffset = 0;
  std::uint64_t serial = 0;             // tells a read's sound from a later one at the same address
  std::int64_t frames = 0;
  int channels = 1;
  int sourceRate = kRate;
  std::uint64_t step = std::uint64_t{1} << 32;  // source frames per device frame, 32.32
  int voiceCount = 3;
  int nextVoice = 0;
  Voice voices[kMaxVoices];
  double gain = 1.0;
  bool hasLoopPoint = false;
  std::int64_t loopFrame = 0;
};

std::mutex g_mutex;  // guards everything below; the callback takes it too
kit::HandleTable<Sound> g_sounds;
kit::ReadAhead<std::unique_ptr<Sound>> g_soundsAhead;  // start-up's, not yet loaded
SDL_AudioDeviceID g_device = 0;
bool g_audioInitialised = false;

Sound* Find(int handle) { return g_sounds.Get(handle); }

// Where a voice goes on when it reaches the end; -1 when it stops there.
std::int64_t WrapTarget(const Sound& sound, const VoicePath& voice) {
  if (!sound.hasLoopPoint && !voice.looping) return -1;
  if (!sound.hasLoopPoint) return 0;
  // A loop point at or past the end would loop on nothing: it counts as 0.
  return sound.loopFrame < sound.frames ? sound.loopFrame : 0;
}

// `count` frames from frame k on, contiguous (0 <= k, k + count <= frames):
// null when a streamed voice holds them in no one block (the caller then
// takes them one by one). The mix is planned so that every block it reads
// is in the voice's cache; a file cut short since it was loaded plays
// silence where its samples are gone.
const std::int16_t* FramesAt(const Sound& sound, Voice& voice, std::int64_t k, int count) {
  if (!sound.stream) return sound.samples + static_cast<std::size_t>(k) * sound.channels;
  const std::int64_t block = k / kBlockFrames;
  if ((k + count - 1) / kBlockFrames != block) return nullptr;
  for (int i = 0; i < kCachedBlocks; ++i) {
    const int slot = (voice.lastHit + i) % kCachedBlocks;
    if (voice.cache[slot].block == block) {
      voice.lastHit = slot;
      return voice.cache[slot].samples.data() + static_cast<std::size_t>(k - block * kBlockFrames) * sound.channels;
    }
  }
  return nullptr;
}

// One channel's sample at frame k of a voice's path: before the start and
// past an end the play stops at it is silence; past an end it loops from it
// goes on where the voice will wrap to.
float SampleAt(const Sound& sound, Voice& voice, std::int64_t wrap, std::int64_t k, int c) {
  if (k < 0) return 0.0f;
  if (k >= sound.frames) {
    if (wrap < 0) return 0.0f;
    k = wrap + (k - sound.frames);
    if (k >= sound.frames) return 0.0f;
  }
  const std::int16_t* frame = FramesAt(sound, voice, k, 1);
  return frame ? frame[c] : 0.0f;
}

// Band-limited interpolation: a Kaiser-windowed sinc over five zero
// crossings each side, tabled at kPhases fractions of a frame. It is exact
// at whole frames, so a sound at the device rate plays sample for sample.
constexpr int kPhases = 256;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

struct SincTable {
  // taps[p][j] weighs frame k + j - (kHalfTaps - 1) at fraction p / kPhases.
  float taps[kPhases + 1][kTaps];
  SincTable() {
    constexpr double kBeta = 7.857;  // about 80 dB of stop band
    const double pi = std::acos(-1.0);
    for (int p = 0; p <= kPhases; ++p) {
      const double t = static_cast<double>(p) / kPhases;
      for (int j = 0; j < kTaps; ++j) {
        const double x = static_cast<double>(j - (kHalfTaps - 1)) - t;
        const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
        const double r = x / kHalfTaps;
        const double window = r * r >= 1.0 ? 0.0 : BesselI0(kBeta * std::sqrt(1.0 - r * r)) / BesselI0(kBeta);
        taps[p][j] = static_cast<float>(sinc * window);
      }
    }
  }
};
const SincTable g_sinc;

// The voice's sample of channel c at frame k plus `fraction`.
float Resample(const Sound& sound, Voice& voice, std::int64_t wrap, std::int64_t k, std::uint32_t fraction,
               int c) {
  if (fraction == 0) return SampleAt(sound, voice, wrap, k, c);
  const std::uint32_t scaled = fraction >> 8;  // 24 bits
  const int phase = static_cast<int>(scaled >> 16);
  const float between = static_cast<float>(scaled & 0xffff) * (1.0f / 65536.0f);
  const float* a = g_sinc.taps[phase];
  const float* b = g_sinc.taps[phase + 1];
  const std::int64_t first = k - (kHalfTaps - 1);
  float sum = 0.0f;
  const std::int16_t* src =
      first >= 0 && first + kTaps <= sound.frames ? FramesAt(sound, voice, first, kTaps) : nullptr;
  if (src) {
    src += c;
    for (int j = 0; j < kTaps; ++j) {
      sum += src[j * sound.channels] * (a[j] + (b[j] - a[j]) * between);
    }
  } else {
    for (int j = 0; j < kTaps; ++j) {
      sum += SampleAt(sound, voice, wrap, first + j, c) * (a[j] + (b[j] - a[j]) * between);
    }
  }
  return sum;
}

// Walks a voice's path over `frames` device frames as the mix plays it,
// calling sounding(done, wrap) at each frame it is heard, with `path` there.
template <class Sounding>
void WalkVoice(const Sound& sound, VoicePath& path, int frames, Sounding&& sounding) {
  const bool audible = static_cast<float>(sound.gain) > 0.0f;
  const std::uint32_t stepWhole = static_cast<std::uint32_t>(sound.step >> 32);
  const std::uint32_t stepFraction = static_cast<std::uint32_t>(sound.step);
  for (int done = 0; path.playing && done < frames; ++done) {
    const std::int64_t wrap = WrapTarget(sound, path);
    if (path.position >= sound.frames) {
      if (wrap < 0) {
        path.playing = false;
        path.position = 0;
        path.fraction = 0;
        break;
      }
      // Loops keep the overshoot, so a loop point stays exact.
      path.position = wrap + (path.position - sound.frames);
      if (path.position >= sound.frames) path.position = wrap;
    }
    if (audible) sounding(done, wrap);
    const std::uint32_t before = path.fraction;
    path.fraction += stepFraction;
    path.position += stepWhole + (path.fraction < before ? 1 : 0);
  }
  // A play that ended exactly at the buffer's end is over now, not at the
  // next buffer.
  if (path.playing && path.position >= sound.frames && WrapTarget(sound, path) < 0) {
    path.playing = false;
    path.position = 0;
    path.fraction = 0;
  }
}

// Adds one sound's playing voices into the mix (interleaved stereo, `frames`
// long), resampling from the sound's rate.
void MixSound(Sound& sound, float* mix, int frames) {
  if (sound.frames <= 0) {
    for (Voice& v : sound.voices) v.playing = false;
    return;
  }
  const float gain = static_cast<float>(sound.gain);
  const bool stereo = sound.channels == 2;
  for (int vi = 0; vi < sound.voiceCount; ++vi) {
    Voice& voice = sound.voices[vi];
    WalkVoice(sound, voice, frames, [&](int done, std::int64_t wrap) {
      float* dst = mix + static_cast<std::size_t>(done) * kChannels;
      for (int c = 0; c < (stereo ? 2 : 1); ++c) {
        const float v = Resample(sound, voice, wrap, voice.position, voice.fraction, c);
        dst[c] += v * gain;
        if (!stereo) dst[1] += v * gain;
      }
    });
  }
}

std::vector<float> g_mixBuffer;  // kept between calls: the callback must not allocate

void MixLocked(std::int16_t* out, int frames) {
  std::vector<float>& mix = g_mixBuffer;
  mix.assign(static_cast<std::size_t>(frames) * kChannels, 0.0f);
  g_sounds.ForEach([&](Sound& sound) { MixSound(sound, mix.data(), frames); });
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const float s = std::clamp(mix[i], -32768.0f, 32767.0f);
    out[i] = static_cast<std::int16_t>(std::lrintf(s));
  }
}

// A block a voice will need, read with the lock dropped.
struct BlockRead {
  std::shared_ptr<StreamFile> file;  // kept open through the read
  const Sound* sound = nullptr;      // compared only, never followed, after the read
  std::uint64_t serial = 0;
  int voice = 0;
  int slot = 0;
  std::int64_t block = 0;
  std::int64_t offset = 0;  // in the file
  std::size_t bytes = 0;
  std::int16_t samples[kBlockFrames * kChannels];
};

std::mutex g_mixing;  // one mix at a time (the device's or a test's); guards the two below
BlockRead g_reads[kMaxReads];
KitStreamReadHook g_readHook;

// The blocks a voice reads over the next `frames` device frames, into
// wanted[0..*count); false when they are more than its cache holds.
bool WantedBlocks(const Sound& sound, const Voice& voice, int frames, std::int64_t* wanted, int* count) {
  *count = 0;
  bool fits = true;
  auto want = [&](std::int64_t k, std::int64_t wrap) {
    if (k < 0) return;
    if (k >= sound.frames) {
      if (wrap < 0) return;
      k = wrap + (k - sound.frames);
      if (k >= sound.frames) return;
    }
    const std::int64_t block = k / kBlockFrames;
    if (std::find(wanted, wanted + *count, block) != wanted + *count) return;
    if (*count == kCachedBlocks) {
      fits = false;
      return;
    }
    wanted[(*count)++] = block;
  };
  VoicePath path = voice;
  WalkVoice(sound, path, frames, [&](int, std::int64_t wrap) {
    if (path.fraction == 0) {
      want(path.position, wrap);
      return;
    }
    for (int j = 0; j < kTaps; ++j) want(path.position - (kHalfTaps - 1) + j, wrap);
  });
  return fits;
}

// Queues the reads the next `frames` device frames need (at most kMaxReads
// of them) into g_reads, each into a cache slot the mix will not use then.
// False when some voice would need more blocks than it can hold.
bool PlanReads(int frames, int* reads) {
  *reads = 0;
  bool fits = true;
  g_sounds.ForEach([&](Sound& sound) {
    if (!sound.stream || sound.frames <= 0 || !fits) return;
    for (int vi = 0; vi < sound.voiceCount; ++vi) {
      Voice& voice = sound.voices[vi];
      std::int64_t wanted[kCachedBlocks];
      int count = 0;
      if (!WantedBlocks(sound, voice, frames, wanted, &count)) {
        fits = false;
        return;
      }
      bool kept[kCachedBlocks] = {};
      for (int w = 0; w < count; ++w) {
        for (int slot = 0; slot < kCachedBlocks; ++slot) {
          if (voice.cache[slot].block == wanted[w]) kept[slot] = true;
        }
      }
      for (int w = 0; w < count && *reads < kMaxReads; ++w) {
        const bool cached = std::any_of(std::begin(voice.cache), std::end(voice.cache),
                                        [&](const CachedBlock& c) { return c.block == wanted[w]; });
        if (cached) continue;
        const int slot = static_cast<int>(std::find(kept, kept + kCachedBlocks, false) - kept);
        kept[slot] = true;
        BlockRead& read = g_reads[(*reads)++];
        const std::int64_t first = wanted[w] * kBlockFrames;
        read.file = sound.stream;
        read.sound = &sound;
        read.serial = sound.serial;
        read.voice = vi;
        read.slot = slot;
        read.block = wanted[w];
        read.offset = sound.streamOffset + first * sound.channels * 2;
        read.bytes = static_cast<std::size_t>(std::min(kBlockFrames, sound.frames - first)) * sound.channels * 2;
      }
    }
  });
  return fits;
}

void ReadBlock(BlockRead& read) {
  auto* into = reinterpret_cast<char*>(read.samples);
  std::size_t got = 0;
  while (got < read.bytes) {
    const ssize_t n = pread(read.file->fd, into + got, read.bytes - got,
                            static_cast<off_t>(read.offset + static_cast<std::int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::memset(into + got, 0, read.bytes - got);
}

// Puts a finished read in its voice's cache, unless its sound went meanwhile.
void InstallBlock(const BlockRead& read) {
  g_sounds.ForEach([&](Sound& sound) {
    if (&sound != read.sound || sound.serial != read.serial) return;
    CachedBlock& slot = sound.voices[read.voice].cache[read.slot];
    std::memcpy(slot.samples.data(), read.samples, read.bytes);
    slot.block = read.block;
  });
}

// Mixes `frames` device frames into out. The lock is dropped while blocks
// are read; each chunk is planned and mixed in one hold of it, from blocks
// already cached, so what is heard is what the same samples held whole give.
void Mix(std::int16_t* out, int frames) {
  std::lock_guard<std::mutex> mixing(g_mixing);
  std::unique_lock<std::mutex> lock(g_mutex);
  for (int done = 0; done < frames;) {
    int chunk = std::min(kChunkFrames, frames - done);
    int reads = 0;
    // A single frame's taps lie in at most two blocks each side of a wrap,
    // so this ends.
    while (!PlanReads(chunk, &reads)) chunk = std::max(1, chunk / 2);
    for (int i = reads; i < kMaxReads; ++i) g_reads[i].file.reset();  // left by a plan that did not fit
    if (reads == 0) {
      MixLocked(out + static_cast<std::size_t>(done) * kChannels, chunk);
      done += chunk;
      continue;
    }
    lock.unlock();
    for (int i = 0; i < reads; ++i) {
      if (g_readHook) g_readHook();
      ReadBlock(g_reads[i]);
      g_reads[i].file.reset();
    }
    lock.lock();
    for (int i = 0; i < reads; ++i) InstallBlock(g_reads[i]);
  }
}

void SDLCALL AudioCallback(void*, Uint8* stream, int length) {
  Mix(reinterpret_cast<std::int16_t*>(stream), length / static_cast<int>(sizeof(std::int16_t) * kChannels));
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

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

bool RateIsPlayable(int rate) { return rate >= 1000 && rate <= 384000; }

void SetFormat(Sound* sound, int channels, int rate, std::size_t offset, std::size_t bytes) {
  sound->samples = reinterpret_cast<const std::int16_t*>(sound->storage.data() + offset);
  sound->channels = channels;
  sound->frames = static_cast<std::int64_t>(bytes / (sizeof(std::int16_t) * channels));
  sound->sourceRate = rate;
  sound->step = (static_cast<std::uint64_t>(rate) << 32) / kRate;
}

// Where the samples of a plain 16-bit PCM file of one or two channels lie.
struct Pcm16Layout {
  int channels = 0;
  int rate = 0;
  std::size_t offset = 0;  // of the samples in the file
  std::size_t bytes = 0;
};

enum class Pcm16 { kOther, kCut, kFound };

// Reads the layout from the first `available` bytes of a file of `fileSize`
// bytes: kCut when it is such a file but its samples run past its end.
Pcm16 ParsePcm16(const unsigned char* b, std::size_t available, std::size_t fileSize, Pcm16Layout* out) {
  if constexpr (std::endian::native != std::endian::little) return Pcm16::kOther;
  if (available < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return Pcm16::kOther;
  int format = 0, channels = 0, bits = 0, rate = 0;
  for (std::size_t pos = 12; pos + 8 <= available;) {
    const std::size_t size = Le32(b + pos + 4);
    const std::size_t body = pos + 8;
    if (std::memcmp(b + pos, "fmt ", 4) == 0) {
      if (size < 16 || size > available - body) return Pcm16::kOther;
      format = Le16(b + body);
      channels = Le16(b + body + 2);
      rate = static_cast<int>(std::min<std::uint32_t>(Le32(b + body + 4), 1u << 30));
      bits = Le16(b + body + 14);
    } else if (std::memcmp(b + pos, "data", 4) == 0) {
      if (format != 1 || bits != 16 || channels < 1 || channels > 2 || !RateIsPlayable(rate)) return Pcm16::kOther;
      if (size > fileSize - body) return Pcm16::kCut;
      *out = {channels, rate, body, size};
      return Pcm16::kFound;
    }
    if (size > available - body) return Pcm16::kOther;
    pos = body + size + (size & 1);
  }
  return Pcm16::kOther;
}

// The game's own format held whole: the file's bytes become the samples
// without a copy. Any other result leaves the bytes as they were.
Pcm16 TakePcm16(std::string& bytes, Sound* sound) {
  Pcm16Layout layout;
  const Pcm16 found =
      ParsePcm16(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), bytes.size(), &layout);
  if (found != Pcm16::kFound) return found;
  if (layout.offset % alignof(std::int16_t) != 0) {
    bytes.erase(0, layout.offset);
    layout.offset = 0;
  }
  sound->storage = std::move(bytes);
  SetFormat(sound, layout.channels, layout.rate, layout.offset, layout.bytes);
  return Pcm16::kFound;
}

// A long plain file in the game's own format, opened to be read as it plays.
// Null when the file is short, not plain (the data layer serves it from an
// archive, or serves other bytes), or not in that format: it is then read
// whole as any other.
std::unique_ptr<Sound> OpenStreamed(const char* path) {
  constexpr std::size_t kHead = 1 << 16;
  std::string head;
  std::int64_t size = 0;
  if (!ReadDataFileHead(path, kHead, &head, &size) || size < kStreamFromBytes) return nullptr;
  const int fd = open(HostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto sound = std::make_unique<Sound>();
  sound->stream = std::make_shared<StreamFile>(fd);  // closed with the sound
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size) return nullptr;
  std::string plain(head.size(), '\0');
  if (pread(fd, plain.data(), plain.size(), 0) != static_cast<ssize_t>(plain.size()) || plain != head) {
    return nullptr;
  }
  Pcm16Layout layout;
  if (ParsePcm16(reinterpret_cast<const unsigned char*>(head.data()), head.size(), static_cast<std::size_t>(size),
                 &layout) != Pcm16::kFound) {
    return nullptr;  // read whole, where a cut file is refused
  }
  sound->streamOffset = static_cast<std::int64_t>(layout.offset);
  sound->channels = layout.channels;
  sound->frames = static_cast<std::int64_t>(layout.bytes / (sizeof(std::int16_t) * layout.channels));
  sound->sourceRate = layout.rate;
  sound->step = (static_cast<std::uint64_t>(layout.rate) << 32) / kRate;
  return sound;
}

// True when every chunk of a RIFF image ends inside it (or the image is not
// RIFF at all). The general decoder allocates a chunk's declared size before
// reading it, so a damaged size must not reach it. That decoder also takes an
// image that has lost its RIFF header and starts at "WAVE".
bool RiffChunksFit(const std::string& bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t first = 0;
  if (bytes.size() >= 12 && std::memcmp(b, "RIFF", 4) == 0) {
    first = 12;
  } else if (bytes.size() >= 4 && std::memcmp(b, "WAVE", 4) == 0) {
    first = 4;
  } else {
    return true;
  }
  for (std::size_t pos = first; pos + 8 <= bytes.size();) {
    const std::size_t size = Le32(b + pos + 4);
    const std::size_t body = pos + 8;
    if (size > bytes.size() - body) return false;
    pos = body + size + (size & 1);
  }
  return true;
}

// Decodes a WAV image to 16-bit samples at the file's own rate; one or two
// channels (more are mixed down to two).
bool DecodeWav(std::string bytes, Sound* sound) {
  switch (TakePcm16(bytes, sound)) {
    case Pcm16::kFound: return true;
    // Its samples stop before their declared end: refused, not half played.
    case Pcm16::kCut: return false;
    case Pcm16::kOther: break;
  }
  if (!RiffChunksFit(bytes)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return false;
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(rw, 1, &spec, &data, &length) == nullptr) return false;
  std::unique_ptr<Uint8, void (*)(Uint8*)> held(data, SDL_FreeWAV);
  std::string().swap(bytes);
  // A rate the device could not step through (or a damaged header).
  if (!RateIsPlayable(spec.freq) || spec.channels < 1) return false;
  const int channels = spec.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt{};
  const int built =
      SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, channels, spec.freq);
  if (built < 0) return false;
  const std::uint64_t work = static_cast<std::uint64_t>(length) *
                             static_cast<std::uint64_t>(built == 0 ? 1 : std::max(cvt.len_mult, 1));
  if (work > kMaxConvertedBytes) return false;
  std::string& buffer = sound->storage;
  buffer.assign(reinterpret_cast<const char*>(data), length);
  std::size_t converted = length;
  if (built != 0) {
    buffer.resize(static_cast<std::size_t>(work));
    cvt.len = static_cast<int>(length);
    cvt.buf = reinterpret_cast<Uint8*>(buffer.data());
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    converted = static_cast<std::size_t>(cvt.len_cvt);
    buffer.resize(converted);
    buffer.shrink_to_fit();
  }
  SetFormat(sound, channels, spec.freq, 0, converted);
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
  g_soundsAhead.Clear();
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

namespace {

// Null when the file cannot be read or is no sound we can play.
std::unique_ptr<Sound> ReadSound(const std::string& path) {
  if (std::unique_ptr<Sound> streamed = OpenStreamed(path.c_str())) return streamed;
  std::string bytes;
  if (!ReadWholeDataFile(path.c_str(), &bytes)) return nullptr;
  auto sound = std::make_unique<Sound>();
  if (!DecodeWav(std::move(bytes), sound.get())) return nullptr;
  return sound;
}

}  // namespace

void PrefetchSoundFile(const char* path) {
  if (path == nullptr) return;
  const std::string key = path;
  g_soundsAhead.Start(key, [key] { return ReadSound(key); });
}

int LoadSoundFile(const char* path, int bufferCount, int) {
  if (path == nullptr) return -1;
  std::optional<std::unique_ptr<Sound>> ahead = g_soundsAhead.Take(path);
  std::unique_ptr<Sound> sound = ahead ? std::move(*ahead) : ReadSound(path);
  if (!sound) return -1;
  sound->voiceCount = std::clamp(bufferCount, 1, kMaxVoices);
  if (sound->stream) {
    for (int i = 0; i < sound->voiceCount; ++i) {
      for (CachedBlock& block : sound->voices[i].cache) {
        block.samples.resize(static_cast<std::size_t>(kBlockFrames) * sound->channels);
      }
    }
  }
  static std::uint64_t lastSerial = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  sound->serial = ++lastSerial;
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
  voice.fraction = 0;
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
  sound->loopFrame = static_cast<std::int64_t>(milliseconds) * sound->sourceRate / 1000;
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
    voice.fraction = 0;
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
  return static_cast<int>(sound->frames * 1000 / sound->sourceRate);
}

void KitMixAudio(std::int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  Mix(out, frames);
}

void KitSetStreamReadHook(KitStreamReadHook hook) {
  std::lock_guard<std::mutex> mixing(g_mixing);
  g_readHook = std::move(hook);
}

int KitAudioSampleRate() { return kRate; }

long KitSoundVoicePosition(int handle, int voice) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Sound* sound = Find(handle);
  if (!sound || voice < 0 || voice >= sound->voiceCount) return -1;
  const Voice& v = sound->voices[voice];
  if (!v.playing) return -1;
  return static_cast<long>(v.position);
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
