#include "overlay/overlay_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "overlay/overlay_frame.h"
#include "overlay/snapshot_fade.h"
#include "platform/error.h"
#include "tests/gpu/gpu_fixture.h"

namespace tidemere {
namespace {

// ---------------------------------------------------------------- placement

struct LabelCase {
  const char* name;
  GlyphRect glyph;
  float x, y;
  bool centred;
  float max_width, max_height;
  QuadRect expected;
};

class LabelPlacement : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelPlacement, ScalesIntoItsBox) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(label_rect(c.glyph, c.x, c.y, c.centred, c.max_width, c.max_height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelPlacement,
    ::testing::Values(
        // Never more than half the glyph's pixel size without a maximum height.
        LabelCase{"NarrowBox", {0, 0, 400, 40}, 10, 50, false, 100, 0, {10, 45, 100, 10}},
        LabelCase{"HalfSizeLimit", {0, 0, 400, 40}, 10, 50, false, 400, 0, {10, 40, 200, 20}},
        LabelCase{"Centred", {0, 0, 400, 40}, 300, 50, true, 400, 0, {200, 40, 200, 20}},
        // A maximum height lifts the limit to 1.5 x that height over the glyph's.
        LabelCase{"MaxHeightAllowsLarger", {0, 0, 40, 20}, 0, 10, false, 1000, 20, {0, -5, 60, 30}},
        LabelCase{"MaxHeightStillBoundByWidth", {0, 0, 40, 20}, 0, 10, false, 20, 20, {0, 5, 20, 10}},
        LabelCase{"NoGlyph", {5, 5, 0, 12}, 10, 10, true, 100, 0, {}}),
    [](const auto& info) { return info.param.name; });

TEST(PanelTransform, MapsPanelUnitsToTarget) {
  const PanelTransform t{0.25f, 0.5f, 1.0f / 64, 1.0f / 32};
  EXPECT_EQ(map_panel_rect(t, {16, 8, 32, 4}), (QuadRect{0.5f, 0.75f, 0.5f, 0.125f}));
}

TEST(OverlayMaterial, LabelAndBoxMembers) {
  const FurnishingMaterial label = label_material({256, 8, 128, 32}, 1024, 64, 0xFF8000, 0.5f);
  EXPECT_EQ(label.uv_rect, (std::array<float, 4>{0.25f, 0.125f, 0.125f, 0.5f}));
  EXPECT_EQ(label.ink, (std::array<float, 4>{1.0f, 128 / 255.0f, 0.0f, 0.5f}));
  EXPECT_EQ(label.shape, (std::array<float, 4>{1, 0, 0, 0}));
  const FurnishingMaterial box = box_material(120, 40, 7, 0x0000FF, 1);
  EXPECT_EQ(box.uv_rect, (std::array<float, 4>{}));
  EXPECT_EQ(box.ink, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(box.shape, (std::array<float, 4>{0, 120, 40, 7}));
  EXPECT_EQ(box.movement, (std::array<float, 4>{}));
}

struct SheetCase {
  bool panel_open;
  int pending, applied, system;
  int expected;
};

TEST(LanguageSheet, PendingWhileOpenElseAppliedElseSystem) {
  const SheetCase cases[] = {
      {true, 5, 2, 3, 4},   // the panel's choice shows at once, before saving
      {false, 5, 2, 3, 1},  // closed: the applied setting
      {false, 5, 0, 3, 2},  // 0 follows the system language
      {true, 7, 2, 6, 5},   // out of range follows the system too
      {false, 1, 6, 1, 5},
  };
  for (const SheetCase& c : cases) {
    EXPECT_EQ(current_language_sheet(c.panel_open, c.pending, c.applied, c.system), c.expected)
        << c.panel_open << " " << c.pending << " " << c.applied;
  }
}

TEST(SnapshotFade, ShowsTheMiddleOfAPictureOfAnotherShape) {
  struct Case {
    float target, snapshot;
    std::array<float, 4> uv;
  } cases[] = {
      {16 / 9.0f, 16 / 9.0f, {0, 0, 1, 1}},
      {2.0f, 1.0f, {0, 0.25f, 1, 0.5f}},  // wider target: rows cropped
      {1.0f, 2.0f, {0.25f, 0, 0.5f, 1}},  // narrower target: columns cropped
  };
  for (const Case& c : cases) EXPECT_EQ(snapshot_uv_rect(c.target, c.snapshot), c.uv) << c.target;
  const FurnishingMaterial m = snapshot_material(1, 1, 0.3f);
  EXPECT_EQ(m.ink, (std::array<float, 4>{0, 0, 0, 0.3f}));
  EXPECT_EQ(m.shape, (std::array<float, 4>{4, 0, 0, 0}));
}

// ---------------------------------------------------------------- drawing

constexpr int size = 64;

class OverlayDrawing : public test::GpuTest {
 protected:
  void SetUp() override {
    test::GpuTest::SetUp();
    target = test::make_target(size, size);
    depth = test::make_depth_view(size, size, gpu::PixelFormat::DepthStencil);
    gpu::Environment env;
    env.color_format = gpu::PixelFormat::RGBA8;
    env.depth_format = gpu::PixelFormat::DepthStencil;
    create_overlay_renderer(overlay, env);
  }
  void TearDown() override {
    release_overlay_renderer(overlay);
    test::GpuTest::TearDown();
  }

  void begin(gpu::Color clear, float clear_depth = 1.0f) {
    gpu::Pass pass = test::clear_pass(target, clear, depth);
    pass.action.depth.load_action = gpu::LoadAction::Clear;
    pass.action.depth.clear_value = clear_depth;
    gpu::begin_pass(pass);
  }
  test::Rgba at(int x, int y) {
    if (pixels.empty()) pixels = test::read(target);
    return test::pixel(pixels, size, x, y);
  }

  // An RGBA8 picture whose top half is red and bottom half blue.
  gpu::Image picture(int w, int h, gpu::View& view) {
    std::vector<uint8_t> texels(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &texels[static_cast<size_t>((y * w + x) * 4)];
        p[0] = y < h / 2 ? 255 : 0;
        p[2] = y < h / 2 ? 0 : 255;
        p[3] = 255;
      }
    gpu::ImageDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = gpu::PixelFormat::RGBA8;
    desc.mips[0] = {texels.data(), texels.size()};
    const gpu::Image image = gpu::make_image(desc);
    view = gpu::make_view({gpu::ViewKind::Texture, image, 0, 0, "picture"});
    return image;
  }

  OverlayRenderer overlay;
  test::Target target;
  gpu::View depth;
  test::Pixels pixels;
};

TEST_F(OverlayDrawing, ObjectsAreValidAndReleasedToZero) {
  EXPECT_EQ(gpu::query_sampler_state(overlay.sampler), gpu::ResourceState::Valid);
  EXPECT_EQ(gpu::query_shader_state(overlay.shader), gpu::ResourceState::Valid);
  for (gpu::Pipeline p : {overlay.plain, overlay.depth_tested, overlay.depth_writing})
    EXPECT_EQ(gpu::query_pipeline_state(p), gpu::ResourceState::Valid);
  OverlayRenderer copy = overlay;
  release_overlay_renderer(overlay);
  EXPECT_EQ(overlay.plain.id, 0u);
  EXPECT_NE(gpu::query_pipeline_state(copy.plain), gpu::ResourceState::Valid);
  EXPECT_NE(gpu::query_shader_state(copy.shader), gpu::ResourceState::Valid);
}

TEST_F(OverlayDrawing, PipelinesThatCannotBeMadeFail) {
  // A layer with room for a single pipeline: the depth-writing one fails.
  release_overlay_renderer(overlay);
  gpu::shutdown();
  gpu::Desc desc;
  desc.pipeline_pool_size = 1;
  gpu::setup(desc);
  gpu::Environment env;
  env.color_format = gpu::PixelFormat::RGBA8;
  OverlayRenderer broken;
  std::string message;
  try {
    create_overlay_renderer(broken, env);
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "Cannot render aquarium furnishings");
  release_overlay_renderer(broken);
}

const std::array<GlyphSheet, language_sheet_count> no_sheets{};

TEST_F(OverlayDrawing, SnapshotBlendsOverTheSceneTopRowUp) {
  struct Case {
    float opacity;
    int red_top, blue_bottom, green;  // expected channels over a green scene
  } cases[] = {{1.0f, 255, 255, 0}, {0.25f, 64, 64, 191}, {0.0f, 0, 0, 255}};
  for (const Case& c : cases) {
    gpu::View view;
    const gpu::Image image = picture(16, 16, view);
    Snapshot snap;
    snap.image = image;
    snap.view = view;
    snap.opacity = c.opacity;
    snap.aspect = 1;
    begin({0, 1, 0, 1});
    draw_overlay(overlay, no_sheets, nullptr, OverlayDraw{0, 4, {0, 0.46f, 0.82f}, 0, &snap}, OverlayTarget{size, size, 0});
    gpu::end_pass();
    gpu::commit();
    pixels.clear();
    const test::Rgba top = at(size / 2, 4);
    const test::Rgba bottom = at(size / 2, size - 5);
    EXPECT_NEAR(top.r, c.red_top, 2) << c.opacity;
    EXPECT_NEAR(top.g, c.green, 2) << c.opacity;
    EXPECT_EQ(top.b, 0) << c.opacity;
    EXPECT_NEAR(bottom.b, c.blue_bottom, 2) << c.opacity;
    EXPECT_EQ(bottom.r, 0) << c.opacity;
    gpu::destroy_view(view);
    gpu::destroy_image(image);
  }
}

TEST_F(OverlayDrawing, SnapshotOnAWiderTargetShowsItsMiddleRows) {
  // A 1:2 picture on a square target: the middle half of its rows fills the
  // target, so the red/blue boundary stays in the middle and both stay pure.
  gpu::View view;
  const gpu::Image image = picture(16, 32, view);
  Snapshot snap{image, view, 1.0f, 0.5f, false};
  begin({0, 0, 0, 1});
  draw_snapshot_fade(overlay, snap, 1.0f);
  gpu::end_pass();
  EXPECT_EQ(at(size / 2, 2).r, 255);
  EXPECT_EQ(at(size / 2, size - 3).b, 255);
  gpu::destroy_view(view);
  gpu::destroy_image(image);
}

TEST_F(OverlayDrawing, CaptureFrameStillShowsAnOlderFade) {
  gpu::View view;
  const gpu::Image image = picture(8, 8, view);
  Snapshot snap{image, view, 1.0f, 1.0f, true};
  begin({0, 0, 0, 1});
  draw_overlay(overlay, no_sheets, nullptr, OverlayDraw{0, 4, {0, 0.46f, 0.82f}, 0, &snap}, OverlayTarget{size, size, 0});
  gpu::end_pass();
  EXPECT_EQ(at(size / 2, 2).r, 255);
  gpu::destroy_view(view);
  gpu::destroy_image(image);
}

// A 1024 x 16 sheet holding one solid 8 x 8 glyph (text 3) at (16, 4).
GlyphSheet solid_glyph_sheet() {
  GlyphSheet sheet;
  sheet.width = 1024;
  sheet.height = 16;
  std::vector<uint8_t> coverage(1024 * 16, 0);
  for (int y = 4; y < 12; ++y)
    for (int x = 16; x < 24; ++x) coverage[static_cast<size_t>(y * 1024 + x)] = 255;
  gpu::ImageDesc desc;
  desc.width = 1024;
  desc.height = 16;
  desc.format = gpu::PixelFormat::R8;
  desc.mips[0] = {coverage.data(), coverage.size()};
  sheet.image = gpu::make_image(desc);
  sheet.view = gpu::make_view({gpu::ViewKind::Texture, sheet.image, 0, 0, "sheet"});
  sheet.glyphs[3] = {16, 4, 8, 8};
  return sheet;
}

TEST_F(OverlayDrawing, LabelInksItsGlyphOnly) {
  GlyphSheet sheet = solid_glyph_sheet();
  // One panel unit per pixel; a maximum height of 16 allows scale 3: 24 x 24
  // pixels centred on (32, 32).
  const PanelTransform pixels_transform{0, 0, 1.0f / size, 1.0f / size};
  begin({0, 0, 0, 1});
  gpu::apply_pipeline(overlay.plain);
  draw_label(overlay, sheet, pixels_transform, 3, 32, 32, 0xFFFF00, true, 100, 1, 16);
  draw_label(overlay, sheet, pixels_transform, 4, 8, 8, 0xFFFFFF, true, 100, 1, 16);  // no glyph 4
  gpu::end_pass();
  const test::Rgba inside = at(32, 32);
  EXPECT_EQ(inside.r, 255);
  EXPECT_EQ(inside.g, 255);
  EXPECT_EQ(inside.b, 0);
  EXPECT_EQ(at(24, 32).r, 255);      // near the left edge, inside
  EXPECT_EQ(at(18, 32).r, 0);        // left of the label
  EXPECT_EQ(at(32, 46).r, 0);        // below it
  EXPECT_EQ(at(8, 8).g, 0);          // the missing glyph drew nothing
  gpu::destroy_view(sheet.view);
  gpu::destroy_image(sheet.image);
}

TEST_F(OverlayDrawing, BoxesFillTheirRectangleWithTheirStylesCorners) {
  const PanelTransform pixels_transform{0, 0, 1.0f / size, 1.0f / size};
  begin({0, 0, 0, 1});
  gpu::apply_pipeline(overlay.plain);
  draw_box(overlay, target.texture, pixels_transform, {4, 4, 24, 24}, 0x00FF00, 0);
  draw_box(overlay, target.texture, pixels_transform, {34, 34, 26, 26}, 0xFF0000, 9);
  draw_box(overlay, target.texture, pixels_transform, {4, 40, 24, 20}, 0x0000FF, 7, 0.5f);
  gpu::end_pass();
  EXPECT_EQ(at(16, 16).g, 255);
  EXPECT_EQ(at(5, 5).g, 255);    // style 0 is square: its corner is filled
  EXPECT_EQ(at(30, 16).g, 0);
  // Style 9 (focus rings, list frames, the scene bar's list backing) is
  // filled: a ring shows as the border its control leaves uncovered.
  EXPECT_GT(at(47, 47).r, 200);
  EXPECT_GT(at(47, 35).r, 200);  // its top edge
  EXPECT_EQ(at(34, 34).r, 0);    // its corner is rounded off
  EXPECT_NEAR(at(16, 50).b, 128, 2);  // half opacity
  EXPECT_EQ(at(4, 40).b, 0);     // a button's corner is rounded off
}

TEST_F(OverlayDrawing, MappingModeIsTheQuadsDepth) {
  const FurnishingMaterial white = box_material(64, 64, 0, 0xFFFFFF, 1);
  const FurnishingMaterial red = box_material(64, 64, 0, 0xFF0000, 1);
  struct Case {
    const char* name;
    float clear_depth;
    float first_depth;   // depth-writing quad on the left half, white
    float second_depth;  // depth-tested quad over the whole target, red
    int left_r, left_g, right_r;
  } cases[] = {
      {"InFrontOfTheScene", 1.0f, 0.4f, 0.6f, 255, 255, 255},  // the white quad's depth hides the red one
      {"BehindTheScene", 0.3f, 0.4f, 0.6f, 0, 0, 0},           // both hidden by the nearer scene
      {"NearestWins", 1.0f, 0.6f, 0.4f, 255, 0, 255},
  };
  for (const Case& c : cases) {
    begin({0, 0, 0, 1}, c.clear_depth);
    gpu::apply_pipeline(overlay.depth_writing);
    draw_overlay_quad(target.texture, overlay.sampler, {0, 0, 0.5f, 1}, c.first_depth, white);
    gpu::apply_pipeline(overlay.depth_tested);
    draw_overlay_quad(target.texture, overlay.sampler, {0, 0, 1, 1}, c.second_depth, red);
    gpu::end_pass();
    pixels.clear();
    EXPECT_EQ(at(16, 32).r, c.left_r) << c.name;
    EXPECT_EQ(at(16, 32).g, c.left_g) << c.name;
    EXPECT_EQ(at(48, 32).r, c.right_r) << c.name;
  }
  // The plain pipeline ignores depth altogether.
  begin({0, 0, 0, 1}, 0.0f);
  gpu::apply_pipeline(overlay.plain);
  draw_overlay_quad(target.texture, overlay.sampler, {0, 0, 1, 1}, 0.9f, red);
  gpu::end_pass();
  pixels.clear();
  EXPECT_EQ(at(32, 32).r, 255);
}

TEST_F(OverlayDrawing, ClockHandsTurnWithTheMovement) {
  // A plain red face in black ink; the dial is centred with a radius of 0.4
  // of the face, 25.6 pixels here: the minute hand reaches 20 pixels out,
  // the hour hand 13.
  gpu::View paint;
  const gpu::Image image = picture(4, 4, paint);
  FurnishingMaterial face;
  face.uv_rect = {0, 0, 1, 0.01f};  // the picture's red top row only
  face.ink = {0, 0, 0, 1};
  face.shape = {clock_face_shape, size, size, 0};
  face.dial = {0.5f, 0.5f, 0.4f, 0.4f};
  face.carving = {0, 0.2f, 1, 0};
  // Hands are thin and smoothed: "on a hand" means well darkened.
  const auto dark = [](int r) { return r < 128; };
  struct Case {
    float minute_angle;
    bool up_dark, right_dark;  // 15 pixels above and to the right of the centre
  } cases[] = {{0.0f, true, false}, {1.5707964f, false, true}};
  for (const Case& c : cases) {
    face.movement = {0, c.minute_angle, 0, 0};
    begin({0, 0, 1, 1});
    gpu::apply_pipeline(overlay.plain);
    draw_overlay_quad(paint, overlay.sampler, {0, 0, 1, 1}, 0, face);
    gpu::end_pass();
    pixels.clear();
    EXPECT_EQ(dark(at(32, 32 - 15).r), c.up_dark) << c.minute_angle;
    EXPECT_EQ(dark(at(32 + 15, 32).r), c.right_dark) << c.minute_angle;
    EXPECT_TRUE(dark(at(32, 32 - 8).r)) << "the hour hand points up";
    EXPECT_EQ(at(8, 56).r, 255) << "bare face";
  }
  gpu::destroy_view(paint);
  gpu::destroy_image(image);
}

TEST_F(OverlayDrawing, ContactShadowIsASoftEllipse) {
  FurnishingMaterial shadow;
  shadow.ink = {0, 0, 0, 0.5f};
  shadow.shape = {contact_shadow_shape, 0, 0, 0};
  begin({1, 1, 1, 1});
  gpu::apply_pipeline(overlay.plain);
  draw_overlay_quad(target.texture, overlay.sampler, {0, 0, 1, 1}, 0, shadow);
  gpu::end_pass();
  EXPECT_NEAR(at(32, 32).r, 128, 2);  // full ink opacity in the middle
  EXPECT_EQ(at(1, 1).r, 255);         // nothing in the corners
  EXPECT_GT(at(8, 32).r, at(20, 32).r);
}

}  // namespace
}  // namespace tidemere
