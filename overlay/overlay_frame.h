// The overlay's part of every frame, drawn last inside the main pass of
// reef and habitat scenes alike: the fading picture of the previous scene,
// then (when the frame is not itself that picture being taken) the
// interface on top.
#pragma once

#include "overlay/overlay_renderer.h"
#include "render/frame.h"

namespace tidemere {

// Draws the overlay for one frame on a target of the given aspect (width /
// height). While the frame being drawn is the snapshot capture only an
// older snapshot still fading is drawn, so no interface is baked into it.
void draw_overlay(const OverlayRenderer& renderer, const OverlayDraw& draw, float target_aspect);

}  // namespace tidemere
