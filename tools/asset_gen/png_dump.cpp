/*
 * Builds a whole PNG in memory, then writes it in one go. write_png puts a filter byte before each
 * row, compresses the rows as one stream and wraps the results with chunk.
 */
#include "tools/asset_gen/png_dump.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace tidemere::asset_gen {

namespace {

void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts only the data, while the checksum also covers the four type letters, so start
// is taken after the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32_be(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32_be(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool write_png(const std::string& path, const Image& image) {
  const std::vector<uint8_t> rgba = to_rgba8(image);
  std::vector<uint8_t> raw;
  raw.reserve(rgba.size() + image.height);
  const size_t row = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    // Filter type 0 stores the row unchanged. A 2-pixel row thus takes 9 bytes: 1 + 2 * 4.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + static_cast<long>(y * row), rgba.begin() + static_cast<long>((y + 1) * row));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  // compress2 has replaced the upper bound in packed_size with the real length.
  packed.resize(packed_size);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  put_u32_be(header, static_cast<uint32_t>(image.width));
  put_u32_be(header, static_cast<uint32_t>(image.height));
  // 8 bits per channel, colour type 6 (RGBA), standard compression and filtering, no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace tidemere::asset_gen
