// A restless player at the pad, for runs that need play without a person:
// runs of moves with the shot mostly held, slow now and then, single-frame
// bombs and ex shots. Pad bits of the default buttons.
#pragma once

#include <cstdint>

namespace qmtest {

constexpr int RestlessInput(int frame) {
  constexpr int kDown = 1, kLeft = 2, kRight = 4, kUp = 8;
  constexpr int kShot = 16, kSlow = 32, kBomb = 64, kEx = 128;
  std::uint32_t h = static_cast<std::uint32_t>(frame / 23 + 1) * 2654435761u;
  h ^= h >> 13;
  constexpr int kMoves[8] = {kLeft, kRight, kUp, kDown, kLeft | kUp, kRight | kDown, 0, kRight};
  int mask = kMoves[h % 8];
  if ((h >> 4) % 3 != 0) mask |= kShot;
  if ((h >> 6) % 4 == 0) mask |= kSlow;
  if (frame % 157 == 100) mask |= kBomb;
  if (frame % 97 == 50) mask |= kEx;
  return mask;
}

}  // namespace qmtest
