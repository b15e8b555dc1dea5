// Story dialogue: the text lines of every conversation of a stage and one
// list of codes that plays them. The codes are consumed across the whole
// stage, so each conversation carries on where the last one stopped.
#pragma once

#include <cstdint>
#include <string>

// Dialogue codes.
namespace talk_code {
inline constexpr std::int32_t kEnd = 1;         // ends the talk and hides the box
inline constexpr std::int32_t kBoxIn = 2;
inline constexpr std::int32_t kBoxOut = 3;
inline constexpr std::int32_t kPause = 4;
inline constexpr std::int32_t kEndKeepBox = 5;  // ends the talk, the box stays up
inline constexpr std::int32_t kLineA = 10;      // one line of speaker A (the player)
inline constexpr std::int32_t kLineB = 11;      // one line of speaker B
inline constexpr std::int32_t kTwoLinesA = 12;
inline constexpr std::int32_t kTwoLinesB = 13;
inline constexpr std::int32_t kEndOfFile = 999;
}  // namespace talk_code

// "dat\storyNM.dat": the stage's dialogue for character c (0 or 1), M = c + 1.
std::string StoryPath(int stage, int character);

struct Talk {
  static constexpr int kMaxCodes = 500;
  static constexpr int kLineSlots = 300;     // slot 0 stays empty
  static constexpr int kLineBytes = 49;
  static constexpr int kMaxLineBytes = 47;   // text kept of one line
  static constexpr int kNameBytes = 32;
  static constexpr int kMaxNameBytes = 30;

  std::uint8_t active = 0;
  std::int32_t codes[kMaxCodes] = {};
  char lines[kLineSlots][kLineBytes] = {};
  char nameA[kNameBytes] = {};  // the player character
  char nameB[kNameBytes] = {};  // the other speaker, set by the boss
  // Double speed, and the skip keys do nothing (bosses' closing talk).
  std::uint8_t fast = 0;
  std::int32_t codeIndex = -1;  // current code; -1 before the first
  std::int32_t nextLine = 1;
  std::int32_t timer = 0;       // frames left of the current code
  std::int32_t shown[2] = {};   // line numbers on screen, 0 none
  std::uint8_t speakerFlags[2] = {1, 1};  // per shown line: 1 speaker A, 0 speaker B
  std::uint8_t box = 0;         // the text box is drawn
  // 1 in the frame in which a line code starts; bosses time their actions by it.
  std::uint8_t newLine = 0;
  std::int32_t codeCount = 0;   // codes loaded, 999 included

  Talk() = default;

  // Reads "dat\storyNM.dat" (a game path). False when it can't be opened.
  // Lines past the limits are dropped, long lines cut on a character
  // boundary; a file without "end" or 999 ends where it ends.
  bool Load(const std::string& path);

  // Starts the next conversation, as the stage script and the bosses do.
  void Start(bool fastTalk);
  // Copy a speaker's name (at most 30 bytes, never half a character): A the
  // player character's, B the other speaker's.
  void SetNameA(const char* name);
  void SetNameB(const char* name);

  // One frame of play while active; the skip keys come from the play scene's
  // recorded input.
  void Update();
  // The same with the input given: held and newly pressed log button bits.
  void Update(std::uint8_t held, std::uint8_t pressed);
  // Box, speaker's name and lines, into the playfield.
  void Draw() const;

  // The current code; 0 before the first and past the list.
  std::int32_t CodeAt(std::int32_t index) const;
  // The text of line number n; empty for 0 and numbers past the last slot.
  const char* LineText(std::int32_t n) const;
};
