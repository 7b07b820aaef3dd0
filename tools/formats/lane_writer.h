// Lane coding of mesh data for the writers: every 4-byte column of the
// elements becomes one lane, coded in the mode that leaves the fewest
// non-zero bytes (ties go to the lower mode), so it compresses well.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/mesh_payload.h"

namespace tidemere {

// Codes one lane of values in the given mode. Nothing when the mode cannot
// represent the lane exactly (mode 3 in lane 0, a float lane that is no
// fixed-point value for any exponent 0..24).
std::optional<std::vector<uint8_t>> encode_lane(const std::vector<uint32_t>& values,
                                               const std::vector<uint32_t>& lane_zero, bool is_lane_zero,
                                               LaneMode mode);

// The whole lane-coded buffer; modes, when given, forces one mode per lane
// (it must be able to represent the lane).
std::vector<uint8_t> encode_lanes(const std::vector<uint8_t>& bytes, size_t element_size,
                                  const std::vector<LaneMode>& modes = {});

// The mode encode_lanes picks for each lane.
std::vector<LaneMode> choose_lane_modes(const std::vector<uint8_t>& bytes, size_t element_size);

}  // namespace tidemere
