// Renders every text of one language (glyphs 0..132 of its sheet) and packs
// them into the sheet the language pack holds.
#pragma once

#include <string_view>
#include <vector>

#include "tools/panel_gen/coverage_image.h"
#include "tools/panel_gen/glyph_styles.h"
#include "tools/panel_gen/sheet_packer.h"
#include "tools/panel_gen/text_renderer.h"

namespace tidemere {

// One text in its style, set smaller when it would be wider than its place.
CoverageImage render_glyph(const TextRenderer& renderer, std::string_view text, int language, const GlyphStyle& style);

// The glyph images of one language, index = key; an empty image: no glyph.
std::vector<CoverageImage> render_language_glyphs(const TextRenderer& renderer, int language);

PackedSheet build_language_sheet(const TextRenderer& renderer, int language);

}  // namespace tidemere
