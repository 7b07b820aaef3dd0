// The language pack (panel.tdu): for each of the six interface languages a
// sheet of pre-rendered text, 8-bit coverage, and the rectangle of every
// glyph (glyph i is interface string i). Reading only; the sheets go to the
// GPU through language_pack_upload.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "gpu/gpu.h"
#include "render/read_buffer.h"

namespace tidemere {

inline constexpr uint32_t glyph_sheet_width = 1024;
inline constexpr uint32_t max_glyph_sheet_height = 2304;
inline constexpr uint32_t max_packed_sheet_size = 3'145'728;
inline constexpr size_t glyph_table_size = 133;
inline constexpr size_t language_sheet_count = 6;
inline constexpr std::array<uint32_t, 9> accepted_glyph_counts = {73, 85, 97, 105, 107, 122, 125, 127, 133};

// A glyph's place in its sheet, in pixels; width or height 0: no glyph.
struct GlyphRect {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  friend bool operator==(const GlyphRect&, const GlyphRect&) = default;
};

struct LanguageSheet {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t glyph_count = 0;  // validated, not used otherwise
  std::array<GlyphRect, glyph_table_size> glyphs{};
  std::vector<uint8_t> coverage;  // width x height bytes, row by row
};

// Unpacks run-length packed coverage into exactly size bytes. Fails with
// "Invalid glyph run", "Incomplete glyph run" or "Incomplete glyph sheet".
std::vector<uint8_t> unpack_coverage(const uint8_t* packed, size_t packed_size, size_t size);

// Reads one sheet after the magic; the caller passes each decoded sheet on
// (to the GPU) before the next is read.
LanguageSheet read_language_sheet(InputStream& in);

// Reads and checks the magic ("Incomplete furnishing resource", "Invalid
// language pack").
void read_language_pack_magic(InputStream& in);

// The whole file, every sheet kept (tests and tools).
std::array<LanguageSheet, language_sheet_count> read_language_pack(InputStream& in);

// ---------------------------------------------------------------- on the GPU
// (defined in language_pack_upload.cpp)

// One language's sheet as the overlay draws from it.
struct GlyphSheet {
  gpu::Image image;  // R8, one level
  gpu::View view;
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<GlyphRect, glyph_table_size> glyphs{};
};

inline constexpr const char* language_pack_file_name = "panel.tdu";

// Reads folder/panel.tdu and uploads the six sheets into sheets, one at a
// time (each sheet's coverage is freed once uploaded). Sheets uploaded
// before a failure stay in sheets for release_glyph_sheets. Failures are the
// reader's messages plus "Cannot upload language sheet"; a missing file
// reads as empty ("Incomplete furnishing resource"). The overlay sampler,
// furnishing shader and pipelines are made by the caller after this.
void load_glyph_sheets(const std::filesystem::path& folder, std::array<GlyphSheet, language_sheet_count>& sheets);
void load_glyph_sheets(InputStream& in, std::array<GlyphSheet, language_sheet_count>& sheets);
// Destroys each sheet's view before its image and zeroes the handles.
void release_glyph_sheets(std::array<GlyphSheet, language_sheet_count>& sheets);

}  // namespace tidemere
