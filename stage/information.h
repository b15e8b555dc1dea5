// Short-lived captions of the playfield: bomb names, spell-card results, full
// power, extra life, stage and music titles, the ex-gauge-full label.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

namespace notice {
enum : std::int32_t {
  BombKestra = 0,
  BombSabel = 1,
  CardCaptured = 2,
  CardFailed = 3,
  CardTimedOut = 4,
  FullPower = 5,
  Extend = 6,
  StageTitle1 = 100,
  StageTitle2 = 101,
  StageTitle3 = 102,
  MusicTitle = 110,
  ExGaugeFull = 200,
};
}

// Made in the notice pool of CurrentStage:
//   new (CurrentStage->informationPool) Information(kind, param);  // nullptr when full
class Information : public Task {
 public:
  Information(std::int32_t kind, std::int32_t param);
  ~Information() override = default;

  // Draws by kind and age into the playfield. Bomb captions advance their
  // position here, so they drift in every drawn frame.
  void Draw();
  // Frames the kind stays before it is deleted (deleted once age exceeds it).
  static std::int32_t Lifetime(std::int32_t kind);

  std::int32_t kind;
  std::int32_t param;
  std::int32_t digits[8] = {};
  std::int32_t age = 0;
};

static_assert(FitsNode<Information, kInformationNodeSize>);

// Number of music titles; a title index outside 0..kMusicTitleCount-1 draws nothing.
inline constexpr int kMusicTitleCount = 10;
