// The fish shadow map: reef modules and fish drawn from the light into a
// small coverage-and-depth map, then blurred in two separable passes so the
// sand and the reef receive soft, moving shadows.
#pragma once

#include <span>
#include <vector>

#include "life/fish.h"
#include "render/camera.h"
#include "render/gpu_scene.h"
#include "render/uniforms.h"

namespace tidemere {

// _30_caster_factor of a reef module and of a fish batch.
CasterParams module_caster_params(uint32_t kind, const PackVersion& version);
CasterParams fish_caster_params(const DrawBatch& batch);
// _27_filter_axis of blur pass 1 (horizontal) and 2 (vertical), in texture
// coordinates so the softness is the same at every map size.
FilterParams blur_axis(int pass);

// `fish_blocks` are the fishes' object blocks with the light's
// view-projection, one per fish in array order.
void render_fish_shadow(const GpuScene& scene, int layout, std::span<const Fish> fish,
                        std::span<const ObjectFrame> fish_blocks, const FrameView& view);

}  // namespace tidemere
