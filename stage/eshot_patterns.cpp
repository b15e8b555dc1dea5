// Movement patterns of enemy bullets: what a pattern does to the bullet each
// frame (Act, which sees the age before this frame's step) and when it ends
// (IsAlive, which sees the age after it). Patterns draw random numbers only
// for the attack objects they release.
#include <algorithm>

#include "enemies/bosses/attack_objects.h"
#include "enemies/bosses/vessa/vessa_objects.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/scene_base.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

// Angles in radians use this rounded value of pi, so a half turn added with it is slightly short
// of an exact pi.
constexpr float kPi = 3.14159f;

// Applied every frame from t = 0 it slows a bullet linearly to a stop at
// t = T - 1. Callers skip t = T, where it has no value.
float Brake(int T, int t) { return static_cast<float>(T - t - 1) / static_cast<float>(T - t); }

// The effect index is looked up in the global sound table before playing.
void PlayEffect(int effect, bool stopFirst) {
  PlaySoundEffect(g_soundTable.se[effect], true, stopFirst);
}

// The new bullet has pattern 0, which no case handles, so it flies straight and ends by
// DefaultAlive. Speed goes to vx through the sine and to vy through the cosine, so angle 0 gives
// pure vy.
void SpawnAimed(float x, float y, float angle, float speed, int graphic) {
  CreateEShot(EShotParam::Make(x, y, MulSin(speed, angle), MulCos(speed, angle), graphic, 0));
}

// A pattern's successor: where this bullet is, at rest, with one parameter.
void SpawnSuccessor(float x, float y, int graphic, int pattern, float f0) {
  // The successor starts at rest, with f1, f2 and the integer parameters at their defaults.
  EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, graphic, pattern);
  p.f0 = f0;
  CreateEShot(p);
}

}  // namespace

void EShot::SetDir(float angle, float speed) {
  vx = MulSin(speed, angle);
  vy = MulCos(speed, angle);
}

void EShot::ScaleVelocity(float k) {
  vx *= k;
  vy *= k;
}

// The pause of patterns 24 and 25; both components take a sine.
void EShot::Rest() {
  // Neither component can exceed 0.001 in size, so the bullet all but stands still while f0 and f1
  // stay fixed.
  vx = f32::Mul(SinD(f0), 0.001f);
  vy = f32::Mul(SinD(f1), 0.001f);
}

// Besides leaving the field, any bullet using this ends once its age passes 3000 frames.
bool EShot::DefaultAlive() const { return Character::IsInField() && age <= 3000; }

bool EShot::TakeLeader(std::int32_t ref, float* lx, float* ly) {
  const EShot* leader = ResolveEShot(ref);
  if (!leader) {
    // The leader is gone: end now rather than follow a stale position.
    pattern = 40;
    return false;
  }
  *lx = leader->x;
  *ly = leader->y;
  return true;
}

// Sets heading f0 at speed 3 on t == 1 and plays a sound every soundPeriod frames. While inside
// the field with a margin of 20 - 20d, it fires three bullets every 10 - d frames, each back along
// the heading and spread by 0.03 + 0.015d. Example, d = 2: every 8 frames, at offsets -0.06, 0 and
// +0.06 from f0 + pi. f2 is overwritten by the spread each time.
void EShot::ActRevolver(int soundPeriod) {
  const int t = age;
  const int d = DifficultyIndex();
  if (t == 1) SetDir(f0, 3.0f);
  if (t % soundPeriod == 1) PlayEffect(se::kEShot_Move, false);
  if (!::IsInField(x, y, 20.0f - 20.0f * static_cast<float>(d))) return;
  for (int k = 0; k < 3; ++k) {
    f2 = (0.015f * static_cast<float>(d) + 0.03f) * static_cast<float>(k - 1);
    if (t % (10 - d) == 1) SpawnAimed(x, y, f0 + kPi + f2, 4.0f, 101);
  }
}

// Since age is 0 on the first call, steps keyed to t == 1 run on the second, and for one frame the
// bullet moves with the velocity it was made with.
void EShot::Act() {
  const int t = age;
  switch (pattern) {
    case 1:
      if (t == 1) {
        vx = f0;
        vy = f1;
      }
      break;
    case 2:
    case 4:
      // Angle f1, speed f0; pattern 4 also ends at age i0 in IsAlive.
      if (t == 1) SetDir(f1, f0);
      break;
    case 5:
      RotateVector(vx, vy, f0);
      break;
    case 6:
      if (t < i0) RotateVector(vx, vy, f0);
      break;
    case 7:
      if (t < i0) {
        RotateVector(vx, vy, f0);
      } else if (t == i0) {
        // A bullet at rest has no direction to keep.
        const float length = GetLength(vx, vy);
        // At age i0 the velocity is rescaled to length f1, keeping its direction.
        if (length > 0.0f) ScaleVelocity(f1 / length);
      }
      break;
    case 8:
      // Act at t == 120 runs before the age step, so IsAlive then sees 121 and the bullet ends
      // right after firing.
      if (t == 120) {
        const float a = AngleToPlayer(x, y);
        switch (DifficultyIndex()) {
          case 0:
          case 1: SpawnAimed(x, y, a, 3.0f, 203); break;
          case 2: SpawnAimed(x, y, a, 3.5f, 203); break;
          case 3: SpawnAimed(x, y, a, 4.0f, 203); break;
          default:
            SpawnAimed(x, y, a, 3.0f, 203);
            SpawnAimed(x, y, a, 4.0f, 203);
            break;
        }
      }
      break;
    case 9:
      if (t < i0) {
        x -= vx;
        y -= vy;
      }
      break;
    case 10:
      // Speed grows linearly from f0 by f2 per frame along the fixed angle f1.
      SetDir(f1, f0 + f2 * static_cast<float>(t));
      break;
    case 11:
      // Geometric: each frame multiplies the speed by f0, so f0 below 1 slows and above 1 speeds
      // up.
      ScaleVelocity(f0);
      break;
    case 12:
      if (t < i0) {
        // Constant speed until i0, then i1 frames of linear change, after which the last velocity
        // is kept.
        SetDir(f1, f0);
      } else if (t < i0 + i1) {
        SetDir(f1, f0 + f2 * static_cast<float>(t - i0));
      }
      break;
    case 13:
      // The change to f1 is stored, so the speed keeps its last value after i0.
      if (t < i0) f1 -= f2;
      SetDir(f0, f1);
      break;
    case 14:
      if (t < i1) {
        // Creeps at 0.01 for i1 frames, then speed f1 changes by f2 a frame for i0 more frames.
        SetDir(f0, 0.01f);
      } else {
        if (t < i0 + i1) f1 -= f2;
        SetDir(f0, f1);
      }
      break;
    case 15:
      vy += f0;
      break;
    case 16:
      // Like 15 but vy stops growing at f1.
      vy = std::min(vy + f0, f1);
      break;
    case 17:
      // The vertical part takes the cosine of f1, not of f0.
      vx = (vx + f32::Mul(SinD(f0), f1)) * f2;
      vy = (vy + f32::Mul(CosD(f1), f1)) * f2;
      break;
    case 19:
      // Example with i1 = 4: factors 3/4, 2/3, 1/2 and 0 at t = 0 to 3 take speed 1 to 0.75, 0.5,
      // 0.25 and 0. Once at 0, later factors leave it there.
      if (t != i1) ScaleVelocity(Brake(i1, t));
      break;
    case 20:
      // Aimed once at the player at speed f0; pattern 21 aims at the point (f1, f2) instead.
      if (t == 1) SetDir(AngleToPlayer(x, y), f0);
      break;
    case 21:
      if (t == 1) SetDir(GetAngle(x, y, f1, f2), f0);
      break;
    case 24:
      if (t == 1) {
        // Starts at 2 * i0 / i1 and brakes to rest, so the distance covered is about half speed
        // times frames, roughly i0. Then 20 frames of rest, then a launch at angle f0 + f1 and
        // speed f2.
        SetDir(f0, 2.0f * static_cast<float>(i0) / static_cast<float>(i1));
      } else if (t < i1) {
        ScaleVelocity(Brake(i1, t));
      } else if (t < i1 + 20) {
        Rest();
      } else if (t == i1 + 20) {
        SetDir(f0 + f1, f2);
      }
      break;
    case 25:
      if (t == 1) {
        // As pattern 24 with i1 fixed at 70; after the rest, speed grows by f2 a frame until t
        // passes i1 + 90, and the last velocity is kept.
        SetDir(f0, 2.0f * static_cast<float>(i0) / 70.0f);
      } else if (t < 70) {
        ScaleVelocity(Brake(70, t));
      } else if (t < 90) {
        Rest();
      } else if (t <= i1 + 90) {
        SetDir(f0 + f1, f2 * static_cast<float>(t - 90));
      }
      break;
    case 26:
      if (t == 1) {
        SetDir(f0, f1);
      } else if (t < i0) {
        ScaleVelocity(Brake(i0, t));
      } else if (t < i0 + i1) {
        SetDir(f0, f2 * static_cast<float>(t - i0 + 1));
      }
      break;
    case 27:
      // Brakes to a stop at i0 - 1; IsAlive turns it into a burst once the age passes i0.
      if (t != i0) ScaleVelocity(Brake(i0, t));
      break;
    case 29:
      ActRevolver(12);
      break;
    case 30:
      ActRevolver(30);
      break;
    case 31:
      // Only vy is changed: while moving up faster than f0 it gains 3 * f1 a frame, otherwise f1 a
      // frame until it reaches f2.
      if (-vy > f0) {
        vy += 3.0f * f1;
      } else if (vy < f2) {
        vy += f1;
      }
      break;
    case 34:
    case 35: {
      float cx, cy;
      // The velocity is chosen so that position plus velocity lies f1 from the leader at angle f0;
      // f0 advances by f2 a frame, circling the leader.
      if (!TakeLeader(i2, &cx, &cy)) break;
      vx = f32::Mul(SinD(f0), f1) + cx - x;
      vy = f32::Mul(CosD(f0), f1) + cy - y;
      f0 += f2;
      break;
    }
    case 36:
      if (t == 1) {
        // Starts at 2 * f1 / i0, so it brakes to rest after about f1 units. At age i0 it leaves a
        // pattern 37 bullet of graphic i1 heading f0 + f2, and IsAlive ends it.
        SetDir(f0, 2.0f * f1 / static_cast<float>(i0));
      } else if (t < i0) {
        ScaleVelocity(Brake(i0, t));
      }
      if (t == i0) {
        SpawnSuccessor(x, y, i1, 37, f0 + f2);
      }
      break;
    case 37:
      if (t == 1) {
        static constexpr float kSpeeds[5] = {0.8f, 0.9f, 1.0f, 1.2f, 1.5f};
        // DifficultyIndex must stay within 0..4 to index the five speeds.
        f1 = kSpeeds[DifficultyIndex()];
        SetDir(f0, f1);
      }
      break;
    case 38:
      if (t == 1) {
        // Half of the normalized angle to the player, taken once; the bullet creeps at 0.01 until
        // age i0, then flies at speed f0.
        f1 = NormalizeAngle(AngleToPlayer(x, y)) * 0.5f;
        SetDir(f1, 0.01f);
      }
      if (t == i0) SetDir(f1, f0);
      break;
    case 39: {
      float cx, cy;
      if (!TakeLeader(i0, &cx, &cy)) break;
      // Holds the offset (f0, f1) from the leader, the same arithmetic as patterns 34 and 35
      // without the circling.
      vx = cx + f0 - x;
      vy = cy + f1 - y;
      break;
    }
    default:
      break;
  }
}

bool EShot::IsAlive() {
  if (pattern == 40) return false;
  // Graphic 900 is tested before any pattern, so such a bullet never ends here whatever its
  // pattern.
  if (graphic == 900) return true;
  const int t = age;
  switch (pattern) {
    case 4:
      return t < i0;
    case 6:
    case 7:
      return t < i0 || DefaultAlive();
    case 8:
      return t <= 120 && DefaultAlive();
    case 18:
    case 19: {
      if (t <= i1) return true;
      // After i1 frames the bullet becomes one of the same graphic and f values at rest, with
      // pattern i0; its integer parameters are back at their defaults.
      EShotParam p = EShotParam::Make(x, y, 0.0f, 0.0f, graphic, i0);
      p.f0 = f0;
      p.f1 = f1;
      p.f2 = f2;
      CreateEShot(p);
      return false;
    }
    case 22:
      // Reflects once off the left, right or top edge: x = 365 becomes 355 with vx flipped. The
      // copy has graphic i0 and pattern 0, so it does not bounce again.
      if (x < 0.0f) {
        CreateEShot(EShotParam::Make(-x, y, -vx, vy, i0, 0));
      } else if (x > 360.0f) {
        CreateEShot(EShotParam::Make(720.0f - x, y, -vx, vy, i0, 0));
      } else if (y < 0.0f) {
        CreateEShot(EShotParam::Make(x, -y, vx, -vy, i0, 0));
      } else {
        return DefaultAlive();
      }
      return false;
    case 23:
      // On leaving by the left, right or top edge, becomes a bullet of graphic i0 aimed at the
      // player at speed f0.
      if (x < 0.0f || x > 360.0f || y < 0.0f) {
        PlayEffect(se::kEShot_Move, false);
        SpawnSuccessor(x, y, i0, 20, f0);
        return false;
      }
      return DefaultAlive();
    case 27: {
      if (t <= i0) return DefaultAlive();
      PlayEffect(se::kCrash1, true);
      Particle::InitAt(41, x, y, 0, nullptr);
      new (CurrentStage->enemyPool) Tess_Burst(x, y);
      return false;
    }
    case 28: {
      int side = 0;
      // Sides are tested left, right, top, bottom, so at a corner the earlier side wins.
      if (x < -5.0f) side = 1;
      else if (x > 365.0f) side = 2;
      else if (y < -5.0f) side = 3;
      else if (y > 455.0f) side = 4;
      if (side == 0) return DefaultAlive();
      new (CurrentStage->enemyPool) Qil_Atk1(x, y, side);
      return false;
    }
    case 29:
    case 30: {
      // Survives while inside the field with margin -32, or during its first 120 (pattern 29) or
      // 50 (pattern 30) frames.
      if (::IsInField(x, y, -32.0f) || t <= (pattern == 29 ? 120 : 50)) return true;
      // The revolver it leaves flies back along its line.
      const float back = f0 + kPi;
      if (pattern == 29) {
        new (CurrentStage->enemyPool) Vess1A1Rev1(x, y, back);
      } else {
        new (CurrentStage->enemyPool) Vess1A1Rev2(x, y, back);
      }
      return false;
    }
    case 32:
      if (t <= i1) return DefaultAlive();
      // i0 is a sound handle here, not a bullet handle.
      PlaySoundEffect(i0, true, false);
      return false;
    case 33:
      // No age limit: only these wide bounds end the bullet.
      return x >= -800.0f && x <= 1160.0f && y >= -800.0f && y <= 1250.0f;
    case 34:
    case 38:
      return x >= -400.0f && x <= 760.0f && y >= -400.0f && y <= 850.0f;
    case 36:
      return t <= i0;
    case 37:
      // Ends only when more than 50 beyond an edge and still moving away from it; a bullet heading
      // back in stays.
      return !((x < -50.0f && vx < 0.0f) || (y < -50.0f && vy < 0.0f) ||
               (x > 410.0f && vx > 0.0f) || (y > 500.0f && vy > 0.0f));
    case 39:
      // Ends after i1 frames even while inside the field.
      return t <= i1 && DefaultAlive();
    default:
      return DefaultAlive();
  }
}
