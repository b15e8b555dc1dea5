/*
 * Synthesises the game's sound effects and music as float buffers at kRate samples per second,
 * then turns them into 16-bit mono samples and WAVE bytes. Each effect is built by Effect, which
 * runs a lambda that mixes Tone and Hiss calls into a buffer that grows as needed, then fades the
 * buffer's end. Each piece of music is built by Compose from a Piece. It sums chord pads, bass, an
 * arpeggio, a seeded melody and optional drums, pattern by pattern, into an intro plus a looped
 * body of whole patterns. Both paths end in ToPcm. WaveBytes wraps a sample list in a 44-byte RIFF
 * header.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "bytes.h"

namespace db {
namespace {

constexpr double kTau = 6.283185307179586;

// A 32-bit xorshift generator; Next returns the state scaled into [-1, 1]. The state must never be
// zero, since the shifts would then keep it at zero for good.
struct Noise {
  std::uint32_t s = 0x9e3779b9u;
  double Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Dividing by the largest 32-bit value maps the state into [0, 1], and the affine step maps it
    // into [-1, 1].
    return (s / 4294967295.0) * 2 - 1;
  }
};

std::vector<std::int16_t> ToPcm(const std::vector<float>& buf, double gain) {
  std::vector<std::int16_t> out(buf.size());
  for (std::size_t i = 0; i < buf.size(); ++i) {
    // tanh keeps every output within ±32000, inside the int16 range, so sums past full scale bend
    // instead of wrapping; e.g. a sum of 1.0 at gain 1 gives tanh(1)·32000 ≈ 24371.
    const double v = std::tanh(buf[i] * gain) * 32000.0;
    out[i] = static_cast<std::int16_t>(std::lround(v));
  }
  return out;
}

// --- effects ---------------------------------------------------------------

// A tone gliding from f0 to f1 with the given wave (0 sine, 1 square-ish,
// 2 saw-ish), an attack and an exponential decay.
void Tone(std::vector<float>& b, double start, double len, double f0, double f1, int wave,
          double amp, double decay) {
  // Start and length in seconds become sample counts by truncation. The buffer grows to hold the
  // tone but never shrinks, so calls can come in any order and overlapping calls add.
  const int s0 = static_cast<int>(start * kRate), n = static_cast<int>(len * kRate);
  if (b.size() < static_cast<std::size_t>(s0 + n)) b.resize(s0 + n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / n;
    // Exponential glide from f0 at t = 0 toward f1 at the end; e.g. Shot1's 1400 to 700 Hz passes
    // about 990 Hz halfway. f0 must not be zero.
    const double f = f0 * std::pow(f1 / f0, t);
    // Accumulating the phase, rather than computing f·time, keeps the wave continuous while the
    // frequency changes.
    phase += kTau * f / kRate;
    double v = std::sin(phase);
    // Odd harmonics at 1/3 and 1/5 lean toward a square; the next line's harmonics 2 and 3 at 1/k
    // lean toward a saw.
    if (wave == 1) v = v + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
    if (wave == 2) v = v + std::sin(2 * phase) / 2 + std::sin(3 * phase) / 3;
    // A linear attack over 4 ms (88 samples) avoids an onset click. The decay runs over the
    // normalised t, so it scales with the tone's length: decay 4 leaves e^-4 ≈ 1.8% at the end.
    const double env = std::min(1.0, i / (0.004 * kRate)) * std::exp(-decay * t);
    b[s0 + i] += static_cast<float>(v * env * amp);
  }
}

// Noise through a one-pole filter: low `tone` is dull, high is hissy.
void Hiss(std::vector<float>& b, double start, double len, double amp, double decay, double tone,
          std::uint32_t seed = 1) {
  const int s0 = static_cast<int>(start * kRate), n = static_cast<int>(len * kRate);
  if (b.size() < static_cast<std::size_t>(s0 + n)) b.resize(s0 + n);
  // Multiplying by an odd constant gives distinct states for distinct seeds, so each seed is a
  // reproducible stream of its own.
  Noise r{seed * 2654435761u + 1};
  double lp = 0;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / n;
    // One-pole low-pass: lp moves a fraction `tone` toward each new sample, so 0.95 follows the
    // noise closely and 0.15 smooths it heavily.
    lp += (r.Next() - lp) * tone;
    // Attack of 2 ms (44 samples), then the same length-relative decay as Tone.
    const double env = std::min(1.0, i / (0.002 * kRate)) * std::exp(-decay * t);
    b[s0 + i] += static_cast<float>(lp * env * amp);
  }
}

SoundFile Effect(const char* stem, const std::function<void(std::vector<float>&)>& make) {
  std::vector<float> b;
  make(b);
  // A short fade at the end so no effect ends in a click.
  const std::size_t fade = std::min<std::size_t>(b.size(), 200);
  // The last sample is scaled by 0 and the 200th from the end by 199/200; a buffer shorter than
  // 200 samples fades over its whole length.
  for (std::size_t i = 0; i < fade; ++i) b[b.size() - 1 - i] *= float(i) / fade;
  // loopMs -1 marks the result as an effect.
  return {stem, ToPcm(b, 1.0), -1};
}

}  // namespace

// Builds the effects in a fixed order; each stem becomes the name of the WAVE file written for it.
std::vector<SoundFile> BuildEffects() {
  std::vector<SoundFile> e;
  e.push_back(Effect("Shot1", [](auto& b) { Tone(b, 0, 0.06, 1400, 700, 1, 0.18, 4); }));
  e.push_back(Effect("Shot2", [](auto& b) { Tone(b, 0, 0.07, 900, 500, 0, 0.25, 4); }));
  e.push_back(Effect("Kestra_ExCharge", [](auto& b) { Tone(b, 0, 0.6, 300, 1200, 2, 0.3, 1); }));
  e.push_back(Effect("Kestra_ExShot", [](auto& b) {
    Tone(b, 0, 0.5, 500, 120, 2, 0.5, 3);
    Hiss(b, 0, 0.5, 0.4, 4, 0.3);
  }));
  e.push_back(Effect("Sabel_ExCharge", [](auto& b) { Tone(b, 0, 0.6, 200, 900, 0, 0.4, 1); }));
  e.push_back(Effect("Sabel_ExShot", [](auto& b) {
    Tone(b, 0, 0.5, 1200, 300, 0, 0.4, 3);
    Tone(b, 0, 0.5, 1800, 450, 0, 0.2, 3);
  }));
  e.push_back(Effect("Graze", [](auto& b) { Hiss(b, 0, 0.05, 0.5, 6, 0.9); }));
  // Each Crash row is {length in seconds, filter tone, decay}, read below as crash[i][0], [1] and
  // [2].
  const double crash[5][3] = {
      {0.35, 0.25, 6}, {0.5, 0.15, 5}, {0.8, 0.1, 4}, {1.2, 0.06, 3}, {0.25, 0.5, 8}};
  for (int i = 0; i < 5; ++i) {
    const std::string stem = "Crash" + std::to_string(i + 1);
    // The lambda captures i and the table by reference; this works because Effect runs it at once,
    // before i changes.
    e.push_back(Effect(stem.c_str(), [&](auto& b) {
      Hiss(b, 0, crash[i][0], 0.7, crash[i][2], crash[i][1], i + 3);
      // A low thump under the noise, starting at 160 Hz for Crash1 down to 80 Hz for Crash5,
      // lasting 60% of the noise length.
      Tone(b, 0, crash[i][0] * 0.6, 160 - 20 * i, 40, 0, 0.5, 5);
    }));
  }
  e.push_back(Effect("Miss", [](auto& b) {
    Tone(b, 0, 0.7, 880, 110, 1, 0.35, 2);
    Hiss(b, 0, 0.7, 0.4, 4, 0.2, 9);
  }));
  e.push_back(Effect("OK", [](auto& b) {
    Tone(b, 0, 0.08, 988, 988, 1, 0.25, 3);
    Tone(b, 0.06, 0.14, 1319, 1319, 1, 0.25, 4);
  }));
  e.push_back(Effect("Cancel", [](auto& b) {
    Tone(b, 0, 0.08, 659, 659, 1, 0.25, 3);
    Tone(b, 0.06, 0.14, 440, 440, 1, 0.25, 4);
  }));
  e.push_back(Effect("Ksp", [](auto& b) {
    Tone(b, 0, 1.2, 200, 60, 2, 0.5, 2);
    Hiss(b, 0, 1.2, 0.4, 2, 0.15, 11);
  }));
  e.push_back(Effect("Ssp", [](auto& b) {
    // Four sine tones 80 ms apart each glide down to 523.25 Hz, from 523.25, 654.06, 784.88 and
    // 915.69 Hz.
    for (int k = 0; k < 4; ++k) Tone(b, k * 0.08, 1.0, 523.25 * (1 + k * 0.25), 523.25, 0, 0.2, 3);
  }));
  e.push_back(Effect("Laser1", [](auto& b) { Tone(b, 0, 0.5, 2000, 1800, 2, 0.2, 2); }));
  e.push_back(Effect("Laser2", [](auto& b) { Tone(b, 0, 0.8, 600, 1500, 2, 0.2, 1.5); }));
  const double eshot[4] = {1100, 900, 1500, 700};
  for (int i = 0; i < 4; ++i) {
    // The first stem has no number; the rest end in 2 to 4.
    const std::string stem = i == 0 ? "EShot_Normal" : "EShot_Normal" + std::to_string(i + 1);
    e.push_back(Effect(stem.c_str(), [&](auto& b) {
      Tone(b, 0, 0.08, eshot[i], eshot[i] * 0.6, 0, 0.22, 5);
    }));
  }
  e.push_back(Effect("EShot_Burst", [](auto& b) { Hiss(b, 0, 0.2, 0.5, 6, 0.4, 21); }));
  e.push_back(Effect("EShot_Burst2", [](auto& b) {
    Hiss(b, 0, 0.3, 0.5, 5, 0.25, 22);
    Tone(b, 0, 0.2, 300, 100, 0, 0.3, 5);
  }));
  e.push_back(Effect("EShot_Burst3", [](auto& b) { Hiss(b, 0, 0.4, 0.6, 4, 0.15, 23); }));
  e.push_back(Effect("EShot_Laser", [](auto& b) { Tone(b, 0, 0.35, 1600, 2400, 2, 0.18, 2); }));
  e.push_back(Effect("EShot_Move", [](auto& b) { Tone(b, 0, 0.15, 400, 800, 0, 0.25, 3); }));
  e.push_back(Effect("EShot_Spread", [](auto& b) {
    Tone(b, 0, 0.12, 1300, 1000, 1, 0.15, 4);
    Hiss(b, 0, 0.1, 0.2, 6, 0.7, 24);
  }));
  e.push_back(Effect("EShot_Spread2", [](auto& b) { Tone(b, 0, 0.15, 800, 1200, 1, 0.15, 4); }));
  const double charge[3] = {0.6, 1.0, 1.5};
  for (int i = 0; i < 3; ++i) {
    const std::string stem = "Charge" + std::to_string(i + 1);
    e.push_back(Effect(stem.c_str(), [&](auto& b) {
      // Longer charges climb higher: from 150 Hz to 900, 1200 and 1500 Hz.
      Tone(b, 0, charge[i], 150, 900 + 300 * i, 2, 0.25, 0.5);
      Hiss(b, 0, charge[i], 0.15, 0.5, 0.6, 30 + i);
    }));
  }
  e.push_back(Effect("ExCharged", [](auto& b) {
    Tone(b, 0, 0.12, 1568, 1568, 0, 0.25, 3);
    Tone(b, 0.1, 0.25, 2093, 2093, 0, 0.25, 3);
  }));
  e.push_back(Effect("Spell_Assert", [](auto& b) {
    Tone(b, 0, 1.2, 110, 440, 2, 0.35, 1.5);
    Hiss(b, 0, 1.2, 0.3, 2, 0.4, 40);
  }));
  e.push_back(Effect("Appear_Enemy1", [](auto& b) { Tone(b, 0, 0.4, 300, 600, 0, 0.3, 2); }));
  e.push_back(Effect("Item_Extend", [](auto& b) {
    const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
    for (int k = 0; k < 4; ++k) Tone(b, k * 0.09, 0.3, notes[k], notes[k], 1, 0.2, 3);
  }));
  e.push_back(Effect("Item_Bomb", [](auto& b) {
    Tone(b, 0, 0.1, 784, 784, 1, 0.2, 3);
    Tone(b, 0.09, 0.25, 1175, 1175, 1, 0.2, 3);
  }));
  e.push_back(Effect("morph", [](auto& b) {
    Tone(b, 0, 1.5, 80, 400, 2, 0.3, 1);
    // A second saw 1 Hz above the first at the start and 5 Hz above it at the end beats against
    // it.
    Tone(b, 0, 1.5, 81, 405, 2, 0.3, 1);
  }));
  e.push_back(Effect("morph2", [](auto& b) { Tone(b, 0, 1.5, 400, 60, 2, 0.35, 1); }));
  e.push_back(Effect("warp", [](auto& b) {
    Tone(b, 0, 0.5, 200, 2000, 0, 0.3, 2);
    Hiss(b, 0, 0.5, 0.2, 3, 0.8, 50);
  }));
  e.push_back(Effect("scissors", [](auto& b) {
    Hiss(b, 0, 0.05, 0.6, 8, 0.95, 60);
    Hiss(b, 0.08, 0.06, 0.7, 8, 0.95, 61);
    Tone(b, 0.08, 0.1, 3000, 2500, 0, 0.15, 6);
  }));
  return e;
}

// --- music -------------------------------------------------------------------

namespace {

// Parameters of one generated piece; loopMs sets the sample where the looped body starts and is
// also returned with the piece.
struct Piece {
  const char* stem;
  int loopMs;
  double bpm;
  int root;            // MIDI note of the key (minor)
  int progression[8];  // scale degrees of the chord roots, one per bar
  bool drums;
  // Seeds both the drum noise and the separate melody generator.
  std::uint32_t seed;
  int bars;            // bars in the repeating pattern
};

// Equal temperament with MIDI 69 at 440 Hz; e.g. note 64 gives about 329.6 Hz.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

int Degree(int root, int degree) {
  // Floor division by 7, done by hand because / truncates toward zero. E.g. degree -1 gives octave
  // -1 and d 6, so root - 12 + 10 = root - 2; degree 9 gives root + 12 + 3.
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int d = degree - octave * 7;
  return root + octave * 12 + kMinor[d];
}

// Sums one note into the buffer. The notes repeat with the pattern from before
// the start to the end, so the music at the loop point is the music at the end
// and the jump back is seamless.
void AddNote(std::vector<float>& b, long start, long len, double hz, int voice,
             double amp) {
  const long n = static_cast<long>(b.size());
  // Only the pad (voice 0) rings half a second past len with a release; the other voices stop at
  // len on their own decay.
  const long tail = voice == 0 ? len + kRate / 2 : len;
  double phase = 0;
  const double step = kTau * hz / kRate;
  for (long i = 0; i < tail; ++i) {
    long at = start + i;
    // Parts of a note before sample 0 or past the end are dropped, so notes laid from a negative
    // start add only their tail.
    if (at < 0) continue;
    if (at >= n) break;
    double env;
    double v;
    const double t = double(i) / kRate;
    switch (voice) {
      case 0:  // pad: slow swell, soft harmonics
        // The pad swells over 0.3 s, holds until len, then fades with a 0.12 s time constant
        // through its extra half second.
        env = std::min(1.0, t / 0.3) * (i < len ? 1.0 : std::exp(-(i - len) / (0.12 * kRate)));
        v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
        break;
      case 1:  // bass: round with a hint of edge
        env = std::min(1.0, t / 0.01) * std::exp(-t * 3);
        v = std::sin(phase) + 0.25 * std::sin(3 * phase);
        break;
      case 2:  // arpeggio pluck
        env = std::exp(-t * 9);
        v = std::sin(phase) + 0.4 * std::sin(2 * phase);
        break;
      default:  // lead: hollow square-ish with vibrato after a moment
        env = std::min(1.0, t / 0.02) * std::exp(-t * 1.5);
        v = std::sin(phase) + std::sin(3 * phase) / 4 + std::sin(5 * phase) / 9;
        break;
    }
    // Only the lead gets vibrato: ±0.4% at 5.5 Hz, brought in over 0.3 s.
    double vib = voice == 3 ? 1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.3) : 1;
    phase += step * vib;
    b[at] += static_cast<float>(v * env * amp);
  }
}

void AddDrum(std::vector<float>& b, long start, int kind, Noise& noise) {
  const long n = static_cast<long>(b.size());
  // Lengths in samples: kick 1/6 s, hat 1/30 s, snare 1/8 s.
  const long len = kind == 0 ? kRate / 6 : kind == 1 ? kRate / 30 : kRate / 8;
  double phase = 0, lp = 0;
  for (long i = 0; i < len; ++i) {
    long at = start + i;
    if (at < 0) continue;
    if (at >= n) break;
    const double t = double(i) / kRate;
    double v;
    if (kind == 0) {  // kick
      // Kick pitch falls fast from 140 Hz toward 50 Hz.
      phase += kTau * (50 + 90 * std::exp(-t * 30)) / kRate;
      v = std::sin(phase) * std::exp(-t * 18) * 0.8;
    } else if (kind == 1) {  // closed hat
      const double x = noise.Next();
      // The difference from the previous noise sample keeps the bright part of the noise for the
      // hat.
      v = (x - lp) * std::exp(-t * 90) * 0.18;
      lp = x;
    } else {  // snare
      phase += kTau * 190 / kRate;
      lp += (noise.Next() - lp) * 0.5;
      v = (lp * 0.5 + std::sin(phase) * 0.3) * std::exp(-t * 22);
    }
    b[at] += static_cast<float>(v);
  }
}

SoundFile Compose(const Piece& p) {
  // Samples per beat, rounded; e.g. 138 bpm gives 1323000 / 138 ≈ 9587 samples, and a bar is four
  // beats.
  const long beat = std::lround(kRate * 60.0 / p.bpm);
  const long bar = beat * 4;
  const long pattern = bar * p.bars;
  // Intro length in samples; the opening and the ending use 1 ms, which is 22 samples.
  const long loopStart = static_cast<long>(std::llround(double(p.loopMs) * kRate / 1000.0));
  // The looped body is whole patterns, at least 24 s, so the jump back lands
  // on the same music it left.
  long body = pattern;
  while (body < 24L * kRate) body += pattern;
  // E.g. stage1's 8-bar pattern is 306784 samples, about 13.9 s, so the body doubles to 613568,
  // about 27.8 s, and total adds the intro.
  const long total = loopStart + body;
  std::vector<float> b(static_cast<std::size_t>(total), 0.0f);
  Noise noise{p.seed};
  std::uint32_t melody = p.seed;
  auto nextRand = [&melody]() {
    // Linear congruential step; bits 16 to 30 of the state are returned, a value from 0 to 32767.
    melody = melody * 1103515245u + 12345u;
    return (melody >> 16) & 0x7fff;
  };
  // Melody of the pattern, fixed once so every repeat plays the same tune.
  std::vector<int> tune(static_cast<std::size_t>(p.bars * 8));
  // The melody walks over scale degrees 0 to 11, starting at 4 and moving at most two steps per
  // eighth; about one note in five becomes a rest, stored as -100 and skipped below.
  int pos = 4;
  for (auto& note : tune) {
    const int step = static_cast<int>(nextRand() % 5) - 2;
    pos = std::clamp(pos + step, 0, 11);
    note = (nextRand() % 5 == 0) ? -100 : pos;  // some rests
  }
  // Lay the pattern from one pattern before the start, so tails that ring
  // into any point are there as they are in every repeat.
  for (long start = -pattern; start < total; start += pattern) {
    for (int bi = 0; bi < p.bars; ++bi) {
      const long b0 = start + bi * bar;
      // Chord tones are the chord degree plus 0, 2 and 4 at the root's pitch. The bass plays the
      // chord degree an octave down on each beat. The arpeggio, an octave up, cycles through
      // degrees +0, +2, +4, +2 on half-beats. progression has 8 entries, so bi % 8 keeps longer
      // patterns in range.
      const int chord = p.progression[bi % 8];
      for (int k = 0; k < 3; ++k)
        AddNote(b, b0, bar, NoteHz(Degree(p.root, chord + 2 * k)), 0, 0.06);
      for (int q = 0; q < 4; ++q)
        AddNote(b, b0 + q * beat, beat, NoteHz(Degree(p.root - 12, chord)), 1, 0.2);
      for (int e = 0; e < 8; ++e)
        AddNote(b, b0 + e * beat / 2, beat / 2,
                NoteHz(Degree(p.root + 12, chord + 2 * (e % 4 == 3 ? 1 : e % 4))), 2, 0.07);
      for (int e = 0; e < 8; ++e) {
        const int note = tune[static_cast<std::size_t>(bi * 8 + e)];
        // At 110 bpm and above only even eighths sound; slower pieces play every eighth. Each note
        // lasts a full beat, so it overlaps the next.
        if (note >= 0 && (e % 2 == 0 || p.bpm < 110))
          AddNote(b, b0 + e * beat / 2, beat, NoteHz(Degree(p.root + 12, note)), 3,
                  0.1);
      }
      // Kick on beats 1 and 3, snare on 2 and 4, and a hat on every beat and half-beat.
      if (p.drums) {
        for (int q = 0; q < 4; ++q) {
          if (q % 2 == 0) AddDrum(b, b0 + q * beat, 0, noise);
          else AddDrum(b, b0 + q * beat, 2, noise);
          AddDrum(b, b0 + q * beat, 1, noise);
          AddDrum(b, b0 + q * beat + beat / 2, 1, noise);
        }
      }
    }
  }
  // Fade in over the first second when the intro is long enough to allow it.
  const long fade = std::min(loopStart, static_cast<long>(kRate));
  // fade is at most one second and never longer than the intro; with a 1 ms loop point it covers
  // just 22 samples.
  for (long i = 0; i < fade; ++i) b[i] *= float(i) / fade;
  // Music goes through ToPcm at gain 1.4, louder and more compressed than the effects, and keeps
  // its loopMs.
  return {p.stem, ToPcm(b, 1.4), p.loopMs};
}

}  // namespace

std::vector<SoundFile> BuildMusic() {
  // All ten pieces use 8-bar patterns; only the opening and the ending have no drums and a 1 ms
  // intro.
  const Piece pieces[10] = {
      {"opening", 1, 84, 62, {0, 5, 3, 4, 0, 5, 6, 4}, false, 11, 8},
      {"stage1", 64000, 138, 64, {0, 5, 6, 4, 0, 3, 6, 4}, true, 12, 8},
      {"boss1", 50, 150, 69, {0, 6, 5, 4, 0, 6, 3, 4}, true, 13, 8},
      {"stage2_1", 83531, 128, 60, {0, 3, 4, 0, 5, 6, 4, 4}, true, 14, 8},
      {"stage2_2", 49500, 156, 67, {0, 5, 3, 4, 0, 5, 6, 4}, true, 15, 8},
      {"boss2", 72750, 146, 65, {0, 4, 5, 6, 0, 4, 3, 4}, true, 16, 8},
      {"stage3", 158900, 132, 62, {0, 6, 5, 6, 0, 3, 4, 4}, true, 17, 8},
      {"boss3_1", 60065, 160, 66, {0, 5, 6, 4, 0, 5, 3, 4}, true, 18, 8},
      {"boss3_2", 64246, 168, 61, {0, 3, 6, 5, 0, 3, 4, 4}, true, 19, 8},
      {"ending", 1, 76, 65, {0, 5, 3, 6, 0, 5, 4, 4}, false, 20, 8},
  };
  std::vector<SoundFile> out;
  for (const auto& p : pieces) out.push_back(Compose(p));
  return out;
}

std::string WaveBytes(const std::vector<std::int16_t>& samples, int rate) {
  std::string out;
  auto u32 = [&out](std::uint32_t v) { db::AppendU32(&out, v); };
  auto u16 = [&out](std::uint16_t v) { db::AppendU16(&out, v); };
  // Two bytes per sample; the RIFF size counts the 36 header bytes that follow it plus the data.
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  out += "RIFF";
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  // Byte rate is rate × 2 for 16-bit mono; the next two fields are block align 2 and 16 bits per
  // sample.
  u32(static_cast<std::uint32_t>(rate * 2));
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  // The cast keeps the two's-complement bits, and AppendU16 writes them little-endian.
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace db
