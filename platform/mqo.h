// Our own reader of Metasequoia text models, for the subset the game's data
// uses. The data builder writes exactly this subset; anything outside it is
// either skipped (where noted) or rejected.
//
// The subset, line by line (lines end in LF or CRLF; leading spaces and tabs
// are ignored; numbers are plain decimals as "-12.5", "0", "1e-05", with no
// leading "+"):
//
//   Metasequoia Document                 first line, exactly
//   Format Text Ver 1.0                  second line; "Ver 1.1" is accepted too
//   <blank lines anywhere>
//   Material N {                         at most one Material chunk
//     "name" col(r g b a) dif(d) amb(a) emi(e) spc(s) power(p) tex("file")
//     ... exactly N such lines
//   }
//   Object "name" {                      any number of Object chunks
//     visible 15                         0 = hidden: the object is skipped
//     <other attribute lines: skipped (depth, shading, facet, color, scale,
//      rotation, translation, ...); mirror and lathe are NOT applied>
//     vertex N {
//       x y z                            exactly N lines
//     }
//     face N {
//       3 V(a b c) M(m) UV(u0 v0 u1 v1 u2 v2)
//       4 V(a b c d) M(m) UV(u0 v0 u1 v1 u2 v2 u3 v3)
//       ... exactly N lines
//     }
//   }
//   Eof                                  required; text after it is ignored
//
// Any other chunk ("Scene {", "BackImage {", "vertexattr {", ...) is skipped
// up to its matching "}", nested chunks included.
//
// Material line: the quoted name comes first, then key(args) items in any
// order. col defaults to (1 1 1 1), dif 0.8, amb 0.6, emi 0, spc 0, power 5,
// no texture; dbls(1) marks the material double-sided. Other keys (shader,
// vcol, aplane, bump, proj_*, ...) are skipped. Metasequoia's meaning: col is
// the base colour (0..1); dif, amb, emi and spc are factors 0..1 on it; power
// is the specular exponent. tex is the file name as written (CP932 bytes,
// '\' separators), relative to the folder of the model file.
//
// Face line: the vertex count comes first, then key(args) items. V holds that
// many vertex indices (0-based, into the object's own vertex list). M is a
// material index; a missing M or M(-1) means no material. UV holds two numbers
// per vertex; a missing UV gives (0, 0). Other keys (COL, CRS, UID) are
// skipped. Faces of 1 or 2 vertices (lines) are skipped; more than 4 is an
// error.
//
// Coordinates are taken as written, in the game's left-handed world (x right,
// y up, +z away from the viewer); no axis is flipped and no scale applied.
// u runs left to right, v top to bottom of the texture (v = 0 is the image's
// top row).
//
// Winding: a face's vertices, in the order written, appear clockwise to a
// viewer looking at its front side. ParseMqo keeps that order, so every output
// triangle is front-facing when it appears clockwise on the target, the same
// convention as DrawIndexedTriangles3D's vertices (see camera3d.h). A quad
// (a b c d) becomes the triangles (a b c) and (a c d).
//
// Damaged input (bad header, a count that disagrees with its lines, an index
// out of range, a number that is not finite, a chunk without its "}", a
// missing Eof) makes ParseMqo return false with a message; it never crashes.
#pragma once

#include <string>
#include <vector>

#include "platform/kit.h"

namespace kit {

struct MqoVertex {
  Vec3 pos;
  float u, v;
};

struct MqoMaterial {
  std::string name;              // as written, without the quotes
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;  // col
  float dif = 0.8f, amb = 0.6f, emi = 0.0f, spc = 0.0f, power = 5.0f;
  std::string texture;           // tex("...") as written; empty for none
  bool doubleSided = false;      // dbls(1)
};

// All triangles of one material, from every visible object, in file order.
struct MqoMesh {
  int materialIndex;             // index in the Material chunk, or -1 for none
  MqoMaterial material;          // a copy; the defaults above for -1
  std::vector<MqoVertex> vertices;  // 3 per triangle, clockwise front
};

struct MqoModel {
  // One mesh per material that has at least one triangle, in material order,
  // then the no-material mesh when any face had none.
  std::vector<MqoMesh> meshes;
  int materialCount = 0;         // materials declared in the file
};

// Parses a whole file's text. On failure returns false, leaves *out empty and
// puts a one-line reason with the line number in *error (when not null).
bool ParseMqo(const std::string& text, MqoModel* out, std::string* error);

}  // namespace kit
