// The kit's 3D camera as pure functions: the GL side keeps one CameraState,
// fills it from the Set* calls of kit.h and asks here for its matrices, its
// fog factor and (for tests) where a world point lands on the target.
//
// Conventions, fixed here once:
//  - World: left-handed, x right, y up, +z away from the viewer. Row vectors:
//    a point p goes to clip space as (p, 1) × View × Projection.
//  - Matrices are Matrix4 with m[row][col]. Uploading m as-is to GLSL with
//    transpose = GL_FALSE gives the column-vector matrix, so a shader writes
//    `gl_Position = proj * view * vec4(p, 1.0)`.
//  - View space: the eye at the origin looking along +z, x right, y up.
//  - Projection: vertical field of view; aspect = target width / height.
//    Clip space is OpenGL's default: NDC x -1 (left edge) .. +1 (right edge),
//    y +1 (top row of the target, pixel row 0) .. -1 (bottom row), z -1 at the
//    near plane .. +1 at the far plane. A GL side that stores a target with
//    pixel row 0 at the bottom of its framebuffer must flip y itself (and with
//    it the winding of front faces).
//  - Screen centre: the point the view axis passes through lands at
//    (centreX, centreY) in target coordinates, where the target covers
//    [0, width] × [0, height] with y down and pixel (i, j) is the square
//    [i, i + 1) × [j, j + 1). With no centre set it is (width / 2, height / 2).
//    The centre is an off-centre shift of the projection: it moves the
//    picture, it does not turn the camera.
//  - Camera settings persist across render-target changes; only the target
//    size comes from the selected target.
//  - Front faces are clockwise as a viewer sees them on the target (the
//    winding of DrawIndexedTriangles3D quads and of ParseMqo's output).
//  - Fog: linear in view-space depth (the z of a point after the view
//    transform, not the distance to the eye). See FogFactor.
#pragma once

#include "platform/kit.h"

namespace kit {

struct CameraState {
  // Projection centre in target coordinates; used only when hasCentre.
  bool hasCentre = false;
  float centreX = 0.0f;
  float centreY = 0.0f;
  Vec3 eye{0.0f, 0.0f, 0.0f};
  Vec3 target{0.0f, 0.0f, 1.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
  float fovY = 1.0471976f;  // vertical, radians
  float nearZ = 1.0f;
  float farZ = 1000.0f;
  int targetWidth = 640;   // size of the render target being drawn into
  int targetHeight = 480;
};

// Left-handed look-at. Degenerate input still gives a usable matrix: eye ==
// target looks along +z, and an up parallel to the view direction is replaced
// by a perpendicular one.
Matrix4 BuildViewMatrix(const CameraState& camera);

// Left-handed perspective with the off-centre shift above. Out-of-range values
// are clamped so the matrix stays finite: fovY to (0.001, π - 0.001), nearZ to
// at least 0.001, farZ to more than nearZ, target sizes to at least 1.
Matrix4 BuildProjectionMatrix(const CameraState& camera);

// Linear fog: 1 = the surface's own colour, 0 = all fog colour.
//   f = clamp((end - viewZ) / (end - start), 0, 1)
// With end == start: 1 in front of end, 0 from end on. Shaders must use the
// same formula with viewZ = z of the view-space position.
float FogFactor(float viewZ, float start, float end);

// Depth of a world point in view space (its z after BuildViewMatrix).
float ViewDepth(const CameraState& camera, Vec3 world);

// Where a world point lands on the current target, in the target coordinates
// above (x right, y down, continuous; the pixel is (floor(x), floor(y))).
// False when the point is not in front of the eye (clip w <= 0); the outputs
// are then untouched. Points outside the near/far range or the target still
// map and return true. Any output pointer may be null.
bool ProjectToTarget(const CameraState& camera, Vec3 world, float* x, float* y, float* viewZ);

}  // namespace kit
