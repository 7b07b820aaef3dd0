/*
 * Generated packs and a bank atlas go through the habitat loaders into GPU resources, and the
 * handles left in the caller's structs are then checked by querying their state. Good input is
 * written to a fixture folder and found again by folder and habitat number; a short pack is read
 * from memory. After a failed load the caller still releases what was made. The opaque texel cases
 * build small images by hand and need no GPU, so they run without the fixture.
 */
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
    // Model 0 lost its indices above, so it has no index buffer to query, only the zero id checked
    // before the loop.
    if (m > 0) {
      EXPECT_EQ(gpu::query_buffer_state(pack.models[m].index_buffer), gpu::ResourceState::Valid);
    }
    EXPECT_EQ(gpu::query_view_state(pack.models[m].view), gpu::ResourceState::Valid);
  }
  // Release empties the model list, so the handle is copied first; the copy still lets the old
  // buffer's state be queried.
  const gpu::Buffer first = pack.models[1].vertex_buffer;
  release_habitat_pack(pack);
  EXPECT_TRUE(pack.models.empty());
  EXPECT_NE(gpu::query_buffer_state(first), gpu::ResourceState::Valid);
}

TEST_F(HabitatUpload, ModelsMadeBeforeAFailureStayForRelease) {
  BiomePackInput input = sample_biome_pack(2, 0);
  // The model is dropped before the pack is written, so the models that remain are complete and
  // load before the roster check fails.
  input.models.pop_back();  // one animal short
  const std::vector<uint8_t> bytes = write_biome_pack(input);
  HabitatPack pack;
  InputStream in = stream_of(bytes);
  EXPECT_EQ(error_text([&] { load_habitat_pack(in, 0, pack); }), "Incomplete habitat animal roster");
  // The loader fills the caller's pack as it goes and leaves it filled when it throws; otherwise
  // these buffers could not be released.
  EXPECT_EQ(pack.models.size(), input.models.size());
  release_habitat_pack(pack);
  EXPECT_EQ(error_text([&] { load_habitat_pack("/nonexistent", 0, pack); }), "Incomplete biome asset");
}

// Whether an image may hold a fully opaque texel decides if its model
// draws into the layered frame's depth: a false "no" would let the water
// or a hidden layer show through, so every way to 255 must count.
TEST(OpaqueTexels, EveryWayToFullAlphaCounts) {
  auto rgba = [](std::vector<uint8_t> alphas) {
    DecodedTexture t;
    for (uint8_t a : alphas) t.bytes.insert(t.bytes.end(), {200, 100, 50, a});
    return t;
  };
  // A BC3 block: alpha end points, 16 three-bit codes, then eight colour bytes.
  auto bc3 = [](uint8_t a0, uint8_t a1, int code) {
    DecodedTexture t;
    t.bc3 = true;
    t.bytes = {a0, a1};
    // Sixteen 3-bit codes make 48 bits, stored low byte first in six bytes. Texel 5 sits at bits
    // 15 to 17, so the code under test straddles the second and third bytes.
    uint64_t bits = 0;
    for (int texel = 0; texel < 16; ++texel) bits |= uint64_t(texel == 5 ? code : 2) << (3 * texel);
    for (int i = 0; i < 6; ++i) t.bytes.push_back(uint8_t(bits >> (8 * i)));
    t.bytes.insert(t.bytes.end(), 8, 0x55);
    return t;
  };
  struct Case {
    const char* name;
    DecodedTexture texture;
    bool opaque;
  };
  // An opaque end point counts even when no texel selects it: with 255, 10 and code 2 everywhere
  // the texels decode to about 220, yet the answer is yes. When the first end point is not above
  // the second, the block is in six-value mode, where code 7 means 255 and code 6 means 0.
  const Case cases[] = {
      {"rgba, one opaque texel", rgba({0, 120, 255, 3}), true},
      {"rgba, nearly opaque at most", rgba({254, 254, 0}), false},
      {"rgba, empty", rgba({}), false},
      {"bc3, first end point opaque", bc3(255, 10, 2), true},
      {"bc3, second end point opaque", bc3(10, 255, 2), true},
      {"bc3, eight-value mode below 255", bc3(254, 3, 6), false},
      {"bc3, six-value mode with the opaque code", bc3(3, 200, 7), true},
      {"bc3, six-value mode without it", bc3(3, 200, 6), false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_have_opaque_texel(c.texture), c.opaque) << c.name;
}

TEST_F(HabitatUpload, BankOfTheHabitat) {
  const std::filesystem::path folder = testing::fixture_folder("bank_upload");
  testing::write_file(folder / "banks.tdw", write_bank_atlas_bc1(sample_bank_images()));
  BankTexture bank;
  load_bank(folder, 2, bank);
  EXPECT_EQ(gpu::query_image_state(bank.image), gpu::ResourceState::Valid);
  EXPECT_EQ(gpu::query_view_state(bank.view), gpu::ResourceState::Valid);
  release_bank(bank);
  // Release also clears the ids, so the same struct can go into the failing load below, which must
  // leave the view at zero.
  EXPECT_EQ(bank.image.id, 0u);
  EXPECT_EQ(bank.view.id, 0u);
  EXPECT_EQ(error_text([&] { load_bank("/nonexistent", 0, bank); }), "Incomplete biome asset");
  EXPECT_EQ(bank.view.id, 0u);
}

}  // namespace
}  // namespace tidemere
