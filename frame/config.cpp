#include "frame/config.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "frame/file_helpers.h"
#include "frame/geometry.h"
#include "frame/safe_file.h"
#include "platform/kit.h"
#include "platform/profile.h"
#include "texts.h"

constinit Config g_config{};

namespace {

constexpr const char* kSection = "config";

struct LetterMask {
  char letter;
  int mask;
};
constexpr LetterMask kButtonLetters[] = {
    {'A', 16},  {'B', 32},   {'C', 64},   {'X', 128},  {'Y', 256},
    {'Z', 512}, {'L', 1024}, {'R', 2048}, {'E', 4096}, {'M', 8192},
};

std::string ReadKey(const ProfileImage& profile, const char* key, const char* fallback) {
  char buffer[256];
  profile.Get(kSection, key, fallback, buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

// Decimal conversion as atoi does it, without its undefined overflow: text that
// is no number gives 0, a number beyond int gives a value no check accepts.
int ToInt(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Reads an integer key; a value outside [low, high] gives `fallback` and clears valid.
int ReadRange(const ProfileImage& profile, const char* key, const char* defaultText, int low, int high,
              int fallback, bool* valid) {
  int value = ToInt(ReadKey(profile, key, defaultText));
  if (value < low || value > high) {
    *valid = false;
    return fallback;
  }
  return value;
}

// "true" gives 1; any other text 0, and a missing key also clears valid.
std::uint8_t ReadFlag(const ProfileImage& profile, const char* key, bool* valid) {
  std::string text = ReadKey(profile, key, "Error");
  if (text == "true") return 1;
  if (text == "Error") *valid = false;
  return 0;
}

// The file's text. One larger than the bound, or one with text but no
// section of ours (someone's document, maybe behind a link), is not used: it
// reads as a missing file would, and is moved aside whole, so that the fresh
// file written in its place neither grows nor changes nor loses the player's.
// Given `seen`, it is the look before a save, and *seen gets what the save
// may then replace: the file read, or nothing once it was moved aside; false
// when the save may not go on.
bool ReadConfigFile(ProfileImage* profile, SeenFile* seen = nullptr) {
  // Named as the game names its other files, in the current folder, which
  // no part of a run changes: the log then carries no path of the machine.
  const std::string path = kConfigFile;
  *profile = ProfileImage();
  std::string text;
  bool tooLong = false;
  // A missing file gives every fallback; one there that can't be read is
  // moved aside first, so the rewrite of those never takes its place.
  std::FILE* file = nullptr;
  if (seen == nullptr) {
    file = OpenSavedFileToRead(path);
  } else if (!OpenToLookBeforeSaving(path, &file) || !SeeBeforeSaving(path, file, seen)) {
    if (file != nullptr) std::fclose(file);
    return false;
  }
  ReadWholeFile(file, &text, kConfigFileMaxBytes, &tooLong);
  auto setAside = [&] {
    if (MoveDamagedFileAside(path) && seen) *seen = SeenFile();
    return true;
  };
  if (tooLong) {
    const std::string bound = std::to_string(kConfigFileMaxBytes >> 20) + " MiB";
    WriteLogText(("config.ini is larger than " + bound + "; it is not used.\n").c_str());
    return setAside();
  }
  *profile = ProfileImage(std::move(text));
  if (profile->Text().empty() || profile->HasSection(kSection)) return true;
  WriteLogText(txt::LogConfigNoSection);
  *profile = ProfileImage();
  return setAside();
}

}  // namespace

char PadMaskToLetter(int mask) {
  for (const LetterMask& entry : kButtonLetters)
    if (entry.mask == mask) return entry.letter;
  return 'I';
}

int PadLetterToMask(char letter) {
  for (const LetterMask& entry : kButtonLetters)
    if (entry.letter == letter) return entry.mask;
  return 0;
}

bool Config::Load() {
  // Read once: a file grown long (a player's blank lines) costs one pass.
  ProfileImage profile;
  ReadConfigFile(&profile);
  bool valid = true;

  se = ReadRange(profile, "SE", "Error", 1, 12, 12, &valid);
  bgm = ReadRange(profile, "BGM", "Error", 1, 12, 12, &valid);
  skipFrame = ReadFlag(profile, "skipFrame", &valid);
  shotWithSlow = ReadFlag(profile, "shotWithSlow", &valid);
  // A missing key reads as "Error", which converts to 0: valid.
  exShotBtn = static_cast<std::uint8_t>(ReadRange(profile, "exShotBtn", "Error", 0, 2, 2, &valid));
  windowSize = ReadRange(profile, "windowSize", "-1", 0, 4, 3, &valid);
  windowWidth = kWindowSizes[windowSize].width;
  windowHeight = kWindowSizes[windowSize].height;
  screenType = ReadRange(profile, "screenType", "-1", 0, 2, 0, &valid);

  static constexpr const char* kButtonKeys[5] = {"button1", "button2", "button3", "button4",
                                                  "button5"};
  std::int32_t* const buttons[5] = {&button1, &button2, &button3, &button4, &button5};
  bool buttonsValid = true;
  for (int i = 0; i < 5; ++i) {
    std::string text = ReadKey(profile, kButtonKeys[i], "I");
    int mask = text.empty() ? 0 : PadLetterToMask(text[0]);
    if (mask == 0) buttonsValid = false;
    *buttons[i] = mask;
  }
  if (!buttonsValid) {
    button1 = 16;
    button2 = 32;
    button3 = 64;
    button4 = 128;
    button5 = 4096;
    valid = false;
  }

  // A box ended by a quit (0) ends the load there: a first start then leaves
  // no file behind.
  if (screenType == 0) {
    const int answer =
        MessageBoxA(nullptr, txt::FullScreenQuestion, txt::StartOptionsCaption, MB_YESNO | MB_ICONQUESTION);
    if (answer == 0) return false;
    fullScreen = answer == IDYES ? 1 : 0;
  } else {
    fullScreen = screenType == 1 ? 1 : 0;
  }

  if (!valid) {
    if (!Save()) WriteLogText("config.ini could not be rewritten.\n");
    if (MessageBoxA(nullptr, txt::SettingsChangeNotice, txt::StartOptionsCaption, MB_OK) == 0) return false;
  }
  return true;
}

bool Config::Save() const {
  // The keys are written into the file's text, so that its other lines
  // survive, and the text is saved once, as every save of the game is.
  return SaveAfterLooking(kConfigFile, [&](SeenFile* seen, std::string* bytes) {
    ProfileImage profile;  // a file not there yet starts empty
    if (!ReadConfigFile(&profile, seen)) return false;
    auto number = [](int value) { return std::to_string(value); };
    auto flag = [](std::uint8_t value) { return value ? "true" : "false"; };
    auto letter = [](int mask) { return std::string(1, PadMaskToLetter(mask)); };
    auto put = [&](const char* key, const std::string& value) { profile.Write(kSection, key, value); };
    put("SE", number(se));
    put("BGM", number(bgm));
    put("screenType", number(screenType));
    put("windowSize", number(windowSize));
    put("skipFrame", flag(skipFrame));
    put("shotWithSlow", flag(shotWithSlow));
    put("exShotBtn", number(exShotBtn));
    put("button1", letter(button1));
    put("button2", letter(button2));
    put("button3", letter(button3));
    put("button4", letter(button4));
    put("button5", letter(button5));
    *bytes = profile.Text();
    return true;
  });
}

bool Config::ApplyScreenMode() {
  SetWindowTitle(txt::WindowTitle);
  if (fullScreen == 0) {
    struct Try {
      int width, height, bits;
    };
    const Try tries[6] = {
        {windowWidth, windowHeight, 32}, {kScreenWidth, kScreenHeight, 32},
        {windowWidth, windowHeight, 16}, {kScreenWidth, kScreenHeight, 16},
        {windowWidth, windowHeight, 8},  {kScreenWidth, kScreenHeight, 8},
    };
    bool set = false;
    for (int i = 0; i < 6 && !set; ++i) {
      if (SetScreenMode(tries[i].width, tries[i].height, tries[i].bits, 60) == 0) {
        set = true;
        if (i % 2 == 1) {
          windowWidth = kScreenWidth;
          windowHeight = kScreenHeight;
        }
      }
    }
    if (!set) return false;
  } else {
    bool set = false;
    for (int bits : {32, 16, 8}) {
      if (SetScreenMode(fullScreenWidth, fullScreenHeight, bits, 60) == 0) {
        set = true;
        break;
      }
    }
    if (!set) return false;
    windowWidth = fullScreenWidth;
    windowHeight = fullScreenHeight;
  }
  if (ChangeWindowMode(fullScreen == 0 ? 1 : 0) != 0 &&
      MessageBoxA(nullptr, txt::WindowModeFailed, "", MB_OK) == 0)
    return false;
  return true;
}
