/*
 * Reads glyph sheets from a stream: a magic, then the sheets back to back, each with a header, a
 * glyph table and run-length packed coverage. Nothing stores offsets, so the parts must be read in
 * this order. The code relies on fail not returning.
 */
#include "overlay/language_pack.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace tidemere {
namespace {

constexpr const char* incomplete = "Incomplete furnishing resource";

}  // namespace

std::vector<uint8_t> unpack_coverage(const uint8_t* packed, size_t packed_size, size_t size) {
  std::vector<uint8_t> out(size, 0);
  size_t in = 0, pos = 0;
  while (in < packed_size) {
    const uint8_t control = packed[in++];
    // The low seven bits hold the length minus one: 0x05 copies the next 6 bytes, 0x85 leaves 6
    // zeros.
    const size_t length = size_t(control & 0x7f) + 1;
    // pos never exceeds size, so the subtraction cannot wrap.
    if (length > size - pos) fail("Invalid glyph run");
    if (control < 0x80) {
      if (length > packed_size - in) fail("Incomplete glyph run");
      std::memcpy(out.data() + pos, packed + in, length);
      in += length;
    }
    // A zero run only moves on, relying on the buffer being zero-filled.
    pos += length;
  }
  if (pos != size) fail("Incomplete glyph sheet");
  return out;
}

void read_language_pack_magic(InputStream& in) {
  char magic[4];
  if (!in.read_all(magic, 4)) fail(incomplete);
  if (std::memcmp(magic, "TDU2", 4) != 0) fail("Invalid language pack");
}

LanguageSheet read_language_sheet(InputStream& in) {
  LanguageSheet sheet;
  uint32_t packed_size = 0;
  if (!read_u32(in, sheet.width) || !read_u32(in, sheet.height) || !read_u32(in, sheet.glyph_count) ||
      !read_u32(in, packed_size))
    fail(incomplete);
  const bool known_count = std::find(accepted_glyph_counts.begin(), accepted_glyph_counts.end(),
                                     sheet.glyph_count) != accepted_glyph_counts.end();
  // Bounding the dimensions here also bounds the coverage buffer allocated later.
  if (sheet.width != glyph_sheet_width || sheet.height < 1 || sheet.height > max_glyph_sheet_height ||
      !known_count || packed_size > max_packed_sheet_size)
    fail("Invalid glyph table");

  uint8_t table[glyph_table_size * 8];
  if (!in.read_all(table, sizeof table)) fail(incomplete);
  for (size_t i = 0; i < glyph_table_size; ++i) {
    const uint8_t* e = table + i * 8;
    // Four little-endian 16-bit values per glyph: bytes 34 12 in hex read as 0x1234.
    sheet.glyphs[i] = {uint16_t(e[0] | e[1] << 8), uint16_t(e[2] | e[3] << 8), uint16_t(e[4] | e[5] << 8),
                       uint16_t(e[6] | e[7] << 8)};
  }
  // Checked before allocating, so a truncated stream fails without reserving the claimed size.
  if (packed_size > in.remaining()) fail(incomplete);
  std::vector<uint8_t> packed(packed_size);
  if (!in.read_all(packed.data(), packed.size())) fail(incomplete);
  sheet.coverage = unpack_coverage(packed.data(), packed.size(), size_t(sheet.width) * sheet.height);
  return sheet;
}

std::array<LanguageSheet, language_sheet_count> read_language_pack(InputStream& in) {
  read_language_pack_magic(in);
  std::array<LanguageSheet, language_sheet_count> sheets;
  for (auto& sheet : sheets) sheet = read_language_sheet(in);
  return sheets;
}

}  // namespace tidemere
