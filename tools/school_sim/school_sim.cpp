// Runs the reef school without a window for a while on one layout and prints
// what it did: how fast and how close the fish swam, how near they came to the
// walls and the reef, and how they shared their time among activities.
//
//   school_sim [--layout 0-5] [--fish 1-28] [--seconds N] [--pack aquarium.tdp]
//
// Without --pack the layouts are the sample ones the tests use.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <string_view>

#include "life/fish_school.h"
#include "platform/error.h"
#include "tests/life/test_layouts.h"
#if SCHOOL_SIM_READS_PACKS
#include "render/asset_pack.h"
#endif

namespace {

using namespace tidemere;

// Accepts only a text that is a number from its first character to its last: "12x" stops early and
// is refused, as are an empty text and a leading space or plus sign. On failure out keeps its
// former value, so a default survives.
bool parse_int(const char* text, int lo, int hi, int& out) {
  const std::string_view s(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value < lo || value > hi) return false;
  out = value;
  return true;
}

// Exit status 2 marks a wrong command line, while layouts that cannot be loaded give 1.
int usage() {
  std::fprintf(stderr, "usage: school_sim [--layout 0-5] [--fish 1-28] [--seconds 1-86400] [--pack file]\n");
  return 2;
}

// Only the layout table of the pack is used, so the reader gets default-constructed sinks.
// Failures arrive as Error, which main catches around the loading.
std::vector<ReefLayout> pack_layouts(const char* path) {
#if SCHOOL_SIM_READS_PACKS
  bool opened = false;
  InputStream in = InputStream::open_file(path, &opened);
  if (!opened) fail("Cannot open the asset pack");
  const AssetPackTables tables = read_asset_pack(in, AssetPackSinks{});
  return {tables.layouts.begin(), tables.layouts.end()};
#else
  (void)path;
  fail("This build reads no asset packs");
#endif
}

// Distance to the nearest of the six tank walls; zero on a wall and negative beyond it.
float distance_to_bounds(const Fish& f) {
  return std::min({f.x - tank_min_x, tank_max_x - f.x, f.y - tank_min_y, tank_max_y - f.y, f.z - tank_min_z,
                   tank_max_z - f.z});
}

}  // namespace

int main(int argc, char** argv) {
  int layout_index = 1, count = 28, seconds = 600;
  const char* pack = nullptr;
  // Options come in pairs, so a last option without a value ends in the usage text. An unknown
  // name leaves ok false and ends there too.
  for (int i = 1; i < argc; ++i) {
    if (i + 1 >= argc) return usage();
    const std::string_view opt(argv[i]);
    const char* value = argv[++i];
    bool ok = false;
    if (opt == "--layout") ok = parse_int(value, 0, 5, layout_index);
    else if (opt == "--fish") ok = parse_int(value, 1, max_fish, count);
    else if (opt == "--seconds") ok = parse_int(value, 1, 86400, seconds);
    else if (opt == "--pack") ok = (pack = value) != nullptr;
    if (!ok) return usage();
  }

  std::vector<ReefLayout> layouts;
  try {
    layouts = pack ? pack_layouts(pack) : testing::sample_layouts();
  } catch (const Error& e) {
    std::fprintf(stderr, "school_sim: %s\n", e.what());
    return 1;
  }
  const ReefLayout& layout = layouts[layout_index];
  FishSchool school;
  populate(school, layout, layout_index, count);

  const long steps = std::lround(seconds / step_seconds);
  // Each fish adds one sample per step, so the means weigh every fish and every step alike: 28
  // fish over 1000 steps give 28000 samples.
  double speed_sum = 0, neighbour_sum = 0, turn_sum = 0, drive_sum = 0;
  long samples = 0, neighbour_samples = 0, at_bounds = 0;
  std::array<long, 8> activity_steps{};
  long activity_changes = 0;
  float min_bounds = 1e9f, min_module = 1e9f;
  double clock = 0;
  for (long s = 0; s < steps; ++s) {
    // Activities are compared by index across the step, which relies on school_step leaving each
    // fish in its slot. A fish that switches twice within one step counts as one change at most.
    std::array<Activity, max_fish> before{};
    for (size_t i = 0; i < school.fish.size(); ++i) before[i] = school.fish[i].activity;
    school_step(school, layout, static_cast<float>(step_seconds), clock);
    // Advanced after the step, so school_step sees the time at which the step begins, starting
    // from 0.
    clock += step_seconds;
    for (size_t i = 0; i < school.fish.size(); ++i) {
      const Fish& f = school.fish[i];
      speed_sum += f.speed;
      turn_sum += std::fabs(f.turn);
      drive_sum += f.drive;
      ++samples;
      ++activity_steps[static_cast<int>(f.activity)];
      activity_changes += f.activity != before[i] ? 1 : 0;
      min_bounds = std::min(min_bounds, distance_to_bounds(f));
      // Counts fish on or beyond a wall, not only those exactly touching it.
      at_bounds += distance_to_bounds(f) <= 0.0f ? 1 : 0;
      for (const ReefModule& m : layout.modules) min_module = std::min(min_module, clearance(position(f), m, 0.0f).distance);
      // Compares each fish with all others, so the work per step grows with the square of the
      // school.
      float nearest = 1e9f;
      for (size_t k = 0; k < school.fish.size(); ++k) {
        if (k != i) nearest = std::min(nearest, length(position(f) - position(school.fish[k])));
      }
      // A lone fish has no neighbour, and its starting value of 1e9 would swamp the mean.
      if (school.fish.size() > 1) {
        neighbour_sum += nearest;
        ++neighbour_samples;
      }
    }
  }

  std::printf("layout %d, %d fish, %d simulated seconds (%ld steps)\n", layout_index, count, seconds, steps);
  std::printf("mean speed                 %.4f units/s\n", speed_sum / samples);
  std::printf("mean |turn|                %.4f rad/s\n", turn_sum / samples);
  std::printf("mean drive                 %.4f\n", drive_sum / samples);
  if (neighbour_samples > 0) std::printf("mean nearest neighbour     %.4f units\n", neighbour_sum / neighbour_samples);
  std::printf("min distance to bounds     %.4f units\n", min_bounds);
  std::printf("time touching a bound      %.3f %%\n", 100.0 * at_bounds / samples);
  // Without modules the minimum would still be its starting value, so the line is left out.
  if (!layout.modules.empty()) std::printf("min clearance of modules   %.4f units\n", min_module);
  // Divides by fish-minutes: 28 fish over 600 seconds make 280, so 1400 changes print as 5.0.
  std::printf("activity changes per fish  %.1f per minute\n", activity_changes / (count * (seconds / 60.0)));
  std::printf("share of time:\n");
  // The bound must match the size of activity_steps, which is indexed by the activity's number; a
  // further activity needs both raised.
  for (int a = 0; a < 8; ++a) {
    std::printf("  %-10s %6.2f %%\n", std::string(activity_name(static_cast<Activity>(a))).c_str(),
                100.0 * activity_steps[a] / samples);
  }
  return 0;
}
