// The reef renderer end to end on the surfaceless OpenGL device: pipelines
// and shadow targets are created valid, and a tiny hand-built scene renders
// with the plume where it should rise, a fish shadow on the sand, night
// darker than day, and a scene change captured as a snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <span>
#include <vector>

#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "platform/error.h"
#include "platform/gl_context.h"
#include "render/bubble_plume.h"
#include "render/frame.h"

namespace tidemere {
namespace {

// The context is made on the first call and shared by the tests in this program, while the
// graphics layer on top of it is set up and shut down for each test. DISPLAY is cleared before
// creation, because the environment has to be in place when the context is made.
GlContext& shared_context() {
  static GlContext context = [] {
    unsetenv("DISPLAY");
    return create_gl_context(GlContextRequest{});
  }();
  return context;
}

// The 16:9 frame is small enough to read back and compare pixel by pixel. Both values are ints, so
// aspect ratios need a cast to float first: 320 / 180 would otherwise be 1.
constexpr int width = 320;
constexpr int height = 180;

struct Rgb {
  uint8_t r, g, b;
};

// Fills 4 x 4 texels with one colour, so the result of sampling does not depend on texture
// coordinates or filtering.
gpu::Image solid_image(Rgb c, uint8_t a = 255) {
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {c.r, c.g, c.b, a});
  gpu::ImageDesc desc;
  desc.width = 4;
  desc.height = 4;
  desc.format = gpu::PixelFormat::RGBA8;
  desc.mips[0] = {texels.data(), texels.size()};
  return gpu::make_image(desc);
}

// Appends a box to buffers that may already hold others. Each face gets its own four vertices so
// that its normal stays flat, which makes 24 vertices and 36 indices a box. Expects lo below hi on
// each axis; swapped corners would turn the faces inside out.
void add_box(std::vector<PackVertex>& v, std::vector<uint32_t>& idx, Vec3 lo, Vec3 hi) {
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Two axes spanning the face.
    const Vec3 a = std::abs(n.x) > 0 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // With b = n x a, the product a x b points back along n. The corners below run (-,-), (+,-),
    // (+,+), (-,+) in a and b, which is therefore counter-clockwise seen from outside on all six
    // faces.
    const Vec3 b = cross(n, a);
    // Starts at the middle of the box and moves half its extent along the normal: for n = +x the x
    // coordinate becomes hi.x, and y and z stay in the middle.
    const Vec3 centre{(lo.x + hi.x) / 2 + n.x * (hi.x - lo.x) / 2, (lo.y + hi.y) / 2 + n.y * (hi.y - lo.y) / 2,
                      (lo.z + hi.z) / 2 + n.z * (hi.z - lo.z) / 2};
    const Vec3 half{(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
    // Indices are relative to the whole vertex buffer, so the count is taken before this face adds
    // its vertices.
    const auto base = static_cast<uint32_t>(v.size());
    for (int corner = 0; corner < 4; ++corner) {
      const float sa = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
      const float sb = corner >= 2 ? 1.0f : -1.0f;
      const Vec3 p = centre + Vec3{a.x * half.x * sa + b.x * half.x * sb, a.y * half.y * sa + b.y * half.y * sb,
                                   a.z * half.z * sa + b.z * half.z * sb};
      PackVertex vert{};
      vert.position = {p.x, p.y, p.z};
      // Normals are stored as signed bytes, with 127 standing for 1.
      vert.normal = {static_cast<int8_t>(n.x * 127), static_cast<int8_t>(n.y * 127), static_cast<int8_t>(n.z * 127), 0};
      vert.tangent = {127, 0, 0, 127};
      vert.uv = {sa * 0.5f + 0.5f, sb * 0.5f + 0.5f};
      vert.colour = {255, 255, 255, 255};
      v.push_back(vert);
    }
    // Two triangles share the diagonal from corner 0 to corner 2 and keep the winding of the
    // corners.
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// Batch 1 is the module mesh that SetUp adds second, so the order of the batches there matters.
// The half extent sets the bounds alone; the matrix is a pure translation, and the mesh is drawn
// at the size it was built with.
ReefModule module_box(Vec3 at, Vec3 half, std::array<float, 3> tint) {
  ReefModule m;
  m.batch = 1;
  m.model = translation(at.x, at.y, at.z);
  m.tint = tint;
  m.box_min = {at.x - half.x, at.y - half.y, at.z - half.z};
  m.box_max = {at.x + half.x, at.y + half.y, at.z + half.z};
  return m;
}

// A version-16 pack made directly on the GPU: flat textures, a floor tile,
// one box-shaped module kind and a box-shaped fish with a blended fin.
class RenderScene : public ::testing::Test {
 protected:
  // Builds the scene in dependency order: the graphics layer, textures, geometry with its batches,
  // then the draw order and texture roles worked out from those batches, and last the pipelines
  // and the target. Derived fixtures set version, colours and samples in their constructors, which
  // run before this.
  void SetUp() override {
    ASSERT_NE(shared_context().egl_context, nullptr);
    // The layer reports every mismatch between a program and what the
    // renderer hands it (block sizes, slots, unused samplers): none may occur.
    gpu::Desc desc;
    // The callback is a plain function pointer and can capture nothing, so the list of messages
    // travels through the user pointer. TearDown expects the list to be empty.
    desc.logger = [](const char* message, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(message);
    };
    desc.logger_user = &log;
    gpu::setup(desc);
    ASSERT_TRUE(gpu::isvalid());
    software = shared_context().software;

    PackObjects& pack = renderer.scene.pack;
    // A texture's index is its place in colours, and the batches and layouts below refer to
    // textures by that index. Reordering the table would change which surface gets which colour.
    for (const Rgb& c : colours) {
      PackTexture t;
      t.image = solid_image(c);
      t.view = gpu::make_view({gpu::ViewKind::Texture, t.image});
      pack.textures.push_back(t);
    }

    std::vector<PackVertex> vertices;
    std::vector<uint32_t> indices;
    // Records which indices a mesh occupies by reading the size before and after build() appends
    // to the shared buffer. A single box takes 36 indices, so the first batch covers 0 to 35 and
    // the second starts at 36.
    auto batch = [&](uint32_t kind, uint32_t blended, uint32_t pigment, std::array<float, 4> factor, auto build) {
      DrawBatch b;
      b.first_index = static_cast<uint32_t>(indices.size());
      build();
      b.index_count = static_cast<uint32_t>(indices.size()) - b.first_index;
      b.kind = kind;
      b.blended = blended;
      b.pigment_texture = pigment;
      b.response_texture = 12;
      b.material_factor = factor;
      pack.batches.push_back(b);
    };
    // The floor tile reaches 0.001 above y = 0.
    batch(3, 0, 2, {1, 1, 1, 1}, [&] { add_box(vertices, indices, {0, -0.01f, 0}, {0.3f, 0.001f, 0.3f}); });
    batch(12, 0, 13, {0.9f, 0.5f, 0.4f, 1}, [&] {
      add_box(vertices, indices, {-0.05f, 0, -0.05f}, {0.05f, 0.12f, 0.05f});
    });
    // The fish body and its fin share kind 1. The fin is the batch with blended set to 1, and it
    // starts at x = -0.06, exactly where the body ends.
    batch(1, 0, 6, {1, 1, 1, 1}, [&] { add_box(vertices, indices, {-0.06f, -0.025f, -0.012f}, {0.05f, 0.025f, 0.012f}); });
    batch(1, 1, 6, {1, 1, 1, 0.8f}, [&] { add_box(vertices, indices, {-0.09f, -0.02f, -0.002f}, {-0.06f, 0.02f, 0.002f}); });
    // Membrane-only fish kinds reusing the body box: one whose material
    // alpha is 0 (casts nothing) and one at 0.8.
    for (auto [kind, alpha] : {std::pair{30u, 0.0f}, std::pair{31u, 0.8f}}) {
      // Index 2 is the opaque fish body added above. The copy keeps its index range, so the new
      // kind draws the same box with another material and needs no vertices of its own.
      DrawBatch membrane = pack.batches[2];
      membrane.kind = kind;
      membrane.blended = 2;
      membrane.material_factor = {1, 1, 1, alpha};
      pack.batches.push_back(membrane);
    }
    while (pack.batches.size() < 14) pack.batches.push_back(DrawBatch{0, 0, 13, 12, 0, 0, {1, 1, 1, 1}});
    // Sized after the padding, so there is one entry for each of the 14 batches.
    pack.centres.resize(pack.batches.size());

    gpu::BufferDesc vb;
    vb.type = gpu::BufferType::Vertex;
    vb.data = {vertices.data(), vertices.size() * sizeof(PackVertex)};
    pack.vertex_buffer = gpu::make_buffer(vb);
    gpu::BufferDesc ib;
    ib.type = gpu::BufferType::Index;
    ib.data = {indices.data(), indices.size() * sizeof(uint32_t)};
    pack.index_buffer = gpu::make_buffer(ib);

    // Layout 1 differs from layout 0 in module position, tint and shadow texture, so a change from
    // scene 0 to scene 1 shows up in the pixels.
    for (int l = 0; l < reef_layout_count; ++l) {
      pack.layouts[l].shadow_texture = l == 1 ? 5 : 4;
      pack.layouts[l].modules = {l == 1 ? module_box({-0.1f, 0, -0.15f}, {0.05f, 0.06f, 0.05f}, {1, 0.2f, 0.2f})
                                        : module_box({0.35f, 0, -0.2f}, {0.05f, 0.06f, 0.05f}, {1, 1, 1})};
    }
    // Layout 2 holds a block sunk below the sand.
    pack.layouts[2].modules = {module_box(buried_at, {0.05f, 0.0f, 0.05f}, {1, 1, 1})};
    pack.version = PackVersion{version};
    // The order and the roles are computed from the finished batch list. A batch added after this
    // point would be missing from both.
    pack.draw_order = build_draw_order(pack.batches);
    pack.roles = resolve_texture_roles(pack.version, static_cast<uint32_t>(pack.textures.size()), pack.batches);

    gpu::Environment display;
    // The pipelines have to be made for the same sample count as the target they draw into, so
    // both take it from samples.
    display.sample_count = samples;
    create_reef_pipelines(renderer.scene.pipelines, display, software);

    // A span refers to the layouts without copying them, so a test that edits a layout in the pack
    // changes what the aquarium sees as well.
    aquarium.host.layouts = std::span<const ReefLayout>(pack.layouts);
    aquarium.director.scene = 0;
    aquarium.clock = 5.0;

    gpu::ImageDesc colour;
    colour.width = width;
    colour.height = height;
    colour.format = gpu::PixelFormat::BGRA8;
    colour.render_target = true;
    // Created before the sample count is set on the shared description, so this image has one
    // sample and can be read back in both setups. The depth and multisampled images take their
    // description after that change.
    target_image = gpu::make_image(colour);  // what the frame ends in: the resolve target when multisampling
    colour.sample_count = samples;
    gpu::ImageDesc depth = colour;
    depth.format = gpu::PixelFormat::DepthStencil;
    depth_image = gpu::make_image(depth);
    target.width = width;
    target.height = height;
    target.sample_count = samples;
    // With several samples the frame is drawn into its own image and resolved into target_image.
    // With one sample it is drawn straight into target_image, and msaa_image and resolve_view keep
    // id 0, which TearDown uses to skip them.
    if (samples > 1) {
      msaa_image = gpu::make_image(colour);
      target.color_view = gpu::make_view({gpu::ViewKind::ColorAttachment, msaa_image});
      target.resolve_view = gpu::make_view({gpu::ViewKind::ResolveAttachment, target_image});
    } else {
      target.color_view = gpu::make_view({gpu::ViewKind::ColorAttachment, target_image});
    }
    target.depth_stencil_view = gpu::make_view({gpu::ViewKind::DepthStencilAttachment, depth_image});
  }

  // Views go before the images they refer to, and everything made here goes before
  // release(renderer), which also shuts the graphics layer down, as the check after it shows. The
  // log is compared last, so messages raised during the release count too.
  void TearDown() override {
    gpu::destroy_view(target.color_view);
    if (target.resolve_view.id) gpu::destroy_view(target.resolve_view);
    gpu::destroy_view(target.depth_stencil_view);
    if (msaa_image.id) gpu::destroy_image(msaa_image);
    gpu::destroy_image(target_image);
    gpu::destroy_image(depth_image);
    release(renderer);
    EXPECT_FALSE(gpu::isvalid());
    EXPECT_EQ(log, std::vector<std::string>{});
  }

  // BGRA bytes of the frame, top row first.
  std::vector<uint8_t> render() {
    // One call draws a complete frame from the current state of the aquarium and may change that
    // state, for example by carrying out a pending scene change.
    render_frame(renderer, aquarium, target);
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    EXPECT_TRUE(gpu::read_image(target_image, pixels.data(), pixels.size()));
    return pixels;
  }

  // Averages blue, green and red over the frame and leaves alpha out, so the result lies between 0
  // and 255.
  static double mean_brightness(const std::vector<uint8_t>& p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); i += 4) sum += p[i] + p[i + 1] + p[i + 2];
    return sum / (3.0 * static_cast<double>(p.size() / 4));
  }

  // The sum of three channels, 0 to 765. Differences in the tests are on this scale: 30 means
  // about 10 per channel. The position has to lie inside the frame, since nothing here checks it.
  static int brightness_at(const std::vector<uint8_t>& p, int x, int y) {
    const size_t i = static_cast<size_t>((y * width + x) * 4);
    return p[i] + p[i + 1] + p[i + 2];
  }

  // Pixel position of a world point in the camera.
  static std::array<int, 2> on_screen(Vec3 world) {
    const Vec3 ndc = project_point(world, camera_view_projection(static_cast<float>(width) / height));
    // Maps -1..1 to pixels and turns y over, because row 0 is the top: the centre of the view
    // lands on (160, 90), and y = 1 lands on row 0.
    return {static_cast<int>((ndc.x * 0.5f + 0.5f) * width), static_cast<int>((0.5f - ndc.y * 0.5f) * height)};
  }

  // A fish of the box-shaped kind 1. Tests that need another mesh change mesh_kind afterwards.
  Fish swimmer(Vec3 at) {
    Fish f;
    f.mesh_kind = 1;
    f.size = 2.5f;
    set_position(f, at);
    return f;
  }

  // What the fixture builds; derived fixtures change these before SetUp.
  uint32_t version = 16;
  // Entry 2 colours the floor tile, 6 the fish and 13 the modules; 4 and 5 are the shadow textures
  // of the layouts. Entry 12 is the response texture of every batch.
  Rgb colours[14] = {{40, 110, 150},  {128, 128, 128}, {200, 180, 150}, {128, 128, 128}, {255, 255, 255},
                     {90, 90, 90},    {255, 140, 0},   {128, 128, 128}, {128, 128, 128}, {200, 180, 150},
                     {128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {150, 150, 150}};
  // The module geometry spans 0 .. 0.12 in y: sunk to -0.03 at the top,
  // beside the floor tiles so only the sand lies over it.
  static constexpr Vec3 buried_at{0.95f, -0.15f, -1.0f};

  std::vector<std::string> log;
  bool software = false;
  ReefRenderer renderer;
  Aquarium aquarium = make_aquarium(7);
  // SetUp reads this for the pipelines and the target, so it has to be set before then; changing
  // it inside a test has no effect.
  int samples = 1;
  gpu::Image target_image;
  gpu::Image msaa_image;
  gpu::Image depth_image;
  gpu::Swapchain target;
};

TEST_F(RenderScene, EveryPipelineSamplerAndShadowTargetIsValid) {
  const ReefPipelines& p = renderer.scene.pipelines;
  for (gpu::Shader s : {p.habitat_shader, p.water_shader, p.caster_shader, p.penumbra_shader, p.bubbles_shader}) {
    EXPECT_EQ(gpu::query_shader_state(s), gpu::ResourceState::Valid);
  }
  for (gpu::Pipeline q : {p.habitat_opaque, p.habitat_blended, p.water, p.bubble, p.caster_opaque, p.caster_blended,
                          p.penumbra}) {
    EXPECT_EQ(gpu::query_pipeline_state(q), gpu::ResourceState::Valid);
  }
  for (gpu::Sampler s : {p.material_sampler, p.mirror_sampler, p.shadow_sampler}) {
    EXPECT_EQ(gpu::query_sampler_state(s), gpu::ResourceState::Valid);
  }
  for (gpu::View v : {p.shadow_a.attachment, p.shadow_a.texture, p.shadow_b.attachment, p.shadow_b.texture,
                      p.shadow_depth_view}) {
    EXPECT_EQ(gpu::query_view_state(v), gpu::ResourceState::Valid);
  }
  // The expected size follows the kind of device the test runs on, so the same test holds on a
  // software and on a hardware driver.
  EXPECT_EQ(p.shadow_size, software ? 256 : 512);
}

TEST_F(RenderScene, SoftwareAndHardwareSizesDiffer) {
  struct Case {
    bool software;
    int size;
  };
  for (const Case& c : {Case{true, 256}, Case{false, 512}}) {
    // A separate set of pipelines, so that releasing it leaves the fixture's own set usable for
    // TearDown.
    ReefPipelines p;
    create_reef_pipelines(p, gpu::Environment{}, c.software);
    EXPECT_EQ(p.shadow_size, c.size);
    // The handle is copied because releasing clears the ones in p; the copy is what lets the test
    // ask whether the image is really gone.
    const gpu::Image a = p.shadow_a.image;
    EXPECT_EQ(gpu::query_image_state(a), gpu::ResourceState::Valid);
    release_reef_pipelines(p);
    EXPECT_NE(gpu::query_image_state(a), gpu::ResourceState::Valid);
    EXPECT_EQ(p.habitat_opaque.id, 0u);
  }
}

TEST_F(RenderScene, PlumeRisesInItsColumnOnly) {
  const std::vector<uint8_t> with = render();
  const gpu::Pipeline bubble = renderer.scene.pipelines.bubble;
  // Clearing the handle makes the second frame differ from the first by the plume alone. It is put
  // back afterwards so that the release finds the real pipeline.
  renderer.scene.pipelines.bubble = {};  // the draw is skipped
  const std::vector<uint8_t> without = render();
  renderer.scene.pipelines.bubble = bubble;

  const float x0 = plume_origin_x(0, static_cast<float>(width) / height);
  // The range starts inverted, so the first visible bubble sets both ends. If none were visible it
  // would stay inverted and the assertion after the loop would stop the test.
  int left = width, right = 0;
  for (int k = 0; k < plume_bubble_count; ++k) {
    const BubbleState b = bubble_state(k, wrapped_clock(aquarium.clock), x0);
    // A bubble that is not visible leaves no pixels, so counting it could widen the allowed
    // column.
    if (b.visibility <= 0) continue;
    const std::array<int, 2> p = on_screen(b.centre);
    left = std::min(left, p[0]);
    right = std::max(right, p[0]);
  }
  ASSERT_LT(left, right);
  int changed = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (brightness_at(with, x, y) == brightness_at(without, x, y)) continue;
      ++changed;
      // The range comes from bubble centres, so four pixels on each side leave room for their
      // radius.
      EXPECT_GE(x, left - 4);
      EXPECT_LE(x, right + 4);
    }
  }
  // Without a minimum the test would also pass when no bubble is drawn at all.
  EXPECT_GT(changed, 10);
}

TEST_F(RenderScene, NightIsDarkerThanDay) {
  // 0 and 960 are the two ends of the blend, full day and full night.
  aquarium.director.blend = 0;
  const double day = mean_brightness(render());
  aquarium.director.blend = 960;
  const double night = mean_brightness(render());
  // Makes sure the day frame is properly lit, so that the ratio below does not compare two nearly
  // black frames.
  EXPECT_GT(day, 20.0);
  EXPECT_LT(night, day * 0.6);
}

TEST_F(RenderScene, FishCastASoftShadowOnTheSand) {
  const Vec3 fish_at{0.0f, 0.25f, 0.05f};
  const Vec3 light = light_direction(0);
  // Where the light through the fish meets the sand, and a point well clear.
  const Vec3 shadow = fish_at - light * (fish_at.y / light.y);
  const std::array<int, 2> under = on_screen(shadow);
  const std::array<int, 2> clear = on_screen(shadow + Vec3{0.25f, 0, 0});
  ASSERT_GT(under[1], on_screen(fish_at)[1]);  // the shadow lies below the fish on screen

  const std::vector<uint8_t> empty = render();
  aquarium.school.fish = {swimmer(fish_at)};
  const std::vector<uint8_t> with_fish = render();
  EXPECT_LT(brightness_at(with_fish, under[0], under[1]), brightness_at(empty, under[0], under[1]) - 30);
  // A point 0.25 to the side has to stay the same, which shows that the darkening is a local
  // shadow and not a change over the whole frame.
  EXPECT_NEAR(brightness_at(with_fish, clear[0], clear[1]), brightness_at(empty, clear[0], clear[1]), 3);
  // The fish itself is drawn, orange, in front of the water.
  const std::array<int, 2> body = on_screen(fish_at);
  const size_t i = static_cast<size_t>((body[1] * width + body[0]) * 4);
  EXPECT_GT(with_fish[i + 2], with_fish[i]);  // red above blue
}

TEST_F(RenderScene, SceneChangeKeepsTheOldSceneAsAFadingSnapshot) {
  const std::vector<uint8_t> first = render();
  // Without a scene change there is no snapshot, and its view id stays 0.
  EXPECT_EQ(renderer.snapshot.view.id, 0u);

  // The request is carried out inside the next render: the scene becomes 1, the request returns to
  // -1, and the fade timer starts at 2 seconds.
  aquarium.director.pending_scene = 1;
  aquarium.clock = 5.0;
  const std::vector<uint8_t> second = render();
  EXPECT_EQ(aquarium.director.scene, 1);
  EXPECT_EQ(aquarium.director.pending_scene, -1);
  EXPECT_EQ(aquarium.fade_timer, 2.0);
  EXPECT_FLOAT_EQ(renderer.snapshot.opacity, 1.0f);
  EXPECT_FLOAT_EQ(renderer.snapshot.aspect, static_cast<float>(width) / height);
  ASSERT_NE(renderer.snapshot.view.id, 0u);

  // The snapshot is the frame of the scene that was shown, not the new one.
  std::vector<uint8_t> snap(first.size());
  ASSERT_TRUE(gpu::read_image(renderer.snapshot.image, snap.data(), snap.size()));
  EXPECT_EQ(snap, first);
  // Guards the comparison above: if both scenes looked alike, a snapshot of the wrong one would
  // pass as well.
  EXPECT_NE(second, first);

  aquarium.fade_timer = 1.0;
  render();
  // Opacity is the remaining time over the full 2 seconds: 1.0 / 2.0 = 0.5.
  EXPECT_FLOAT_EQ(renderer.snapshot.opacity, 0.5f);
  ASSERT_NE(renderer.snapshot.view.id, 0u);
  // Kept because the renderer clears its own handle once the fade ends; the old one is needed to
  // show that the view was destroyed and not merely forgotten.
  const gpu::View old = renderer.snapshot.view;
  aquarium.fade_timer = 0.0;
  render();
  EXPECT_EQ(renderer.snapshot.view.id, 0u);
  EXPECT_NE(gpu::query_view_state(old), gpu::ResourceState::Valid);
}

TEST_F(RenderScene, HooksAreCalledInsideTheMainPass) {
  std::vector<std::string> calls;
  renderer.hooks.draw_clock_furnishing = [&](int scene, float night, float) {
    calls.push_back("clock " + std::to_string(scene) + " " + std::to_string(night));
  };
  renderer.hooks.draw_overlay = [&](const OverlayDraw& o) {
    calls.push_back("overlay " + std::to_string(o.habitat_number) + " " + std::to_string(o.population));
  };
  aquarium.director.blend = 480;
  // Four in the director against two fish in the school: the overlay reports 4, so its population
  // comes from the director's count.
  aquarium.director.count = 4;
  aquarium.school.fish = {swimmer({0, 0.3f, 0}), swimmer({0.2f, 0.3f, 0})};
  render();
  // Comparing the whole list checks the order, clock before overlay, and that each hook ran once.
  // A blend of 480 gives a night factor of 0.5, which std::to_string prints with six decimals.
  EXPECT_EQ(calls, (std::vector<std::string>{"clock 0 0.500000", "overlay 0 4"}));
}

TEST_F(RenderScene, HabitatScenesAreHandedToTheHabitatRenderer) {
  std::vector<HabitatPassInputs> calls;
  // The inputs are copied, so they can be examined after the frame is over.
  renderer.hooks.draw_habitat = [&](const HabitatPassInputs& in) { calls.push_back(in); };
  aquarium.director.scene = 8;
  aquarium.director.blend = 960;
  // 8195 seconds wraps at 8192, so the hook should receive 3.
  aquarium.clock = 8192.0 + 3.0;
  render();
  ASSERT_EQ(calls.size(), 1u);
  const HabitatPassInputs& in = calls[0];
  const ReefPipelines& p = renderer.scene.pipelines;
  EXPECT_EQ(in.scene, 8);
  EXPECT_FLOAT_EQ(in.clock, 3.0f);
  EXPECT_FLOAT_EQ(in.night, 1.0f);
  EXPECT_TRUE(in.graded);
  EXPECT_TRUE(in.refresh_shadow);
  // The habitat renderer draws into the reef's own shadow target, so the handles have to be the
  // very same ones.
  EXPECT_EQ(in.shadow_attachment.id, p.shadow_a.attachment.id);
  EXPECT_EQ(in.shadow_texture.id, p.shadow_a.texture.id);
  EXPECT_EQ(in.shadow_depth.id, p.shadow_depth_view.id);
  // Version 15 and later hand over the caustic atlas, texture n - 7.
  EXPECT_EQ(in.caustics.id, renderer.scene.pack.textures[renderer.scene.pack.textures.size() - 7].view.id);
}

// Coverage (red) of the blurred fish shadow map where a world point falls.
int shadow_coverage(const ReefRenderer& r, Vec3 world, float night) {
  const ReefPipelines& p = r.scene.pipelines;
  std::vector<uint8_t> texels(static_cast<size_t>(p.shadow_size * p.shadow_size * 4));
  EXPECT_TRUE(gpu::read_image(p.shadow_a.image, texels.data(), texels.size()));
  const Vec3 q = project_point(world, light_view_projection(light_direction(night)));
  const int x = static_cast<int>((0.5f + 0.5f * q.x) * static_cast<float>(p.shadow_size));
  const int y = static_cast<int>((0.5f - 0.5f * q.y) * static_cast<float>(p.shadow_size));
  return texels[static_cast<size_t>((y * p.shadow_size + x) * 4)];
}

TEST_F(RenderScene, ShadowMapHoldsReefAndFishCoverage) {
  const Vec3 fish_at{0.0f, 0.25f, 0.05f};
  // Inside the module of layout 0, which stands at x = 0.35 and z = -0.2 and is 0.12 tall.
  const Vec3 module_top{0.35f, 0.1f, -0.2f};
  render();
  EXPECT_GT(shadow_coverage(renderer, module_top, 0), 200);  // the reef casts without any fish
  // The same spot is empty without a fish, so the coverage measured in the loop below comes from
  // the fish.
  EXPECT_EQ(shadow_coverage(renderer, fish_at, 0), 0);
  struct Case {
    int32_t mesh_kind;
    int low, high;
  };
  // Opaque bodies cast fully; membranes with 0.55 of their alpha, none at 0.
  for (const Case& c : {Case{1, 200, 255}, Case{30, 0, 0}, Case{31, 95, 125}}) {
    Fish f = swimmer(fish_at);
    f.mesh_kind = c.mesh_kind;
    aquarium.school.fish = {f};
    render();
    const int coverage = shadow_coverage(renderer, fish_at, 0);
    EXPECT_GE(coverage, c.low) << c.mesh_kind;
    EXPECT_LE(coverage, c.high) << c.mesh_kind;
  }
}

// The hardware path: four-sample targets, pipelines and snapshot.
class RenderMultisampled : public RenderScene {
 protected:
  // The base class has been constructed by now and SetUp has not run yet, so the value overrides
  // the default in time.
  RenderMultisampled() { samples = 4; }
};

TEST_F(RenderMultisampled, SnapshotResolvesTheMultisampledFrame) {
  const std::vector<uint8_t> first = render();
  EXPECT_GT(mean_brightness(first), 20.0);
  aquarium.director.pending_scene = 1;
  aquarium.clock = 5.0;
  render();
  ASSERT_NE(renderer.snapshot.view.id, 0u);
  // The snapshot takes as many bytes as the resolved frame, so it can be read back and compared
  // directly.
  std::vector<uint8_t> snap(first.size());
  ASSERT_TRUE(gpu::read_image(renderer.snapshot.image, snap.data(), snap.size()));
  EXPECT_EQ(snap, first);
}

// The water with a white column and no ripple or shafts, in natural colour:
// only the display encoding and the highlight shoulder act, so white leaves
// just below full brightness.
class RenderWhiteWater : public RenderScene {
 protected:
  // Entries are replaced before SetUp turns the table into textures; later changes would not reach
  // the graphics device.
  RenderWhiteWater() {
    colours[0] = {255, 255, 255};
    colours[1] = {0, 0, 0};
    colours[12] = {0, 0, 0};
  }
};

TEST_F(RenderWhiteWater, ShoulderKeepsWhiteBelowFullBrightness) {
  renderer.natural_colour = true;
  const std::vector<uint8_t> frame = render();
  // The shoulder starts at 0.81 and approaches 1 exponentially. For an input of 1 the exponent is
  // 7.59313 * 0.19, about 1.443, which gives 0.955 and a channel value of about 243.6.
  const double expected = (0.81 + 0.19 * (1 - std::exp(-7.59313 * 0.19))) * 255;
  for (int x : {10, width / 2, width - 10}) {
    const size_t i = static_cast<size_t>(x * 4);  // top row: the surface seen from below
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame[i + c], expected, 1.5) << x;
  }
}

// Sand writes its depth from version 13 on, hiding what sinks below it.
class RenderSandDepth : public RenderScene, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // The test parameter is already set when the fixture is constructed, so it can choose the pack
  // version before SetUp builds the pack.
  RenderSandDepth() { version = GetParam(); }
};

TEST_P(RenderSandDepth, SandHidesBuriedReefFromVersion13) {
  aquarium.director.scene = 2;
  const std::vector<uint8_t> with_block = render();
  // A copy, because the next line overwrites the layout. It is put back after the second frame.
  const std::vector<ReefModule> modules = renderer.scene.pack.layouts[2].modules;
  // Another module takes the block's place far from it, so the layout still holds one module and
  // the two frames differ in where it stands.
  renderer.scene.pack.layouts[2].modules = {module_box({5, 0, 5}, {0.01f, 0.01f, 0.01f}, {1, 1, 1})};
  const std::vector<uint8_t> without_block = render();
  renderer.scene.pack.layouts[2].modules = modules;
  // The block lies below the sand seen at this pixel.
  const std::array<int, 2> p = on_screen(buried_at + Vec3{0, 0.12f, 0});
  const int difference = std::abs(brightness_at(with_block, p[0], p[1]) - brightness_at(without_block, p[0], p[1]));
  if (GetParam() >= 13) {
    EXPECT_LE(difference, 2);
  } else {
    // Before version 13 the block has to show through clearly. This also proves that the chosen
    // pixel really looks at it, without which the small difference expected above would mean
    // little.
    EXPECT_GT(difference, 20);
  }
}

// 12 and 13 lie on either side of the change, and 16 is the version the other tests use.
INSTANTIATE_TEST_SUITE_P(Versions, RenderSandDepth, ::testing::Values(12u, 13u, 16u));

}  // namespace
}  // namespace tidemere
