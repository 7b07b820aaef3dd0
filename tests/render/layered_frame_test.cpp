// The software rasteriser draws reef frames layered (depth first, the
// surface and water programs specialised by kind and row band, colour where
// the depth is final, the water's light shafts from a small map); the
// picture must be the one the general programs draw in a single layer. Every reef layout of the generated pack, day and
// night, with a full school, rendered both ways on the same world. It also
// draws the pack's coarse meshes, which must keep the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

namespace tidemere {
namespace {

constexpr int width = 480;
constexpr int height = 270;

struct World {
  GlContext context;
  ReefRenderer renderer;
  gpu::Image colour, depth;
  gpu::Swapchain target;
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
    auto image = [](gpu::PixelFormat format) {
      gpu::ImageDesc d;
      d.width = width;
      d.height = height;
      d.format = format;
      d.render_target = true;
      return gpu::make_image(d);
    };
    made->colour = image(gpu::PixelFormat::BGRA8);
    made->depth = image(gpu::PixelFormat::DepthStencil);
    made->target.width = width;
    made->target.height = height;
    made->target.color_view = gpu::make_view({gpu::ViewKind::ColorAttachment, made->colour});
    made->target.depth_stencil_view = gpu::make_view({gpu::ViewKind::DepthStencilAttachment, made->depth});
    return made;
  }();
  return *w;
}

std::vector<uint8_t> render(World& w, Aquarium& aquarium) {
  render_frame(w.renderer, aquarium, w.target);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  EXPECT_TRUE(gpu::read_image(w.colour, pixels.data(), pixels.size()));
  return pixels;
}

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

  // Both with the full meshes: the coarse ones are compared below.
  p.coarse_meshes = false;
  const std::vector<uint8_t> layered = render(w, aquarium);
  p.layered_opaque = false;
  const std::vector<uint8_t> single = render(w, aquarium);
  p.layered_opaque = true;
  p.coarse_meshes = true;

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

INSTANTIATE_TEST_SUITE_P(Layouts, LayeredFrame,
                         ::testing::Values(Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false},
                                           Case{4, false}, Case{5, false}, Case{0, true}, Case{3, true},
                                           Case{5, true}));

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
