// What Zarovek's two forms share: a body whose picture follows animState and
// two hands, held by handle, that take hits for the body's life bar. The
// second form handles its hands and draws exactly as the first.
#pragma once

#include <cstdint>

#include "enemies/bosses/boss.h"
#include "frame/task.h"
#include "stage/pools.h"

class ZarovekHand;

class ZarovekBody : public Boss {
 public:
  std::int32_t animState = 0;    // body picture: 0 idle, 1 still, 2 posed, 3 the 30-frame gesture, 4 casting
  float alpha = 0.0f;            // opacity of the aura, the body and the hands
  std::int32_t animCounter = 0;  // frames in the current picture state
  std::uint8_t leftFirst = 1;    // the left hand is drawn first
  // The hands by handle: a hand that is gone reads as none.
  TaskHandle leftHand = kNoTask;
  TaskHandle rightHand = kNoTask;
  std::int32_t lifeSnapshot = 0;  // the shared life bar's snapshot

  // Starts the 30-frame gesture.
  void Gesture();

  // The body of a hand's owner; nullptr for any other boss.
  static ZarovekBody* Of(Boss* boss);

 protected:
  explicit ZarovekBody(std::int32_t bossKind) : Boss(bossKind) {}

  // Made while the body still stands at the origin; their first frame places them.
  template <class Hand, class Body>
  void MakeHands(Body* self) {
    leftHand = HandleOf(new (HitBoxPool()) Hand(self, true));
    rightHand = HandleOf(new (HitBoxPool()) Hand(self, false));
  }
  ZarovekHand* AnyHand(bool left) const;

  // Each existing hand takes the owner phase with its timer restarted.
  void HandsTo(std::int32_t ownerPhase);
  // Each existing hand takes hits without damage (true) or with it.
  void ShieldHands(bool shielded);

  // The body picture as an offset from the first body image, or -1 for none;
  // `pose` is the picture of state 2.
  int BodyPicture(int pose) const;
  // The gesture ends by itself, in the frames that are drawn.
  void EndGestureWhenShown();
  void DrawHands();
};

class ZarovekHand : public HitBox {
 public:
  float alphaFactor = 1.0f;  // multiplies the body's alpha
  std::uint8_t side;         // 1 left hand, 0 right hand

  // Clears the body's handle of this hand.
  void Detach() override;

 protected:
  // Part kind 1 on the left, 2 on the right; it stands `reach` to the side of
  // the body and `drop` below it until its first frame places it.
  ZarovekHand(ZarovekBody* owner, bool left, float reach, float drop);

  // The end of IsAlive: `leaving` ends the hand, as does a life run out.
  bool StaysAfterFrame(bool leaving);
  // Flashes in the frame it was hit; the left hand is the mirrored picture.
  void DrawPicture(float bodyAlpha, int halfWidth, int above, int below) const;
};
