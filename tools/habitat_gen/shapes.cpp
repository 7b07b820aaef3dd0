/*
 * Turns simple shape descriptions into meshes with texture coordinates and weights. The ellipsoid,
 * the lathe and the front sheet each give surface() a function from (s, t) to a point, while tube
 * lays its own rings because its cross-section has to follow the path.
 */
#include "tools/habitat_gen/shapes.h"

#include <cmath>
#include <numbers>

namespace tidemere::habitat_gen {

namespace {
constexpr float two_pi = 2 * std::numbers::pi_v<float>;
constexpr float pi = std::numbers::pi_v<float>;

V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalised(V3 a) {
  const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  // A vector too short to have a direction becomes straight up, so repeated path points do not
  // divide by zero.
  return l > 1e-9f ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 1, 0};
}
}  // namespace

Mesh ellipsoid(V3 centre, V3 radii, int segments, int rings, float weight) {
  // s runs around (x toward -z so the outside faces out), t from the bottom pole up.
  return surface(segments, rings, [&](float s, float t) {
    const float polar = pi * (1 - t), azimuth = two_pi * s;
    // Shrinks to zero at both poles, closing the first and last rings to points.
    const float r = std::sin(polar);
    const V3 p{centre.x + radii.x * r * std::cos(azimuth), centre.y - radii.y * std::cos(polar),
               centre.z - radii.z * r * std::sin(azimuth)};
    return SurfacePoint{p, s, 1 - t, weight};
  });
}

Mesh tube(const std::vector<V3>& path, const std::vector<float>& radii, const std::vector<float>& weights,
          int segments) {
  Mesh mesh;
  // The path needs two points or more, with a radius and a weight for each. Both ends stay open.
  const size_t n = path.size();
  V3 reference{0, 0, 1};
  for (size_t i = 0; i < n; ++i) {
    const V3 ahead = path[std::min(i + 1, n - 1)], behind = path[i == 0 ? 0 : i - 1];
    const V3 dir = normalised(sub(ahead, behind));
    // A direction close to the reference would make the cross product vanish. Once switched, the
    // reference stays switched for the rest of the path.
    if (std::fabs(dir.z) > 0.9f) reference = {1, 0, 0};
    const V3 side = normalised(cross(dir, reference));
    // Already of unit length, as side and dir are perpendicular units.
    const V3 up = cross(side, dir);
    // Includes the closing vertex, so u can be 1 there while the first has 0: 5 segments make 6
    // vertices.
    for (int s = 0; s <= segments; ++s) {
      const float a = two_pi * float(s) / float(segments);
      const float r = radii[i];
      const V3 p{path[i].x + r * (std::cos(a) * side.x + std::sin(a) * up.x),
                 path[i].y + r * (std::cos(a) * side.y + std::sin(a) * up.y),
                 path[i].z + r * (std::cos(a) * side.z + std::sin(a) * up.z)};
      add_vertex(mesh, p, float(s) / float(segments), float(i) / float(n - 1), weights[i]);
    }
  }
  const uint32_t stride = uint32_t(segments + 1);
  for (uint32_t i = 0; i + 1 < n; ++i) {
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
      const uint32_t a = i * stride + s, b = a + 1, c = a + stride, d = c + 1;
      add_triangle(mesh, a, c, d);
      add_triangle(mesh, a, d, b);
    }
  }
  if (n > 1) mesh.grids.push_back({0, 0, segments, int(n - 1), CellOrder::tube});
  return mesh;
}

Mesh lathe_y(int segments, int rings, const std::function<V3(float t)>& profile,
             const std::function<float(float t)>& weight) {
  return surface(segments, rings, [&](float s, float t) {
    const V3 q = profile(1 - t);  // t = 1 is the pole, so the outside faces out
    const float a = two_pi * s;
    return SurfacePoint{{q.x * std::cos(a), q.y, -q.x * std::sin(a)}, s, t, weight(1 - t)};
  });
}

Mesh front_sheet(float left, float bottom, float width, float height, int columns, int rows,
                 const std::function<float(float x, float y)>& weight) {
  // v is 0 along the top edge, which is how backdrop_model paints its image.
  return surface(columns, rows, [&](float s, float t) {
    const float x = left + width * s, y = bottom + height * t;
    return SurfacePoint{{x, y, 0}, s, 1 - t, weight(x, y)};
  });
}

}  // namespace tidemere::habitat_gen
