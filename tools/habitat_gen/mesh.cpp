#include "tools/habitat_gen/mesh.h"

#include <algorithm>
#include <cmath>

namespace tidemere::habitat_gen {

uint32_t add_vertex(Mesh& mesh, V3 p, float u, float v, float weight) {
  mesh.vertices.push_back({{p.x, p.y, p.z}, {u, v}, weight});
  return uint32_t(mesh.vertices.size() - 1);
}

void add_triangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

void append(Mesh& mesh, const Mesh& other) {
  const uint32_t base = uint32_t(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), other.vertices.begin(), other.vertices.end());
  for (uint32_t i : other.indices) mesh.indices.push_back(base + i);
}

void make_double_sided(Mesh& mesh) {
  const size_t n = mesh.indices.size();
  for (size_t i = 0; i + 2 < n; i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    add_triangle(mesh, a, c, b);
  }
}

Mesh surface(int columns, int rows, const std::function<SurfacePoint(float s, float t)>& at) {
  Mesh mesh;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const SurfacePoint sp = at(float(c) / float(columns), float(r) / float(rows));
      add_vertex(mesh, sp.p, sp.u, sp.v, sp.weight);
    }
  }
  const uint32_t stride = uint32_t(columns + 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const uint32_t a = uint32_t(r) * stride + uint32_t(c), b = a + 1, d = a + stride, e = d + 1;
      add_triangle(mesh, a, b, e);
      add_triangle(mesh, a, e, d);
    }
  }
  return mesh;
}

std::vector<uint32_t> coarse_surface(int columns, int rows, const std::vector<int>& kept_columns, int row_step,
                                     uint32_t first) {
  std::vector<uint32_t> out;
  const uint32_t stride = uint32_t(columns + 1);
  for (int r = 0; r < rows; r += row_step) {
    for (size_t k = 0; k + 1 < kept_columns.size(); ++k) {
      const uint32_t a = first + uint32_t(r) * stride + uint32_t(kept_columns[k]);
      const uint32_t b = first + uint32_t(r) * stride + uint32_t(kept_columns[k + 1]);
      const uint32_t d = a + uint32_t(row_step) * stride, e = b + uint32_t(row_step) * stride;
      out.insert(out.end(), {a, b, e, a, e, d});
    }
  }
  return out;
}

std::vector<int> coarse_columns(const Mesh& mesh, int columns, int rows, uint32_t first, float tolerance,
                                const std::function<CoarsePoint(const HabitatVertex&)>& point) {
  const uint32_t stride = uint32_t(columns + 1);
  auto at = [&](int r, int c) { return point(mesh.vertices[first + uint32_t(r) * stride + uint32_t(c)]); };
  auto spans = [&](int from, int to) {
    for (int r = 0; r <= rows; ++r) {
      const CoarsePoint a = at(r, from), b = at(r, to);
      for (int c = from + 1; c < to; ++c) {
        const float f = float(c - from) / float(to - from);
        const CoarsePoint q = at(r, c);
        float squared = 0;
        for (size_t i = 0; i < q.size(); ++i) {
          const float d = a[i] + f * (b[i] - a[i]) - q[i];
          squared += d * d;
        }
        if (squared > tolerance * tolerance) return false;
      }
    }
    return true;
  };
  std::vector<int> kept{0};
  while (kept.back() < columns) {
    int next = kept.back() + 1;
    while (next < columns && spans(kept.back(), next + 1)) ++next;
    kept.push_back(next);
  }
  return kept;
}

Bounds bounds(const Mesh& mesh) {
  Bounds b{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  for (const HabitatVertex& v : mesh.vertices) {
    b.lo = {std::min(b.lo.x, v.position[0]), std::min(b.lo.y, v.position[1]), std::min(b.lo.z, v.position[2])};
    b.hi = {std::max(b.hi.x, v.position[0]), std::max(b.hi.y, v.position[1]), std::max(b.hi.z, v.position[2])};
  }
  return b;
}

void project_front(Mesh& mesh, float left, float top, float width, float height) {
  for (HabitatVertex& v : mesh.vertices) {
    v.uv = {(v.position[0] - left) / width, (top - v.position[1]) / height};
  }
}

void translate(Mesh& mesh, V3 d) {
  for (HabitatVertex& v : mesh.vertices) {
    v.position[0] += d.x;
    v.position[1] += d.y;
    v.position[2] += d.z;
  }
}

void scale(Mesh& mesh, V3 s) {
  for (HabitatVertex& v : mesh.vertices) {
    v.position[0] *= s.x;
    v.position[1] *= s.y;
    v.position[2] *= s.z;
  }
}

void rotate_y(Mesh& mesh, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (HabitatVertex& v : mesh.vertices) {
    const float x = v.position[0], z = v.position[2];
    v.position[0] = x * c - z * s;
    v.position[2] = x * s + z * c;
  }
}

void rotate_x(Mesh& mesh, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (HabitatVertex& v : mesh.vertices) {
    const float y = v.position[1], z = v.position[2];
    v.position[1] = y * c - z * s;
    v.position[2] = y * s + z * c;
  }
}

}  // namespace tidemere::habitat_gen
