#include "overlay/overlay_frame.h"

#include "overlay/snapshot_fade.h"

namespace tidemere {

void draw_overlay(const OverlayRenderer& renderer, const OverlayDraw& draw, float target_aspect) {
  if (draw.snapshot == nullptr) return;
  draw_snapshot_fade(renderer, *draw.snapshot, target_aspect);
  if (draw.snapshot->capturing) return;
  // The settings panel, scene bar and status line are drawn from here once
  // they exist; until then the frame ends with the fade.
}

}  // namespace tidemere
