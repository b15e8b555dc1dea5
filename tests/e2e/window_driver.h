// Drives the real program in a real window for the end-to-end tests: a run
// folder of its own, the program started in it, the window found and keys
// pressed with xdotool, the kit's Log.txt watched. Every wait has a limit.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

#include "texts.h"

namespace e2e {

// What a shell command prints on its standard output.
std::string RunCapture(const std::string& cmd);

// A log text without its line end, as it stands inside a line of Log.txt.
std::string LogText(const char* text, std::size_t length);
#define QM_LOG_TEXT(name) ::e2e::LogText(txt::name, txt::Length(txt::name))

// How often `text` stands in `log`.
int CountOf(const std::string& log, const std::string& text);

class GameWindowTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Why a window run cannot happen here (no display, no program, no data at
  // `needed` in the run folder, no xdotool); empty when it can.
  static std::string MissingForWindowRun(const std::filesystem::path& needed);

  // A fresh run folder with the game's data and a configuration for a 640 x
  // 480 window without the start-up question; pause is button 5 (Esc).
  void PrepareRunFolder(const std::string& tag);
  // The program's fontconfig then finds no font at all, as on a machine
  // without the Japanese one: the kit cannot draw its boxes and SDL's stand in.
  void HideFonts();
  // A library the program loads before its own (LD_PRELOAD).
  void Preload(const std::filesystem::path& library) { preload_ = library; }
  // Starts the program in the run folder, windowed, its output kept there,
  // in a process group of its own (a terminal's Ctrl-C reaches the group).
  void Launch();
  // Polls for the program's end; true with its status once it has ended.
  bool Reaped(int* status);
  // Waits for the program's end; false when it still runs after `limit`.
  bool EndsWithin(int* status, std::chrono::milliseconds limit);
  // For a failure's message: whether the program still runs or how it
  // ended, and the end of what it wrote on standard error.
  std::string RunState();

  std::string Log() const;
  // Waits until the log holds `text` `count` times; false when the program
  // ended or the time ran out first.
  bool WaitForLog(const std::string& text, int count, std::chrono::seconds limit);
  // Waits for the program's window; false when none shows within `limit`.
  bool FindWindow(std::chrono::seconds limit);

  // Holds a key long enough for several frames, so the once-per-frame pad
  // read sees it, then lets go and leaves the menus time to move.
  void Tap(const std::string& key);
  void Taps(std::initializer_list<const char*> keys);
  void Down(const std::string& key);
  void Up(const std::string& key);

  // Play: the shot held, the ship weaving left and right `turns` times.
  void PlayWeaving(int turns, std::chrono::milliseconds each);
  // In play: pause (Esc), down twice to "タイトルに戻る", Z; the question starts
  // on "いいえ": down to "はい", Z.
  void PauseBackToTitle();

  // On the title: Z ends the intro, then cancel moves to the quit item and
  // quits; cancel is repeated, since a cancel on a later page only steps
  // back. True with the exit status once the program ended within `limit`.
  bool QuitFromTitle(int* status, std::chrono::seconds limit);

  pid_t child_ = -1;
  long window_ = 0;
  std::filesystem::path dir_;

 private:
  void Focus();
  std::vector<std::string> held_;
  std::filesystem::path fontConfig_;
  std::filesystem::path preload_;
  bool ended_ = false;
  int endStatus_ = 0;
};

}  // namespace e2e
