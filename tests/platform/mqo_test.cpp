// The Metasequoia text reader: the subset the game's models use, and damaged
// files that must be refused without harm.
#include <gtest/gtest.h>

#include <string>

#include "platform/mqo.h"

namespace {

// Two materials (one textured, name and file in CP932 bytes), a skipped
// Scene chunk with a nested chunk, an object with a quad, a triangle, a line
// and a face without material, a hidden object, and a second visible object.
const char kSample[] =
    "Metasequoia Document\r\n"
    "Format Text Ver 1.0\r\n"
    "\r\n"
    "Scene {\r\n"
    "\tpos 0.0000 0.0000 1500.0000\r\n"
    "\tdirlights 1 {\r\n"
    "\t\tlight {\r\n"
    "\t\t\tdir 0.408 0.408 0.816\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "}\r\n"
    "Material 2 {\r\n"
    "\t\"grass\" shader(3) col(0.500 0.750 1.000 1.000) dif(0.800) amb(0.600) emi(0.250) "
    "spc(0.100) power(5.00) tex(\"tex\\\x8a\x47.png\")\r\n"
    "\t\"\x96\xd8\" col(1.000 0.000 0.000 0.500) dif(1.000) dbls(1)\r\n"
    "}\r\n"
    "Object \"ground\" {\r\n"
    "\tdepth 0\r\n"
    "\tvisible 15\r\n"
    "\tshading 1\r\n"
    "\tfacet 59.5\r\n"
    "\tcolor 0.898 0.498 0.698\r\n"
    "\tvertex 5 {\r\n"
    "\t\t-100.0000 0.0000 0.0000\r\n"
    "\t\t100.0000 0.0000 0.0000\r\n"
    "\t\t100.0000 0.0000 600.0000\r\n"
    "\t\t-100.0000 0.0000 600.0000\r\n"
    "\t\t0 50 1e+02\r\n"
    "\t}\r\n"
    "\tface 4 {\r\n"
    "\t\t4 V(3 2 1 0) M(0) UV(0.00000 0.00000 1.00000 0.00000 1.00000 1.00000 0.00000 1.00000)\r\n"
    "\t\t3 V(0 1 4) M(1) UV(0.1 0.2 0.3 0.4 0.5 0.6)\r\n"
    "\t\t2 V(0 4) M(1)\r\n"
    "\t\t3 V(4 1 0)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Object \"hidden\" {\r\n"
    "\tvisible 0\r\n"
    "\tvertex 3 {\r\n"
    "\t\t0 0 0\r\n"
    "\t\t1 0 0\r\n"
    "\t\t0 1 0\r\n"
    "\t}\r\n"
    "\tface 1 {\r\n"
    "\t\t3 V(0 1 2) M(0)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Object \"post\" {\r\n"
    "\tvertexattr {\r\n"
    "\t\tuid {\r\n"
    "\t\t\t1\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "\tvertex 3 {\r\n"
    "\t\t7 8 9\r\n"
    "\t\t-7 8 9\r\n"
    "\t\t7 -8 9\r\n"
    "\t}\r\n"
    "\tface 1 {\r\n"
    "\t\t3 V(2 1 0) M(1) UID(5)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Eof\r\n";

// Checks a corner's position and texture coordinate; the last argument is called w so it does not
// clash with the v field.
void ExpectCorner(const kit::MqoVertex& v, Vec3 pos, float u, float w) {
  EXPECT_FLOAT_EQ(v.pos.x, pos.x);
  EXPECT_FLOAT_EQ(v.pos.y, pos.y);
  EXPECT_FLOAT_EQ(v.pos.z, pos.z);
  EXPECT_FLOAT_EQ(v.u, u);
  EXPECT_FLOAT_EQ(v.v, w);
}

TEST(MqoParser, ReadsMaterialsAndSplitsQuadsKeepingTheWinding) {
  kit::MqoModel model;
  // Set to "stale" first, so the check below shows that a successful parse clears the error.
  std::string error = "stale";
  ASSERT_TRUE(kit::ParseMqo(kSample, &model, &error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(model.materialCount, 2);
  // One mesh per material that visible faces use, plus one for faces with no material. The hidden
  // object's triangle is dropped, so it adds no mesh of its own.
  ASSERT_EQ(model.meshes.size(), 3u);

  // Material 0: the quad (3 2 1 0) as (3 2 1) and (3 1 0); the hidden
  // object's triangle is not there.
  const kit::MqoMesh& grass = model.meshes[0];
  EXPECT_EQ(grass.materialIndex, 0);
  EXPECT_EQ(grass.material.name, "grass");
  EXPECT_FLOAT_EQ(grass.material.r, 0.5f);
  EXPECT_FLOAT_EQ(grass.material.g, 0.75f);
  EXPECT_FLOAT_EQ(grass.material.b, 1.0f);
  EXPECT_FLOAT_EQ(grass.material.a, 1.0f);
  EXPECT_FLOAT_EQ(grass.material.dif, 0.8f);
  EXPECT_FLOAT_EQ(grass.material.amb, 0.6f);
  EXPECT_FLOAT_EQ(grass.material.emi, 0.25f);
  EXPECT_FLOAT_EQ(grass.material.spc, 0.1f);
  EXPECT_FLOAT_EQ(grass.material.power, 5.0f);
  EXPECT_EQ(grass.material.texture, "tex\\\x8a\x47.png");
  EXPECT_FALSE(grass.material.doubleSided);
  ASSERT_EQ(grass.vertices.size(), 6u);
  // The corners keep their UV pairs through the split. V(3 2 1 0) has UVs (0,0) (1,0) (1,1) (0,1),
  // and it becomes (3 2 1) and (3 1 0), so corner 3 appears twice with (0,0).
  ExpectCorner(grass.vertices[0], {-100, 0, 600}, 0, 0);
  ExpectCorner(grass.vertices[1], {100, 0, 600}, 1, 0);
  ExpectCorner(grass.vertices[2], {100, 0, 0}, 1, 1);
  ExpectCorner(grass.vertices[3], {-100, 0, 600}, 0, 0);
  ExpectCorner(grass.vertices[4], {100, 0, 0}, 1, 1);
  ExpectCorner(grass.vertices[5], {-100, 0, 0}, 0, 1);

  // Material 1: triangles of both visible objects in file order; the line is
  // dropped; unset items keep their defaults.
  const kit::MqoMesh& red = model.meshes[1];
  EXPECT_EQ(red.materialIndex, 1);
  EXPECT_EQ(red.material.name, "\x96\xd8");
  EXPECT_FLOAT_EQ(red.material.a, 0.5f);
  // The file never sets amb for this material, so 0.6 is the value the reader gives by default.
  EXPECT_FLOAT_EQ(red.material.amb, 0.6f);
  EXPECT_EQ(red.material.texture, "");
  EXPECT_TRUE(red.material.doubleSided);
  ASSERT_EQ(red.vertices.size(), 6u);
  ExpectCorner(red.vertices[0], {-100, 0, 0}, 0.1f, 0.2f);
  ExpectCorner(red.vertices[1], {100, 0, 0}, 0.3f, 0.4f);
  // Vertex 4 is written "0 50 1e+02", so the exponent is read as z = 100.
  ExpectCorner(red.vertices[2], {0, 50, 100}, 0.5f, 0.6f);
  // The post's face V(2 1 0) keeps its file order, has no UV and so gets (0, 0), and its UID item
  // is ignored.
  ExpectCorner(red.vertices[3], {7, -8, 9}, 0, 0);
  ExpectCorner(red.vertices[4], {-7, 8, 9}, 0, 0);
  ExpectCorner(red.vertices[5], {7, 8, 9}, 0, 0);

  // No material: last, with the default white material.
  const kit::MqoMesh& plain = model.meshes[2];
  // Faces without an M item are stored with index −1 and a white material.
  EXPECT_EQ(plain.materialIndex, -1);
  EXPECT_FLOAT_EQ(plain.material.r, 1.0f);
  EXPECT_EQ(plain.material.texture, "");
  ASSERT_EQ(plain.vertices.size(), 3u);
  // This is the ground's face V(4 1 0), whose first corner is vertex 4.
  ExpectCorner(plain.vertices[0], {0, 50, 100}, 0, 0);
}

TEST(MqoParser, AcceptsPlainLineEndsAndNoMaterials) {
  // LF line ends, version 1.1, an explicit M(−1) and no newline after Eof are all accepted.
  const std::string text =
      "Metasequoia Document\nFormat Text Ver 1.1\n"
      "Object \"a\" {\n vertex 3 {\n 0 0 0\n 1 0 0\n 0 1 0\n }\n"
      " face 1 {\n 3 V(0 1 2) M(-1)\n }\n}\nEof";  // no newline after Eof
  kit::MqoModel model;
  std::string error;
  ASSERT_TRUE(kit::ParseMqo(text, &model, &error)) << error;
  EXPECT_EQ(model.materialCount, 0);
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].materialIndex, -1);
  EXPECT_EQ(model.meshes[0].vertices.size(), 3u);
}

// Adds the two LF header lines in front of a body.
std::string Wrap(const std::string& body) {
  return "Metasequoia Document\nFormat Text Ver 1.0\n" + body;
}

// A Material chunk that holds one entry.
const std::string kMaterials = "Material 1 {\n\"m\" col(1 1 1 1)\n}\n";

// An object named "o" with its chunks in the order given, so a face can be put before its
// vertices.
std::string TriangleObject(const std::string& vertices, const std::string& faces) {
  return "Object \"o\" {\n" + vertices + faces + "}\n";
}

const std::string kThreeVertices = "vertex 3 {\n0 0 0\n1 0 0\n0 1 0\n}\n";

TEST(MqoParser, RefusesDamagedFiles) {
  // Each case breaks one rule: the header or format line, the Eof line, chunk nesting, repeated
  // chunks, counts that don't match the lines, numbers that are not finite, item arity, vertex or
  // material indices out of range even on a hidden object, binary chunks, or a missing name.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"other header", "Metasequoia Documents\nFormat Text Ver 1.0\nEof\n"},
      {"binary format", "Metasequoia Document\nFormat Compress Ver 1.0\nEof\n"},
      {"missing Eof", Wrap(kMaterials)},
      {"stray top-level line", Wrap("hello\nEof\n")},
      {"second Material chunk", Wrap(kMaterials + kMaterials + "Eof\n")},
      {"fewer materials than counted", Wrap("Material 2 {\n\"m\" col(1 1 1 1)\n}\nEof\n")},
      {"more materials than counted", Wrap("Material 1 {\n\"m\"\n\"n\"\n}\nEof\n")},
      {"material without name", Wrap("Material 1 {\ncol(1 1 1 1)\n}\nEof\n")},
      {"short col", Wrap("Material 1 {\n\"m\" col(1 1 1)\n}\nEof\n")},
      {"unclosed tex quote", Wrap("Material 1 {\n\"m\" tex(\"a.png)\n}\nEof\n")},
      {"unclosed item", Wrap("Material 1 {\n\"m\" dif(0.5\n}\nEof\n")},
      {"unterminated Material", Wrap("Material 1 {\n\"m\"\n")},
      {"unterminated Scene", Wrap("Scene {\npos 0 0 0\ninner {\n}\nEof\n")},
      {"unterminated Object", Wrap(kMaterials + "Object \"o\" {\n" + kThreeVertices)},
      {"unterminated vertex", Wrap("Object \"o\" {\nvertex 3 {\n0 0 0\n1 0 0\n0 1 0\n")},
      {"negative count", Wrap(TriangleObject("vertex -1 {\n}\n", "") + "Eof\n")},
      {"count overflows", Wrap(TriangleObject("vertex 99999999999 {\n}\n", "") + "Eof\n")},
      {"count lies high", Wrap(TriangleObject("vertex 2147483647 {\n0 0 0\n}\n", "") + "Eof\n")},
      {"count lies low", Wrap(TriangleObject("vertex 1 {\n0 0 0\n1 1 1\n}\n", "") + "Eof\n")},
      {"vertex with two numbers", Wrap(TriangleObject("vertex 1 {\n0 0\n}\n", "") + "Eof\n")},
      {"vertex with four numbers", Wrap(TriangleObject("vertex 1 {\n0 0 0 0\n}\n", "") + "Eof\n")},
      {"nan coordinate", Wrap(TriangleObject("vertex 1 {\n0 nan 0\n}\n", "") + "Eof\n")},
      {"infinite coordinate", Wrap(TriangleObject("vertex 1 {\n0 1e999 0\n}\n", "") + "Eof\n")},
      {"second vertex chunk",
       Wrap(TriangleObject(kThreeVertices + kThreeVertices, "") + "Eof\n")},
      {"vertex index too big",
       Wrap(TriangleObject(kThreeVertices, "face 1 {\n3 V(0 1 3)\n}\n") + "Eof\n")},
      {"negative vertex index",
       Wrap(TriangleObject(kThreeVertices, "face 1 {\n3 V(0 -1 2)\n}\n") + "Eof\n")},
      {"face before its vertices",
       Wrap(TriangleObject("face 1 {\n3 V(0 1 2)\n}\n" + kThreeVertices, "") + "Eof\n")},
      {"V shorter than the face",
       Wrap(TriangleObject(kThreeVertices, "face 1 {\n3 V(0 1)\n}\n") + "Eof\n")},
      {"V longer than the face",
       Wrap(TriangleObject(kThreeVertices, "face 1 {\n3 V(0 1 2 0)\n}\n") + "Eof\n")},
      {"face without V", Wrap(TriangleObject(kThreeVertices, "face 1 {\n3 M(0)\n}\n") + "Eof\n")},
      {"five-sided face",
       Wrap(TriangleObject(kThreeVertices, "face 1 {\n5 V(0 1 2 0 1)\n}\n") + "Eof\n")},
      {"empty face", Wrap(TriangleObject(kThreeVertices, "face 1 {\n0 V()\n}\n") + "Eof\n")},
      {"short UV",
       Wrap(TriangleObject(kThreeVertices, "face 1 {\n3 V(0 1 2) UV(0 0 1 0 1)\n}\n") + "Eof\n")},
      {"face count lies",
       Wrap(TriangleObject(kThreeVertices, "face 2 {\n3 V(0 1 2)\n}\n") + "Eof\n")},
      {"material index out of range",
       Wrap(kMaterials + TriangleObject(kThreeVertices, "face 1 {\n3 V(0 1 2) M(1)\n}\n") +
            "Eof\n")},
      {"material index below -1",
       Wrap(kMaterials + TriangleObject(kThreeVertices, "face 1 {\n3 V(0 1 2) M(-2)\n}\n") +
            "Eof\n")},
      {"material index on a hidden object",
       Wrap(TriangleObject("visible 0\n" + kThreeVertices, "face 1 {\n3 V(0 1 2) M(0)\n}\n") +
            "Eof\n")},
      {"binary vertices", Wrap(TriangleObject("BVertex 1 {\n}\n", "") + "Eof\n")},
      {"object without name", Wrap("Object {\n}\nEof\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MqoModel model;
    // Starts at 9 so the check below shows that a refusal resets materialCount to 0.
    model.materialCount = 9;
    std::string error;
    EXPECT_FALSE(kit::ParseMqo(c.text, &model, &error));
    // rfind at position 0 tests for a prefix: every error must begin with "line ".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    // No part of a refused file is left in the model.
    EXPECT_TRUE(model.meshes.empty());
    EXPECT_EQ(model.materialCount, 0);
  }
}

TEST(MqoParser, EveryTruncationOfAGoodFileIsRefused) {
  const std::string text = kSample;
  // One past the 'o' of Eof, so the trailing "\r\n" is not needed. Every shorter prefix, from
  // empty up to "Eo", must be refused.
  const std::size_t complete = text.find("Eof") + 3;
  for (std::size_t n = 0; n < complete; ++n) {
    kit::MqoModel model;
    std::string error;
    EXPECT_FALSE(kit::ParseMqo(text.substr(0, n), &model, &error)) << n;
  }
  kit::MqoModel model;
  // A null error pointer is accepted.
  EXPECT_TRUE(kit::ParseMqo(text.substr(0, complete), &model, nullptr));
}

TEST(MqoParser, DamagedBytesNeverBreakTheReader) {
  // Each byte in turn replaced by characters that matter to the syntax; the
  // reader may accept or refuse, but what it accepts is whole triangles.
  const std::string text = kSample;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Nine replacement characters for each byte of the sample, so there are 9 × size parses.
    for (char c : {'}', '{', '"', '(', ')', '9', '-', '\n', ' '}) {
      std::string damaged = text;
      damaged[i] = c;
      kit::MqoModel model;
      if (kit::ParseMqo(damaged, &model, nullptr)) {
        for (const kit::MqoMesh& mesh : model.meshes) {
          // A mesh built from whole triangles always holds a multiple of 3 vertices.
          EXPECT_EQ(mesh.vertices.size() % 3, 0u);
          // Every stored index stays below materialCount; −1 for no material passes this too.
          EXPECT_LT(mesh.materialIndex, model.materialCount);
        }
      }
    }
  }
}

}  // namespace
