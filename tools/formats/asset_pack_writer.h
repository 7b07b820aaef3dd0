// Writer of the aquarium asset pack (aquarium.tdp) from plain records.
// The writer trusts its input and writes it as given (counts come from the
// vector sizes); the program's reader is what validates a pack.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "life/reef_layout.h"
#include "render/asset_pack.h"
#include "tools/formats/texture_writer.h"

namespace tidemere {

struct AssetPackInput {
  uint32_t version = 16;  // 8..16; 16 lane-codes the vertex and index data
  std::vector<TextureInput> textures;  // 7..96, numbered in this order
  std::vector<DrawBatch> batches;      // 1..128 (14+ from version 10)
  std::vector<PackVertex> vertices;
  std::vector<uint32_t> indices;       // triangle list
  std::vector<BatchCentre> centres;    // one per batch
  std::array<ReefLayout, reef_layout_count> layouts;
  // The coarse section after the layouts (asset_pack.h), written when
  // coarse_ranges is not empty: one range per batch into coarse_indices.
  std::vector<IndexRange> coarse_ranges;
  std::vector<uint32_t> coarse_indices;
};

// "TDL8" .. "TDLG" for versions 8 .. 16.
std::string pack_magic(uint32_t version);

std::vector<uint8_t> write_asset_pack(const AssetPackInput& input);

// The same with textures already encoded (input.textures is then ignored),
// for content that is compressed once and for hand-made payloads.
std::vector<uint8_t> write_asset_pack(const AssetPackInput& input, const std::vector<EncodedTexture>& textures);

// Offsets of the sections of a pack written from input and these textures,
// for fixtures that patch single fields.
struct AssetPackLayout {
  size_t batches = 0;   // first DrawBatch
  size_t vertices = 0;  // vertex data
  size_t indices = 0;   // index data
  size_t centres = 0;   // first BatchCentre
  size_t layouts = 0;   // first ReefLayout
  size_t end = 0;       // end of the sixth layout: the coarse section, if any, starts here
};
AssetPackLayout asset_pack_layout(const std::vector<uint8_t>& pack);

}  // namespace tidemere
