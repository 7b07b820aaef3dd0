// Building blocks of the habitat models: closed ellipsoids, tubes along a
// path and flat sheets, each with a flex weight per vertex.
#pragma once

#include <functional>
#include <vector>

#include "tools/habitat_gen/mesh.h"

namespace tidemere::habitat_gen {

// An ellipsoid around centre with the given radii; weight is constant.
Mesh ellipsoid(V3 centre, V3 radii, int segments, int rings, float weight);

// A closed tube through the points with a radius per point; weights per
// point. Texture coordinates: u around, v along the path.
Mesh tube(const std::vector<V3>& path, const std::vector<float>& radii, const std::vector<float>& weights,
          int segments);

// A body of revolution around the y axis: profile(t) gives (radius, y) for
// t from 0 (top pole) to 1 (rim); weight(t) per ring.
Mesh lathe_y(int segments, int rings, const std::function<V3(float t)>& profile,
             const std::function<float(float t)>& weight);

// A flat sheet in the plane z = 0 over the box, facing the viewer.
Mesh front_sheet(float left, float bottom, float width, float height, int columns, int rows,
                 const std::function<float(float x, float y)>& weight);

}  // namespace tidemere::habitat_gen
