#include "stage/my_bomb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/laser.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

constexpr float kPi = 3.14159f;

// Pictures by their place on the first sheet.
constexpr int kRingImage = img::kShotFirst + 11;       // (32, 96), 32 x 32
constexpr int kBurstImage = img::kBombFirst + 0;       // (64, 64), 64 x 64
constexpr int kBeamLeftImage = img::kBombFirst + 1;    // (128, 0)
constexpr int kBeamMidImage = img::kBombFirst + 2;     // (192, 0)
constexpr int kBeamRightImage = img::kBombFirst + 3;   // (128, 64)
constexpr int kExGlowImage = img::kBombFirst + 4;      // (192, 64)
constexpr int kExBeamImages[2] = {img::kBombTallFirst, img::kBombTallFirst + 1};  // 64 x 128

constexpr float kBeamTilt = 0.0872664f;  // 5 degrees

// Kestra's ex-shot fires its beam in this update only.
constexpr std::int32_t kKestraExBeamAge = 37;

// Power per bullet cancelled by an ex-shot, by character and difficulty.
constexpr float kCancelPower[2][5] = {
    {2.0f, 1.6f, 1.4f, 0.8f, 0.5f},
    {1.5f, 1.2f, 1.0f, 0.6f, 0.3f},
};

int Image(int index) { return g_imageTable[index]; }
int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Kestra's ex-shot works on a column 60 wide from 30 to 430 pixels above it.
bool InExBeam(const MyBomb& bomb, float x, float y) {
  return bomb.age == kKestraExBeamAge && std::fabs(x - bomb.x) < 30.0f &&
         std::fabs(y - (bomb.y - 230.0f)) < 200.0f;
}

// Power and score for a bullet cancelled by an ex-shot: on average f power a
// bullet. The products count * f are single-precision (rounded to float
// before the truncation), which decides the result where they land near a
// whole number (5 * 1.4f is 7, not 6.99...).
void ExShotCancelBonus() {
  const int character = g_gameStatus.character;
  const int difficulty = g_gameStatus.difficulty;
  const float f = (character >= 0 && character <= 1 && difficulty >= 0 && difficulty <= 4)
                      ? kCancelPower[character][difficulty]
                      : 0.0f;
  const float before = static_cast<float>(g_gameStatus.stageCancels) * f;
  CountUp(g_gameStatus.stageCancels);
  const float after = static_cast<float>(g_gameStatus.stageCancels) * f;
  const std::int32_t gain = TruncToInt(after) - TruncToInt(before);
  if (gain >= 0) AddPower(gain);
  AddScore(20000);
}

// Ends a bomb that the owner is riding: the ship may be hit again 60 frames on.
void ReleaseOwner(MyShip* owner) {
  if (!owner) return;
  owner->state = ShipState::AfterBomb;
  owner->stateTimer = 0;
}

void DrawKestraBomb(const MyBomb& bomb, int sx, int sy) {
  const int a = bomb.age;
  SetBlendMode(2, std::min({a, 64, 240 - a}));
  DrawRectangle(0, 0, 370, 460, PackColour(255, 255, 255), 1);
  SetBlendMode(2, std::min({4 * a, 64, 4 * (240 - a)}));
  DrawImageRotated(sx - 30, sy - 250, 8.0, -kBeamTilt, Image(kBeamLeftImage), 1, 0);
  DrawImageRotated(sx, sy - 250, 8.0, 0.0, Image(kBeamMidImage), 1, 0);
  DrawImageRotated(sx + 30, sy - 250, 8.0, kBeamTilt, Image(kBeamRightImage), 1, 0);
}

void DrawKestraEx(const MyBomb& bomb, int sx, int sy) {
  const int a = bomb.age;
  if (a < 35) return;
  SetBlendMode(2, Clamp255(10 * (70 - a)));
  const float t = static_cast<float>(a - 35) * kPi / 35.0f;
  const float m = std::min(2.0f * t, 1.0f);
  const int w = TruncToInt(40.0f * m);
  DrawImageStretched(sx - 4 * w, sy - 35 - w, sx + 4 * w, sy - 35 + w, Image(kExGlowImage), 1);
  const int c = TruncToInt(32.0f * Cosf(0.25f * t));
  const int h = TruncToInt(300.0f * m + 3.0f * a);
  DrawImageStretched(sx - 2 * c, sy - 35 - h, sx + 2 * c, sy - 35 + h / 20,
                     Image(kExBeamImages[a < 40 ? 0 : 1]), 1);
}

void DrawSabelBomb(const MyBomb& bomb, int sx, int sy) {
  // Twelve rings started 10 frames apart, each living a little longer.
  for (int j = 0; j < 12; ++j) {
    const int life = 20 + 4 * j;
    const int e = bomb.age - 10 * j;
    if (e <= 0 || e >= life) continue;
    const int q = 192 * e / life;
    SetBlendMode(2, std::min(768 * (life - e) / life, 255));
    DrawImageStretched(sx - q, sy - q, sx + q, sy + q, Image(kRingImage), 1);
  }
}

void DrawSabelExBurst(const MyBomb& bomb, int sx, int sy) {
  const int a = bomb.age;
  SetBlendMode(2, Clamp255(10 * (70 - a)));
  const int q = std::min((2500 - (a - 50) * (a - 50)) / 10, 90);
  DrawImageStretched(sx - q, sy - q, sx + q, sy + q, Image(kBurstImage), 1);
}

}  // namespace

MyBomb::MyBomb(std::int32_t type0, float x0, float y0, std::int32_t duration0)
    : duration(duration0), x(x0), y(y0), type(type0) {}

MyShip* MyBomb::Owner() const { return owner.Get<MyShip>(); }

std::int32_t MyBomb::WaveRadius() const {
  // A wave without a length never grows (and never divides by zero).
  if (duration <= 0) return 1;
  return static_cast<std::int32_t>(std::int64_t{age} * 630 / duration) + 1;
}

bool MyBomb::Update() {
  age += 1;
  Scene_Stage* stage = CurrentStage;
  MyShip* ship = Owner();
  // A bomb that lost its ship stays where it is and still runs its course.
  if ((type == bomb_type::kKestraBomb || type == bomb_type::kSabelBomb) && ship) {
    x = ship->x;
    y = ship->y;
  }
  switch (type) {
    case bomb_type::kKestraBomb:
      stage->shakeOn = 1;
      if (ship) ship->speedFactor = 0.3f;
      if (age > 240) {
        ReleaseOwner(ship);
        stage->shakeOn = 0;
        return false;
      }
      return true;
    case bomb_type::kKestraEx:
      if (age % 2 == 1 && age <= 25) {
        // A ring of sparks that rises a pixel a frame, opens to 96 and closes.
        const float radius = 96.0f * Sinf(static_cast<float>(age) * kPi / 25.0f);
        for (int k = 0; k <= 10; ++k) {
          const float phi = (0.04f * age + k) * 6.28318f / 11.0f;
          Particle::InitSpark(x + radius * Sinf(phi), (y - age) + radius * Cosf(phi),
                              std::max(20 - age, 0));
        }
      }
      if (age == 35) PlaySoundEffect(g_soundTable.se[se::kKestra_ExShot], true, false);
      return age <= 70;
    case bomb_type::kSabelBomb:
      if (ship) ship->speedFactor = 1.4f;
      if (age > 180) {
        ReleaseOwner(ship);
        return false;
      }
      return true;
    case bomb_type::kSabelExBurst:
      return age <= 64;
    case bomb_type::kWave:
    case bomb_type::kSilentWave:
      return age < duration;
    case bomb_type::kSabelEx:
      return age < 5;
    case bomb_type::kSelectiveWave:
      return age < 2;
    default:
      // No creator makes other types; one would hold a node for good.
      return false;
  }
}

void MyBomb::Draw() {
  const int sx = TruncToInt(x) + 5;
  const int sy = TruncToInt(y) + 5;
  switch (type) {
    case bomb_type::kKestraBomb:
      DrawKestraBomb(*this, sx, sy);
      break;
    case bomb_type::kKestraEx:
      DrawKestraEx(*this, sx, sy);
      break;
    case bomb_type::kSabelBomb:
      DrawSabelBomb(*this, sx, sy);
      break;
    case bomb_type::kSabelExBurst:
      DrawSabelExBurst(*this, sx, sy);
      break;
    case bomb_type::kSabelEx:
      SetBlendMode(2, std::max(255 - 50 * age, 0));
      DrawImageStretched(sx - 50, sy - 50, sx + 50, sy + 50, Image(kRingImage), 1);
      break;
    default:
      return;
  }
  SetBlendMode(0, 255);
}

bool HitTestBombEShot(EShot* bullet, MyBomb* bomb) {
  if (!bullet || !bomb) return false;
  // Laser ends, orbit centres and their orbiters, and the harmless kinds.
  if (bullet->pattern == 40 || bullet->pattern == 33 || bullet->pattern == 34) return false;
  if (bullet->graphic == 900 || bullet->graphic == 902) return false;
  const float d = GetDistance(bullet->x, bullet->y, bomb->x, bomb->y);
  switch (bomb->type) {
    case bomb_type::kKestraBomb:
      AddScore(5000);
      return true;
    case bomb_type::kKestraEx:
      if (!InExBeam(*bomb, bullet->x, bullet->y)) return false;
      ExShotCancelBonus();
      return true;
    case bomb_type::kSabelBomb:
      if (d >= 192.0f) return false;
      if (bullet->pattern != 3) {
        bomb->duration += 1;
        MyShot::InitGuided(shot_kind::kReflected, bullet->x, bullet->y, -bullet->vx, -bullet->vy,
                           bomb->Owner(), bomb->duration % 2 == 0 ? 1 : 0);
      }
      AddScore(10000);
      return true;
    case bomb_type::kWave:
      if (static_cast<float>(bomb->WaveRadius()) <= d) return false;
      AddScore(2000);
      return true;
    case bomb_type::kSabelEx:
      if (static_cast<float>(bomb->duration) <= d) return false;
      ExShotCancelBonus();
      return true;
    case bomb_type::kSelectiveWave:
      return static_cast<float>(bomb->duration) > d && bullet->graphic == 202;
    default:
      return false;
  }
}

bool HitTestBombLaser(MyBomb* bomb, Laser* laser) {
  if (!bomb || !laser) return false;
  if (laser->cancel != 0 || !laser->IsCancellable()) return false;
  const float hx = laser->GetHeadX();
  const float hy = laser->GetHeadY();
  const float e = GetDistance(hx, hy, bomb->x, bomb->y);
  std::int32_t points;
  switch (bomb->type) {
    case bomb_type::kKestraBomb:
      points = 10000;
      break;
    case bomb_type::kKestraEx:
      if (!InExBeam(*bomb, hx, hy)) return false;
      points = 100000;
      break;
    case bomb_type::kSabelBomb:
      if (e >= 192.0f) return false;
      points = 10000;
      break;
    case bomb_type::kWave:
      if (static_cast<float>(bomb->WaveRadius()) <= e) return false;
      points = 2000;
      break;
    case bomb_type::kSabelEx:
      if (static_cast<float>(bomb->duration) <= e) return false;
      points = 10000;
      break;
    default:
      return false;
  }
  AddScore(points);
  return true;
}

void UpdateMyBombs(TaskPool* pool) {
  for (MyBomb* bomb : LiveTasks<MyBomb>(pool)) {
    if (!bomb->Update()) delete bomb;
  }
}
