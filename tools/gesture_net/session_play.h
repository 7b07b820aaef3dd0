// Drawn gesture sessions (rest, a motion, rest, the motion back, rest) of
// the appearance family the network was not fitted to, played frame by
// frame through gesture mode at 12 frames a second, as the camera runs it:
// how often the two halves gave the events they should, and how many other
// gesture events came out.
#pragma once
#include <cstdint>
#include <functional>

#include "sensing/gesture_models.h"
#include "tools/gesture_net/footage.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere::gesture {

struct SessionScore {
  int sessions = 0;
  int there = 0;  // sessions whose motion gave its event
  int back = 0;   // sessions whose motion played back gave the opposite event
  int other = 0;  // gesture events of any other kind, or in the wrong half
};

// `motion` is a swipe (left then right) or a push (push then beckon).
// With `under`, the hand moves over successive stretches of the footage
// instead of a drawn room. `on_run`, when given, sees every frame on which
// the network ran (session, frame, result).
SessionScore play_sessions(ModelSet& models, Motion motion, int count, uint32_t first_seed, const Footage* under,
                           const std::function<void(int, int, const GestureFrame&)>& on_run = {});

}  // namespace tidemere::gesture
