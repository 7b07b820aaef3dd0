// The six habitat packs: their water colours, scenery and animals, in the
// order the program expects (scenery first, then the animal species in the
// roster order their placement relies on).
#pragma once

#include "tools/formats/biome_pack_writer.h"

namespace tidemere::habitat_gen {

// Habitat index 0..5 as a TDB4 pack ready for write_biome_pack.
BiomePackInput habitat_pack(int habitat_index);

}  // namespace tidemere::habitat_gen
