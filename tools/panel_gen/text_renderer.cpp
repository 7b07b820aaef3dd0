#include "tools/panel_gen/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/error.h"

namespace tidemere {
namespace {

// Vertical frame, in ems: the box reaches this far above and below the
// baseline. Accented capitals and descenders of all six languages fit; ink
// that would still stick out grows the box evenly on both sides.
constexpr double frame_ascent = 1.00;
constexpr double frame_descent = 0.28;

// Hinting only in y keeps stems crisp on the baseline grid while glyphs keep
// their designed, fractional advances (they are placed at subpixel offsets).
constexpr FT_Int32 load_flags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
// Shaping reads the unhinted advances, so spacing is not rounded per glyph.
constexpr FT_Int32 shaping_flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

struct Face {
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
};

struct Codepoint {
  uint32_t value;
  unsigned offset;  // byte offset in the text
};

std::vector<Codepoint> decode_utf8(std::string_view text) {
  std::vector<Codepoint> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (i + extra >= text.size()) fail("Invalid interface text");
    uint32_t value = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; k <= extra; ++k) value = (value << 6) | (byte(i + k) & 0x3Fu);
    out.push_back({value, static_cast<unsigned>(i)});
    i += extra + 1;
  }
  return out;
}

struct PlacedBitmap {
  int left = 0;  // canvas position of the bitmap's top-left, relative to the origin
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

}  // namespace

struct TextRenderer::Fonts {
  FT_Library library = nullptr;
  std::vector<Face> faces;  // every face opened, released with the library
  std::array<std::array<std::vector<Face>, 2>, 6> chains;  // [language][bold]: fallback order
  std::array<hb_language_t, 6> languages{};

  Fonts() = default;
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Also runs when the renderer's constructor gives up half way.
  ~Fonts() {
    for (const Face& face : faces) hb_font_destroy(face.font);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

Face open_face(FT_Library library, const std::string& path, long index) {
  Face face;
  if (FT_New_Face(library, path.c_str(), index, &face.face) != 0) fail("Cannot open font " + path);
  face.font = hb_ft_font_create_referenced(face.face);
  hb_ft_font_set_load_flags(face.font, shaping_flags);
  FT_Done_Face(face.face);  // the HarfBuzz font keeps its own reference
  return face;
}

// A collection holds one face per region; pick them by family name so that a
// reordered collection still gives the right ideograph forms.
Face open_collection_face(FT_Library library, const std::string& path, const std::string& family) {
  FT_Face probe = nullptr;
  if (FT_New_Face(library, path.c_str(), -1, &probe) != 0) fail("Cannot open font " + path);
  const long count = probe->num_faces;
  FT_Done_Face(probe);
  for (long index = 0; index < count; ++index) {
    Face face = open_face(library, path, index);
    if (face.face->family_name != nullptr && family == face.face->family_name) return face;
    hb_font_destroy(face.font);
  }
  fail("Font " + path + " has no face " + family);
}

}  // namespace

TextRenderer::TextRenderer(const FontFiles& files) : fonts_(std::make_unique<Fonts>()) {
  Fonts& f = *fonts_;
  if (FT_Init_FreeType(&f.library) != 0) fail("Cannot start FreeType");
  const auto keep = [&](Face face) {
    f.faces.push_back(face);
    return face;
  };
  const std::array<std::string, 3> cjk_families = {"Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Sans CJK KR"};
  std::array<std::array<Face, 2>, 3> cjk{};
  for (size_t i = 0; i < 3; ++i) {
    cjk[i][0] = keep(open_collection_face(f.library, files.cjk_regular, cjk_families[i]));
    cjk[i][1] = keep(open_collection_face(f.library, files.cjk_bold, cjk_families[i]));
  }
  const Face latin_regular = keep(open_face(f.library, files.latin_regular, 0));
  const std::array<Face, 2> latin = {latin_regular, keep(open_face(f.library, files.latin_bold, 0))};
  const Face symbols = keep(open_face(f.library, files.symbols, 0));

  // zh, en, ja, ko, de, fr: the CJK languages use their regional face for
  // everything (its Latin matches its ideographs); the Latin languages use
  // Noto Sans, then the CJK face for arrows, then DejaVu for the rest.
  const std::array<int, 6> region = {0, -1, 1, 2, -1, -1};
  for (size_t language = 0; language < 6; ++language) {
    for (size_t bold = 0; bold < 2; ++bold) {
      std::vector<Face>& chain = f.chains[language][bold];
      if (region[language] >= 0) {
        chain = {cjk[static_cast<size_t>(region[language])][bold], latin[bold], symbols};
      } else {
        chain = {latin[bold], cjk[0][bold], symbols};
      }
    }
  }
  const std::array<const char*, 6> tags = {"zh-Hans", "en", "ja", "ko", "de", "fr"};
  for (size_t i = 0; i < 6; ++i) f.languages[i] = hb_language_from_string(tags[i], -1);
}

TextRenderer::~TextRenderer() = default;

CoverageImage TextRenderer::render(std::string_view text, int language, const TextStyle& style) const {
  if (language < 0 || language >= 6) fail("Invalid language");
  const std::vector<Face>& chain = fonts_->chains[static_cast<size_t>(language)][style.bold ? 1 : 0];
  const auto size_26_6 = static_cast<FT_F26Dot6>(std::lround(style.pixel_size * 64.0));
  for (const Face& face : chain) {
    if (FT_Set_Char_Size(face.face, 0, size_26_6, 72, 72) != 0) fail("Cannot size font");
    hb_ft_font_changed(face.font);
  }

  // Split into runs of one font each: a character goes to the first font of
  // the chain that has it; spaces and marks stay with the run they are in.
  const std::vector<Codepoint> codepoints = decode_utf8(text);
  const bool language_is_cjk = language == 0 || language == 2 || language == 3;
  std::vector<size_t> face_of(codepoints.size(), 0);
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const uint32_t c = codepoints[i].value;
    size_t chosen = 0;
    for (size_t k = 0; k < chain.size(); ++k) {
      if (FT_Get_Char_Index(chain[k].face, c) != 0) {
        chosen = k;
        break;
      }
    }
    // The CJK fonts set the middle dot full width; between phrases of a
    // status text it reads better at its Latin width.
    if (c == 0x00B7 && language_is_cjk) chosen = 1;
    const bool neutral = c == ' ' || c == 0x00A0 || c == 0x3000;
    face_of[i] = neutral && i > 0 ? face_of[i - 1] : chosen;
  }

  std::vector<PlacedBitmap> bitmaps;
  int64_t pen = 0;  // 26.6 pixels
  // Owned so that a refused text does not leak it.
  const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> owned(hb_buffer_create(), hb_buffer_destroy);
  hb_buffer_t* buffer = owned.get();
  size_t start = 0;
  while (start < codepoints.size()) {
    size_t end = start + 1;
    while (end < codepoints.size() && face_of[end] == face_of[start]) ++end;
    const Face& face = chain[face_of[start]];
    const unsigned run_offset = codepoints[start].offset;
    const unsigned run_end = end < codepoints.size() ? codepoints[end].offset : static_cast<unsigned>(text.size());
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), run_offset,
                       static_cast<int>(run_end - run_offset));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer, fonts_->languages[static_cast<size_t>(language)]);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned g = 0; g < count; ++g) {
      const int64_t x = pen + positions[g].x_offset;
      const int64_t y = positions[g].y_offset;
      pen += positions[g].x_advance;
      // A character no font has would show as an empty box; refuse it.
      if (infos[g].codepoint == 0) fail("No font has a character of \"" + std::string(text) + "\"");
      if (FT_Load_Glyph(face.face, infos[g].codepoint, load_flags) != 0) fail("Cannot load glyph");
      FT_GlyphSlot slot = face.face->glyph;
      if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
      // Whole pixels go into the placement, the fraction into the outline.
      const int64_t whole_x = x >> 6;
      const int64_t whole_y = y >> 6;
      FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(x & 63), static_cast<FT_Pos>(y & 63));
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) fail("Cannot render glyph");
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.width == 0 || bitmap.rows == 0) continue;
      PlacedBitmap placed;
      placed.left = static_cast<int>(whole_x) + slot->bitmap_left;
      placed.top = -(static_cast<int>(whole_y) + slot->bitmap_top);  // y down, baseline at 0
      placed.width = static_cast<int>(bitmap.width);
      placed.height = static_cast<int>(bitmap.rows);
      placed.pixels.resize(static_cast<size_t>(placed.width) * static_cast<size_t>(placed.height));
      for (int row = 0; row < placed.height; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(src, src + placed.width, placed.pixels.begin() + static_cast<ptrdiff_t>(row) * placed.width);
      }
      bitmaps.push_back(std::move(placed));
    }
    start = end;
  }

  // Frame: the advance box horizontally, the fixed frame vertically, both
  // grown to hold every inked pixel.
  int left = 0;
  int right = static_cast<int>((pen + 63) >> 6);
  int top = -static_cast<int>(std::ceil(frame_ascent * style.pixel_size));
  int bottom = static_cast<int>(std::ceil(frame_descent * style.pixel_size));
  int ink_top = top;
  int ink_bottom = bottom;
  for (const PlacedBitmap& b : bitmaps) {
    left = std::min(left, b.left);
    right = std::max(right, b.left + b.width);
    ink_top = std::min(ink_top, b.top);
    ink_bottom = std::max(ink_bottom, b.top + b.height);
  }
  const int grow = std::max(top - ink_top, ink_bottom - bottom);
  top -= grow;
  bottom += grow;

  CoverageImage image = blank_coverage(right - left + 2 * text_margin, bottom - top + 2 * text_margin);
  const int origin_x = text_margin - left;
  const int origin_y = text_margin - top;
  for (const PlacedBitmap& b : bitmaps) {
    for (int row = 0; row < b.height; ++row) {
      for (int col = 0; col < b.width; ++col) {
        uint8_t& out = image.at(origin_x + b.left + col, origin_y + b.top + row);
        out = std::max(out, b.pixels[static_cast<size_t>(row) * static_cast<size_t>(b.width) + static_cast<size_t>(col)]);
      }
    }
  }
  return image;
}

}  // namespace tidemere
