/*
 * Serialises habitat packs and the bank atlas. A habitat pack holds the palette, then each model
 * with its mesh and texture, then a coarse section if some model has coarse levels. The writers
 * that take raw images compress them and pass on to the overloads that do the output, so both
 * routes share one layout. Full and coarse indices go through the same index_bytes, so version 4
 * lane-codes both.
 */
#include "tools/formats/biome_pack_writer.h"

#include <stdexcept>

#include "tools/formats/byte_writer.h"
#include "tools/formats/lane_writer.h"

namespace tidemere {

namespace {

// In version 4 an empty list still yields three bytes, one mode byte for each of the three corner
// lanes.
std::vector<uint8_t> index_bytes(const std::vector<uint32_t>& indices, uint32_t version) {
  std::vector<uint8_t> bytes;
  for (uint32_t i : indices) append_u32(bytes, i);
  if (version == 4) {
    if (bytes.size() % 12 != 0) throw std::invalid_argument("lane-coded indices must be whole triangles");
    bytes = encode_lanes(bytes, 12);
  }
  return bytes;
}

// Joins the levels of all models into one index list, with an entry per level giving its model,
// unit_pixels, start and length. Levels of 300 and 120 indices get starts 0 and 300 in a list of
// 420.
void append_coarse_section(std::vector<uint8_t>& out, const BiomePackInput& input) {
  std::vector<uint8_t> entries;
  std::vector<uint32_t> indices;
  uint32_t entry_count = 0;
  for (size_t m = 0; m < input.models.size(); ++m) {
    for (const BiomeCoarseMesh& level : input.models[m].coarse) {
      append_u32(entries, uint32_t(m));
      append_f32(entries, level.unit_pixels);
      // Has to be read before the insert below, while the list's size is still this level's start.
      append_u32(entries, uint32_t(indices.size()));
      append_u32(entries, uint32_t(level.indices.size()));
      indices.insert(indices.end(), level.indices.begin(), level.indices.end());
      ++entry_count;
    }
  }
  if (entry_count == 0) return;
  append_bytes(out, reinterpret_cast<const uint8_t*>(biome_coarse_magic), 4);
  append_u32(out, uint32_t(input.models.size()));
  append_u32(out, entry_count);
  append_u32(out, uint32_t(indices.size()));
  append_bytes(out, entries.data(), entries.size());
  // The joined list is coded as one buffer, so the starts in the entries count indices in the
  // decoded list, not bytes in the pack.
  const std::vector<uint8_t> bytes = index_bytes(indices, input.version);
  append_bytes(out, bytes.data(), bytes.size());
}

}  // namespace

std::vector<uint8_t> write_biome_pack(const BiomePackInput& input) {
  std::vector<EncodedTexture> textures;
  for (const BiomeModelInput& m : input.models) textures.push_back(encode_texture(m.texture));
  return write_biome_pack(input, textures);
}

std::vector<uint8_t> write_biome_pack(const BiomePackInput& input, const std::vector<EncodedTexture>& textures) {
  if (input.version < 1 || input.version > 4) throw std::invalid_argument("biome pack version must be 1..4");
  // Models and textures are paired by position, so the lengths have to agree before textures[m] is
  // read.
  if (textures.size() != input.models.size()) throw std::invalid_argument("one texture per model");
  std::vector<uint8_t> out;
  // The range check above keeps the version to one digit, so version 4 gives TDB4.
  append_magic(out, std::string("TDB") + char('0' + input.version));
  append_u32(out, uint32_t(input.models.size()));
  const WaterPalette& p = input.palette;
  for (float f : {p.upper[0], p.upper[1], p.upper[2], p.middle[0], p.middle[1], p.middle[2], p.lower[0], p.lower[1],
                  p.lower[2], p.light_base})
    append_f32(out, f);
  for (size_t m = 0; m < input.models.size(); ++m) {
    const BiomeModelInput& model = input.models[m];
    append_u32(out, model.kind);
    append_f32(out, model.depth);
    append_f32(out, model.length);
    append_f32(out, model.height);
    append_u32(out, uint32_t(model.vertices.size()));
    append_u32(out, uint32_t(model.indices.size()));
    std::vector<uint8_t> vertices;
    for (const HabitatVertex& v : model.vertices) {
      for (float f : v.position) append_f32(vertices, f);
      for (float f : v.uv) append_f32(vertices, f);
      append_f32(vertices, v.weight);
    }
    // The vertex count written above stays in whole vertices; lane coding changes only the bytes.
    if (input.version == 4) vertices = encode_lanes(vertices, biome_vertex_size);
    const std::vector<uint8_t> indices = index_bytes(model.indices, input.version);
    append_bytes(out, vertices.data(), vertices.size());
    append_bytes(out, indices.data(), indices.size());
    append_texture(out, textures[m]);
  }
  append_coarse_section(out, input);
  return out;
}

std::vector<uint8_t> write_bank_atlas(const std::array<RgbaImage, bank_count>& images) {
  std::array<std::vector<uint8_t>, bank_count> blocks;
  for (size_t i = 0; i < bank_count; ++i) {
    // Guards the compressor, which gets a bare pointer: 640 x 720 texels at 4 bytes are 1843200
    // bytes.
    if (images[i].width != bank_width || images[i].height != bank_height ||
        images[i].pixels.size() != size_t(bank_width) * bank_height * 4)
      throw std::invalid_argument("bank images are 640 x 720 RGBA8");
    blocks[i] = compress_bc1(images[i].pixels.data(), bank_width, bank_height);
  }
  return write_bank_atlas_bc1(blocks);
}

std::vector<uint8_t> write_bank_atlas_bc1(const std::array<std::vector<uint8_t>, bank_count>& images) {
  std::vector<uint8_t> out;
  append_magic(out, "TDW1");
  append_u32(out, bank_width);
  append_u32(out, bank_height);
  append_u32(out, bank_count);
  for (const auto& image : images) {
    // BC1 spends 8 bytes on each 4 x 4 block: 160 x 180 blocks make 230400 bytes.
    if (image.size() != bank_image_size) throw std::invalid_argument("a bank image is 230400 bytes of BC1");
    append_bytes(out, image.data(), image.size());
  }
  return out;
}

}  // namespace tidemere
