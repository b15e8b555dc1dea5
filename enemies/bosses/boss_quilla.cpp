/*
 * Quilla's attacks on the sister base. In the non-spell she fires an aimed fan once per
 * kSpawnerFans cycle, and NonSpellHoldFrame raises her arms over the first 60 frames of that same
 * cycle. During the card she stands still while AttackOscillatingRings turns a ring of bullets
 * whose rate of turn swings to and fro.
 */
#include "enemies/bosses/boss_quilla.h"

#include <algorithm>
#include <cmath>

#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "stage/eshot.h"
#include "stage/score.h"
#include "texts.h"

namespace {

constexpr SisterLook kQuilla = {
    .name = txt::QuillaName,
    .card = {5, 45, {13000, 14000, 15000, 16000, 17000}, 8000000, 500000, 3000000},  // 1000·(d + 13)
    .bodyFirst = img::kSisterFirst + 18,
    .companionPicture = img::kSisterSmallFirst + 1,
    .secondCircle = img::kAuraFirst + 3,
    .portrait = img::kCutInFirst + 2,
    .circleTurn = -1.0f,
    .facesBeforeHold = false,
    .facesAfterEnds = false,
    .secondWave = true,
    .walksCard = false,
};

struct SpawnerFan {
  int period, shots;
  float spread, speed;
};
constexpr SpawnerFan kSpawnerFans[5] = {
    {180, 4, 0.7539816f, 3.0f}, {180, 6, 0.7225657f, 3.0f}, {150, 6, 0.5340703f, 3.5f},
    {150, 6, 0.3769908f, 3.5f}, {150, 8, 0.4084067f, 4.0f},
};

constexpr float kPi = 3.14159f;

}  // namespace

Boss_Quilla::Boss_Quilla() : Boss_SisterBase(kBossQuilla, kQuilla) {}

void Boss_Quilla::LeadInToCard() { GlideToCard(196.0f, DifficultyIndex() <= 2 ? 96.0f : 116.0f); }

void Boss_Quilla::DeclareCard() {
  StartAttack(look().card);
  // The 0.01 lasts only until a frame with phaseTimer at 2 or less, where AttackOscillatingRings
  // sets the level's starting swing.
  ringAngle = kPi * GetRandSigned();
  ringSwing = 0.01f;
}

// She stands through the card.
void Boss_Quilla::RunCard() {
  companion.Wobble(*this);
  AttackOscillatingRings();
}

// Raised arms for the first 60 frames of each fan's cycle.
int Boss_Quilla::NonSpellHoldFrame(int f) const {
  const int c = phaseTimer % kSpawnerFans[DifficultyIndex()].period;
  // The fan fires at c = 1, so the raised pose starts on the firing frame.
  return c >= 1 && c <= 60 ? 3 + f : f;
}

void Boss_Quilla::AttackSpawnerFans() {
  const SpawnerFan& k = kSpawnerFans[DifficultyIndex()];
  if (phaseTimer % k.period != 1) return;
  const float alpha = AngleToPlayer(x, y);
  for (int i = 0; i < k.shots; ++i) {
    // The offsets centre the fan on the ship: 4 shots give −1.5, −0.5, 0.5 and 1.5 spreads, so an
    // even count leaves no shot aimed straight at the ship.
    const float offset = static_cast<float>(i) - static_cast<float>(k.shots - 1) / 2.0f;
    EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, 501, 28);  // a sweeper once it leaves the field
    const float a = alpha + offset * k.spread;
    p.vx = MulSin(k.speed, a);
    p.vy = MulCos(k.speed, a);
    CreateEShot(p);
  }
}

void Boss_Quilla::AttackOscillatingRings() {
  struct Tuning {
    float swing, turn;
    int period, shots;
    float speed;
  };
  static constexpr Tuning kTuning[5] = {
      {0.0013f, 0.018f, 3, 4, 2.5f}, {0.002f, 0.025f, 2, 4, 2.7f}, {0.012f, 0.04f, 1, 3, 2.5f},
      {0.007f, 0.04f, 1, 3, 3.4f},   {0.004f, 0.042f, 1, 5, 3.6f},
  };
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  const int t = phaseTimer;
  if (t <= 2) {
    ringSwing = k.swing;
    return;
  }
  const float ft = static_cast<float>(t);
  // The swing changes by a sine of t with a 400-frame period, because 0.005·π·t completes a full
  // turn at t = 400; the angle's step then follows ringSwing.
  ringSwing += f32::Mul(std::sin(static_cast<double>(kPi * 0.005f * ft)), 0.001f * 0.25f / kPi) / 0.005f;
  ringAngle += MulCos(k.turn * kPi, kPi * ringSwing);
  // With period 1 she fires every frame. The check is needed because t % 1 is always 0 and so
  // never equals 1.
  if (k.period != 1 && t % k.period != 1) return;
  for (int i = 0; i < k.shots; ++i) {
    const bool odd = i % 2 == 1;
    const float phi = ringAngle + 6.28318f * static_cast<float>(i) / static_cast<float>(k.shots);
    // The two lowest levels alternate two graphics by shot parity; higher levels cycle through
    // 221–223 by t + i.
    const int graphic = d <= 1 ? (odd ? 201 : 202) : 221 + (t + i) % 3;
    // From a point up and to the left of her centre.
    EShotParam p = EShotParam::Make(x - 32.0f + MulSin(5.0f, phi), y - 16.0f + MulCos(5.0f, phi), MulSin(k.speed, phi),
                                    MulCos(k.speed, phi), graphic, odd ? 3 : 0);
    CreateEShot(p);
  }
}
