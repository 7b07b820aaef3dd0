// Writer of the clock pack (clocks.tdc) from plain records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "clock/clock_pack.h"
#include "tools/formats/texture_writer.h"

namespace tidemere {

struct ClockFaceInput {
  RgbaImage image;  // 384 wide, height 4..1024 and a multiple of 4; compressed to BC3
  std::array<float, 4> dial{};
  std::array<float, 4> carving{};
};

struct ClockPackInput {
  std::array<ClockFaceInput, clock_face_count> faces;
  PlainImage relief;  // 192 x 32
  PlainImage etch;    // 1536 x 560
};

std::vector<uint8_t> write_clock_pack(const ClockPackInput& input);
// Faces already compressed (ClockFaceData::bc3), for fixtures.
std::vector<uint8_t> write_clock_pack(const std::array<ClockFaceData, clock_face_count>& faces,
                                      const PlainImage& relief, const PlainImage& etch);

}  // namespace tidemere
