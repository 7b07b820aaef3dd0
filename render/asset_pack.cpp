/*
 * Parses an aquarium pack in one forward pass over the stream, so the order of the reads is the
 * file format itself. The header's counts size the later tables and buffers, which is why they are
 * range checked first, and the batch table then serves to check the layouts and the coarse meshes.
 * A fault in a required part ends the read through fail, while one in the coarse section only
 * yields empty coarse meshes. Draw order and texture roles are worked out separately, from the
 * finished tables alone.
 */
#include "render/asset_pack.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"
#include "render/texture_payload.h"

namespace tidemere {
namespace {

constexpr const char* incomplete = "Incomplete native aquarium asset pack";
constexpr const char* invalid_header = "Invalid native aquarium asset header";

void read_or_fail(InputStream& in, void* out, size_t size) {
  if (!in.read_all(out, size)) fail(incomplete);
}

PackHeader read_header(InputStream& in) {
  uint8_t raw[pack_header_size];
  read_or_fail(in, raw, sizeof raw);
  PackHeader header;
  header.version.version = pack_version_from_magic(raw);
  if (header.version.version == 0) fail(invalid_header);
  // The four counts follow the 4-byte magic. They are bounded below before any table is allocated
  // from them.
  header.texture_count = u32_at(raw + 4);
  header.batch_count = u32_at(raw + 8);
  header.vertex_count = u32_at(raw + 12);
  header.index_count = u32_at(raw + 16);
  // Unsigned differences, so that a count of 0 wraps around and is refused.
  if (header.texture_count - min_pack_textures > max_pack_textures - min_pack_textures ||
      header.batch_count - 1 > max_pack_batches - 1 || header.vertex_count > max_pack_vertices ||
      header.index_count > max_pack_indices)
    fail(invalid_header);
  // This also guarantees that batch 8 exists from version 10 on, where resolve_texture_roles takes
  // tissue_map from it.
  if (header.version.at_least(10) && header.batch_count < min_batches_from_version_10)
    fail("Incomplete coral material table");
  return header;
}

void read_textures(InputStream& in, const PackHeader& header, const AssetPackSinks& sinks) {
  for (uint32_t t = 0; t < header.texture_count; ++t) {
    uint8_t raw[texture_desc_size];
    read_or_fail(in, raw, sizeof raw);
    DecodedTexture texture;
    texture.width = u32_at(raw);
    texture.height = u32_at(raw + 4);
    texture.mip_count = u32_at(raw + 8);
    texture.format = u32_at(raw + 12);
    const uint32_t payload_size = u32_at(raw + 16);
    if (texture.width < 1 || texture.width > max_pack_texture_extent || texture.height < 1 ||
        texture.height > max_pack_texture_extent || texture.mip_count < 1 || texture.mip_count > max_pack_mips)
      fail("Invalid texture description");
    // Decoding runs even without a sink, because each payload stands between two descriptions and
    // has to be consumed to reach the next one.
    texture.bytes = decode_texture(in, texture.width, texture.height, texture.mip_count, texture.format, payload_size);
    texture.bc3 = decodes_to_bc3(texture.format);
    // The texture is a local of this iteration, so a sink must take or copy what it wants to keep
    // before it returns.
    if (sinks.texture) sinks.texture(t, texture);
  }
}

std::vector<DrawBatch> read_batches(InputStream& in, const PackHeader& header) {
  std::vector<uint8_t> raw(size_t(header.batch_count) * draw_batch_size);
  read_or_fail(in, raw.data(), raw.size());
  std::vector<DrawBatch> batches(header.batch_count);
  for (uint32_t b = 0; b < header.batch_count; ++b) {
    // Each 40-byte entry is six uint32 fields at offsets 0..20, then four floats at 24..36.
    const uint8_t* p = raw.data() + size_t(b) * draw_batch_size;
    DrawBatch& batch = batches[b];
    batch.first_index = u32_at(p);
    batch.index_count = u32_at(p + 4);
    batch.pigment_texture = u32_at(p + 8);
    batch.response_texture = u32_at(p + 12);
    batch.kind = u32_at(p + 16);
    batch.blended = u32_at(p + 20);
    for (int i = 0; i < 4; ++i) batch.material_factor[i] = f32_at(p + 24 + 4 * i);
    // The sum is taken in 64 bits because it could wrap in 32: first_index 4294967290 plus 12
    // would come out as 6 and pass. Later code indexes the buffers and textures by these fields,
    // relying on this check.
    if (uint64_t(batch.first_index) + batch.index_count > header.index_count || batch.index_count % 3 != 0 ||
        batch.pigment_texture >= header.texture_count || batch.response_texture >= header.texture_count)
      fail("Invalid draw batch");
  }
  return batches;
}

std::vector<BatchCentre> read_centres(InputStream& in, const PackHeader& header) {
  std::vector<uint8_t> raw(size_t(header.batch_count) * batch_centre_size);
  read_or_fail(in, raw.data(), raw.size());
  std::vector<BatchCentre> centres(header.batch_count);
  for (uint32_t b = 0; b < header.batch_count; ++b)
    for (int i = 0; i < 3; ++i) centres[b].centre[i] = f32_at(raw.data() + size_t(b) * batch_centre_size + 4 * i);
  return centres;
}

ReefLayout read_layout(InputStream& in, uint32_t texture_entries, const std::vector<DrawBatch>& batches) {
  uint8_t head[8];
  read_or_fail(in, head, sizeof head);
  ReefLayout layout;
  layout.shadow_texture = u32_at(head);
  const uint32_t module_count = u32_at(head + 4);
  // The module count is bounded before it sizes the allocation below; a layout without modules is
  // refused.
  if (layout.shadow_texture >= texture_entries || module_count < 1 || module_count > max_layout_modules)
    fail("Invalid habitat layout");
  std::vector<uint8_t> raw(size_t(module_count) * reef_module_size);
  read_or_fail(in, raw.data(), raw.size());
  layout.modules.resize(module_count);
  for (uint32_t m = 0; m < module_count; ++m) {
    const uint8_t* p = raw.data() + size_t(m) * reef_module_size;
    ReefModule& module = layout.modules[m];
    module.batch = u32_at(p);
    // A module's 104 bytes are the batch number at 0, the matrix at 4..67, the tint at 68..79 and
    // the box corners at 80..91 and 92..103.
    for (int i = 0; i < 16; ++i) module.model[i] = f32_at(p + 4 + 4 * i);
    for (int i = 0; i < 3; ++i) {
      module.tint[i] = f32_at(p + 68 + 4 * i);
      module.box_min[i] = f32_at(p + 80 + 4 * i);
      module.box_max[i] = f32_at(p + 92 + 4 * i);
    }
    // The batch number is compared first, so the kind lookups after it stay inside the table. Only
    // kinds 10..23 may be placed as reef modules.
    if (module.batch >= batches.size() || batches[module.batch].kind < 10 || batches[module.batch].kind > 23)
      fail("Invalid reef module");
  }
  return layout;
}

// The least and greatest vertex each batch's full mesh uses (least >
// greatest for an empty batch).
struct VertexSpan {
  // Starting from the opposite extremes lets the first vertex replace both values.
  uint32_t least = UINT32_MAX;
  uint32_t greatest = 0;
};

std::vector<VertexSpan> vertex_spans(const std::vector<uint8_t>& indices, const std::vector<DrawBatch>& batches) {
  std::vector<VertexSpan> spans(batches.size());
  for (size_t b = 0; b < batches.size(); ++b) {
    VertexSpan& span = spans[b];
    for (uint32_t i = 0; i < batches[b].index_count; ++i) {
      // first_index counts indices, not bytes, hence the factor 4. read_batches has already kept
      // the whole range inside the buffer.
      const uint32_t v = u32_at(indices.data() + 4 * (size_t(batches[b].first_index) + i));
      span.least = std::min(span.least, v);
      span.greatest = std::max(span.greatest, v);
    }
  }
  return spans;
}

// The coarse section, or nothing when it is absent or fails a check.
CoarseMeshes read_coarse_meshes(InputStream& in, const PackHeader& header, const std::vector<DrawBatch>& batches,
                                const std::vector<VertexSpan>& spans) {
  uint8_t head[12];
  // A pack that ends right after the last layout fails this read and is still valid.
  if (!in.read_all(head, sizeof head) || std::memcmp(head, coarse_section_magic, 4) != 0) return {};
  const uint32_t batch_count = u32_at(head + 4), index_count = u32_at(head + 8);
  if (batch_count != header.batch_count || index_count > max_pack_indices || index_count % 3 != 0) return {};
  std::vector<uint8_t> raw(size_t(batch_count) * coarse_range_size);
  if (!in.read_all(raw.data(), raw.size())) return {};
  CoarseMeshes coarse;
  coarse.ranges.resize(batch_count);
  for (uint32_t b = 0; b < batch_count; ++b) {
    IndexRange& r = coarse.ranges[b];
    r.first_index = u32_at(raw.data() + size_t(b) * coarse_range_size);
    r.index_count = u32_at(raw.data() + size_t(b) * coarse_range_size + 4);
    // Besides bounding the range, this keeps first_index + index_count from wrapping in the 32-bit
    // loop further down.
    if (uint64_t(r.first_index) + r.index_count > index_count || r.index_count % 3 != 0 ||
        r.index_count > batches[b].index_count)
      return {};
  }
  std::vector<uint8_t> bytes;
  // read_buffer reports bad data by throwing Error, which would abort the whole load. Here it only
  // costs the optional meshes; other exceptions still pass through.
  try {
    bytes = read_buffer(in, size_t(index_count) * 4, 12, header.version.lane_coded(), incomplete);
  } catch (const Error&) {
    return {};
  }
  coarse.indices.resize(index_count);
  for (uint32_t i = 0; i < index_count; ++i) coarse.indices[i] = u32_at(bytes.data() + 4 * size_t(i));
  for (uint32_t b = 0; b < batch_count; ++b) {
    const IndexRange& r = coarse.ranges[b];
    for (uint32_t i = r.first_index; i < r.first_index + r.index_count; ++i) {
      const uint32_t v = coarse.indices[i];
      // One index outside its batch's span discards the coarse meshes of every batch, not just
      // this one.
      if (v < spans[b].least || v > spans[b].greatest || v >= header.vertex_count) return {};
    }
  }
  return coarse;
}

}  // namespace

// The fourth byte carries the version: '8' gives 8, 'A' gives 10 and 'G' gives 16. The loop stops
// at nine characters so that the string's terminating zero never matches as a tenth version.
uint32_t pack_version_from_magic(const uint8_t magic[4]) {
  static constexpr char versions[] = "89ABCDEFG";
  if (magic[0] != 'T' || magic[1] != 'D' || magic[2] != 'L') return 0;
  for (uint32_t i = 0; i < 9; ++i)
    if (magic[3] == uint8_t(versions[i])) return 8 + i;
  return 0;
}

AssetPackTables read_asset_pack(InputStream& in, const AssetPackSinks& sinks) {
  AssetPackTables tables;
  tables.header = read_header(in);
  // A reference into the tables being built, so the readers below see the checked header.
  const PackHeader& header = tables.header;
  read_textures(in, header, sinks);
  tables.batches = read_batches(in, header);

  const bool lanes = header.version.lane_coded();
  std::vector<uint8_t> vertices =
      read_buffer(in, size_t(header.vertex_count) * pack_vertex_size, pack_vertex_size, lanes, incomplete);
  if (sinks.vertices) sinks.vertices(vertices);
  vertices = {};
  std::vector<uint8_t> indices = read_buffer(in, size_t(header.index_count) * 4, 12, lanes, incomplete);
  // The spans are taken before the sink runs, since it receives the buffer by mutable reference,
  // and are kept for the coarse section, which comes only after the indices have been dropped.
  const std::vector<VertexSpan> spans = vertex_spans(indices, tables.batches);
  if (sinks.indices) sinks.indices(indices);
  indices = {};

  tables.centres = read_centres(in, header);
  for (auto& layout : tables.layouts) layout = read_layout(in, header.texture_count, tables.batches);
  tables.coarse = read_coarse_meshes(in, header, tables.batches, spans);
  return tables;
}

// Two passes keep file order within each group: blended values 0, 2, 0, 1 give the order 0, 2, 1,
// 3.
std::vector<uint32_t> build_draw_order(const std::vector<DrawBatch>& batches) {
  std::vector<uint32_t> order;
  order.reserve(batches.size());
  for (uint32_t b = 0; b < batches.size(); ++b)
    if (batches[b].blended == 0) order.push_back(b);
  for (uint32_t b = 0; b < batches.size(); ++b)
    if (batches[b].blended != 0) order.push_back(b);
  return order;
}

// Most roles are counted back from the last texture. With 20 textures, version 15 gives stone_map
// 19, detail_map 18, grain_response 17, night_ripples 16 and so on down to bed_irradiance 13,
// while version 8 shares 18 between detail_map and grain_response. The header's minimum of 7
// textures keeps n - 7 from wrapping below 0.
PackTextureRoles resolve_texture_roles(const PackVersion& version, uint32_t texture_count,
                                       const std::vector<DrawBatch>& batches) {
  const uint32_t n = texture_count;
  PackTextureRoles roles;
  roles.stone_map = n - 1;
  roles.detail_map = n - 2;
  roles.grain_response = version.at_least(9) ? n - 3 : n - 2;
  // The fallbacks 1 and 2 here and below are the fixed positions of ripple_map and grain_map.
  roles.night_ripples = version.at_least(10) ? n - 4 : 1;
  roles.sand_plate = version.at_least(13) ? n - 5 : 2;
  roles.sand_relief = version.at_least(14) ? n - 6 : 2;
  roles.bed_irradiance = version.at_least(15) ? n - 7 : 2;
  roles.tissue_map = version.at_least(10) && batches.size() > 8 ? batches[8].pigment_texture : n - 2;
  return roles;
}

}  // namespace tidemere
