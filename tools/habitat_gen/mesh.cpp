/*
 * Builds indexed triangle meshes and derives coarser index lists that reuse the same vertices.
 * surface() samples a function into a grid and records it as a GridPart. The functions that join,
 * double or turn meshes change triangles and grid records together, because coarse_lists()
 * rebuilds each grid from its record and gives up if the two differ. For each tolerance it picks
 * grid lines greedily, measures what they leave out and writes the shortened cells between the
 * untouched loose triangles.
 */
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

namespace {

// Matches swapping the last two indices of each triangle, as make_double_sided() and
// flip_winding() do: surface's a, b, e, a, e, d becomes a, e, b, a, d, e.
CellOrder turned(CellOrder order) {
  switch (order) {
    case CellOrder::surface: return CellOrder::surface_turned;
    case CellOrder::surface_turned: return CellOrder::surface;
    case CellOrder::tube: return CellOrder::tube_turned;
    case CellOrder::tube_turned: return CellOrder::tube;
  }
  return order;
}

// The two triangles of the cell a (row r, column c), b (r, c'), d (r', c),
// e (r', c') in `order`; every order splits the cell along a-e.
void add_cell(std::vector<uint32_t>& out, CellOrder order, uint32_t a, uint32_t b, uint32_t d, uint32_t e) {
  // The starting corner and the order of the two triangles matter as well as the winding, since
  // coarse_lists() compares these indices one by one with the mesh's own.
  switch (order) {
    case CellOrder::surface: out.insert(out.end(), {a, b, e, a, e, d}); break;
    case CellOrder::surface_turned: out.insert(out.end(), {a, e, b, a, d, e}); break;
    case CellOrder::tube: out.insert(out.end(), {a, d, e, a, e, b}); break;
    case CellOrder::tube_turned: out.insert(out.end(), {a, e, d, a, b, e}); break;
  }
}

// Joins neighbouring entries of the two line lists into cells, row by row as surface() does. In a
// 2 x 1 surface grid at vertex 0, columns {0, 2} and rows {0, 1} give one cell: 0, 2, 5, 0, 5, 3.
std::vector<uint32_t> grid_triangles(const GridPart& g, const std::vector<int>& columns, const std::vector<int>& rows) {
  std::vector<uint32_t> out;
  const uint32_t stride = uint32_t(g.columns + 1);
  auto at = [&](int r, int c) { return g.first_vertex + uint32_t(r) * stride + uint32_t(c); };
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    for (size_t k = 0; k + 1 < columns.size(); ++k)
      add_cell(out, g.order, at(rows[i], columns[k]), at(rows[i], columns[k + 1]), at(rows[i + 1], columns[k]),
               at(rows[i + 1], columns[k + 1]));
  return out;
}

// A grid of count cells has count + 1 lines, so both ends are included: 3 gives 0, 1, 2, 3.
std::vector<int> every_line(int count) {
  std::vector<int> all;
  for (int i = 0; i <= count; ++i) all.push_back(i);
  return all;
}

// The farthest any vertex of the grid lies from the triangles over the kept
// columns and rows, at the same share of its cell.
float grid_error(const std::vector<CoarsePoint>& points, const GridPart& g, const std::vector<int>& columns,
                 const std::vector<int>& rows) {
  auto at = [&](int r, int c) -> const CoarsePoint& { return points[size_t(r) * size_t(g.columns + 1) + size_t(c)]; };
  float worst = 0;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    for (size_t k = 0; k + 1 < columns.size(); ++k) {
      const int r0 = rows[i], r1 = rows[i + 1], c0 = columns[k], c1 = columns[k + 1];
      const CoarsePoint &a = at(r0, c0), &b = at(r0, c1), &d = at(r1, c0), &e = at(r1, c1);
      for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
          // The kept lines must rise strictly, or these divisions would be by zero.
          const float fr = float(r - r0) / float(r1 - r0), fc = float(c - c0) / float(c1 - c0);
          const CoarsePoint& q = at(r, c);
          float squared = 0;
          for (size_t x = 0; x < q.size(); ++x) {
            // The diagonal a-e lies where fc equals fr, so this picks the triangle add_cell()
            // would put the point in. With fc = 0.75 and fr = 0.25 the point is 0.25a + 0.5b +
            // 0.25e, in triangle a, b, e.
            const float p = fc >= fr ? a[x] + fc * (b[x] - a[x]) + fr * (e[x] - b[x])
                                     : a[x] + fr * (d[x] - a[x]) + fc * (e[x] - d[x]);
            squared += (p - q[x]) * (p - q[x]);
          }
          // Squares compare in the same order as distances, so one root at the end is enough.
          worst = std::max(worst, squared);
        }
      }
    }
  }
  return std::sqrt(worst);
}

// The fewest lines along one axis, taken greedily from the first, keeping
// all of the other axis, that hold the grid within tolerance.
std::vector<int> coarse_lines(const std::vector<CoarsePoint>& points, const GridPart& g, bool along_columns,
                              float tolerance) {
  const int count = along_columns ? g.columns : g.rows;
  const std::vector<int> other = every_line(along_columns ? g.rows : g.columns);
  // Only the strip between the two lines is measured, with all lines of the other axis kept, so
  // the error comes from this axis alone.
  auto fits = [&](int from, int to) {
    const std::vector<int> span{from, to};
    return along_columns ? grid_error(points, g, span, other) <= tolerance
                         : grid_error(points, g, other, span) <= tolerance;
  };
  std::vector<int> kept{0};
  while (kept.back() < count) {
    // The next line is taken without a test, as neighbouring lines leave nothing out; this also
    // makes the outer loop advance every time. The search stops at the first line that does not
    // fit. A flat run of 4 cells ends as {0, 4}.
    int next = kept.back() + 1;
    while (next < count && fits(kept.back(), next + 1)) ++next;
    kept.push_back(next);
  }
  return kept;
}

}  // namespace

void append(Mesh& mesh, const Mesh& other) {
  // Both offsets are taken before anything is added. Appending to 4 vertices and 6 indices turns
  // index 2 into 6 and moves a grid's first_index from 0 to 6.
  const uint32_t base = uint32_t(mesh.vertices.size()), first = uint32_t(mesh.indices.size());
  mesh.vertices.insert(mesh.vertices.end(), other.vertices.begin(), other.vertices.end());
  for (uint32_t i : other.indices) mesh.indices.push_back(base + i);
  for (GridPart g : other.grids) {
    g.first_vertex += base;
    g.first_index += first;
    mesh.grids.push_back(g);
  }
}

void make_double_sided(Mesh& mesh) {
  // The count is fixed first, so the loop does not go on to turn the copies it is adding. Both
  // sides share their vertices, and thus their texture coordinates and weights.
  const size_t n = mesh.indices.size();
  for (size_t i = 0; i + 2 < n; i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    add_triangle(mesh, a, c, b);
  }
  const size_t grids = mesh.grids.size();
  for (size_t i = 0; i < grids; ++i) {
    // Copied by value, because push_back may move the vector's storage. The copied triangles
    // follow in the same order, so each record moves by n while first_vertex stays.
    GridPart g = mesh.grids[i];
    g.first_index += uint32_t(n);
    g.order = turned(g.order);
    mesh.grids.push_back(g);
  }
}

void flip_winding(Mesh& mesh) {
  // The first corner stays in place, which keeps the result equal to what turned() describes.
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  for (GridPart& g : mesh.grids) g.order = turned(g.order);
}

std::vector<std::vector<uint32_t>> coarse_lists(const Mesh& mesh, const std::vector<float>& tolerances,
                                                const CoarsePointOf& point) {
  // Each grid's record must describe its triangles exactly.
  uint32_t end = 0;
  for (const GridPart& g : mesh.grids) {
    const std::vector<uint32_t> full = grid_triangles(g, every_line(g.columns), every_line(g.rows));
    // The range is tested before the comparison, which would otherwise read past the indices.
    // Grids must also come in index order without overlapping, as the copying below walks forward
    // only. On a mismatch the caller still gets one list per tolerance, each empty.
    if (g.first_index < end || g.first_index + full.size() > mesh.indices.size() ||
        !std::equal(full.begin(), full.end(), mesh.indices.begin() + g.first_index))
      return std::vector<std::vector<uint32_t>>(tolerances.size());
    end = g.first_index + uint32_t(full.size());
  }
  std::vector<std::vector<uint32_t>> lists;
  size_t previous = mesh.indices.size();
  for (float tolerance : tolerances) {
    std::vector<uint32_t> out;
    // Marks how far the mesh's indices have been dealt with; whatever lies between it and the next
    // grid is copied unchanged.
    uint32_t at = 0;
    for (const GridPart& g : mesh.grids) {
      out.insert(out.end(), mesh.indices.begin() + at, mesh.indices.begin() + g.first_index);
      std::vector<CoarsePoint> points;
      // Points are made anew for each tolerance, because their scaling may depend on it.
      for (uint32_t v = 0; v < uint32_t((g.columns + 1) * (g.rows + 1)); ++v)
        points.push_back(point(mesh.vertices[g.first_vertex + v], tolerance));
      const std::vector<int> columns = coarse_lines(points, g, true, tolerance);
      // Rows only along a tube's path: merging the rows of a surface() grid
      // changed the look of fish whose fin sheet they crossed, in a way the
      // measure above does not see.
      const bool tube = g.order == CellOrder::tube || g.order == CellOrder::tube_turned;
      const std::vector<int> rows = tube ? coarse_lines(points, g, false, tolerance) : every_line(g.rows);
      // Both axes at once where the cells still fit, else the axis that saves more.
      std::vector<uint32_t> cells;
      // Each axis was chosen with the other kept whole, so the two errors can add up beyond the
      // tolerance when both are thinned. Either axis alone still holds, which makes the fallback
      // valid.
      if (grid_error(points, g, columns, rows) <= tolerance) {
        cells = grid_triangles(g, columns, rows);
      } else {
        const std::vector<uint32_t> by_columns = grid_triangles(g, columns, every_line(g.rows));
        const std::vector<uint32_t> by_rows = grid_triangles(g, every_line(g.columns), rows);
        cells = by_columns.size() <= by_rows.size() ? by_columns : by_rows;
      }
      out.insert(out.end(), cells.begin(), cells.end());
      // Steps over the full grid, not the coarse one: 3 x 2 cells take 36 indices.
      at = g.first_index + uint32_t(6 * g.columns * g.rows);
    }
    out.insert(out.end(), mesh.indices.begin() + at, mesh.indices.end());
    // With 600 indices in the last kept list, 540 is kept and 543 is dropped. A dropped list stays
    // as an empty entry, so positions match the tolerances, and previous is left alone.
    if (out.size() * 10 > previous * 9) out.clear();
    if (!out.empty()) previous = out.size();
    lists.push_back(std::move(out));
  }
  return lists;
}

Mesh surface(int columns, int rows, const std::function<SurfacePoint(float s, float t)>& at) {
  Mesh mesh;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      // Both ends of s and t are sampled, so columns and rows must be at least 1.
      const SurfacePoint sp = at(float(c) / float(columns), float(r) / float(rows));
      add_vertex(mesh, sp.p, sp.u, sp.v, sp.weight);
    }
  }
  const uint32_t stride = uint32_t(columns + 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // With 3 columns the stride is 4, and the cell at row 1, column 2 has corners 6, 7, 10 and
      // 11. The split must stay the same as CellOrder::surface in add_cell().
      const uint32_t a = uint32_t(r) * stride + uint32_t(c), b = a + 1, d = a + stride, e = d + 1;
      add_triangle(mesh, a, b, e);
      add_triangle(mesh, a, e, d);
    }
  }
  mesh.grids.push_back({0, 0, columns, rows, CellOrder::surface});
  return mesh;
}

Bounds bounds(const Mesh& mesh) {
  // The first vertex replaces these extremes. A mesh without vertices returns them as they are,
  // with lo above hi.
  Bounds b{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  for (const HabitatVertex& v : mesh.vertices) {
    b.lo = {std::min(b.lo.x, v.position[0]), std::min(b.lo.y, v.position[1]), std::min(b.lo.z, v.position[2])};
    b.hi = {std::max(b.hi.x, v.position[0]), std::max(b.hi.y, v.position[1]), std::max(b.hi.z, v.position[2])};
  }
  return b;
}

// Overwrites the coordinates from the positions as they are now, so later moves do not change
// them. With left = -2 and width = 4, x = 1 gives u = 0.75. Width and height must not be zero.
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

// An odd number of negative factors mirrors the mesh and so reverses its winding; the indices are
// not touched here, and flip_winding() turns them back.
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
    // Both values are read before either is written, since each result needs the two old ones. A
    // quarter turn takes (1, 0, 0) to (0, 0, 1).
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
