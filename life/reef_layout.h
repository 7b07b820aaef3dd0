// The six reef layouts of "Tropical reef": where each reef module stands and
// the world-space box that fish steer around. Read from the aquarium asset
// pack; drawn by the renderer; avoided and inspected by the fish.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tidemere {

struct ReefModule {
  uint32_t batch = 0;             // draw batch (kind 10..23); batch 9 is inspected by fish
  std::array<float, 16> model{};  // row-major, for row vectors; translation in 12, 13, 14
  std::array<float, 3> tint{};    // multiplies the batch's material factor rgb
  std::array<float, 3> box_min{}; // world-space bounding box
  std::array<float, 3> box_max{};
};

struct ReefLayout {
  uint32_t shadow_texture = 0;     // pack texture number of the baked floor shadow
  std::vector<ReefModule> modules; // 1..256
};

inline constexpr int reef_layout_count = 6;

}  // namespace tidemere
