// Card 8: twin streams from above the field and from the hands, flowers of
// revolving shots, four birds and at last closing fans.
#include "enemies/bosses/attack_objects.h"
#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/sound_table.h"
#include "stage/particle.h"
#include "stage/score.h"

using zarovek1::Heading;

namespace {

constexpr float kStreamStep = 0.67f * 3.14159f;
constexpr float kBirdsCentre = 0.7853975f;

// The two sources above the field: the left one turns one way, the right one the other.
struct Source {
  float x, y, turn;
};
constexpr Source kSources[2] = {{240.0f, 80.0f, -1.0f}, {120.0f, 80.0f, 1.0f}};

}  // namespace

void Boss_Zarovek1::AttackTwinStreams() {
  const float a = streamAngle;
  // One stream a side, one more each time the angle has fallen by 0.55·π.
  const int n = 1 - TruncToInt((5.340703f - a) / -0.55f / 3.14159f);
  if (age % 3 != 1) return;
  for (const Source& s : kSources) {
    for (int j = 0; j < n; ++j) {
      const float angle = s.turn * (a + static_cast<float>(j) * kStreamStep);
      CreateEShot(Heading(s.x, s.y, angle, 10.0f, 211, 0));
    }
  }
}

void Boss_Zarovek1_Hand::AttackStream() {
  const float b = streamAngle;
  const int n = 1 - TruncToInt((b - 2.827431f) * -2.0f / 3.14159f);
  if (age % 3 != 1) return;
  for (int j = 0; j < n; ++j) {
    CreateEShot(Heading(x, y, Sigma() * (b - static_cast<float>(j) * kStreamStep), 10.0f, 212, 0));
  }
}

void Boss_Zarovek1_Hand::AttackSweepingStream() {
  const float f = 0.8f + 0.2f * static_cast<float>(DifficultyIndex());
  if (sweepUp) {
    streamAngle += 0.003f * f;
    if (streamAngle > 6.28318f + 0.3f * f) sweepUp = 0;
  } else {
    streamAngle -= 0.003f * f;
    if (streamAngle < 6.28318f - 0.3f * f) sweepUp = 1;
  }
  if (age % 3 != 1) return;
  for (int j = 0; j < 3; ++j) {
    // Pattern 3: never grazed.
    const float angle = Sigma() * (streamAngle - static_cast<float>(j) * 2.1048653f);
    CreateEShot(Heading(x, y, angle, 10.0f, 212, 3));
  }
}

void Boss_Zarovek1::AttackBirds() {
  const int d = DifficultyIndex();
  const float f = 0.8f + 0.2f * static_cast<float>(d);
  if (swingUp) {
    streamAngle += 0.0015f * f;
    if (streamAngle > kBirdsCentre + 0.15f * f) swingUp = 0;
  } else {
    streamAngle -= 0.0015f * f;
    if (streamAngle < kBirdsCentre - 0.15f * f) swingUp = 1;
  }
  if (age % 3 == 1) {
    for (const Source& s : kSources) {
      for (int j = 0; j < 3; ++j) {
        const float angle = s.turn * (streamAngle - static_cast<float>(j) * kStreamStep);
        CreateEShot(Heading(s.x, s.y, angle, 10.0f, 211, 3));
      }
    }
  }

  struct Flower {
    int spokes, cycle;
    float radius, speed, speedRange, innerShare, innerTurn;
  };
  static constexpr Flower kFlowers[5] = {
      {4, 180, 15.0f, 1.2f, 0.3f, 0.7f, -0.01f},    {6, 150, 24.0f, 1.1f, 0.35f, 0.65f, -0.011f},
      {8, 130, 26.0f, 1.1f, 0.35f, 0.6f, -0.012f},  {12, 140, 30.0f, 1.2f, 0.5f, 0.55f, -0.03f},
      {18, 132, 35.0f, 1.2f, 0.5f, 0.5f, -0.035f},
  };
  const Flower& fl = kFlowers[d];
  const int t = phaseTimer;
  const int c = t % fl.cycle;
  if (c == 1) Gesture();
  if (c == 21) {
    const float mx = MuzzleX();
    const float my = MuzzleY();
    PlaySe(se::kEShot_Burst3);
    Particle::InitAt(39, mx, my, 0, nullptr);
    const float alpha = AngleToPlayer(mx, my);
    const float r1 = GetRandSigned();
    // The centre drifts at the ship; anchors turn round it and the visible
    // shots round their anchors.
    const EShot* centre = CreateEShot(Heading(mx, my, alpha, fl.speed + fl.speedRange * r1, 902, 33));
    const float n = static_cast<float>(fl.spokes);
    for (int j = 0; j < fl.spokes; ++j) {
      const float theta = static_cast<float>(j) * 6.28318f / n;
      EShotParam anchor =
          EShotParam::Make(mx + MulSin(fl.radius, theta), my + MulCos(fl.radius, theta), 0.0f, 0.0f, 902, 34);
      anchor.f0 = theta;
      anchor.f1 = fl.radius;
      anchor.f2 = 0.02f;
      anchor.i2 = EShotRef(centre);
      const EShot* made = CreateEShot(anchor);
      const float inner = fl.innerShare * fl.radius;
      EShotParam shot = EShotParam::Make(mx + MulSin(inner, theta), my + MulCos(inner, theta), 0.0f, 0.0f, 301, 35);
      shot.f0 = theta + 3.14159f;
      shot.f1 = (1.0f - fl.innerShare) * fl.radius;
      shot.f2 = fl.innerTurn;
      shot.i2 = EShotRef(made);
      CreateEShot(shot);
    }
  }

  // The birds come at their frame or once the life has fallen past their
  // share; the counter moves on even when a bird could not be made.
  const float life = static_cast<float>(hp);
  const float full = static_cast<float>(maxHp);
  switch (attackCounter) {
    case 1:
      if (t == 600 || life < 0.9f * full) {
        ReleaseZarBird(false);
        attackCounter = 2;
      }
      break;
    case 2:
      if (t == 1200 || life < 0.8f * full) {
        ReleaseZarBird(true);
        attackCounter = 3;
      }
      break;
    case 3:
      if (t == 1800 || life < 0.65f * full) {
        ReleaseZarBird(false);
        attackCounter = 4;
      }
      break;
    case 4:
      if (t == 2400 || life < 0.55f * full) {
        ReleaseZarBird(true);
        attackCounter = 5;
      }
      break;
    default: break;
  }
  if (attackCounter < 5) return;
  if (attackCounter == 5 && (t >= 3900 || life < 0.3f * full)) attackCounter = 6;

  struct Fan {
    float spread;
    int cycle, shots;
    float across, down;
  };
  static constexpr Fan kFans[5] = {
      {2.827431f, 120, 2, 2.2f, 2.0f}, {1.884954f, 120, 3, 2.0f, 2.0f}, {1.4137155f, 110, 3, 2.4f, 2.2f},
      {0.942477f, 90, 5, 2.4f, 2.2f},  {1.7278745f, 90, 6, 2.6f, 2.4f},
  };
  const Fan& fan = kFans[d];
  if (t % fan.cycle != 1) return;
  const float alpha = AngleToPlayer(MuzzleX(), MuzzleY());
  const float half = static_cast<float>(fan.shots - 1) * 0.5f;
  for (int j = 0; j < fan.shots; ++j) {
    const float theta = alpha + (static_cast<float>(j) - half) * fan.spread;
    // Leaves by an edge, stops there, then flies at the ship.
    EShotParam p = EShotParam::Make(MuzzleX(), MuzzleY(), MulSin(fan.across, theta), MulCos(fan.down, theta), 123, 23);
    p.f0 = fan.down;
    p.i0 = 123;
    CreateEShot(p);
  }
  PlaySe(se::kEShot_Spread2);
}
