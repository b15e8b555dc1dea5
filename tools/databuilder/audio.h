// Sound effects and music, synthesised as 16-bit PCM WAVE files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db {

inline constexpr int kRate = 22050;

struct SoundFile {
  std::string stem;  // "Shot1" for "audio\Shot1.wav"
  std::vector<std::int16_t> samples;  // mono
  int loopMs = -1;   // music: the loop point the game sets; -1 for effects
};

std::vector<SoundFile> BuildEffects();
std::vector<SoundFile> BuildMusic();
std::string WaveBytes(const std::vector<std::int16_t>& samples, int rate);

}  // namespace db
