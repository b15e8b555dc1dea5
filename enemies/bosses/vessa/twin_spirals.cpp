// Vessa's second non-spell attack: two spiral streams from the companion,
// turning in opposite senses, each bullet speeding up for 150 frames.
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemies/enemy.h"
#include "stage/eshot.h"

namespace {
// Per-difficulty shape of both streams: arms per layer spaced armGap apart, layers whose start
// speed and gain scale with the layer number, the turn per frame of each stream, and the firing
// interval.
struct SpiralTable {
  std::int32_t arms;
  float armGap;
  std::int32_t layers;
  float startSpeed, speedGain, turnA, turnB;
  std::int32_t interval;
};
constexpr SpiralTable kSpirals[5] = {
    {3, 1.7592905f, 1, 0.05f, 0.017f, 0.019f, 0.023f, 6}, {3, 1.7592905f, 1, 0.05f, 0.02f, 0.017f, 0.019f, 5},
    {5, 1.0995564f, 2, 1.0f, 0.012f, 0.008f, 0.011f, 8},  {5, 1.0995564f, 2, 1.2f, 0.013f, 0.009f, 0.011f, 7},
    {5, 1.0995564f, 2, 1.2f, 0.014f, 0.011f, 0.011f, 6},
};
}  // namespace

void Boss_Vessa1::AttackTwinSpirals() {
  const SpiralTable& s = kSpirals[DifficultyIndex()];
  // Both angles turn every frame, also between volleys, so the two streams sweep in opposite
  // senses at their own rates.
  angleA += s.turnA;
  angleB -= s.turnB;
  if (age % s.interval != 0) return;
  const struct {
    float theta;
    std::int32_t graphic;
  } streams[2] = {{angleA, 201}, {angleB, 202}};
  for (const auto& stream : streams) {
    for (std::int32_t k = 1; k <= s.layers; ++k) {
      const float layer = static_cast<float>(k);
      for (std::int32_t i = 0; i < s.arms; ++i) {
        // Arms are centred on the stream angle: with 5 arms, i = 0..4 gives offsets -2..2 times
        // armGap.
        const float arm = static_cast<float>(i) - static_cast<float>(s.arms - 1) / 2.0f;
        EShotParam p = EShotParam::Make(companion.x, companion.y, 0.0f, 0.0f, stream.graphic, 13);
        // Layer k is nudged 0.05·k radians ahead and gets k times the start speed and gain, so on
        // the harder levels layer 2 leaves twice as fast as layer 1.
        p.f0 = arm * s.armGap + stream.theta + 0.05f * layer;
        p.f1 = s.startSpeed * layer;
        p.f2 = -s.speedGain * layer;
        p.i0 = 150;
        CreateEShot(p);
      }
    }
  }
}
