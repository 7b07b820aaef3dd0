/*
 * Gathers the box around the vertices a range of triangles uses, noting whether any of them can
 * move, and then finds how low that box reaches once a matrix places it. batch_extent builds what
 * lowest_height reads.
 */
#include "render/batch_extent.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tidemere {

namespace {

constexpr size_t vertex_stride = 36;

}  // namespace

BatchExtent batch_extent(std::span<const uint8_t> vertices, std::span<const uint32_t> indices, uint32_t first,
                         uint32_t count) {
  BatchExtent out;
  const size_t vertex_count = vertices.size() / vertex_stride;
  if (static_cast<size_t>(first) + count > indices.size()) return out;
  bool still = true;
  for (uint32_t i = first; i < first + count; ++i) {
    const uint32_t v = indices[i];
    // One bad index throws away the box gathered so far, so a caller never gets a partial one.
    if (v >= vertex_count) return BatchExtent{};
    const uint8_t* p = vertices.data() + static_cast<size_t>(v) * vertex_stride;
    float position[3];
    std::memcpy(position, p, sizeof(position));
    for (int a = 0; a < 3; ++a) {
      out.low[a] = out.empty ? position[a] : std::min(out.low[a], position[a]);
      out.high[a] = out.empty ? position[a] : std::max(out.high[a], position[a]);
    }
    out.empty = false;
    // Colour alpha 255 is 1.0 (no pulse); motion z 0 is no sway.
    if (p[31] != 255 || p[34] != 0) still = false;
  }
  out.still = !out.empty && still;
  return out;
}

float lowest_height(const BatchExtent& extent, const Mat4& model) {
  if (extent.empty) return std::numeric_limits<float>::infinity();
  float least = std::numeric_limits<float>::infinity();
  // Bits 0, 1 and 2 of corner pick high or low in x, y and z, so corner 5 is high x, low y, high
  // z. All eight are tried because a rotation can make any of them the lowest.
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p{(corner & 1) ? extent.high[0] : extent.low[0], (corner & 2) ? extent.high[1] : extent.low[1],
                 (corner & 4) ? extent.high[2] : extent.low[2]};
    least = std::min(least, transform_point(p, model).y);
  }
  return least;
}

}  // namespace tidemere
