/*
 * Scans the triangle's clipped bounding box row by row and calls visit for each texel centre that
 * passes the weight test.
 */
#include "tools/asset_gen/raster.h"

#include <algorithm>
#include <cmath>

namespace tidemere::asset_gen {

void rasterise_triangle(Vec2 a, Vec2 b, Vec2 c, int width, int height, const TexelVisitor& visit) {
  // Twice the signed area. Dividing by it makes inside weights positive for either winding;
  // slivers near zero are dropped.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-12f) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) - 0.5f)));
  const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) - 0.5f)));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) - 0.5f)));
  const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) - 0.5f)));
  const float inv = 1.0f / area;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
      const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
      const float w2 = 1.0f - w0 - w1;
      // The small tolerance keeps edge texels, so neighbouring triangles may both visit a shared
      // edge.
      if (w0 < -1e-6f || w1 < -1e-6f || w2 < -1e-6f) continue;
      visit(x, y, w0, w1, w2);
    }
  }
}

}  // namespace tidemere::asset_gen
