// The clock stands among the animals: drawn after them into the same depth
// buffer, it hides an animal behind it and is hidden by one in front. The
// animals here are opaque quads at the depths a reef fish, the close-up
// specimen and habitat animals in front of and behind the clock are drawn
// at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "clock/clock_renderer.h"
#include "render/camera.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere {
namespace {

constexpr int width = 480;
constexpr int height = 270;

class ClockDepth : public test::GpuTest {};

float reef_depth(Vec3 p) { return project_point(p, camera_view_projection(float(width) / height)).z; }
float habitat_depth(float z) { return 0.5f - z / 1400.0f; }  // the habitat models' depth mapping

TEST_F(ClockDepth, AnimalsInFrontHideTheClockAndAnimalsBehindAreHidden) {
  const gpu::Environment env{gpu::PixelFormat::RGBA8, gpu::PixelFormat::DepthStencil, 1};
  ClockPack pack;
  load_clock_pack(std::filesystem::path(TIDEMERE_BIN_DIR) / "assets" / "aquarium", pack);
  OverlayRenderer overlay;
  create_overlay_renderer(overlay, env);
  ClockRenderer clock;
  create_clock_renderer(clock, env);
  clock.options.fixed_minute = 608;

  struct Case {
    const char* animal;
    int scene;
    float depth;
    bool hides_clock;
  };
  const Vec3 specimen = camera_eye + camera_forward * 0.98f;
  const Case cases[] = {
      {"reef fish at the front glass", 0, reef_depth({0.1f, 0.2f, 0.276f}), false},
      {"reef fish at the back", 0, reef_depth({0.1f, 0.2f, -0.45f}), false},
      {"close-up specimen", 0, reef_depth(specimen), true},
      {"habitat animal in front", 9, habitat_depth(100), true},
      {"habitat animal behind", 9, habitat_depth(-100), false},
  };
  const uint32_t animal_colour = 0xFF0000;
  for (const Case& c : cases) {
    const test::Target target = test::make_target(width, height);
    const gpu::View depth = test::make_depth_view(width, height, env.depth_format);
    const ClockRect rect = clock_rect(pack, c.scene, width, height);
    const std::array<float, 4>& dial = pack.faces[clock_face_index(c.scene)].dial;
    // The lower half of the dial, where no hand points at 10:08.
    const float cx = rect.left + dial[0] * rect.width, cy = rect.top + dial[1] * rect.height;
    const float ru = dial[2] * rect.width, rv = dial[3] * rect.height;
    gpu::Pass pass = test::clear_pass(target, {0.0f, 0.2f, 0.4f, 1.0f}, depth);
    pass.action.depth.load_action = gpu::LoadAction::Clear;
    gpu::begin_pass(pass);
    gpu::apply_pipeline(overlay.depth_writing);
    const QuadRect animal{cx - 0.5f * ru, cy + 0.1f * rv, ru, 0.6f * rv};
    draw_overlay_quad(pack.faces[0].view, overlay.sampler, animal, c.depth,
                      box_material(animal.width * width, animal.height * height, 0, animal_colour, 1));
    draw_clock(clock, pack, overlay, {width, height, c.scene, 0, 20, 2});
    gpu::end_pass();
    const test::Pixels pixels = test::read(target);
    const test::Rgba p = test::pixel(pixels, width, int(cx * width), int((cy + 0.35f * rv) * height));
    const bool red = p.r > 240 && p.g < 10 && p.b < 10;
    EXPECT_EQ(red, c.hides_clock) << c.animal << " at depth " << c.depth << ": " << p.r << " " << p.g << " " << p.b;
    // Beside the animal the dial shows in every case.
    const test::Rgba beside = test::pixel(pixels, width, int(cx * width), int((cy - 0.3f * rv) * height));
    EXPECT_GT(beside.r + beside.g + beside.b, 450) << c.animal;
    gpu::destroy_view(depth);
  }
  release_clock_renderer(clock);
  release_overlay_renderer(overlay);
  release_clock_pack(pack);
}

// On the software device the clock face and its contact shadow draw with
// programs made for their shape alone; they must draw the very pixels the
// general program draws, by day and night, in a reef scene, the scene whose
// clock casts no shadow (11) and a habitat.
TEST_F(ClockDepth, ShapeProgramsDrawWhatTheGeneralProgramDraws) {
  const gpu::Environment env{gpu::PixelFormat::RGBA8, gpu::PixelFormat::DepthStencil, 1};
  ClockPack pack;
  load_clock_pack(std::filesystem::path(TIDEMERE_BIN_DIR) / "assets" / "aquarium", pack);
  OverlayRenderer general, shaped;
  create_overlay_renderer(general, env);
  create_overlay_renderer(shaped, env, true);
  ASSERT_EQ(gpu::query_pipeline_state(shaped.clock_face), gpu::ResourceState::Valid);
  ASSERT_EQ(gpu::query_pipeline_state(shaped.contact_shadow), gpu::ResourceState::Valid);
  EXPECT_EQ(overlay_pipeline_for(general, clock_face_shape, general.depth_writing).id, general.depth_writing.id);
  ClockRenderer clock;
  create_clock_renderer(clock, env);
  clock.options.fixed_minute = 608;
  clock.options.hide_bubbles = true;

  struct Case {
    int scene;
    float night;
  };
  for (const Case c : {Case{0, 0.0f}, Case{0, 1.0f}, Case{11, 0.0f}, Case{9, 0.4f}}) {
    // What one overlay draws over a backdrop.
    auto draw = [&](const OverlayRenderer& overlay) {
      const test::Target target = test::make_target(width, height);
      const gpu::View depth = test::make_depth_view(width, height, env.depth_format);
      gpu::Pass pass = test::clear_pass(target, {0.0f, 0.2f, 0.4f, 1.0f}, depth);
      pass.action.depth.load_action = gpu::LoadAction::Clear;
      gpu::begin_pass(pass);
      draw_clock(clock, pack, overlay, {width, height, c.scene, c.night, 20, 2});
      gpu::end_pass();
      test::Pixels pixels = test::read(target);
      gpu::destroy_view(depth);
      return pixels;
    };
    const test::Pixels expected = draw(general);
    const test::Pixels drawn = draw(shaped);
    ASSERT_EQ(expected.size(), drawn.size());
    size_t differing = 0, clock_pixels = 0;
    for (size_t i = 0; i < expected.size(); i += 4) {
      differing += std::memcmp(&expected[i], &drawn[i], 4) != 0 ? 1 : 0;
      clock_pixels += expected[i] != 0 || expected[i + 1] != 51 || expected[i + 2] != 102 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "scene " << c.scene << " night " << c.night;
    EXPECT_GT(clock_pixels, 1000u) << "scene " << c.scene;
  }
  release_clock_renderer(clock);
  release_overlay_renderer(shaped);
  release_overlay_renderer(general);
  release_clock_pack(pack);
}

}  // namespace
}  // namespace tidemere
