// "config.ini" as a player may leave it: the input is the file. The record
// loaded from it must hold values in range; a file the load had to repair is
// rewritten (one that is no configuration first kept whole aside), and what
// was rewritten (or left alone) must load again to the same record without
// another repair.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/config.h"
#include "fuzz/fuzz_kit.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "texts.h"

namespace {

int g_notices = 0;

bool SameStored(const Config& a, const Config& b) {
  return a.se == b.se && a.bgm == b.bgm && a.skipFrame == b.skipFrame && a.shotWithSlow == b.shotWithSlow &&
         a.exShotBtn == b.exShotBtn && a.windowSize == b.windowSize && a.windowWidth == b.windowWidth &&
         a.windowHeight == b.windowHeight && a.screenType == b.screenType && a.fullScreen == b.fullScreen &&
         a.button1 == b.button1 && a.button2 == b.button2 && a.button3 == b.button3 && a.button4 == b.button4 &&
         a.button5 == b.button5;
}

void CheckRanges(const Config& c) {
  auto button = [](int mask) { return PadLetterToMask(PadMaskToLetter(mask)) == mask; };
  if (c.se < 1 || c.se > 12 || c.bgm < 1 || c.bgm > 12 || c.exShotBtn > 2 || c.skipFrame > 1 ||
      c.shotWithSlow > 1 || c.windowSize < 0 || c.windowSize > 4 || c.screenType < 0 || c.screenType > 2 ||
      !button(c.button1) || !button(c.button2) || !button(c.button3) || !button(c.button4) || !button(c.button5))
    fuzzkit::Fail("config.ini loads a value out of range");
}

// No box here is ended by a quit, so every load runs to its end.
void LoadAnew() {
  g_config = Config{};
  g_notices = 0;
  if (!g_config.Load()) fuzzkit::Fail("config.ini's load stopped at a box no quit ended");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(false);
  KitSetMessageBoxResponder([](const std::string& text, const std::string&, unsigned int flags) {
    if (text == txt::SettingsChangeNotice) ++g_notices;
    return (flags & MB_YESNO) ? IDNO : IDOK;
  });
  if (fuzzkit::WantSeeds()) {
    fuzzkit::WriteSeed("config_saved",
                       "[config]\r\nSE=7\r\nBGM=3\r\nscreenType=2\r\nwindowSize=2\r\nskipFrame=true\r\n"
                       "shotWithSlow=false\r\nexShotBtn=1\r\nbutton1=Z\r\nbutton2=L\r\nbutton3=C\r\n"
                       "button4=X\r\nbutton5=M\r\n");
    fuzzkit::WriteSeed("config_partial", "; kept\n[other]\nSE=3\n[config]\nSE=0\nbutton1=a\n");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzzkit::WriteFile("config.ini", file);
  LoadAnew();
  // A file with no section of ours is no configuration.
  fuzzkit::KeptWholeAside("config.ini", file);
  CheckRanges(g_config);
  const Config first = g_config;
  LoadAnew();
  if (g_notices != 0) fuzzkit::Fail("config.ini needs a repair again after its rewrite");
  if (!SameStored(first, g_config)) fuzzkit::Fail("config.ini loads again to another record");
  return 0;
}
