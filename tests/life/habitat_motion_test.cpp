/*
 * Steps small habitats at 60 steps a second and judges the motion by how far an animal strays from
 * home and how fast it goes. Most cases build one animal with single, set its target, timer and
 * flags by hand as a response would, and let run collect the extremes. The limits then come from
 * path amplitudes, tether lengths or a speed cap. A second run on the same habitat must be given a
 * later start, or its clock jumps back.
 */
#include "life/habitat_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "life/habitat_placement.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

constexpr float dt = 1.0f / 60.0f;

// A habitat with one animal of `kind` at home (0, 0, 0).
HabitatLife single(uint32_t kind, int habitat = 2) {
  HabitatLife life;
  life.pack.habitat_index = habitat;
  life.pack.models = {{kind, 100, 60}};
  life.pack.roster = {0};
  HabitatAnimal a;
  a.scale = 0.6f;
  a.tempo = 1.0f;
  a.phase = 0.43f;
  life.animals.push_back(a);
  return life;
}

// Each field is a separate maximum, so x, y and z may come from different moments and need not
// describe a place the animal ever was.
struct Reach {
  float x = 0, y = 0, z = 0, speed = 0;
};

Reach run(HabitatLife& life, double seconds, double start = 0) {
  Reach r;
  double clock = start;
  // The step count is truncated, so 0.5 seconds means 30 steps. Only animal 0 is measured, even if
  // the habitat holds more.
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    habitat_step(life, dt, clock);
    clock += 1.0 / 60.0;
    const HabitatAnimal& a = life.animals[0];
    r.x = std::max(r.x, std::fabs(a.position.x - a.home.x));
    r.y = std::max(r.y, std::fabs(a.position.y - a.home.y));
    r.z = std::max(r.z, std::fabs(a.position.z - a.home.z));
    r.speed = std::max(r.speed, length(a.motion));
  }
  return r;
}

TEST(HabitatMotion, AnimalsWithoutResponsesStayNearHome) {
  struct Case {
    uint32_t kind;
    float x, y, z;  // amplitude of the kind's path
  };
  for (const Case c : {Case{13, 8, 1.6f, 0}, Case{15, 16, 14, 8}, Case{14, 3, 1.6f, 0}, Case{5, 7, 6, 2}}) {
    HabitatLife life = single(c.kind);
    // Ten minutes give slow paths time to show their full width, which the lower limit on x needs.
    const Reach r = run(life, 600);
    // The damped spring lags and overshoots its point only a little.
    EXPECT_LE(r.x, c.x * 1.15f + 0.5f) << c.kind;
    EXPECT_LE(r.y, c.y * 1.15f + 0.5f) << c.kind;
    // Where the amplitude is 0, as in z for kind 13, only the fixed 0.5 is left as slack; its x
    // may reach 8 * 1.15 + 0.5 = 9.7.
    EXPECT_LE(r.z, c.z * 1.15f + 0.5f) << c.kind;
    EXPECT_GT(r.x, c.x * 0.5f) << c.kind;  // and it does move
  }
}

TEST(HabitatMotion, TetheredAnimalsIgnoreTargetsBeyondTheirTether) {
  struct Case {
    uint32_t kind;
    bool tethered;
  };
  for (const Case c : {Case{5, true}, Case{18, true}, Case{15, false}}) {
    HabitatLife life = single(c.kind);
    HabitatAnimal& a = life.animals[0];
    a.target = {500, 300, 0};
    // The response outlasts the 30-second run by far, so the pull toward the distant target holds
    // to the end.
    a.response_timer = 1000;
    a.response_length = 1000;
    const Reach r = run(life, 30);
    if (c.tethered) {
      // A tether of 25 by 10 with 15 percent for overshoot allows 28.75 and 11.5, although the
      // target is 500 and 300 away.
      EXPECT_LE(r.x, 25 * 1.15f) << c.kind;
      EXPECT_LE(r.y, 10 * 1.15f) << c.kind;
    } else {
      EXPECT_GT(r.x, 300) << c.kind;
    }
  }
}

TEST(HabitatMotion, FollowedSwimmerSteersByVelocityCappedByTempo) {
  for (const float tempo : {0.8f, 1.2f}) {
    HabitatLife life = single(1);
    HabitatAnimal& a = life.animals[0];
    a.tempo = tempo;
    // The target must stay out of reach: even at the higher cap of 110.4 a second, ten seconds
    // cover only 1104 of the 2000 units, so the swimmer never slows for arrival.
    a.target = {2000, 0, 0};
    a.response_timer = 1000;
    a.follow = true;
    const Reach followed = run(life, 10);
    EXPECT_LE(followed.speed, tempo * 92.0f * 1.0f + 1e-3f);
    EXPECT_GT(followed.speed, tempo * 92.0f * 0.5f);
    // The same pull as a spring (no follow flag) runs far faster.
    HabitatLife free = single(1);
    free.animals[0].tempo = tempo;
    free.animals[0].target = {2000, 0, 0};
    free.animals[0].response_timer = 1000;
    free.animals[0].gather = true;
    EXPECT_GT(run(free, 10).speed, 2.0f * followed.speed);
  }
}

TEST(HabitatMotion, ClapMakesStartleProneAnimalsFranticForTheirFirstSeconds) {
  // Two kind-16 animals far apart, one with the away flag: its spring is stiffer
  // while its timer is above 1.15 of 2.4.
  auto distance_after = [](bool away, double seconds) {
    HabitatLife life = single(16);
    HabitatAnimal& a = life.animals[0];
    a.target = {20, 8, 0};
    a.response_timer = 2.4f;
    a.away = away;
    run(life, seconds);
    return length(a.position - Vec3{20, 8, 0});
  };
  // After half a second the timer stands near 1.9, still above 1.15, so the stiffer spring has
  // acted during the whole measurement.
  EXPECT_LT(distance_after(true, 0.5), 0.5f * distance_after(false, 0.5));
  EXPECT_TRUE(is_startle_prone_kind(16));
  EXPECT_FALSE(is_startle_prone_kind(8));
}

TEST(HabitatMotion, SwimmersKeepApart) {
  HabitatLife life = single(8);
  // The copy shares phase and tempo with the original, and the homes are 1 apart. Their own paths
  // therefore run side by side, and a gap that grows by more than 5 has to come from the animals
  // pushing each other away.
  life.animals.push_back(life.animals[0]);
  life.animals[1].position = {1, 0, 0};
  life.animals[1].home = {1, 0, 0};
  const float start = length(life.animals[1].position - life.animals[0].position);
  double clock = 0;
  for (int i = 0; i < 120; ++i, clock += 1.0 / 60.0) habitat_step(life, dt, clock);
  EXPECT_GT(length(life.animals[1].position - life.animals[0].position), start + 5.0f);
}

TEST(HabitatMotion, StepsAreDeterministicOverAPlacedHabitat) {
  auto go = [] {
    HabitatLife life;
    life.pack = testing::sample_roster(0);
    place_animals(life, 28);
    double clock = 0;
    for (int i = 0; i < 3000; ++i, clock += 1.0 / 60.0) habitat_step(life, dt, clock);
    return life.animals;
  };
  const auto a = go(), b = go();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(HabitatAnimal)), 0) << i;
    // The byte comparison alone would also pass if both runs ended in the same NaN, so the
    // positions are checked to be finite as well.
    EXPECT_TRUE(std::isfinite(a[i].position.x) && std::isfinite(a[i].position.y) && std::isfinite(a[i].position.z));
    EXPECT_GE(a[i].sway, 0.09f);
    EXPECT_LE(a[i].sway, 1.0f);
  }
}

TEST(HabitatMotion, FollowFlagClearsOnceTheResponseEndsAndDriftSettles) {
  HabitatLife life = single(13);  // not a swimmer
  HabitatAnimal& a = life.animals[0];
  a.follow = true;
  a.response_timer = 0.2f;
  a.drift = 0.5f;
  run(life, 0.1);
  EXPECT_TRUE(a.follow);
  // The start of 0.1 continues the clock where the first run stopped.
  run(life, 5, 0.1);
  EXPECT_FALSE(a.follow);
  // Exactly zero is expected: the timer stops there and doesn't run on below it.
  EXPECT_EQ(a.response_timer, 0.0f);
}

}  // namespace
}  // namespace tidemere
