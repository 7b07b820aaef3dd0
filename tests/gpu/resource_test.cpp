// Resource lifetimes and states: what fails to be created, that draws with
// non-valid resources draw nothing, stale handles, pool limits, the format
// queries and the GPU timestamps.
#include <cstring>

#include "gpu/gl/gl_api.h"
#include "gpu_test_shaders/solid.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere::test {
namespace {

// Checks what becomes of GPU resources as they are made, bound, updated and destroyed. Most tests
// run a table of descriptors through a make call and compare the state queried from the returned
// handle with the expected one; the drawing tests render into a small target cleared to black and
// read one pixel back. A bad request should end in a Failed state or a null id, and several tests
// compare the size of the fixture's log with the number of refusals. The pool tests use plain TEST
// because one picks its own device setup and the other must run without a device.
class ResourceTest : public GpuTest {};

TEST_F(ResourceTest, ImpossibleImagesFail) {
  const uint8_t texels[4 * 4 * 4] = {};
  struct Case {
    const char* what;
    gpu::ImageDesc desc;
  };
  // No level data is set here, so images from this helper are judged on their shape alone. Leaving
  // the texels out is allowed, as the valid three-level image further down shows.
  auto image = [&](int w, int h, gpu::PixelFormat f, int mips, int samples, bool target) {
    gpu::ImageDesc d;
    d.width = w;
    d.height = h;
    d.format = f;
    d.mip_levels = mips;
    d.sample_count = samples;
    d.render_target = target;
    return d;
  };
  gpu::ImageDesc short_data = image(4, 4, gpu::PixelFormat::RGBA8, 1, 1, false);
  // A 4 x 4 RGBA8 level takes 4 * 4 * 4 = 64 bytes and this offers 63, so creation has to compare
  // sizes before it reads the texels.
  short_data.mips[0] = {texels, sizeof texels - 1};
  // A 4 x 4 image halves to 2 x 2 and then 1 x 1, three levels in all, so four is one too many.
  // The two multisampled rows fail for different reasons: the first is not a render target, the
  // second has two levels.
  const Case cases[] = {
      {"zero width", image(0, 4, gpu::PixelFormat::RGBA8, 1, 1, false)},
      {"too many levels", image(4, 4, gpu::PixelFormat::RGBA8, 4, 1, false)},
      {"compressed target", image(4, 4, gpu::PixelFormat::BC1, 1, 1, true)},
      {"multisampled texture", image(4, 4, gpu::PixelFormat::RGBA8, 1, 4, false)},
      {"multisampled mips", image(4, 4, gpu::PixelFormat::RGBA8, 2, 4, true)},
      {"too many samples", image(4, 4, gpu::PixelFormat::RGBA8, 1, 64, true)},
      {"depth not a target", image(4, 4, gpu::PixelFormat::Depth, 1, 1, false)},
      {"no format", image(4, 4, gpu::PixelFormat::None, 1, 1, false)},
      {"short level data", short_data},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gpu::query_image_state(gpu::make_image(c.desc)), gpu::ResourceState::Failed) << c.what;
  }
  // Three levels is the most a 4 x 4 image can have, which pins the limit from the valid side.
  EXPECT_EQ(gpu::query_image_state(gpu::make_image(image(4, 4, gpu::PixelFormat::RGBA8, 3, 1, false))),
            gpu::ResourceState::Valid);
  // The total equals the number of failing rows, so the valid image must not have logged anything.
  EXPECT_EQ(log.size(), std::size(cases));
}

TEST_F(ResourceTest, BuffersNeedDataThatFitsTheirUsage) {
  const uint8_t bytes[16] = {};
  struct Case {
    gpu::BufferDesc desc;
    gpu::ResourceState expected;
  };
  // Without a size, the 16 bytes of data are enough to make a buffer. An immutable buffer cannot
  // be filled later, so 32 bytes with only 16 supplied fails, while a dynamic one may start empty
  // as long as it has a size. The stream row offers 16 bytes to a buffer of 8.
  const Case cases[] = {
      {{.data = {bytes, 16}}, gpu::ResourceState::Valid},
      {{.size = 32, .data = {bytes, 16}}, gpu::ResourceState::Failed},  // immutable: all of it
      {{}, gpu::ResourceState::Failed},
      {{.usage = gpu::Usage::Dynamic, .size = 64, .data = {}}, gpu::ResourceState::Valid},
      {{.usage = gpu::Usage::Stream, .size = 8, .data = {bytes, 16}}, gpu::ResourceState::Failed},
      {{.type = gpu::BufferType::Index, .data = {bytes, 16}}, gpu::ResourceState::Valid},
  };
  for (const Case& c : cases) EXPECT_EQ(gpu::query_buffer_state(gpu::make_buffer(c.desc)), c.expected);
}

TEST_F(ResourceTest, ViewsMustSuitTheirImage) {
  gpu::ImageDesc plain;
  plain.width = plain.height = 4;
  // Levels 0 (4 x 4) and 1 (2 x 2) exist; the base and count in the rows below are measured
  // against these.
  plain.mip_levels = 2;
  const gpu::Image texture = gpu::make_image(plain);
  gpu::ImageDesc msaa;
  msaa.width = msaa.height = 4;
  msaa.sample_count = 4;
  msaa.render_target = true;
  const gpu::Image multisampled = gpu::make_image(msaa);
  // Left at its defaults, with no width or height set, to get the handle of an image that could
  // not be created.
  gpu::ImageDesc failed;
  const gpu::Image broken = gpu::make_image(failed);
  struct Case {
    gpu::ViewDesc desc;
    gpu::ResourceState expected;
  };
  // After the image come the first level and the number of levels. Base 1 with count 1 takes just
  // the last level, base 2 starts past the end, and base 1 with count 2 would reach a level 2 that
  // does not exist. A multisampled image may be drawn to but neither sampled nor resolved into,
  // and a view of a failed or null image fails with it.
  const Case cases[] = {
      {{gpu::ViewKind::Texture, texture}, gpu::ResourceState::Valid},
      {{gpu::ViewKind::Texture, texture, 1, 1}, gpu::ResourceState::Valid},
      {{gpu::ViewKind::Texture, texture, 2}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::Texture, texture, 1, 2}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::ColorAttachment, texture}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::Texture, multisampled}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::ColorAttachment, multisampled}, gpu::ResourceState::Valid},
      {{gpu::ViewKind::ResolveAttachment, multisampled}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::DepthStencilAttachment, multisampled}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::Texture, broken}, gpu::ResourceState::Failed},
      {{gpu::ViewKind::Texture, gpu::Image{}}, gpu::ResourceState::Failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gpu::query_view_state(gpu::make_view(c.desc)), c.expected)
        << "kind " << int(c.desc.kind) << " base " << c.desc.base_mip;
}

// Its memory layout is repeated by hand in triangle_desc: two 4-byte floats put rgba at offset 8,
// and a vertex takes 12 bytes. Change both together.
struct Vertex {
  float x, y;
  uint8_t rgba[4];
};
// In clip space the long edge lies on x + y = 2, which passes through the corner (1, 1), so this
// one triangle covers the whole target and whichever pixel is read back must have been drawn.
const Vertex white_triangle[3] = {
    {-1, -1, {255, 255, 255, 255}}, {3, -1, {255, 255, 255, 255}}, {-1, 3, {255, 255, 255, 255}}};

gpu::PipelineDesc triangle_desc(gpu::Shader shader) {
  gpu::PipelineDesc desc;
  desc.shader = shader;
  desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float2};
  desc.layout.attrs[1] = {0, 8, gpu::VertexFormat::UByte4N};
  // The pipeline is declared for passes that have no depth attachment.
  desc.depth.pixel_format = gpu::PixelFormat::None;
  return desc;
}

// Something that should have drawn a white triangle leaves the black target untouched.
TEST_F(ResourceTest, DrawsWithNonValidResourcesDrawNothing) {
  // The assignment has no closing semicolon, so the source cannot compile.
  const char* broken_fragment = "#version 410\nout vec4 c;\nvoid main() { c = vec4(1.0) }\n";
  struct Case {
    const char* what;
    bool broken_shader;
    bool destroy_buffer;
    bool destroy_pipeline;
    bool destroy_shader;
    bool skip_bindings;
  };
  // The first row is the control: it proves that the setup does draw, without which a black pixel
  // in the other rows would mean nothing.
  const Case cases[] = {
      {"working draw", false, false, false, false, false},
      {"shader that does not compile", true, false, false, false, false},
      {"buffer destroyed after binding", false, true, false, false, false},
      {"pipeline destroyed after applying", false, false, true, false, false},
      {"shader destroyed after applying", false, false, false, true, false},
      {"vertex buffer never bound", false, false, false, false, true},
  };
  for (const Case& c : cases) {
    gpu::ShaderDesc sdesc;
    sdesc.vertex_source = shaders::solid_vertex;
    sdesc.fragment_source = c.broken_shader ? broken_fragment : shaders::solid_fragment;
    const gpu::Shader shader = gpu::make_shader(sdesc);
    EXPECT_EQ(gpu::query_shader_state(shader), c.broken_shader ? gpu::ResourceState::Failed : gpu::ResourceState::Valid);
    // A pipeline built on a failed shader must come out Failed itself, and applying it later must
    // leave nothing to draw with.
    const gpu::Pipeline pipeline = gpu::make_pipeline(triangle_desc(shader));
    EXPECT_EQ(gpu::query_pipeline_state(pipeline),
              c.broken_shader ? gpu::ResourceState::Failed : gpu::ResourceState::Valid);
    const gpu::Buffer buffer = gpu::make_buffer({.data = {white_triangle, sizeof white_triangle}});
    const Target target = make_target(4, 4);
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}));
    gpu::apply_pipeline(pipeline);
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = buffer;
    if (!c.skip_bindings) gpu::apply_bindings(bindings);
    // The handles are destroyed after they were applied and before the draw, so a check made only
    // when applying would miss them. The draw itself has to find out that something it depends on
    // is gone.
    if (c.destroy_buffer) gpu::destroy_buffer(buffer);
    if (c.destroy_pipeline) gpu::destroy_pipeline(pipeline);
    if (c.destroy_shader) gpu::destroy_shader(shader);
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    // The target was cleared with red 0 and the triangle is white, so red at pixel (2, 2) of the 4
    // x 4 target tells the two apart.
    const bool drawn = pixel(read(target), 4, 2, 2).r == 255;
    EXPECT_EQ(drawn, !(c.broken_shader || c.destroy_buffer || c.destroy_pipeline || c.destroy_shader ||
                       c.skip_bindings))
        << c.what;
    // A skipped draw must not have reached OpenGL with deleted objects either; that would leave an
    // error here even though the pixel stayed black.
    if (backend_under_test() == gpu::Backend::OpenGL) {
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    }
  }
}

// A dynamic buffer updated between passes draws its new contents.
TEST_F(ResourceTest, DynamicBuffersTakeNewContents) {
  // Three vertices of 12 bytes make 36 bytes, reserved now and filled by the updates in the loop.
  const gpu::Buffer buffer = gpu::make_buffer({.usage = gpu::Usage::Dynamic, .size = sizeof white_triangle, .data = {}});
  const gpu::Pipeline pipeline = gpu::make_pipeline(triangle_desc(make_solid_shader()));
  Vertex green[3];
  std::memcpy(green, white_triangle, sizeof green);
  // Clearing red and blue leaves 0, 255, 0, 255: opaque green.
  for (Vertex& v : green) v.rgba[0] = v.rgba[2] = 0;
  // The cast gives both list entries the type const Vertex*; without it the element type of the
  // braced list could not be deduced.
  for (const Vertex* contents : {white_triangle, static_cast<const Vertex*>(green)}) {
    gpu::update_buffer(buffer, {contents, sizeof white_triangle});
    const Target target = make_target(2, 2);
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}));
    gpu::apply_pipeline(pipeline);
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = buffer;
    gpu::apply_bindings(bindings);
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    // Ends the frame, so the second update falls in a new one.
    gpu::commit();
    const Rgba p = pixel(read(target), 2, 0, 0);
    // Red goes from 255 to 0 between the rounds and so shows which contents were used. Green is
    // 255 in both, which a target left at its black clear could not give.
    EXPECT_EQ(p.r, contents[0].rgba[0]);
    EXPECT_EQ(p.g, 255);
  }
  // Too much data, or an immutable buffer, is refused.
  uint8_t big[sizeof white_triangle + 1] = {};
  gpu::update_buffer(buffer, {big, sizeof big});
  // Four bytes would fit in this 37-byte buffer, so only its immutable usage can be the reason for
  // the refusal.
  gpu::update_buffer(gpu::make_buffer({.data = {big, sizeof big}}), {big, 4});
  // One message for each refused update, and none from the two that succeeded.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(ResourceTest, DestroyedHandlesStayInvalidWhenTheirSlotIsReused) {
  const uint8_t bytes[4] = {};
  const gpu::Buffer first = gpu::make_buffer({.data = {bytes, 4}});
  gpu::destroy_buffer(first);
  EXPECT_EQ(gpu::query_buffer_state(first), gpu::ResourceState::Invalid);
  const gpu::Buffer second = gpu::make_buffer({.data = {bytes, 4}});
  // The ids must differ even if the new buffer takes the place the old one left, since an id equal
  // to the first would bring the stale handle back to life.
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(gpu::query_buffer_state(first), gpu::ResourceState::Invalid);
  EXPECT_EQ(gpu::query_buffer_state(second), gpu::ResourceState::Valid);
  EXPECT_EQ(gpu::query_buffer_state(gpu::Buffer{}), gpu::ResourceState::Invalid);
  gpu::destroy_buffer(first);  // a second destroy is harmless
  // Had the stale handle been matched by its slot alone, the destroy above could have taken this
  // buffer with it.
  EXPECT_EQ(gpu::query_buffer_state(second), gpu::ResourceState::Valid);
}

// An OpenGL error someone else left behind is not blamed on the next resource.
TEST_F(ResourceTest, StaleGlErrorsDoNotFailNewResources) {
  if (backend_under_test() != gpu::Backend::OpenGL) GTEST_SKIP() << "an OpenGL matter";
  const uint8_t bytes[16] = {};
  glEnable(0xFFFF);  // GL_INVALID_ENUM, left unread
  EXPECT_EQ(gpu::query_buffer_state(gpu::make_buffer({.data = {bytes, 16}})), gpu::ResourceState::Valid);
  // Raised afresh before each creation, because the one before may have read the pending error and
  // so cleared it.
  glEnable(0xFFFF);
  gpu::ImageDesc desc;
  desc.width = desc.height = 2;
  desc.mips[0] = {bytes, 16};
  EXPECT_EQ(gpu::query_image_state(gpu::make_image(desc)), gpu::ResourceState::Valid);
  glEnable(0xFFFF);
  EXPECT_EQ(gpu::query_sampler_state(gpu::make_sampler({})), gpu::ResourceState::Valid);
  glEnable(0xFFFF);
  EXPECT_EQ(gpu::query_shader_state(make_solid_shader()), gpu::ResourceState::Valid);
  EXPECT_TRUE(log.empty());
}

// Sets up its own device with room for two buffers. The third request gets id 0 and one log
// message, and destroying a buffer makes room again.
TEST(ResourcePoolTest, FullPoolsGiveNoHandle) {
  std::vector<std::string> log;
  gpu::Desc desc;
  desc.buffer_pool_size = 2;
  // The lambda captures nothing and reaches the log through the user pointer. The log is a local,
  // so the device has to be shut down before this test returns.
  desc.logger = [](const char* m, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(m); };
  desc.logger_user = &log;
  ensure_context();
  // The descriptor is built by hand, so the Direct3D device and context have to be copied over
  // from the shared one before setup.
  const gpu::Desc device = device_desc();
  desc.d3d11_device = device.d3d11_device;
  desc.d3d11_device_context = device.d3d11_device_context;
  gpu::setup(desc);
  const uint8_t bytes[4] = {};
  const gpu::Buffer a = gpu::make_buffer({.data = {bytes, 4}});
  const gpu::Buffer b = gpu::make_buffer({.data = {bytes, 4}});
  const gpu::Buffer c = gpu::make_buffer({.data = {bytes, 4}});
  EXPECT_NE(a.id, 0u);
  EXPECT_NE(b.id, 0u);
  EXPECT_EQ(c.id, 0u);
  EXPECT_EQ(gpu::query_buffer_state(c), gpu::ResourceState::Invalid);
  EXPECT_EQ(log.size(), 1u);
  gpu::destroy_buffer(a);
  EXPECT_NE(gpu::make_buffer({.data = {bytes, 4}}).id, 0u);
  // Leaves no device behind; the next test expects to find none.
  gpu::shutdown();
}

// Relies on earlier tests in the same process having shut their device down. Creation must return
// null ids, and a format query must report no support.
TEST(ResourcePoolTest, NothingIsMadeBeforeSetup) {
  EXPECT_FALSE(gpu::isvalid());
  EXPECT_EQ(gpu::make_buffer({}).id, 0u);
  EXPECT_EQ(gpu::make_image({}).id, 0u);
  EXPECT_EQ(gpu::make_shader({}).id, 0u);
  EXPECT_FALSE(gpu::query_pixelformat(gpu::PixelFormat::RGBA8).sample);
  // Nothing is asserted about these calls: the test passes if they return without a device to work
  // on.
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  gpu::commit();
}

TEST_F(ResourceTest, PixelFormatsAnswerForThisDevice) {
  struct Case {
    gpu::PixelFormat format;
    gpu::PixelFormatInfo expected;
  };
  // The values follow the order of the checks below, from sample to bytes_per_pixel. Block formats
  // report 0 bytes per pixel because their size is counted per 4 x 4 block; in BC1 a texel takes
  // only half a byte. None and Default support nothing.
  const Case cases[] = {
      {gpu::PixelFormat::RGBA8, {true, true, true, true, true, false, false, 4}},
      {gpu::PixelFormat::BGRA8, {true, true, true, true, true, false, false, 4}},
      {gpu::PixelFormat::R8, {true, true, true, true, true, false, false, 1}},
      {gpu::PixelFormat::BC1, {true, true, false, false, false, false, true, 0}},
      {gpu::PixelFormat::BC3, {true, true, false, false, false, false, true, 0}},
      {gpu::PixelFormat::Depth, {true, false, true, false, true, true, false, 4}},
      {gpu::PixelFormat::DepthStencil, {true, false, true, false, true, true, false, 4}},
      {gpu::PixelFormat::None, {}},
      {gpu::PixelFormat::Default, {}},
  };
  for (const Case& c : cases) {
    const gpu::PixelFormatInfo info = gpu::query_pixelformat(c.format);
    const gpu::PixelFormatInfo& e = c.expected;
    EXPECT_EQ(info.sample, e.sample) << int(c.format);
    EXPECT_EQ(info.filter, e.filter) << int(c.format);
    EXPECT_EQ(info.render, e.render) << int(c.format);
    EXPECT_EQ(info.blend, e.blend) << int(c.format);
    EXPECT_EQ(info.msaa, e.msaa) << int(c.format);
    EXPECT_EQ(info.depth, e.depth) << int(c.format);
    EXPECT_EQ(info.compressed, e.compressed) << int(c.format);
    EXPECT_EQ(info.bytes_per_pixel, e.bytes_per_pixel) << int(c.format);
  }
  EXPECT_EQ(gpu::query_backend(), backend_under_test());
}

TEST(MipLevelSizeTest, RoundsBlocksUp) {
  struct Case {
    gpu::PixelFormat format;
    int width, height;
    size_t bytes;
  };
  // Plain formats multiply out: 3 * 5 * 4 = 60. Block formats round each side up to whole 4 x 4
  // blocks first: BC1 at 5 x 4 is 2 x 1 blocks of 8 bytes, 16 in all, and BC3 at 8 x 9 is 2 x 3
  // blocks of 16 bytes, 96 in all. A zero side or no format gives 0.
  const Case cases[] = {
      {gpu::PixelFormat::RGBA8, 3, 5, 60},  {gpu::PixelFormat::R8, 3, 5, 15},
      {gpu::PixelFormat::BC1, 1, 1, 8},     {gpu::PixelFormat::BC1, 5, 4, 16},
      {gpu::PixelFormat::BC3, 8, 9, 96},    {gpu::PixelFormat::Depth, 2, 2, 16},
      {gpu::PixelFormat::RGBA8, 0, 4, 0},   {gpu::PixelFormat::None, 4, 4, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gpu::mip_level_size(c.format, c.width, c.height), c.bytes) << int(c.format) << " " << c.width;
}

TEST_F(ResourceTest, SamplersAcceptEveryFilterAndWrap) {
  for (gpu::Filter f : {gpu::Filter::Default, gpu::Filter::Nearest, gpu::Filter::Linear})
    for (gpu::Wrap w : {gpu::Wrap::Default, gpu::Wrap::Repeat, gpu::Wrap::ClampToEdge, gpu::Wrap::MirroredRepeat})
      for (uint32_t anisotropy : {0u, 1u, 4u, 64u}) {
        gpu::SamplerDesc desc{f, f, f, w, w, anisotropy};
        EXPECT_EQ(gpu::query_sampler_state(gpu::make_sampler(desc)), gpu::ResourceState::Valid);
      }
}

// A timestamp becomes available once the device has reached it, without stalling.
TEST_F(ResourceTest, TimestampsArriveInOrder) {
  const gpu::TimerQuery first = gpu::make_timer_query();
  const gpu::TimerQuery second = gpu::make_timer_query();
  uint64_t t0 = 0, t1 = 0;
  EXPECT_FALSE(gpu::timestamp_ready(first, &t0));  // never written
  gpu::write_timestamp(first);
  const Target target = make_target(64, 64);
  gpu::begin_pass(clear_pass(target, {1, 1, 1, 1}));
  gpu::end_pass();
  gpu::write_timestamp(second);
  gpu::commit();
  // Waits for the device, so both results can be demanded at once instead of polled for.
  finish_device();
  ASSERT_TRUE(gpu::timestamp_ready(first, &t0));
  ASSERT_TRUE(gpu::timestamp_ready(second, &t1));
  EXPECT_GT(t0, 0u);
  // Equal values are accepted, as the clock may not advance between two close timestamps.
  EXPECT_GE(t1, t0);
  gpu::destroy_timer_query(first);
  // A destroyed query answers like one never written, although its result was ready a moment ago.
  EXPECT_FALSE(gpu::timestamp_ready(first, &t0));
}

}  // namespace
}  // namespace tidemere::test
