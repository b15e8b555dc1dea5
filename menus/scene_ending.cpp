/*
 * Plays the ending after a story game, then hands over to the result scene. The ending walks the
 * step table one step at a time: picture steps run for a fixed time, and text steps type story
 * lines and fade in credit lines. Update advances the timers and checks when a step is finished,
 * and NextStep moves the story and credit read positions past the lines the step used. Draw shows
 * only what the current kind calls for. The white fade-in is drawn over the top, and once the
 * result scene is pending a screen fade is drawn as well.
 */
#include "menus/scene_ending.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/draw_helpers.h"
#include "frame/geometry.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/pad_input.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/cp932.h"
#include "platform/kit.h"
#include "texts.h"

using namespace ending;

namespace {

// Indexes into g_fontTable, not font handles; the pixel sizes are those of the loaded fonts.
constexpr int kFontStory = 1;    // 16 pixels
constexpr int kFontHeading = 3;  // 26 pixels
constexpr int kFontCredit = 0;   // 20 pixels
constexpr int kFontSmall = 2;    // 14 pixels

// The title fades out over the opening picture's last 180 frames.
constexpr int kPictureFadeFrames = 180;
// Multiplying the frames left by this gives a scale from 1 down to 0: with 90 frames left the
// title draws at half its alpha.
constexpr float kPictureFadeStep = 1.0f / 180.0f;
constexpr int kClosingWipeFrames = 150;

// Byte count, so a line of double-byte characters has twice as many bytes as characters.
int Length(const char* line) { return static_cast<int>(std::strlen(line)); }

// The ending fades in from white.
void DrawWhiteFade(int alpha) {
  // Blend mode 1 with alpha draws the white rectangle translucent, and mode 0 at 255 restores
  // opaque drawing for later calls.
  SetBlendMode(1, alpha);
  DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(255, 255, 255), 1);
  SetBlendMode(0, 255);
}

}  // namespace

// Zeroing every slot first means unread slots read as empty strings and every kept line ends in a
// terminator, since at most kLineMaxBytes of the 127 bytes are written.
bool LoadEndingText(const char* gamePath, char (&slots)[kMaxLines][kSlotBytes]) {
  std::memset(slots, 0, sizeof slots);
  std::string full;
  if (!MakeFullPath(&full, gamePath)) return false;
  std::FILE* file = OpenGameFileToRead(full);
  if (file == nullptr) return false;
  std::string line;
  // The rest of a long line is skipped, so that it never spills into the next slot.
  constexpr std::size_t kReadCap = 4096;
  // Stops at the end of the file or after kMaxLines lines, whichever comes first; reaching the end
  // early still returns true.
  for (int slot = 0; slot < kMaxLines; ++slot) {
    if (!ReadLine(file, &line, kReadCap)) break;
    // Never more than 126 bytes, and never half of a double-byte character, so the slot's last
    // byte stays zero.
    const std::size_t kept = cp932::CutOnBoundary(line, kLineMaxBytes);
    std::memcpy(slots[slot], line.data(), kept);
  }
  std::fclose(file);
  return true;
}

Scene_Ending::Scene_Ending() { frameNumber = 0; }

// Both files must load before the first step is set up; a failure leaves the scene unstarted and
// returns false.
bool Scene_Ending::Initialize(bool skip) {
  WriteLogText(txt::LogEndingEntered);
  Scene_Base::Initialize(skip);
  pendingSceneId = 0;
  pendingFrames = 0;
  char path[32];
  // The character number is 0-based, so character 0 reads ending_story1.dat.
  std::snprintf(path, sizeof path, "dat\\ending_story%1d.dat", g_gameStatus.character + 1);
  if (!LoadStory(path)) {
    WriteLogText(txt::LogEndingStoryFailed);
    return false;
  }
  WriteLogText(txt::LogEndingStoryLoaded);
  if (!LoadCredit()) {
    WriteLogText(txt::LogCreditFailed);
    return false;
  }
  WriteLogText(txt::LogCreditLoaded);
  // NextStep increments first, so this makes the first step 0.
  step = -1;
  NextStep();
  WriteLogText(txt::LogEndingReady);
  return true;
}

bool Scene_Ending::Finalize() {
  // Stops the ending music only if it is still playing.
  const int music = g_soundTable.bgm[bgm::kEnding].handle;
  if (IsSoundPlaying(music) == 1) StopSound(music);
  WriteLogText(txt::LogEndingFinished);
  return true;
}

bool Scene_Ending::LoadStory(const char* path) { return LoadEndingText(path, storyText); }
bool Scene_Ending::LoadCredit() { return LoadEndingText("dat\\ending_credit.dat", creditText); }

const char* Scene_Ending::StoryLine(int index) const {
  return index >= 0 && index < kMaxLines ? storyText[index] : "";
}
const char* Scene_Ending::CreditLine(int index) const {
  return index >= 0 && index < kMaxLines ? creditText[index] : "";
}

// Order matters: the read positions advance by the previous step's line counts before SetupStep
// replaces them. Starting from -1 with counts of 1, the first call leaves both positions at 0.
void Scene_Ending::NextStep() {
  ++step;
  storyFirst += storyLineCount;
  creditFirst += creditLineCount;
  currentLine = 0;
  typedChars = 0;
  typeTimer = 0;
  lineDone = 0;
  creditTimer = 0;
  stepFrames = 0;
  creditLine = -1;
  storyX = 60;
  storyY = 360;
  SetupStep();
  // Picture steps use no lines, so zero counts keep the next text step starting where the last one
  // ended.
  if (kind == kKindPicture) {
    storyLineCount = 0;
    creditLineCount = 0;
  }
  storyDone = 0;
  // Story-only steps never run UpdateCredits, so credits count as finished at once, or the end
  // fade would never start.
  creditsDone = kind == kKindStoryOnly ? 1 : 0;
}

// A step outside the table keeps the previous kind and counts.
void Scene_Ending::SetupStep() {
  if (step < 0 || step >= kSteps) return;
  const StepLines& lines = kStepTable[step];
  kind = lines.kind;
  if (kind == kKindPicture) {
    pictureDuration = kPictureFrames;
    return;
  }
  // Character 1 reads the second column of story counts; every other character reads the first.
  storyLineCount = lines.story[g_gameStatus.character == 1 ? 1 : 0];
  creditLineCount = lines.credits;
  creditAlign = 2;
  creditX = 600;
  creditY = 100;
}

int Scene_Ending::Update() {
  // Starts the ending music on the scene's third frame, setting its loop point and its volume from
  // the configured level first.
  if (frameNumber == 3) {
    const BgmSlot& music = g_soundTable.bgm[bgm::kEnding];
    SetSoundLoopPoint(music.loopPosition, music.handle);
    SetSoundVolume(LevelToVolume(g_config.bgm), music.handle);
    if (IsSoundPlaying(music.handle) == 0) PlaySoundHandle(music.handle, 3, 1);
  }
  // After the last step the scene only waits kExitFrames for the exit fade, then returns the
  // result scene's id.
  if (pendingSceneId != 0) return pendingFrames >= kExitFrames ? pendingSceneId : 0;

  // Holding button4 adds kFastForward to each tick, so every timer moves 21 frames per frame.
  const bool fast = (g_padInput.held & static_cast<std::uint32_t>(g_config.button4)) != 0;
  const int tick = fast ? 1 + kFastForward : 1;
  stepFrames += tick;
  typeTimer += tick;
  creditTimer += tick;
  if (kind == kKindStoryCredits || kind == kKindStoryOnly) UpdateStory();
  if (kind == kKindStoryCredits) UpdateCredits();
  UpdateStepEnd(fast);
  // Once NextStep passes the last step (18), the result scene is queued.
  if (step > kSteps - 1) {
    pendingSceneId = kSceneResult;
    pendingFrames = 0;
  }
  return 0;
}

// Types the current line one double-byte character per kFramesPerChar frames, then waits a pause
// before moving on to the next line.
void Scene_Ending::UpdateStory() {
  const char* line = StoryLine(storyFirst + currentLine);
  const int length = Length(line);
  if (!lineDone) {
    // Can add several characters in one frame: a fast tick of 21 adds 7 characters.
    while (typeTimer > kFramesPerChar - 1) {
      typeTimer -= kFramesPerChar;
      ++typedChars;
    }
    // Done once the count passes the line's character count: a 20-byte line finishes at the 11th
    // character.
    if (typedChars > length / 2) lineDone = 1;
  } else {
    int pause = kPauseLine;
    // The last line of the step waits 150 frames, a line ending in '_' waits 10, and any other
    // line waits 90.
    if (currentLine == storyLineCount - 1)
      pause = kPauseLastLine;
    else if (length > 0 && line[length - 1] == '_')
      pause = kPauseShort;
    if (typeTimer > pause) {
      typeTimer -= pause;
      ++currentLine;
      typedChars = 0;
      lineDone = 0;
    }
  }
  // Set once every line of the step has been typed and its pause has run.
  if (currentLine == storyLineCount) storyDone = 1;
}

// Shows one more credit line each time its wait runs out, and sets creditsDone once the step's
// last credit line is showing.
void Scene_Ending::UpdateCredits() {
  int wait = kCreditLineWait;
  if (creditLine == -1)
    wait = kCreditFirstWait;
  else if (creditLine == 0 || creditLine == creditLineCount - 1)
    wait = kCreditHeadingWait;
  else if (CreditLine(creditFirst + creditLine)[0] == '_')
    wait = kCreditSmallWait;
  // The leftover time carries over: a timer of 85 against a wait of 80 keeps 5, so the next line
  // starts its fade-in already partly through.
  if (creditTimer > wait) {
    creditTimer -= wait;
    ++creditLine;
    if (creditLine == creditLineCount) creditsDone = 1;
  }
}

// A picture step ends by its duration; a text step ends after the 60-frame end fade, which fast
// mode shortens to 3 frames.
void Scene_Ending::UpdateStepEnd(bool fast) {
  if (kind == kKindPicture) {
    if (stepFrames >= pictureDuration) NextStep();
    return;
  }
  // The fade starts counting on the frame after both are done.
  if (fadeOut == 0) {
    if (storyDone && creditsDone) fadeOut = kEndFade;
    return;
  }
  // Counts down by the same tick as the other timers.
  fadeOut -= fast ? 1 + kFastForward : 1;
  if (fadeOut <= 0) {
    fadeOut = 0;
    NextStep();
  }
}

// Each part draws over the background in order, with the fades last so they cover everything.
void Scene_Ending::Draw() {
  DrawImage(0, 0, g_imageTable[img::kEndingBackground], 0);
  if (kind == kKindPicture) {
    DrawPicture();
  } else if (kind == kKindStoryCredits) {
    DrawStory();
    DrawCredits();
  } else if (kind == kKindStoryOnly) {
    DrawStory();
  }
  // Fades in from white over kExitFrames: at frame 60 the white's alpha is 255 - 127 = 128.
  if (frameNumber < kExitFrames) DrawWhiteFade(std::clamp(255 - frameNumber * 255 / kExitFrames, 0, 255));
  // Reaches full cover at 120 pending frames, which is also the frame on which Update returns the
  // next scene.
  if (pendingSceneId != 0 && pendingFrames >= 1) DrawScreenFade(std::min(255, 2 * pendingFrames + 15));
}

// Draws lines already passed in full and the current line up to its typed characters, each with a
// shadow 2 pixels below and to the right, 20 pixels apart.
void Scene_Ending::DrawStory() {
  if (!StoryVisible()) return;
  const unsigned shadow = PackColour(16, 16, 16);
  const int font = g_fontTable[kFontStory];
  for (int k = 0; k < storyLineCount && storyFirst + k < kMaxLines; ++k) {
    const char* line = StoryLine(storyFirst + k);
    // An odd trailing byte is never drawn: a 21-byte line shows 20 bytes.
    const int whole = Length(line) / 2;
    int shown = 0;
    if (k < currentLine)
      shown = whole;
    else if (k == currentLine)
      shown = std::min(typedChars, whole);
    if (shown <= 0) continue;
    // The copy, zeroed beforehand, holds just the typed part so the text function stops at the end
    // of it.
    char text[kSlotBytes] = {};
    std::memcpy(text, line, static_cast<std::size_t>(2 * shown));
    DrawTextWithFont(storyX + 2, storyY + 20 * k + 2, text, shadow, font, shadow, 0);
    DrawTextWithFont(storyX, storyY + 20 * k, text, PackColour(255, 255, 255), font, shadow, 0);
  }
}

void Scene_Ending::DrawCredits() {
  const unsigned shadow = PackColour(16, 16, 16);
  int y = creditY;
  // The guard keeps the read inside the 100 slots when the table's counts reach past them.
  for (int k = 0; k < creditLineCount && creditFirst + k < kMaxLines; ++k) {
    const char* text = CreditLine(creditFirst + k);
    int alpha = 0;
    // During the end fade every line fades out together: with fadeOut at 30, alpha is 127.
    // Otherwise the newest line fades in over 30 frames, reaching 127 at creditTimer 15.
    if (fadeOut != 0)
      alpha = fadeOut * 255 / kEndFade;
    else if (k < creditLine)
      alpha = 255;
    else if (k == creditLine)
      alpha = std::min(255, creditTimer * 255 / kCreditFadeIn);
    int font = g_fontTable[kFontCredit];
    int advance = 24;
    // The first line uses the heading font and leaves 54 pixels; a line starting with '_' uses the
    // small font, leaves 36 pixels and is drawn without its '_'.
    if (k == 0) {
      font = g_fontTable[kFontHeading];
      advance = 54;
    } else if (text[0] == '_') {
      font = g_fontTable[kFontSmall];
      advance = 36;
      ++text;
    }
    if (alpha > 0) {
      if (alpha < 255) SetBlendMode(1, alpha);
      const int width = MeasureTextWidth(text, Length(text), font, 0);
      // Alignment 2 puts the right edge at creditX: a 200-pixel line at 600 starts at 400.
      // Alignment 1 centres the line on creditX.
      int x = creditX;
      if (creditAlign == 2)
        x = creditX - width;
      else if (creditAlign == 1)
        x = creditX - width / 2;
      DrawTextWithFont(x + 2, y + 2, text, shadow, font, shadow, 0);
      DrawTextWithFont(x, y, text, PackColour(255, 255, 255), font, shadow, 0);
      SetBlendMode(0, 255);
    }
    y += advance;
  }
}

// Step 0 fades in the title letters and subtitle and fades them out over the last 180 frames. The
// last step reveals the closing picture, then holds it.
void Scene_Ending::DrawPicture() {
  if (step == 0) {
    // Frames left in the picture step; the fade-out scale f starts once this is 180 or less.
    const int left = pictureDuration - stepFrames;
    const float f = left > kPictureFadeFrames ? 1.0f : static_cast<float>(left) * kPictureFadeStep;
    for (int i = 0; i < img::kTitleLetterCount; ++i) {
      // Letter i starts fading in at frame 80 + 28i and reaches full 64 frames later.
      const int a = std::clamp(4 * (stepFrames - 28 * i) - 320, 0, 255);
      if (a <= 0) continue;
      SetBlendMode(2, TruncToInt(static_cast<float>(a) * f));
      DrawImage(160 + 64 * i, 100, g_imageTable[img::kTitleLetterFirst + i], 1);
    }
    // The subtitle starts after frame 210 and reaches full alpha from frame 274.
    const int a = std::clamp(4 * stepFrames - 840, 0, 255);
    if (a > 0) {
      SetBlendMode(2, TruncToInt(static_cast<float>(a) * f));
      // Rises from y 200 to 175 as it brightens.
      const float rise = static_cast<float>(static_cast<double>(255 - a) * 0.1);
      DrawImage(128, TruncToInt(rise + 175.0f), g_imageTable[img::kSubtitle], 1);
    }
  } else if (step == kSteps - 1 && stepFrames < kClosingWipeFrames) {
    // Passes 4 * stepFrames, which grows from 0 to 596 over the 150 frames, after which the
    // picture is drawn whole.
    DrawFadeBand(g_imageTable[img::kEndingPicture], 4 * stepFrames, 1.0f);
  } else if (step >= kSteps - 1) {
    SetBlendMode(2, 255);
    DrawImage(320, 376, g_imageTable[img::kEndingPicture], 1);
  }
  SetBlendMode(0, 255);
}
