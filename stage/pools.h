// The fourteen object pools of the play scene in one table: node size,
// capacity and the rank in which CreatePools makes them (Finalize frees them
// in the same rank). Rows are in the order of Scene_Stage's pool fields.
#pragma once

#include <array>
#include <cstddef>

// Node sizes: the largest class each pool holds. Generous on purpose; every
// pooled class checks itself with static_assert(sizeof(T) <= k...NodeSize).
inline constexpr std::size_t kMyShipNodeSize = 2048;
inline constexpr std::size_t kMyShotNodeSize = 192;
inline constexpr std::size_t kMyBombNodeSize = 512;
inline constexpr std::size_t kEnemyNodeSize = 1024;  // every enemy and boss attack object
inline constexpr std::size_t kEShotNodeSize = 128;
inline constexpr std::size_t kLaserNodeSize = 256;
inline constexpr std::size_t kStageLoaderNodeSize = 96;
inline constexpr std::size_t kInformationNodeSize = 128;
inline constexpr std::size_t kParticleNodeSize = 192;
inline constexpr std::size_t kItemNodeSize = 192;
inline constexpr std::size_t kBackObjectNodeSize = 256;
inline constexpr std::size_t kBackParticleNodeSize = 192;
inline constexpr std::size_t kBossNodeSize = 8192;
inline constexpr std::size_t kHitBoxNodeSize = 1024;

enum class PoolId : int {
  MyShip, MyShot, MyBomb, Enemy, EShot, Laser, StageLoader, Information,
  Particle, Item, BackObject, BackParticle, Boss, HitBox,
};
inline constexpr int kPoolCount = 14;

struct PoolSpec {
  PoolId id;
  std::size_t nodeSize;
  int capacity;      // holds capacity - 1 objects at most
  int creationRank;  // 0 first
};

inline constexpr std::array<PoolSpec, kPoolCount> kPoolTable = {{
    {PoolId::MyShip, kMyShipNodeSize, 2, 0},
    {PoolId::MyShot, kMyShotNodeSize, 300, 1},
    {PoolId::MyBomb, kMyBombNodeSize, 10, 2},
    {PoolId::Enemy, kEnemyNodeSize, 100, 3},
    {PoolId::EShot, kEShotNodeSize, 1024, 4},
    {PoolId::Laser, kLaserNodeSize, 100, 5},
    {PoolId::StageLoader, kStageLoaderNodeSize, 500, 9},
    {PoolId::Information, kInformationNodeSize, 10, 10},
    {PoolId::Particle, kParticleNodeSize, 1200, 7},
    {PoolId::Item, kItemNodeSize, 1024, 8},
    {PoolId::BackObject, kBackObjectNodeSize, 30, 11},
    {PoolId::BackParticle, kBackParticleNodeSize, 300, 12},
    {PoolId::Boss, kBossNodeSize, 2, 6},
    {PoolId::HitBox, kHitBoxNodeSize, 10, 13},
}};

constexpr const PoolSpec& PoolSpecOf(PoolId id) { return kPoolTable[static_cast<std::size_t>(id)]; }
