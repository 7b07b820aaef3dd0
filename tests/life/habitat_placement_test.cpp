/*
 * Checks how animals get their model, place and size, and how they are moved afterwards. loaded
 * supplies a habitat with a sample roster, and place_animals then fills, cuts or extends the
 * animal list from it. Once animals exist, update_keep_out may shift some of them sideways off the
 * clock, while pose_specimen replaces the list by a single posed animal. Tests that need a certain
 * situation overwrite model or home between those calls.
 */
#include "life/habitat_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "life/habitat_tables.h"
#include "platform/error.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

using testing::sample_roster;

// The version2 flag decides how species are chosen: by the species table when set, by the older
// slot rule when not.
HabitatLife loaded(int index, bool version2 = true) {
  HabitatLife life;
  life.pack = sample_roster(index);
  life.pack.version2 = version2;
  return life;
}

bool same_animal(const HabitatAnimal& a, const HabitatAnimal& b) {
  // Comparing bytes is stricter than comparing fields: it tells 0 from -0 and takes in any padding
  // too.
  return std::memcmp(&a, &b, sizeof(HabitatAnimal)) == 0;
}

TEST(Placement, PopulationIsClampedAndNeedsAHabitat) {
  struct Case {
    int population;
    size_t placed;
  };
  for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{4, 4}, Case{28, 28}, Case{40, 28}}) {
    HabitatLife life = loaded(2);
    place_animals(life, c.population);
    EXPECT_EQ(life.animals.size(), c.placed) << c.population;
  }
  // A habitat without a roster has nothing to place, so the lower limit of one animal doesn't
  // apply to it.
  HabitatLife none;
  place_animals(none, 10);
  EXPECT_TRUE(none.animals.empty());
}

TEST(Placement, TwoLoadsAreIdenticalAndCuttingKeepsThePrefix) {
  for (int h = 0; h < 6; ++h) {
    HabitatLife a = loaded(h), b = loaded(h);
    place_animals(a, 28);
    place_animals(b, 28);
    ASSERT_EQ(a.animals.size(), 28u);
    for (size_t i = 0; i < 28; ++i) EXPECT_TRUE(same_animal(a.animals[i], b.animals[i])) << h << " " << i;
    // Cutting may only drop the tail. The first 10 animals keep every byte, so nothing on screen
    // jumps when the population is lowered.
    place_animals(b, 10);
    ASSERT_EQ(b.animals.size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_TRUE(same_animal(a.animals[i], b.animals[i]));
    // Growing back appends each slot from its own stream: the same animals again.
    place_animals(b, 28);
    for (size_t i = 10; i < 28; ++i) EXPECT_TRUE(same_animal(a.animals[i], b.animals[i])) << h << " " << i;
  }
}

TEST(Placement, FirstAnimalsTakeTheirFixedSpots) {
  struct Case {
    int habitat;
    float x, y, z, size;  // layout coordinates; NaN = drawn
  };
  const float drawn = NAN;
  const Case cases[] = {
      {1, 285, 184, 68, 143},
      {4, 195, 216, 90, 163},
      {5, 389, 251, 88, 213},
      {0, 490, drawn, drawn, 143},
  };
  for (const Case& c : cases) {
    HabitatLife life = loaded(c.habitat);
    place_animals(life, 2);
    const HabitatAnimal& a = life.animals[0];
    const HabitatModelInfo info = model_info(life, a.model);
    if (!std::isnan(c.x)) {
      // Layout coordinates are measured from a corner and homes from the centre, hence minus 350
      // and minus 197, while z is taken as it is: (285, 184, 68) becomes (-65, -13, 68).
      EXPECT_FLOAT_EQ(a.home.x, c.x - 350) << c.habitat;
    }
    if (!std::isnan(c.y)) {
      EXPECT_FLOAT_EQ(a.home.y, c.y - 197) << c.habitat;
    }
    if (!std::isnan(c.z)) {
      EXPECT_FLOAT_EQ(a.home.z, c.z) << c.habitat;
    }
    // Sizes are wanted body lengths, so dividing by the model's own length makes animals from
    // different models come out as the row asks.
    EXPECT_FLOAT_EQ(a.scale, c.size / info.length) << c.habitat;
    EXPECT_EQ(a.phase, 0.43f);
    EXPECT_EQ(a.position, a.home);
    EXPECT_EQ(a.model, life.pack.roster[0]);
  }
}

TEST(Placement, FourthShellSandsAnimalOfTheFirstSpeciesTakesTheSecond) {
  // The species table gives roster[0] to slots 0, 6, 10, 16, 20, 26; from the
  // fourth of them on, Shell sands uses roster[1] instead.
  HabitatLife life = loaded(3);
  place_animals(life, 28);
  int first_species = 0;
  for (int m = 0; m < 28; ++m) {
    // The table has ten columns per habitat and repeats, so slot 16 reads column 6.
    const int table = habitat_species_table[3][m % 10];
    const uint64_t model = life.animals[m].model;
    if (table == 0) {
      EXPECT_EQ(model, life.pack.roster[first_species < 3 ? 0 : 1]) << m;
    } else {
      EXPECT_EQ(model, life.pack.roster[table]) << m;
    }
    // The count follows the model really placed, not the table entry. Slots 0, 6 and 10 bring it
    // to 3; slot 16 then gets roster[1], which leaves the count at 3 for the slots after it.
    first_species += model == life.pack.roster[0] ? 1 : 0;
  }
  EXPECT_EQ(first_species, 3);
  // Older packs choose by the slot rule: roster[0] at slots 0, 6, 13, 20, 27.
  HabitatLife old = loaded(3, false);
  old.pack.roster.resize(2);
  place_animals(old, 28);
  int uses = 0;
  for (const HabitatAnimal& a : old.animals) uses += a.model == old.pack.roster[0] ? 1 : 0;
  // The limit of three holds under the slot rule too: slots 0, 6 and 13 keep roster[0], and slots
  // 20 and 27 go to roster[1].
  EXPECT_EQ(uses, 3);
  EXPECT_EQ(old.animals[20].model, old.pack.roster[1]);
}

TEST(Placement, SpeciesSlotsPastASmallRosterStayInside) {
  // A version-2 habitat 2 pack with only two animal models: the table asks for
  // slots up to 4, which must fall back to the last roster entry.
  HabitatLife life = loaded(2);
  life.pack.roster.resize(2);
  place_animals(life, 28);
  // Being one of the two entries is all that matters here; an unlimited slot 4 would index past
  // the end of the roster.
  for (const HabitatAnimal& a : life.animals) {
    EXPECT_TRUE(a.model == life.pack.roster[0] || a.model == life.pack.roster[1]);
  }
}

TEST(Placement, RowTablesReuseTheirLastRowForExtraAnimals) {
  // Many kind-6 animals in Silver rapids: rows past the table's three repeat the last.
  HabitatLife life;
  life.pack.habitat_index = 2;
  life.pack.version2 = false;
  life.pack.models = {{6, 120, 80}};
  life.pack.roster = {0};
  place_animals(life, 6);
  for (int i = 0; i < 6; ++i) {
    // Animals 3, 4 and 5 all get row 2, so they share one home and scale, and only the heading can
    // tell neighbours apart.
    const PlacementRow& row = row_or_last(rapids_kind6_rows, i);
    EXPECT_FLOAT_EQ(life.animals[i].home.x, row.x - 350) << i;
    EXPECT_FLOAT_EQ(life.animals[i].scale, row.size / 120) << i;
    EXPECT_EQ(life.animals[i].base_heading, i % 2 == 1 ? std::numbers::pi_v<float> : 0.0f);
  }
}

TEST(KeepOut, ShiftsAClockAvoidingAnimalClearOfTheClock) {
  HabitatLife life = loaded(0);  // roster: 1, 8, 13, 5
  place_animals(life, 1);
  HabitatAnimal& a = life.animals[0];
  a.model = life.pack.roster[3];  // kind 5 avoids the clock
  const HabitatModelInfo info = model_info(life, a.model);
  const float aspect = 16.0f / 9.0f;
  const ClockRect rect{0.7f, 0.85f, 0.15f, 0.1f};
  // The clock rectangle is in fractions of the frame, which is 394 units high and 394 * aspect
  // wide around the origin. For 16:9 the left edge at 0.7 lies at 0.2 * 700.4, about 140.1, and
  // the width is about 105.1.
  const float left = (rect.left - 0.5f) * aspect * 394;
  const float width = aspect * 394 * rect.width;
  const float bottom = (rect.top - 0.5f) * 394;
  // At 0.3 of the width the animal is about 31.5 from the left edge and 73.5 from the right, so
  // left is the shorter way out.
  a.home = {left + 0.3f * width, bottom + 5, 40};
  a.position = a.home;
  update_keep_out(life, aspect, rect);
  // The distance to keep is 0.62 of the scaled body length plus 29, so bigger animals move further
  // off.
  const float margin = info.length * 0.62f * a.scale + 29;
  EXPECT_FLOAT_EQ(a.home.x, left - margin);  // nearer the left edge: moved left
  EXPECT_EQ(a.position.x, a.home.x);
  EXPECT_FLOAT_EQ(a.target.x, a.keep_out_shift);
  // Same aspect again: nothing changes; a new aspect re-applies from the unshifted place.
  const Vec3 shifted = a.home;
  update_keep_out(life, aspect, rect);
  EXPECT_EQ(a.home, shifted);
  // The old shift has to be taken back before a new one is worked out, or shifts would add up with
  // each change of aspect.
  update_keep_out(life, 4.0f / 3.0f, ClockRect{0.0f, 0.0f, 0.05f, 0.05f});  // clock moved to the far corner
  EXPECT_EQ(a.keep_out_shift, 0.0f);
  EXPECT_FLOAT_EQ(a.home.x, left + 0.3f * width);
}

TEST(KeepOut, LeavesSwimmersAndFarAnimalsAlone) {
  HabitatLife life = loaded(0);
  place_animals(life, 2);
  life.animals[0].model = life.pack.roster[0];  // kind 1: not clock-avoiding
  life.animals[1].model = life.pack.roster[3];  // kind 5, but far below the clock
  const ClockRect rect{0.0f, 0.0f, 1.0f, 0.1f};
  // y grows downwards, so this home at -187 lies inside the clock's band from -197 to -157.6. Only
  // the kind keeps the animal from being moved.
  life.animals[0].home = {0, -197 + 10, 0};
  life.animals[1].home = {0, 150, 0};
  update_keep_out(life, 16.0f / 9.0f, rect);
  EXPECT_EQ(life.animals[0].keep_out_shift, 0.0f);
  EXPECT_EQ(life.animals[1].keep_out_shift, 0.0f);
}

TEST(Specimen, PosesOneAnimalOrFails) {
  HabitatLife life = loaded(4);
  place_animals(life, 10);
  pose_specimen(life, 2, 0.5f);
  ASSERT_EQ(life.animals.size(), 1u);
  EXPECT_EQ(life.animals[0].model, life.pack.roster[2]);
  EXPECT_EQ(life.animals[0].position, (Vec3{0, 0, 155}));
  EXPECT_EQ(life.animals[0].heading, 0.5f);
  EXPECT_FLOAT_EQ(life.animals[0].scale, 220.0f / model_info(life, life.pack.roster[2]).length);
  // An index of -1 means no specimen and empties the list, whereas other indices outside the
  // roster throw.
  pose_specimen(life, -1, 0);
  EXPECT_TRUE(life.animals.empty());
  pose_specimen(life, 0, 0);  // grows back to one
  EXPECT_EQ(life.animals.size(), 1u);
  for (int bad : {-2, 6, 100}) {
    try {
      pose_specimen(life, bad, 0);
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid biome specimen for capture");
    }
  }
}

}  // namespace
}  // namespace tidemere
