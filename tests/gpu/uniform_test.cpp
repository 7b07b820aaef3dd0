// Uniform blocks reach both stages at std140 offsets; a block of the wrong
// size is not uploaded; a texture sampled through two samplers keeps both.
#include <cstring>

#include "gpu_test_shaders/two_samplers.h"
#include "gpu_test_shaders/shared_block.h"
#include "gpu_test_shaders/uniform_probe.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere::test {
namespace {

class UniformTest : public GpuTest {};

struct ShiftFrame {
  float shift[4];
};
struct ProbeFrame {
  float scalar;
  float pad0;
  float pair[2];
  float trio[3];
  float tail;
  float m[16];  // row-major: row i at m[4 i]
  float last[4];
};
static_assert(sizeof(ProbeFrame) == 112);
static_assert(offsetof(ProbeFrame, pair) == 8 && offsetof(ProbeFrame, trio) == 16 &&
              offsetof(ProbeFrame, tail) == 28 && offsetof(ProbeFrame, m) == 32 && offsetof(ProbeFrame, last) == 96);

gpu::Pipeline probe_pipeline(bool named) {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::uniform_probe_vertex;
  desc.fragment_source = shaders::uniform_probe_fragment;
  desc.uniform_blocks[0] = {gpu::ShaderStage::Vertex, 0, sizeof(ShiftFrame), named ? "shift_frame" : nullptr};
  desc.uniform_blocks[1] = {gpu::ShaderStage::Fragment, 1, sizeof(ProbeFrame), named ? "probe_frame" : nullptr};
  gpu::PipelineDesc pdesc;
  pdesc.shader = gpu::make_shader(desc);
  pdesc.depth.pixel_format = gpu::PixelFormat::None;
  return gpu::make_pipeline(pdesc);
}

float unit(int byte) { return static_cast<float>(byte) / 255.0f; }

ProbeFrame probe_values() {
  ProbeFrame f{};
  f.scalar = unit(10);
  f.pad0 = unit(250);  // padding: must not show anywhere
  f.pair[0] = unit(20);
  f.pair[1] = unit(30);
  f.trio[0] = unit(40);
  f.trio[1] = unit(50);
  f.trio[2] = unit(60);
  f.tail = unit(70);
  for (int i = 0; i < 16; ++i) f.m[i] = unit(80 + i * 10);
  f.last[0] = unit(1);
  f.last[1] = unit(2);
  f.last[2] = unit(3);
  f.last[3] = unit(4);
  return f;
}

// Bindings by block name and by the source's own binding qualifiers agree.
TEST_F(UniformTest, MembersArriveAtTheirOffsets) {
  for (bool named : {true, false}) {
    const gpu::Pipeline pipeline = probe_pipeline(named);
    ASSERT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
    const Target target = make_target(6, 1);
    const ShiftFrame shift = {{0, 0, unit(111), unit(222)}};
    const ProbeFrame probe = probe_values();
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
    gpu::apply_pipeline(pipeline);
    gpu::apply_uniforms(0, {&shift, sizeof shift});
    gpu::apply_uniforms(1, {&probe, sizeof probe});
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    gpu::commit();
    const Pixels pixels = read(target);
    const Pixels expected = {
        10, 20, 30, 70,     // scalar, pair, tail
        40, 50, 60, 255,    // trio
        80, 90, 100, 110,   // first row of m
        200, 210, 220, 230, // last row of m
        1, 2, 3, 4,         // last
        111, 222, 0, 255,   // the vertex block, passed on
    };
    EXPECT_EQ(pixels, expected) << (named ? "named" : "by source binding");
  }
}

// One slot read by both stages: each stage sees what was written to it.
TEST_F(UniformTest, OneBlockReadByBothStages) {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::shared_block_vertex;
  desc.fragment_source = shaders::shared_block_fragment;
  desc.uniform_blocks[0] = {gpu::ShaderStage::Vertex, 0, 16, "shared_frame"};
  desc.uniform_blocks[1] = {gpu::ShaderStage::Fragment, 0, 16, "shared_frame"};
  gpu::PipelineDesc pipe;
  pipe.shader = gpu::make_shader(desc);
  pipe.depth.pixel_format = gpu::PixelFormat::None;
  const gpu::Pipeline pipeline = gpu::make_pipeline(pipe);
  ASSERT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
  const Target target = make_target(4, 4);
  const float value[4] = {1.0f, unit(51), unit(102), unit(153)};  // x = 1 covers the target
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::apply_uniforms(0, {value, sizeof value});
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  const Rgba p = pixel(read(target), 4, 2, 2);
  EXPECT_EQ(p.r, 51);
  EXPECT_EQ(p.g, 102);
  EXPECT_EQ(p.b, 153);
  EXPECT_EQ(p.a, 255);
}

TEST_F(UniformTest, WrongSizedBlocksAreNotUploaded) {
  const gpu::Pipeline pipeline = probe_pipeline(true);
  const Target target = make_target(6, 1);
  const ShiftFrame shift = {{0, 0, unit(111), unit(222)}};
  const ShiftFrame other = {{0, 0, unit(5), unit(6)}};
  const ProbeFrame probe = probe_values();
  const uint8_t longer[sizeof(ShiftFrame) + 4] = {};
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::apply_uniforms(0, {&shift, sizeof shift});
  gpu::apply_uniforms(1, {&probe, sizeof probe});
  gpu::apply_uniforms(0, {&other, sizeof other - 4});
  gpu::apply_uniforms(0, {longer, sizeof longer});
  gpu::apply_uniforms(2, {&other, sizeof other});  // no block there
  gpu::apply_uniforms(0, {nullptr, sizeof other});
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  const Rgba shown = pixel(read(target), 6, 5, 0);
  EXPECT_EQ(shown.r, 111);
  EXPECT_EQ(shown.g, 222);
  EXPECT_EQ(log.size(), 4u);
}

// Blocks stay readable when the streaming storage behind them is renewed:
// after many uploads of one block, and after a commit.
TEST_F(UniformTest, BoundBlocksSurviveRenewedStorage) {
  const gpu::Pipeline pipeline = probe_pipeline(true);
  const Target target = make_target(6, 1);
  const ShiftFrame shift = {{0, 0, unit(111), unit(222)}};
  ProbeFrame probe = probe_values();
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::apply_uniforms(0, {&shift, sizeof shift});
  // Far more than the streaming storage holds.
  for (int i = 0; i < 20000; ++i) gpu::apply_uniforms(1, {&probe, sizeof probe});
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  Pixels pixels = read(target);
  EXPECT_EQ(pixel(pixels, 6, 5, 0).r, 111);
  EXPECT_EQ(pixel(pixels, 6, 0, 0).r, 10);
  gpu::commit();
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  pixels = read(target);
  EXPECT_EQ(pixel(pixels, 6, 5, 0).g, 222);
  EXPECT_EQ(pixel(pixels, 6, 4, 0).a, 4);
}

// A block declared smaller than the program's is a failed shader.
TEST_F(UniformTest, UndersizedBlockDeclarationFailsTheShader) {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::uniform_probe_vertex;
  desc.fragment_source = shaders::uniform_probe_fragment;
  desc.uniform_blocks[0] = {gpu::ShaderStage::Vertex, 0, sizeof(ShiftFrame), "shift_frame"};
  desc.uniform_blocks[1] = {gpu::ShaderStage::Fragment, 1, sizeof(ProbeFrame) - 16, "probe_frame"};
  EXPECT_EQ(gpu::query_shader_state(gpu::make_shader(desc)), gpu::ResourceState::Failed);
}

// One texture, two samplers: the clamping pair and the repeating pair each
// get their own texture unit.
TEST_F(UniformTest, OneTextureThroughTwoSamplers) {
  const uint8_t texels[4 * 4] = {
      200, 0, 0, 255,  0, 200, 0, 255,  // top row: red, green
      0, 0, 200, 255,  200, 200, 0, 255,
  };
  gpu::ImageDesc idesc;
  idesc.width = 2;
  idesc.height = 2;
  idesc.mips[0] = {texels, sizeof texels};
  const gpu::View view = gpu::make_view({gpu::ViewKind::Texture, gpu::make_image(idesc)});
  gpu::ShaderDesc sdesc;
  sdesc.vertex_source = shaders::two_samplers_vertex;
  sdesc.fragment_source = shaders::two_samplers_fragment;
  sdesc.pairs[0] = {gpu::ShaderStage::Fragment, 0, 0, "clamped_map"};
  sdesc.pairs[1] = {gpu::ShaderStage::Fragment, 0, 1, "repeated_map"};
  gpu::PipelineDesc pdesc;
  pdesc.shader = gpu::make_shader(sdesc);
  pdesc.depth.pixel_format = gpu::PixelFormat::None;
  const gpu::Pipeline pipeline = gpu::make_pipeline(pdesc);
  ASSERT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
  gpu::SamplerDesc clamp;
  clamp.wrap_u = clamp.wrap_v = gpu::Wrap::ClampToEdge;
  const Target target = make_target(2, 1);
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::Bindings bindings;
  bindings.views[0] = view;
  bindings.samplers[0] = gpu::make_sampler(clamp);
  bindings.samplers[1] = gpu::make_sampler({});
  gpu::apply_bindings(bindings);
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  const Pixels pixels = read(target);
  // u = 3.25 clamps to the right column (green) and repeats to 0.25 (red).
  EXPECT_EQ(pixel(pixels, 2, 0, 0).g, 200);
  EXPECT_EQ(pixel(pixels, 2, 0, 0).r, 0);
  EXPECT_EQ(pixel(pixels, 2, 1, 0).r, 200);
  EXPECT_EQ(pixel(pixels, 2, 1, 0).g, 0);
}

}  // namespace
}  // namespace tidemere::test
