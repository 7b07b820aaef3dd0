// Writer of the language pack (panel.tdu): six glyph sheets of 8-bit
// coverage, run-length packed, each with its table of 133 glyph rectangles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "overlay/language_pack.h"

namespace tidemere {

struct LanguageSheetInput {
  uint32_t width = glyph_sheet_width;  // 1024
  uint32_t height = 0;                 // 1..2304
  uint32_t glyph_count = 133;          // one of the nine accepted counts
  std::array<GlyphRect, glyph_table_size> glyphs{};  // entry i = interface string i
  std::vector<uint8_t> coverage;       // width x height, row by row
};

struct LanguagePackInput {
  std::array<LanguageSheetInput, language_sheet_count> sheets;  // zh, en, ja, ko, de, fr
};

// Run-length packing: runs of zeros become empty runs (0x80 + length - 1),
// everything else literal runs (length - 1, then the bytes); runs hold 1..128
// bytes. A zero run shorter than three bytes stays inside a literal run.
std::vector<uint8_t> pack_coverage(const std::vector<uint8_t>& coverage);

// One sheet: header, glyph table, packed coverage.
void append_language_sheet(std::vector<uint8_t>& out, const LanguageSheetInput& sheet);

std::vector<uint8_t> write_language_pack(const LanguagePackInput& input);

}  // namespace tidemere
