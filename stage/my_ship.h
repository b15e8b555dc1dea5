// The player's ship: turns the play scene's input into movement, fires the
// character's shots, starts bombs and ex-shots, and runs its state timers.
#pragma once

#include <cstdint>

#include "frame/task.h"
#include "stage/pools.h"

// Ship states; the values are bits so that groups of states test with one mask.
enum class ShipState : std::int32_t {
  Normal = 2,
  Bombing = 8,
  Respawning = 0x10,  // 120 frames, blinking, cannot be hit
  Dying = 0x20,       // 90 frames
  Out = 0x40,         // no life left
  AfterBomb = 0x80,   // 60 frames
};

// What the ex-shot trigger does in a frame in which the gauge is full.
enum class ExShotTrigger {
  None,
  FireAndGoOn,  // the ex-shot fires and the frame's normal firing follows
  FireAndStop,  // the ex-shot takes the frame's firing
};

// The ex-shot trigger of every method. Method 0 re-presses the button that
// fired last, method 1 uses the ex button, method 2 the ex button while the
// re-press window is closed and the re-press while it is open. `window` is the
// re-press window after this frame's countdown; held and pressed are the play
// scene's button bits (log_bit in stage/input_log.h).
ExShotTrigger DecideExShot(int method, bool shotWithSlow, int window, bool lastFireWithShot,
                           std::uint8_t held, std::uint8_t pressed);

struct ShipVelocity {
  float vx, vy;
};
// One frame's move from the stick (axes 0..254, centre 127): a dead zone to
// 30, linear up to 100, the length limited to `speed`, halved while slow,
// scaled by `speedFactor`, then kept inside 7..353 x 7..443.
ShipVelocity StickVelocity(float x, float y, int analogX, int analogY, bool slow, float speed,
                           float speedFactor);

class MyShip : public Character {
 public:
  ShipState state = ShipState::Normal;
  std::int32_t stateTimer = 0;     // frames in the current state
  std::int32_t cooldown = 0;       // frames until the next volley may fire
  std::int32_t holdFrames = 0;     // 0..8; volleys fire while it is above 0
  std::uint8_t captureOk = 0;      // the running spell card may still be captured
  std::int32_t rePressWindow = 0;  // frames in which a re-press fires the ex-shot
  std::uint8_t lastFireWithShot = 1;
  float speedFactor = 1.0f;        // lowered by slow fields, set by bombs; 1 after each move
  TaskRef target;                  // nearest boss or enemy of this frame, for homing shots
  float targetDistance = 999.0f;
  // Frames the ship counts itself in Bombing when the bomb pool had no node
  // for its bomb (no bomb would end the state); 0 otherwise.
  std::int32_t ownBombLength = 0;

  MyShip(float x0, float y0);

  void Act() override;
  bool IsAlive() override;
  void Draw() override;
  void DrawHitPoint();

  void Fire();
  void StartBomb();
  void ExShot();
  void Miss();
  void ConsiderTarget(Character* candidate);

  // The target while it is still alive, else null.
  Character* Target() const;
};

static_assert(FitsNode<MyShip, kMyShipNodeSize>);
