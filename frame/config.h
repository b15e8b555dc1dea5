// The game's settings: one global record, read from "config.ini" at start-up
// and written back by the options page or when start-up had to repair it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/geometry.h"

struct Config {
  std::uint8_t fullScreen = 0;  // decided at load from screenType, never stored
  std::int32_t se = 12;         // sound-effect level 1..12
  std::int32_t bgm = 12;        // music level 1..12
  std::uint8_t skipFrame = 0;
  std::int32_t button1 = 16;    // shot and decide
  std::int32_t button2 = 32;    // slow movement
  std::int32_t button3 = 64;    // bomb and cancel
  std::int32_t button4 = 128;   // ex shot and faster dialogue
  std::int32_t button5 = 4096;  // pause
  std::uint8_t shotWithSlow = 0;
  std::uint8_t exShotBtn = 0;   // 0, 1 or 2
  std::int32_t windowWidth = 800;
  std::int32_t windowHeight = 600;
  std::int32_t windowSize = 1;  // index into kWindowSizes
  std::int32_t screenType = 0;  // 0 ask at start-up, 1 full screen, 2 window
  std::int32_t fullScreenWidth = kScreenWidth;
  std::int32_t fullScreenHeight = kScreenHeight;

  constexpr Config() = default;

  // Reads "config.ini"; asks about full screen when screenType is 0 and rewrites
  // the file (with a notice) when a value was missing or invalid. False only
  // when a quit ended one of its boxes: the program is to end, and nothing
  // after that box was done.
  [[nodiscard]] bool Load();
  // Writes every stored key. False when the file could not be replaced; the old
  // file is then left whole.
  bool Save() const;
  // Sets the window title and the screen mode; false when no mode could be
  // set, or a quit ended the box that reports a failed window mode.
  bool ApplyScreenMode();
};

struct WindowSize {
  std::int32_t width, height;
};
inline constexpr WindowSize kWindowSizes[5] = {
    {320, 240}, {512, 384}, {640, 480}, {800, 600}, {960, 720}};

// The letter of a pad button mask in the file ('A' 16 ... 'M' 8192); 'I' for any other mask.
char PadMaskToLetter(int mask);
// The mask of a button letter (capital letters only); 0 when the letter names no button.
int PadLetterToMask(char letter);

// Far above any configuration file the game writes (under 200 bytes) or a
// player keeps; a larger one is damage, and is not used.
inline constexpr std::size_t kConfigFileMaxBytes = 2u << 20;

// The one configuration record; constant-initialised, so it holds its defaults
// before any dynamic initialiser runs.
extern Config g_config;
