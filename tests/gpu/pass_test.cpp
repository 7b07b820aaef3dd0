// Passes: multisampled rendering resolved at the end of the pass, attachment
// checks, load actions, the swap-chain form of a pass, and read-back rules.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gpu_test_shaders/two_targets.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere::test {
namespace {

// Clears small offscreen targets, draws solid triangles into some of them and compares the bytes
// read back with what the pass should leave. A test builds its attachments, opens the pass,
// applies a pipeline before its bindings, draws, and closes the pass before reading, because
// resolves only land when the pass ends. Some tests also check the fixture's log for the presence
// or absence of messages. The vertex is 12 bytes, two floats and four colour bytes, and the
// attribute offsets 0 and 8 in the pipelines depend on that layout.
struct Vertex {
  float x, y;
  uint8_t rgba[4];
};

class PassTest : public GpuTest {
 protected:
  // The sample count and depth format describe the attachments of the pass the pipeline is meant
  // for, so the multisampled test asks for 4 and DepthStencil while the others keep 1 and no
  // depth.
  gpu::Pipeline triangle_pipeline(int sample_count, gpu::PixelFormat depth = gpu::PixelFormat::None) {
    gpu::PipelineDesc desc;
    desc.shader = make_solid_shader();
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float2};
    desc.layout.attrs[1] = {0, 8, gpu::VertexFormat::UByte4N};
    desc.depth.pixel_format = depth;
    desc.sample_count = sample_count;
    return gpu::make_pipeline(desc);
  }

  // A white triangle whose long edge crosses the target diagonally.
  void draw_triangle(gpu::Pipeline pipeline) {
    // The top corner stops at y = 0.9, so on a 16-pixel target the long edge falls 15.2 rows over
    // 16 columns and does not run from pixel corner to pixel corner.
    static const Vertex vertices[3] = {{-1, -1, {255, 255, 255, 255}}, {1, -1, {255, 255, 255, 255}},
                                       {-1, 0.9f, {255, 255, 255, 255}}};
    gpu::apply_pipeline(pipeline);
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = gpu::make_buffer({.data = {vertices, sizeof vertices}});
    gpu::apply_bindings(bindings);
    gpu::draw(0, 3, 1);
  }

  // Only the view is handed back and the image handle is dropped, so the four-sample contents can
  // reach a test only through a resolve.
  gpu::View msaa_color(int size) {
    gpu::ImageDesc desc;
    desc.width = desc.height = size;
    desc.sample_count = 4;
    desc.render_target = true;
    return gpu::make_view({gpu::ViewKind::ColorAttachment, gpu::make_image(desc)});
  }
};

// Looks at the red byte of each 4-byte pixel, which is enough for white on black. With four
// samples an edge pixel comes out near 64, 128 or 191 and counts, while 0 and 255 do not.
int count_partial(const Pixels& pixels) {
  int partial = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) partial += pixels[i] > 0 && pixels[i] < 255;
  return partial;
}

TEST_F(PassTest, MultisampledPassesResolveIntoTheirResolveView) {
  ASSERT_TRUE(gpu::query_pixelformat(gpu::PixelFormat::RGBA8).msaa);
  const int size = 16;
  const Target resolved = make_target(size, size);
  gpu::Pass pass;
  pass.attachments.colors[0] = msaa_color(size);
  pass.attachments.resolves[0] = gpu::make_view({gpu::ViewKind::ResolveAttachment, resolved.image});
  pass.attachments.depth_stencil = make_depth_view(size, size, gpu::PixelFormat::DepthStencil, 4);
  gpu::begin_pass(pass);
  draw_triangle(triangle_pipeline(4, gpu::PixelFormat::DepthStencil));
  gpu::end_pass();
  const Pixels smooth = read(resolved);
  EXPECT_GT(count_partial(smooth), size / 2);  // the edge is blended
  EXPECT_EQ(pixel(smooth, size, 1, size - 2).r, 255);  // inside
  EXPECT_EQ(pixel(smooth, size, size - 2, 1).r, 0);    // outside

  // The same triangle single-sampled has hard edges only.
  const Target hard = make_target(size, size);
  gpu::begin_pass(clear_pass(hard, {0, 0, 0, 1}));
  draw_triangle(triangle_pipeline(1));
  gpu::end_pass();
  EXPECT_EQ(count_partial(read(hard)), 0);
}

// Alpha to coverage turns a half-transparent colour into half the samples.
TEST_F(PassTest, AlphaToCoverageCoversSamplesByAlpha) {
  const int size = 4;
  // The long edge x + y = 2 touches clip space only at its corner (1, 1), so the triangle fills
  // the target and no pixel is partly covered by its shape. Alpha 128 is about half of 255.
  static const Vertex half[3] = {{-1, -1, {255, 0, 0, 128}}, {3, -1, {255, 0, 0, 128}}, {-1, 3, {255, 0, 0, 128}}};
  for (bool coverage : {false, true}) {
    gpu::PipelineDesc desc;
    desc.shader = make_solid_shader();
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float2};
    desc.layout.attrs[1] = {0, 8, gpu::VertexFormat::UByte4N};
    desc.depth.pixel_format = gpu::PixelFormat::None;
    desc.sample_count = 4;
    // This is the only setting that differs between the two runs. Blending stays off, so without
    // coverage the alpha has no say in the colour and red stays at 255.
    desc.alpha_to_coverage = coverage;
    const Target resolved = make_target(size, size);
    gpu::Pass pass;
    pass.attachments.colors[0] = msaa_color(size);
    pass.attachments.resolves[0] = gpu::make_view({gpu::ViewKind::ResolveAttachment, resolved.image});
    pass.action.colors[0].clear_value = {0, 0, 0, 1};
    gpu::begin_pass(pass);
    gpu::apply_pipeline(gpu::make_pipeline(desc));
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = gpu::make_buffer({.data = {half, sizeof half}});
    gpu::apply_bindings(bindings);
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    const int red = pixel(read(resolved), size, 1, 1).r;
    if (coverage) {
      // Which samples an alpha of one half selects is up to the implementation, so one to three
      // red samples of four over the black clear will pass: 64, 128 and 191 all lie within the
      // bounds.
      EXPECT_GT(red, 40);
      EXPECT_LT(red, 215);
    } else {
      EXPECT_EQ(red, 255);
    }
  }
}

// An attachment view renders into the mip level it names.
TEST_F(PassTest, AttachmentsRenderIntoTheirMipLevel) {
  gpu::ImageDesc desc;
  desc.width = desc.height = 8;
  desc.mip_levels = 2;
  desc.render_target = true;
  const gpu::Image image = gpu::make_image(desc);
  for (int level : {0, 1}) {
    gpu::Pass pass;
    pass.attachments.colors[0] = gpu::make_view({gpu::ViewKind::ColorAttachment, image, level});
    // Level 0 is cleared to red first and level 1 to green second. Had the second pass landed in
    // level 0, the read-back below would show green there instead of red.
    pass.action.colors[0].clear_value = {level == 0 ? 1.0f : 0.0f, level == 1 ? 1.0f : 0.0f, 0, 1};
    gpu::begin_pass(pass);
    gpu::end_pass();
  }
  EXPECT_TRUE(log.empty());
  Pixels level0(8 * 8 * 4);
  ASSERT_TRUE(gpu::read_image(image, level0.data(), level0.size()));
  EXPECT_EQ(pixel(level0, 8, 3, 3).r, 255);
  EXPECT_EQ(pixel(level0, 8, 3, 3).g, 0);
}

// Two colour attachments each take their own output, with blending set per
// attachment: the second one adds onto its cleared blue.
TEST_F(PassTest, EachColourAttachmentTakesItsOutput) {
  gpu::ShaderDesc sdesc;
  sdesc.vertex_source = shaders::two_targets_vertex;
  sdesc.fragment_source = shaders::two_targets_fragment;
  gpu::PipelineDesc desc;
  desc.shader = gpu::make_shader(sdesc);
  desc.depth.pixel_format = gpu::PixelFormat::None;
  desc.color_count = 2;
  // Source and destination factors are both one, so the shader's green is added to the cleared
  // blue and both end at 255. Attachment 0 keeps blending off and its blue is replaced, hence 0.
  desc.colors[1].blend = {true, gpu::BlendFactor::One, gpu::BlendFactor::One};
  const Target first = make_target(2, 2), second = make_target(2, 2);
  gpu::Pass pass;
  pass.attachments.colors[0] = first.color;
  pass.attachments.colors[1] = second.color;
  pass.action.colors[0].clear_value = {0, 0, 1, 1};
  pass.action.colors[1].clear_value = {0, 0, 1, 1};
  gpu::begin_pass(pass);
  gpu::apply_pipeline(gpu::make_pipeline(desc));
  // Nothing is bound: the vertex shader has to place the three vertices without any buffer.
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  const Rgba a = pixel(read(first), 2, 1, 1), b = pixel(read(second), 2, 1, 1);
  EXPECT_EQ(a.r, 255);
  EXPECT_EQ(a.b, 0);
  EXPECT_EQ(b.g, 255);
  EXPECT_EQ(b.b, 255);
  EXPECT_TRUE(log.empty());
}

// Frame targets handed over as a swap chain behave as the same attachments.
TEST_F(PassTest, SwapchainPassUsesItsViews) {
  const int size = 8;
  const Target resolved = make_target(size, size);
  gpu::Pass pass;
  pass.swapchain.width = pass.swapchain.height = size;
  pass.swapchain.sample_count = 4;
  pass.swapchain.color_view = msaa_color(size);
  pass.swapchain.resolve_view = gpu::make_view({gpu::ViewKind::ResolveAttachment, resolved.image});
  pass.swapchain.depth_stencil_view = make_depth_view(size, size, gpu::PixelFormat::DepthStencil, 4);
  pass.action.colors[0].clear_value = {0, 1, 0, 1};
  gpu::begin_pass(pass);
  gpu::end_pass();
  const Pixels pixels = read(resolved);
  // The clear goes to the four-sample image, so green in all 64 pixels of the single-sampled one
  // shows that the resolve ran.
  for (int i = 0; i < size * size; ++i) EXPECT_EQ(pixel(pixels, size, i % size, i / size).g, 255);
}

TEST_F(PassTest, LoadKeepsAndClearReplaces) {
  const Target target = make_target(2, 2);
  gpu::begin_pass(clear_pass(target, {1, 0, 0, 1}));
  gpu::end_pass();
  // The blue clear value stays in the pass but must be ignored once the load action is Load. The
  // last pass uses the same value with clearing left on and does turn the target blue.
  gpu::Pass keep = clear_pass(target, {0, 0, 1, 1});
  keep.action.colors[0].load_action = gpu::LoadAction::Load;
  gpu::begin_pass(keep);
  gpu::end_pass();
  EXPECT_EQ(pixel(read(target), 2, 1, 1).r, 255);
  gpu::begin_pass(clear_pass(target, {0, 0, 1, 1}));
  gpu::end_pass();
  EXPECT_EQ(pixel(read(target), 2, 1, 1).b, 255);
}

// The cost breakdown names each stage by its group and pipeline, sums a
// stage that comes back, and still draws what it measures.
TEST_F(PassTest, CostBreakdownNamesStagesByGroupAndPipeline) {
  auto labelled = [&](const char* label) {
    gpu::PipelineDesc desc;
    desc.shader = make_solid_shader();
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float2};
    desc.layout.attrs[1] = {0, 8, gpu::VertexFormat::UByte4N};
    desc.depth.pixel_format = gpu::PixelFormat::None;
    desc.label = label;
    return gpu::make_pipeline(desc);
  };
  const gpu::Pipeline a = labelled("sand"), b = labelled("reef");
  static const Vertex full[3] = {{-1, -1, {255, 255, 255, 255}}, {3, -1, {255, 255, 255, 255}},
                                 {-1, 3, {255, 255, 255, 255}}};
  gpu::Bindings bindings;
  bindings.vertex_buffers[0] = gpu::make_buffer({.data = {full, sizeof full}});
  const Target target = make_target(8, 8);
  // Recording starts before the pass and ends after it. A null clock means no CPU times, which is
  // why cpu_ms is exactly 0 below.
  gpu::begin_stage_statistics(nullptr);
  gpu::mark_stage_group("opaque");
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}));
  // The second use of a must not open a new entry: its draw is added to opaque/sand, which keeps
  // its place ahead of opaque/reef.
  for (gpu::Pipeline p : {a, b, a}) {
    gpu::apply_pipeline(p);
    gpu::apply_bindings(bindings);
    gpu::draw(0, 3, 1);
  }
  gpu::mark_stage_group("overlay");
  gpu::draw(0, 3, 1);  // the pipeline stays applied: a stage of the new group
  gpu::end_pass();
  const std::vector<gpu::StageStatistics> stages = gpu::end_stage_statistics();
  std::vector<std::string> names;
  for (const gpu::StageStatistics& s : stages) {
    names.push_back(s.name);
    EXPECT_GE(s.device_ms, 0.0) << s.name;
    EXPECT_EQ(s.cpu_ms, 0.0) << s.name;  // no clock given
  }
  EXPECT_EQ(names, (std::vector<std::string>{"opaque/sand", "opaque/reef", "overlay/sand"}));
  EXPECT_EQ(pixel(read(target), 8, 4, 4).r, 255);
  EXPECT_TRUE(gpu::end_stage_statistics().empty());  // not recording any more
}

// Scissor and viewport rectangles count rows from the top.
TEST_F(PassTest, ViewportAndScissorCountFromTheTop) {
  const Target target = make_target(8, 8);
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}));
  gpu::apply_viewport(0, 0, 8, 8);
  // Covers columns 2 to 4 and rows 1 to 2 from the top, 6 pixels. Counted from the bottom it would
  // light rows 5 and 6 instead.
  gpu::apply_scissor_rect(2, 1, 3, 2);
  static const Vertex full[3] = {{-1, -1, {255, 255, 255, 255}}, {3, -1, {255, 255, 255, 255}},
                                 {-1, 3, {255, 255, 255, 255}}};
  gpu::apply_pipeline(triangle_pipeline(1));
  gpu::Bindings bindings;
  bindings.vertex_buffers[0] = gpu::make_buffer({.data = {full, sizeof full}});
  gpu::apply_bindings(bindings);
  gpu::draw(0, 3, 1);
  // The scissor has to be opened again first, since the corner viewport lies wholly outside the
  // old rectangle and would stay black. Pipeline and bindings carry over to the second draw.
  gpu::apply_scissor_rect(0, 0, 8, 8);
  gpu::apply_viewport(6, 6, 2, 2);  // bottom-right corner
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  const Pixels pixels = read(target);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool in_scissor = x >= 2 && x < 5 && y >= 1 && y < 3;
      const bool in_viewport = x >= 6 && y >= 6;
      EXPECT_EQ(pixel(pixels, 8, x, y).r, in_scissor || in_viewport ? 255 : 0) << x << "," << y;
    }
  }
}

// Attachments that do not fit make the pass draw nothing.
TEST_F(PassTest, MismatchedAttachmentsSkipThePass) {
  const Target target = make_target(4, 4);
  gpu::begin_pass(clear_pass(target, {1, 0, 0, 1}));
  gpu::end_pass();
  struct Case {
    const char* what;
    gpu::View color;
    gpu::View depth;
  };
  const Case cases[] = {
      {"depth of another size", target.color, make_depth_view(8, 8, gpu::PixelFormat::Depth)},
      {"texture view as attachment", target.texture, {}},
      {"destroyed view", [&] {
         // The image stays alive and only the view is destroyed, so v is a handle to something
         // that no longer exists.
         gpu::View v = gpu::make_view({gpu::ViewKind::ColorAttachment, target.image});
         gpu::destroy_view(v);
         return v;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    log.clear();
    gpu::Pass pass;
    pass.attachments.colors[0] = c.color;
    pass.attachments.depth_stencil = c.depth;
    pass.action.colors[0].clear_value = {0, 1, 0, 1};
    gpu::begin_pass(pass);
    draw_triangle(triangle_pipeline(1));
    gpu::end_pass();
    // The centre of pixel (0, 0) is at clip y = 0.75 and the triangle's edge at about 0.66 there,
    // so this pixel would show the green clear, not the triangle, if the pass had run.
    EXPECT_EQ(pixel(read(target), 4, 0, 0).r, 255) << c.what;
    EXPECT_FALSE(log.empty()) << c.what;
  }
}

TEST_F(PassTest, ReadImageRefusesWhatItCannotRead) {
  const Target target = make_target(4, 4);
  std::vector<uint8_t> out(64);
  EXPECT_TRUE(gpu::read_image(target.image, out.data(), out.size()));
  EXPECT_FALSE(gpu::read_image(target.image, out.data(), out.size() - 1));
  EXPECT_FALSE(gpu::read_image(gpu::Image{}, out.data(), out.size()));
  gpu::ImageDesc msaa;
  msaa.width = msaa.height = 4;
  msaa.sample_count = 4;
  msaa.render_target = true;
  EXPECT_FALSE(gpu::read_image(gpu::make_image(msaa), out.data(), out.size()));
  // Starts from the same description but goes back to one sample, so that the depth format is the
  // only reason left to refuse.
  gpu::ImageDesc depth = msaa;
  depth.sample_count = 1;
  depth.format = gpu::PixelFormat::Depth;
  EXPECT_FALSE(gpu::read_image(gpu::make_image(depth), out.data(), out.size()));
  // Comes last because the first checks need the image alive; the handle that could be read at the
  // top must now be refused.
  gpu::destroy_image(target.image);
  EXPECT_FALSE(gpu::read_image(target.image, out.data(), out.size()));
}

// BGRA8 targets read back in B, G, R, A byte order; R8 targets one byte each.
TEST_F(PassTest, ReadBackKeepsTheImageByteOrder) {
  struct Case {
    gpu::PixelFormat format;
    std::vector<uint8_t> expected;  // one pixel cleared to (0.2, 0.4, 0.6, 0.8)
  };
  // The clear colour times 255 gives 51, 102, 153 and 204. BGRA8 stores blue first, so 153 leads,
  // and R8 keeps red alone.
  const Case cases[] = {
      {gpu::PixelFormat::RGBA8, {51, 102, 153, 204}},
      {gpu::PixelFormat::BGRA8, {153, 102, 51, 204}},
      {gpu::PixelFormat::R8, {51}},
  };
  for (const Case& c : cases) {
    const Target target = make_target(1, 1, c.format);
    gpu::begin_pass(clear_pass(target, {0.2f, 0.4f, 0.6f, 0.8f}));
    gpu::end_pass();
    std::vector<uint8_t> out(c.expected.size());
    ASSERT_TRUE(gpu::read_image(target.image, out.data(), out.size()));
    EXPECT_EQ(out, c.expected) << "format " << int(c.format);
  }
}

// The window blit has no window to copy into on a surfaceless device: a no-op.
TEST_F(PassTest, BlitToWindowWithoutAWindowDoesNothing) {
  const Target target = make_target(4, 4);
  gpu::blit_to_window(target.image, 8, 8);
  // The empty handle must pass as quietly as the real image.
  gpu::blit_to_window(gpu::Image{}, 8, 8);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tidemere::test
