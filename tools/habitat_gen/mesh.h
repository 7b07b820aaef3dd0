// Triangle meshes of the habitat models: every vertex carries a position, a
// texture coordinate and a flex weight (how far the part bends or pulses
// when the animal swims; 0 = rigid).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "habitat/biome_pack.h"

namespace tidemere::habitat_gen {

struct V3 {
  float x = 0, y = 0, z = 0;
};

struct Mesh {
  std::vector<HabitatVertex> vertices;
  std::vector<uint32_t> indices;
};

// Adds a vertex and returns its index.
uint32_t add_vertex(Mesh& mesh, V3 p, float u, float v, float weight);
void add_triangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c);
// Appends other (its indices offset).
void append(Mesh& mesh, const Mesh& other);
// Every triangle once more with the opposite winding (thin sheets seen from
// both sides even where back faces are culled).
void make_double_sided(Mesh& mesh);

// A grid of (columns + 1) x (rows + 1) vertices over s, t in 0..1; the
// function gives each vertex. Triangles wind counter-clockwise as seen from
// the side the surface faces when s runs right and t runs up.
struct SurfacePoint {
  V3 p;
  float u = 0, v = 0, weight = 0;
};
Mesh surface(int columns, int rows, const std::function<SurfacePoint(float s, float t)>& at);

// A coarser copy of a surface() grid whose vertices begin at `first`: the
// triangles over the given columns (ascending, from 0 to the last) and
// every row_step-th row (the step divides the rows), wound and split as
// surface() does, over the grid's own vertices.
std::vector<uint32_t> coarse_surface(int columns, int rows, const std::vector<int>& kept_columns, int row_step,
                                     uint32_t first);
// A vertex as a point of as many axes as its motion needs to be measured.
using CoarsePoint = std::array<float, 5>;
// The fewest columns of that grid, taken greedily from the first, that keep
// every vertex of every row within tolerance of the straight line between
// the kept columns around it (at its share of the way), each vertex taken
// to a point by `point` (so that depth or motion may count as distance).
std::vector<int> coarse_columns(const Mesh& mesh, int columns, int rows, uint32_t first, float tolerance,
                                const std::function<CoarsePoint(const HabitatVertex&)>& point);

// Axis-aligned bounds of a mesh.
struct Bounds {
  V3 lo, hi;
};
Bounds bounds(const Mesh& mesh);

// Planar texture coordinates from the front (x right, y up) over a box:
// u = (x - left) / width, v = (top - y) / height.
void project_front(Mesh& mesh, float left, float top, float width, float height);

void translate(Mesh& mesh, V3 d);
void scale(Mesh& mesh, V3 s);
// Rotation about the y axis (x toward z) and about the x axis (y toward z).
void rotate_y(Mesh& mesh, float angle);
void rotate_x(Mesh& mesh, float angle);

}  // namespace tidemere::habitat_gen
