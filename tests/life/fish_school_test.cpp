/*
 * Checks the fish school from its random stream up to whole simulated runs. populate fills a
 * FishSchool from a layout, its index and a requested count, resize changes that count, and
 * school_step advances the fish by a time step and a clock. Each fish is drawn from a seeded
 * stream, so several tests can demand exact floats or equal bytes instead of tolerances. Other
 * tests call the box clearance, the free-point search and the body bend directly, without stepping
 * a school.
 */
#include "life/fish_school.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "life/fish_kinds.h"
#include "life/random_stream.h"
#include "tests/life/test_layouts.h"

namespace tidemere {
namespace {

using testing::make_module;
using testing::sample_layouts;

TEST(RandomStream, XorshiftMatchesHandComputedSteps) {
  uint32_t s = 1;
  // 1 -> 1 ^ (1 << 13) = 0x2001; >> 17 changes nothing; ^ (0x2001 << 5) = 0x42021.
  const float u = next_unit(s);
  EXPECT_EQ(s, 0x42021u);
  // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result can never round
  // up to 1. Here 0x42021 >> 8 is 0x420 = 1056, and u is 1056 / 16777216, about 0.000063.
  EXPECT_FLOAT_EQ(u, static_cast<float>(0x42021u >> 8) / 16777216.0f);
  for (int i = 0; i < 1000; ++i) {
    const float v = next_unit(s);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(FishSchool, PopulationIsClampedToOneThroughTwentyEight) {
  const auto layouts = sample_layouts();
  struct Case {
    int requested, expected;
  };
  for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{10, 10}, Case{28, 28}, Case{40, 28}}) {
    FishSchool school;
    populate(school, layouts[1], 1, c.requested);
    EXPECT_EQ(static_cast<int>(school.fish.size()), c.expected) << c.requested;
    // Room for the full 28 is reserved even when one fish is asked for, so growing later need not
    // move the fish in memory.
    EXPECT_GE(school.fish.capacity(), 28u);
  }
}

TEST(FishSchool, SpawnFollowsIndexTableAndSeed) {
  const auto layouts = sample_layouts();
  FishSchool school;
  populate(school, layouts[2], 2, 28);
  EXPECT_EQ(school.layout, 2);
  // For layout 2 this gives 103329; layout 0 leaves the bare 93071 that the stream test below
  // starts from.
  EXPECT_EQ(school.seed, 2 * 5129 + 93071);
  for (int i = 0; i < 28; ++i) {
    const Fish& f = school.fish[i];
    // The table has 12 rows and wraps, so fish 12 and 24 repeat the kind and size of fish 0.
    EXPECT_EQ(f.mesh_kind, fish_kinds[i % 12].mesh_kind) << i;
    EXPECT_EQ(f.size, fish_kinds[i % 12].size) << i;
    EXPECT_EQ(f.activity, Activity::cruise);
    EXPECT_EQ(f.drive, 0.46f);
    EXPECT_GE(f.timer, 2.1f);
    EXPECT_LE(f.timer, 5.8f);
    EXPECT_GE(f.speed, 0.032f);
    EXPECT_LE(f.speed, 0.077f);
    // Kind 32 has its drawn tempo multiplied by 1.19, which moves its range from 0.8..1.22 to
    // about 0.952..1.452.
    const float tempo_hi = f.mesh_kind == 32 ? 1.22f * 1.19f : 1.22f;
    const float tempo_lo = f.mesh_kind == 32 ? 0.8f * 1.19f : 0.8f;
    EXPECT_GE(f.tempo, tempo_lo);
    EXPECT_LE(f.tempo, tempo_hi);
    EXPECT_EQ(f.follow_seen, -10.0);
    EXPECT_EQ(f.follow_rest_until, -10.0);
    EXPECT_EQ(f.follow_side, 1.0f);
    // Facing away from the near wall, aiming 0.3 ahead.
    if (f.x > 0.08f) {
      // The yaw is 3.08 plus or minus a drawn 0.2, close to a half turn; the extra 0.0001 only
      // absorbs float rounding.
      EXPECT_NEAR(f.yaw, 3.08f, 0.2001f);
      EXPECT_FLOAT_EQ(f.target.x, f.x - 0.3f);
    } else {
      EXPECT_NEAR(f.yaw, 0.06f, 0.2001f);
      EXPECT_FLOAT_EQ(f.target.x, f.x + 0.3f);
    }
  }
  EXPECT_EQ(school.fish[0].x, 0.095f);
  EXPECT_EQ(school.fish[0].y, 0.365f);
  EXPECT_EQ(school.fish[0].z, 0.202f);
}

TEST(FishSchool, FirstFishStreamDrawsOnlyOneSpawnPoint) {
  // With nobody else in the school the first free point wins at once, so the
  // stream has advanced by tempo + 3 point draws + yaw, 3 phases, timer, speed.
  ReefLayout open;
  FishSchool school;
  populate(school, open, 0, 1);
  uint32_t s = static_cast<uint32_t>(93071);
  // Ten draws in all. The stream state depends on how many draws were made, so one retry or one
  // added draw would already break the equality below.
  for (int i = 0; i < 1 + 3 + 1 + 3 + 2; ++i) next_unit(s);
  EXPECT_EQ(school.fish[0].rng, s);
}

TEST(FishSchool, PopulatingTwiceGivesIdenticalFish) {
  const auto layouts = sample_layouts();
  FishSchool a, b;
  populate(a, layouts[3], 3, 28);
  populate(b, layouts[3], 3, 28);
  ASSERT_EQ(a.fish.size(), b.fish.size());
  // Bytes are compared, not fields, so the smallest rounding difference counts. The sizes must be
  // asserted first, because memcmp reads a.size() fish from both buffers.
  EXPECT_EQ(std::memcmp(a.fish.data(), b.fish.data(), sizeof(Fish) * a.fish.size()), 0);
}

TEST(FishSchool, ResizeKeepsExistingFishAndAppendsByIndex) {
  const auto layouts = sample_layouts();
  FishSchool school;
  populate(school, layouts[1], 1, 10);
  // Five seconds of swimming take the fish away from their spawn state; without it, a resize that
  // spawned the first four afresh could pass unnoticed.
  for (int i = 0; i < 300; ++i) school_step(school, layouts[1], 1.0f / 60.0f, i / 60.0);
  const std::vector<Fish> before = school.fish;
  resize(school, layouts[1], 4);
  ASSERT_EQ(school.fish.size(), 4u);
  EXPECT_EQ(std::memcmp(school.fish.data(), before.data(), sizeof(Fish) * 4), 0);
  resize(school, layouts[1], 28);
  ASSERT_EQ(school.fish.size(), 28u);
  EXPECT_EQ(std::memcmp(school.fish.data(), before.data(), sizeof(Fish) * 4), 0);
  for (int i = 4; i < 28; ++i) {
    EXPECT_EQ(school.fish[i].mesh_kind, fish_kinds[i % 12].mesh_kind);
    EXPECT_EQ(school.fish[i].activity, Activity::cruise);
  }
}

TEST(Clearance, DistanceAndNormalAroundABox) {
  const ReefModule m = make_module(10, {-0.1f, 0.0f, -0.1f}, {0.1f, 0.2f, 0.1f});
  struct Case {
    Vec3 p;
    float margin, distance;
    Vec3 normal;
  };
  // The box has half-extents of 0.1 around (0, 0.1, 0). On an axis, q is the offset divided by the
  // half-extent, and the distance is (q - 1) times the least half-extent: an offset of 0.2 gives q
  // = 2 and 0.1, while 0.15 gives q = 1.5 and 0.05.
  const Case cases[] = {
      {{0.2f, 0.1f, 0.0f}, 0.0f, 0.1f, {1, 0, 0}},    // one half-extent beyond the face
      {{0.0f, 0.3f, 0.0f}, 0.0f, 0.1f, {0, 1, 0}},
      {{0.0f, 0.1f, -0.15f}, 0.0f, 0.05f, {0, 0, -1}},
      {{0.0f, 0.1f, 0.0f}, 0.0f, -0.1f, {1, 0, 0}},   // the centre: no direction
      {{0.1f, 0.1f, 0.0f}, 0.1f, -0.5f * 0.144f, {1, 0, 0}}, // q = 0.5; the y half-extent is least
  };
  for (const Case& c : cases) {
    const Clearance got = clearance(c.p, m, c.margin);
    EXPECT_NEAR(got.distance, c.distance, 1e-5f);
    EXPECT_NEAR(got.normal.x, c.normal.x, 1e-5f);
    EXPECT_NEAR(got.normal.y, c.normal.y, 1e-5f);
    EXPECT_NEAR(got.normal.z, c.normal.z, 1e-5f);
  }
}

TEST(Clearance, MarginGrowsTheBoxLessInHeightAndDepth) {
  const ReefModule m = make_module(10, {-0.1f, 0.0f, -0.1f}, {0.1f, 0.2f, 0.1f});
  // Half extents 0.1 + m, 0.1 + 0.44 m, 0.1 + 0.54 m; min is the y one.
  const Clearance c = clearance({0.0f, 0.1f + 0.15f, 0.0f}, m, 0.05f);
  const float hy = 0.1f + 0.022f;
  // With numbers: the offset 0.15 against a grown half-height of 0.122 leaves 0.028.
  EXPECT_NEAR(c.distance, (0.15f / hy - 1.0f) * hy, 1e-5f);
  // By the same formula the clearance is 0.131 - 0.122 = 0.009 here and 0.007 on the next line.
  // Only the first counts as free, so the limit lies between the two and not at zero.
  EXPECT_TRUE(is_free_point(ReefLayout{0, {m}}, {0.0f, 0.1f + 0.131f, 0.0f}, 0.05f));
  EXPECT_FALSE(is_free_point(ReefLayout{0, {m}}, {0.0f, 0.1f + 0.129f, 0.0f}, 0.05f));
}

TEST(FishSchool, BlockedTankFallsBackToTheSurfacePoint) {
  // One module filling the whole tank: no try is ever free.
  const ReefLayout full{0, {make_module(10, {-1, -1, -1}, {1, 1, 1})}};
  FishSchool school;
  uint32_t rng = 77;
  const Vec3 p = pick_free_point(school, full, 0, 0.5f, rng, false);
  // The fallback point itself lies inside the module, so callers can't assume that a returned
  // point is free.
  EXPECT_EQ(p, (Vec3{0.0f, 0.51f, 0.18f}));
}

TEST(FishSchool, BodyBendFollowsPhaseDriveAndTurn) {
  Fish f;
  f.swim_phase = 1.2f;
  f.drive = 0.7f;
  f.turn = -0.4f;
  const BodyBend b = body_bend(f);
  // Drive scales only the sine part, and the turn enters with its sign reversed: -0.4 adds 0.14 *
  // 0.4 = 0.056. Toward the tail the phase lags more (0, 0.85, 1.75) and the swing grows (0.115,
  // 0.23, 0.4), so the wave runs backwards along the body.
  EXPECT_FLOAT_EQ(b.midbody, std::sin(1.2f) * 0.115f * 0.7f + 0.14f * 0.4f);
  EXPECT_FLOAT_EQ(b.peduncle, std::sin(1.2f - 0.85f) * 0.23f * 0.7f + 0.2f * 0.4f);
  EXPECT_FLOAT_EQ(b.tail, std::sin(1.2f - 1.75f) * 0.4f * 0.7f + 0.14f * 0.4f);
}

TEST(FishSchool, TenThousandStepsAreBitIdenticalTwice) {
  const auto layouts = sample_layouts();
  auto run = [&] {
    FishSchool school;
    populate(school, layouts[4], 4, 28);
    double clock = 0;
    for (int i = 0; i < 10000; ++i) {
      // The clock is the time before the step. Its sum gathers rounding error, but both runs add
      // in the same order and so pass identical values.
      school_step(school, layouts[4], static_cast<float>(step_seconds), clock);
      clock += step_seconds;
    }
    return school.fish;
  };
  const std::vector<Fish> a = run();
  const std::vector<Fish> b = run();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(Fish) * a.size()), 0);
  // And the school really moved.
  FishSchool start;
  populate(start, layouts[4], 4, 28);
  EXPECT_NE(std::memcmp(a.data(), start.fish.data(), sizeof(Fish) * a.size()), 0);
}

TEST(FishSchool, PushedFishStaysInsideTheTank) {
  // A fish at the very top corner, heading up and out at speed.
  ReefLayout open;
  FishSchool school;
  populate(school, open, 0, 1);
  // This reference is used across all the steps below, so it needs the vector to keep its storage.
  Fish& f = school.fish[0];
  f.x = tank_max_x;
  f.y = tank_max_y;
  f.z = tank_max_z;
  f.yaw = 0.0f;
  f.pitch = 0.38f;
  f.speed = 1.0f;
  // The target lies beyond the tank on every axis, which keeps the fish steering outwards during
  // the run.
  f.target = {2.0f, 2.0f, 2.0f};
  for (int i = 0; i < 120; ++i) school_step(school, open, static_cast<float>(step_seconds), i * step_seconds);
  EXPECT_LE(f.x, tank_max_x);
  EXPECT_LE(f.y, tank_max_y);
  EXPECT_LE(f.z, tank_max_z);
  // The upper bound is the largest float below 0.555f, so a height clamped to it stays strictly
  // under 0.555f.
  EXPECT_EQ(tank_max_y, std::nextafter(0.555f, 0.0f));
}

}  // namespace
}  // namespace tidemere
