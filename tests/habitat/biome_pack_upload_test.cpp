#include <gtest/gtest.h>

#include "habitat/bank_atlas.h"
#include "habitat/biome_pack.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/render/error_text.h"
#include "tests/render/pack_files.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

class HabitatUpload : public test::GpuTest {};

TEST_F(HabitatUpload, UploadsEveryModel) {
  BiomePackInput input = sample_biome_pack(4, 3);
  input.models[0].indices.clear();  // a model without triangles is valid
  const std::filesystem::path folder = testing::fixture_folder("habitat_upload");
  testing::write_file(folder / "J.tdb", write_biome_pack(input));
  HabitatPack pack;
  load_habitat_pack(folder, 3, pack);
  ASSERT_EQ(pack.models.size(), input.models.size());
  EXPECT_TRUE(pack.version_2_or_later);
  EXPECT_EQ(pack.roster, (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(pack.models[0].index_count, 0u);
  EXPECT_EQ(pack.models[0].index_buffer.id, 0u);
  for (size_t m = 0; m < pack.models.size(); ++m) {
    EXPECT_EQ(pack.models[m].kind, input.models[m].kind);
    EXPECT_EQ(gpu::query_buffer_state(pack.models[m].vertex_buffer), gpu::ResourceState::Valid);
    if (m > 0) {
      EXPECT_EQ(gpu::query_buffer_state(pack.models[m].index_buffer), gpu::ResourceState::Valid);
    }
    EXPECT_EQ(gpu::query_view_state(pack.models[m].view), gpu::ResourceState::Valid);
  }
  const gpu::Buffer first = pack.models[1].vertex_buffer;
  release_habitat_pack(pack);
  EXPECT_TRUE(pack.models.empty());
  EXPECT_NE(gpu::query_buffer_state(first), gpu::ResourceState::Valid);
}

TEST_F(HabitatUpload, ModelsMadeBeforeAFailureStayForRelease) {
  BiomePackInput input = sample_biome_pack(2, 0);
  input.models.pop_back();  // one animal short
  const std::vector<uint8_t> bytes = write_biome_pack(input);
  HabitatPack pack;
  InputStream in = stream_of(bytes);
  EXPECT_EQ(error_text([&] { load_habitat_pack(in, 0, pack); }), "Incomplete habitat animal roster");
  EXPECT_EQ(pack.models.size(), input.models.size());
  release_habitat_pack(pack);
  EXPECT_EQ(error_text([&] { load_habitat_pack("/nonexistent", 0, pack); }), "Incomplete biome asset");
}

TEST_F(HabitatUpload, BankOfTheHabitat) {
  const std::filesystem::path folder = testing::fixture_folder("bank_upload");
  testing::write_file(folder / "banks.tdw", write_bank_atlas_bc1(sample_bank_images()));
  BankTexture bank;
  load_bank(folder, 2, bank);
  EXPECT_EQ(gpu::query_image_state(bank.image), gpu::ResourceState::Valid);
  EXPECT_EQ(gpu::query_view_state(bank.view), gpu::ResourceState::Valid);
  release_bank(bank);
  EXPECT_EQ(bank.image.id, 0u);
  EXPECT_EQ(bank.view.id, 0u);
  EXPECT_EQ(error_text([&] { load_bank("/nonexistent", 0, bank); }), "Incomplete biome asset");
  EXPECT_EQ(bank.view.id, 0u);
}

}  // namespace
}  // namespace tidemere
