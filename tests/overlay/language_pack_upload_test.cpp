/*
 * Loads sample language packs into GPU images, once from a file and once from a stream that ends
 * early. The first test reads the texels back and compares them with the packed input; the second
 * checks which sheets exist after the failure.
 */
#include <gtest/gtest.h>

#include "overlay/language_pack.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/render/error_text.h"
#include "tests/render/pack_files.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

class LanguageUpload : public test::GpuTest {};

TEST_F(LanguageUpload, SheetsReadBackAsPacked) {
  const LanguagePackInput input = sample_language_pack(16);
  const std::filesystem::path folder = testing::fixture_folder("language_upload");
  testing::write_file(folder / "panel.tdu", write_language_pack(input));
  std::array<GlyphSheet, language_sheet_count> sheets;
  load_glyph_sheets(folder, sheets);
  for (size_t s = 0; s < language_sheet_count; ++s) {
    EXPECT_EQ(sheets[s].width, 1024u);
    EXPECT_EQ(sheets[s].height, 16u);
    EXPECT_EQ(sheets[s].glyphs, input.sheets[s].glyphs);
    EXPECT_EQ(gpu::query_view_state(sheets[s].view), gpu::ResourceState::Valid);
    // Coverage takes one byte per texel, so a 1024 by 16 sheet reads back as 16384 bytes.
    std::vector<uint8_t> texels(1024 * 16);
    ASSERT_TRUE(gpu::read_image(sheets[s].image, texels.data(), texels.size()));
    EXPECT_EQ(texels, input.sheets[s].coverage) << "sheet " << s;
  }
  release_glyph_sheets(sheets);
  EXPECT_EQ(sheets[0].image.id, 0u);
}

TEST_F(LanguageUpload, SheetsBeforeAFailureStayForRelease) {
  std::vector<uint8_t> bytes = write_language_pack(sample_language_pack(4));
  // Losing the final byte damages only the last sheet, index 5. Sheet 4 is already uploaded by
  // then and stays in the caller's array, so the caller must still release it.
  bytes.resize(bytes.size() - 1);
  std::array<GlyphSheet, language_sheet_count> sheets;
  InputStream in = stream_of(bytes);
  EXPECT_EQ(error_text([&] { load_glyph_sheets(in, sheets); }), "Incomplete furnishing resource");
  EXPECT_EQ(gpu::query_view_state(sheets[4].view), gpu::ResourceState::Valid);
  EXPECT_EQ(sheets[5].view.id, 0u);
  release_glyph_sheets(sheets);
}

}  // namespace
}  // namespace tidemere
