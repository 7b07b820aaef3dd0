/*
 * Moves the sheets from the stream to the GPU in stream order, decoding and uploading one before
 * the next is read. The magic has to be consumed first, since read_language_sheet starts right
 * after it.
 */
#include "overlay/language_pack.h"
#include "platform/error.h"
#include "render/pack_upload.h"

namespace tidemere {

void load_glyph_sheets(InputStream& in, std::array<GlyphSheet, language_sheet_count>& sheets) {
  read_language_pack_magic(in);
  for (GlyphSheet& sheet : sheets) {
    LanguageSheet data = read_language_sheet(in);
    sheet.width = data.width;
    sheet.height = data.height;
    sheet.glyphs = data.glyphs;
    // The upload only points at data.coverage, so data must outlive make_texture.
    ImageUpload upload{data.width, data.height, 1, gpu::PixelFormat::R8, &data.coverage, "language sheet"};
    if (!make_texture(upload, sheet.image, sheet.view)) fail("Cannot upload language sheet");
  }
}

void load_glyph_sheets(const std::filesystem::path& folder, std::array<GlyphSheet, language_sheet_count>& sheets) {
  InputStream in = InputStream::open_file(folder / language_pack_file_name);
  load_glyph_sheets(in, sheets);
}

void release_glyph_sheets(std::array<GlyphSheet, language_sheet_count>& sheets) {
  for (GlyphSheet& sheet : sheets) {
    // An id of 0 means never made, so partly filled arrays are accepted.
    if (sheet.view.id) gpu::destroy_view(sheet.view);
    if (sheet.image.id) gpu::destroy_image(sheet.image);
    sheet = GlyphSheet{};
  }
}

}  // namespace tidemere
