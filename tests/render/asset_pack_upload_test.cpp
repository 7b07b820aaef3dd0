/*
 * Loads sample packs into GPU objects and checks the resulting images, views, buffers and index
 * ranges. A pack comes from a path or a stream and fills a PackObjects owned by the test, which
 * hands it to release_pack_objects afterwards. Objects are made while the pack is still being
 * read, so a failed load can leave some behind, and the tests release those in the same way.
 */
#include <gtest/gtest.h>

#include "render/asset_pack.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/render/error_text.h"
#include "tests/render/pack_files.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

class AssetPackUpload : public test::GpuTest {};

TEST_F(AssetPackUpload, CreatesEveryObject) {
  const AssetPackInput input = sample_asset_pack(16, 9, 15);
  const std::filesystem::path path = testing::fixture_folder("asset_pack_upload") / "aquarium.tdp";
  testing::write_file(path, write_asset_pack(input));
  PackObjects objects;
  load_pack_objects(path, objects);
  // Stops the test on a wrong count, since texture 0 is indexed below.
  ASSERT_EQ(objects.textures.size(), 9u);
  for (const PackTexture& t : objects.textures) {
    EXPECT_EQ(gpu::query_image_state(t.image), gpu::ResourceState::Valid);
    EXPECT_EQ(gpu::query_view_state(t.view), gpu::ResourceState::Valid);
  }
  EXPECT_EQ(gpu::query_buffer_state(objects.vertex_buffer), gpu::ResourceState::Valid);
  EXPECT_EQ(gpu::query_buffer_state(objects.index_buffer), gpu::ResourceState::Valid);
  EXPECT_EQ(objects.version.version, 16u);
  EXPECT_EQ(objects.batches.size(), 15u);
  EXPECT_EQ(objects.draw_order, build_draw_order(objects.batches));
  EXPECT_EQ(objects.layouts[5].modules.size(), 1u);

  // Texture 0 is RGBA8: its level 0 reads back as written.
  const RgbaImage& image = input.textures[0].image;
  std::vector<uint8_t> texels(image.pixels.size());
  ASSERT_TRUE(gpu::read_image(objects.textures[0].image, texels.data(), texels.size()));
  EXPECT_EQ(texels, image.pixels);

  // Release empties the texture list, so the image handle is copied first to query its state
  // afterwards.
  const gpu::Image first = objects.textures[0].image;
  release_pack_objects(objects);
  EXPECT_TRUE(objects.textures.empty());
  EXPECT_NE(gpu::query_image_state(first), gpu::ResourceState::Valid);
}

// The coarse meshes follow the full ones in the index buffer; a batch
// without one, or a pack without the section, draws its full mesh.
TEST_F(AssetPackUpload, CoarseMeshesFollowTheFullOnes) {
  // The 15 full meshes take 45 indices, so a coarse range starts at 45 plus its offset in the
  // section: batch 4 has offset 6 and starts at 51. Batch 1 has no coarse mesh and gets its full
  // range, 3 to 5. Batch 15 is one past the last and gives an empty range instead of an error.
  struct Case {
    bool section, coarse;
    uint32_t batch, first_index, index_count;
  } cases[] = {
      {true, true, 0, 45, 3},  {true, true, 4, 51, 3},  {true, true, 1, 3, 3},   {true, false, 4, 12, 3},
      {false, true, 4, 12, 3}, {true, true, 15, 0, 0}, {false, false, 15, 0, 0},
  };
  for (const bool section : {true, false}) {
    AssetPackInput input = sample_asset_pack(16, 9, 15);
    if (section) input = with_sample_coarse_section(input);
    const std::vector<uint8_t> bytes = write_asset_pack(input);
    PackObjects objects;
    InputStream in = stream_of(bytes);
    load_pack_objects(in, objects);
    EXPECT_EQ(objects.coarse.size(), section ? 15u : 0u);
    // The closed flags run parallel to the coarse ranges, and both are empty without the section.
    EXPECT_EQ(objects.coarse_closed.size(), objects.coarse.size());
    for (const Case& c : cases) {
      // Each pack is loaded once, and only the cases written for it are checked.
      if (c.section != section) continue;
      const IndexRange r = batch_range(objects, c.batch, c.coarse);
      EXPECT_EQ(r.first_index, c.first_index) << c.batch << " " << c.coarse << " " << section;
      EXPECT_EQ(r.index_count, c.index_count) << c.batch << " " << c.coarse << " " << section;
      // One open triangle is never culled, coarse or not.
      EXPECT_FALSE(range_closed(objects, c.batch, c.coarse));
    }
    release_pack_objects(objects);
  }
}

TEST_F(AssetPackUpload, FailuresKeepWhatWasMadeForRelease) {
  std::vector<uint8_t> bytes = write_asset_pack(sample_asset_pack(16));
  const AssetPackLayout layout = asset_pack_layout(bytes);
  bytes.resize(layout.layouts + 4);  // ends inside the first layout
  PackObjects objects;
  InputStream in = stream_of(bytes);
  EXPECT_EQ(error_text([&] { load_pack_objects(in, objects); }), "Incomplete native aquarium asset pack");
  // The seven textures and the vertex buffer were created before the reader reached the cut, and
  // the error must not discard them.
  ASSERT_EQ(objects.textures.size(), 7u);
  EXPECT_EQ(gpu::query_buffer_state(objects.vertex_buffer), gpu::ResourceState::Valid);
  // The index buffer, which takes the coarse meshes after the full ones, is
  // made once the whole pack is read.
  EXPECT_NE(gpu::query_buffer_state(objects.index_buffer), gpu::ResourceState::Valid);
  // Release has to accept this partly filled set, which has no index buffer.
  release_pack_objects(objects);

  PackObjects missing;
  // The message names the place where the application expects its pack, not the path that was
  // passed in.
  EXPECT_EQ(error_text([&] { load_pack_objects("/nonexistent/aquarium.tdp", missing); }),
            "Cannot open assets/aquarium/aquarium.tdp next to the application");
}

TEST_F(AssetPackUpload, SmallTexturesWithManyLevels) {
  AssetPackInput input = sample_asset_pack(16);
  // Both counts exceed what the sizes allow: 1 x 1 has a single level and 2 x 2 has two. The
  // reader accepts up to 14, so the upload has to cope with the surplus and still make valid
  // views.
  input.textures[0].mip_count = 3;   // 1 x 1
  input.textures[1].mip_count = 14;  // 2 x 2, BC3
  const std::vector<uint8_t> bytes = write_asset_pack(input);
  PackObjects objects;
  InputStream in = stream_of(bytes);
  load_pack_objects(in, objects);
  EXPECT_EQ(gpu::query_view_state(objects.textures[0].view), gpu::ResourceState::Valid);
  EXPECT_EQ(gpu::query_view_state(objects.textures[1].view), gpu::ResourceState::Valid);
  release_pack_objects(objects);
}

TEST_F(AssetPackUpload, EmptyBuffersCannotBeCreated) {
  // Version 8 accepts a single batch, which keeps the pack small.
  AssetPackInput input = sample_asset_pack(8, 7, 1);
  input.vertices.clear();
  const std::vector<uint8_t> bytes = write_asset_pack(input);
  PackObjects objects;
  InputStream in = stream_of(bytes);
  // The reader lets zero vertices through, so the error comes from creating the buffer. The
  // textures may already exist by then, hence the release after the failure.
  EXPECT_EQ(error_text([&] { load_pack_objects(in, objects); }), "GPU buffer allocation failed");
  release_pack_objects(objects);
}

}  // namespace
}  // namespace tidemere
