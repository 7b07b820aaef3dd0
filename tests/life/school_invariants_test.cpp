// Long runs of the school on every sample layout and population: the fish
// stay in the tank and out of the modules, angles stay wrapped, nothing
// becomes NaN, and the fish's own loop visits all its activities.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "life/fish_school.h"
#include "tests/life/test_layouts.h"

namespace tidemere {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int simulated_minutes = 2;  // sanitizers are slow; the release build runs the full half hour
#else
constexpr int simulated_minutes = 30;
#endif

struct RunCase {
  int layout;
  int count;
};

class SchoolInvariants : public ::testing::TestWithParam<RunCase> {};

TEST_P(SchoolInvariants, HoldOverALongRun) {
  const RunCase c = GetParam();
  const auto layouts = testing::sample_layouts();
  const ReefLayout& layout = layouts[c.layout];
  FishSchool school;
  populate(school, layout, c.layout, c.count);
  const int steps = simulated_minutes * 60 * 60;
  bool seen[8] = {};
  float deepest = 0.0f;
  double clock = 0;
  for (int step = 0; step < steps; ++step) {
    school_step(school, layout, static_cast<float>(step_seconds), clock);
    clock += step_seconds;
    for (const Fish& f : school.fish) {
      seen[static_cast<int>(f.activity)] = true;
      for (float v : {f.x, f.y, f.z, f.yaw, f.pitch, f.bank, f.turn, f.speed, f.drive, f.timer, f.swim_phase,
                      f.fin_phase, f.breath_phase, f.target.x, f.target.y, f.target.z}) {
        ASSERT_TRUE(std::isfinite(v)) << "step " << step;
      }
      ASSERT_GE(f.x, tank_min_x);
      ASSERT_LE(f.x, tank_max_x);
      ASSERT_GE(f.y, tank_min_y);
      ASSERT_LE(f.y, tank_max_y);
      ASSERT_GE(f.z, tank_min_z);
      ASSERT_LE(f.z, tank_max_z);
      ASSERT_LE(std::fabs(f.yaw), std::numbers::pi_v<float>);
      ASSERT_GE(f.swim_phase, 0.0f);
      ASSERT_LT(f.swim_phase, 2.0f * std::numbers::pi_v<float>);
      for (const ReefModule& m : layout.modules) deepest = std::min(deepest, clearance(position(f), m, 0.115f * f.size).distance);
    }
  }
  // Look-ahead steering keeps the centres out of the collision boxes (grown by
  // 0.115 x size) but for a graze of a couple of steps' worth of push-out.
  EXPECT_GT(deepest, -2.0f * 0.13f * static_cast<float>(step_seconds));
  EXPECT_TRUE(seen[static_cast<int>(Activity::cruise)]);
  EXPECT_TRUE(seen[static_cast<int>(Activity::inspect)]);
  EXPECT_TRUE(seen[static_cast<int>(Activity::hover)]);
  for (int a : {3, 4, 5, 6, 7}) EXPECT_FALSE(seen[a]) << "only the viewer starts activity " << a;
}

std::vector<RunCase> all_cases() {
  std::vector<RunCase> cases;
  for (int layout = 0; layout < 6; ++layout) {
    for (int count : {4, 10, 28}) cases.push_back({layout, count});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndPopulations, SchoolInvariants, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return "layout" + std::to_string(info.param.layout) + "_fish" +
                                  std::to_string(info.param.count);
                         });

}  // namespace
}  // namespace tidemere
