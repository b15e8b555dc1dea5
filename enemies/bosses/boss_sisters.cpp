/*
 * Runs the two sisters' shared script. Act advances phaseTimer, applies a motion switch by phase,
 * steps the companion, and then runs a second switch that decides when to leave each phase, so a
 * phase's motion is always set before its exit check. The phases go from the unnamed talk and the
 * named reveal through the music change, non-spell, lead-in, declaration and card to the closing
 * talk and the exit. Each subclass supplies the attacks, lead-in and declaration, and its
 * SisterLook sets names, pictures, and the facing and clearing-wave choices. Draw picks the body
 * frame and mirroring from the same phase.
 */
#include "enemies/bosses/boss_sisters.h"

#include <algorithm>
#include <cmath>

#include "frame/angles.h"
#include "frame/image_ids.h"
#include "frame/draw_helpers.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/information.h"
#include "stage/scene_stage.h"
#include "texts.h"

namespace {

constexpr BossAttack kNonSpell = {kNoCard, 40, {11500, 12700, 13900, 15100, 16300}};  // 11500 + 1200·d

}  // namespace

Boss_SisterBase::Boss_SisterBase(std::int32_t bossKind, const SisterLook& look)
    : Boss(bossKind), companion(150.0f, 50.0f), look_(&look) {
  x = 180.0f;
  y = 80.0f;
  lastPhase = 10;
  stars = 2;
}

void Boss_SisterBase::LookAtShip() { facing = ShipX() > x ? 1 : 0; }

void Boss_SisterBase::Act() {
  ++phaseTimer;
  const int t = phaseTimer;
  switch (phase) {
    case 0:
    case 1:
    case 2: vx = vy = 0.0f; companion.Behind(*this); break;
    case 3:
      vy = MulSin(0.3f, 0.03f * static_cast<float>(age));
      // The stage music fades by one step per frame and reaches 0 at t = 255.
      FadeBgm(bgm::kStage2_1, std::max(0, 255 - t));
      break;
    case 4: break;  // drifts on as phase 3 left her
    case 5: WalkNonSpell(); AttackNonSpell(); break;
    case 6: companion.Follow(*this); break;
    case 7: companion.Aside(*this); break;
    case 8: RunCard(); break;
    case 9: vx = vy = 0.0f; companion.Wobble(*this); break;
    case 10: vx = 2.0f; vy = -5.0f; companion.Wobble(*this); break;
    default: break;
  }
  companion.Step();
  switch (phase) {
    // Reveal's EndAttack leaves the phase, so each reveal runs only once.
    case 0: Reveal(txt::UnknownSpeaker); break;
    case 1: if (!TalkActive()) NextPhase(); break;
    // This waits out DrawReveal's 120-frame fade-in before she is named.
    case 2: if (t > 120) Reveal(look_->name); break;
    case 3: if (!TalkActive()) ChangeMusic(); break;
    case 4: if (t > 60) StartNonSpell(); break;
    case 5: if (AttackOver()) EndNonSpellAttack(); break;
    case 6: if (t > 75) LeadInToCard(); break;
    case 7:
      // GlideToCard's 90-frame glide ends here, so the velocity is zeroed before the card starts.
      if (t > 90) {
        vx = vy = 0.0f;
        DeclareCard();
      }
      break;
    case 8: if (AttackOver()) EndCard(); break;
    case 9:
      // The closing talk runs fast and is not waited for.
      if (t == 20) CurrentStage->talk.Start(true);
      if (t >= 60) NextPhase();
      break;
    case 10:
      // She leaves up and to the right at (2, −5) per frame, and both she and the companion must
      // be above y = −60 before she unregisters.
      if (y < -60.0f && companion.y < -60.0f) {
        Unregister();
        NextPhase();
      }
      break;
    default: break;
  }
}

// Both talks move on through EndAttack: each costs a star and sends a wave.
void Boss_SisterBase::Reveal(const char* name) {
  CurrentStage->talk.SetNameB(name);
  StartTalk();
  EndAttack();
}

void Boss_SisterBase::ChangeMusic() {
  StopBgm(bgm::kStage2_1);
  new (CurrentStage->informationPool) Information(110, 3);
  StartBossMusic(bgm::kStage2_2);
  NextPhase();
}

void Boss_SisterBase::StartNonSpell() {
  StartWalkRound({150.0f, 80.0f}, {180.0f, 70.0f}, {210.0f, 80.0f});
  StartAttack(kNonSpell);
}

// Holds 40 frames facing the ship, then glides 30 to the next way-point.
void Boss_SisterBase::WalkNonSpell() {
  companion.Wobble(*this);
  // A hold begins this frame when she is not moving and the toggle is 0. With facesBeforeHold she
  // faces the ship before WalkRound runs; without it, she faces after.
  const bool holdStarts = !moving && !waypointToggle;
  if (holdStarts && look_->facesBeforeHold) LookAtShip();
  WalkRound(30, 40);
  if (holdStarts && !look_->facesBeforeHold) LookAtShip();  // from the way-point the move put her on
}

void Boss_SisterBase::EndNonSpellAttack() {
  // secondWave adds a type-5 clearing wave after type 4. On this path Crash1 plays when hp is 0 or
  // less.
  if (!look_->secondWave) {
    EndNonSpell();
  } else {
    vx = vy = 0.0f;
    if (hp <= 0) PlaySe(se::kCrash1);
    ClearingWave(4, 10);
    ClearingWave(5, 10);
    DropItems(0);
    EndAttack();
  }
  if (look_->facesAfterEnds) LookAtShip();
}

void Boss_SisterBase::EndCard() {
  vx = vy = 0.0f;
  SettleCard(look_->card);
  ClearingWave(4, 10);
  DropItems(2);
  if (look_->facesAfterEnds) LookAtShip();
}

void Boss_SisterBase::Draw() {
  DrawStatus();
  if (phase <= 1) return;  // not yet shown
  if (phase == 2) {
    DrawReveal();
    return;
  }
  const int a = age;
  // f steps through 0, 1 and 2 every 7 frames. Body frames 3–5 serve holds and the card, 6–8 serve
  // glides, and 9–11 serve the phases that reach default.
  const int f = (a / 7) % 3;
  const bool holding = moveMode == kMoveHold;
  enum class Mirror { kNever, kByFacing, kByVelocity };
  int frame = 0;
  Mirror mirror = Mirror::kNever;
  switch (phase) {
    case 3: frame = (phaseTimer / 8) % 3; break;
    case 4: frame = (a / 5) % 3; break;
    case 5:
      if (holding) {
        frame = NonSpellHoldFrame(f);
        mirror = Mirror::kByFacing;
      } else {
        frame = 6 + f;
        mirror = Mirror::kByVelocity;
      }
      break;
    case 8:
      DrawCircles();
      if (!look_->walksCard) {
        frame = 3 + f;
      } else if (holding) {
        frame = 3 + f;
        mirror = Mirror::kByFacing;
      } else {
        frame = 6 + f;
        mirror = Mirror::kByVelocity;
      }
      break;
    default:
      frame = 9 + f;
      mirror = Mirror::kByFacing;
      break;
  }
  const int image = g_imageTable[look_->bodyFirst + frame];
  const int px = TruncToInt(x) - 42;
  const int py = TruncToInt(y) - 42;
  // For example, gliding left in phase 5 at age 15 gives f = 2 and frame 8, drawn mirrored because
  // vx < 0.
  const bool mirrored = (mirror == Mirror::kByFacing && facing == 1) || (mirror == Mirror::kByVelocity && vx < 0.0f);
  if (mirrored) {
    DrawImageMirrored(px, py, image, 1);
  } else {
    DrawImage(px, py, image, 1);
  }
  companion.DrawPicture(look_->companionPicture, x);
}

// She fades in over 120 frames while the sway of her rows dies down.
void Boss_SisterBase::DrawReveal() const {
  // kt reaches π/2 at t = 120 (0.0130899583 × 120 ≈ 1.5708). Alpha then climbs to 255 with the
  // sine, while the sway amplitude and row frequency, scaled by the cosine, fall to 0.
  const float kt = f32::Mul(0.013089958333333334, static_cast<float>(phaseTimer));
  const double sine = std::sin(static_cast<double>(kt));
  const double cosine = std::cos(static_cast<double>(kt));
  const int alpha = TruncToInt(f32::Mul(255.0f, sine));
  const float amplitude = f32::Mul(40.0f, cosine);
  const float rowFrequency = f32::Mul(0.5f, cosine);
  SetBlendMode(1, alpha);
  DrawWaveLines(g_imageTable[look_->bodyFirst], 96, 96, age, TruncToInt(x) - 42, TruncToInt(y) - 42, amplitude, 0.05f,
                rowFrequency);
  SetBlendMode(0, 255);
  SetBlendMode(1, alpha);
  DrawWaveLines(g_imageTable[look_->companionPicture], 24, 24, age, TruncToInt(companion.x - 11.0f),
                TruncToInt(companion.y - 11.0f), amplitude, 0.05f, rowFrequency);
  SetBlendMode(0, 255);
}

void Boss_SisterBase::DrawCircles() const {
  const float t = static_cast<float>(phaseTimer);
  const int cx = TruncToInt(hudX) + 5;
  const int cy = TruncToInt(hudY) + 5;
  SetBlendMode(2, 191);
  // The first circle grows by 0.0025 per frame to its 0.4 cap at t = 160 and turns by circleTurn,
  // so the two sisters spin it in opposite senses.
  DrawImageRotated(cx, cy, std::min(0.0025f * t, 0.4f), look_->circleTurn * (0.015f * t),
                   g_imageTable[img::kAuraFirst + 2], 1, 0);
  // The second circle stays at alpha 0 until t = 100 and holds its 127 cap from t = 164, turning
  // against the first.
  SetBlendMode(2, std::clamp(2 * phaseTimer - 200, 0, 127));
  DrawImageRotated(cx, cy, 0.8f, -look_->circleTurn * (0.015f * static_cast<float>(age)),
                   g_imageTable[look_->secondCircle], 1, 0);
  SetBlendMode(0, 255);
}

void Boss_SisterBase::DrawCutIn() {
  // The cut-in shows only in phase 7, the declaration.
  if (phase == 7) DrawDollCutIn(*this, look_->card.card, phaseTimer, look_->portrait);
}

void Boss_SisterBase::DrawSpellBackground() {
  if (phase == 7) DrawSpellBackgroundImage(phaseTimer);
  if (phase == 8) DrawSpellBackgroundImage(-1);
}
