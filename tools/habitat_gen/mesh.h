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

// How a grid's cells are split and wound: as surface() makes them, as
// tube() makes them, or either turned over (a sheet's second side).
enum class CellOrder : uint8_t { surface, surface_turned, tube, tube_turned };

// A grid of (columns + 1) x (rows + 1) vertices laid out row by row from
// first_vertex, and its triangles, two a cell in `order`, from first_index.
// Meshes keep their grids so that coarser lists can be made over the same
// vertices (coarse_lists).
struct GridPart {
  uint32_t first_vertex = 0;
  uint32_t first_index = 0;
  int columns = 0, rows = 0;
  CellOrder order = CellOrder::surface;
};

struct Mesh {
  std::vector<HabitatVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<GridPart> grids;  // in index order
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

// Turns every triangle over, keeping the grids' records true.
void flip_winding(Mesh& mesh);

// A vertex as a point of as many axes as its motion and shading need to be
// measured by, given the tolerance being measured against.
using CoarsePoint = std::array<float, 10>;
using CoarsePointOf = std::function<CoarsePoint(const HabitatVertex& v, float tolerance)>;

// Coarser triangle lists over the mesh's own vertices, one for each
// tolerance (falling), left empty where it would not save a tenth of the
// triangles of the last list kept (or of the mesh): in each grid, the fewest columns and rows (taken greedily)
// that keep every vertex within tolerance of the coarse cells, as `point`
// measures it; triangles outside the grids stay as they are, and
// everything keeps its order. All empty when the grids' records do not
// match the triangles.
std::vector<std::vector<uint32_t>> coarse_lists(const Mesh& mesh, const std::vector<float>& tolerances,
                                                const CoarsePointOf& point);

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
