// Test helper: reads a PNG file's chunks and inflates its image data with
// the system's zlib (loaded at run time), independently of our writer, and
// checks every chunk's CRC with zlib's crc32.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/shared_library.h"

namespace tidemere::testing {

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
  bool crc_ok = false;
};

// Filled in as decoding proceeds: ok turns true only after the last check, and until then problem
// names the check that failed. Fields read before a failure keep their values.
struct DecodedPng {
  bool ok = false;
  std::string problem;
  std::vector<PngChunk> chunks;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bit_depth = 0;
  uint8_t colour_type = 0;
  std::vector<uint8_t> rgba;  // filter bytes removed (all rows must use filter 0)
};

// Owns the loaded library and two functions looked up in it. Copying is disabled because two
// copies would release the same handle.
class SystemZlib {
 public:
  SystemZlib() {
    library_ = load_shared_library("libz.so.1");
    crc32_ = reinterpret_cast<CrcFn>(library_symbol(library_, "crc32"));
    uncompress_ = reinterpret_cast<UncompressFn>(library_symbol(library_, "uncompress"));
  }
  ~SystemZlib() { release_shared_library(library_); }
  SystemZlib(const SystemZlib&) = delete;
  SystemZlib& operator=(const SystemZlib&) = delete;

  // Must be true before crc32 or inflate is used, since both call through the pointers directly.
  bool loaded() const { return crc32_ && uncompress_; }
  uint32_t crc32(const uint8_t* data, size_t size) const {
    return static_cast<uint32_t>(crc32_(0, data, static_cast<unsigned>(size)));
  }
  // Inflates a complete zlib stream (header, blocks, Adler-32) of a known size.
  bool inflate(const std::vector<uint8_t>& stream, size_t expected, std::vector<uint8_t>& out) const {
    out.assign(expected + 1, 0);  // one spare byte reveals a stream that is too long
    // On entry size is the capacity of the buffer; uncompress overwrites it with the number of
    // bytes it produced.
    unsigned long size = out.size();
    int result = uncompress_(out.data(), &size, stream.data(), stream.size());
    out.resize(size);
    // With expected 100 the buffer has 101 bytes: a stream of 101 bytes inflates without an error
    // but fails the size comparison, and a longer one makes uncompress fail.
    return result == 0 && size == expected;
  }

 private:
  using CrcFn = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
  using UncompressFn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
  SharedLibrary library_;
  CrcFn crc32_ = nullptr;
  UncompressFn uncompress_ = nullptr;
};

// PNG stores numbers with the highest byte first, so 00 00 01 00 reads as 256. Widening before the
// shift keeps a high byte of 0x80 or more out of a signed int.
inline uint32_t read_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline DecodedPng decode_png(const SystemZlib& zlib, const std::vector<uint8_t>& file) {
  DecodedPng png;
  static const uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
    png.problem = "signature";
    return png;
  }
  size_t at = 8;
  // The smallest chunk takes 12 bytes: length, type and CRC of 4 bytes each, with no data between
  // them.
  while (at + 12 <= file.size()) {
    uint32_t length = read_be32(&file[at]);
    if (at + 12 + length > file.size()) {
      png.problem = "truncated chunk";
      return png;
    }
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
    chunk.data.assign(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length));
    // The CRC covers the type and the data but not the length field, hence the start at +4 and the
    // 4 extra bytes.
    chunk.crc_ok = zlib.crc32(&file[at + 4], length + 4) == read_be32(&file[at + 8 + length]);
    png.chunks.push_back(chunk);
    at += 12 + length;
  }
  if (at != file.size()) {
    png.problem = "trailing bytes";
    return png;
  }
  // Only the plainest layout is accepted: image data split over several IDAT chunks, or an extra
  // chunk of another type, is reported as a problem.
  if (png.chunks.size() != 3 || png.chunks[0].type != "IHDR" || png.chunks[1].type != "IDAT" ||
      png.chunks[2].type != "IEND" || png.chunks[0].data.size() != 13 || !png.chunks[2].data.empty()) {
    png.problem = "chunk layout";
    return png;
  }
  for (const PngChunk& chunk : png.chunks) {
    if (!chunk.crc_ok) {
      png.problem = "crc of " + chunk.type;
      return png;
    }
  }
  const std::vector<uint8_t>& header = png.chunks[0].data;
  png.width = read_be32(&header[0]);
  png.height = read_be32(&header[4]);
  png.bit_depth = header[8];
  png.colour_type = header[9];
  // Rows are taken to have 4 bytes per pixel, and one filter byte precedes each row. An image 2
  // wide and 3 high must therefore inflate to (8 + 1) * 3 = 27 bytes.
  size_t row_bytes = size_t{png.width} * 4;
  std::vector<uint8_t> filtered;
  if (!zlib.inflate(png.chunks[1].data, (row_bytes + 1) * png.height, filtered)) {
    png.problem = "inflate";
    return png;
  }
  png.rgba.reserve(row_bytes * png.height);
  for (uint32_t y = 0; y < png.height; ++y) {
    const uint8_t* row = &filtered[y * (row_bytes + 1)];
    if (row[0] != 0) {
      png.problem = "filter type";
      return png;
    }
    png.rgba.insert(png.rgba.end(), row + 1, row + 1 + row_bytes);
  }
  png.ok = true;
  return png;
}

// A PNG file read and decoded with the system's zlib (problem "missing"
// when the file cannot be read).
inline DecodedPng decode_png_file(const std::string& path) {
  // Loaded on the first call and shared by later ones until the process ends.
  static const SystemZlib zlib;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DecodedPng png;
    png.problem = "missing";
    return png;
  }
  return decode_png(zlib, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace tidemere::testing
