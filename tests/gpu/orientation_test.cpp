// Row 0 is the top: for what a pass renders, for uploaded texels and for
// read-back; and clip-space depth runs from 0 to 1.
#include "gpu/gl/gl_api.h"
#include "tests/gpu/gpu_fixture.h"
#include "gpu_test_shaders/sample_texture.h"

namespace tidemere::test {
namespace {

struct SolidVertex {
  float x, y, z, w;
  uint8_t rgba[4];
};

class OrientationTest : public GpuTest {};

gpu::Pipeline solid_pipeline(gpu::Shader shader) {
  gpu::PipelineDesc desc;
  desc.shader = shader;
  desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float4};
  desc.layout.attrs[1] = {0, 16, gpu::VertexFormat::UByte4N};
  desc.layout.buffers[0].stride = sizeof(SolidVertex);
  desc.depth.pixel_format = gpu::PixelFormat::None;
  return gpu::make_pipeline(desc);
}

// A red quad over the upper half of clip space (y > 0) lands in the first rows.
TEST_F(OrientationTest, UpperClipHalfIsTheFirstRowsReadBack) {
  const Target target = make_target(4, 4);
  const SolidVertex quad[6] = {
      {-1, 0, 0.5f, 1, {255, 0, 0, 255}}, {1, 0, 0.5f, 1, {255, 0, 0, 255}}, {-1, 1, 0.5f, 1, {255, 0, 0, 255}},
      {1, 0, 0.5f, 1, {255, 0, 0, 255}},  {1, 1, 0.5f, 1, {255, 0, 0, 255}}, {-1, 1, 0.5f, 1, {255, 0, 0, 255}},
  };
  const gpu::Buffer buffer = gpu::make_buffer({.data = {quad, sizeof quad}});
  const gpu::Pipeline pipeline = solid_pipeline(make_solid_shader());
  ASSERT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
  gpu::begin_pass(clear_pass(target, {0, 0, 1, 1}));
  gpu::apply_pipeline(pipeline);
  gpu::Bindings bindings;
  bindings.vertex_buffers[0] = buffer;
  gpu::apply_bindings(bindings);
  gpu::draw(0, 6, 1);
  gpu::end_pass();
  gpu::commit();
  const Pixels pixels = read(target);
  for (int y = 0; y < 4; ++y) {
    const Rgba p = pixel(pixels, 4, 1, y);
    EXPECT_EQ(p.r, y < 2 ? 255 : 0) << "row " << y;
    EXPECT_EQ(p.b, y < 2 ? 0 : 255) << "row " << y;
  }
}

// Texel row 0 is sampled at v = 0, the top of the target.
TEST_F(OrientationTest, UploadedTopRowIsSampledAtTheTop) {
  const uint8_t texels[2 * 2 * 4] = {
      10, 20, 30, 255, 40, 50, 60, 255,      // top row
      70, 80, 90, 255, 100, 110, 120, 255,   // bottom row
  };
  gpu::ImageDesc desc;
  desc.width = 2;
  desc.height = 2;
  desc.mips[0] = {texels, sizeof texels};
  const gpu::View source = gpu::make_view({gpu::ViewKind::Texture, gpu::make_image(desc)});
  const gpu::Sampler sampler = gpu::make_sampler({});
  const gpu::Shader shader = make_fullscreen_shader(shaders::sample_texture_fragment, "source_map");
  gpu::PipelineDesc pdesc;
  pdesc.shader = shader;
  pdesc.depth.pixel_format = gpu::PixelFormat::None;
  const gpu::Pipeline pipeline = gpu::make_pipeline(pdesc);
  const Target target = make_target(2, 2);
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::Bindings bindings;
  bindings.views[0] = source;
  bindings.samplers[0] = sampler;
  gpu::apply_bindings(bindings);
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  const Pixels pixels = read(target);
  EXPECT_EQ(pixels, Pixels(texels, texels + sizeof texels));
}

}  // namespace
}  // namespace tidemere::test
