// The overlay's part of every frame, drawn last inside the main pass of
// reef and habitat scenes alike: the fading picture of the previous scene,
// then (when the frame is not itself that picture being taken) the settings
// panel or the scene bar, and the status line.
#pragma once

#include <array>

#include "overlay/interface_state.h"
#include "overlay/overlay_renderer.h"
#include "render/frame.h"

namespace tidemere {

struct OverlayTarget {
  int width = 0;  // pixels of the frame target
  int height = 0;
  double now = 0;  // monotonic seconds
};

// `state` may be null (nothing but the snapshot fade is drawn then).
void draw_overlay(const OverlayRenderer& renderer, const std::array<GlyphSheet, language_sheet_count>& sheets,
                  InterfaceState* state, const OverlayDraw& draw, const OverlayTarget& target);

// The interface of one frame as lists, in drawing order (panel or bar, then
// the status line); what draw_overlay draws after the snapshot.
std::vector<OverlayList> layout_interface(InterfaceState& state, const GlyphTable& glyphs, const OverlayDraw& draw,
                                          const OverlayTarget& target);

}  // namespace tidemere
