// A batch's rest box and whether its vertices stay put, read from the
// pack's 36-byte vertices; the lowest height the box reaches under a model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/batch_extent.h"

namespace tidemere {
namespace {

struct Vertex {
  float x, y, z;
  uint8_t pulse_alpha = 255;  // colour alpha
  uint8_t sway = 0;           // motion z
};

std::vector<uint8_t> pack_vertices(const std::vector<Vertex>& vertices) {
  std::vector<uint8_t> bytes(vertices.size() * 36, 0);
  for (size_t i = 0; i < vertices.size(); ++i) {
    uint8_t* p = bytes.data() + i * 36;
    const float position[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
    std::memcpy(p, position, sizeof(position));
    p[28] = p[29] = p[30] = 200;
    p[31] = vertices[i].pulse_alpha;
    p[32] = 17;  // motion x and y and w do not move a reef vertex
    p[33] = 90;
    p[34] = vertices[i].sway;
    p[35] = 255;
  }
  return bytes;
}

TEST(BatchExtent, BoxOfTheUsedVerticesAndWhetherTheyStayPut) {
  const std::vector<Vertex> base = {{-1, 0.5f, 2}, {3, -2, 0}, {0, 4, -5}, {100, 100, 100}};
  const std::vector<uint32_t> indices = {0, 1, 2, 3, 3, 3};
  struct Case {
    const char* name;
    int changed;          // vertex given the pulse or sway below, -1 none
    uint8_t pulse_alpha;
    uint8_t sway;
    uint32_t first, count;
    bool empty, still;
  };
  for (const Case c : {Case{"first triangle, still", -1, 255, 0, 0, 3, false, true},
                       Case{"pulsing vertex", 1, 254, 0, 0, 3, false, false},
                       Case{"swaying vertex", 2, 255, 1, 0, 3, false, false},
                       Case{"unused vertex moves", 3, 0, 255, 0, 3, false, true},
                       Case{"no triangles", -1, 255, 0, 0, 0, true, false},
                       Case{"range past the indices", -1, 255, 0, 3, 6, true, false}}) {
    std::vector<Vertex> v = base;
    if (c.changed >= 0) {
      v[c.changed].pulse_alpha = c.pulse_alpha;
      v[c.changed].sway = c.sway;
    }
    const BatchExtent e = batch_extent(pack_vertices(v), indices, c.first, c.count);
    EXPECT_EQ(e.empty, c.empty) << c.name;
    EXPECT_EQ(e.still, c.still) << c.name;
    if (!c.empty) {
      EXPECT_EQ(e.low, (std::array<float, 3>{-1, -2, -5})) << c.name;
      EXPECT_EQ(e.high, (std::array<float, 3>{3, 4, 2})) << c.name;
    }
  }
  // An index past the vertices gives nothing to rely on.
  const std::vector<uint32_t> bad = {0, 1, 9};
  const BatchExtent e = batch_extent(pack_vertices(base), bad, 0, 3);
  EXPECT_TRUE(e.empty);
  EXPECT_FALSE(e.still);
}

TEST(BatchExtent, LowestHeightUnderTheModel) {
  BatchExtent e;
  e.empty = false;
  e.low = {-0.1f, 0.0f, -0.2f};
  e.high = {0.1f, 0.3f, 0.2f};
  EXPECT_FLOAT_EQ(lowest_height(e, translation(0.5f, 0.25f, 0)), 0.25f);
  EXPECT_FLOAT_EQ(lowest_height(e, scaling(2.0f) * translation(0, 0.25f, 0)), 0.25f);
  // Upside down, the top of the box becomes its lowest point.
  EXPECT_NEAR(lowest_height(e, rotation_z(3.14159265f) * translation(0, 1, 0)), 0.7f, 1e-5f);
  // Tilted a quarter turn about x, the box's z extent becomes height.
  EXPECT_NEAR(lowest_height(e, rotation_x(1.5707963f) * translation(0, 1, 0)), 0.8f, 1e-5f);
  BatchExtent none;
  EXPECT_TRUE(std::isinf(lowest_height(none, identity_matrix())));
}

}  // namespace
}  // namespace tidemere
