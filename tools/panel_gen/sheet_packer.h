// Places the glyph images of one language in its sheet: 1024 pixels wide and
// as tall as the glyphs need, up to the 2304 rows a sheet may have.
#pragma once

#include <array>
#include <vector>

#include "overlay/language_pack.h"
#include "tools/panel_gen/coverage_image.h"

namespace tidemere {

struct PackedSheet {
  uint32_t height = 0;
  std::array<GlyphRect, glyph_table_size> glyphs{};  // width 0: no glyph
  std::vector<uint8_t> coverage;                     // glyph_sheet_width x height
};

// images[i] is glyph i; an image of width or height 0 has no glyph. Shelves
// are filled tallest glyph first; the order depends only on the images, so
// the same images always give the same sheet. Throws Error when the glyphs
// do not fit.
PackedSheet pack_sheet(const std::vector<CoverageImage>& images);

}  // namespace tidemere
