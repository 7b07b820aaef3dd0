// The reef school: at most 28 fish swimming among the modules of one reef
// layout. Populating, resizing, the free-space queries shared with the
// activities and responses, and the fixed-step motion model.
#pragma once

#include <cstdint>
#include <vector>

#include "life/fish.h"
#include "life/reef_layout.h"
#include "life/vec3.h"

namespace tidemere {

inline constexpr int max_fish = 28;

// The fixed simulation step: 1/60 s rounded to single precision.
inline constexpr double step_seconds = static_cast<double>(1.0f / 60.0f);

// The tank interior fish may occupy. The top is one unit in the last place
// below 0.555 in single precision.
inline constexpr float tank_min_x = -0.61f, tank_max_x = 0.61f;
inline constexpr float tank_min_y = 0.07f, tank_max_y = 0.55499995f;
inline constexpr float tank_min_z = -0.45f, tank_max_z = 0.276f;

struct FishSchool {
  std::vector<Fish> fish; // capacity for 28 once populated
  int32_t seed = 0;       // layout x 5129 + 93071
  int32_t layout = 0;     // reef layout the school was populated for
};

struct Clearance {
  float distance = 0; // negative inside the (margin-grown) box
  Vec3 normal{};      // outward
};

// How far a point stands clear of a module's box grown by a margin.
Clearance clearance(Vec3 point, const ReefModule& module, float margin);
// True when the point clears every module of the layout by at least 0.008.
bool is_free_point(const ReefLayout& layout, Vec3 point, float margin);
// A free destination for a fish, as far as possible from the other fish.
// `fish_index` is the fish the point is for (excluded from the separation).
Vec3 pick_free_point(const FishSchool& school, const ReefLayout& layout, int fish_index, float size,
                     uint32_t& rng, bool spawning);

// Empties the school and fills it with `count` fish for the layout.
void populate(FishSchool& school, const ReefLayout& layout, int layout_index, int count);
// Drops fish from the end or appends new ones; existing fish are untouched.
void resize(FishSchool& school, const ReefLayout& layout, int count);
// One fixed step of every fish; `clock` is the simulation clock.
void school_step(FishSchool& school, const ReefLayout& layout, float dt, double clock);

}  // namespace tidemere
