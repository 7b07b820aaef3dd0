/*
 * Measures the live gesture path on drawn sessions. play_sessions maps the motion to the two
 * events it should cause, draws each session, feeds its frames in order to gesture_mode_frame and
 * sorts the events that come back. All sessions share the caller's ModelSet and one clock that
 * only moves forward.
 */
#include "tools/gesture_net/session_play.h"

#include "platform/error.h"

namespace tidemere::gesture {
namespace {

constexpr int rest_frames = 12;
constexpr double fps = 12;

// Relies on the enumerators from left to farewell being contiguous; one inserted between them
// would count as a gesture too.
bool is_gesture(int kind) {
  return kind == static_cast<int>(InteractionKind::wave) ||
         (kind >= static_cast<int>(InteractionKind::left) && kind <= static_cast<int>(InteractionKind::farewell));
}

}  // namespace

SessionScore play_sessions(ModelSet& models, Motion motion, int count, uint32_t first_seed, const Footage* under,
                           const std::function<void(int, int, const GestureFrame&)>& on_run) {
  int there_kind = 0, back_kind = 0;
  if (motion == Motion::swipe_left) {
    there_kind = static_cast<int>(InteractionKind::left), back_kind = static_cast<int>(InteractionKind::right);
  } else if (motion == Motion::push) {
    there_kind = static_cast<int>(InteractionKind::push), back_kind = static_cast<int>(InteractionKind::beckon);
  } else {
    throw Error("Sessions are of swipes or pushes");
  }
  SessionScore score;
  score.sessions = count;
  // Must match the layout draw_session makes: 3 * 12 + 16 = 52 frames, with the motion at 12 to 19
  // and its reverse at 32 to 39, so middle is 32.
  const int length = 3 * rest_frames + 16;
  // The motion back starts here; events before it belong to the first.
  const int middle = 2 * rest_frames + 8;
  double t = 1000;
  int footage_at = 0;
  for (int k = 0; k < count; ++k) {
    std::vector<std::vector<uint8_t>> background;
    if (under) {
      // Starts over when a whole stretch no longer fits: 120 frames give stretches at 0 and 52,
      // then 0 again.
      if (footage_at + length > under->frames) footage_at = 0;
      background = footage_stretch(*under, footage_at, length, 1, 0.5f, 0.5f);
      footage_at += length;
    }
    const Clip session = draw_session(first_seed + k, 1, rest_frames, motion, under ? &background : nullptr);
    bool found_there = false, found_back = false;
    t += 2;  // a pause: the clip and the trackers start afresh
    for (int f = 0; f < static_cast<int>(session.frames.size()); ++f, t += 1 / fps) {
      const GestureFrame r =
          gesture_mode_frame(models, session.frames[f].data(), clip_side * 4, clip_side, clip_side, t);
      if (on_run && r.gesture_ran) on_run(k, f, r);
      if (!is_gesture(r.event.kind)) continue;
      // A right event repeated within its half still counts once, as it only sets a flag, while
      // each stray event adds to other.
      if (r.event.kind == (f < middle ? there_kind : back_kind)) {
        (f < middle ? found_there : found_back) = true;
      } else {
        ++score.other;
      }
    }
    score.there += found_there;
    score.back += found_back;
  }
  return score;
}

}  // namespace tidemere::gesture
