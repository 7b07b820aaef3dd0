// Everything the aquarium pack holds, as the generator builds it in
// memory: textures (numbered in pack order), draw batches with their
// meshes, and the six reef layouts.
//
// Texture numbering: 0 water column, 1 surface ripples, 2 sand grain,
// 3 caustics (the surfaces' light map), then the batch and layout textures,
// and at the end, counted from the back (n = texture count): n-7 bed
// irradiance atlas, n-6 sand relief, n-5 sand plate, n-4 night ripples,
// n-3 sand grain response, n-2 detail noise, n-1 stone.
//
// Batches: 0 floor tile, 1..17 reef modules (reef_layout_table.h), then per
// fish species in mesh kind order its body (opaque), eyes (opaque, material
// red below 0.01 for the sharp eye highlight) and fins (blended, material
// alpha above 0.5 for the membrane shading).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "life/reef_layout.h"
#include "tools/asset_gen/image.h"
#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

enum class TextureStorage { Rgba8, WebpLossy, WebpLossless };

struct ContentTexture {
  std::string name;  // for the debug dump
  Image image;
  TextureStorage storage = TextureStorage::WebpLossy;
  uint32_t mip_count = 1;
};

struct ContentBatch {
  uint32_t kind = 0;
  uint32_t pigment = 0;   // texture numbers
  uint32_t response = 0;
  uint32_t blended = 0;
  std::array<float, 4> material{1, 1, 1, 1};
  Mesh mesh;
  // The software device's coarser triangle list over mesh's vertices
  // (coarse_mesh.h); empty: it draws the full mesh.
  std::vector<uint32_t> coarse_indices;
};

struct AquariumContent {
  std::vector<ContentTexture> textures;
  std::vector<ContentBatch> batches;
  std::array<ReefLayout, reef_layout_count> layouts;
};

inline constexpr uint32_t aquarium_pack_version = 16;
inline constexpr int bed_irradiance_size = 1024;

// Full mip chain length for a width x height texture (at most 14).
uint32_t full_mip_count(int width, int height);

AquariumContent build_aquarium_content();

// Centre of a mesh's bounds, the batch centre of the pack.
Vec3 mesh_centre(const Mesh& mesh);

}  // namespace tidemere::asset_gen
