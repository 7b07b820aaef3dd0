// The whole aquarium, director included, is reproducible from its seed.
#include "life/aquarium.h"

#include <gtest/gtest.h>

#include <cstring>

#include "life/random_stream.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

struct Outcome {
  std::vector<Fish> fish;
  std::vector<HabitatAnimal> animals;
  std::vector<int> scenes;
  int blend = 0;
  double clock = 0;
};

template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0);
}

Outcome run(uint32_t seed) {
  testing::TestHost host;
  Aquarium aq = make_aquarium(seed);
  host.attach(aq);
  start_life(aq);
  set_rotation(aq, true);
  set_lighting(aq, 1);
  Outcome out;
  uint32_t frames = 12345;
  for (int i = 0; i < 10000; ++i) {
    // Uneven frames between 5 and 40 ms, the same in every run.
    simulation_step(aq, 0.005 + 0.035 * next_unit(frames), false);
    if (out.scenes.empty() || out.scenes.back() != aq.director.scene) out.scenes.push_back(aq.director.scene);
    if (i == 5000) set_count(aq, 28);
  }
  out.fish = aq.school.fish;
  out.animals = aq.habitat.animals;
  out.blend = aq.director.blend;
  out.clock = aq.clock;
  return out;
}

TEST(Aquarium, TheSameSeedGivesTheSameAquarium) {
  const Outcome a = run(2024), b = run(2024);
  EXPECT_EQ(a.scenes, b.scenes);
  EXPECT_GE(a.scenes.size(), 4u);  // rotated through several habitats
  EXPECT_FALSE(a.fish.empty() && a.animals.empty());
  EXPECT_TRUE(same_bytes(a.fish, b.fish));
  EXPECT_TRUE(same_bytes(a.animals, b.animals));
  EXPECT_EQ(a.blend, b.blend);
  EXPECT_EQ(a.clock, b.clock);
  // Another seed rotates through the habitats in another order.
  EXPECT_NE(run(99).scenes, a.scenes);
}

}  // namespace
}  // namespace tidemere
