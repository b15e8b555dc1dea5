#include "frame/startup.h"

#include <clocale>

#include "archive/file_access.h"
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/messages.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "menus/scene_record.h"
#include "menus/scene_title.h"
#include "platform/kit.h"

namespace {

// スコアデータの読み込みに失敗しました。
constexpr const char* kScoreFailed =
    "\x83\x58\x83\x52\x83\x41\x83\x66\x81\x5b\x83\x5e\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// ゲームの初期化に失敗しました。
constexpr const char* kStartFailed =
    "\x83\x51\x81\x5b\x83\x80\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc"
    "\x82\xb5\x82\xbd\x81\x42";
// 画像の読み込みに失敗しました。
constexpr const char* kImagesFailed =
    "\x89\xe6\x91\x9c\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc"
    "\x82\xb5\x82\xbd\x81\x42";
// 効果音の読み込みに失敗しました。
constexpr const char* kSoundsFailed =
    "\x8c\xf8\x89\xca\x89\xb9\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// モデルの読み込みに失敗しました。
constexpr const char* kModelsFailed =
    "\x83\x82\x83\x66\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// フォントの読み込みに失敗しました。
constexpr const char* kFontsFailed =
    "\x83\x74\x83\x48\x83\x93\x83\x67\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73"
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// ダミー
constexpr const char* kDummyText = "\x83\x5f\x83\x7e\x81\x5b";

constexpr int kIconResource = 103;
constexpr const char* kCautionPicture = "dat\\caution.png";

void ShowFatal(const char* text) { MessageBoxA(nullptr, text, kErrorCaption, MB_OK | MB_ICONWARNING); }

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
  const int font = CreateFontToHandle(kGothicFontName, 24, -1, 2, -1, -1, 0, -1);
  DrawTextWithFont(0, 0, kDummyText, PackColour(1, 1, 1), font, 0, 0);
  ReleaseFont(font);
  PresentFrame();
}

}  // namespace

void RegisterScenes() {
  RegisterScene<Scene_Title>(kSceneTitle);
  RegisterScene<Scene_Record>(kSceneRecord);
}

int WinMain(void*, void*, char*, int) {
  SelectJapaneseLocale();

  g_gameStatus.playMode = kPlayStory;
  g_gameStatus.difficulty = 0;
  g_gameStatus.character = 0;
  g_gameStatus.seed = 0;
  g_gameStatus.replaySlot = 0;
  g_gameStatus.Reset(true);

  if (!g_scoreData.Load()) {
    g_scoreData.Reset();
    if (!g_scoreData.Save()) {
      ShowFatal(kScoreFailed);
      return 0;
    }
  }

  g_config.Load();
  g_fontTable.SetName(kGothicFontName);
  g_spellData.LoadNames();
  g_spellData.LoadResults();

  SelectRenderTarget(kBackBuffer);
  SetWindowTitle(kWindowTitle);
  if (!g_config.ApplyScreenMode()) return 0;
  SetAllowSecondInstance(0);
  SetWindowIcon(kIconResource);

  // Data folders may be shipped as archives; the kit opens every data file
  // through this layer from here on.
  InstallArchiveFileAccess();

  if (StartLibrary() != 0) {
    ShowFatal(kStartFailed);
    return -1;
  }

  // The caution picture is never released; the kit frees it at shutdown.
  const int caution = LoadImageFile(kCautionPicture, 0);
  if (caution == -1) {
    ShowFatal(kImagesFailed);
    return -1;
  }
  for (int brightness = 0; brightness <= 255; brightness += 5) {
    ClearRenderTarget(nullptr);
    SetDrawBrightness(brightness, brightness, brightness);
    DrawImageStretched(0, 0, g_config.windowWidth, g_config.windowHeight, caution, 0);
    PresentFrame();
  }
  SetDrawBrightness(255, 255, 255);

  if (!g_imageTable.Load()) {
    ShowFatal(kImagesFailed);
    return -1;
  }
  if (!LoadSounds()) {
    ShowFatal(kSoundsFailed);
    return -1;
  }
  if (!LoadModels()) {
    ShowFatal(kModelsFailed);
    return -1;
  }
  if (!CreateFonts()) {
    ShowFatal(kFontsFailed);
    return -1;
  }

  SetCreateAsRenderTarget(1);
  OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);

  DrawWarmUpFrame();

  RegisterScenes();
  const int exitCode = RunSceneLoop(kSceneTitle);

  ReleaseImage(OffscreenTarget, 0);
  ShutdownLibrary();
  RemoveArchiveFileAccess();
  return exitCode;
}
