/*
 * Builds a PNG file in memory and then writes it out in one go. The pixels pass through three
 * layers: rows with a filter byte in front, a zlib stream of stored blocks around them, and chunks
 * with a length and a CRC around that. Two checksums are involved: Adler-32 covers the row bytes
 * inside the zlib stream, CRC-32 covers each chunk. PNG and zlib numbers go out high byte first,
 * the deflate block lengths low byte first.
 */
#include "app/png_writer.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace tidemere {
namespace {

// A stored block keeps its length in 16 bits, which sets this limit.
constexpr size_t max_stored_block = 65535;
constexpr uint32_t adler_modulus = 65521;

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Eight shifts, one per bit, low bit first, so that crc32_update can handle a whole byte with
    // one lookup.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

// Neither the starting value nor the final inversion is applied here; put_chunk supplies both.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void put_u32_be(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void put_u16_le(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  put_u32_be(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts at this offset.
  size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = crc32_update(0xFFFFFFFFu, out.data() + type_at, out.size() - type_at);
  put_u32_be(out, crc ^ 0xFFFFFFFFu);
}

// Rows each behind a filter-type byte 0 (None).
std::vector<uint8_t> filtered_rows(int width, int height, const uint8_t* rgba) {
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(height) * (row_bytes + 1));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    const uint8_t* row = rgba + static_cast<size_t>(y) * row_bytes;
    rows.insert(rows.end(), row, row + row_bytes);
  }
  return rows;
}

uint32_t adler32(const std::vector<uint8_t>& data) {
  uint32_t s1 = 1;
  uint32_t s2 = 0;
  for (uint8_t byte : data) {
    // Reducing at every byte keeps both sums below 65521, so nothing overflows and each fits its
    // 16-bit half of the result.
    s1 = (s1 + byte) % adler_modulus;
    s2 = (s2 + s1) % adler_modulus;
  }
  return (s2 << 16) | s1;
}

}  // namespace

std::vector<uint8_t> zlib_store(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  // Rounds up: 70000 bytes need two blocks, of 65535 and 4465. Empty data still gets one block,
  // because the stream needs a final one.
  size_t blocks = data.empty() ? 1 : (data.size() + max_stored_block - 1) / max_stored_block;
  out.reserve(2 + data.size() + blocks * 5 + 4);
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // fastest level; 0x7801 is a multiple of 31
  size_t offset = 0;
  for (size_t b = 0; b < blocks; ++b) {
    size_t length = std::min(max_stored_block, data.size() - offset);
    out.push_back(b + 1 == blocks ? 1 : 0);  // BFINAL, block type 00 (stored)
    put_u16_le(out, static_cast<uint16_t>(length));
    // The complement of the length must follow it; a decoder compares the two.
    put_u16_le(out, static_cast<uint16_t>(~length));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  }
  put_u32_be(out, adler32(data));
  return out;
}

std::vector<uint8_t> encode_png(int width, int height, const uint8_t* rgba) {
  // Only the pointer and the signs are tested; the caller must supply width * height * 4 readable
  // bytes.
  if (width <= 0 || height <= 0 || !rgba) return {};
  static constexpr uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> file(signature, signature + sizeof signature);

  std::vector<uint8_t> header;
  put_u32_be(header, static_cast<uint32_t>(width));
  put_u32_be(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit, RGBA, deflate, adaptive filters, no interlace
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", zlib_store(filtered_rows(width, height, rgba)));
  put_chunk(file, "IEND", {});
  return file;
}

bool write_png(const std::filesystem::path& path, int width, int height, const uint8_t* rgba) {
  std::vector<uint8_t> file = encode_png(width, height, rgba);
  // Tested before the file is opened, so an invalid image leaves an existing file untouched.
  if (file.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Pushes out buffered bytes first, so that a late write error still shows in the result.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace tidemere
