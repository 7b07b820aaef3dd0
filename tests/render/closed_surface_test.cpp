// How nearly a batch's triangles close around their inside: closed,
// consistently wound surfaces (seams of split vertices included) against
// open, inside-out, two-sided and malformed ones, and the rule that picks
// the surfaces whose back faces are culled.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "render/closed_surface.h"

namespace tidemere {
namespace {

struct Mesh {
  std::vector<uint8_t> vertices;  // 36-byte vertices, position first
  std::vector<uint32_t> indices;

  uint32_t vertex(float x, float y, float z) {
    const size_t at = vertices.size();
    vertices.resize(at + 36, 0xAB);  // the other attributes do not matter
    const float p[3] = {x, y, z};
    std::memcpy(vertices.data() + at, p, 12);
    return static_cast<uint32_t>(at / 36);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
};

// A unit cube with faces wound counter-clockwise seen from outside. With
// split vertices every face has its own four (as a mesh with per-face
// normals stores them).
Mesh cube(bool split, bool inside_out = false, int faces = 6) {
  Mesh m;
  const std::array<std::array<float, 3>, 8> corner = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
  // Each face's corners counter-clockwise from outside (right-handed, so
  // the enclosed volume comes out positive).
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  uint32_t shared[8];
  if (!split) {
    for (int i = 0; i < 8; ++i) shared[i] = m.vertex(corner[i][0], corner[i][1], corner[i][2]);
  }
  for (int f = 0; f < faces; ++f) {
    uint32_t v[4];
    for (int k = 0; k < 4; ++k) {
      const auto& c = corner[quads[f][k]];
      v[k] = split ? m.vertex(c[0], c[1], c[2]) : shared[quads[f][k]];
    }
    if (inside_out) {
      m.triangle(v[0], v[2], v[1]);
      m.triangle(v[0], v[3], v[2]);
    } else {
      m.triangle(v[0], v[1], v[2]);
      m.triangle(v[0], v[2], v[3]);
    }
  }
  return m;
}

SurfaceClosure closure_of(const Mesh& m, uint32_t first = 0, uint32_t count = 0) {
  return surface_closure(m.vertices, m.indices, first, count ? count : static_cast<uint32_t>(m.indices.size()));
}

TEST(SurfaceClosure, ClosedSurfacesWithSharedOrSplitVertices) {
  for (bool split : {false, true}) {
    const SurfaceClosure c = closure_of(cube(split));
    EXPECT_EQ(c.open_edges, 0.0) << split;
    EXPECT_NEAR(c.volume, 1.0, 1e-9) << split;
    EXPECT_TRUE(cull_back_faces(c)) << split;
  }
}

TEST(SurfaceClosure, OpenInsideOutAndTwoSidedSurfaces) {
  // One face missing: its four edges are met in one direction only.
  const SurfaceClosure open = closure_of(cube(true, false, 5));
  EXPECT_NEAR(open.open_edges, 4.0 / 30.0, 1e-12);  // 30 directed edges, 4 unmatched
  EXPECT_FALSE(cull_back_faces(open));

  // Wound the other way round: closed, but the front faces point inward.
  const SurfaceClosure inverted = closure_of(cube(false, true));
  EXPECT_EQ(inverted.open_edges, 0.0);
  EXPECT_NEAR(inverted.volume, -1.0, 1e-9);
  EXPECT_FALSE(cull_back_faces(inverted));

  // A sheet drawn from both sides encloses nothing.
  Mesh sheet;
  const uint32_t a = sheet.vertex(0, 0, 0), b = sheet.vertex(1, 0, 0), c = sheet.vertex(0, 1, 0);
  sheet.triangle(a, b, c);
  sheet.triangle(a, c, b);
  const SurfaceClosure two_sided = closure_of(sheet);
  EXPECT_EQ(two_sided.open_edges, 0.0);
  EXPECT_FALSE(cull_back_faces(two_sided));
}

TEST(SurfaceClosure, DegenerateAndMalformedRanges) {
  Mesh m = cube(false);
  // A degenerate triangle (two corners at one position) changes nothing.
  const uint32_t again = m.vertex(0, 0, 0);
  m.triangle(0, again, 1);
  EXPECT_EQ(closure_of(m).open_edges, 0.0);

  // Only the batch's own range counts: the first face alone is open but
  // for its diagonal.
  EXPECT_NEAR(closure_of(m, 0, 6).open_edges, 4.0 / 6.0, 1e-12);

  const SurfaceClosure none{};
  for (const SurfaceClosure c :
       {closure_of(m, 0, 1), closure_of(m, static_cast<uint32_t>(m.indices.size()) - 3, 6),
        surface_closure(m.vertices, m.indices, 0, 0)}) {
    EXPECT_EQ(c.open_edges, none.open_edges);
    EXPECT_FALSE(cull_back_faces(c));
  }
  Mesh bad = cube(false);
  bad.indices[4] = 99;  // past the vertices
  EXPECT_FALSE(cull_back_faces(closure_of(bad)));
  Mesh flat;
  const uint32_t p = flat.vertex(0, 0, 0), q = flat.vertex(1, 1, 1);
  flat.triangle(p, q, q);  // only degenerate triangles
  EXPECT_FALSE(cull_back_faces(closure_of(flat)));
}

}  // namespace
}  // namespace tidemere
