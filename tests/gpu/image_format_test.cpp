// Each image format survives the trip: texels uploaded, sampled by a
// full-screen pass into a colour target and read back; compressed formats
// from known blocks; depth formats written by a pass and then sampled.
#include <cstring>
#include <string>

#include "gpu_test_shaders/depth_value.h"
#include "gpu_test_shaders/sample_texture.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere::test {
namespace {

class ImageFormatTest : public GpuTest {
 protected:
  // Samples the texture view texel for texel into a width x height RGBA8 target.
  Pixels sample(gpu::View texture, int width, int height, const char* fragment = shaders::sample_texture_fragment,
                const char* pair = "source_map") {
    gpu::PipelineDesc desc;
    desc.shader = make_fullscreen_shader(fragment, pair);
    desc.depth.pixel_format = gpu::PixelFormat::None;
    const gpu::Pipeline pipeline = gpu::make_pipeline(desc);
    EXPECT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
    const Target target = make_target(width, height);
    gpu::begin_pass(clear_pass(target, {0.5f, 0.5f, 0.5f, 0.5f}));
    gpu::apply_pipeline(pipeline);
    gpu::Bindings bindings;
    bindings.views[0] = texture;
    bindings.samplers[0] = gpu::make_sampler({});
    gpu::apply_bindings(bindings);
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    gpu::commit();
    return read(target);
  }

  gpu::View texture(gpu::PixelFormat format, int width, int height, const std::vector<uint8_t>& texels) {
    gpu::ImageDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.mips[0] = {texels.data(), texels.size()};
    const gpu::Image image = gpu::make_image(desc);
    EXPECT_EQ(gpu::query_image_state(image), gpu::ResourceState::Valid);
    return gpu::make_view({gpu::ViewKind::Texture, image});
  }
};

// A BC1 or BC3 colour block: two RGB565 end points and 2-bit indices, row 0
// in the lowest byte.
std::vector<uint8_t> color_block(uint16_t c0, uint16_t c1, uint32_t indices) {
  return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
          uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

// Row y of a 4 x 4 block using index i for every texel of the row.
uint32_t rows(int r0, int r1, int r2, int r3) {
  auto row = [](int i) { return uint32_t(i | i << 2 | i << 4 | i << 6); };
  return row(r0) | row(r1) << 8 | row(r2) << 16 | row(r3) << 24;
}

TEST_F(ImageFormatTest, UncompressedFormatsRoundTrip) {
  struct Case {
    gpu::PixelFormat format;
    std::vector<uint8_t> texels;  // 2 x 2, top row first
    std::vector<uint8_t> rgba;    // what the pass shows
  };
  const Case cases[] = {
      {gpu::PixelFormat::RGBA8,
       {1, 2, 3, 4, 250, 251, 252, 253, 9, 99, 199, 255, 0, 128, 255, 0},
       {1, 2, 3, 4, 250, 251, 252, 253, 9, 99, 199, 255, 0, 128, 255, 0}},
      {gpu::PixelFormat::Default,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      // BGRA8 texels are given in B, G, R, A order.
      {gpu::PixelFormat::BGRA8,
       {1, 2, 3, 4, 250, 251, 252, 253, 9, 99, 199, 255, 0, 128, 255, 0},
       {3, 2, 1, 4, 252, 251, 250, 253, 199, 99, 9, 255, 255, 128, 0, 0}},
      // R8 samples as (r, 0, 0, 1).
      {gpu::PixelFormat::R8, {7, 77, 177, 255}, {7, 0, 0, 255, 77, 0, 0, 255, 177, 0, 0, 255, 255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sample(texture(c.format, 2, 2, c.texels), 2, 2), c.rgba) << "format " << int(c.format);
  }
}

TEST_F(ImageFormatTest, CompressedBlocksDecodeToTheirColours) {
  const uint16_t red = 0xF800, blue = 0x001F;
  // Rows: colour 0, colour 1, two thirds c0 + one third c1, and for BC1 with
  // c0 > c1 the same one third / two thirds mix.
  const std::vector<uint8_t> bc1 = color_block(red, blue, rows(0, 1, 2, 3));
  std::vector<uint8_t> bc3 = {
      255, 0,  // alpha end points: 255 and 0
      // 3-bit alpha indices, 16 of them: rows 0 and 1 index 0 (255), rows 2 and 3 index 1 (0).
      0x00, 0x00, 0x00, 0x49, 0x92, 0x24,
  };
  const std::vector<uint8_t> bc3_color = color_block(red, blue, rows(0, 1, 0, 1));
  bc3.insert(bc3.end(), bc3_color.begin(), bc3_color.end());

  struct Case {
    gpu::PixelFormat format;
    const std::vector<uint8_t>* block;
    Rgba row_colour[4];
  };
  // With c0 <= c1 a BC1 block has three colours and transparent black.
  const std::vector<uint8_t> bc1_three = color_block(blue, red, rows(0, 1, 2, 3));
  const Case cases[] = {
      {gpu::PixelFormat::BC1, &bc1, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
      {gpu::PixelFormat::BC1, &bc1_three, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
      {gpu::PixelFormat::BC3, &bc3, {{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 0}, {0, 0, 255, 0}}},
  };
  // A 3 x 3 image is the top-left of its one block (Direct3D holds it
  // decoded, as it takes blocks only for sizes in whole blocks).
  for (int size : {4, 3}) {
    for (const Case& c : cases) {
      const Pixels pixels = sample(texture(c.format, size, size, *c.block), size, size);
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const Rgba p = pixel(pixels, size, x, y);
          const Rgba& e = c.row_colour[y];
          const std::string where = "format " + std::to_string(int(c.format)) + " size " + std::to_string(size) +
                                    " at " + std::to_string(x) + "," + std::to_string(y);
          EXPECT_NEAR(p.r, e.r, 3) << where;
          EXPECT_NEAR(p.g, e.g, 3) << where;
          EXPECT_NEAR(p.b, e.b, 3) << where;
          EXPECT_EQ(p.a, e.a) << where;
        }
      }
    }
  }
}

// BC images round up to whole blocks: a 6 x 2 BC1 image takes two blocks.
TEST_F(ImageFormatTest, CompressedImagesNeedWholeBlocks) {
  const std::vector<uint8_t> two = color_block(0xF800, 0x001F, 0);
  std::vector<uint8_t> blocks = two;
  blocks.insert(blocks.end(), two.begin(), two.end());
  gpu::ImageDesc desc;
  desc.width = 6;
  desc.height = 2;
  desc.format = gpu::PixelFormat::BC1;
  desc.mips[0] = {blocks.data(), blocks.size()};
  EXPECT_EQ(gpu::query_image_state(gpu::make_image(desc)), gpu::ResourceState::Valid);
  desc.mips[0].size = 8;
  EXPECT_EQ(gpu::query_image_state(gpu::make_image(desc)), gpu::ResourceState::Failed);
}

// Depth written by a pass is read back through a texture view of the depth image.
TEST_F(ImageFormatTest, DepthImagesHoldWhatAPassWrote) {
  for (gpu::PixelFormat format : {gpu::PixelFormat::Depth, gpu::PixelFormat::DepthStencil}) {
    gpu::ImageDesc depth_desc;
    depth_desc.width = 4;
    depth_desc.height = 4;
    depth_desc.format = format;
    depth_desc.render_target = true;
    const gpu::Image depth = gpu::make_image(depth_desc);
    const Target target = make_target(4, 4);
    gpu::Pass pass = clear_pass(target, {0, 0, 0, 1}, gpu::make_view({gpu::ViewKind::DepthStencilAttachment, depth}));
    pass.action.depth.clear_value = 0.25f;
    gpu::begin_pass(pass);
    gpu::end_pass();
    const Pixels pixels = sample(gpu::make_view({gpu::ViewKind::Texture, depth}), 4, 4,
                                 shaders::depth_value_fragment, "depth_map");
    EXPECT_NEAR(pixel(pixels, 4, 2, 2).r, 64, 1) << "format " << int(format);
  }
}

// A view narrows the mip levels: each level holds its own colour.
TEST_F(ImageFormatTest, ViewsSelectMipLevels) {
  const std::vector<uint8_t> level0(4 * 4 * 4, 10), level1(2 * 2 * 4, 120), level2(4, 230);
  gpu::ImageDesc desc;
  desc.width = 4;
  desc.height = 4;
  desc.mip_levels = 3;
  desc.mips[0] = {level0.data(), level0.size()};
  desc.mips[1] = {level1.data(), level1.size()};
  desc.mips[2] = {level2.data(), level2.size()};
  const gpu::Image image = gpu::make_image(desc);
  ASSERT_EQ(gpu::query_image_state(image), gpu::ResourceState::Valid);
  struct Case {
    int base_mip, mip_count, expected;
  };
  for (const Case c : {Case{0, 0, 10}, Case{1, 0, 120}, Case{2, 1, 230}, Case{1, 1, 120}}) {
    const gpu::View view = gpu::make_view({gpu::ViewKind::Texture, image, c.base_mip, c.mip_count});
    // Drawn at the size of level 0, so the sampler picks the view's first level.
    EXPECT_EQ(pixel(sample(view, 4, 4), 4, 1, 1).r, c.expected) << "base " << c.base_mip;
  }
}

}  // namespace
}  // namespace tidemere::test
