#include "tools/asset_gen/floor_tile.h"

#include <cmath>

#include "tools/asset_gen/noise.h"

namespace tidemere::asset_gen {

float floor_tile_height(float x, float z) {
  const float u = x / floor_tile_size, v = z / floor_tile_size;
  const float a = fbm2(u * 4, v * 4, 3101, 3, 4, 4);
  const float b = fbm2((1 - u) * 4, (1 - v) * 4, 3101, 3, 4, 4);
  return floor_tile_lift + 0.0005f * (a + b);
}

Mesh build_floor_tile() {
  Mesh m;
  // The relief is a millimetre: the sand texture carries its grain, so a
  // coarse grid is enough for the shading and keeps the mosaic cheap even
  // where a very wide view lays it eight times over.
  constexpr int n = 3;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = floor_tile_size * static_cast<float>(i) / n, z = floor_tile_size * static_cast<float>(j) / n;
      MeshVertex v;
      v.position = {x, floor_tile_height(x, z), z};
      v.uv = {x / floor_tile_size, z / floor_tile_size};
      v.normal = {0, 1, 0};
      m.add(v);
    }
  }
  grid_triangles(m, 0, n, n);
  orient_to_normals(m);
  compute_normals(m, false);
  compute_tangents(m);
  return m;
}

}  // namespace tidemere::asset_gen
