/*
 * Serialises an aquarium pack as a magic, four counts, textures, batches, mesh data, centres,
 * layouts and an optional coarse section, and can walk finished bytes to find where sections
 * start. The writer without encoded textures encodes them and hands over to the other overload,
 * which does the output. Section order and record sizes are relied on twice, by the append
 * functions and by asset_pack_layout, so a format change has to touch both.
 */
#include "tools/formats/asset_pack_writer.h"

#include <cstring>
#include <stdexcept>

#include "tools/formats/byte_writer.h"
#include "tools/formats/lane_writer.h"

namespace tidemere {
namespace {

// Writes field by field, so struct padding and host byte order do not reach the pack. The fields
// have to add up to pack_vertex_size, because the copy takes exactly that many bytes from each
// serialised vertex.
std::vector<uint8_t> vertex_bytes(const std::vector<PackVertex>& vertices) {
  std::vector<uint8_t> bytes(vertices.size() * pack_vertex_size);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const PackVertex& v = vertices[i];
    std::vector<uint8_t> one;
    for (float f : v.position) append_f32(one, f);
    append_bytes(one, v.normal.data(), 4);
    append_bytes(one, v.tangent.data(), 4);
    for (float f : v.uv) append_f32(one, f);
    append_bytes(one, v.colour.data(), 4);
    append_bytes(one, v.motion.data(), 4);
    std::memcpy(bytes.data() + i * pack_vertex_size, one.data(), pack_vertex_size);
  }
  return bytes;
}

std::vector<uint8_t> index_bytes(const std::vector<uint32_t>& indices) {
  std::vector<uint8_t> bytes;
  bytes.reserve(indices.size() * 4);
  for (uint32_t i : indices) append_u32(bytes, i);
  return bytes;
}

// The order of fields is the stored record, and its length has to equal draw_batch_size, the
// stride asset_pack_layout uses to step over batches.
void append_batch(std::vector<uint8_t>& out, const DrawBatch& b) {
  for (uint32_t v : {b.first_index, b.index_count, b.pigment_texture, b.response_texture, b.kind, b.blended})
    append_u32(out, v);
  for (float f : b.material_factor) append_f32(out, f);
}

// An 8-byte head, then one fixed-size record per module. asset_pack_layout reads the module count
// at offset 4 of the head to skip the rest.
void append_layout(std::vector<uint8_t>& out, const ReefLayout& layout) {
  append_u32(out, layout.shadow_texture);
  append_u32(out, uint32_t(layout.modules.size()));
  for (const ReefModule& m : layout.modules) {
    append_u32(out, m.batch);
    for (float f : m.model) append_f32(out, f);
    for (float f : m.tint) append_f32(out, f);
    for (float f : m.box_min) append_f32(out, f);
    for (float f : m.box_max) append_f32(out, f);
  }
}

}  // namespace

std::string pack_magic(uint32_t version) {
  if (version < 8 || version > 16) throw std::invalid_argument("pack version must be 8..16");
  // The range check keeps the index inside the string: version 10 takes entry 2 and gives TDLA,
  // version 16 takes entry 8 and gives TDLG.
  return std::string("TDL") + "89ABCDEFG"[version - 8];
}

std::vector<uint8_t> write_asset_pack(const AssetPackInput& input) {
  std::vector<EncodedTexture> textures;
  textures.reserve(input.textures.size());
  for (const TextureInput& t : input.textures) textures.push_back(encode_texture(t));
  return write_asset_pack(input, textures);
}

std::vector<uint8_t> write_asset_pack(const AssetPackInput& input, const std::vector<EncodedTexture>& textures) {
  std::vector<uint8_t> out;
  append_magic(out, pack_magic(input.version));
  append_u32(out, uint32_t(textures.size()));
  append_u32(out, uint32_t(input.batches.size()));
  append_u32(out, uint32_t(input.vertices.size()));
  append_u32(out, uint32_t(input.indices.size()));
  for (const EncodedTexture& t : textures) append_texture(out, t);
  for (const DrawBatch& b : input.batches) append_batch(out, b);

  std::vector<uint8_t> vertices = vertex_bytes(input.vertices);
  std::vector<uint8_t> indices = index_bytes(input.indices);
  if (input.version == 16) {
    // The counts already written stay those of the uncoded elements; a reader needs them to work
    // out how long the coded lanes are.
    vertices = encode_lanes(vertices, pack_vertex_size);
    // Lane coding takes whole triangles; a list cut mid-triangle cannot be coded.
    if (indices.size() % 12 != 0) throw std::invalid_argument("lane-coded indices must be whole triangles");
    // One 12-byte element is a triangle, so the three lanes hold its first, second and third
    // corners.
    indices = encode_lanes(indices, 12);
  }
  append_bytes(out, vertices.data(), vertices.size());
  append_bytes(out, indices.data(), indices.size());
  for (const BatchCentre& c : input.centres)
    for (float f : c.centre) append_f32(out, f);
  for (const ReefLayout& layout : input.layouts) append_layout(out, layout);
  // Without ranges nothing is written, even if coarse_indices is filled, and the pack ends after
  // the last layout.
  if (!input.coarse_ranges.empty()) {
    append_bytes(out, coarse_section_magic, 4);
    append_u32(out, uint32_t(input.coarse_ranges.size()));
    append_u32(out, uint32_t(input.coarse_indices.size()));
    for (const IndexRange& r : input.coarse_ranges) {
      append_u32(out, r.first_index);
      append_u32(out, r.index_count);
    }
    std::vector<uint8_t> coarse = index_bytes(input.coarse_indices);
    if (input.version == 16) {
      if (coarse.size() % 12 != 0) throw std::invalid_argument("lane-coded indices must be whole triangles");
      coarse = encode_lanes(coarse, 12);
    }
    append_bytes(out, coarse.data(), coarse.size());
  }
  return out;
}

// Adds up section sizes from the front, reading only counts, payload sizes and lane modes. A read
// beyond the end throws out_of_range.
AssetPackLayout asset_pack_layout(const std::vector<uint8_t>& pack) {
  auto u32 = [&](size_t at) {
    if (at + 4 > pack.size()) throw std::out_of_range("pack too short");
    return uint32_t(pack[at]) | uint32_t(pack[at + 1]) << 8 | uint32_t(pack[at + 2]) << 16 |
           uint32_t(pack[at + 3]) << 24;
  };
  const uint32_t textures = u32(4), batches = u32(8), vertex_count = u32(12), index_count = u32(16);
  const bool lanes = pack.size() >= 4 && pack[3] == 'G';
  size_t at = pack_header_size;
  // The payload size sits at offset 16 of each texture descriptor, and the payload follows the
  // descriptor.
  for (uint32_t t = 0; t < textures; ++t) at += texture_desc_size + u32(at + 16);
  AssetPackLayout layout;
  layout.batches = at;
  at += size_t(batches) * draw_batch_size;
  layout.vertices = at;
  // Lane coding: one mode byte per lane (plus an exponent in mode 4).
  auto coded_size = [&](size_t start, size_t element, size_t count) {
    size_t pos = start;
    for (size_t k = 0; k < element / 4; ++k) {
      if (pos >= pack.size()) throw std::out_of_range("pack too short");
      // Every mode spends 4 bytes per element, so a lane of 100 elements takes 401 bytes, or 402
      // in mode 4.
      pos += (pack[pos] == 4 ? 2 : 1) + 4 * count;
    }
    return pos - start;
  };
  at += lanes ? coded_size(at, pack_vertex_size, vertex_count) : size_t(vertex_count) * pack_vertex_size;
  layout.indices = at;
  // Coded elements are triangles: 300 indices make 100 elements in three lanes, 1203 bytes when no
  // lane uses mode 4.
  at += lanes ? coded_size(at, 12, index_count / 3) : size_t(index_count) * 4;
  layout.centres = at;
  at += size_t(batches) * batch_centre_size;
  layout.layouts = at;
  for (int l = 0; l < reef_layout_count; ++l) at += 8 + size_t(u32(at + 4)) * reef_module_size;
  layout.end = at;
  return layout;
}

}  // namespace tidemere
