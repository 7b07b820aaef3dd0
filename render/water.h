// The water and sand pass: a full-screen triangle painting open water, the
// surface from below and the sand bed behind and under everything.
#pragma once

#include <array>

#include "render/camera.h"
#include "render/gpu_scene.h"
#include "render/uniforms.h"

namespace tidemere {

WaterFrame water_frame(const FrameView& view, const PackVersion& version, bool natural_colour);

// The pack textures bound at t0..t11, by texture number; t5 (the live fish
// shadow) is not a pack texture and is left at 0 here.
std::array<uint32_t, 12> water_textures(const PackTextureRoles& roles, uint32_t layout_shadow);

// The rows of a target that look up at the surface, [0, surface_end), and
// down at the sand, [sand_begin, height), for every column, with two rows
// to spare; the rows between see the horizon (row 0 is the top). Of the
// sand rows, [sand_begin, fog_end) see the bed beyond the fog's end
// (bed_fog_end) in every column, whatever the relief; the bed's depth is
// the far depth in every row above depth_begin (beyond bed_depth_reach).
struct WaterRows {
  int surface_end = 0;
  int sand_begin = 0;
  int fog_end = 0;
  int depth_begin = 0;
};
inline constexpr float bed_fog_end = 1.6f + 2.15f;
inline constexpr float bed_depth_reach = 4.0f;
// The sand relief's greatest height above or below the plane.
inline constexpr float bed_relief_bound = 0.0035f + 0.0024f + 0.0012f;
WaterRows water_rows(int width, int height);

// whole: one full-screen draw, colour and depth, before anything else.
// Layered (the software rasteriser): depth before the opaque batches, then
// colour after them, only where they left the stencil clear, the surface
// rows, horizon rows and sand rows each by their own variant.
enum class WaterLayer { whole, depth, colour };

// Paints the light shafts' map the layered water bands read (its own
// pass, ahead of the main one); nothing where the map was not made.
void draw_shaft_map(const GpuScene& scene, int layout, const FrameView& view, bool natural_colour);

// Paints the bed's depth for a frame into the map the layered depth layer
// copies it from, unless the map already holds it (the depth reads no clock
// or light, so the map stays valid until the frame's size or the pack
// changes); its own pass, ahead of the main one; nothing where the map's
// programs were not made. The depth layer computes the depth itself on any
// frame the map does not hold.
void prepare_bed_depth(GpuScene& scene, const FrameView& view, bool natural_colour, int width, int height);

// width, height: the pass's target size.
void draw_water(const GpuScene& scene, int layout, const FrameView& view, bool natural_colour, WaterLayer layer,
                int width, int height);

}  // namespace tidemere
