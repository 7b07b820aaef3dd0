// Turns the generated content into the bytes of aquarium.tdp through the
// shared pack writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/asset_gen/aquarium_content.h"
#include "tools/formats/asset_pack_writer.h"

namespace tidemere::asset_gen {

AssetPackInput pack_input(const AquariumContent& content);

std::vector<uint8_t> write_aquarium_pack(const AquariumContent& content);

// Writes bytes to path through a temporary file beside it, so an
// interrupted build never leaves half a pack behind. False on failure.
bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tidemere::asset_gen
