// A live play scene (every pool, the ship at (180, 400)) stepped the way a
// frame of play steps the player's pools, with the scene's input set per frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "eshot_fixture.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/scene_stage.h"

class ShipField : public BulletField {
 protected:
  void SetUp() override {
    BulletField::SetUp();
    saved_ = g_gameStatus;
    g_gameStatus.character = 0;
    g_gameStatus.difficulty = 0;
    g_gameStatus.lives = 3;
    g_gameStatus.bombs = 3;
    g_gameStatus.power = 0;
    g_gameStatus.stageCancels = 0;
    g_gameStatus.stageMisses = 0;
    g_gameStatus.stageBombsUsed = 0;
    g_gameStatus.stageBombsAtMisses = 0;
    g_gameStatus.playMode = kPlayStory;
    ship_ = scene_->ship;
    // Image i draws as handle 1000 + i, so recorded calls name their picture.
    savedImages_ = g_imageTable;
    for (int i = 0; i < img::kCount; ++i) g_imageTable.handles[i] = 1000 + i;
  }
  void TearDown() override {
    BulletField::TearDown();
    g_gameStatus = saved_;
    g_imageTable = savedImages_;
  }

  static int Handle(int image) { return 1000 + image; }

  // This frame's input as the play scene sets it: held buttons, stick + 127.
  void Input(std::uint8_t buttons, int analogX = 127, int analogY = 127) {
    scene_->pressed = static_cast<std::uint8_t>((buttons ^ scene_->buttons) & buttons);
    scene_->buttons = buttons;
    scene_->analogX = static_cast<std::uint8_t>(analogX);
    scene_->analogY = static_cast<std::uint8_t>(analogY);
  }

  // The player's part of a frame of play: ship, shots, bombs.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      UpdateTasks(scene_->myShipPool);
      UpdateTasks(scene_->myShotPool);
      UpdateMyBombs(scene_->myBombPool);
    }
  }

  std::vector<MyShot*> Shots() const {
    std::vector<MyShot*> out;
    for (MyShot* shot : LiveTasks<MyShot>(scene_->myShotPool)) out.push_back(shot);
    return out;
  }
  std::vector<MyBomb*> Bombs() const {
    std::vector<MyBomb*> out;
    for (MyBomb* bomb : LiveTasks<MyBomb>(scene_->myBombPool)) out.push_back(bomb);
    return out;
  }

  MyShip* ship_ = nullptr;

 private:
  GameStatus saved_{};
  ImageTable savedImages_;
};
