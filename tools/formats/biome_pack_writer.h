// Writers of the habitat packs (G.tdb .. L.tdb) and of the bank atlas
// (banks.tdw) from plain records. Inputs are written as given.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "habitat/bank_atlas.h"
#include "habitat/biome_pack.h"
#include "tools/formats/texture_writer.h"

namespace tidemere {

// One coarse level of a model (the coarse section in biome_pack.h).
struct BiomeCoarseMesh {
  float unit_pixels = 0;          // falling from one level to the next
  std::vector<uint32_t> indices;  // a triangle list over the model's vertices
};

struct BiomeModelInput {
  uint32_t kind = 0;  // scenery 0, 2, 3, 4, 10, 12; animals otherwise
  float depth = 0;
  float length = 0;
  float height = 0;
  std::vector<HabitatVertex> vertices;  // 3..65535
  std::vector<uint32_t> indices;        // triangle list, up to 400000
  TextureInput texture;                 // 1..2048 square-or-not, 1..12 mips
  std::vector<BiomeCoarseMesh> coarse;  // written after the models when any model has one
};

struct BiomePackInput {
  uint32_t version = 4;  // 1..4 ("TDB1".."TDB4"); 4 lane-codes the meshes
  WaterPalette palette;
  std::vector<BiomeModelInput> models;  // 1..32
};

std::vector<uint8_t> write_biome_pack(const BiomePackInput& input);
// With the model textures already encoded (models[i].texture ignored).
std::vector<uint8_t> write_biome_pack(const BiomePackInput& input, const std::vector<EncodedTexture>& textures);

// Five 640 x 720 RGBA8 images, compressed to BC1.
std::vector<uint8_t> write_bank_atlas(const std::array<RgbaImage, bank_count>& images);
// Five images already as BC1 blocks (230400 bytes each).
std::vector<uint8_t> write_bank_atlas_bc1(const std::array<std::vector<uint8_t>, bank_count>& images);

}  // namespace tidemere
