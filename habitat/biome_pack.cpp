/*
 * Parses a biome pack front to back: magic and model count, palette, models, then an optional
 * section of coarse meshes. Each model's vertices, indices and texture go to the sinks as soon as
 * they are read, so the stream is never rewound. Errors in the main part go through fail, while a
 * bad coarse section only leaves the coarse result empty. The vertex and index counts gathered
 * from the models are what the coarse section is checked against.
 */
#include "habitat/biome_pack.h"

#include <cmath>
#include <cstring>

#include "platform/error.h"
#include "render/texture_payload.h"

namespace tidemere {
namespace {

constexpr const char* incomplete = "Incomplete biome asset";
constexpr const char* invalid_mesh = "Invalid biome mesh";
// Animals expected per habitat in a version 1 pack; expected_roster_size adds what later versions
// bring.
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

// The sinks run between reads, so a model whose texture proves invalid has already had its
// vertices and indices delivered.
void read_model(InputStream& in, const BiomeVersion& version, BiomeModelData& model, const BiomeSinks& sinks) {
  model.kind = u32_or_fail(in);
  model.depth = f32_or_fail(in);
  model.length = f32_or_fail(in);
  model.height = f32_or_fail(in);
  model.vertex_count = u32_or_fail(in);
  model.index_count = u32_or_fail(in);
  // The counts are bounded before they size any buffer. An index count of 0 passes.
  if (model.kind > version.kind_limit() || model.vertex_count < min_biome_vertices ||
      model.vertex_count > max_biome_vertices || model.index_count > max_biome_indices || model.index_count % 3 != 0)
    fail(invalid_mesh);

  model.vertices = read_buffer(in, size_t(model.vertex_count) * biome_vertex_size, biome_vertex_size,
                               version.lane_coded(), incomplete);
  if (sinks.vertices) sinks.vertices(model);
  // The stride of 12 is one triangle, three 4-byte indices.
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

// The coarse section, or nothing when it is absent or fails a check: the
// full meshes are always there to draw instead.
BiomeCoarseMeshes read_coarse_section(InputStream& in, const BiomeVersion& version,
                                      const std::vector<uint32_t>& vertex_counts,
                                      const std::vector<uint32_t>& index_counts) {
  uint8_t head[16];
  if (!in.read_all(head, sizeof head) || std::memcmp(head, biome_coarse_magic, 4) != 0) return {};
  const uint32_t model_count = u32_at(head + 4), entry_count = u32_at(head + 8), index_count = u32_at(head + 12);
  // model_count is matched first, which keeps the product in the entry limit small.
  if (model_count != vertex_counts.size() || entry_count > model_count * max_biome_coarse_levels ||
      index_count > max_biome_indices || index_count % 3 != 0)
    return {};
  std::vector<uint8_t> raw(size_t(entry_count) * biome_coarse_entry_size);
  if (!in.read_all(raw.data(), raw.size())) return {};
  BiomeCoarseMeshes coarse;
  std::vector<uint32_t> levels(model_count, 0);
  for (uint32_t e = 0; e < entry_count; ++e) {
    const uint8_t* p = raw.data() + size_t(e) * biome_coarse_entry_size;
    const BiomeCoarseEntry entry{u32_at(p), f32_at(p + 4), u32_at(p + 8), u32_at(p + 12)};
    // The model number is tested first because it indexes the arrays after it. The sum is taken in
    // 64 bits: in 32, a first index of 0xFFFFFFFF plus 3 would wrap to 2 and pass.
    if (entry.model >= model_count || !std::isfinite(entry.unit_pixels) || entry.unit_pixels <= 0 ||
        entry.index_count == 0 || entry.index_count % 3 != 0 || entry.index_count > index_counts[entry.model] ||
        uint64_t(entry.first_index) + entry.index_count > index_count || ++levels[entry.model] > max_biome_coarse_levels)
      return {};
    // Within one model unit_pixels must strictly fall in file order: 4, 2, 1 is accepted, while 2,
    // 2 or 1, 2 drops the section. Entries of different models may interleave.
    for (const BiomeCoarseEntry& before : coarse.entries)
      if (before.model == entry.model && before.unit_pixels <= entry.unit_pixels) return {};
    coarse.entries.push_back(entry);
  }
  std::vector<uint8_t> bytes;
  // An Error here would otherwise reject a pack whose full meshes have already loaded.
  try {
    bytes = read_buffer(in, size_t(index_count) * 4, 12, version.lane_coded(), incomplete);
  } catch (const Error&) {
    return {};
  }
  coarse.indices.resize(index_count);
  for (uint32_t i = 0; i < index_count; ++i) coarse.indices[i] = u32_at(bytes.data() + 4 * size_t(i));
  // Coarse meshes reuse their model's full vertices, so each index an entry covers must lie below
  // that model's vertex count.
  for (const BiomeCoarseEntry& entry : coarse.entries)
    for (uint32_t i = entry.first_index; i < entry.first_index + entry.index_count; ++i)
      if (coarse.indices[i] >= vertex_counts[entry.model]) return {};
  return coarse;
}

}  // namespace

// Gives 1 to 4 for a known magic, such as 3 for "TDB3", and 0 for anything else.
uint32_t biome_version_from_magic(const uint8_t magic[4]) {
  if (magic[0] != 'T' || magic[1] != 'D' || magic[2] != 'B') return 0;
  return magic[3] >= '1' && magic[3] <= '4' ? uint32_t(magic[3] - '0') : 0;
}

// Kinds not listed here count as animals and enter the roster.
bool is_scenery_kind(uint32_t kind) {
  return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 10 || kind == 12;
}

// Habitat 4 expects 3 animals in version 1, and 3 + 2 + 1 = 6 once both additions apply.
size_t expected_roster_size(int habitat_index, const BiomeVersion& version) {
  if (habitat_index < 0 || habitat_index >= habitat_count) return 0;
  return roster_base[habitat_index] + (version.version_2_or_later() ? 2 : 0) +
         (version.extended_kinds() && habitat_index == 4 ? 1 : 0);
}

const char* biome_file_name(int habitat_index) {
  return habitat_index >= 0 && habitat_index < habitat_count ? file_names[habitat_index] : "";
}

// The roster can be checked only after the last model, so a caller must be ready to discard what
// its sinks received when this fails.
BiomePackInfo read_biome_pack(InputStream& in, int habitat_index, const BiomeSinks& sinks) {
  uint8_t magic[4];
  if (!in.read_all(magic, 4)) fail(incomplete);
  const uint32_t model_count = u32_or_fail(in);
  BiomePackInfo info;
  info.version.version = biome_version_from_magic(magic);
  if (info.version.version == 0 || model_count < 1 || model_count > max_biome_models) fail("Invalid biome pack");

  WaterPalette& p = info.palette;
  // The list order is the file order of the ten floats.
  for (float* f : {&p.upper[0], &p.upper[1], &p.upper[2], &p.middle[0], &p.middle[1], &p.middle[2], &p.lower[0],
                   &p.lower[1], &p.lower[2], &p.light_base})
    *f = f32_or_fail(in);

  std::vector<uint32_t> vertex_counts, index_counts;
  for (uint32_t m = 0; m < model_count; ++m) {
    // A new model each turn, so buffers do not pile up across the pack.
    BiomeModelData model;
    read_model(in, info.version, model, sinks);
    info.kinds.push_back(model.kind);
    vertex_counts.push_back(model.vertex_count);
    index_counts.push_back(model.index_count);
    // The roster holds model positions, not kinds: kinds 0, 5, 2, 7 give roster 1, 3.
    if (!is_scenery_kind(model.kind)) info.roster.push_back(m);
  }
  // The range test is needed because a bad habitat expects 0 animals, which a pack of scenery
  // alone would match.
  if (habitat_index < 0 || habitat_index >= habitat_count ||
      info.roster.size() != expected_roster_size(habitat_index, info.version))
    fail("Incomplete habitat animal roster");
  info.coarse = read_coarse_section(in, info.version, vertex_counts, index_counts);
  return info;
}

}  // namespace tidemere
