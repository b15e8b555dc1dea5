/*
 * Implements the body and hands shared by both Zarovek forms. The body never keeps hand pointers.
 * Each use resolves leftHand or rightHand through the hit box pool, so a hand that has gone reads
 * as nullptr. When a hand leaves or runs out of life, it clears its own handle on the body in
 * Detach. BodyPicture turns animState and animCounter into a picture offset, Gesture starts state
 * 3, and EndGestureWhenShown returns it to state 1. Hands are drawn in the order leftFirst sets,
 * each mirrored by side and faded by the body's alpha.
 */
#include "enemies/bosses/zarovek_body.h"

#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"

// ---- ZarovekBody ----

void ZarovekBody::Gesture() {
  animState = 3;
  animCounter = 0;
}

ZarovekBody* ZarovekBody::Of(Boss* boss) {
  // Only the boss kind is checked, so the cast relies on every boss of these two kinds being built
  // as a ZarovekBody.
  const bool zarovek = boss != nullptr && (boss->kind == kBossZarovek1 || boss->kind == kBossZarovek2);
  return zarovek ? static_cast<ZarovekBody*>(boss) : nullptr;
}

ZarovekHand* ZarovekBody::AnyHand(bool left) const {
  return ResolveTask<ZarovekHand>(HitBoxPool(), left ? leftHand : rightHand);
}

void ZarovekBody::HandsTo(std::int32_t ownerPhase) {
  // Both hands are visited, and any that has already gone is skipped.
  for (ZarovekHand* hand : {AnyHand(true), AnyHand(false)}) {
    if (hand == nullptr) continue;
    hand->ownerPhase = ownerPhase;
    hand->partTimer = 0;
  }
}

void ZarovekBody::ShieldHands(bool shielded) {
  for (ZarovekHand* hand : {AnyHand(true), AnyHand(false)}) {
    if (hand != nullptr) hand->noDamage = shielded ? 1 : 0;
  }
}

int ZarovekBody::BodyPicture(int pose) const {
  switch (animState) {
    case 0: {
      // The idle animation steps every 5 frames through 0, 1, 2, 1. For example, phaseTimer 17
      // gives (17 / 5) % 4 = 3, which maps to picture 1.
      const int f = (phaseTimer / 5) % 4;
      return f == 3 ? 1 : f;
    }
    case 1: return 0;
    case 2: return pose;
    // During the gesture, counter 0..5 shows 1, 6..23 shows 2, and 24 onwards shows 1 again.
    case 3: return animCounter < 6 || animCounter >= 24 ? 1 : 2;
    case 4: return 2;
    default: return -1;
  }
}

void ZarovekBody::EndGestureWhenShown() {
  // The gesture only ends once animCounter reaches 30, and it ends in state 1, not idle.
  if (animState == 3 && animCounter >= 30) {
    animState = 1;
    animCounter = 0;
  }
}

void ZarovekBody::DrawHands() {
  // If leftFirst is nonzero, the left hand is drawn first and the right hand over it.
  ZarovekHand* first = AnyHand(leftFirst != 0);
  ZarovekHand* second = AnyHand(leftFirst == 0);
  if (first != nullptr) first->Draw();
  if (second != nullptr) second->Draw();
}

// ---- ZarovekHand ----

ZarovekHand::ZarovekHand(ZarovekBody* owner, bool left, float reach, float drop)
    : HitBox(owner->x + (left ? -reach : reach), owner->y + drop, owner), side(left ? 1 : 0) {
  kind = left ? 1 : 2;
  intangible = 1;
}

void ZarovekHand::Detach() {
  ZarovekBody* body = ZarovekBody::Of(Owner());
  if (body == nullptr) return;
  // Side 1 is the left hand, so it owns leftHand.
  TaskHandle& mine = side ? body->leftHand : body->rightHand;
  // The handle is cleared only while it still names this hand, so a newer hand stored in that slot
  // stays.
  if (mine == HandleOf(this)) mine = kNoTask;
}

bool ZarovekHand::StaysAfterFrame(bool leaving) {
  if (leaving) {
    Detach();
    return false;
  }
  // The hit flash shown by DrawPicture is reset here on each frame that reaches this check.
  damageThisFrame = 0;
  // Only a destroyable hand can be removed by running out of life.
  if (destroyable && hp < 1) {
    Detach();
    return false;
  }
  return true;
}

void ZarovekHand::DrawPicture(float bodyAlpha, int halfWidth, int above, int below) const {
  // For example, alphaFactor 1 and body alpha 0.5 give TruncToInt(127.5) = 127.
  const int a = TruncToInt(alphaFactor * bodyAlpha * 255.0f);
  SetBlendMode(damageThisFrame != 0 ? 2 : 1, a);
  const int cx = TruncToInt(x) + 5;
  // For the left hand s is -1, which swaps the left and right edges of the stretch and mirrors the
  // picture.
  const int s = side ? -1 : 1;
  const int top = TruncToInt(y);
  DrawImageStretched(cx - halfWidth * s, top - above, cx + halfWidth * s, top + below,
                     g_imageTable[img::kFinalBossHand], 1);
}
