// The six reef layouts: module records (model matrix, tint and the world
// box of the placed geometry) and the baked floor shadow of each.
#pragma once

#include <vector>

#include "life/reef_layout.h"
#include "tools/asset_gen/image.h"
#include "tools/asset_gen/mesh.h"
#include "tools/asset_gen/reef_layout_table.h"

namespace tidemere::asset_gen {

// Day light direction (toward the light) and the floor rectangle the baked
// shadow covers: x -1.2..1.2, z -0.95..0.65.
inline constexpr Vec3 day_light{-0.4286945f, 0.8374497f, 0.3389677f};
inline constexpr float floor_x0 = -1.2f, floor_x1 = 1.2f, floor_z0 = -0.95f, floor_z1 = 0.65f;

Mat4 placement_matrix(const Placement& p);

// The modules of one plan; meshes holds the geometry of every batch.
std::vector<ReefModule> build_layout_modules(const LayoutPlan& plan, const std::vector<Mesh>& meshes);

// How much of the light a batch's geometry stops (lattices and blades let
// some through).
float shadow_opacity(uint32_t batch);

// The baked floor shadow: r = g = b = light reaching the sand (1 lit), a = 1.
Image bake_floor_shadow(const std::vector<ReefModule>& modules, const std::vector<Mesh>& meshes, int width,
                        int height);

}  // namespace tidemere::asset_gen
