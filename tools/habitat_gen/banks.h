// The panoramic banks: for each of the habitats 0..4 one 640 x 720 picture
// whose left half is the bank beyond the left edge of the reference frame
// and whose right half the bank beyond the right edge, each painted from
// the frame's edge (open water) outward (dense growth), surface at the top.
#pragma once

#include <array>

#include "tools/formats/biome_pack_writer.h"

namespace tidemere::habitat_gen {

std::array<RgbaImage, bank_count> bank_images();

}  // namespace tidemere::habitat_gen
