// The time bubbles: a string of bubbles that rises from the clock furnishing
// and spells the time as HH:MM. This is the pure half: which minute the
// clock shows, where its hands point, how the digits become bubbles and when
// the bubbles are rebuilt. Drawing them is the clock renderer's.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tidemere {

// One bubble of the string, in digit units (x right, y down; a digit is
// 0.648 wide and 1 high), with two random values in [0, 1) that vary its
// size, its sprite and its path.
struct BubbleInstance {
  float x = 0;
  float y = 0;
  float u1 = 0;
  float u2 = 0;
};
static_assert(sizeof(BubbleInstance) == 16);

// The strokes of a digit 0..9 on the 10 x 10 grid: points of two decimal
// digits (x, then y) separated by spaces, strokes separated by "/".
std::string_view digit_strokes(int digit);

// The x offsets of the five symbols (tens of hours, hours, colon, tens of
// minutes, minutes) in digit units.
inline constexpr std::array<float, 5> time_symbol_offsets{-1.83f, -0.94f, -0.055f, 0.26f, 1.15f};

// The bubbles spelling minute of the day t (0..1439) as HH:MM. The same
// minute always gives the same bubbles: the random stream restarts for
// every build.
std::vector<BubbleInstance> build_time_bubbles(int minute_of_day);

// What the clock shows: hand angles in radians, clockwise from twelve, and
// the minute of the day the bubbles spell.
struct ClockTime {
  float hour_angle = 0;
  float minute_angle = 0;
  int minute_of_day = 0;
};
// A fixed minute of the day (0..1439).
ClockTime fixed_clock_time(int minute_of_day);
// The local time of day: the minute hand moves with the seconds.
ClockTime live_clock_time(int hour, int minute, int second);

// When the bubbles are rebuilt: the scene time is looked at in 12-second
// epochs, and the instances are rebuilt only when an epoch or the scene has
// changed and the minute differs from the one last built. A new state makes
// the first look build.
struct TimeBubbleSchedule {
  int built_minute = -1;
  int epoch = -1;
  int scene = -1;
};
// The 12-second epoch of a scene time.
int bubble_epoch(float scene_time);
// Updates the schedule for this frame; true when the bubbles must be built
// for minute_of_day now.
bool bubbles_need_rebuild(TimeBubbleSchedule& schedule, float scene_time, int scene, int minute_of_day);

}  // namespace tidemere
