// Reads a PNG or JPEG photograph into BGRA rows, the layout camera frames
// have, for the probes that run the recognisers on still images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tidemere {

struct BgraImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * 4 bytes a row, B G R A
};

// Throws tidemere::Error "Cannot read image <path>" for a file that is
// missing, of another format, or damaged.
BgraImage read_image_file(const std::string& path);

}  // namespace tidemere
