/*
 * Packs the coverage of each sheet into runs and writes it after the sheet's size fields and glyph
 * table. Sheets follow the magic back to back with no offsets, so a reader has to walk them in
 * order, using the packed size to step over each.
 */
#include "tools/formats/language_pack_writer.h"

#include <stdexcept>

#include "tools/formats/byte_writer.h"

namespace tidemere {
namespace {

constexpr size_t max_run = 128;
constexpr size_t min_zero_run = 3;  // a shorter zero run costs more as its own run

size_t zero_run_at(const std::vector<uint8_t>& c, size_t pos) {
  size_t n = 0;
  while (pos + n < c.size() && c[pos + n] == 0 && n < max_run) ++n;
  return n;
}

}  // namespace

std::vector<uint8_t> pack_coverage(const std::vector<uint8_t>& coverage) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  while (pos < coverage.size()) {
    const size_t zeros = zero_run_at(coverage, pos);
    // Zeros that reach the end of the data become an empty run even when there are only one or
    // two. Five zeros give 0x84.
    if (zeros >= min_zero_run || zeros == coverage.size() - pos) {
      out.push_back(uint8_t(0x80 | (zeros - 1)));
      pos += zeros;
      continue;
    }
    // Literal run up to the next worthwhile zero run.
    size_t end = pos;
    while (end < coverage.size() && end - pos < max_run) {
      const size_t z = zero_run_at(coverage, end);
      if (z >= min_zero_run || (z > 0 && end + z == coverage.size())) break;
      end += z ? z : 1;
      // Stepping over two zeros at once can overshoot: from 127 bytes to 129, cut back to 128. The
      // zero left over starts the next run.
      if (end - pos > max_run) end = pos + max_run;
    }
    // The test at the top of the loop has ruled out both break conditions at pos, so the run holds
    // at least one byte and the subtraction cannot wrap.
    out.push_back(uint8_t(end - pos - 1));
    out.insert(out.end(), coverage.begin() + long(pos), coverage.begin() + long(end));
    pos = end;
  }
  return out;
}

void append_language_sheet(std::vector<uint8_t>& out, const LanguageSheetInput& sheet) {
  if (sheet.coverage.size() != size_t(sheet.width) * sheet.height)
    throw std::invalid_argument("sheet coverage does not match its size");
  const std::vector<uint8_t> packed = pack_coverage(sheet.coverage);
  append_u32(out, sheet.width);
  append_u32(out, sheet.height);
  append_u32(out, sheet.glyph_count);
  append_u32(out, uint32_t(packed.size()));
  for (const GlyphRect& g : sheet.glyphs) {
    append_u16(out, g.x);
    append_u16(out, g.y);
    append_u16(out, g.width);
    append_u16(out, g.height);
  }
  append_bytes(out, packed.data(), packed.size());
}

std::vector<uint8_t> write_language_pack(const LanguagePackInput& input) {
  std::vector<uint8_t> out;
  append_magic(out, "TDU2");
  for (const LanguageSheetInput& sheet : input.sheets) append_language_sheet(out, sheet);
  return out;
}

}  // namespace tidemere
