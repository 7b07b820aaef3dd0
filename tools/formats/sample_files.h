// Small but complete inputs for every file format: the fixtures of the
// format tests and the seeds of the fuzz targets. Each passes its reader.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/formats/asset_pack_writer.h"
#include "tools/formats/biome_pack_writer.h"
#include "tools/formats/clock_pack_writer.h"
#include "tools/formats/language_pack_writer.h"

namespace tidemere {

// An aquarium pack of the version with texture_count 1 x 1 textures (of
// mixed formats), batch_count batches (batch 0 a reef module of kind 10, the
// rest fish of kind 1 and every third one blended), one triangle per batch
// over a shared vertex buffer, and six layouts of one module each.
AssetPackInput sample_asset_pack(uint32_t version, uint32_t texture_count = 7, uint32_t batch_count = 14);

// The same pack with a coarse section: each even batch's coarse mesh is its
// one triangle turned (b + 1, b + 2, b), the odd batches have none.
AssetPackInput with_sample_coarse_section(AssetPackInput pack);

// A habitat pack for habitat_index with a scenery model first and exactly
// the animal models its roster needs, textures in several formats.
BiomePackInput sample_biome_pack(uint32_t version, int habitat_index);

// Five bank images of distinct BC1 bytes (image i filled with byte 16 + i).
std::array<std::vector<uint8_t>, bank_count> sample_bank_images();

// Six sheets of the given height with a few glyphs each.
LanguagePackInput sample_language_pack(uint32_t height = 8);

// Seven faces of the given height with distinct BC3 bytes, relief and etch.
ClockPackInput sample_clock_pack(uint32_t face_height = 8);
std::array<ClockFaceData, clock_face_count> sample_clock_faces(uint32_t face_height = 8);

}  // namespace tidemere
