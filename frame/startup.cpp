#include "frame/startup.h"

#include <clocale>

#include "archive/file_access.h"
#include "frame/config.h"
#include "frame/file_helpers.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "texts.h"

namespace {

constexpr int kIconResource = 103;
constexpr const char* kCautionPicture = "dat\\caution.png";

void ShowFatal(const char* text) { MessageBoxA(nullptr, text, txt::ErrorCaption, MB_OK | MB_ICONWARNING); }

// Game text stays CP932 bytes and only the kit's font layer converts it, so a
// missing Japanese locale on this platform changes nothing the game relies on.
void SelectJapaneseLocale() {
  if (!std::setlocale(LC_ALL, "JPN")) std::setlocale(LC_ALL, "ja_JP.SJIS");
}

// Draws once with the blend modes, brightness and text the scenes use, so their
// first real frame doesn't pay for first use; leaves the screen black.
void DrawWarmUpFrame() {
  ClearRenderTarget(nullptr);
  SetBlendMode(1, 127);
  DrawImage(0, 0, g_imageTable[img::kSmallEnemyFirst], 0);
  SetBlendMode(2, 96);
  DrawImage(100, 100, g_imageTable[img::kGlowFirst], 1);
  SetBlendMode(11, 96);
  DrawImage(100, 100, g_imageTable[img::kGlowFirst], 1);
  SetDrawBrightness(127, 127, 127);
  DrawImageStretched(200, 200, 240, 240, g_imageTable[img::kGlowFirst + 1], 1);
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(0, 255);
  DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColour(0, 0, 0), 1);
  const int font = CreateFontToHandle(txt::GothicFontName, 24, -1, 2, -1, -1, 0, -1);
  DrawTextWithFont(0, 0, txt::WarmUpText, PackColour(1, 1, 1), font, 0, 0);
  ReleaseFont(font);
  PresentFrame();
}

}  // namespace

void FadeInCautionPicture(int picture) {
  for (int brightness = 0; brightness <= 255; brightness += 5) {
    ClearRenderTarget(nullptr);
    SetDrawBrightness(brightness, brightness, brightness);
    DrawImageStretched(0, 0, g_config.windowWidth, g_config.windowHeight, picture, 0);
    PresentFrame();
  }
  SetDrawBrightness(255, 255, 255);
}

int WinMain(void*, void*, char*, int) {
  SelectJapaneseLocale();
  // A save then reports the failure as it would on a full disk.
  KeepWritesPastTheFileSizeLimitFailing();
  // Before this run deletes or saves anything: a copy that starts later
  // then knows this one may be saving, and removes nothing of it.
  LockGameFolder();

  g_gameStatus.playMode = kPlayStory;
  g_gameStatus.difficulty = 0;
  g_gameStatus.character = 0;
  g_gameStatus.seed = 0;
  g_gameStatus.replaySlot = 0;
  g_gameStatus.Reset(true);

  // Saves write a temporary file first; a run killed in between leaves it,
  // and for a save through a link, beside the link the note that names it.
  // Where a link's folder took no note, the file is found beside its target.
  RemoveLeftoversOfSaves(SavedFilePaths());

  // A quit that ends one of start-up's boxes ends the run there, with the code
  // of a window closed before any scene, and nothing after that box is done.
  if (!g_scoreData.Load()) {
    if (PumpWindowMessages() != 0) return 0;
    g_scoreData.Reset();
    if (!g_scoreData.Save()) {
      ShowFatal(txt::ScoreLoadFailed);
      return 0;
    }
  }

  if (!g_config.Load()) return 0;
  g_fontTable.SetName(txt::GothicFontName);
  g_spellData.LoadNames();
  g_spellData.LoadResults();

  SelectRenderTarget(kBackBuffer);
  SetWindowTitle(txt::WindowTitle);
  if (!g_config.ApplyScreenMode()) return 0;
  SetAllowSecondInstance(0);
  SetWindowIcon(kIconResource);

  // Data folders may be shipped as archives; the kit opens every data file
  // through this layer from here on.
  InstallArchiveFileAccess();

  if (StartLibrary() != 0) {
    ShowFatal(txt::StartFailed);
    return -1;
  }

  // The caution picture is never released; the kit frees it at shutdown.
  const int caution = LoadImageFile(kCautionPicture, 0);
  if (caution == -1) {
    ShowFatal(txt::ImagesFailed);
    return -1;
  }
  // The fade mostly waits for the screen: the data loads behind it.
  ImageTable::ReadAhead();
  ReadSoundsAhead();
  FadeInCautionPicture(caution);

  if (!g_imageTable.Load()) {
    ShowFatal(txt::ImagesFailed);
    return -1;
  }
  if (!LoadSounds()) {
    ShowFatal(txt::SoundsFailed);
    return -1;
  }
  if (!LoadModels()) {
    ShowFatal(txt::ModelsFailed);
    return -1;
  }
  if (!CreateFonts()) {
    ShowFatal(txt::FontsFailed);
    return -1;
  }

  SetCreateAsRenderTarget(1);
  OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);

  DrawWarmUpFrame();

  const int exitCode = RunSceneLoop(kSceneTitle);

  ReleaseImage(OffscreenTarget, 0);
  ShutdownLibrary();
  RemoveArchiveFileAccess();
  return exitCode;
}
