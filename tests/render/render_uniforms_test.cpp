// The values the CPU writes into the reef programs' uniform blocks: object
// blocks of fish, modules and floor tiles, surface shading and grading,
// water, shadow casters, the blur and the bubble plume.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/error.h"
#include "render/bubble_plume.h"
#include "render/fish_shadow.h"
#include "render/frame.h"
#include "render/water.h"

namespace tidemere {
namespace {

// Builds a batch from the fields these tests vary. The factor defaults to white, so a tint
// multiplied into it comes out unchanged, and the index count is one triangle's worth.
DrawBatch batch(uint32_t kind, uint32_t blended = 0, std::array<float, 4> factor = {1, 1, 1, 1}) {
  DrawBatch b;
  b.kind = kind;
  b.blended = blended;
  b.material_factor = factor;
  b.index_count = 3;
  return b;
}

PackVersion version(uint32_t v) { return PackVersion{v}; }

Vec3 apply(const Mat4& m, Vec3 p) { return transform_point(p, m); }

// Copies a raw float array out of a uniform block, so that == can compare all 16 elements with a
// Mat4 at once.
Mat4 as_mat(const float (&m)[16]) {
  Mat4 r;
  std::copy(m, m + 16, r.begin());
  return r;
}

// The rows straddle the versions at which a kind changes mode: kind 12 goes from 0 at version 8 to
// 1 at 9 and is 7 at 13, while kind 17 jumps from 0 to 5 between 11 and 12. A rule that moves by
// one version therefore fails a row. Class 1 rows give 9 when opaque, at version 8 as at 16, but 0
// for the blended batch.
TEST(RenderUniforms, ShadingModeRulesOverrideInOrder) {
  struct Case {
    uint32_t kind;
    int object_class;
    uint32_t blended;
    uint32_t version;
    int mode;
  };
  const Case cases[] = {
      {12, 0, 0, 8, 0},  {12, 0, 0, 9, 1},  {12, 0, 0, 13, 7}, {16, 0, 0, 12, 1}, {18, 0, 0, 8, 0},
      {18, 0, 0, 9, 2},  {17, 0, 0, 11, 0}, {17, 0, 0, 12, 5}, {19, 0, 0, 11, 0}, {19, 0, 0, 12, 6},
      {20, 0, 0, 10, 3}, {20, 0, 0, 11, 4}, {23, 0, 0, 16, 4}, {21, 0, 0, 16, 3}, {22, 0, 0, 13, 3},
      {22, 0, 0, 14, 8}, {1, 1, 0, 8, 9},   {30, 1, 1, 16, 0}, {34, 1, 0, 16, 9}, {3, 3, 0, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shading_mode(batch(c.kind, c.blended), c.object_class, version(c.version)), c.mode)
        << "kind " << c.kind << " version " << c.version;
  }
}

// One kind can satisfy several rows, so their order counts: kind 20 takes the 1.13 row at version
// 10 but the 1.055 row at 11. The grades are constants handed through without arithmetic, which is
// why they are compared exactly.
TEST(RenderUniforms, GradingTakesTheFirstMatchingRow) {
  using G = std::array<float, 4>;
  struct Case {
    uint32_t kind;
    int object_class;
    uint32_t version;
    G grade;
  };
  const Case cases[] = {
      {20, 0, 11, {1.055f, 0.92f, 1.02f, 0}}, {23, 0, 16, {1.055f, 0.92f, 1.02f, 0}},
      {20, 0, 10, {1.13f, 1.16f, 1.17f, 0}},  {14, 0, 9, {1.1f, 1.05f, 1.04f, 0}},
      {14, 0, 8, {1.23f, 1.2f, 1.35f, 0}},    {18, 0, 9, {1.13f, 1.16f, 1.17f, 0}},
      {21, 0, 8, {1.13f, 1.16f, 1.17f, 0}},   {1, 1, 16, {1.17f, 0.97f, 0.9f, 0}},
      {3, 3, 16, {1.11f, 1.07f, 0.88f, 0}},   {17, 0, 16, {1.23f, 1.2f, 1.35f, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(surface_grading(batch(c.kind), c.object_class, version(c.version), false), c.grade) << c.kind;
    // With the last argument true, the same batch must get the neutral grade, whatever row it
    // would otherwise match.
    EXPECT_EQ(surface_grading(batch(c.kind), c.object_class, version(c.version), true), (G{1, 1, 1, 0}));
  }
}

// optics[3] packs three outcomes into one float: 2 for a membrane, -1 for the highlight and 0 for
// neither. The row with a factor of exactly 0.5 pins the comparison as strictly greater.
TEST(RenderUniforms, SurfaceOpticsMarkMembranesAndGlossyFish) {
  const FrameView view = frame_view(1280, 720, 3.5, 480);
  struct Case {
    DrawBatch b;
    int object_class;
    float membrane;
  };
  const Case cases[] = {
      {batch(30, 2, {1, 1, 1, 0.8f}), 1, 2.0f},     // blended fin, factor a above 0.5
      {batch(30, 2, {1, 1, 1, 0.5f}), 1, 0.0f},     // a not above 0.5
      {batch(1, 0, {0.005f, 1, 1, 1}), 1, -1.0f},   // opaque fish, red below 0.01
      {batch(1, 0, {0.5f, 1, 1, 1}), 1, 0.0f},
      {batch(12, 0, {0.005f, 1, 1, 1}), 0, 0.0f},   // only fish get the highlight
  };
  for (const Case& c : cases) {
    const SurfaceFrame s = surface_frame(c.b, c.object_class, {1, 1, 1}, version(16), false, view);
    EXPECT_EQ(s.optics[3], c.membrane);
    EXPECT_EQ(s.optics[0], static_cast<float>(c.object_class));
    EXPECT_FLOAT_EQ(s.optics[1], c.object_class == 1 ? 0.48f : 0.18f);
    EXPECT_FLOAT_EQ(s.optics[2], c.object_class == 1 ? 0.8f : 0.65f);
  }
}

// The tint multiplies the material's colour channel by channel and leaves alpha alone: 0.5 * 2 =
// 1, 0.6 * 0.5 = 0.3, 0.8 * 1 = 0.8, and 0.9 stays. The clock passed to frame_view arrives
// unchanged in eye_clock[3], and its last argument, 960, comes out as 1 in tank_light[3].
TEST(RenderUniforms, SurfaceFrameCarriesTintEyeLightAndVersionOptions) {
  const FrameView view = frame_view(800, 600, 10.0, 960);
  const SurfaceFrame s = surface_frame(batch(19, 0, {0.5f, 0.6f, 0.8f, 0.9f}), 0, {2, 0.5f, 1}, version(12), false, view);
  EXPECT_FLOAT_EQ(s.material_factor[0], 1.0f);
  EXPECT_FLOAT_EQ(s.material_factor[1], 0.3f);
  EXPECT_FLOAT_EQ(s.material_factor[2], 0.8f);
  EXPECT_FLOAT_EQ(s.material_factor[3], 0.9f);
  EXPECT_FLOAT_EQ(s.eye_clock[1], 0.415f);
  EXPECT_FLOAT_EQ(s.eye_clock[2], 1.85f);
  EXPECT_FLOAT_EQ(s.eye_clock[3], 10.0f);
  EXPECT_EQ(as_mat(s.light_projection), view.light_vp);
  EXPECT_FLOAT_EQ(s.tank_light[3], 1.0f);
  EXPECT_FLOAT_EQ(s.tank_light[0], view.light.x);
  struct Case {
    uint32_t v;
    float floor_opaque;
    float relief;
  };
  // The versions sit on both sides of each step: options[2] switches on at 10, while options[3] is
  // 1 from 12 and 2 from 14.
  for (const Case& c : {Case{9, 0, 0}, Case{10, 1, 0}, Case{12, 1, 1}, Case{13, 1, 1}, Case{14, 1, 2}, Case{16, 1, 2}}) {
    const SurfaceFrame f = surface_frame(batch(3), 3, {1, 1, 1}, version(c.v), false, view);
    EXPECT_EQ(f.surface_options[0], 1.0f);
    EXPECT_EQ(f.surface_options[2], c.floor_opaque) << c.v;
    EXPECT_EQ(f.surface_options[3], c.relief) << c.v;
  }
}

// The order of the steps is what this pins. If the move came before the turn, the fish would swing
// round the tank's origin instead of turning on the spot.
TEST(RenderUniforms, FishModelScalesRollsPitchesTurnsThenMoves) {
  Fish f;
  f.size = 2;
  f.yaw = std::numbers::pi_v<float> / 2;
  f.x = 0.1f;
  f.y = 0.2f;
  f.z = -0.3f;
  const Mat4 m = fish_model_matrix(f);
  // The body axis (model x) turns by the yaw to -z; the size scales it.
  const Vec3 nose = apply(m, {0.05f, 0, 0});
  // The nose lies 0.05 along the body, doubled to 0.1 by the size. A quarter turn points that at
  // -z, so z goes from -0.3 to -0.4 while x and y keep the fish's position.
  EXPECT_NEAR(nose.x, 0.1f, 1e-6f);
  EXPECT_NEAR(nose.y, 0.2f, 1e-6f);
  EXPECT_NEAR(nose.z, -0.4f, 1e-6f);
  // With no yaw, a quarter turn of pitch lifts the same 0.1 straight up, from y = 0.2 to 0.3.
  f.yaw = 0;
  f.pitch = std::numbers::pi_v<float> / 2;
  EXPECT_NEAR(apply(fish_model_matrix(f), {0.05f, 0, 0}).y, 0.3f, 1e-6f);
}

// A zero bend must give the identity, or a fish swimming straight would be drawn deformed. The
// comparison has a tolerance because each joint moves to its pivot and back, which can leave
// rounding behind.
TEST(RenderUniforms, SpineJointsPivotAndChain) {
  const std::array<Mat4, 3> straight = fish_spine({});
  for (const Mat4& m : straight) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], identity_matrix()[i], 1e-6f);
  }
  const BodyBend bend{0.3f, -0.2f, 0.5f};
  const std::array<Mat4, 3> spine = fish_spine(bend);
  // Each joint turns about its own pivot on the body axis.
  const Vec3 pivot0 = apply(spine[0], {0.012f, 0, 0});
  // A rotation leaves its own pivot where it is, so an unmoved point at x = 0.012 shows that the
  // first joint turns about that place.
  EXPECT_NEAR(pivot0.x, 0.012f, 1e-6f);
  EXPECT_NEAR(pivot0.z, 0.0f, 1e-6f);
  // The second joint is rebuilt by hand and multiplied onto the first, so spine[1] already
  // contains the bend of spine[0]. Replacing the product by the joint alone would tear the body
  // apart at the pivot.
  const Mat4 j1 = translation(0.054f, 0, 0) * rotation_y(-0.2f) * translation(-0.054f, 0, 0);
  const Mat4 expected = j1 * spine[0];
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(spine[1][i], expected[i], 1e-6f);
  // The tail tip swings with the sum of all three angles.
  const Vec3 a = apply(spine[2], {-0.2f, 0, 0}) - apply(spine[2], {-0.15f, 0, 0});
  // Subtracting two points of the tail cancels every translation and leaves the pure turn. All
  // joints rotate about y, so their angles add up to 0.6. Both arguments are negated because the
  // tail points along -x, which makes a straight fish read as angle 0.
  EXPECT_NEAR(std::atan2(-a.z, -a.x), -(0.3f - 0.2f + 0.5f), 1e-5f);
}

// The phases, turn and drive are copied without arithmetic, hence the exact comparison. The order
// inside motion_time is time, fin phase, breath phase, turn.
TEST(RenderUniforms, FishBlockHoldsPhasesAndDrive) {
  Fish f;
  f.size = 1;
  f.fin_phase = 1.5f;
  f.breath_phase = 2.5f;
  f.turn = -0.4f;
  f.drive = 0.7f;
  const Mat4 vp = camera_view_projection(1.5f);
  const ObjectFrame b = fish_object_frame(f, vp, 42.0f);
  EXPECT_EQ(as_mat(b.vp), vp);
  EXPECT_EQ(std::vector<float>(b.motion_time, b.motion_time + 4), (std::vector<float>{42.0f, 1.5f, 2.5f, -0.4f}));
  EXPECT_EQ(std::vector<float>(b.object_info, b.object_info + 4), (std::vector<float>{1, 0.7f, 0, 0}));
}

// The model matrix stays the identity and only the box is moved, so a module's place can be found
// from its box alone. The box is a cube of side 0.1 centred on the given point.
ReefModule module_at(float x, float y, float z) {
  ReefModule m;
  m.model = identity_matrix();
  m.box_min = {x - 0.05f, y - 0.05f, z - 0.05f};
  m.box_max = {x + 0.05f, y + 0.05f, z + 0.05f};
  return m;
}

// The push depends on the distance from the box centre and on the fish's heading. In the third row
// the fish is 0.24 - 0.1 = 0.14 away, half of 0.28, and the push is half of the full 0.06. In the
// last row it is 0.19 + 0.1 = 0.29 away, just out of reach. The speed is the same in all rows, so
// it cannot account for the differences.
TEST(RenderUniforms, Kind19ModulesGiveWayToNearbyFish) {
  const ReefModule m = module_at(0.1f, 0.2f, -0.1f);
  Fish f;
  f.speed = 0.5f;
  struct Case {
    Vec3 at;
    float yaw;
    float push_x;
    float push_z;
  };
  const float q = std::numbers::pi_v<float> / 2;
  const Case cases[] = {
      {{0.1f, 0.2f, -0.1f}, 0, 0.06f, 0},     // at the centre: full strength along the heading
      {{0.1f, 0.2f, -0.1f}, q, 0, -0.06f},    // heading turned: pushes toward -z
      {{0.24f, 0.2f, -0.1f}, 0, 0.03f, 0},    // half way out
      {{0.1f, 0.2f, 0.19f}, 0, 0, 0},         // beyond 0.28: no push
  };
  for (const Case& c : cases) {
    set_position(f, c.at);
    f.yaw = c.yaw;
    const std::vector<Fish> fish{f};
    const std::array<float, 2> push = module_push(m, fish);
    EXPECT_NEAR(push[0], c.push_x, 1e-5f);
    EXPECT_NEAR(push[1], c.push_z, 1e-5f);
    const ObjectFrame pushed = module_object_frame(m, 19, fish, identity_matrix(), 1);
    EXPECT_NEAR(pushed.object_info[2], c.push_x, 1e-5f);
    // module_push takes no kind, so the choice is made in module_object_frame: the same module and
    // the same fish must leave a kind 18 block still.
    const ObjectFrame still = module_object_frame(m, 18, fish, identity_matrix(), 1);
    EXPECT_EQ(still.object_info[2], 0.0f);
    EXPECT_EQ(still.object_info[3], 0.0f);
  }
}

// The time is shifted by the module's place, here to 5 + 1.02 - 1.41 = 4.61, so modules at
// different places generally sway out of step.
TEST(RenderUniforms, ModuleBlockSwayPhaseAndKind22Pattern) {
  const ReefModule m = module_at(0.2f, 0.1f, -0.3f);
  const ObjectFrame b = module_object_frame(m, 22, {}, identity_matrix(), 5.0f);
  EXPECT_NEAR(b.motion_time[0], 5.0f + 5.1f * 0.2f + 4.7f * -0.3f, 1e-5f);
  EXPECT_EQ(b.object_info[0], 0.0f);
  EXPECT_EQ(b.object_info[1], 2.0f);
  EXPECT_EQ(module_object_frame(m, 21, {}, identity_matrix(), 5.0f).object_info[1], 0.0f);
  // The index runs over three matrices of 16 floats. A module has no joints, and its whole spine
  // area must be zero rather than left over from a fish.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(b.spine[i / 16][i % 16], 0.0f);
}

// The x and z extent of a floor tile under its model matrix.
struct TileBox {
  float x0, x1, z0, z1;
};
// Sends two opposite corners of the 0.3 x 0.3 tile through the matrix. Taking the minimum and
// maximum allows for tiles that are mirrored or turned by quarter turns; for any other angle these
// two corners would not give the extent.
TileBox tile_box(const Mat4& t) {
  const Vec3 a = apply(t, {0, 0, 0});
  const Vec3 b = apply(t, {0.3f, 0, 0.3f});
  return {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.z, b.z), std::max(a.z, b.z)};
}

TEST(RenderUniforms, FloorIsOneTileBeforeVersion9ElseAMosaic) {
  ASSERT_EQ(floor_tile_models(version(8), 16.0f / 9.0f).size(), 1u);
  // Even a wide view of 3:1 keeps the single untransformed tile at version 8, so the aspect has no
  // say before version 9.
  EXPECT_EQ(floor_tile_models(version(8), 3.0f)[0], identity_matrix());
  // Up to 16:9 the mosaic is 6 x 4 tiles.
  for (float aspect : {1.0f, 4.0f / 3.0f, 16.0f / 9.0f}) {
    const std::vector<Mat4> tiles = floor_tile_models(version(9), aspect);
    ASSERT_EQ(tiles.size(), 24u) << aspect;
    // The starting values lie far outside the floor and on the wrong side, so the first tile
    // replaces all four.
    float min_x = 9, max_x = -9, min_z = 9, max_z = -9;
    double covered = 0;
    for (const Mat4& t : tiles) {
      const TileBox b = tile_box(t);
      min_x = std::min(min_x, b.x0);
      max_x = std::max(max_x, b.x1);
      min_z = std::min(min_z, b.z0);
      max_z = std::max(max_z, b.z1);
      // Each tile adds 0.3 * 0.3 = 0.09, and 24 of them make 2.16, the area of the 1.8 x 1.2
      // rectangle checked below.
      covered += (b.x1 - b.x0) * (b.z1 - b.z0);
    }
    EXPECT_NEAR(min_x, -0.9f, 1e-5f);
    EXPECT_NEAR(max_x, 0.9f, 1e-5f);
    EXPECT_NEAR(min_z, -0.6f, 1e-5f);
    EXPECT_NEAR(max_z, 0.6f, 1e-5f);
    EXPECT_NEAR(covered, 1.8 * 1.2, 1e-4);  // no overlaps, no gaps
  }
  const std::vector<Mat4> tiles = floor_tile_models(version(9), 16.0f / 9.0f);
  // object_info[0] is 3, the object class the other tests pass for the floor. object_info[1] turns
  // on at version 10, the same version at which surface_options[2] does.
  const ObjectFrame f9 = floor_tile_frame(tiles[0], version(9), identity_matrix(), 2);
  const ObjectFrame f10 = floor_tile_frame(tiles[0], version(10), identity_matrix(), 2);
  EXPECT_EQ(f9.object_info[0], 3.0f);
  EXPECT_EQ(f9.object_info[1], 0.0f);
  EXPECT_EQ(f10.object_info[1], 1.0f);
}

TEST(RenderUniforms, FloorMosaicCoversTheSandOfEveryViewWidth) {
  // Every pixel whose view ray meets the sand in front of the mosaic's back
  // edge (z = -0.6, behind which the bed is painted on purpose) must land on
  // a tile, or the bare bed shows as a straight-edged wedge at the sides.
  const float tan_half = std::tan(camera_half_fov);
  // The list runs from 4:3 to the widest aspect the mosaic is built for, so growth is checked at
  // in-between widths as well as at the limit.
  for (float aspect : {4.0f / 3.0f, 16.0f / 9.0f, 2.0f, 21.0f / 9.0f, 32.0f / 9.0f, widest_floor_aspect}) {
    const std::vector<Mat4> tiles = floor_tile_models(version(16), aspect);
    std::vector<TileBox> boxes;
    for (const Mat4& t : tiles) boxes.push_back(tile_box(t));
    for (size_t a = 0; a < boxes.size(); ++a) {
      for (size_t b = a + 1; b < boxes.size(); ++b) {
        // Two boxes are apart if a gap separates them along x or along z. The slack of 1e-4 lets
        // neighbours share an edge despite rounding.
        const bool apart = boxes[a].x1 <= boxes[b].x0 + 1e-4f || boxes[b].x1 <= boxes[a].x0 + 1e-4f ||
                           boxes[a].z1 <= boxes[b].z0 + 1e-4f || boxes[b].z1 <= boxes[a].z0 + 1e-4f;
        EXPECT_TRUE(apart) << aspect << ": tiles " << a << " and " << b << " overlap";
      }
    }
    int uncovered = 0, sand = 0;
    for (int py = 0; py <= 64; ++py) {
      for (int px = 0; px <= 256; ++px) {
        // px covers the full width, both borders included, since 0 and 256 map to -1 and 1. py
        // covers the lower half of the picture only, from -1 at the bottom to 0 in the middle.
        const float nx = -1.0f + static_cast<float>(px) / 128.0f, ny = -1.0f + static_cast<float>(py) / 64.0f;
        const Vec3 d = camera_forward + (camera_right * (nx * aspect) + camera_up * ny) * tan_half;
        // A level or rising ray never meets the sand, and one that is almost level would make the
        // division below explode.
        if (d.y >= -1e-3f) continue;
        // Solves eye.y + d.y * t = 0. The direction needs no normalising, because t scales with
        // its length: an eye height of 0.4 and d.y = -0.2 give t = 2.
        const float t = camera_eye.y / -d.y;
        const float x = camera_eye.x + d.x * t, z = camera_eye.z + d.z * t;
        if (z < -0.6f) continue;
        ++sand;
        bool on_tile = false;
        // The bounds are inclusive, so a point exactly on a seam belongs to a tile.
        for (const TileBox& b : boxes) on_tile = on_tile || (x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1);
        uncovered += !on_tile;
      }
    }
    // Guards the next check, which would also pass if no ray had reached the sand.
    EXPECT_GT(sand, 1000) << aspect;
    EXPECT_EQ(uncovered, 0) << aspect << ": " << tiles.size() << " tiles";
  }
  // Wider than any target the program makes, the mosaic stops growing.
  EXPECT_EQ(floor_tile_models(version(16), 100.0f).size(),
            floor_tile_models(version(16), widest_floor_aspect).size());
}

// Each version step adds to the options and takes nothing back: options[1] comes on at 9,
// options[2] at 13, and options[3] is 1 at 14 and 2 from 15.
TEST(RenderUniforms, WaterFrameFollowsVersionAndGrading) {
  const FrameView view = frame_view(1920, 1080, 7.0, 0);
  struct Case {
    uint32_t v;
    std::array<float, 4> options;
  };
  const Case cases[] = {{8, {1, 0, 0, 0}}, {9, {1, 1, 0, 0}}, {13, {1, 1, 1, 0}}, {14, {1, 1, 1, 1}}, {15, {1, 1, 1, 2}},
                        {16, {1, 1, 1, 2}}};
  for (const Case& c : cases) {
    const WaterFrame w = water_frame(view, version(c.v), false);
    EXPECT_EQ(std::vector<float>(w.water_options, w.water_options + 4),
              std::vector<float>(c.options.begin(), c.options.end()))
        << c.v;
  }
  const WaterFrame graded = water_frame(view, version(16), false);
  const WaterFrame natural = water_frame(view, version(16), true);
  EXPECT_EQ(std::vector<float>(graded.water_grade, graded.water_grade + 4), (std::vector<float>{1.025f, 1, 1.015f, 0}));
  // This is the same grade that surface_grading gives object class 3. The bed behind the mosaic is
  // painted, so the two must change together or painted sand and tiles would differ in colour.
  EXPECT_EQ(std::vector<float>(graded.sand_grade, graded.sand_grade + 4), (std::vector<float>{1.11f, 1.07f, 0.88f, 0}));
  EXPECT_EQ(std::vector<float>(natural.sand_grade, natural.sand_grade + 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_FLOAT_EQ(graded.right_aspect[3], 1920.0f / 1080.0f);
  EXPECT_FLOAT_EQ(graded.up_fov[3], 0.196f);
  EXPECT_FLOAT_EQ(graded.eye_t[3], 7.0f);
  EXPECT_EQ(as_mat(graded.water_vp), view.camera_vp);
  EXPECT_EQ(as_mat(graded.floor_light_projection), view.light_vp);
}

// Every role gets its own number, so two swapped slots show up. The second argument, 9, lands in
// slot 4, and slots 6 to 11 follow the order in which the last six roles are set here.
TEST(RenderUniforms, WaterBindsTheVersionFallbacks) {
  PackTextureRoles roles;
  roles.column_map = 0;
  roles.ripple_map = 1;
  roles.grain_map = 2;
  roles.caustic_map = 3;
  roles.detail_map = 20;
  roles.grain_response = 19;
  roles.night_ripples = 18;
  roles.sand_plate = 17;
  roles.sand_relief = 16;
  roles.bed_irradiance = 15;
  const std::array<uint32_t, 12> t = water_textures(roles, 9);
  EXPECT_EQ(t, (std::array<uint32_t, 12>{0, 1, 2, 3, 9, 0, 20, 19, 18, 17, 16, 15}));
}

// Only the cut value differs between the module rows: 0.48 for kinds 10 and 16, 0 for the others.
// For fish the blended flag decides, not the kind: kind 30 appears below both as a fin, with 0.55,
// and as a body, with 1. Both carry the material's alpha of 0.7.
TEST(RenderUniforms, CastersCutOutAndFinsCastLightly) {
  struct Case {
    uint32_t kind;
    uint32_t v;
    float cut;
  };
  for (const Case& c : {Case{10, 13, 0.48f}, Case{16, 16, 0.48f}, Case{12, 12, 0}, Case{17, 16, 0}, Case{9, 16, 0}}) {
    const CasterParams p = module_caster_params(c.kind, version(c.v));
    EXPECT_EQ(std::vector<float>(p.caster_factor, p.caster_factor + 4), (std::vector<float>{1, 1, c.cut, 0}));
  }
  const CasterParams fin = fish_caster_params(batch(30, 1, {1, 1, 1, 0.7f}));
  EXPECT_EQ(std::vector<float>(fin.caster_factor, fin.caster_factor + 4), (std::vector<float>{0.7f, 0.55f, 0, 0}));
  const CasterParams body = fish_caster_params(batch(30, 0, {1, 1, 1, 0.7f}));
  EXPECT_EQ(std::vector<float>(body.caster_factor, body.caster_factor + 4), (std::vector<float>{0.7f, 1, 0, 1}));
  // Each pass filters along one axis with the same step; were both passes to use one axis, the
  // shadow would be smeared in a single direction.
  EXPECT_EQ(blur_axis(1).filter_axis[0], 0.00546875f);
  EXPECT_EQ(blur_axis(1).filter_axis[1], 0.0f);
  EXPECT_EQ(blur_axis(2).filter_axis[0], 0.0f);
  EXPECT_EQ(blur_axis(2).filter_axis[1], 0.00546875f);
}

TEST(RenderUniforms, PlumeStaysInViewOnNarrowScreens) {
  struct Case {
    int layout;
    float aspect;
    float x;
  };
  // The limit grows with the aspect: it is about 0.552 at 4:3 and 0.736 at 16:9. Layout 2 wants
  // 0.72, so it is pulled in at 4:3 and left alone at 16:9. Layout 0 sits on the left and is held
  // at the negative limit.
  const float limit43 = 0.196f * 2.32f * 0.91f * 4.0f / 3.0f;
  const Case cases[] = {{2, 4.0f / 3.0f, limit43}, {2, 16.0f / 9.0f, 0.72f}, {0, 4.0f / 3.0f, -limit43},
                        {1, 16.0f / 9.0f, 0.69f},  {4, 16.0f / 9.0f, -0.71f}};
  for (const Case& c : cases) EXPECT_NEAR(plume_origin_x(c.layout, c.aspect), c.x, 1e-6f) << c.layout;
  EXPECT_NEAR(limit43, 0.552f, 0.001f);
  const FrameView view = frame_view(1024, 768, 3.0, 960);
  const PlumeFrame f = plume_frame(view, 2);
  // 1024 x 768 is 4:3, so the frame must carry the limited position and not the layout's own 0.72.
  EXPECT_NEAR(f.plume_up_origin[3], limit43, 1e-6f);
  EXPECT_FLOAT_EQ(f.plume_right_time[3], 3.0f);
  EXPECT_EQ(as_mat(f.plume_vp), view.camera_vp);
  EXPECT_FLOAT_EQ(bubble_lighting(view).bubble_light[3], 1.0f);
}

TEST(RenderUniforms, BubblesFadeInAndOutAndCycleInTwoToSixSeconds) {
  for (int k = 0; k < plume_bubble_count; ++k) {
    // The bounds start the wrong way round, so a bubble that never becomes visible fails both
    // checks after the loop.
    float lowest_visible = 1, highest_visible = 0;
    for (int step = 0; step < 2400; ++step) {
      const BubbleState b = bubble_state(k, static_cast<float>(step) * 0.005f, 0.0f);
      ASSERT_GE(b.visibility, 0.0f);
      ASSERT_LE(b.visibility, 1.0f);
      // Turns the height back into progress through the rise: 0.004 is 0 and 0.619 is 1. At either
      // end the bubble jumps back to the bottom, so it has to be nearly invisible there or the
      // jump would show.
      const float p = (b.centre.y - 0.004f) / 0.615f;
      if (p < 0.002f || p > 0.999f) {
        EXPECT_LT(b.visibility, 0.05f) << k;
      }
      if (b.visibility > 0.5f) {
        lowest_visible = std::min(lowest_visible, p);
        highest_visible = std::max(highest_visible, p);
      }
    }
    // Twelve seconds cover at least two full rises of every bubble.
    EXPECT_LT(lowest_visible, 0.05f) << k;
    EXPECT_GT(highest_visible, 0.95f) << k;
  }
}

// The cap is on the number of pixels, not on the width. 2560 x 1600 is scaled by sqrt(1920 * 1080
// / (2560 * 1600)) = 0.7115, giving 1821 x 1138; a width cap would give 1920 x 1200. Smaller sizes
// are not enlarged, and an empty size becomes 1 x 1.
TEST(RenderUniforms, SnapshotIsCappedNearFullHd) {
  struct Case {
    int w, h, sw, sh;
  };
  const Case cases[] = {{3840, 2160, 1920, 1080}, {1280, 720, 1280, 720}, {1920, 1080, 1920, 1080},
                        {2560, 1600, 1821, 1138}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    const Extent e = snapshot_extent(c.w, c.h);
    EXPECT_EQ(e.width, c.sw) << c.w;
    EXPECT_EQ(e.height, c.sh) << c.w;
  }
}

TEST(RenderUniforms, SnapshotOpacityFadesOverTwoSeconds) {
  struct Case {
    double timer;
    float opacity;
  };
  // The timer counts down from 2, and the fade is a smoothstep: 0.5 of 2 seconds is u = 0.25, and
  // u * u * (3 - 2 * u) = 0.15625. Negative timers clamp to 0.
  for (const Case& c : {Case{2.0, 1}, Case{1.0, 0.5f}, Case{0.0, 0}, Case{-0.5, 0}, Case{0.5, 0.15625f}}) {
    EXPECT_NEAR(snapshot_opacity(c.timer), c.opacity, 1e-6f) << c.timer;
  }
}

// Two draws share the depth 2.0 and must keep their input order. If ties could swap from frame to
// frame, blended surfaces would flicker.
TEST(RenderUniforms, BlendedDrawsSortFarthestFirstAndStable) {
  std::vector<BlendedDraw> d = {{5, 0, -1.0f}, {6, 0, 2.0f}, {5, 1, 2.0f}, {7, 2, 0.5f}};
  sort_back_to_front(d);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].batch, 6u);
  EXPECT_EQ(d[1].fish, 1);
  EXPECT_EQ(d[2].batch, 7u);
  EXPECT_EQ(d[3].depth, -1.0f);
}

// The near and far fish both use batch 2, so it is drawn twice, with the third fish's batch 4 in
// between. Batch 1 matches no fish here, batch 3 is a reef kind, and batch 0 is opaque, so none of
// them appears.
TEST(RenderUniforms, SharedFinsAreDrawnOncePerFishFarthestFirst) {
  const std::vector<DrawBatch> batches = {batch(1), batch(30, 1), batch(1, 2), batch(12, 1), batch(31, 1)};
  const std::vector<uint32_t> order = build_draw_order(batches);
  std::vector<BatchCentre> centres(batches.size());
  centres[2].centre = {-0.08f, 0, 0};  // a tail fin behind the body centre
  Fish near, far, other;
  near.mesh_kind = far.mesh_kind = 1;
  other.mesh_kind = 31;
  near.size = far.size = other.size = 1;
  set_position(near, {0, 0.3f, 0.2f});
  set_position(far, {0, 0.3f, -0.3f});
  set_position(other, {0.1f, 0.3f, 0.0f});
  const std::vector<Fish> fish{near, far, other};
  const std::vector<BlendedDraw> draws = blended_fish_draws(fish, batches, order, centres);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].fish, 1);
  EXPECT_EQ(draws[0].batch, 2u);
  EXPECT_EQ(draws[1].fish, 2);
  EXPECT_EQ(draws[1].batch, 4u);
  EXPECT_EQ(draws[2].fish, 0);
  // The key is the batch centre's distance along the view direction.
  const Vec3 fin = Vec3{-0.08f, 0.3f, -0.3f};
  EXPECT_NEAR(draws[0].depth, dot(fin - camera_eye, camera_forward), 1e-5f);
  // Reef kinds never count as fish, whatever a fish's mesh kind says.
  Fish odd;
  odd.mesh_kind = 12;
  EXPECT_FALSE(fish_uses_batch(odd, batches[3]));
  EXPECT_TRUE(fish_uses_batch(near, batches[0]));
}

// The specimen reuses the first fish of the school, so a field it does not set, such as speed,
// survives. Index 3 selects mesh kind 32 and index 0 selects kind 1. An empty list gains a fish,
// while -1 empties the list instead of raising an error.
TEST(RenderUniforms, SpecimenReplacesTheSchool) {
  std::vector<Fish> fish(5);
  for (Fish& f : fish) f.speed = 0.3f;
  place_reef_specimen(fish, 3, 0.75f);
  ASSERT_EQ(fish.size(), 1u);
  EXPECT_EQ(fish[0].mesh_kind, 32);
  EXPECT_FLOAT_EQ(fish[0].yaw, -0.75f);
  EXPECT_FLOAT_EQ(fish[0].size, 1.22f);
  EXPECT_EQ(fish[0].drive, 0.0f);
  EXPECT_FLOAT_EQ(fish[0].speed, 0.3f);
  EXPECT_NEAR(fish[0].z, 1.85f - 0.98f * 0.9979583f, 1e-6f);
  std::vector<Fish> none;
  place_reef_specimen(none, 0, 0);
  EXPECT_EQ(none[0].mesh_kind, 1);
  place_reef_specimen(fish, -1, 0);
  EXPECT_TRUE(fish.empty());
  for (int bad : {-2, 6}) {
    try {
      place_reef_specimen(fish, bad, 0);
      // Reached only when the call returns normally, so a bad index that is accepted gets reported
      // with its value.
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid reef specimen for capture");
    }
  }
}

}  // namespace
}  // namespace tidemere
