// What the animals of a habitat scene do when the viewer interacts. Points
// come as fractions of the frame (x from the left, y from the top) with the
// frame's aspect; a response only writes targets, timers, flags and follow
// state, and the habitat step carries them out while the timer runs.
#pragma once

#include "life/habitat_life.h"

namespace tidemere {

// A frame point in centred habitat units (z left as 0).
Vec3 frame_to_habitat(float x, float y, float aspect);

// Click, hand (toward the point), wave (away) or a loud sound (away, strong:
// every animal, swimmers dart sideways and back).
void attract_or_scatter(HabitatLife& life, float x, float y, float aspect, bool away, bool strong);
// Motion target: the nearest few swimmers follow the point; `now` is the
// simulation clock.
void follow_motion(HabitatLife& life, float x, float y, float aspect, double now);
// Person or beckon: the swimmers gather in a spiral in front of the point.
void gather(HabitatLife& life, float x, float y, float aspect);
// Left (-1) or right (+1): the swimmers swim an arc to that side.
void swim_sideways(HabitatLife& life, int direction);
// Push: the swimmers retreat toward the back.
void swim_away(HabitatLife& life);

}  // namespace tidemere
