// The program's own minimal PNG writer: 8-bit RGBA, no compression (stored
// deflate blocks), so a capture is exact and needs no library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tidemere {

// A zlib stream (header 78 01, Adler-32 trailer) holding the data in
// stored deflate blocks of at most 65,535 bytes; the last block has BFINAL.
std::vector<uint8_t> zlib_store(const std::vector<uint8_t>& data);

// The complete PNG file of a width x height image given as R, G, B, A bytes,
// rows top to bottom without padding.
// Empty when the size is not positive or there are no pixels.
std::vector<uint8_t> encode_png(int width, int height, const uint8_t* rgba);

// Writes encode_png's bytes to the path (truncating). True when the file
// was opened and written without a stream error.
bool write_png(const std::filesystem::path& path, int width, int height, const uint8_t* rgba);

}  // namespace tidemere
