// Stage track segments. The camera sits at z = 0 looking along +z; each
// segment is laid with its origin at z and the play scene drops it once
// z + length < 200, so every segment's geometry runs from z - kBack to
// z + length - kBack: consecutive segments join without overlap, and a dropped
// segment lies wholly behind the camera. The two chapel rooms are single
// segments that stay for good, built deep enough for how far their camera
// scripts carry them.
#include "models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace db {
namespace {

constexpr double kBack = 250;

struct V {
  double x, y, z;
};

class Mesh {
 public:
  // A quad given clockwise as seen from its front, split into tiles of about
  // `tile` units so each tile maps the whole texture.
  void Quad(V a, V b, V c, V d, int material, double tileU, double tileV) {
    const int nu = std::max(1, static_cast<int>(Len(a, b) / tileU + 0.5));
    const int nv = std::max(1, static_cast<int>(Len(a, d) / tileV + 0.5));
    for (int j = 0; j < nv; ++j) {
      for (int i = 0; i < nu; ++i) {
        const V p00 = Lerp2(a, b, c, d, double(i) / nu, double(j) / nv);
        const V p10 = Lerp2(a, b, c, d, double(i + 1) / nu, double(j) / nv);
        const V p11 = Lerp2(a, b, c, d, double(i + 1) / nu, double(j + 1) / nv);
        const V p01 = Lerp2(a, b, c, d, double(i) / nu, double(j + 1) / nv);
        const int base = static_cast<int>(verts_.size());
        verts_.push_back(p00);
        verts_.push_back(p10);
        verts_.push_back(p11);
        verts_.push_back(p01);
        char line[200];
        std::snprintf(line, sizeof line,
                      "\t\t4 V(%d %d %d %d) M(%d) UV(0 0 1 0 1 1 0 1)\n", base, base + 1,
                      base + 2, base + 3, material);
        faces_ += line;
        ++faceCount_;
      }
    }
  }
  // An upright box (pillar, shelf, stone) with its four sides and top.
  void Box(double x0, double x1, double y0, double y1, double z0, double z1, int material,
           double tile) {
    Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, material, tile, tile);
    Quad({x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}, material, tile, tile);
    Quad({x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, material, tile, tile);
    Quad({x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, material, tile, tile);
    Quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, material, tile, tile);
  }
  std::string Object(const std::string& name) const {
    std::string out = "Object \"" + name + "\" {\n\tvisible 15\n\tshading 1\n";
    out += "\tvertex " + std::to_string(verts_.size()) + " {\n";
    char line[120];
    for (const V& v : verts_) {
      std::snprintf(line, sizeof line, "\t\t%.3f %.3f %.3f\n", v.x, v.y, v.z);
      out += line;
    }
    out += "\t}\n\tface " + std::to_string(faceCount_) + " {\n" + faces_ + "\t}\n}\n";
    return out;
  }

 private:
  static double Len(V a, V b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  static V Lerp(V a, V b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static V Lerp2(V a, V b, V c, V d, double u, double v) {
    return Lerp(Lerp(a, b, u), Lerp(d, c, u), v);
  }
  std::vector<V> verts_;
  std::string faces_;
  int faceCount_ = 0;
};

std::string Document(const std::vector<std::string>& textures, const Mesh& mesh) {
  std::string out = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
  out += "Material " + std::to_string(textures.size()) + " {\n";
  for (const auto& t : textures)
    out += "\t\"" + t + "\" col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.600) "
           "spc(0.000) power(5.00) tex(\"" + t + ".png\") dbls(1)\n";
  out += "}\n";
  out += mesh.Object("segment");
  out += "Eof\n";
  return out;
}

// A floor from z0 to z1 across [-half, half] at height y.
void Floor(Mesh& m, double half, double y, double z0, double z1, int material, double tile) {
  m.Quad({-half, y, z1}, {half, y, z1}, {half, y, z0}, {-half, y, z0}, material, tile, tile);
}
// Both side walls at x = ±x from floor y0 to y1.
void Walls(Mesh& m, double x, double y0, double y1, double z0, double z1, int material,
           double tile) {
  m.Quad({-x, y1, z0}, {-x, y1, z1}, {-x, y0, z1}, {-x, y0, z0}, material, tile, tile);
  m.Quad({x, y1, z1}, {x, y1, z0}, {x, y0, z0}, {x, y0, z1}, material, tile, tile);
}

ModelFile Field() {
  Mesh m;
  const double segment = 600, z0 = -kBack, z1 = segment - kBack;
  Floor(m, 1500, -80, z0, z1, 0, 150);
  // Standing stones along both sides of the track, inside the camera's view.
  for (int side = -1; side <= 1; side += 2) {
    m.Box(side * 130 - 12, side * 130 + 12, -80, -20, z0 + 120, z0 + 140, 1, 60);
    m.Box(side * 210 - 16, side * 210 + 16, -80, 0, z0 + 420, z0 + 446, 1, 60);
  }
  // A pale path down the middle.
  m.Quad({-30, -79.5, z1}, {30, -79.5, z1}, {30, -79.5, z0}, {-30, -79.5, z0}, 1, 60, 150);
  return {"field", Document({"grass", "stone"}, m), {"grass", "stone"}};
}

ModelFile Flower() {
  Mesh m;
  const double segment = 600, z0 = -kBack, z1 = segment - kBack;
  Floor(m, 900, -80, z0, z1, 0, 100);
  return {"flower", Document({"flowers"}, m), {"flowers"}};
}

ModelFile Corridor() {
  Mesh m;
  const double segment = 400, z0 = -kBack, z1 = segment - kBack;
  Floor(m, 140, -60, z0, z1, 0, 100);
  Walls(m, 140, -60, 140, z0, z1, 1, 100);
  for (int side = -1; side <= 1; side += 2)
    m.Box(side * 140 - 12, side * 140 + 12, -60, 140, z0 + 180, z0 + 210, 2, 60);
  return {"corridor", Document({"stone", "books", "wood"}, m), {"stone", "books", "wood"}};
}

ModelFile Inside() {
  Mesh m;
  const double segment = 400, z0 = -kBack, z1 = segment - kBack;
  Floor(m, 180, -80, z0, z1, 0, 100);
  Walls(m, 180, -80, 160, z0, z1, 1, 80);
  m.Quad({-180, 160, z0}, {180, 160, z0}, {180, 160, z1}, {-180, 160, z1}, 2, 100, 100);
  for (int side = -1; side <= 1; side += 2)
    m.Box(side * 175 - 10, side * 175 + 10, -80, 160, z0 + 50, z0 + 80, 2, 60);
  return {"inside", Document({"wood", "books", "stone"}, m), {"wood", "books", "stone"}};
}

// A chapel nave from z0 to z1: marble floor, stone walls with windows,
// rows of pillars and a far wall.
Mesh Nave(double z0, double z1) {
  Mesh m;
  const double x = 320, floorY = -220, roofY = 460;
  Floor(m, x, floorY, z0, z1, 0, 80);
  Walls(m, x, floorY, roofY, z0, z1, 1, 120);
  m.Quad({-x, roofY, z0}, {x, roofY, z0}, {x, roofY, z1}, {-x, roofY, z1}, 1, 160, 160);
  m.Quad({-x, roofY, z1}, {x, roofY, z1}, {x, floorY, z1}, {-x, floorY, z1}, 1, 160, 160);
  m.Quad({x, roofY, z0}, {-x, roofY, z0}, {-x, floorY, z0}, {x, floorY, z0}, 1, 160, 160);
  for (double z = z0 + 150; z < z1 - 100; z += 300) {
    for (int side = -1; side <= 1; side += 2) {
      m.Box(side * 220 - 20, side * 220 + 20, floorY, roofY, z - 20, z + 20, 1, 80);
      // A window panel standing just inside the wall.
      m.Quad({side * (x - 1), 300, z + 60}, {side * (x - 1), 300, z + 180},
             {side * (x - 1), 60, z + 180}, {side * (x - 1), 60, z + 60}, 2, 120, 240);
    }
  }
  return m;
}

ModelFile Chapel() {
  // Travels about 760 units toward the camera in its script; far is 1500.
  return {"chapel", Document({"marble", "stone", "window"}, Nave(-400, 2800)),
          {"marble", "stone", "window"}};
}

ModelFile Chapel2() {
  // Backs about 600 units away, then creeps closer through a white-out.
  return {"chapel2", Document({"marble", "stone", "window"}, Nave(-2400, 2600)),
          {"marble", "stone", "window"}};
}

}  // namespace

std::vector<ModelFile> BuildModels() {
  return {Field(), Flower(), Corridor(), Inside(), Chapel(), Chapel2()};
}

}  // namespace db
