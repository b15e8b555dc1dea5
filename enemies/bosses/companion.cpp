/*
 * Moves and draws a small companion that eases toward a target point. Behind, Follow, Aside and
 * Wobble each set that target from a boss's position and phase timer; Step only moves toward
 * whatever target was last set, and Draw faces the picture by the boss's x.
 */
#include "enemies/bosses/companion.h"

#include <algorithm>

#include "enemies/bosses/boss.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"

void Companion::Step() {
  // Closes 3% of the gap a frame, capped at 2 px across and 1.6 px down: 100 px away gives 3,
  // clamped to 2, and 40 px gives 1.2.
  x += std::clamp(0.03f * (targetX - x), -2.0f, 2.0f);
  y += std::clamp(0.03f * (targetY - y), -1.6f, 1.6f);
}

void Companion::Behind(const Boss& boss) {
  targetX = boss.x - 30.0f;
  targetY = boss.y - 20.0f;
}

void Companion::Follow(const Boss& boss) {
  targetX = boss.x - 30.0f;
  targetY = boss.y - 20.0f + MulSin(1.5f, 0.05f * static_cast<float>(boss.phaseTimer));
}

void Companion::Aside(const Boss& boss) {
  targetX = boss.x + 120.0f;
  targetY = boss.y - 20.0f + MulSin(1.5f, 0.05f * static_cast<float>(boss.phaseTimer));
}

void Companion::Wobble(const Boss& boss) {
  const float t = static_cast<float>(boss.phaseTimer);
  targetX = boss.x + MulSin(80.0f, 0.05f * t);
  targetY = boss.y + MulCos(50.0f, 0.03f * t);
}

// The picture advances every 3 frames of age, cycling through 4.
void Companion::Draw(int age, float bossX) const { DrawPicture(img::kDollSmallFirst + (age / 3) % 4, bossX); }

void Companion::DrawPicture(int index, float bossX) const {
  const int image = g_imageTable[index];
  const int px = TruncToInt(x - 11.0f);
  const int py = TruncToInt(y - 11.0f);
  // Mirrored whenever the companion is level with the boss or to its right.
  if (x >= bossX) {
    DrawImageMirrored(px, py, image, 1);
  } else {
    DrawImage(px, py, image, 1);
  }
}
