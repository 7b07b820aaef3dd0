#include "tools/habitat_gen/habitats.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "habitat/habitat_pose.h"
#include "life/habitat_placement.h"

#include "tools/habitat_gen/critters.h"
#include "tools/habitat_gen/fish_model.h"
#include "tools/habitat_gen/scenery.h"
#include "tools/clock_gen/clock_art.h"
#include "clock/clock_pack.h"
#include "life/clock_placement.h"

namespace tidemere::habitat_gen {

namespace {

WaterPalette palette(uint32_t upper, uint32_t middle, uint32_t lower, float light_base) {
  auto rgb = [](uint32_t c) {
    const Rgba x = hex(c);
    return std::array<float, 3>{x.r, x.g, x.b};
  };
  return {rgb(upper), rgb(middle), rgb(lower), light_base};
}

// Where the program will place this habitat's animals (every slot of the
// largest population; smaller ones are its first animals), seen as drawn.
struct Resting {
  std::vector<Perch> perches;  // under the animals that rest on the bed
  std::vector<V3> holds;       // the backs of the animals that cling
};

Resting resting_places(int habitat, const std::vector<const Model*>& animals, const std::vector<uint32_t>& on_bed,
                       const std::vector<uint32_t>& clinging) {
  HabitatLife life;
  life.pack.habitat_index = habitat;
  life.pack.version2 = true;
  for (size_t i = 0; i < animals.size(); ++i) {
    const Bounds b = bounds(animals[i]->mesh);
    life.pack.models.push_back({animals[i]->kind, b.hi.x - b.lo.x, b.hi.y - b.lo.y});
    life.pack.roster.push_back(i);
  }
  place_animals(life, 28);
  // Where the program shows them: clear of the clock furnishing, as the
  // keep-out moves them at the standard aspect (every face has one size),
  // so no mound or boulder is raised in front of the clock.
  constexpr float standard_aspect = 16.0f / 9.0f;
  update_keep_out(life, standard_aspect,
                  clock_rect_for(6 + habitat, standard_aspect, float(clock_face_width), float(clock_face_height)));
  auto has = [](const std::vector<uint32_t>& kinds, uint32_t k) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
  };
  Resting r;
  for (const HabitatAnimal& a : life.animals) {
    const Model& m = *animals[a.model];
    if (!has(on_bed, m.kind) && !has(clinging, m.kind)) continue;
    Vec3 lowest{0, 1e9f, 0}, lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const HabitatVertex& v : m.mesh.vertices) {
      const Vec3 w = rest_pose(m.kind, v.position, a);
      if (w.y < lowest.y) lowest = w;
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    // Where a bed dweller rests above the clock's lower edge within its
    // width, ground raised under it would stand in front of the clock: it
    // swims free there instead.
    const bool before_clock = lowest.x > life.keep_left && lowest.x < life.keep_left + life.keep_width &&
                              lowest.y > -(life.keep_bottom + life.keep_height);
    if (has(on_bed, m.kind) && before_clock) continue;
    if (has(on_bed, m.kind)) {
      // The level top reaches under the whole body; under a tipped ray it
      // rises toward the back as the ray does.
      const float reach = std::max(hi.x - lo.x, hi.z - lo.z);
      r.perches.push_back({lowest.x, lowest.z, lowest.y, std::max(0.18f * reach, 8.0f),
                           m.kind == 7 ? 0.9f * std::tan(resting_ray_tilt) : 0.0f});
    } else {
      r.holds.push_back({0.5f * (lo.x + hi.x), lowest.y + 0.35f * (hi.y - lowest.y), lo.z});
    }
  }
  return r;
}

std::vector<const Model*> pointers(const std::vector<Model>& models) {
  std::vector<const Model*> p;
  for (const Model& m : models) p.push_back(&m);
  return p;
}

std::vector<Model> joined(std::vector<Model> scenery, const std::vector<Model>& animals) {
  scenery.insert(scenery.end(), animals.begin(), animals.end());
  return scenery;
}

// The boulders under perches too high for a mound (if any), then the animals.
std::vector<Model> with_perch_rocks(const BedLook& bed, const std::vector<Perch>& high, uint32_t colour, uint32_t moss,
                                    uint32_t seed, const std::vector<Model>& animals) {
  std::vector<Model> models;
  if (!high.empty()) models.push_back(perch_rocks_model(bed, high, colour, moss, seed));
  models.insert(models.end(), animals.begin(), animals.end());
  return models;
}

BiomePackInput pack_of(WaterPalette water, const std::vector<Model>& models) {
  BiomePackInput pack;
  pack.version = 4;
  pack.palette = water;
  for (const Model& m : models) pack.models.push_back(to_model_input(m));
  return pack;
}

// "Amber leaf bay": tea-coloured blackwater under roots, leaf litter on the
// bed, angelfish, a school of cardinal tetras, shrimps and hatchetfish.
BiomePackInput amber_leaf_bay() {
  BedLook bed{BedStyle::Leaf, 0x5a3418, 0x2a170a, 0x8a5a2a, -204, 0.26f, 40, 11, {}};
  // A tall, thin disc whose long dorsal and anal fins sweep back to points.
  FishStyle angel{0.22f, 0.2f, 0.6f, 0.19f, 0.15f, 0.4f, 0.78f, 0.42f, 0.36f, 0.76f, 0.4f, 0.72f,
                  0xb8b0a0, 0xe8e0d0, 0xc8c0b0, 0x1a1410, FishPattern::Bars, 3, 21};
  angel.sweep = 0.85f;
  FishStyle tetra{0.12f, 0.5f, 0.5f, 0.1f, 0.6f, 0.45f, 0.6f, 0.05f, 0.32f, 0.46f, 0.04f, 0.6f,
                  0x3a4a6a, 0xd83030, 0xb0b8c0, 0x40e0ff, FishPattern::Band, 1, 22};
  FishStyle hatchet{0.24f, 0.3f, 0.35f, 0.1f, 0.5f, 0.3f, 0.42f, 0.05f, 0.3f, 0.55f, 0.04f, 0.55f,
                    0x9aa4a8, 0xe8ecf0, 0xc0c8cc, 0xffffff, FishPattern::Sheen, 1, 23};
  // Hatchetfish take the upper secondary spot, the shrimps the one on the bed.
  const std::vector<Model> animals{fish_model(1, angel), fish_model(1, tetra), fish_model(9, hatchet),
                                   shrimp_model(11, 0xc89050, 0x902818, 24)};
  const std::vector<Perch> high = shape_bed(bed, resting_places(0, pointers(animals), {11}, {}).perches, 50);
  return pack_of(palette(0xb07a36, 0x6a4014, 0x2a1606, 0.84f),
                 joined({backdrop_model({BackdropStyle::Roots, 0x2a1a0c, 0x3a2410, 0.22f, 12}, -190), bed_model(bed),
                         rocks_model(bed, {{-430, -60, 34}, {200, -160, 44}, {560, 40, 28}}, 0x4a3a2a, 0x5a5a20, 13),
                         plants_model(bed, {{-560, -40, 90, 7}, {-120, -150, 120, 9}, {380, -90, 100, 8}, {640, 20, 80, 6}},
                                      BladeShape::Ribbon, 0x3a4a14, 0x7a6a20, 14),
                         leaf_litter_model(bed, 15)},
                        with_perch_rocks(bed, high, 0x4a3a2a, 0x5a5a20, 16, animals)));
}

// "Water lily canopy": green light through lily pads, rudd, ramshorn snails
// climbing a stem, a freshwater jellyfish and a frog at the surface.
BiomePackInput water_lily_canopy() {
  BedLook bed{BedStyle::Mud, 0x4a4a2a, 0x2a2a18, 0x6a6a3a, -204, 0.2f, 30, 31, {}};
  FishStyle rudd{0.2f, 0.45f, 0.5f, 0.15f, 0.55f, 0.42f, 0.58f, 0.08f, 0.3f, 0.45f, 0.06f, 0.85f,
                 0x5a6a3a, 0xe8d8a0, 0xd04020, 0xd8b040, FishPattern::Sheen, 1, 41};
  JellyStyle jelly;
  jelly.bell_height = 0.36f;
  jelly.tentacles = 24;
  jelly.tentacle_length = 0.35f;
  jelly.arms = 1;
  jelly.arm_length = 0.2f;
  jelly.bell = 0xeef4e8, jelly.mark = 0xd0e0a0, jelly.tentacle = 0xf8fff0;
  jelly.seed = 42;
  const std::vector<Model> animals{fish_model(1, rudd), snail_model(5, 0x8a5a2a, 0x3a2010, 43), jelly_model(9, jelly),
                                   frog_model(13, 44)};
  const Resting resting = resting_places(1, pointers(animals), {}, {5});
  return pack_of(palette(0x6aa070, 0x2e5a3a, 0x10261a, 0.86f),
                 joined({backdrop_model({BackdropStyle::Reeds, 0x1a3420, 0x2a3a20, 0.2f, 32}, -190), bed_model(bed),
                         plants_model(bed, {{-620, -80, 150, 10}, {-300, -170, 190, 12}, {260, -140, 170, 11}, {600, -60, 160, 9}},
                                      BladeShape::Reed, 0x3a5a20, 0x8aa040, 33),
                         rocks_model(bed, {{-200, 20, 26}, {420, -40, 34}}, 0x4a4a3a, 0x4a6a2a, 34),
                         lily_pads_model(bed, resting.holds, 35)},
                        animals));
}

// "Silver rapids": bright moving water over pebbles, trout holding in the
// current, shiners, dace, minnows and a grayling with its sail fin.
BiomePackInput silver_rapids() {
  const BedLook bed{BedStyle::Pebbles, 0x8a8878, 0x4a4a40, 0xc8c4b0, -204, 0.3f, 36, 51, {}};
  FishStyle trout{0.15f, 0.55f, 0.55f, 0.15f, 0.2f, 0.45f, 0.6f, 0.07f, 0.3f, 0.42f, 0.05f, 0.85f,
                  0x6a6238, 0xe8e0c0, 0x8a8050, 0x2a1a10, FishPattern::Spots, 1, 61};
  FishStyle shiner{0.12f, 0.45f, 0.5f, 0.13f, 0.7f, 0.44f, 0.58f, 0.06f, 0.3f, 0.42f, 0.05f, 0.6f,
                   0x7a8a98, 0xf0f4f8, 0xb0bcc8, 0xe0f0ff, FishPattern::Sheen, 1, 62};
  FishStyle dace{0.11f, 0.5f, 0.5f, 0.12f, 0.6f, 0.44f, 0.58f, 0.06f, 0.3f, 0.42f, 0.05f, 0.7f,
                 0x5a6a6a, 0xe0e4e0, 0xa0a8a0, 0x303838, FishPattern::Band, 1, 63};
  FishStyle minnow{0.1f, 0.55f, 0.5f, 0.11f, 0.4f, 0.42f, 0.58f, 0.05f, 0.3f, 0.42f, 0.04f, 0.6f,
                   0x6a6a4a, 0xd8d0b0, 0x9a9470, 0x2a2a20, FishPattern::Bars, 7, 64};
  FishStyle grayling{0.13f, 0.5f, 0.55f, 0.14f, 0.5f, 0.3f, 0.72f, 0.2f, 0.3f, 0.42f, 0.05f, 0.75f,
                     0x5a6070, 0xd8dce0, 0x8a4a6a, 0x202028, FishPattern::Spots, 1, 65};
  return pack_of(palette(0xb8dce8, 0x5a90a0, 0x24424c, 0.92f),
                 {backdrop_model({BackdropStyle::Boulders, 0x3a5a64, 0x4a5a58, 0.18f, 52}, -190), bed_model(bed),
                  // The rocks leave the pebble clock (right of centre) in view.
                  rocks_model(bed, {{-520, -30, 52}, {-160, -150, 40}, {-10, 40, 56}, {460, -110, 48}, {660, 10, 40}},
                              0x6a6a64, 0x5a6a3a, 53),
                  plants_model(bed, {{-380, 20, 70, 6}, {300, 40, 60, 5}}, BladeShape::Ribbon, 0x3a5a2a, 0x6a8a3a, 54),
                  fish_model(6, trout), fish_model(1, shiner), fish_model(5, dace), fish_model(1, minnow),
                  fish_model(16, grayling)});
}

// "Shell sands": a sunlit sandy slope strewn with shells, a spotted ray,
// wrasses, crabs and a comb jelly.
BiomePackInput shell_sands() {
  BedLook bed{BedStyle::Sand, 0xd8c49a, 0xa8946a, 0xf0e4c4, -204, 0.26f, 34, 71, {}};
  FishStyle wrasse{0.12f, 0.45f, 0.5f, 0.12f, 0.1f, 0.3f, 0.85f, 0.05f, 0.3f, 0.55f, 0.04f, 0.8f,
                   0x3a9a8a, 0xe8e0a0, 0x40a0c0, 0xe05090, FishPattern::Band, 1, 81};
  // The comb jelly takes the secondary spot up in the water, the crabs the
  // one on the sand.
  const std::vector<Model> animals{ray_model(7, 0xb89a70, 0x3a8ad8, 82), fish_model(1, wrasse), comb_jelly_model(15, 84),
                                   crab_model(14, 0xc85a2a, 83)};
  // Sand piles into dunes; where a ray rests too high for one it lies on a
  // sandstone outcrop with sand drifted over its top.
  const std::vector<Perch> high = shape_bed(bed, resting_places(3, pointers(animals), {7, 14}, {}).perches, 90);
  return pack_of(palette(0x8ad8e0, 0x4aa0b4, 0x2a6a80, 0.95f),
                 joined({backdrop_model({BackdropStyle::Dunes, 0x5a98a8, 0xc8b490, 0.42f, 72}, -170), bed_model(bed),
                         rocks_model(bed, {{-600, -20, 30}, {520, -150, 24}}, 0x9a8a70, 0x8a9a5a, 73),
                         plants_model(bed, {{-420, 60, 70, 10}, {-60, 90, 60, 9}, {340, 40, 80, 12}}, BladeShape::Grass,
                                      0x4a7a30, 0x9ab050, 74),
                         shells_model(bed, 75)},
                        with_perch_rocks(bed, high, 0xb09c78, 0xe0cca0, 76, animals)));
}

// "Golden kelp forest": shafts of light through golden kelp, garibaldi,
// kelp snails, senoritas, kelp crabs, seahorses and striped jellies.
BiomePackInput golden_kelp_forest() {
  const BedLook bed{BedStyle::Rocky, 0x6a5a40, 0x3a3020, 0x9a8a60, -204, 0.26f, 40, 91, {}};
  FishStyle garibaldi{0.24f, 0.5f, 0.5f, 0.2f, 0.1f, 0.25f, 0.78f, 0.08f, 0.28f, 0.5f, 0.07f, 0.9f,
                      0xf07810, 0xf89030, 0xf08020, 0xffa040, FishPattern::Plain, 1, 101};
  FishStyle senorita{0.08f, 0.5f, 0.5f, 0.07f, 0.1f, 0.3f, 0.85f, 0.03f, 0.3f, 0.55f, 0.03f, 0.7f,
                     0xd8a830, 0xf0d880, 0xe0c060, 0x201810, FishPattern::Plain, 1, 102};
  JellyStyle striped;
  striped.bell_height = 0.4f;
  striped.tentacles = 8;
  striped.tentacle_length = 1.1f;
  striped.arms = 4;
  striped.arm_length = 0.9f;
  striped.bell = 0xe8d8f0, striped.mark = 0x7a3090, striped.tentacle = 0xe0b0e0;
  striped.pattern = JellyPattern::Striped;
  striped.seed = 106;
  const std::vector<Model> animals{fish_model(1, garibaldi), snail_model(11, 0xb07030, 0x503018, 103),
                                   fish_model(1, senorita), crab_model(14, 0x8a5a30, 104),
                                   seahorse_model(18, 0xd8a040, 105), jelly_model(19, striped)};
  // Kelp crabs and kelp snails live up on the stipes, as the seahorses do.
  const Resting resting = resting_places(4, pointers(animals), {}, {11, 14, 18});
  return pack_of(palette(0x9ac8a0, 0x4a7a64, 0x1a3430, 0.88f),
                 joined({backdrop_model({BackdropStyle::KelpWall, 0x2a4a38, 0x3a4030, 0.16f, 92}, -190), bed_model(bed),
                         rocks_model(bed, {{-480, -90, 46}, {80, -160, 38}, {420, 10, 56}}, 0x5a5048, 0x8a3a3a, 93),
                         kelp_model(bed, resting.holds, 94), light_shafts_model(10, -250, 0xfff0c0, 95)},
                        animals));
}

// "Moon jelly drift": open blue water with light shafts, moon jellies, a
// lion's mane, small jellies and a comb jelly.
BiomePackInput moon_jelly_drift() {
  const BedLook bed{BedStyle::Silt, 0x2a3a50, 0x1a2438, 0x3a4a64, -206, 0.12f, 24, 111, {}};
  JellyStyle moon;
  moon.seed = 121;
  JellyStyle mane;
  mane.bell_height = 0.3f;
  mane.tentacles = 28;
  mane.tentacle_length = 1.4f;
  mane.arms = 6;
  mane.arm_length = 0.7f;
  mane.bell = 0xf0b070, mane.mark = 0xa04018, mane.tentacle = 0xf8d0a0;
  mane.alpha = 0.55f;
  mane.pattern = JellyPattern::Compass;
  mane.seed = 122;
  JellyStyle small = moon;
  small.tentacles = 12;
  small.tentacle_length = 0.5f;
  small.mark = 0xd890c0;
  small.seed = 123;
  return pack_of(palette(0x3a7ac0, 0x12387a, 0x040e2a, 0.82f),
                 {backdrop_model({BackdropStyle::Open, 0x102a5a, 0x14203a, 0.08f, 112}, -200), bed_model(bed),
                  light_shafts_model(10, -260, 0xd0e8ff, 113), jelly_model(8, moon), jelly_model(9, mane),
                  jelly_model(19, small), comb_jelly_model(15, 124)});
}

}  // namespace

BiomePackInput habitat_pack(int habitat_index) {
  static const std::function<BiomePackInput()> makers[6] = {amber_leaf_bay, water_lily_canopy, silver_rapids,
                                                            shell_sands, golden_kelp_forest, moon_jelly_drift};
  return makers[habitat_index]();
}

}  // namespace tidemere::habitat_gen
