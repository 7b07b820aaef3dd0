// The software rasteriser draws reef frames layered (depth first, the
// surface and water programs specialised by kind and row band, colour where
// the depth is final, the water's light shafts from a small map); the
// picture must be the one the general programs draw in a single layer. Every reef layout of the generated pack, day and
// night, with a full school, rendered both ways on the same world. It also
// draws the pack's coarse meshes, which must keep the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "life/scene_director.h"
#include "platform/gl_context.h"
#include "render/frame.h"
#include "render/water.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere {
namespace {

constexpr int width = 480;
constexpr int height = 270;

// A frame's colour and depth images and the target over them.
struct Target {
  int width = 0, height = 0;
  gpu::Image colour, depth;
  gpu::Swapchain swapchain;
};

Target make_target(int frame_width, int frame_height) {
  auto image = [&](gpu::PixelFormat format) {
    gpu::ImageDesc d;
    d.width = frame_width;
    d.height = frame_height;
    d.format = format;
    d.render_target = true;
    return gpu::make_image(d);
  };
  Target t;
  t.width = frame_width;
  t.height = frame_height;
  t.colour = image(gpu::PixelFormat::BGRA8);
  t.depth = image(gpu::PixelFormat::DepthStencil);
  t.swapchain.width = frame_width;
  t.swapchain.height = frame_height;
  t.swapchain.color_view = gpu::make_view({gpu::ViewKind::ColorAttachment, t.colour});
  t.swapchain.depth_stencil_view = gpu::make_view({gpu::ViewKind::DepthStencilAttachment, t.depth});
  return t;
}

struct World {
  GlContext context;
  ReefRenderer renderer;
  Target target;
};

World& world() {
  static std::unique_ptr<World> w = [] {
    unsetenv("DISPLAY");
    auto made = std::make_unique<World>();
    made->context = create_gl_context(GlContextRequest{});
    gpu::Desc desc;
    gpu::setup(desc);
    load_pack_objects(std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/aquarium.tdp", made->renderer.scene.pack);
    create_scene_pipelines(made->renderer.scene, gpu::Environment{}, true);
    made->target = make_target(width, height);
    return made;
  }();
  return *w;
}

std::vector<uint8_t> render(World& w, Aquarium& aquarium, const Target& target) {
  render_frame(w.renderer, aquarium, target.swapchain);
  std::vector<uint8_t> pixels(static_cast<size_t>(target.width) * target.height * 4);
  EXPECT_TRUE(gpu::read_image(target.colour, pixels.data(), pixels.size()));
  return pixels;
}

std::vector<uint8_t> render(World& w, Aquarium& aquarium) { return render(w, aquarium, w.target); }

// How far two BGRA pictures lie apart: the mean difference over the first
// channels of each pixel, and how many pixels differ by more than step in
// one of them.
struct Difference {
  double mean = 0;
  size_t pixels_over = 0;
};

Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t channels, int step) {
  Difference out;
  long sum = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    int most = 0;
    for (size_t c = i; c < i + channels; ++c) {
      const int d = std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c]));
      sum += d;
      most = std::max(most, d);
    }
    if (most > step) ++out.pixels_over;
  }
  out.mean = static_cast<double>(sum) / static_cast<double>(a.size() / 4 * channels);
  return out;
}

struct Case {
  int layout;
  bool night;
};

// A full school twelve seconds into the layout.
Aquarium settled_aquarium(World& w, const Case& c) {
  Aquarium aquarium = make_aquarium(4711);
  aquarium.host.layouts = std::span<const ReefLayout>(w.renderer.scene.pack.layouts);
  aquarium.host.clock_rect = [](int, float) { return ClockRect{}; };
  aquarium.host.local_hour = [] { return 12; };
  aquarium.director.lighting = c.night ? LightingMode::night : LightingMode::day;
  aquarium.director.night = c.night;
  start_life(aquarium);
  set_count(aquarium, 28);
  load_scene(aquarium, c.layout);
  for (int i = 0; i < 12 * 15; ++i) simulation_step(aquarium, 1.0 / 15.0, false);
  return aquarium;
}

class LayeredFrame : public ::testing::TestWithParam<Case> {};

TEST_P(LayeredFrame, MatchesTheSingleLayerFrame) {
  World& w = world();
  ASSERT_TRUE(w.renderer.scene.pipelines.layered_opaque);
  Aquarium aquarium = settled_aquarium(w, GetParam());
  ReefPipelines& p = w.renderer.scene.pipelines;
  render(w, aquarium);  // the scene change settles

  // Both with the full meshes and every surface's own program: the coarse
  // meshes and the still terms are compared below.
  p.coarse_meshes = false;
  p.still_terms = false;
  const std::vector<uint8_t> layered = render(w, aquarium);
  p.layered_opaque = false;
  const std::vector<uint8_t> single = render(w, aquarium);
  p.layered_opaque = true;
  p.coarse_meshes = true;
  p.still_terms = true;

  // A pixel may differ by more than a step only where two surfaces meet at
  // exactly the same depth: a handful in a frame, never a patch. The open
  // water reads its light shafts from their filtered map, which moves its
  // colour by a step at most.
  const Difference d = difference(layered, single, 4, 1);
  EXPECT_LE(d.pixels_over, 8u);
  EXPECT_LT(d.mean, 0.02);

  // The comparison covers the programs of draws above the bed's band (fish
  // and raised modules) and of modules that keep their rest places.
  bool above_bed = false, resting_module = false;
  for (const SurfaceVariant& v : w.renderer.scene.pipelines.surface_variants) {
    above_bed = above_bed || !v.reaches_bed;
    resting_module = resting_module || (v.rests && v.object_class == reef_module_class);
  }
  EXPECT_TRUE(above_bed);
  EXPECT_TRUE(resting_module);
}

// The coarse meshes the software device draws stay within a fraction of a
// pixel of the full ones: the picture moves by less than two steps per
// channel on average (0.3 to 1.3 here), and far only along outlines (under
// 1.5% of the pixels).
TEST_P(LayeredFrame, CoarseMeshesKeepThePicture) {
  World& w = world();
  ReefPipelines& p = w.renderer.scene.pipelines;
  ASSERT_TRUE(p.coarse_meshes);
  ASSERT_FALSE(w.renderer.scene.pack.coarse.empty());
  Aquarium aquarium = settled_aquarium(w, GetParam());
  render(w, aquarium);  // the scene change settles
  const std::vector<uint8_t> coarse = render(w, aquarium);
  p.coarse_meshes = false;
  const std::vector<uint8_t> full = render(w, aquarium);
  p.coarse_meshes = true;
  const Difference d = difference(coarse, full, 3, 32);
  EXPECT_LT(d.mean, 2.0);
  EXPECT_LT(d.pixels_over, coarse.size() / 4 / 40) << "mean " << d.mean;
}

// The still surfaces shaded from their light terms keep the picture their
// own programs draw: the terms are half floats, which moves a pixel by a
// step at most, and a surface with holes shows through them what the
// usual frame shows (fish swim behind the sea fans). The frame after the
// scene change draws as usual (its inputs are new); the next one paints
// the terms and shades from them.
TEST_P(LayeredFrame, StillTermsKeepThePicture) {
  World& w = world();
  ReefPipelines& p = w.renderer.scene.pipelines;
  ASSERT_TRUE(p.still_terms);
  Aquarium aquarium = settled_aquarium(w, GetParam());
  const std::vector<uint8_t> changed = render(w, aquarium);
  const std::vector<uint8_t> from_terms = render(w, aquarium);
  ASSERT_TRUE(p.terms.painted);
  p.still_terms = false;
  const std::vector<uint8_t> usual = render(w, aquarium);
  p.still_terms = true;
  EXPECT_EQ(difference(changed, usual, 4, 0).pixels_over, 0u);
  const Difference d = difference(from_terms, usual, 3, 1);
  EXPECT_LT(d.mean, 0.02);
  EXPECT_LT(d.pixels_over, from_terms.size() / 4 / 1000) << "mean " << d.mean;
  bool shaded_from_terms = false;
  for (const SurfaceVariant& v : p.surface_variants) shaded_from_terms = shaded_from_terms || v.terms == 2;
  EXPECT_TRUE(shaded_from_terms);
}

// A frame of another size (a window resized) draws as usual, and the next
// one paints the terms again at that size; coming back, the same again.
TEST(StillTerms, FollowTheFrameSize) {
  World& w = world();
  ReefPipelines& p = w.renderer.scene.pipelines;
  ASSERT_TRUE(p.still_terms);
  static const Target smaller = make_target(333, 197);
  Aquarium aquarium = settled_aquarium(w, Case{2, false});
  render(w, aquarium);
  render(w, aquarium);
  ASSERT_TRUE(p.terms.painted);
  const Target* targets[] = {&smaller, &w.target};
  for (const Target* target : targets) {
    const std::vector<uint8_t> changed = render(w, aquarium, *target);
    const std::vector<uint8_t> from_terms = render(w, aquarium, *target);
    EXPECT_EQ(p.terms.width, target->width);
    EXPECT_EQ(p.terms.height, target->height);
    p.still_terms = false;
    const std::vector<uint8_t> usual = render(w, aquarium, *target);
    p.still_terms = true;
    EXPECT_EQ(difference(changed, usual, 4, 0).pixels_over, 0u) << target->width;
    const Difference d = difference(from_terms, usual, 3, 1);
    EXPECT_LT(d.mean, 0.02) << target->width;
    EXPECT_LT(d.pixels_over, from_terms.size() / 4 / 1000) << target->width;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayeredFrame,
                         ::testing::Values(Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false},
                                           Case{4, false}, Case{5, false}, Case{0, true}, Case{3, true},
                                           Case{5, true}));

// The bed's depth as the layered depth layer writes it into a 32-bit float
// depth target, shown as each float's four bytes.
std::vector<uint8_t> bed_depth_bits(World& w, const FrameView& view, int frame_width, int frame_height) {
  gpu::ImageDesc depth_desc;
  depth_desc.width = frame_width;
  depth_desc.height = frame_height;
  depth_desc.format = gpu::PixelFormat::Depth;
  depth_desc.render_target = true;
  const gpu::Image depth = gpu::make_image(depth_desc);
  const gpu::View depth_attachment = gpu::make_view({gpu::ViewKind::DepthStencilAttachment, depth});
  const gpu::View depth_texture = gpu::make_view({gpu::ViewKind::Texture, depth});
  const test::Target frame = test::make_target(frame_width, frame_height);
  gpu::Pass pass = test::clear_pass(frame, {0, 0, 0, 1}, depth_attachment);
  pass.action.depth.clear_value = 1.0f;
  gpu::begin_pass(pass);
  draw_water(w.renderer.scene, 0, view, false, WaterLayer::depth, frame_width, frame_height);
  gpu::end_pass();

  static const char* const shown = R"glsl(#version 450
layout(binding = 0) uniform sampler2D depth_map;
layout(location = 0) out vec4 colour;
void main() {
  uint bits = floatBitsToUint(texelFetch(depth_map, ivec2(gl_FragCoord.xy), 0).r);
  colour = vec4((uvec4(bits) >> uvec4(0u, 8u, 16u, 24u)) & 0xffu) / 255.0;
}
)glsl";
  gpu::PipelineDesc desc;
  desc.shader = test::make_fullscreen_shader(shown, "depth_map");
  desc.depth.pixel_format = gpu::PixelFormat::None;
  desc.colors[0].pixel_format = gpu::PixelFormat::RGBA8;
  const gpu::Pipeline pipeline = gpu::make_pipeline(desc);
  EXPECT_EQ(gpu::query_pipeline_state(pipeline), gpu::ResourceState::Valid);
  const test::Target bytes = test::make_target(frame_width, frame_height);
  const gpu::Sampler sampler = gpu::make_sampler({});
  gpu::begin_pass(test::clear_pass(bytes, {0, 0, 0, 0}));
  gpu::apply_pipeline(pipeline);
  gpu::Bindings bind;
  bind.views[0] = depth_texture;
  bind.samplers[0] = sampler;
  gpu::apply_bindings(bind);
  gpu::draw(0, 3, 1);
  gpu::end_pass();
  gpu::commit();
  const std::vector<uint8_t> pixels = test::read(bytes);

  gpu::destroy_pipeline(pipeline);
  gpu::destroy_shader(desc.shader);
  gpu::destroy_sampler(sampler);
  for (gpu::View v : {depth_attachment, depth_texture, frame.color, frame.texture, bytes.color, bytes.texture}) {
    gpu::destroy_view(v);
  }
  for (gpu::Image i : {depth, frame.image, bytes.image}) gpu::destroy_image(i);
  return pixels;
}

// The depth layer copies the bed's depth from a map painted once; it must
// write, bit for bit, the depth it computes without the map: for frames at
// another clock and light than the one the map was painted at, and after
// the frame's size changes (when the map is painted again).
TEST(BedDepthMap, HoldsTheComputedDepth) {
  World& w = world();
  ReefPipelines& p = w.renderer.scene.pipelines;
  ASSERT_EQ(gpu::query_pipeline_state(p.water_depth_cached), gpu::ResourceState::Valid);
  struct Frame {
    int width, height;
    double clock;
    int night_blend;
    bool paint;  // whether the map is brought up to date first
  };
  const Frame frames[] = {{width, height, 3.0, 0, true},    {width, height, 5000.0, 960, false},
                          {333, 197, 40.0, 0, true},        {width, height, 7.0, 480, true},
                          {width, height, 900.0, 0, false}};
  for (const Frame& f : frames) {
    const FrameView view = frame_view(f.width, f.height, f.clock, f.night_blend);
    // Without the map the layer computes the depth.
    const bool painted = p.bed_depth_painted;
    p.bed_depth_painted = false;
    const std::vector<uint8_t> computed = bed_depth_bits(w, view, f.width, f.height);
    p.bed_depth_painted = painted;
    if (f.paint) prepare_bed_depth(w.renderer.scene, view, false, f.width, f.height);
    ASSERT_TRUE(p.bed_depth_painted);
    ASSERT_EQ(p.bed_depth_width, f.width);
    const std::vector<uint8_t> copied = bed_depth_bits(w, view, f.width, f.height);
    ASSERT_EQ(computed.size(), copied.size());
    size_t differing = 0, near_bed = 0;
    for (size_t i = 0; i < computed.size(); i += 4) {
      differing += std::memcmp(&computed[i], &copied[i], 4) != 0 ? 1 : 0;
      float depth = 0;
      std::memcpy(&depth, &computed[i], 4);
      near_bed += depth > 0.0f && depth < 1.0f ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << f.width << " x " << f.height << " at " << f.clock;
    // A good part of the frame sees the bed near enough to write its depth.
    EXPECT_GT(near_bed, computed.size() / 4 / 8) << f.width << " x " << f.height;
  }
}

// The water's row bands: every pixel of a surface row looks up past the
// horizon band, every pixel of a sand row looks down past it, and the
// fogged rows and the rows without the bed's depth see it far enough, for
// odd sizes and extreme shapes too.
TEST(WaterRows, BandsLieOnTheirSideOfTheHorizon) {
  struct Size {
    int width, height;
  };
  for (const Size s : {Size{960, 540}, Size{1281, 719}, Size{320, 1000}, Size{3840, 180}, Size{1, 1}}) {
    const WaterRows rows = water_rows(s.width, s.height);
    ASSERT_LE(rows.surface_end, rows.sand_begin);
    ASSERT_LE(rows.sand_begin, rows.fog_end);
    ASSERT_LE(rows.fog_end, s.height);
    ASSERT_LE(rows.surface_end, rows.depth_begin);
    ASSERT_LE(rows.depth_begin, s.height);
    const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    for (int row = 0; row < s.height; ++row) {
      for (int column : {0, s.width / 2, s.width - 1}) {
        // The fragment's own view direction, as the water stage forms it.
        const float u = (static_cast<float>(column) + 0.5f) / static_cast<float>(s.width);
        const float v = 1.0f - (static_cast<float>(row) + 0.5f) / static_cast<float>(s.height);
        const Vec3 d = camera_forward + (camera_right * ((2 * u - 1) * aspect) + camera_up * (2 * v - 1)) *
                                            camera_half_fov;
        const float rise = d.y / length(d);
        if (row < rows.surface_end) {
          EXPECT_GT(rise, 0.001f) << row;
        }
        if (row >= rows.sand_begin) {
          EXPECT_LT(rise, -0.001f) << row;
        }
        // Raised by the relief as far as it goes, the bed of a fogged row
        // still lies beyond the fog's end; above depth_begin no bed is near
        // enough to write its depth.
        if (row >= rows.sand_begin && row < rows.fog_end) {
          EXPECT_GE((camera_eye.y - bed_relief_bound) / -rise, bed_fog_end) << row;
        }
        if (row < rows.depth_begin && rise < 0.0f) {
          EXPECT_GE(camera_eye.y / -rise, bed_depth_reach) << row;
        }
      }
    }
  }
  // The horizon band stays a few rows at the software path's size.
  const WaterRows r = water_rows(960, 540);
  EXPECT_GT(r.surface_end, 100);
  EXPECT_LT(r.sand_begin - r.surface_end, 12);
  // A good part of the sand rows lies wholly in the fog and writes no depth.
  EXPECT_GT(r.fog_end - r.sand_begin, 60);
  EXPECT_GT(r.depth_begin - r.sand_begin, 60);
}

}  // namespace
}  // namespace tidemere
