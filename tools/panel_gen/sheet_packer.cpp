/*
 * Sorts the images that have pixels by falling height, then sets each one on the first shelf with
 * room or opens a new shelf below the last. Placement finishes before any pixel is copied, since
 * only then is the sheet's height known; the copying pass reads back the rectangles that placement
 * stored.
 */
#include "tools/panel_gen/sheet_packer.h"

#include <algorithm>
#include <numeric>

#include "platform/error.h"

namespace tidemere {

PackedSheet pack_sheet(const std::vector<CoverageImage>& images) {
  if (images.size() > glyph_table_size) fail("Too many glyphs");
  const int sheet_width = static_cast<int>(glyph_sheet_width);
  std::vector<size_t> order;
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].width <= 0 || images[i].height <= 0) continue;
    if (images[i].width > sheet_width) fail("Glyph wider than its sheet");
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (images[a].height != images[b].height) return images[a].height > images[b].height;
    return images[a].width > images[b].width;
  });

  struct Shelf {
    int y, height, used;
  };
  std::vector<Shelf> shelves;
  int bottom = 0;
  PackedSheet sheet;
  for (size_t i : order) {
    const CoverageImage& image = images[i];
    Shelf* shelf = nullptr;
    // With a 1024 wide sheet, 600x40 opens a shelf at y 0, 500x30 no longer fits beside it (1100)
    // and opens one at y 40, and 400x30 goes back to the first shelf (1000).
    for (Shelf& s : shelves) {
      if (image.height <= s.height && s.used + image.width <= sheet_width) {
        shelf = &s;
        break;
      }
    }
    if (shelf == nullptr) {
      shelves.push_back({bottom, image.height, 0});
      bottom += image.height;
      shelf = &shelves.back();
    }
    sheet.glyphs[i] = GlyphRect{static_cast<uint16_t>(shelf->used), static_cast<uint16_t>(shelf->y),
                                static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height)};
    shelf->used += image.width;
  }
  // Passing this also means that every stored y fits its 16 bits.
  if (bottom > static_cast<int>(max_glyph_sheet_height)) fail("Glyphs do not fit their sheet");

  // With no glyph at all the sheet still gets one blank row.
  sheet.height = static_cast<uint32_t>(std::max(bottom, 1));
  sheet.coverage.assign(static_cast<size_t>(sheet_width) * sheet.height, 0);
  for (size_t i : order) {
    const CoverageImage& image = images[i];
    const GlyphRect& rect = sheet.glyphs[i];
    for (int y = 0; y < image.height; ++y) {
      const auto row = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width;
      std::copy(row, row + image.width,
                sheet.coverage.begin() + static_cast<ptrdiff_t>(rect.y + y) * sheet_width + rect.x);
    }
  }
  return sheet;
}

}  // namespace tidemere
