// Samplers filter and wrap as described, and sampling through a view,
// sampler or image that is gone draws nothing.
#include "gpu_test_shaders/sample_at.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere::test {
namespace {

// Samples a texture of two texels through a given sampler and reads the result back as one red
// value. SetUp builds the image, view and pipeline; sample_red draws one pixel with them and
// returns -1 if nothing was drawn. The tests vary the sampler, or destroy one resource after
// another and call sample_red again.
class SamplerTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // Two texels in a row: red 0 on the left, 200 on the right.
    const uint8_t texels[8] = {0, 0, 0, 255, 200, 0, 0, 255};
    gpu::ImageDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.mips[0] = {texels, sizeof texels};
    image = gpu::make_image(desc);
    view = gpu::make_view({gpu::ViewKind::Texture, image});
    gpu::ShaderDesc sdesc;
    sdesc.vertex_source = shaders::sample_at_vertex;
    sdesc.fragment_source = shaders::sample_at_fragment;
    // The 16 bytes are the four floats that sample_red passes to apply_uniforms; the two sizes
    // have to agree.
    sdesc.uniform_blocks[0] = {gpu::ShaderStage::Fragment, 0, 16, "sample_point"};
    sdesc.pairs[0] = {gpu::ShaderStage::Fragment, 0, 0, "source_map"};
    gpu::PipelineDesc pdesc;
    pdesc.shader = gpu::make_shader(sdesc);
    pdesc.depth.pixel_format = gpu::PixelFormat::None;
    pipeline = gpu::make_pipeline(pdesc);
    // A fatal failure here keeps the test body from running with an unusable pipeline.
    ASSERT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
  }

  // The red value sampled at u (v = 0.5), or -1 when the pass stayed cleared.
  int sample_red(gpu::Sampler sampler, float u) {
    const Target target = make_target(1, 1);
    gpu::begin_pass(clear_pass(target, {0, 0, 1, 1}));
    gpu::apply_pipeline(pipeline);
    gpu::Bindings bindings;
    bindings.views[0] = view;
    bindings.samplers[0] = sampler;
    gpu::apply_bindings(bindings);
    const float at[4] = {u, 0.5f, 0, 0};
    gpu::apply_uniforms(0, {at, sizeof at});
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    const Rgba p = pixel(read(target), 1, 0, 0);
    // Both texels have blue 0 and the clear colour has blue 255, so full blue means the draw was
    // skipped. Red 0 could not tell, as the left texel has it too.
    return p.b == 255 ? -1 : p.r;
  }

  // sample_red reads these on each call, so a test can destroy or replace them in between.
  gpu::Image image;
  gpu::View view;
  gpu::Pipeline pipeline;
};

TEST_F(SamplerTest, FiltersAndWrapsPickTheTexels) {
  using gpu::Filter;
  using gpu::Wrap;
  struct Case {
    Filter filter;
    Wrap wrap;
    float u;
    int red;
  };
  // The texels meet at u = 0.5, where linear filtering gives (0 + 200) / 2 = 100. At 1.3, Repeat
  // reads 0.3 (red 0), the clamp stays on the right edge (200) and the mirror reads 0.7 (200); at
  // 1.8 the mirror reads 0.2 (0). The Default filter must act as Nearest: linear at 0.7 would give
  // about 180.
  const Case cases[] = {
      {Filter::Nearest, Wrap::Repeat, 0.3f, 0},
      {Filter::Default, Wrap::Repeat, 0.7f, 200},
      {Filter::Linear, Wrap::ClampToEdge, 0.5f, 100},
      {Filter::Nearest, Wrap::Repeat, 1.3f, 0},
      {Filter::Nearest, Wrap::Default, 1.8f, 200},
      {Filter::Nearest, Wrap::ClampToEdge, 1.3f, 200},
      {Filter::Nearest, Wrap::ClampToEdge, -0.7f, 0},
      {Filter::Nearest, Wrap::MirroredRepeat, 1.3f, 200},
      {Filter::Nearest, Wrap::MirroredRepeat, 1.8f, 0},
  };
  for (const Case& c : cases) {
    gpu::SamplerDesc desc;
    desc.min_filter = desc.mag_filter = c.filter;
    desc.wrap_u = desc.wrap_v = c.wrap;
    EXPECT_NEAR(sample_red(gpu::make_sampler(desc), c.u), c.red, 1)
        << "filter " << int(c.filter) << " wrap " << int(c.wrap) << " u " << c.u;
  }
}

TEST_F(SamplerTest, SamplingThroughResourcesThatAreGoneDrawsNothing) {
  const gpu::Sampler sampler = gpu::make_sampler({});
  ASSERT_EQ(sample_red(sampler, 0.7f), 200);
  gpu::destroy_sampler(sampler);
  EXPECT_EQ(sample_red(sampler, 0.7f), -1);
  const gpu::Sampler fresh = gpu::make_sampler({});
  gpu::destroy_view(view);
  EXPECT_EQ(sample_red(fresh, 0.7f), -1);
  // The view is remade and sampled again first, so that the next -1 can only come from destroying
  // the image under a view that still exists.
  view = gpu::make_view({gpu::ViewKind::Texture, image});
  ASSERT_EQ(sample_red(fresh, 0.7f), 200);
  gpu::destroy_image(image);
  EXPECT_EQ(sample_red(fresh, 0.7f), -1);
  EXPECT_EQ(sample_red(gpu::Sampler{}, 0.7f), -1);
}

}  // namespace
}  // namespace tidemere::test
