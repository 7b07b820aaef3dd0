#include "tools/panel_gen/language_sheet.h"

#include <algorithm>
#include <cmath>

#include "app/ui_strings.h"
#include "tools/panel_gen/mark_images.h"

namespace tidemere {

CoverageImage render_glyph(const TextRenderer& renderer, std::string_view text, int language, const GlyphStyle& style) {
  TextStyle text_style{style.pixel_size, style.bold};
  // Sheet pixels the text may take, margins aside; the sheet's own width
  // bounds every text.
  const double room = std::min(2.0 * style.max_width, static_cast<double>(glyph_sheet_width - 2 * text_margin));
  CoverageImage image = renderer.render(text, language, text_style);
  // Width is close to proportional to the size, but hinting and rounding
  // are not: shrink by the overshoot, then in small steps until it fits.
  for (int attempt = 0; attempt < 40 && image.width - 2 * text_margin > room; ++attempt) {
    const double content = image.width - 2 * text_margin;
    const double factor = attempt == 0 ? room / content : 0.98;
    text_style.pixel_size = std::floor(text_style.pixel_size * factor * 4.0) / 4.0;
    image = renderer.render(text, language, text_style);
  }
  if (image.height < style.min_height) {
    // Rows go on both sides evenly so the text stays centred on its line.
    int extra = style.min_height - image.height;
    extra += extra % 2;
    CoverageImage padded = blank_coverage(image.width, image.height + extra);
    std::copy(image.pixels.begin(), image.pixels.end(),
              padded.pixels.begin() + static_cast<ptrdiff_t>(extra / 2) * image.width);
    image = std::move(padded);
  }
  return image;
}

std::vector<CoverageImage> render_language_glyphs(const TextRenderer& renderer, int language) {
  std::vector<CoverageImage> images(sheet_glyph_count);
  for (size_t key = 0; key < sheet_glyph_count; ++key) {
    const GlyphStyle& style = glyph_styles[key];
    switch (style.kind) {
      case GlyphKind::none:
        break;
      case GlyphKind::title_mark:
        images[key] = draw_title_mark();
        break;
      case GlyphKind::list_chevron:
        images[key] = draw_list_chevron();
        break;
      case GlyphKind::text: {
        const std::string_view text = ui_strings[static_cast<size_t>(language) * ui_key_count + key];
        if (!text.empty()) images[key] = render_glyph(renderer, text, language, style);
        break;
      }
    }
  }
  return images;
}

PackedSheet build_language_sheet(const TextRenderer& renderer, int language) {
  return pack_sheet(render_language_glyphs(renderer, language));
}

}  // namespace tidemere
