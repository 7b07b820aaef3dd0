// The scene cross-fade as the overlay shows it: the frozen picture of the
// previous scene laid over the whole target, fading out as its opacity
// falls. The picture keeps its own aspect: on a target of another shape the
// middle of it is shown, cropped rather than stretched.
#pragma once

#include <array>

#include "overlay/overlay_renderer.h"
#include "render/frame.h"

namespace tidemere {

// The part of the snapshot shown on a target: ((1 - m) / 2, (1 - q) / 2, m,
// q) with m = min(target aspect / snapshot aspect, 1) and q = min(snapshot
// aspect / target aspect, 1).
std::array<float, 4> snapshot_uv_rect(float target_aspect, float snapshot_aspect);
FurnishingMaterial snapshot_material(float target_aspect, float snapshot_aspect, float opacity);

// Whether there is a picture to fade: a snapshot view and an opacity above 0.
bool snapshot_visible(const Snapshot& snapshot);

// Draws the snapshot over the target (0, 0, 1, 1) with the plain pipeline;
// nothing when it is not visible.
void draw_snapshot_fade(const OverlayRenderer& renderer, const Snapshot& snapshot, float target_aspect);

}  // namespace tidemere
