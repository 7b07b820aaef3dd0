/*
 * Builds the one textured quad of the fade: the crop rectangle goes into the material's uv_rect
 * and the opacity into the alpha of its ink.
 */
#include "overlay/snapshot_fade.h"

#include <algorithm>

namespace tidemere {

std::array<float, 4> snapshot_uv_rect(float target_aspect, float snapshot_aspect) {
  // Written as negations so that NaN is caught along with zero and negative aspects; the whole
  // picture is used then.
  if (!(target_aspect > 0) || !(snapshot_aspect > 0)) return {0, 0, 1, 1};
  // Target aspect 1 with snapshot aspect 2 gives m = 0.5, q = 1 and the rectangle (0.25, 0, 0.5,
  // 1).
  const float m = std::min(target_aspect / snapshot_aspect, 1.0f);
  const float q = std::min(snapshot_aspect / target_aspect, 1.0f);
  return {(1 - m) / 2, (1 - q) / 2, m, q};
}

FurnishingMaterial snapshot_material(float target_aspect, float snapshot_aspect, float opacity) {
  FurnishingMaterial m;
  m.uv_rect = snapshot_uv_rect(target_aspect, snapshot_aspect);
  m.ink = {0, 0, 0, opacity};
  m.shape = {picture_shape, 0, 0, 0};
  return m;
}

bool snapshot_visible(const Snapshot& snapshot) { return snapshot.view.id != 0 && snapshot.opacity > 0; }

void draw_snapshot_fade(const OverlayRenderer& renderer, const Snapshot& snapshot, float target_aspect) {
  if (!snapshot_visible(snapshot)) return;
  gpu::apply_pipeline(renderer.plain);
  draw_overlay_quad(snapshot.view, renderer.sampler, {0, 0, 1, 1}, 0,
                    snapshot_material(target_aspect, snapshot.aspect, snapshot.opacity));
}

}  // namespace tidemere
