// The generated habitat packs and bank atlas, read back through the
// program's own readers: each pack loads, holds the species its placement
// relies on, and carries meshes whose recorded extents match their vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "habitat/bank_atlas.h"
#include "habitat/biome_pack.h"
#include "habitat/habitat_renderer.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere {
namespace {

const std::filesystem::path habitat_folder = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/biomes";

struct ReadModel {
  uint32_t kind = 0;
  float length = 0, height = 0;
  float x_extent = 0, y_extent = 0;
  float min_weight = 1e9f, max_weight = -1e9f;
  bool finite = true;
  uint32_t index_count = 0;
  uint32_t max_index = 0;
  uint32_t vertex_count = 0;
  uint32_t width = 0;
};

std::vector<ReadModel> read_pack(int habitat, BiomePackInfo& info) {
  std::vector<ReadModel> models;
  BiomeSinks sinks;
  sinks.vertices = [&](BiomeModelData& m) {
    ReadModel r;
    r.kind = m.kind, r.length = m.length, r.height = m.height, r.vertex_count = m.vertex_count;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (uint32_t v = 0; v < m.vertex_count; ++v) {
      HabitatVertex vertex;
      std::memcpy(&vertex, m.vertices.data() + size_t(v) * biome_vertex_size, biome_vertex_size);
      for (float f : vertex.position) r.finite = r.finite && std::isfinite(f);
      for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], vertex.position[a]), hi[a] = std::max(hi[a], vertex.position[a]);
      r.min_weight = std::min(r.min_weight, vertex.weight);
      r.max_weight = std::max(r.max_weight, vertex.weight);
    }
    r.x_extent = hi[0] - lo[0], r.y_extent = hi[1] - lo[1];
    models.push_back(r);
  };
  sinks.indices = [&](BiomeModelData& m) {
    models.back().index_count = m.index_count;
    for (uint32_t i = 0; i < m.index_count; ++i) {
      uint32_t index;
      std::memcpy(&index, m.indices.data() + size_t(i) * 4, 4);
      models.back().max_index = std::max(models.back().max_index, index);
    }
  };
  sinks.texture = [&](BiomeModelData& m) { models.back().width = m.texture.width; };
  InputStream in = InputStream::open_file(habitat_folder / biome_file_name(habitat));
  info = read_biome_pack(in, habitat, sinks);
  return models;
}

TEST(HabitatAssets, EveryPackHoldsItsSpeciesAndSoundMeshes) {
  // The species each habitat's placement expects, in roster order: the
  // slots with fixed spots (kinds 5, 6, 7, 11, 14, 16, 18) must be the
  // species those spots were laid out for, and of the two secondary spots
  // the one low over the bed goes to the bed dwellers (shrimps, crabs).
  const std::vector<std::vector<uint32_t>> species{
      {1, 1, 9, 11}, {1, 5, 9, 13}, {6, 1, 5, 1, 16}, {7, 1, 15, 14}, {1, 11, 1, 14, 18, 19}, {8, 9, 19, 15}};
  for (int h = 0; h < habitat_count; ++h) {
    SCOPED_TRACE(biome_file_name(h));
    BiomePackInfo info;
    const std::vector<ReadModel> models = read_pack(h, info);
    EXPECT_EQ(info.version.version, 4u);
    std::vector<uint32_t> roster_kinds;
    for (uint64_t r : info.roster) roster_kinds.push_back(models[r].kind);
    EXPECT_EQ(roster_kinds, species[size_t(h)]);
    EXPECT_EQ(std::count_if(models.begin(), models.end(), [](const ReadModel& m) { return m.kind == 12; }), 1);
    EXPECT_EQ(std::count_if(models.begin(), models.end(), [](const ReadModel& m) { return m.kind == 3; }), 1);
    const WaterPalette& p = info.palette;
    // Water is lighter toward the surface.
    EXPECT_GT(p.upper[0] + p.upper[1] + p.upper[2], p.middle[0] + p.middle[1] + p.middle[2]);
    EXPECT_GT(p.middle[0] + p.middle[1] + p.middle[2], p.lower[0] + p.lower[1] + p.lower[2]);
    EXPECT_GT(p.light_base, 0.57f);
    for (const ReadModel& m : models) {
      SCOPED_TRACE(m.kind);
      EXPECT_TRUE(m.finite);
      EXPECT_GT(m.index_count, 0u);
      EXPECT_LT(m.max_index, m.vertex_count);
      EXPECT_NEAR(m.length, m.x_extent, 1e-4f * std::max(1.0f, m.length));
      EXPECT_NEAR(m.height, m.y_extent, 1e-4f * std::max(1.0f, m.height));
      EXPECT_GE(m.min_weight, 0.0f);
      EXPECT_LE(m.max_weight, 1.0f);
      EXPECT_GE(m.width, 32u);
      if (!is_scenery_kind(m.kind)) {
        // Animals are built about one model unit long, so sizes scale evenly;
        // tall thin ones would tower over their placement size.
        EXPECT_GT(m.length, 0.4f);
        EXPECT_LT(m.length, 1.6f);
        EXPECT_LT(m.height, 2.2f * m.length);
      }
    }
  }
}

TEST(HabitatAssets, BankAtlasHoldsFiveDistinctBanks) {
  std::vector<std::vector<uint8_t>> banks;
  for (int h = 0; h < int(bank_count); ++h) {
    InputStream in = InputStream::open_file(habitat_folder / bank_file_name);
    banks.push_back(read_bank_image(in, h));
    EXPECT_EQ(banks.back().size(), bank_image_size);
  }
  for (size_t a = 0; a < banks.size(); ++a)
    for (size_t b = a + 1; b < banks.size(); ++b) EXPECT_NE(banks[a], banks[b]) << a << " " << b;
}

class HabitatAssetUpload : public test::GpuTest {};

TEST_F(HabitatAssetUpload, EveryPackAndBankUploads) {
  gpu::Environment display;
  HabitatScene renderer;
  create_habitat_renderer(renderer, habitat_folder, display);
  for (int h = 0; h < habitat_count; ++h) {
    const HabitatRoster roster = load_habitat(renderer, h);
    EXPECT_EQ(roster.habitat_index, h);
    EXPECT_TRUE(roster.version2);
    EXPECT_EQ(roster.roster.size(), expected_roster_size(h, BiomeVersion{4}));
    for (const HabitatModel& m : renderer.pack.models) {
      EXPECT_EQ(gpu::query_view_state(m.view), gpu::ResourceState::Valid);
      EXPECT_EQ(gpu::query_buffer_state(m.index_buffer), gpu::ResourceState::Valid);
    }
    if (h < int(bank_count)) {
      load_bank(renderer.folder, h, renderer.bank);
      EXPECT_EQ(gpu::query_view_state(renderer.bank.view), gpu::ResourceState::Valid);
    }
  }
  destroy_habitat_renderer(renderer);
}

}  // namespace
}  // namespace tidemere
