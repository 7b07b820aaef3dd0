// Clips of a person at a desk, drawn from a seed: a cluttered room, a torso
// and head, and a hand on its forearm that swipes, waves, pushes toward the
// camera, pulls back, fidgets or rests, with sensor noise, flicker and
// camera shake. Two appearance families (`style` 0 and 1) differ in hand
// shape, skin, clothing and room, so a model made from one can be measured
// on the other.
#pragma once
#include <cstdint>
#include <vector>

namespace tidemere::gesture {

// The motions the clips show, with the class index the network reports.
enum class Motion {
  swipe_left = 0,    // hand travels toward larger image x (the viewer's left)
  swipe_right = 1,   // toward smaller image x
  wave_slow = 2,     // up and down, about one stroke pair
  wave_fast = 3,     // up and down, two or more stroke pairs
  push = 4,          // toward the camera: the hand grows
  beckon = 5,        // pulled back toward the body: the hand shrinks
  fidget = 6,        // small busy hand movements low in the picture
  farewell = 22,     // side to side with reversals
  still = 25,        // nothing moves but noise
  other = 26,        // the whole picture moves or flickers
};

constexpr Motion all_motions[] = {Motion::swipe_left, Motion::swipe_right, Motion::wave_slow, Motion::wave_fast,
                                  Motion::push,       Motion::beckon,      Motion::fidget,    Motion::farewell,
                                  Motion::still,      Motion::other};

constexpr int clip_side = 224;

// Eight frames, each 224 x 224 BGRA.
struct Clip {
  std::vector<std::vector<uint8_t>> frames;
};

// With `cut_from_stream`, a swipe, push or beckon need not lie wholly
// inside the eight frames: a window cut from a longer stream at any offset
// that holds most of the motion.
Clip draw_clip(Motion motion, uint32_t seed, int style, bool cut_from_stream = false);

// The same motion's hand and forearm drawn over other frames (eight of 224 x
// 224 BGRA, e.g. recorded footage), so the hand moves in front of a real
// camera's noise and a real person's own movements; still and other motions
// draw no hand.
// A person who does not gesture but moves: leaning toward the camera or
// back, swaying or nodding, the hand at rest. The network reports "still".
Clip draw_body_motion(uint32_t seed, int style);

Clip draw_clip_over(Motion motion, uint32_t seed, int style, const Clip& background, bool cut_from_stream = false);

// What a camera at the recognisers' rate sees of the person of a swipe clip
// over a longer while: the hand resting where the swipe starts for
// `rest_frames`, the swipe toward larger image x (eight frames), a rest where
// it ended, the same swipe back toward smaller x, and a rest again.
Clip draw_swipe_session(uint32_t seed, int style, int rest_frames);

// The same for any motion: rest, the motion, rest, the motion played back
// (a push comes back as a beckon, a swipe goes the other way), rest; over
// `under` (224 x 224 BGRA frames, e.g. recorded footage, repeated as
// needed) instead of the drawn room when given.
Clip draw_session(uint32_t seed, int style, int rest_frames, Motion motion,
                  const std::vector<std::vector<uint8_t>>* under);

}  // namespace tidemere::gesture
