// What one piece of the interface draws, as a list of boxes and labels in
// its own panel units, before anything reaches the GPU. The panel, the scene
// bar and the status line lay themselves out into such lists (and record
// their hit rectangles on the way), so their layout is plain data that tests
// can read; draw_overlay_list then turns a list into overlay quads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "overlay/language_pack.h"
#include "overlay/overlay_renderer.h"

namespace tidemere {

using GlyphTable = std::array<GlyphRect, glyph_table_size>;

// A sheet has text number `text` when its glyph has a width.
inline bool has_glyph(const GlyphTable& glyphs, int text) {
  return text >= 0 && static_cast<size_t>(text) < glyphs.size() && glyphs[static_cast<size_t>(text)].width != 0;
}

struct OverlayItem {
  bool label = false;
  // Box: the rectangle. Label: x, y is the anchor (left edge or centre, and
  // the vertical centre).
  QuadRect rect;
  int text = -1;  // label: the text number
  uint32_t colour = 0;
  int style = 0;  // box style
  float opacity = 1;
  bool centred = false;
  float max_width = 0;
  float max_height = 0;
};

struct OverlayList {
  PanelTransform transform;
  std::vector<OverlayItem> items;

  void box(QuadRect rect, uint32_t colour, int style, float opacity = 1) {
    items.push_back({false, rect, -1, colour, style, opacity, false, 0, 0});
  }
  void label(int text, float x, float y, uint32_t colour, bool centred, float max_width, float opacity = 1,
             float max_height = 0) {
    items.push_back({true, {x, y, 0, 0}, text, colour, 0, opacity, centred, max_width, max_height});
  }
};

// Draws the list with the plain overlay pipeline already applied; labels
// come from `sheet`, boxes bind `paint` (sheet 0's view).
void draw_overlay_list(const OverlayRenderer& renderer, const GlyphSheet& sheet, gpu::View paint,
                       const OverlayList& list);

}  // namespace tidemere
