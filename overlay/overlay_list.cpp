/*
 * Turns a list into quads in item order, so later items cover earlier ones; the caller applies the
 * pipeline beforehand.
 */
#include "overlay/overlay_list.h"

namespace tidemere {

void draw_overlay_list(const OverlayRenderer& renderer, const GlyphSheet& sheet, gpu::View paint,
                       const OverlayList& list) {
  for (const OverlayItem& item : list.items) {
    // An invisible item would cost a draw and change nothing.
    if (item.opacity <= 0) continue;
    if (item.label) {
      draw_label(renderer, sheet, list.transform, item.text, item.rect.x, item.rect.y, item.colour, item.centred,
                 item.max_width, item.opacity, item.max_height);
    } else {
      draw_box(renderer, paint, list.transform, item.rect, item.colour, item.style, item.opacity);
    }
  }
}

}  // namespace tidemere
