// The soak bot at the pad and the loading of what play needs, without the
// test framework: the soak tests and the play benchmark share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_ship.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace soak {

// Pad bits with the default button assignment.
constexpr int kDown = 1, kLeft = 2, kRight = 4, kUp = 8;
constexpr int kShotButton = 16, kSlowButton = 32, kBombButton = 64, kExButton = 128;


// Dodges the nearest bullet or beam, sweeps the bottom of the field otherwise, holds
// shot (letting go now and then, which also fires the ex shot and closes the
// tally), focuses near bullets, presses the ex-shot button and bombs when a
// bullet is about to hit.
inline int BotInput(const Scene_Stage& stage, int frame) {
  int held = kShotButton;
  if (frame % 47 < 2) held = 0;
  if (frame % 300 == 150) held |= kExButton;
  const MyShip* ship = stage.ship;
  if (!ship) return held;
  float nearX = 0.0f, nearY = 0.0f, nearest = 1e9f;
  for (EShot* shot : LiveTasks<EShot>(stage.eshotPool)) {
    const float dx = shot->x - ship->x, dy = shot->y - ship->y;
    const float d = dx * dx + dy * dy;
    if (d < nearest) {
      nearest = d;
      nearX = dx;
      nearY = dy;
    }
  }
  // A beam counts by its point nearest the ship.
  for (Laser* laser : LiveTasks<Laser>(stage.laserPool)) {
    const EShot* head = laser->Head();
    const EShot* tail = laser->Tail();
    if (!head || !tail) continue;
    const float ax = tail->x, ay = tail->y, bx = head->x - ax, by = head->y - ay;
    const float length = bx * bx + by * by;
    float u = length > 0.0f ? ((ship->x - ax) * bx + (ship->y - ay) * by) / length : 0.0f;
    u = std::max(0.0f, std::min(1.0f, u));
    const float dx = ax + u * bx - ship->x, dy = ay + u * by - ship->y;
    const float d = dx * dx + dy * dy;
    if (d < nearest) {
      nearest = d;
      nearX = dx;
      nearY = dy;
    }
  }
  if (nearest < 80.0f * 80.0f) {
    held |= kSlowButton;
    held |= nearX > 0.0f ? kLeft : kRight;
    if (nearY < 0.0f && ship->y < 430.0f) held |= kDown;
    if (nearY > 0.0f && ship->y > 300.0f) held |= kUp;
    if (nearest < 14.0f * 14.0f && g_gameStatus.bombs > 0) held |= kBombButton;
    return held;
  }
  const float targetX = 180.0f + 130.0f * static_cast<float>(std::sin(frame / 150.0));
  if (ship->x < targetX - 6.0f) held |= kRight;
  if (ship->x > targetX + 6.0f) held |= kLeft;
  if (ship->y < 380.0f) held |= kDown;
  if (ship->y > 420.0f) held |= kUp;
  if ((frame / 400) % 3 == 1) held |= kSlowButton;
  return held;
}

// Loads what the play scene draws and plays with, into the started kit, and
// a render target; false when something does not load. Unload forgets it again.
inline bool LoadPlayResources() {
  g_fontTable.SetName(txt::GothicFontName);
  if (!g_imageTable.Load() || !LoadSounds() || !LoadModels() || !CreateFonts()) return false;
  SetCreateAsRenderTarget(1);
  OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);
  KitInjectPadAnalog(std::make_pair(0, 0));
  return true;
}

// A new game as the title starts one: mode, level and character, a reset
// status and no replay being played, at `stage`.
inline void StartGame(std::uint16_t mode, int difficulty, int character, int stage) {
  g_gameStatus.playMode = mode;
  g_gameStatus.difficulty = static_cast<std::uint16_t>(difficulty);
  g_gameStatus.character = static_cast<std::uint16_t>(character);
  g_gameStatus.replaySlot = 0;
  g_gameStatus.Reset(true);
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
}

inline void UnloadPlayResources() {
  KitInjectPadState(std::nullopt);
  KitInjectPadAnalog(std::nullopt);
  CurrentStage = nullptr;
  g_imageTable = ImageTable{};
  g_fontTable = FontTable{};
  g_modelTable = ModelTable{};
  g_soundTable = SoundTable{};
  OffscreenTarget = -1;
}

}  // namespace soak
