// Drawing of the play scene: the HUD, the playfield with its layers and
// fades, and the playfield on the screen, shaken, or blurred under a menu.
#include <algorithm>
#include <cstdint>

#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/draw_helpers.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "platform/kit.h"
#include "stage/back_objects.h"
#include "stage/background.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/item.h"
#include "stage/laser.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"
#include "stage/tally.h"
#include "texts.h"

namespace {

// The shake's offsets over its 120-frame cycle: each row holds until `until`.
struct ShakeStep {
  // The row's exclusive upper frame within the 120-frame cycle.
  std::int32_t until;
  std::int32_t dx, dy;
};
// Rows are scanned in order and the first whose `until` exceeds the frame wins, so they must stay
// sorted. Example: frame 312 gives 312 % 120 = 72, which falls in the {80, 1, -1} row.
constexpr ShakeStep kShakeCycle[] = {
    {10, 1, 1},  {15, -1, -1}, {25, 1, 0},  {30, 0, 0},  {50, 1, -1},  {60, -1, 0}, {65, 0, 1},
    {80, 1, -1}, {85, -1, 1},  {95, 0, 0},  {100, -1, 0}, {115, 0, 1}, {120, -1, 0},
};

// Both return pointers into the one image table, from which the caller indexes by digit or glyph
// number.
const std::int32_t* Digits() { return &g_imageTable.handles[img::kDigitFirst]; }
const std::int32_t* Glyphs() { return &g_imageTable.handles[img::kGlyphFirst]; }

// Font slots by pixel size.
constexpr int kFont20 = 0;
constexpr int kFont14 = 2;

constexpr std::int32_t kHudMax = 9999;

// The high score the HUD shows before the score is compared with it.
void HighScore(const Scene_Stage& scene, std::int32_t& low, std::int32_t& high) {
  low = g_gameStatus.scoreLow;
  high = g_gameStatus.scoreHigh;
  // With a character or difficulty outside the table, the player's own score stands in as the high
  // score.
  const int c = g_gameStatus.character, d = g_gameStatus.difficulty, s = g_gameStatus.stage;
  if (c >= ScoreData::kCharacters || d >= ScoreData::kDifficulties) return;
  int mode = g_gameStatus.playMode;
  // A replay looks up the table of the mode it was recorded in.
  if (mode == kPlayReplay) mode = scene.replayPlayMode;
  const ScoreEntry* entry = nullptr;
  if (mode == kPlayStory) entry = &g_scoreData.ranking[c][d][0];
  else if (mode == kPlayPractice && s >= 1 && s <= ScoreData::kStages) entry = &g_scoreData.practice[c][d][s - 1];
  if (!entry) return;
  low = entry->scoreLow;
  high = entry->scoreHigh;
}

bool ScoreAbove(std::int32_t low, std::int32_t high) {
  // High parts are compared first and low parts only on a tie, since the two parts form one
  // number.
  if (g_gameStatus.scoreHigh != high) return g_gameStatus.scoreHigh > high;
  return g_gameStatus.scoreLow > low;
}

// A HUD counter: 4 digits, swelling with its pulse; past 9999 it stays 9999.
void DrawCounter(std::int32_t value, std::int32_t y, float scale) {
  // Past the cap the pulse scale is dropped, so a counter at its limit stays still.
  if (value > kHudMax) DrawNumber(Digits(), false, kHudMax, 4, 470, y, 16, 1.0f, 16, false);
  else DrawNumber(Digits(), false, value, 4, 470, y, 16, scale, 16, false);
}

void DrawMenuText(int x, int y, const char* text, bool bright, int font = kFont20) {
  const unsigned int colour = bright ? PackColour(255, 255, 255) : PackColour(96, 96, 96);
  DrawTextWithFont(x, y, text, colour, g_fontTable[font], PackColour(16, 16, 16), 0);
}

// The states whose field copy is opaque and covers the whole field window.
bool FieldShownWhole(StageState state) {
  return state == StageState::Play || state == StageState::Tally || state == StageState::StoryOver;
}

// The play-screen frame. Where the field copy will cover its window, only
// the four strips round the window are drawn: the same picture for less fill.
void DrawPlayScreen(bool fieldShownWhole) {
  const int frame = g_imageTable[img::kPlayScreen];
  if (!fieldShownWhole) {
    DrawImage(0, 0, frame, 0);
    return;
  }
  constexpr int x1 = kFieldScreenX, y1 = kFieldScreenY;
  constexpr int x2 = kFieldScreenX + kFieldWidth, y2 = kFieldScreenY + kFieldHeight;
  // The top and bottom strips span the full width, while the left and right strips cover only the
  // height between them, so no pixel is drawn twice.
  DrawImageRect(0, 0, 0, 0, kScreenWidth, y1, frame, 0, 0);
  DrawImageRect(0, y2, 0, y2, kScreenWidth, kScreenHeight - y2, frame, 0, 0);
  DrawImageRect(0, y1, 0, y1, x1, y2 - y1, frame, 0, 0);
  DrawImageRect(x2, y1, x2, y1, kScreenWidth - x2, y2 - y1, frame, 0, 0);
}

void DrawFieldFade(int alpha) {
  SetBlendMode(1, alpha);
  DrawRectangle(0, 0, kFieldImageWidth, kFieldImageHeight, PackColour(0, 0, 0), 1);
}

}  // namespace

void Scene_Stage::Draw() {
  // shakeOn 0 clears the offsets and 1 reads them from the cycle by frame; any other value keeps
  // the last offsets.
  if (shakeOn == 0) {
    shakeX = 0;
    shakeY = 0;
  } else if (shakeOn == 1) {
    const std::int32_t t = frameNumber % 120;
    for (const ShakeStep& step : kShakeCycle) {
      if (t < step.until) {
        shakeX = step.dx;
        shakeY = step.dy;
        break;
      }
    }
  }

  // The HUD frame goes to the offscreen target first. The playfield then renders into fieldImage,
  // and that image is copied over the frame's field window below.
  DrawHud();
  DrawPlayfield();

  SelectRenderTarget(OffscreenTarget);
  SetClipRect(kFieldScreenX, kFieldScreenY, kFieldScreenX + kFieldWidth, kFieldScreenY + kFieldHeight);
  // Play, tally and story-over show the field sharp and return here, so no menu page is drawn in
  // those states.
  if (FieldShownWhole(state)) {
    DrawImage(kFieldImageScreenX + shakeX, kFieldImageScreenY + shakeY, fieldImage, 0);
    return;
  }
  // Under a menu: three half-transparent copies blur the stopped field.
  SetBlendMode(1, 127);
  // Three copies at slightly different offsets, then a black rectangle, dim and smear the field
  // behind the menu text.
  DrawImage(12 + shakeX, 8 + shakeY, fieldImage, 0);
  DrawImage(18 + shakeX, 8 + shakeY, fieldImage, 0);
  DrawImage(15 + shakeX, 14 + shakeY, fieldImage, 0);
  DrawRectangle(kFieldScreenX, kFieldScreenY, kFieldScreenX + kFieldWidth, kFieldScreenY + kFieldHeight,
                PackColour(0, 0, 0), 1);
  // The blend is reset before the menu so its text draws opaque.
  SetBlendMode(0, 255);
  DrawMenuPage();
}

void Scene_Stage::DrawHud() {
  SelectRenderTarget(OffscreenTarget);
  SetClipRect(0, 0, kScreenWidth, kScreenHeight);
  DrawPlayScreen(FieldShownWhole(state));
  // Difficulty labels are consecutive images from kPlayLabelFirst, one per difficulty.
  DrawImage(480, 15, g_imageTable[img::kPlayLabelFirst + g_gameStatus.difficulty], 1);

  DrawNumberCentered(Digits(), g_gameStatus.scoreLow, g_gameStatus.scoreHigh, 470, 40, 16, false);
  std::int32_t low = 0, high = 0;
  // The shown high score is the stored record, or the current score once the current score passes
  // it.
  HighScore(*this, low, high);
  if (ScoreAbove(low, high)) {
    low = g_gameStatus.scoreLow;
    high = g_gameStatus.scoreHigh;
  }
  DrawNumberCentered(Digits(), low, high, 470, 60, 16, false);

  // The life in play gets no icon, so 3 lives show two icons.
  for (int i = 0; i < g_gameStatus.lives - 1; ++i) DrawImage(470 + 16 * i, 100, g_imageTable[img::kLifeIcon], 1);
  for (int i = 0; i < g_gameStatus.bombs; ++i) DrawImage(470 + 16 * i, 120, g_imageTable[img::kBombIcon], 1);

  if (g_gameStatus.power >= kMaxPower) {
    constexpr int kMaxWord[3] = {13, 1, 24};  // "max" in name glyphs
    for (int i = 0; i < 3; ++i) DrawImage(486 + 16 * i, 160, g_imageTable[img::kGlyphFirst + kMaxWord[i]], 1);
  } else {
    // Example: powerPulse 2 draws the power at 1.2 scale.
    DrawNumber(Digits(), false, g_gameStatus.power, 4, 470, 160, 16, 1.0f + 0.1f * static_cast<float>(powerPulse),
               16, false);
  }
  DrawCounter(g_gameStatus.gameGrazes, 180, 1.0f + 0.02f * static_cast<float>(grazePulse));
  DrawImage(534, 200, g_imageTable[img::kGlyphFirst + 47], 1);
  DrawNumber(Digits(), false, NextExtendThreshold(g_gameStatus.extendsGiven), 4, 550, 200, 16, 1.0f, 16, false);
  DrawCounter(g_gameStatus.gamePointItems, 200, 1.0f + 0.1f * static_cast<float>(pointPulse));
}

void Scene_Stage::DrawPlayfield() {
  SelectRenderTarget(fieldImage);
  SetClipRect(0, 0, kFieldImageWidth, kFieldImageHeight);
  // The camera is updated even while paused, with the pause flag passed. Back objects scroll only
  // in play and tally, so they stand still under a menu or after a story over.
  if (background) background->UpdateCamera(state == StageState::Paused);
  if (state == StageState::Play || state == StageState::Tally) ScrollBackObjects();
  // The shake moves the 3D camera centre as well, around the field centre at 180, 225.
  SetCameraScreenCentre(180.0f + static_cast<float>(shakeX), 225.0f + static_cast<float>(shakeY));
  ClearDepthBuffer(nullptr);
  // Depth testing is off for the backdrop, so it hides nothing drawn later, and on again for the
  // back objects and billboards.
  SetDepthTest3D(0);
  if (background) background->DrawBackdrop();
  SetDepthTest3D(1);
  // During a spell card the back objects and billboards are skipped, leaving the backdrop and the
  // boss's spell background.
  if (!spellCardActive) {
    DrawBackObjects();
    for (BackParticle* billboard : LiveTasks<BackParticle>(backParticlePool)) billboard->Draw();
  }

  auto particles = [this](int layer) {
    for (Particle* p : LiveTasks<Particle>(particlePool)) p->DrawLayer(layer);
  };
  auto bullets = [this](int first, int last) {
    for (int layer = first; layer <= last; ++layer)
      for (EShot* shot : LiveTasks<EShot>(eshotPool)) shot->DrawLayer(layer);
  };
  // Enemies with drawPass 0 draw early, below the shots; all others draw later, above the ship,
  // bombs and lower bullet layers.
  auto enemies = [this](bool early) {
    for (Enemy* e : LiveTasks<Enemy>(enemyPool))
      if ((e->drawPass == 0) == early) e->Draw();
  };

  // The calls below give the stacking order from back to front. Particle layers 0 to 10 are
  // interleaved between object kinds, and bullet layers come in three groups, so that lasers, late
  // enemies and the ex gauge sit between them.
  for (Boss* b : LiveTasks<Boss>(bossPool)) b->DrawSpellBackground();
  particles(0);
  enemies(true);
  particles(1);
  for (MyShot* shot : LiveTasks<MyShot>(myShotPool)) shot->Draw();
  particles(2);
  for (Boss* b : LiveTasks<Boss>(bossPool)) b->Draw();
  particles(3);
  for (Item* item : LiveTasks<Item>(itemPool)) item->Draw();
  particles(4);
  for (MyShip* s : LiveTasks<MyShip>(myShipPool)) s->Draw();
  particles(5);
  for (MyBomb* bomb : LiveTasks<MyBomb>(myBombPool)) bomb->Draw();
  DrawLasers();
  particles(6);
  bullets(0, 1);
  particles(7);
  enemies(false);
  DrawExGauge();
  bullets(2, 4);
  particles(8);
  DrawLaserGlow();
  particles(9);
  bullets(5, 10);
  // The ship's hit point is drawn above every bullet layer.
  for (MyShip* s : LiveTasks<MyShip>(myShipPool)) s->DrawHitPoint();
  for (Boss* b : LiveTasks<Boss>(bossPool)) b->DrawCutIn();
  particles(10);
  for (Information* notice : LiveTasks<Information>(informationPool)) notice->Draw();
  if (talk.active) talk.Draw();

  // The field fades in at the start: alpha is 255 at frame 0 and 15 at frame 120, then the fade
  // stops.
  if (frameNumber <= 120) DrawFieldFade(255 - 2 * frameNumber);
  // The fade-out builds toward endFrame: 10 frames before it the alpha is 175, and from endFrame
  // on it stays 255.
  if (endFrame != 0) DrawFieldFade(std::min(255 + 8 * (frameNumber - endFrame), 255));
  SetBlendMode(0, 255);
  // The tally draws after the blend reset, so it is not faded.
  if (tally) tally->Draw();
}

void Scene_Stage::DrawExGauge() {
  // The gauge fades as the ship nears its corner at (20, 430). Alpha is 3 times the distance, so
  // it is opaque from 85 pixels away, and fully opaque with no ship.
  const float d = ship ? GetDistance(ship->x, ship->y, 20.0f, 430.0f) : 255.0f;
  SetBlendMode(1, TruncToInt(std::min(3.0f * d, 255.0f)));
  DrawImage(11, 435, g_imageTable[img::kExGaugeLabel], 1);
  int n = 0;
  unsigned int colour = 0;
  bool shown = true;
  if (exGauge > 0) {
    // Example: a gauge of 7500 gives 7 bright red cells. At 10000 or more all ten cells blink,
    // shown for 8 frames and hidden for 8.
    n = std::min(10 * exGauge / kExGaugeFull, 10);
    if (n < 5) colour = PackColour(127, 0, 0);
    else if (n < 10) colour = PackColour(255, 0, 0);
    else {
      colour = PackColour(255, 127, 127);
      shown = (frameNumber / 8) % 2 == 0;
    }
  } else if (exGauge < 0) {
    // While cooling, the cells count the spent amount still left against 300: -150 gives 5 cells,
    // and 5 or more switch to the lighter blue.
    n = std::min(-10 * exGauge / 300, 10);
    colour = n < 5 ? PackColour(0, 0, 191) : PackColour(0, 191, 255);
  }
  if (shown)
    for (int i = 0; i < n; ++i) DrawRectangle(61 + 4 * i, 435, 64 + 4 * i, 447, colour, 1);
  SetBlendMode(0, 255);
}

namespace {

// Blend and picture of a laser kind in one of the two laser layers; false
// when the kind draws nothing there.
struct LaserLook {
  int mode;
  int alpha;
  int image;
};

bool LaserBody(int kind, int c, LaserLook& look) {
  // The body layer draws only kinds 7 and 9 to 18, and alpha falls as `cancel` grows: kind 9 at
  // cancel 10 gives 131, and kind 7 at cancel 0 gives 128.
  if (kind == 7) look = {3, 4 * (32 - c), img::kLaserFirst + 1};
  else if (kind >= 9 && kind <= 18) look = {3, 191 - 6 * c, img::kLaserFirst + 9};
  else return false;
  return true;
}

bool LaserGlow(int kind, int c, LaserLook& look) {
  // Example: cancel 8 gives alpha 191. Kinds 5 and 6 glow at 255 whatever `cancel` is.
  const int fading = 255 - 8 * c;
  switch (kind) {
    case 1: case 2: case 3: case 4: case 7: case 8: look = {2, fading, img::kLaserFirst + 0}; return true;
    case 5: look = {2, 255, img::kLaserFirst + 2}; return true;
    case 6: look = {2, 255, img::kLaserFirst + 3}; return true;
    case 9: case 13: case 16: look = {2, fading, img::kLaserFirst + 6}; return true;
    case 10: case 14: case 17: look = {2, fading, img::kLaserFirst + 7}; return true;
    case 11: case 12: case 15: case 18: look = {2, fading, img::kLaserFirst + 8}; return true;
    case 19: look = {2, fading, img::kLaserFirst + 4}; return true;
    default: return false;
  }
}

template <class Choose>
void DrawLaserLayer(TaskPool* pool, Choose choose) {
  for (Laser* laser : LiveTasks<Laser>(pool)) {
    // Lasers without both ends, or with corners 0 and 2 less than 2 pixels apart, draw nothing in
    // either layer.
    if (!laser->HasEnds()) continue;
    if (GetDistance(laser->cornerX[0], laser->cornerY[0], laser->cornerX[2], laser->cornerY[2]) < 2.0f) continue;
    LaserLook look{};
    if (!choose(laser->kind, laser->cancel, look)) continue;
    // A large cancel count can push alpha below 0, so it is clamped at 0.
    SetBlendMode(look.mode, std::max(look.alpha, 0));
    laser->DrawQuad(g_imageTable[look.image]);
  }
  // Once for the layer: every laser sets its own blend first, and lasers of
  // one look then share a batch.
  SetBlendMode(0, 255);
}

}  // namespace

void Scene_Stage::DrawLasers() { DrawLaserLayer(laserPool, LaserBody); }
void Scene_Stage::DrawLaserGlow() { DrawLaserLayer(laserPool, LaserGlow); }

void Scene_Stage::DrawMenuPage() {
  // Pause and its two confirm pages share one layout; the confirm pages swap in the no/yes items
  // and read their own cursor.
  switch (menuPage) {
    case menu_page::Pause:
    case menu_page::ConfirmRestart:
    case menu_page::ConfirmTitle: {
      const char* heading = txt::StagePauseHeading;
      const char* items[3] = {txt::StagePauseContinue, txt::StagePauseRestart, txt::StagePauseTitle};
      int count = 3;
      const MenuCursor* cursor = &menuCursor;
      if (menuPage != menu_page::Pause) {
        heading = menuPage == menu_page::ConfirmRestart ? txt::StageConfirmRestart : txt::StageConfirmTitle;
        items[0] = txt::StageConfirmNo;
        items[1] = txt::StageConfirmYes;
        count = 2;
        cursor = &confirmCursor;
      }
      DrawMenuText(44, 235, heading, true);
      for (int i = 0; i < count; ++i) DrawMenuText(84, 279 + 24 * i, items[i], cursor->cursor == i);
      break;
    }
    case menu_page::Clear:
    case menu_page::ClearRecord:
    case menu_page::Over:
    case menu_page::OverRecord: {
      const bool clear = menuPage == menu_page::Clear || menuPage == menu_page::ClearRecord;
      // The record pages take a name, so the retry, save and title items are hidden while it is
      // entered.
      const bool entering = menuPage == menu_page::ClearRecord || menuPage == menu_page::OverRecord;
      DrawMenuText(40, 160, clear ? txt::StageClearHeading : txt::StageOverHeading, true);
      if (entering) {
        DrawMenuText(80, 200, txt::StageNewRecord, true, kFont14);
        DrawMenuText(200, 200, txt::StageEnterName, true, kFont14);
        nameEntry.Draw(132, 240, Glyphs(), frameNumber, true);
      } else if (newRecord) {
        DrawMenuText(80, clear ? 80 : 200, txt::StageNewRecord, true, kFont14);
        nameEntry.Draw(132, 240, Glyphs(), frameNumber, false);
      }
      DrawNumberCentered(Digits(), g_gameStatus.scoreLow, g_gameStatus.scoreHigh, 116, 260, 16, true);
      if (!entering) {
        const char* items[3] = {txt::StageRetry, txt::StageSaveReplay, txt::StageToTitle};
        for (int i = 0; i < 3; ++i) DrawMenuText(90, 300 + 24 * i, items[i], menuCursor.cursor == i);
      }
      break;
    }
    default:
      break;
  }
}
