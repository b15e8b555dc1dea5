// The companion sprite that trails four of the bosses.
#pragma once

class Boss;

// The small companion that trails a doll boss on a smoothed course. The boss's
// phase sets the target every frame, then Step moves it.
struct Companion {
  float x;
  float y;
  float targetX;
  float targetY;

  Companion(float startX, float startY) : x(startX), y(startY), targetX(startX), targetY(startY) {}

  // 3 % of the way to the target, at most 2 across and 1.6 down.
  void Step();
  // Targets relative to the boss, the moving ones timed by its phase timer.
  void Behind(const Boss& boss);  // (x - 30, y - 20): the entry
  void Follow(const Boss& boss);  // behind it, bobbing
  void Aside(const Boss& boss);   // to its right, bobbing
  void Wobble(const Boss& boss);  // circling it
  // Frame age/3 mod 4, mirrored while it is not left of the boss.
  void Draw(int age, float bossX) const;
  // One picture (an image-table index), mirrored the same way.
  void DrawPicture(int index, float bossX) const;
};
