// Fixed-function state of pipelines: culling and winding as the viewer sees
// them, the depth test with depth running 0..1, blending, instancing and the
// vertex formats.
#include <cstring>

#include "gpu/gl/gl_api.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere::test {
namespace {

// Draws quads and triangles with one piece of pipeline state changed at a time and compares chosen
// pixels, or a count of them, with the expected result. solid_desc gives the starting description,
// a test alters it, and render makes the target, runs a single draw and returns the pixels; tests
// with two draws, index buffers or another vertex layout run their own pass in the same order. The
// vertex is 20 bytes, a clip-space position of four floats and then four colour bytes, and the
// attribute offsets 0 and 16 depend on that.
struct Vertex {
  float x, y, z, w;
  uint8_t rgba[4];
};

class PipelineStateTest : public GpuTest {
 protected:
  // Colour starts at byte 16, after the four floats. There is no depth format, so a test that
  // passes a depth view to render must set a matching one; culling, blending and indexing keep
  // their defaults.
  gpu::PipelineDesc solid_desc() {
    gpu::PipelineDesc desc;
    desc.shader = make_solid_shader();
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float4};
    desc.layout.attrs[1] = {0, 16, gpu::VertexFormat::UByte4N};
    desc.layout.buffers[0].stride = sizeof(Vertex);
    desc.depth.pixel_format = gpu::PixelFormat::None;
    return desc;
  }

  // Draws the vertices with the pipeline into a fresh target cleared to black
  // (and a cleared depth buffer when depth is given) and reads it back.
  Pixels render(const gpu::PipelineDesc& desc, const std::vector<Vertex>& vertices, int size = 8,
                gpu::View depth = {}, int instances = 1, gpu::Buffer instance_buffer = {}) {
    const Target target = make_target(size, size);
    const gpu::Pipeline pipeline = gpu::make_pipeline(desc);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns Pixels.
    EXPECT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
    const gpu::Buffer buffer = gpu::make_buffer({.data = {vertices.data(), vertices.size() * sizeof(Vertex)}});
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}, depth));
    gpu::apply_pipeline(pipeline);
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = buffer;
    bindings.vertex_buffers[1] = instance_buffer;
    gpu::apply_bindings(bindings);
    gpu::draw(0, static_cast<int>(vertices.size()), instances);
    gpu::end_pass();
    gpu::commit();
    return read(target);
  }
};

// Counter-clockwise as the viewer sees it: left, right, top (clip y up).
const std::vector<Vertex> ccw_triangle = {
    {-1, -1, 0.5f, 1, {255, 255, 255, 255}}, {1, -1, 0.5f, 1, {255, 255, 255, 255}}, {0, 1, 0.5f, 1, {255, 255, 255, 255}}};
// Swapping two corners reverses the winding and leaves the covered pixels the same. It reads
// ccw_triangle during start-up, so it has to stay below it.
const std::vector<Vertex> cw_triangle = {ccw_triangle[0], ccw_triangle[2], ccw_triangle[1]};

TEST_F(PipelineStateTest, CullingFollowsTheWindingTheViewerSees) {
  struct Case {
    gpu::CullMode cull;
    gpu::FaceWinding front;
    bool ccw_drawn;
    bool cw_drawn;
  };
  const Case cases[] = {
      {gpu::CullMode::None, gpu::FaceWinding::CCW, true, true},
      {gpu::CullMode::Back, gpu::FaceWinding::CCW, true, false},
      {gpu::CullMode::Back, gpu::FaceWinding::Default, true, false},
      {gpu::CullMode::Front, gpu::FaceWinding::CCW, false, true},
      {gpu::CullMode::Back, gpu::FaceWinding::CW, false, true},
      {gpu::CullMode::Front, gpu::FaceWinding::CW, true, false},
  };
  for (const Case& c : cases) {
    gpu::PipelineDesc desc = solid_desc();
    desc.cull_mode = c.cull;
    desc.face_winding = c.front;
    // The centre of pixel (4, 5) is at clip (0.125, -0.375), well inside both triangles, so only
    // culling can leave it black.
    const int ccw = pixel(render(desc, ccw_triangle), 8, 4, 5).r;
    const int cw = pixel(render(desc, cw_triangle), 8, 4, 5).r;
    EXPECT_EQ(ccw, c.ccw_drawn ? 255 : 0) << "cull " << int(c.cull) << " front " << int(c.front);
    EXPECT_EQ(cw, c.cw_drawn ? 255 : 0) << "cull " << int(c.cull) << " front " << int(c.front);
  }
}

// Two counter-clockwise triangles that fill the target. With w = 1 the given z is the depth
// itself; blue stays 0, and a caller that needs it patches the vertices.
std::vector<Vertex> quad(float z, uint8_t r, uint8_t g) {
  const uint8_t a = 255;
  return {{-1, -1, z, 1, {r, g, 0, a}}, {1, -1, z, 1, {r, g, 0, a}}, {-1, 1, z, 1, {r, g, 0, a}},
          {1, -1, z, 1, {r, g, 0, a}},  {1, 1, z, 1, {r, g, 0, a}},  {-1, 1, z, 1, {r, g, 0, a}}};
}

// A red quad at depth 0.3 is drawn first, then a green one at 0.7.
TEST_F(PipelineStateTest, DepthTestComparesAgainstWrittenDepth) {
  struct Case {
    gpu::PixelFormat format;
    gpu::CompareFunc compare;
    bool write;
    int red, green;
  };
  // The depth buffer starts at 1.0. With Less, 0.3 passes and is stored, then 0.7 fails against it
  // and red stays. Greater fails twice and leaves black. When the test always passes, the green
  // quad wins because it is drawn last.
  const Case cases[] = {
      {gpu::PixelFormat::DepthStencil, gpu::CompareFunc::Less, true, 255, 0},
      // Nothing lies beyond the cleared far plane.
      {gpu::PixelFormat::DepthStencil, gpu::CompareFunc::Greater, true, 0, 0},
      {gpu::PixelFormat::Depth, gpu::CompareFunc::LessEqual, true, 255, 0},
      {gpu::PixelFormat::Depth, gpu::CompareFunc::Default, true, 0, 255},  // always
      // Without depth writes the first quad leaves the cleared 1.0 behind.
      {gpu::PixelFormat::Depth, gpu::CompareFunc::Less, false, 0, 255},
  };
  for (const Case& c : cases) {
    gpu::PipelineDesc desc = solid_desc();
    desc.depth = {c.format, c.compare, c.write};
    std::vector<Vertex> vertices = quad(0.3f, 255, 0);
    const std::vector<Vertex> far = quad(0.7f, 0, 255);
    // Both quads go into one draw, where triangles take effect in the order of their vertices, so
    // red is tested first.
    vertices.insert(vertices.end(), far.begin(), far.end());
    const Rgba p = pixel(render(desc, vertices, 8, make_depth_view(8, 8, c.format)), 8, 3, 3);
    EXPECT_EQ(p.r, c.red) << "case compare " << int(c.compare);
    EXPECT_EQ(p.g, c.green) << "case compare " << int(c.compare);
  }
}

// Depth is clipped to 0..1 as in Direct3D: z = -0.25 is outside, z = 0.05 inside.
TEST_F(PipelineStateTest, DepthRangeIsZeroToOne) {
  // No depth attachment is used, so only clipping can remove a quad. z = -0.25 would be visible in
  // OpenGL's usual -1..1 range and so tells the two ranges apart.
  gpu::PipelineDesc desc = solid_desc();
  EXPECT_EQ(pixel(render(desc, quad(-0.25f, 255, 0)), 8, 4, 4).r, 0);
  EXPECT_EQ(pixel(render(desc, quad(0.05f, 255, 0)), 8, 4, 4).r, 255);
  EXPECT_EQ(pixel(render(desc, quad(1.25f, 255, 0)), 8, 4, 4).r, 0);
}

TEST_F(PipelineStateTest, BlendingCombinesWithTheTarget) {
  struct Case {
    gpu::BlendState blend;
    Rgba expected;  // a half-transparent red quad over a blue quad
  };
  using F = gpu::BlendFactor;
  // Factors are source and destination colour, then source and destination alpha. In the second
  // row red is 255 * 128/255 = 128, blue 255 * 127/255 = 127 and alpha 128 + 127 = 255. In the
  // third the alpha sum 128 + 255 is held at 255. In the last, blue is multiplied by the source's
  // 0 and alpha by the target's own 1.
  const Case cases[] = {
      {{false}, {255, 0, 0, 128}},
      {{true, F::SrcAlpha, F::OneMinusSrcAlpha, F::One, F::OneMinusSrcAlpha}, {128, 0, 127, 255}},
      {{true, F::One, F::One, F::One, F::One}, {255, 0, 255, 255}},
      {{true}, {255, 0, 0, 128}},  // defaults: one, zero
      {{true, F::Zero, F::SrcColor, F::Zero, F::DstAlpha}, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    gpu::PipelineDesc opaque = solid_desc();
    gpu::PipelineDesc blended = solid_desc();
    blended.colors[0].blend = c.blend;
    const Target target = make_target(4, 4);
    std::vector<Vertex> blue = quad(0.5f, 0, 0);
    for (Vertex& v : blue) v.rgba[2] = 255;
    std::vector<Vertex> red = quad(0.5f, 255, 0);
    for (Vertex& v : red) v.rgba[3] = 128;
    const gpu::Buffer blue_buffer = gpu::make_buffer({.data = {blue.data(), blue.size() * sizeof(Vertex)}});
    const gpu::Buffer red_buffer = gpu::make_buffer({.data = {red.data(), red.size() * sizeof(Vertex)}});
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
    gpu::apply_pipeline(gpu::make_pipeline(opaque));
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = blue_buffer;
    gpu::apply_bindings(bindings);
    gpu::draw(0, 6, 1);
    // Drawn in the same pass, so the blue quad is what it blends with; that quad also replaced the
    // clear's alpha 0 with 255.
    gpu::apply_pipeline(gpu::make_pipeline(blended));
    bindings.vertex_buffers[0] = red_buffer;
    gpu::apply_bindings(bindings);
    gpu::draw(0, 6, 1);
    gpu::end_pass();
    const Rgba p = pixel(read(target), 4, 1, 1);
    EXPECT_NEAR(p.r, c.expected.r, 1);
    EXPECT_NEAR(p.g, c.expected.g, 1);
    EXPECT_NEAR(p.b, c.expected.b, 1);
    EXPECT_NEAR(p.a, c.expected.a, 1);
  }
}

// Three instances of a small quad, moved by a per-instance offset.
TEST_F(PipelineStateTest, InstancesReadPerInstanceAttributes) {
  gpu::PipelineDesc desc = solid_desc();
  desc.layout.attrs[2] = {1, 0, gpu::VertexFormat::Float2};
  // Eight bytes per step, one step per instance. Stepping per vertex would give the corners of one
  // quad different offsets.
  desc.layout.buffers[1] = {8, true};
  const float s = 0.25f;  // an eighth of the 16-pixel target
  const uint8_t w = 255;
  const std::vector<Vertex> small = {{-1, 1 - s, 0.5f, 1, {w, w, w, w}}, {-1 + s, 1 - s, 0.5f, 1, {w, w, w, w}},
                                     {-1, 1, 0.5f, 1, {w, w, w, w}},     {-1 + s, 1 - s, 0.5f, 1, {w, w, w, w}},
                                     {-1 + s, 1, 0.5f, 1, {w, w, w, w}}, {-1, 1, 0.5f, 1, {w, w, w, w}}};
  // One clip unit is 8 of the 16 pixels, so 0.5 in x moves 4 columns right and -0.5 in y moves 4
  // rows down.
  const float offsets[] = {0.0f, 0.0f, 0.5f, 0.0f, 1.0f, -0.5f};
  const gpu::Buffer instances = gpu::make_buffer({.data = {offsets, sizeof offsets}});
  const Pixels pixels = render(desc, small, 16, {}, 3, instances);
  // Instance i covers the 2 x 2 pixels at (4 i, 0) except the last, moved down 4 rows.
  const int lit[][2] = {{0, 0}, {4, 0}, {8, 4}};
  int count = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) count += pixel(pixels, 16, x, y).r == 255;
  // The total of 12 rules out overlapping instances and stray white pixels; the loop below then
  // checks where they are.
  EXPECT_EQ(count, 3 * 4);
  for (const auto& at : lit) EXPECT_EQ(pixel(pixels, 16, at[0] + 1, at[1] + 1).r, 255) << at[0] << "," << at[1];
}

// Indexed draws read 16- or 32-bit indices from the bound offset, starting
// at the base element: here the second triangle of the index list, which
// covers only the top-left half of the target.
TEST_F(PipelineStateTest, IndexedDrawsStartAtTheirBaseElement) {
  const uint8_t w = 255;
  const std::vector<Vertex> corners = {{-1, 1, 0.5f, 1, {w, w, w, w}}, {1, 1, 0.5f, 1, {w, w, w, w}},
                                       {-1, -1, 0.5f, 1, {w, w, w, w}}, {1, -1, 0.5f, 1, {w, w, w, w}}};
  // After the padding the list is 1, 3, 2 and 0, 1, 2: the bottom-right triangle, then the
  // top-left one.
  const uint16_t short_indices[] = {7, 7, 1, 3, 2, 0, 1, 2};  // two padding entries first
  const uint32_t long_indices[] = {7, 7, 1, 3, 2, 0, 1, 2};
  struct Case {
    gpu::IndexType type;
    const void* data;
    size_t size;
  };
  const Case cases[] = {{gpu::IndexType::Uint16, short_indices, sizeof short_indices},
                        {gpu::IndexType::Uint32, long_indices, sizeof long_indices}};
  for (const Case& c : cases) {
    gpu::PipelineDesc desc = solid_desc();
    desc.index_type = c.type;
    const Target target = make_target(8, 8);
    const gpu::Buffer vertices = gpu::make_buffer({.data = {corners.data(), corners.size() * sizeof(Vertex)}});
    const gpu::Buffer indices = gpu::make_buffer({.type = gpu::BufferType::Index, .data = {c.data, c.size}});
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}));
    gpu::apply_pipeline(gpu::make_pipeline(desc));
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = vertices;
    bindings.index_buffer = indices;
    // The offset is in bytes: two padding entries take 4 bytes at 16 bits and 8 at 32.
    bindings.index_buffer_offset = c.type == gpu::IndexType::Uint16 ? 4 : 8;
    gpu::apply_bindings(bindings);
    gpu::draw(3, 3, 1);  // indices 0, 1, 2 of the list after the offset's padding
    gpu::end_pass();
    const Pixels pixels = read(target);
    EXPECT_EQ(pixel(pixels, 8, 1, 1).r, 255) << "type " << int(c.type);
    // Only the skipped first triangle covers (6, 6), so a draw that ignored the base element would
    // light it.
    EXPECT_EQ(pixel(pixels, 8, 6, 6).r, 0) << "type " << int(c.type);
  }
}

// An index buffer is needed by an indexed pipeline, and a vertex buffer is
// not accepted in its place.
TEST_F(PipelineStateTest, IndexedPipelinesNeedAnIndexBuffer) {
  gpu::PipelineDesc desc = solid_desc();
  desc.index_type = gpu::IndexType::Uint32;
  const uint32_t indices[] = {0, 1, 2};
  const gpu::Buffer vertices = gpu::make_buffer({.data = {ccw_triangle.data(), ccw_triangle.size() * sizeof(Vertex)}});
  // Made without an index type, so it counts as a vertex buffer. Its contents would be valid
  // indices, so a draw that took it would show the white triangle at (4, 5).
  const gpu::Buffer wrong = gpu::make_buffer({.data = {indices, sizeof indices}});
  const Target target = make_target(8, 8);
  gpu::begin_pass(clear_pass(target, {0, 0, 0, 1}));
  gpu::apply_pipeline(gpu::make_pipeline(desc));
  gpu::Bindings bindings;
  bindings.vertex_buffers[0] = vertices;
  bindings.index_buffer = wrong;
  gpu::apply_bindings(bindings);
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  EXPECT_EQ(pixel(read(target), 8, 4, 5).r, 0);
}

// Every vertex format reaches the shader as floats (normalised for bytes).
TEST_F(PipelineStateTest, VertexFormatsConvertToFloats) {
  struct Case {
    gpu::VertexFormat format;
    std::vector<uint8_t> bytes;  // the colour attribute of every vertex
    Rgba expected;
  };
  auto floats = [](std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
  };
  // Components a format lacks read as 0, and alpha as 1, so Float2 gives blue 0 and alpha 255. In
  // Byte4N 0x81 is -127, which becomes -1 and is clamped to 0 by the target, and 64 / 127 is about
  // 0.504, or 128.5 of 255.
  const Case cases[] = {
      {gpu::VertexFormat::UByte4N, {255, 51, 0, 255}, {255, 51, 0, 255}},
      {gpu::VertexFormat::Byte4N, {127, 0x81, 64, 127}, {255, 0, 129, 255}},
      {gpu::VertexFormat::Float4, floats({0.2f, 0.4f, 0.6f, 0.8f}), {51, 102, 153, 204}},
      {gpu::VertexFormat::Float3, floats({0.2f, 0.4f, 0.6f}), {51, 102, 153, 255}},
      {gpu::VertexFormat::Float2, floats({0.2f, 0.4f}), {51, 102, 0, 255}},
      {gpu::VertexFormat::Float, floats({0.2f}), {51, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    // 8 bytes of position plus the format's own size: 12 in all for the byte formats, 24 for
    // Float4.
    const int stride = 8 + static_cast<int>(c.bytes.size());
    std::vector<uint8_t> data;
    const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
    for (const auto& corner : corners) {
      const size_t at = data.size();
      data.resize(at + static_cast<size_t>(stride));
      std::memcpy(&data[at], corner, 8);
      // All three vertices get the same colour, so interpolation cannot change it and any pixel
      // will do.
      std::memcpy(&data[at + 8], c.bytes.data(), c.bytes.size());
    }
    gpu::PipelineDesc desc;
    desc.shader = make_solid_shader();
    desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float2};
    desc.layout.attrs[1] = {0, 8, c.format};
    desc.layout.buffers[0].stride = stride;
    desc.depth.pixel_format = gpu::PixelFormat::None;
    const Target target = make_target(2, 2);
    const gpu::Buffer buffer = gpu::make_buffer({.data = {data.data(), data.size()}});
    gpu::begin_pass(clear_pass(target, {0, 0, 0, 0}));
    gpu::apply_pipeline(gpu::make_pipeline(desc));
    gpu::Bindings bindings;
    bindings.vertex_buffers[0] = buffer;
    gpu::apply_bindings(bindings);
    gpu::draw(0, 3, 1);
    gpu::end_pass();
    const Rgba p = pixel(read(target), 2, 0, 0);
    EXPECT_NEAR(p.r, c.expected.r, 1) << "format " << int(c.format);
    EXPECT_NEAR(p.g, c.expected.g, 1) << "format " << int(c.format);
    EXPECT_NEAR(p.b, c.expected.b, 1) << "format " << int(c.format);
    EXPECT_NEAR(p.a, c.expected.a, 1) << "format " << int(c.format);
  }
}

}  // namespace
}  // namespace tidemere::test
