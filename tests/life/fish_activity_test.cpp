/*
 * Checks how a fish's activity changes when it arrives, when its timer runs out and when it picks
 * a new destination. The first tests set activity, timer and target by hand and run
 * activity_bookkeeping for one step of dt. The later ones run choose_next_destination on a copy of
 * the school for many seeds and repeat the expected random draws beside it. Both sides start from
 * the same seed, so the replay must draw in exactly the same order, or the targets and generator
 * states stop matching. Counters at the end of these tests show that the branches in question were
 * really reached.
 */
#include "life/fish_activity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "life/random_stream.h"
#include "tests/life/test_layouts.h"

namespace tidemere {
namespace {

using testing::make_module;

constexpr float dt = 1.0f / 60.0f;

FishSchool one_fish(const ReefLayout& layout, int layout_index = 0) {
  FishSchool school;
  populate(school, layout, layout_index, 1);
  return school;
}

TEST(Activity, NamesCoverEveryValue) {
  std::set<std::string> names;
  // A set drops duplicates, so two values sharing a name would leave fewer than the eight
  // expected.
  for (int a = 0; a < 8; ++a) names.insert(std::string(activity_name(static_cast<Activity>(a))));
  EXPECT_EQ(names, (std::set<std::string>{"cruise", "inspect", "hover", "approach", "startle", "guided",
                                          "gathering", "feeding"}));
  EXPECT_EQ(activity_name(Activity::gathering), "gathering");
}

TEST(Activity, ArrivalOrTimeoutEndsInHover) {
  ReefLayout open;
  struct Case {
    Activity activity;
    float distance, timer;
    Activity expected;
  };
  const Case cases[] = {
      {Activity::cruise, 0.03f, 3.0f, Activity::hover},    // arrived early
      {Activity::cruise, 0.2f, 0.01f, Activity::hover},    // time is up short of the target
      {Activity::cruise, 0.2f, 3.0f, Activity::cruise},
      {Activity::startle, 0.03f, 2.0f, Activity::hover},
      {Activity::guided, 0.2f, 0.001f, Activity::hover},
      {Activity::feeding, 0.0f, 0.5f, Activity::feeding}, // at its target it keeps feeding
      {Activity::feeding, 0.2f, 0.01f, Activity::hover},
  };
  for (const Case& c : cases) {
    FishSchool school = one_fish(open);
    Fish& f = school.fish[0];
    f.activity = c.activity;
    f.timer = c.timer;
    // The target is shifted along x only, so its distance from the fish is c.distance. Of the
    // distances used, 0.03 counts as arrived and 0.2 doesn't.
    f.target = position(f) + Vec3{c.distance, 0, 0};
    activity_bookkeeping(school, open, 0, dt);
    EXPECT_EQ(f.activity, c.expected) << activity_name(c.activity) << " " << c.distance << " " << c.timer;
    if (c.expected == Activity::hover) {
      // Hovering starts with a new timer in this range, whatever was left of the old one.
      EXPECT_GE(f.timer, 0.55f);
      EXPECT_LE(f.timer, 2.1f);
    }
  }
}

TEST(Activity, HoverEndsWithANewDestination) {
  ReefLayout open;
  FishSchool school = one_fish(open);
  Fish& f = school.fish[0];
  f.activity = Activity::hover;
  // Less than one step of dt, so the hover ends within the single call below.
  f.timer = 0.01f;
  activity_bookkeeping(school, open, 0, dt);
  EXPECT_TRUE(f.activity == Activity::cruise || f.activity == Activity::inspect);
  EXPECT_GE(f.timer, 4.0f);
  EXPECT_LE(f.timer, 8.8f);
  if (f.activity == Activity::cruise) {
    // A cruising fish can't have a target below 0.23, because such a low target turns the choice
    // into inspect.
    EXPECT_GE(f.target.y, 0.23f);
  }
}

// Replays the draws choose_next_destination is expected to make.
struct Replay {
  // The generator state after the pick, from which the tests go on drawing.
  uint32_t rng;
  Vec3 random_target;
};

Replay replay_pick(const FishSchool& school, const ReefLayout& layout, int index, uint32_t seed) {
  Replay r{seed, {}};
  // pick_free_point advances r.rng, so this must come before the other draws. It works on the
  // unchanged school, since the tested copy has already been given a new target.
  r.random_target = pick_free_point(school, layout, index, school.fish[index].size, r.rng, false);
  return r;
}

TEST(Activity, InspectorWithoutInspectedModulesStillInspects) {
  const ReefLayout no_batch9{0, {make_module(11, {-0.5f, 0.0f, -0.4f}, {-0.4f, 0.1f, -0.3f})}};
  FishSchool school;
  populate(school, no_batch9, 0, 4);
  ASSERT_EQ(school.fish[3].mesh_kind, 32);
  int inspected_high = 0, cruised = 0;
  for (uint32_t seed = 1; seed < 300; ++seed) {
    FishSchool copy = school;
    copy.fish[3].rng = seed;
    choose_next_destination(copy, no_batch9, 3);
    Replay r = replay_pick(school, no_batch9, 3, seed);
    const bool inspect_draw = next_unit(r.rng) < 0.78f;
    // The value isn't needed, but the draw must be made for the generator states to agree below.
    next_unit(r.rng);  // timer
    const Fish& f = copy.fish[3];
    EXPECT_EQ(f.target, r.random_target);
    EXPECT_EQ(f.rng, r.rng);
    EXPECT_EQ(f.activity, inspect_draw || f.target.y < 0.23f ? Activity::inspect : Activity::cruise);
    // Low targets lead to inspect anyway, so only high ones prove that the draw alone is enough
    // without a module to inspect.
    inspected_high += inspect_draw && f.target.y >= 0.23f ? 1 : 0;
    cruised += f.activity == Activity::cruise ? 1 : 0;
  }
  EXPECT_GT(inspected_high, 0);
  EXPECT_GT(cruised, 0);
}

TEST(Activity, InspectorPicksTheNearestFreeSpotAboveABatch9Module) {
  const ReefLayout layout{0,
                          {make_module(9, {-0.4f, 0.0f, -0.1f}, {-0.3f, 0.1f, 0.0f}),
                           make_module(9, {0.3f, 0.0f, -0.1f}, {0.4f, 0.1f, 0.0f}),
                           make_module(9, {0.0f, 0.0f, -0.3f}, {0.1f, 0.52f, -0.2f})}};  // spot too high
  FishSchool school;
  populate(school, layout, 0, 1);  // fish 0 is kind 1: inspects on u < 0.4
  Fish& f = school.fish[0];
  f.x = 0.3f;
  f.y = 0.4f;
  f.z = 0.0f;
  int inspected = 0;
  for (uint32_t seed = 1; seed < 100; ++seed) {
    FishSchool copy = school;
    copy.fish[0].rng = seed;
    choose_next_destination(copy, layout, 0);
    Replay r = replay_pick(school, layout, 0, seed);
    if (next_unit(r.rng) < 0.4f) {
      ++inspected;
      // The spot lies over the middle of the module's x range, a little above its top and in front
      // of it: (0.35, 0.138, 0.055). The tall module's spot would be at y = 0.52 + 0.038 = 0.558.
      EXPECT_EQ(copy.fish[0].target, (Vec3{(0.3f + 0.4f) * 0.5f, 0.1f + 0.038f, 0.0f + 0.055f}));
      EXPECT_EQ(copy.fish[0].activity, Activity::inspect);
    }
  }
  EXPECT_GT(inspected, 0);
}

TEST(Activity, BlockedFloorSpotInLayoutThreeKeepsTheRandomTargetWithoutCrossing) {
  // A bank covering both fixed spots (-0.06, 0.126, 0.075) and (-0.06, 0.126, -0.38).
  const ReefLayout blocked{0, {make_module(11, {-0.25f, 0.0f, -0.45f}, {0.15f, 0.2f, 0.2f})}};
  FishSchool school;
  populate(school, blocked, 3, 2);  // fish 1 is kind 30, a tank crosser
  ASSERT_EQ(school.fish[1].mesh_kind, 30);
  int spot_won = 0, crossed = 0;
  for (uint32_t seed = 1; seed < 300; ++seed) {
    FishSchool copy = school;
    copy.fish[1].rng = seed;
    choose_next_destination(copy, blocked, 1);
    Replay r = replay_pick(school, blocked, 1, seed);
    Vec3 expected = r.random_target;
    if (next_unit(r.rng) < 0.55f) {
      // A fish that wins this draw has used up its chance even though the spot is blocked, so it
      // keeps the random target.
      ++spot_won;  // blocked: no crossing draw follows
    } else if (next_unit(r.rng) < 0.55f) {
      // The fish heads for the opposite side. Braces evaluate their values from left to right, so
      // y is drawn before z; constructor parentheses wouldn't guarantee that order.
      Vec3 across{school.fish[1].x > 0 ? -0.45f : 0.45f, next_range(r.rng, 0.34f, 0.49f), next_range(r.rng, -0.15f, 0.19f)};
      // If the point across isn't free, the random target stays, but the two draws for y and z
      // have been spent all the same.
      if (is_free_point(blocked, across, 0.13f * school.fish[1].size)) {
        expected = across;
        ++crossed;
      }
    }
    next_unit(r.rng);  // timer
    EXPECT_EQ(copy.fish[1].target, expected) << seed;
    EXPECT_EQ(copy.fish[1].rng, r.rng) << seed;
  }
  EXPECT_GT(spot_won, 0);
  EXPECT_GT(crossed, 0);
}

TEST(Activity, FreeFloorSpotInLayoutThreeIsTaken) {
  ReefLayout open;
  FishSchool school;
  populate(school, open, 3, 2);
  school.fish[1].z = -0.3f;  // at most -0.17: the front spot
  int taken = 0;
  for (uint32_t seed = 1; seed < 100; ++seed) {
    FishSchool copy = school;
    copy.fish[1].rng = seed;
    choose_next_destination(copy, open, 1);
    Replay r = replay_pick(school, open, 1, seed);
    // Only seeds that win the draw are checked; the others go on to the crossing draw covered by
    // the previous test.
    if (next_unit(r.rng) < 0.55f) {
      ++taken;
      EXPECT_EQ(copy.fish[1].target, (Vec3{-0.06f, 0.126f, 0.075f}));
      EXPECT_EQ(copy.fish[1].activity, Activity::inspect);  // low target
    }
  }
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace tidemere
