/*
 * Loads a stage's dialogue file into Talk and plays it as a list of codes. Load fills numbered
 * text slots up to an "end" line, then reads one code per line until 999. Start marks a
 * conversation active, and Update, run once per frame of play, counts down the current code's
 * timer before advancing to the next code, stopping on an end code, an unknown code or the end of
 * the list. Line codes take text slots in order through nextLine, and Draw renders the box and the
 * current speaker's lines from the code index and timer.
 */
#include "stage/talk.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "frame/file_helpers.h"
#include "frame/resources.h"
#include "platform/cp932.h"
#include "platform/kit.h"
#include "stage/input_log.h"
#include "stage/scene_stage.h"

namespace {

// Font slots of the table: 14 and 18 pixels.
constexpr int kNameFontSlot = 2;
constexpr int kLineFontSlot = 4;

// Draw fades a line in while its timer is above 170 and out once it drops below 10, and keeps it
// solid in between.
constexpr std::int32_t kLineFrames = 180;
constexpr std::int32_t kBoxInFrames = 40;
constexpr std::int32_t kBoxOutFrames = 10;
constexpr std::int32_t kPauseFrames = 60;
// Holding ex-shot removes this much on top of the usual one frame, 51 in all, except while the box
// slides in.
constexpr std::int32_t kExSpeedUp = 50;
constexpr int kBoxAlpha = 120;

// Longer lines are cut anyway; this only bounds what one line may hold in memory.
constexpr std::size_t kReadLineLimit = 256;

// Leading blanks and a sign, then digits up to the first other character; no
// digits read as 0. Values beyond 32 bits stop at the nearest limit.
std::int32_t ParseCode(std::string_view text) {
  // Examples: "  -12x" gives -12, "abc" gives 0, "99999999999" gives 2147483647 and "-99999999999"
  // gives -2147483648.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\v' || text[i] == '\f' ||
                             text[i] == '\r'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // One past the int32 maximum, so a negative value can reach the int32 minimum; positive values
  // are capped one lower on return.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(value > kLimit - 1 ? kLimit - 1 : value);
}

// Only the first three letters are compared, so a line such as "ending" also closes the text
// section.
bool StartsWithEnd(const char* text) { return std::strncmp(text, "end", 3) == 0; }

enum class Speaker { None, A, B };

Speaker SpeakerOf(std::int32_t code) {
  switch (code) {
    case talk_code::kLineA:
    case talk_code::kTwoLinesA: return Speaker::A;
    case talk_code::kLineB:
    case talk_code::kTwoLinesB: return Speaker::B;
    default: return Speaker::None;
  }
}

// Copies at most maxBytes of text, never half a character, and terminates it.
void CopyCut(char* out, std::string_view text, std::size_t maxBytes) {
  // out must hold maxBytes + 1 bytes: 47 into the 49 of a line slot, 30 into the 32 of a name.
  const std::size_t kept = cp932::CutOnBoundary(text, maxBytes);
  std::memcpy(out, text.data(), kept);
  out[kept] = '\0';
}

}  // namespace

bool Talk::Load(const std::string& path) {
  std::FILE* file = OpenGameFileToRead(path);
  if (file == nullptr) return false;
  std::string line;
  // Text lines up to and including "end"; lines past the last slot are read
  // over, so the codes after "end" are still found.
  int slot = 1;
  while (ReadLine(file, &line, kReadLineLimit)) {
    // Slot 0 is never filled, so line numbers start at 1; the "end" line itself is stored when a
    // slot is still free.
    if (slot < kLineSlots) CopyCut(lines[slot++], line, kMaxLineBytes);
    if (StartsWithEnd(line.c_str())) break;
  }
  codeCount = 0;
  // At most 500 codes are read; 999 is stored and counted before the loop stops, and no line after
  // it is read.
  while (codeCount < kMaxCodes && ReadLine(file, &line, kReadLineLimit)) {
    const std::int32_t code = ParseCode(line);
    codes[codeCount++] = code;
    if (code == talk_code::kEndOfFile) break;
  }
  std::fclose(file);
  return true;
}

// codeIndex, nextLine and timer are kept, so each conversation starts from the next code of the
// stage's list.
void Talk::Start(bool fastTalk) {
  active = 1;
  newLine = 0;
  fast = fastTalk ? 1 : 0;
}

void Talk::SetNameA(const char* name) { CopyCut(nameA, name, kMaxNameBytes); }
void Talk::SetNameB(const char* name) { CopyCut(nameB, name, kMaxNameBytes); }

std::string StoryPath(int stage, int character) {
  char path[64];
  // Stage 2 with character 0 gives dat\story21.dat.
  std::snprintf(path, sizeof path, "dat\\story%1d%1d.dat", stage, character + 1);
  return path;
}

std::int32_t Talk::CodeAt(std::int32_t index) const {
  return index >= 0 && index < codeCount ? codes[index] : 0;
}

const char* Talk::LineText(std::int32_t n) const { return n > 0 && n < kLineSlots ? lines[n] : ""; }

void Talk::Update() { Update(CurrentStage->buttons, CurrentStage->pressed); }

void Talk::Update(std::uint8_t held, std::uint8_t pressedNow) {
  // Fast mode takes a second frame off and ignores the keys; otherwise a fresh shot press finishes
  // the code at once. The timer may drop below 0, which counts as finished.
  if (timer > 0) {
    timer -= 1;
    newLine = 0;
    if (fast) {
      timer -= 1;
      return;
    }
    if (pressedNow & log_bit::kShot) timer = 0;
    if ((held & log_bit::kExShot) && CodeAt(codeIndex) != talk_code::kBoxIn) timer -= kExSpeedUp;
    return;
  }

  // A finished code clears the shown lines before the next one starts, so box and pause codes show
  // no text.
  shown[0] = shown[1] = 0;
  speakerFlags[0] = speakerFlags[1] = 1;
  // Past the last code every conversation ends at once; the index stays on the list.
  if (codeIndex + 1 >= codeCount) {
    active = 0;
    return;
  }
  codeIndex += 1;
  const std::int32_t code = codes[codeIndex];
  switch (code) {
    case talk_code::kEnd:
    case talk_code::kEndKeepBox:
      // kEnd hides the box; kEndKeepBox leaves it as it was.
      if (code == talk_code::kEnd) box = 0;
      timer = 0;
      newLine = 0;
      active = 0;
      break;
    case talk_code::kBoxIn:
    case talk_code::kBoxOut:
      box = code == talk_code::kBoxIn ? 1 : 0;
      newLine = 0;
      timer = code == talk_code::kBoxIn ? kBoxInFrames : kBoxOutFrames;
      break;
    case talk_code::kPause:
      newLine = 0;
      timer = kPauseFrames;
      break;
    case talk_code::kLineA:
    case talk_code::kLineB:
    case talk_code::kTwoLinesA:
    case talk_code::kTwoLinesB: {
      const bool two = code == talk_code::kTwoLinesA || code == talk_code::kTwoLinesB;
      const std::uint8_t flag = SpeakerOf(code) == Speaker::A ? 1 : 0;
      speakerFlags[0] = speakerFlags[1] = flag;
      shown[0] = nextLine;
      shown[1] = two ? nextLine + 1 : 0;
      nextLine += two ? 2 : 1;
      newLine = 1;
      timer = kLineFrames;
      break;
    }
    default:
      // Any other code, 999 included, ends the talk with the index left on it; the next Update
      // after a Start moves past it.
      active = 0;
      break;
  }
}

void Talk::Draw() const {
  const std::int32_t code = CodeAt(codeIndex);
  const std::int32_t t = timer;

  int boxAlpha = box ? kBoxAlpha : 0;
  // Box-in rises from 0 at t 40 to 120 at t 0, meeting kBoxAlpha; box-out falls from 120 at t 10
  // to 0.
  if (code == talk_code::kBoxIn) boxAlpha = 3 * (kBoxInFrames - t);
  if (code == talk_code::kBoxOut) boxAlpha = 12 * t;
  if (boxAlpha != 0) {
    SetBlendMode(1, boxAlpha);
    DrawRectangle(15, 375, 355, 440, PackColour(0, 0, 0), 1);
  }

  const Speaker speaker = SpeakerOf(code);
  if (speaker != Speaker::None) {
    // Example: t 175 and t 5 both give 125.
    const int textAlpha = t < 10 ? 25 * t : t > 170 ? 25 * (kLineFrames - t) : 255;
    // Consecutive texts of one speaker stay solid between them.
    const bool samePrevious = SpeakerOf(CodeAt(codeIndex - 1)) == speaker;
    const bool sameNext = SpeakerOf(CodeAt(codeIndex + 1)) == speaker;
    // The first half of a line that follows the same speaker and the second half of one that leads
    // into that speaker are solid, so the fade shows only across a change of speaker.
    if ((samePrevious && t > 90) || (sameNext && t < 90))
      SetBlendMode(0, 255);
    else
      SetBlendMode(1, textAlpha);

    const int nameFont = g_fontTable[kNameFontSlot];
    const char* name = speaker == Speaker::A ? nameA : nameB;
    const unsigned int nameColour =
        speaker == Speaker::A ? PackColour(255, 231, 231) : PackColour(231, 231, 255);
    // Names and lines are drawn twice, a dark copy offset down and right as a shadow, then the
    // coloured text over it.
    DrawTextWithFont(27, 353, name, PackColour(96, 96, 96), nameFont, 0, 0);
    DrawTextWithFont(25, 351, name, nameColour, nameFont, 0, 0);

    const int lineFont = g_fontTable[kLineFontSlot];
    const unsigned int edge = PackColour(32, 32, 32);
    for (int j = 0; j < 2; ++j) {
      const char* text = LineText(shown[j]);
      if (text[0] == '\0') continue;
      const int y = 384 + 28 * j;
      const unsigned int colour =
          speakerFlags[j] ? PackColour(255, 224, 224) : PackColour(224, 224, 255);
      DrawTextWithFont(26, y + 3, text, PackColour(16, 16, 16), lineFont, edge, 0);
      DrawTextWithFont(23, y, text, colour, lineFont, edge, 0);
    }
  }
  // Restores normal blending for later drawing.
  SetBlendMode(0, 255);
}
