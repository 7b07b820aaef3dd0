#include "habitat/biome_pack.h"

#include <cstring>

#include "platform/error.h"
#include "render/texture_payload.h"

namespace tidemere {
namespace {

constexpr const char* incomplete = "Incomplete biome asset";
constexpr const char* invalid_mesh = "Invalid biome mesh";
constexpr std::array<size_t, habitat_count> roster_base = {2, 2, 3, 2, 3, 2};
constexpr std::array<const char*, habitat_count> file_names = {"G.tdb", "H.tdb", "I.tdb", "J.tdb", "K.tdb", "L.tdb"};

uint32_t u32_or_fail(InputStream& in) {
  uint32_t v = 0;
  if (!read_u32(in, v)) fail(incomplete);
  return v;
}

float f32_or_fail(InputStream& in) {
  float v = 0;
  if (!read_f32(in, v)) fail(incomplete);
  return v;
}

void read_model(InputStream& in, const BiomeVersion& version, BiomeModelData& model, const BiomeSinks& sinks) {
  model.kind = u32_or_fail(in);
  model.depth = f32_or_fail(in);
  model.length = f32_or_fail(in);
  model.height = f32_or_fail(in);
  model.vertex_count = u32_or_fail(in);
  model.index_count = u32_or_fail(in);
  if (model.kind > version.kind_limit() || model.vertex_count < min_biome_vertices ||
      model.vertex_count > max_biome_vertices || model.index_count > max_biome_indices || model.index_count % 3 != 0)
    fail(invalid_mesh);

  model.vertices = read_buffer(in, size_t(model.vertex_count) * biome_vertex_size, biome_vertex_size,
                               version.lane_coded(), incomplete);
  if (sinks.vertices) sinks.vertices(model);
  model.indices = read_buffer(in, size_t(model.index_count) * 4, 12, version.lane_coded(), incomplete);
  if (sinks.indices) sinks.indices(model);

  DecodedTexture& texture = model.texture;
  texture.width = u32_or_fail(in);
  texture.height = u32_or_fail(in);
  texture.mip_count = u32_or_fail(in);
  texture.format = u32_or_fail(in);
  const uint32_t payload_size = u32_or_fail(in);
  if (texture.width < 1 || texture.width > max_biome_texture_extent || texture.height < 1 ||
      texture.height > max_biome_texture_extent || texture.mip_count < 1 || texture.mip_count > max_biome_mips)
    fail("Invalid biome material");
  texture.bytes = decode_texture(in, texture.width, texture.height, texture.mip_count, texture.format, payload_size);
  texture.bc3 = decodes_to_bc3(texture.format);
  if (sinks.texture) sinks.texture(model);
}

}  // namespace

uint32_t biome_version_from_magic(const uint8_t magic[4]) {
  if (magic[0] != 'T' || magic[1] != 'D' || magic[2] != 'B') return 0;
  return magic[3] >= '1' && magic[3] <= '4' ? uint32_t(magic[3] - '0') : 0;
}

bool is_scenery_kind(uint32_t kind) {
  return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 10 || kind == 12;
}

size_t expected_roster_size(int habitat_index, const BiomeVersion& version) {
  if (habitat_index < 0 || habitat_index >= habitat_count) return 0;
  return roster_base[habitat_index] + (version.version_2_or_later() ? 2 : 0) +
         (version.extended_kinds() && habitat_index == 4 ? 1 : 0);
}

const char* biome_file_name(int habitat_index) {
  return habitat_index >= 0 && habitat_index < habitat_count ? file_names[habitat_index] : "";
}

BiomePackInfo read_biome_pack(InputStream& in, int habitat_index, const BiomeSinks& sinks) {
  uint8_t magic[4];
  if (!in.read_all(magic, 4)) fail(incomplete);
  const uint32_t model_count = u32_or_fail(in);
  BiomePackInfo info;
  info.version.version = biome_version_from_magic(magic);
  if (info.version.version == 0 || model_count < 1 || model_count > max_biome_models) fail("Invalid biome pack");

  WaterPalette& p = info.palette;
  for (float* f : {&p.upper[0], &p.upper[1], &p.upper[2], &p.middle[0], &p.middle[1], &p.middle[2], &p.lower[0],
                   &p.lower[1], &p.lower[2], &p.light_base})
    *f = f32_or_fail(in);

  for (uint32_t m = 0; m < model_count; ++m) {
    BiomeModelData model;
    read_model(in, info.version, model, sinks);
    info.kinds.push_back(model.kind);
    if (!is_scenery_kind(model.kind)) info.roster.push_back(m);
  }
  if (habitat_index < 0 || habitat_index >= habitat_count ||
      info.roster.size() != expected_roster_size(habitat_index, info.version))
    fail("Incomplete habitat animal roster");
  return info;
}

}  // namespace tidemere
