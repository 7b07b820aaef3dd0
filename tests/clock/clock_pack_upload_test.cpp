/*
 * Takes a clock pack through the whole loading path: written to a fixture folder, loaded into GPU
 * images, then read back and compared with the input. It also checks that releasing the pack
 * clears its handles and that a missing folder raises an error.
 */
#include <gtest/gtest.h>

#include "clock/clock_pack.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/render/error_text.h"
#include "tests/render/pack_files.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;

class ClockUpload : public test::GpuTest {};

TEST_F(ClockUpload, FacesReliefAndEtch) {
  const ClockPackInput input = sample_clock_pack(8);
  const std::filesystem::path folder = testing::fixture_folder("clock_upload");
  testing::write_file(folder / "clocks.tdc", write_clock_pack(input));
  ClockPack pack;
  load_clock_pack(folder, pack);
  for (const ClockFace& face : pack.faces) {
    EXPECT_EQ(face.width, 384u);
    EXPECT_EQ(face.height, 8u);
    EXPECT_EQ(gpu::query_view_state(face.view), gpu::ResourceState::Valid);
  }
  EXPECT_EQ(pack.faces[3].dial, input.faces[3].dial);
  // The relief and the etch hold one byte per texel, so 192 by 32 texels give 6144 bytes to
  // compare.
  std::vector<uint8_t> relief(192 * 32);
  ASSERT_TRUE(gpu::read_image(pack.relief.image, relief.data(), relief.size()));
  EXPECT_EQ(relief, input.relief.pixels);
  std::vector<uint8_t> etch(1536 * 560);
  ASSERT_TRUE(gpu::read_image(pack.etch.image, etch.data(), etch.size()));
  EXPECT_EQ(etch, input.etch.pixels);
  release_clock_pack(pack);
  EXPECT_EQ(pack.etch.view.id, 0u);
  // Reuses the released pack as the destination.
  EXPECT_EQ(error_text([&] { load_clock_pack("/nonexistent", pack); }), "Incomplete furnishing resource");
}

}  // namespace
}  // namespace tidemere
