// The water and sand pass: one full-screen triangle drawn first in every
// reef frame, painting open water, the surface from below and the sand bed.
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

void draw_water(const GpuScene& scene, int layout, const FrameView& view, bool natural_colour);

}  // namespace tidemere
