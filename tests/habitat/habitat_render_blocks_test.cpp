// The values a habitat frame hands its programs, and the order it draws in.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "habitat/habitat_blocks.h"
#include "habitat/habitat_renderer.h"

namespace tidemere {
namespace {

// The defaults of length 2 and height 1 come back as the first two specimen values in the tests
// below.
HabitatModel model(uint32_t kind, float depth = 0, float length = 2, float height = 1) {
  HabitatModel m;
  m.kind = kind;
  m.depth = depth;
  m.length = length;
  m.height = height;
  m.index_count = 3;
  return m;
}

// Depth and home depth are separate arguments because a swimmer's drawn size depends on their
// ratio. The fixed scale 30, tempo 1.1 and phase 0.4 are the numbers that recur in the expected
// values.
HabitatAnimal animal(uint64_t model_index, float z, float home_z) {
  HabitatAnimal a;
  a.model = model_index;
  a.position = {10, 20, z};
  a.home = {10, 20, home_z};
  a.scale = 30;
  a.tempo = 1.1f;
  a.phase = 0.4f;
  a.heading = 3.0f;
  a.drift = 0.05f;
  a.sway = 0.3f;
  return a;
}

TEST(HabitatBlocks, CoarseLevelBySizeOnScreen) {
  HabitatModel m = model(1);
  EXPECT_EQ(coarse_level(m, 1), nullptr);  // a model without levels always draws in full
  // The first number of each level is the largest size in pixels per model unit it may serve, and
  // the limit is inclusive: 256.5 still draws in full, 256 takes level 0. Where several levels
  // would serve, the one with the smallest limit wins, so 40 takes level 1 and not level 0.
  m.coarse = {{256, 0, 30}, {64, 30, 12}, {32, 42, 6}};
  const struct Case {
    float unit_pixels;
    int level;  // -1: the full mesh
  } cases[] = {{300, -1}, {256.5f, -1}, {256, 0}, {100, 0}, {64, 1}, {40, 1}, {32, 2}, {1, 2}};
  for (const Case& c : cases) {
    const HabitatCoarseLevel* level = coarse_level(m, c.unit_pixels);
    EXPECT_EQ(level ? int(level - m.coarse.data()) : -1, c.level) << c.unit_pixels;
  }
}

TEST(HabitatBlocks, RelativeWidth) {
  struct Case {
    int width, height;
    float w;
  };
  // Widths are relative to a 700 x 394 frame: 1440 / 720 = 2, divided by 700 / 394 = 1.7766, gives
  // 1.1257. A height of zero counts as 1, so 300 x 0 gives 300 / 1.7766 = 168.86 instead of a
  // division by zero.
  for (const Case& c : {Case{1280, 720, 1.0006f}, Case{700, 394, 1.0f}, Case{1440, 720, 1.1257f},
                        Case{1024, 768, 0.7505f}, Case{300, 0, 168.86f}}) {
    EXPECT_NEAR(relative_width(c.width, c.height), c.w, 2e-3f * c.w) << c.width << "x" << c.height;
  }
}

TEST(HabitatBlocks, BankOnlyOnWideFramesOfTheFirstFiveHabitats) {
  // An ordinary 16:9 frame comes out slightly above 1, so a plain "wider than 1" test would
  // wrongly ask for a bank here.
  EXPECT_FALSE(wants_bank(0, relative_width(1280, 720)));  // 16:9 is 1.0006
  EXPECT_TRUE(wants_bank(0, relative_width(1440, 720)));
  EXPECT_TRUE(wants_bank(4, 1.5f));
  EXPECT_FALSE(wants_bank(5, 3.0f));
  EXPECT_FALSE(wants_bank(-1, 3.0f));
  EXPECT_FALSE(wants_bank(2, 0.75f));
}

TEST(HabitatBlocks, LightMovesTowardTheNightValue) {
  WaterPalette p;
  p.light_base = 0.85f;
  struct Case {
    float night, g;
  };
  // The light runs linearly from the palette's base to 0.57 at full night: halfway, 0.85 - 0.5 x
  // 0.28 = 0.71. From that, k = (0.5 - 0.71) x 0.96 = -0.2016, so k is negative whenever g is
  // above 0.5.
  for (const Case& c : {Case{0, 0.85f}, Case{1, 0.57f}, Case{0.5f, 0.71f}}) {
    const HabitatLight l = habitat_light(p, c.night);
    EXPECT_NEAR(l.g, c.g, 1e-6f);
    EXPECT_NEAR(l.k, (0.5f - c.g) * 0.96f, 1e-6f);
  }
}

TEST(HabitatBlocks, GaitRates) {
  struct Case {
    uint32_t kind;
    float rate;
  };
  for (const Case& c : {Case{1, 6.5f}, Case{8, 1.4f}, Case{9, 1.4f}, Case{15, 1.4f}, Case{19, 1.4f}, Case{5, 2.6f},
                        Case{7, 2.6f}, Case{18, 2.6f}}) {
    EXPECT_EQ(gait_rate(c.kind), c.rate) << c.kind;
  }
}

TEST(HabitatBlocks, AnimalFrame) {
  const HabitatModel fish = model(1, 0, 2, 0.8f);
  const HabitatAnimal a = animal(0, 100, 50);
  const BiomeFrame f = animal_frame(a, fish, 1.25f, 10, -0.2f);
  // The lens is half of the 700 x 394 reference frame, with only the horizontal half widened: 350
  // x 1.25 = 437.5, while 197 stays.
  EXPECT_EQ(f.lens_time, (BlockRow{437.5f, 197, 10, 0}));
  // Swimmers coming forward grow: (900 - 50) / (900 - 100).
  EXPECT_NEAR(f.placement[3], 30 * 850.0f / 800.0f, 1e-4f);
  EXPECT_EQ(f.placement[2], 100);
  // The gait's angle is time x rate x tempo + phase, here 10 x 6.5 x 1.1 + 0.4 = 71.9; the phase
  // keeps animals of one kind out of step.
  EXPECT_NEAR(f.gait[1], 10 * 6.5f * 1.1f + 0.4f, 1e-4f);
  EXPECT_EQ(f.gait[2], 3.0f);
  EXPECT_EQ(f.gait[3], 0.3f);
  EXPECT_EQ(f.specimen, (BlockRow{2, 0.8f, 0.05f, -0.2f}));
}

TEST(HabitatBlocks, RenderScaleLimits) {
  struct Case {
    uint32_t kind;
    float z, home_z, factor;
  };
  // Kind 8 would grow by (900 + 200) / (900 - 600) = 3.67 and is held at 1.43; kind 19 would
  // shrink to 700 / 1700 = 0.41 and is held at 0.68. Kind 5 has the same depths as the first row
  // but is no swimmer, so its scale stays as placed.
  for (const Case& c : {Case{8, 600, -200, 1.43f}, Case{19, -800, 200, 0.68f}, Case{5, 600, -200, 1.0f},
                        Case{1, 0, 0, 1.0f}}) {
    const BiomeFrame f = animal_frame(animal(0, c.z, c.home_z), model(c.kind), 1, 0, 0);
    EXPECT_NEAR(f.placement[3], 30 * c.factor, 1e-4f) << c.kind;
  }
}

TEST(HabitatBlocks, SceneryFrameAndMoonJellyStretch) {
  struct Case {
    uint32_t kind;
    int habitat;
    float w, stretch;
  };
  // The stretch needs kind 10, habitat 5 and a wide frame together; each later row breaks just one
  // of these and gets 0. The stretched value is 1.5 x 1.003 = 1.5045.
  for (const Case& c : {Case{10, 5, 1.5f, 1.5045f}, Case{10, 5, 1.0006f, 0}, Case{10, 4, 1.5f, 0},
                        Case{2, 5, 1.5f, 0}}) {
    const BiomeFrame f = scenery_frame(model(c.kind, -40), c.habitat, c.w, 3, 0.1f);
    EXPECT_NEAR(f.gait[2], c.stretch, 1e-5f) << c.kind << " in " << c.habitat;
    EXPECT_EQ(f.gait[0], float(c.kind));
    EXPECT_EQ(f.placement, (BlockRow{0, 0, -40, 1}));
    EXPECT_EQ(f.specimen, (BlockRow{2, 1, 0, 0.1f}));
  }
}

TEST(HabitatBlocks, LightWaterAndPlumeBlocks) {
  WaterPalette p{{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}, 0.9f};
  const HabitatLight l = habitat_light(p, 0.25f);
  // The fog takes the palette's middle colour, whereas the plume's tint further down takes the
  // upper one. The two flags are swapped between this call and the next, which turns both the 1.04
  // grade and the 0.5 coverage value off.
  const BiomeLight graded = biome_light(p, l, 0.25f, 7, true, false);
  EXPECT_EQ(graded.lamp_time, (BlockRow{l.g, 0.25f, 7, l.k}));
  EXPECT_EQ(graded.fog_grade, (BlockRow{0.4f, 0.5f, 0.6f, 1.04f}));
  EXPECT_EQ(graded.coverage_rules, (BlockRow{0.5f, 0, 0, 0}));
  const BiomeLight msaa = biome_light(p, l, 0.25f, 7, false, true);
  EXPECT_EQ(msaa.fog_grade[3], 1.0f);
  EXPECT_EQ(msaa.coverage_rules[0], 0.0f);

  const WaterPaletteBlock water = water_palette_block(p, l, 0.75f, 7, 0.25f, false);
  EXPECT_EQ(water.upper, (BlockRow{0.1f, 0.2f, 0.3f, l.g}));
  EXPECT_EQ(water.middle[3], 0.0f);
  EXPECT_EQ(water.column, (BlockRow{0.75f, 1, 7, 0.25f}));
  EXPECT_EQ(water_palette_block(p, l, 1.5f, 7, 0.25f, true).middle[3], 1.0f);

  struct Vent {
    int habitat;
    BlockRow vent;
    int instances;
  };
  for (const Vent& v : {Vent{0, {606, 348, -80, 31}, 33}, Vent{3, {620, 258, -74, 39}, 39},
                        Vent{5, {638, 403, -194, 30}, 32}}) {
    const DiffuserBlock d = diffuser_block(v.habitat, p, l, 2, 7, 0.25f);
    EXPECT_EQ(d.vent, v.vent);
    EXPECT_EQ(d.lens, (BlockRow{700, 197, 7, 0.25f}));
    EXPECT_EQ(d.tint, (BlockRow{0.1f, 0.2f, 0.3f, l.g}));
    EXPECT_EQ(plume_instances(v.habitat), v.instances);
  }
}

TEST(HabitatBlocks, RecordsAreSceneryThenAnimalsBackToFront) {
  const std::vector<HabitatModel> models{model(12, -300), model(3, 10), model(1), model(8), model(0, -50)};
  // The third animal names model 9 of a list of five and must be skipped, not read out of range.
  // That leaves three scenery models and three animals; models 2 and 3 get records only through
  // the animals that use them.
  std::vector<HabitatAnimal> animals{animal(2, 40, 40), animal(3, -60, -60), animal(9, 0, 0), animal(2, 5, 5)};
  const std::vector<DrawRecord> records = draw_records(models, animals, 1, 1, 0, 0);
  // Five drawn things plus nothing for the animal of a missing model.
  ASSERT_EQ(records.size(), 6u);
  std::vector<float> zs;
  for (const DrawRecord& r : records) zs.push_back(r.frame.placement[2]);
  // Scenery and animals are merged into one sequence by rising z, farthest first: the animal at
  // -60 comes between the scenery at -300 and -50.
  EXPECT_EQ(zs, (std::vector<float>{-300, -60, -50, 5, 10, 40}));
  EXPECT_EQ(records[0].kind, 12u);
  EXPECT_EQ(records[1].model, 3u);
  EXPECT_EQ(records[4].kind, 3u);
}

TEST(HabitatBlocks, ShadowCasters) {
  // Of the swimmers, only kind 1 casts a shadow; the four that share the 1.4 gait rate do not.
  for (uint32_t kind : {8u, 9u, 10u, 12u, 15u, 19u}) EXPECT_FALSE(casts_shadow(kind)) << kind;
  for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 11u, 18u}) EXPECT_TRUE(casts_shadow(kind)) << kind;
}

TEST(HabitatBlocks, SandPuffs) {
  const HabitatModel ray = model(7, 0, 2, 0.5f);
  struct Case {
    float time, timer, home_offset, base_heading;
    bool shows;
  };
  // phase = (time x tempo + 0.4) mod 5.7 with tempo 1.1 shows up to 1.12; a ray
  // more than 0.14 x length x scale = 8.4 behind its home along its facing
  // has withdrawn.
  const Case cases[] = {
      {0, 0, 0, 0, true},       // phase 0.4
      {0.7f, 0, 0, 0, false},   // phase 1.17
      {2, 0, 0, 0, false},      // phase 2.6
      {5.2f, 0, 0, 0, true},    // phase 6.12 wraps to 0.42
      {0, 0.2f, 0, 0, false},   // still responding
      {0, 0.1f, 0, 0, true},    // a timer of at most 0.1 counts as resting
      {0, 0, -9, 0, false},     // home 9 ahead along its facing
      {0, 0, 9, 0, true},       // home behind it
      {0, 0, 9, std::numbers::pi_v<float>, false},  // facing the other way, home 9 ahead
  };
  for (const Case& c : cases) {
    HabitatAnimal a = animal(0, 10, 10);
    a.response_timer = c.timer;
    a.base_heading = c.base_heading;
    // Position and home differ only in x, so a negative offset puts the home ahead of a ray with
    // heading 0: -9 gives 10 + 9 = 19, beyond the 8.4 limit.
    a.home.x = a.position.x - c.home_offset;
    const float phase = std::fmod(c.time * 1.1f + 0.4f, 5.7f);
    const auto puff = sand_puff(a, ray, 1.1f, c.time, 0.5f);
    EXPECT_EQ(puff.has_value(), c.shows) << c.time << " " << c.timer << " " << c.home_offset;
    // Hidden cases return an empty optional, which must not be dereferenced.
    if (puff) {
      EXPECT_NEAR(puff->pose[3], 30 * 2 * std::cos(c.base_heading), 1e-4f);
      EXPECT_NEAR(puff->lens[2], phase, 1e-5f);
      EXPECT_NEAR(puff->lens[3], 1 - 0.49f * 0.5f, 1e-6f);
    }
  }
  // At time 0 the phase is 0.4 and the animal is at home, so neither hides the puff; kind 1 gets
  // none because of its kind.
  EXPECT_FALSE(sand_puff(animal(0, 0, 0), model(1), 1, 0, 0).has_value());
}

}  // namespace
}  // namespace tidemere
