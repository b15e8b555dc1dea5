// Sizes and places shared by drawing and play: the screen every scene draws
// into, the playfield and the render target it is drawn in.
#pragma once

// The off-screen image of the scene loop; the window shows it, stretched when
// the window has another size.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Play coordinates: (0, 0) is the playfield's top-left corner.
inline constexpr int kFieldWidth = 360;
inline constexpr int kFieldHeight = 450;

// The playfield's own render target has a margin on every side, so objects
// at the edge are drawn whole: play point (x, y) is its pixel
// (trunc(x) + kFieldMargin, trunc(y) + kFieldMargin).
inline constexpr int kFieldMargin = 5;
inline constexpr int kFieldImageWidth = kFieldWidth + 2 * kFieldMargin;    // 370
inline constexpr int kFieldImageHeight = kFieldHeight + 2 * kFieldMargin;  // 460

// Where that image lands on the screen, and so where play (0, 0) lands; the
// screen shows the field through the clip (kFieldScreenX, kFieldScreenY) to
// (kFieldScreenX + kFieldWidth, kFieldScreenY + kFieldHeight).
inline constexpr int kFieldImageScreenX = 15;
inline constexpr int kFieldImageScreenY = 10;
inline constexpr int kFieldScreenX = kFieldImageScreenX + kFieldMargin;  // 20
inline constexpr int kFieldScreenY = kFieldImageScreenY + kFieldMargin;  // 15

// Where Character::IsInField drops an object. One that moves away from the
// field past its left, right or bottom edge goes once it is this far out, by
// then out of sight; the top has no such bound, since much enters from above.
inline constexpr float kFieldLeaveMargin = 50.0f;
// Anything is dropped this far out on any side, whichever way it moves: room
// for objects that swing out and come back.
inline constexpr float kFieldDropMargin = 200.0f;
