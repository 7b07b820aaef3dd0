// An 8-bit coverage image: the rendered form of one text before it is placed
// in its language sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tidemere {

struct CoverageImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height, row by row; 255 = full ink

  size_t index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
  uint8_t& at(int x, int y) { return pixels[index(x, y)]; }
  uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
};

inline CoverageImage blank_coverage(int width, int height) {
  return CoverageImage{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 0)};
}

}  // namespace tidemere
