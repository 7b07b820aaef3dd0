// On the software rasteriser a habitat frame is drawn in layers (the solid
// models' opaque depth first, the water only where none stands, programs
// specialised to scenery and animals); the picture must be the one the
// general programs draw in a single layer. Every habitat, day and night,
// with a full population, drawn both ways by the same renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "habitat/habitat_draw.h"
#include "habitat/habitat_renderer.h"
#include "life/habitat_placement.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere {
namespace {

using test::Pixels;

const std::filesystem::path habitat_folder = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/biomes";
constexpr int width = 480;
constexpr int height = 270;

class LayeredHabitatFrame : public test::GpuTest {
 protected:
  void SetUp() override {
    test::GpuTest::SetUp();
    display.color_format = gpu::PixelFormat::RGBA8;
    display.depth_format = gpu::PixelFormat::DepthStencil;
    display.sample_count = 1;
    create_habitat_renderer(renderer, habitat_folder, display, true);
    // Each comparison below isolates one difference from the single-layer
    // frame; the coarse meshes have a test of their own.
    renderer.coarse_meshes = false;
    shadow = test::make_target(256, 256);
    filtered = test::make_target(256, 256);
    shadow_depth = test::make_depth_view(256, 256, gpu::PixelFormat::Depth);
    // A caustic-like flux pattern: bright ridges on grey.
    std::vector<uint8_t> flux(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t v = uint8_t(128 + 127 * std::sin(x * 0.4) * std::sin(y * 0.3));
        for (int c = 0; c < 4; ++c) flux[size_t(y * 64 + x) * 4 + c] = v;
      }
    gpu::ImageDesc flux_desc;
    flux_desc.width = flux_desc.height = 64;
    flux_desc.mips[0] = {flux.data(), flux.size()};
    flux_view = gpu::make_view({gpu::ViewKind::Texture, gpu::make_image(flux_desc)});
  }
  void TearDown() override {
    destroy_habitat_renderer(renderer);
    test::GpuTest::TearDown();
  }

  Pixels frame(float night, bool filter = false) {
    const test::Target target = test::make_target(width, height);
    const gpu::View depth = test::make_depth_view(width, height, gpu::PixelFormat::DepthStencil);
    gpu::Pass pass = test::clear_pass(target, {0, 0.16f, 0.4f, 1}, depth);
    pass.swapchain.width = width;
    pass.swapchain.height = height;
    HabitatPassInputs in;
    in.pass = &pass;
    in.scene = renderer.habitat_index + 6;
    in.clock = 20;
    in.night = night;
    in.shadow_attachment = shadow.color;
    in.shadow_texture = shadow.texture;
    in.shadow_depth = shadow_depth;
    if (filter) {
      in.filtered_shadow_attachment = filtered.color;
      in.filtered_shadow_texture = filtered.texture;
    }
    in.caustics = flux_view;
    draw_habitat(renderer, life, in, {});
    gpu::commit();
    return test::read(target);
  }

  gpu::Environment display;
  HabitatScene renderer;
  HabitatLife life;
  test::Target shadow, filtered;
  gpu::View shadow_depth, flux_view;
};

TEST_F(LayeredHabitatFrame, MatchesTheSingleLayerFrame) {
  ASSERT_TRUE(renderer.layered);
  for (int habitat = 0; habitat < 6; ++habitat) {
    life = HabitatLife{};
    life.pack = load_habitat(renderer, habitat);
    place_animals(life, 28);
    for (const float night : {0.0f, 1.0f}) {
      const Pixels layered = frame(night);
      renderer.layered = false;
      const Pixels single = frame(night);
      renderer.layered = true;
      ASSERT_EQ(layered.size(), single.size());
      // A pixel may differ only where a semi-transparent edge was drawn
      // before an opaque model behind it (records go by placement, not by
      // each pixel's depth), and where the single layer's two sides of a
      // sheet met at nearly the same depth, so that the second showed on
      // some pixels and not on others; the layered frame draws a sheet once
      // with both sides' alpha, rounded once. Scattered pixels, never an
      // area (measured: up to 241 beyond two steps, means 0.005-0.031;
      // drawn once at one side's alpha, means reach 0.47).
      size_t differing = 0;
      long sum = 0;
      for (size_t i = 0; i < layered.size(); ++i) {
        const int d = std::abs(int(layered[i]) - int(single[i]));
        sum += d;
        if (d > 2 && i % 4 == 0) ++differing;
      }
      EXPECT_LE(differing, size_t(width * height / 200)) << "habitat " << habitat << " night " << night;
      EXPECT_LT(double(sum) / double(layered.size()), 0.05) << "habitat " << habitat << " night " << night;
    }
  }
}

// The layered programs of scenery read the shadow map once a pixel from a
// copy filtered once per frame, which stands for the general programs'
// five reads: shading may move by a few steps where the reads' heights
// differ (measured: means of 0.05-0.27 steps), never by an area of shadow
// (a copy read upside down gives means up to 7.5, one without coverage up
// to 1.6, one without the heights' spread 0.45).
TEST_F(LayeredHabitatFrame, FilteredShadowsKeepThePicture) {
  for (int habitat = 0; habitat < 6; ++habitat) {
    life = HabitatLife{};
    life.pack = load_habitat(renderer, habitat);
    place_animals(life, 28);
    for (const float night : {0.0f, 1.0f}) {
      const Pixels layered = frame(night, true);
      ASSERT_TRUE(renderer.filtered_shadows);
      renderer.layered = false;
      const Pixels single = frame(night, true);
      renderer.layered = true;
      ASSERT_EQ(layered.size(), single.size());
      long sum = 0;
      for (size_t i = 0; i < layered.size(); ++i) sum += std::abs(int(layered[i]) - int(single[i]));
      EXPECT_LT(double(sum) / double(layered.size()), 0.35) << "habitat " << habitat << " night " << night;
    }
  }
}

// Small animals draw coarse lists made to stay within half a pixel of the
// full meshes while they move: the frame keeps its picture (measured:
// means up to 0.036 steps here and 0.03 at 960 x 540; fin sheets whose rows
// were merged gave 0.11-0.21 at 960 x 540, sheets folded away by a
// simplifier 1.6).
TEST_F(LayeredHabitatFrame, CoarseMeshesKeepThePicture) {
  size_t coarse_models = 0;
  for (int habitat = 0; habitat < 6; ++habitat) {
    life = HabitatLife{};
    life.pack = load_habitat(renderer, habitat);
    for (const HabitatModel& m : renderer.pack.models) coarse_models += m.coarse.empty() ? 0 : 1;
    place_animals(life, 28);
    const Pixels full = frame(0);
    renderer.coarse_meshes = true;
    const Pixels coarse = frame(0);
    renderer.coarse_meshes = false;
    ASSERT_EQ(full.size(), coarse.size());
    long sum = 0;
    for (size_t i = 0; i < full.size(); ++i) sum += std::abs(int(full[i]) - int(coarse[i]));
    EXPECT_LT(double(sum) / double(full.size()), 0.08) << "habitat " << habitat;
  }
  EXPECT_GT(coarse_models, 0u);  // the generated packs carry coarse lists
}

}  // namespace
}  // namespace tidemere
