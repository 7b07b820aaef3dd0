// Lane coding of mesh data. A buffer of elements of S bytes is stored as S/4
// lanes, lane k holding the k-th 4-byte column of every element; each lane
// picks the transform that makes its bytes most regular (plain values,
// byte planes, deltas, deltas against lane 0, or fixed-point floats).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/read_buffer.h"

namespace tidemere {

enum class LaneMode : uint8_t {
  Plain = 0,       // C little-endian 32-bit values
  Planes = 1,      // four byte planes of the values
  Delta = 2,       // planes of zigzag deltas to the previous element
  LaneZero = 3,    // planes of zigzag differences to lane 0 of the element
  FixedFloat = 4,  // planes of zigzag deltas of v, stored as float(v) * 2^-e
};

inline constexpr uint8_t max_lane_mode = 4;
inline constexpr uint8_t max_lane_exponent = 24;

inline uint32_t zigzag_decode(uint32_t u) { return (u >> 1) ^ (0u - (u & 1u)); }
inline uint32_t zigzag_encode(uint32_t v) { return (v << 1) ^ (0u - (v >> 31)); }

// Decodes a lane-coded buffer of byte_length bytes (element_size divides it)
// from the stream. Fails with "Invalid mesh dimensions", "Invalid mesh lane"
// or "Incomplete scene payload".
std::vector<uint8_t> decode_lanes(InputStream& in, size_t byte_length, size_t element_size);

}  // namespace tidemere
