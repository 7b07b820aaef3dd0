#include "render/mesh_payload.h"

#include <cmath>
#include <cstring>

#include "platform/error.h"

namespace tidemere {
namespace {

struct LaneHeader {
  uint8_t mode = 0;
  uint8_t exponent = 0;
};

// Reads the mode (and exponent) of lane k; false when the lane is not
// decodable, which ends the whole buffer with "Invalid mesh lane".
bool read_lane_header(InputStream& in, size_t lane, LaneHeader& header) {
  if (!in.read_all(&header.mode, 1)) return false;
  if (header.mode > max_lane_mode || (header.mode == 3 && lane == 0)) return false;
  if (header.mode == 4) {
    // The exponent belongs to the lane: a stream ending here ends inside it.
    if (!in.read_all(&header.exponent, 1)) fail("Incomplete scene payload");
    if (header.exponent > max_lane_exponent) return false;
  }
  return true;
}

uint32_t load_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void store_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void decode_lane(const LaneHeader& header, const uint8_t* planes, size_t count, size_t lane, size_t stride,
                 uint8_t* out) {
  uint8_t* column = out + lane * 4;
  if (header.mode == 0) {
    for (size_t i = 0; i < count; ++i) std::memcpy(column + i * stride, planes + i * 4, 4);
    return;
  }
  uint32_t previous = 0;
  const double scale = std::ldexp(1.0, -int(header.exponent));
  for (size_t i = 0; i < count; ++i) {
    uint32_t u = uint32_t(planes[i]) | uint32_t(planes[count + i]) << 8 | uint32_t(planes[2 * count + i]) << 16 |
                 uint32_t(planes[3 * count + i]) << 24;
    uint32_t value = u;
    switch (header.mode) {
      case 2:
        value = previous + zigzag_decode(u);
        previous = value;
        break;
      case 3:
        value = load_u32(out + i * stride) + zigzag_decode(u);
        break;
      case 4: {
        previous += zigzag_decode(u);
        float f = float(double(int32_t(previous)) * scale);
        std::memcpy(&value, &f, 4);
        break;
      }
      default:
        break;
    }
    store_u32(column + i * stride, value);
  }
}

}  // namespace

std::vector<uint8_t> decode_lanes(InputStream& in, size_t byte_length, size_t element_size) {
  if (element_size == 0 || element_size % 4 != 0 || byte_length % element_size != 0) fail("Invalid mesh dimensions");
  const size_t lanes = element_size / 4;
  const size_t count = byte_length / element_size;
  const uint64_t plane_bytes = uint64_t(count) * 4;

  // A file too short for every lane cannot decode; walk its lanes without
  // allocating the output so the failure is the one the data really gives.
  if (in.remaining() < uint64_t(lanes) * (1 + plane_bytes)) {
    for (size_t k = 0; k < lanes; ++k) {
      LaneHeader header;
      if (!read_lane_header(in, k, header)) fail("Invalid mesh lane");
      if (!in.skip(plane_bytes)) fail("Incomplete scene payload");
    }
    fail("Incomplete scene payload");  // unreachable for a consistent stream
  }

  std::vector<uint8_t> out(byte_length);
  std::vector<uint8_t> planes(plane_bytes);
  for (size_t k = 0; k < lanes; ++k) {
    LaneHeader header;
    if (!read_lane_header(in, k, header)) fail("Invalid mesh lane");
    read_exact(in, planes.data(), planes.size());
    if (count) decode_lane(header, planes.data(), count, k, element_size, out.data());
  }
  return out;
}

}  // namespace tidemere
