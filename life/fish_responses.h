// What the reef school does when the viewer interacts: the operations set
// activities, targets and timers; the school step carries them out.
#pragma once

#include "life/fish_school.h"

namespace tidemere {

// Person or beckon: the school gathers in a disc in front of the point.
void gather(FishSchool& school, Vec3 point);
// Hand or click: up to four fish nearest to the point come closer.
void approach(FishSchool& school, const ReefLayout& layout, Vec3 point);
// Wave (local, fish near the point) or clap, knock, farewell (global).
void scatter(FishSchool& school, const ReefLayout& layout, Vec3 point, bool global);
// Left (-1) or right (+1): a guided swim along an arc to that side.
void swim_side(FishSchool& school, const ReefLayout& layout, int direction);
// Push: a guided swim toward the back of the tank.
void swim_away(FishSchool& school, const ReefLayout& layout);
// Motion follow: the nearest few fish feed around a moving point on the
// plane z = 0.1; `clock` is the simulation clock.
void follow(FishSchool& school, const ReefLayout& layout, Vec3 point, double clock);

// A screen point (fractions of the window, mirrored) cast from the reef
// camera onto the plane z = 0.24, or z = 0.1 for motion targets.
Vec3 screen_to_tank(float x, float y, float aspect, bool motion_plane);

}  // namespace tidemere
