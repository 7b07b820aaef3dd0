// The fish's own life: cruise or inspect toward a destination, hover, pick the
// next destination. Run at the start of each fish's school step.
#pragma once

#include "life/fish_school.h"

namespace tidemere {

// A fish closer than this to its target has arrived.
inline constexpr float arrival_distance = 0.038f;

// Timer countdown, arrival and the end of a hover for fish `index`.
void activity_bookkeeping(FishSchool& school, const ReefLayout& layout, int index, float dt);
// The destination chosen when a hover ends; sets target, activity and timer.
void choose_next_destination(FishSchool& school, const ReefLayout& layout, int index);

}  // namespace tidemere
