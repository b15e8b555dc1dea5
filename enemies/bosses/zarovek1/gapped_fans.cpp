// Non-spell 3: aimed fans with moving gaps from the body; rotating rings from
// each raised hand.
#include <cmath>
#include <cstdint>

#include "enemies/bosses/zarovek1/boss_zarovek1.h"
#include "enemies/bosses/zarovek1/shots.h"
#include "enemies/enemy.h"
#include "frame/angles.h"
#include "frame/sound_table.h"
#include "stage/score.h"

using zarovek1::Heading;

namespace {

// The shots a volley leaves out, as a bit per shot, by difficulty and the
// attack counter at the volley.
std::uint32_t Gaps(int d, int c) {
  // Sets one bit per listed shot: Bits({1, 3}) is 0b1010. Indices must be under 32.
  constexpr auto Bits = [](std::initializer_list<int> shots) {
    std::uint32_t bits = 0;
    for (int j : shots) bits |= 1u << j;
    return bits;
  };
  switch (d) {
    // With an even and an odd pattern, each volley shifts its gaps from the one before.
    case 1: return c % 2 == 0 ? Bits({2}) : Bits({1, 3});
    case 2: return c % 2 == 0 ? Bits({2, 4}) : Bits({1, 5});
    case 3: {
      static const std::uint32_t kGaps[4] = {Bits({4}), Bits({2, 6}), Bits({1, 7}), Bits({3, 5})};
      return kGaps[c % 4];
    }
    case 4:
      // At d = 4 volleys fall on counters 1 and 2 of each five (see AttackGappedFans), so c % 15
      // meets exactly 1, 2, 6, 7, 11 and 12, and the six patterns repeat every three rounds.
      switch (c % 15) {
        case 1: return Bits({4, 5, 6});
        case 2: return Bits({3, 4, 6, 7});
        case 6: return Bits({2, 3, 4, 5, 6, 7});
        case 7: return Bits({1, 2, 7, 8});
        case 11: return Bits({0, 1, 3, 7, 9, 10});
        case 12: return Bits({1, 2, 3, 7, 8, 9});
        default: return 0;
      }
    // Difficulty 0 leaves no gaps.
    default: return 0;
  }
}

}  // namespace

void Boss_Zarovek1::AttackGappedFans() {
  struct Tuning {
    float spread;
    int shots, cycle;
    float speed;
  };
  static constexpr Tuning kTuning[5] = {
      {0.12f, 3, 70, 2.4f}, {0.14f, 5, 60, 3.0f}, {0.12f, 7, 45, 3.2f}, {0.10f, 9, 40, 3.4f}, {0.09f, 11, 9, 3.4f},
  };
  const int d = DifficultyIndex();
  const Tuning& k = kTuning[d];
  const auto volley = [&] {
    const std::uint32_t gaps = Gaps(d, attackCounter);
    const float aim = AngleToPlayer(MuzzleX(), MuzzleY());
    // half centres the fan on the aim: 5 shots with spread 0.14 go from -0.28 to +0.28.
    const float half = static_cast<float>(k.shots - 1) * 0.5f;
    for (int j = 0; j < k.shots; ++j) {
      if (gaps & (1u << j)) continue;
      const float angle = aim + (static_cast<float>(j) - half) * k.spread;
      CreateEShot(Heading(MuzzleX(), MuzzleY(), angle, k.speed, 123, 0));
    }
    PlaySe(se::kEShot_Burst3);
    // Each volley moves the counter on, which picks the next gap pattern.
    attackCounter += 1;
  };
  const int c = age % k.cycle;
  // Up to d = 3, a gesture at frame 1 of each cycle and its volley 20 frames later.
  if (d <= 3) {
    if (c == 1) Gesture();
    if (c == 21) volley();
    return;
  }
  // Steps of five: a gesture, two volleys, two idle steps.
  if (c != 1) return;
  switch (attackCounter % 5) {
    case 0: Gesture(); attackCounter += 1; break;
    case 1:
    case 2: volley(); break;
    default: attackCounter += 1; break;
  }
}

void Boss_Zarovek1_Hand::AttackRotatingRings(int k) {
  struct Tuning {
    float radius;
    int period, shots, wave;
    float speed, slowing;
  };
  static constexpr Tuning kTuning[5] = {
      {15.0f, 14, 8, 3, 3.0f, 0.0225f}, {20.0f, 10, 10, 3, 3.0f, 0.0225f}, {28.0f, 20, 24, 7, 3.4f, 0.025f},
      {28.0f, 18, 25, 6, 3.4f, 0.032f}, {40.0f, 16, 32, 5, 3.4f, 0.04f},
  };
  const Tuning& t = kTuning[DifficultyIndex()];
  // With d = 0 (period 14) rings leave at k = 0, 14, …, 70: six rings per raise.
  if (k % t.period != 0) return;
  // Later rings are slower: at d = 0 and k = 70 the speed is 3.0 - 1.575 = 1.425.
  const float speed = t.speed - static_cast<float>(k) * t.slowing;
  const float n = static_cast<float>(t.shots);
  for (int j = 0; j < t.shots; ++j) {
    // Evenly spaced spokes, the whole ring turned by 0.0785 a frame of age.
    const float b = static_cast<float>(j) * 6.28318f / n + static_cast<float>(age) * 0.07853975f;
    // b is kept as a float; w is not, and b + w rounds once.
    const double w = std::sin(static_cast<double>(static_cast<float>(j * t.wave) * 6.28318f / n));
    CreateEShot(Heading(x + MulSin(t.radius, b), y + MulCos(t.radius, b), f32::Add(b, w), speed, side ? 601 : 603, 0));
    Boss::PlaySe(se::kEShot_Normal4);  // once a shot
  }
}
