/*
 * Writes an RGBA image as a PNG file. The rows are gathered and compressed with zlib, the whole
 * file is put together in memory as chunks, and only then written out.
 */
#include "tools/habitat_gen/png_file.h"

#include <zlib.h>

#include <fstream>
#include <vector>

#include "tools/formats/byte_writer.h"

namespace tidemere::habitat_gen {

namespace {

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void append_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  append_be32(out, uint32_t(data.size()));
  // The checksum covers the type and the data but not the length, so its start is noted after the
  // length.
  const size_t start = out.size();
  append_bytes(out, type, 4);
  append_bytes(out, data.data(), data.size());
  append_be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

bool write_png(const std::filesystem::path& path, const RgbaImage& image) {
  std::vector<uint8_t> raw;
  raw.reserve((size_t(image.width) * 4 + 1) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    // Each row begins with a filter byte; 0 means the pixels are stored unfiltered.
    raw.push_back(0);
    const uint8_t* row = &image.pixels[size_t(y) * image.width * 4];
    raw.insert(raw.end(), row, row + size_t(image.width) * 4);
  }
  // Goes in as the worst-case room and comes back from compress2 as the real size, so the buffer
  // is cut afterwards.
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
  packed.resize(packed_size);
  std::vector<uint8_t> header;
  append_be32(header, image.width);
  append_be32(header, image.height);
  // Eight bits a channel, colour type 6 (RGBA), then standard compression and filtering without
  // interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  append_chunk(out, "IHDR", header);
  append_chunk(out, "IDAT", packed);
  append_chunk(out, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  // A file that could not be opened also ends up here as false.
  return bool(file);
}

}  // namespace tidemere::habitat_gen
