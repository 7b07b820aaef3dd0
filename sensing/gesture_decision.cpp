/*
 * Turns the class scores of one network run into at most one event, using the memory of earlier
 * runs. A caller first asks should_run_reversed with the forward scores, then passes both results
 * to decide_gesture. There the forward winner is filtered, possibly replaced by the reversed
 * result, counted towards a swipe streak, possibly replaced by a farewell, and finally held until
 * a second run confirms it. The limits are in seconds, so the time passed in has to move forward
 * between runs.
 */
#include "sensing/gesture_decision.h"

#include <algorithm>

namespace tidemere {
namespace {

constexpr int none = 0;
constexpr int wave = static_cast<int>(InteractionKind::wave);
constexpr int left = static_cast<int>(InteractionKind::left);
constexpr int right = static_cast<int>(InteractionKind::right);
constexpr int push = static_cast<int>(InteractionKind::push);
constexpr int beckon = static_cast<int>(InteractionKind::beckon);
constexpr int farewell = static_cast<int>(InteractionKind::farewell);

struct Ranking {
  int best = 0;
  float best_score = 0;
  float second_score = 0;
};

Ranking rank(const GestureScores& scores) {
  Ranking r;
  r.best_score = scores[0];
  for (int k = 1; k < gesture_class_count; ++k)
    if (scores[k] > r.best_score) {
      r.best = k;
      r.best_score = scores[k];
    }
  // Starts below any real score so that negative scores rank correctly too.
  r.second_score = -1e30f;
  for (int k = 0; k < gesture_class_count; ++k)
    if (k != r.best) r.second_score = std::max(r.second_score, scores[k]);
  return r;
}

// These classes produce no event themselves, but a confident one holds off a farewell for 0.55 s.
bool is_hand_activity(int c) { return (c >= 6 && c <= 11) || (c >= 18 && c <= 21) || c == 24; }

int event_of_class(int c) {
  switch (c) {
    case gesture_class::swipe_left: return left;
    case gesture_class::swipe_right: return right;
    case gesture_class::wave_a:
    case gesture_class::wave_b: return wave;
    case gesture_class::push: return push;
    case gesture_class::beckon: return beckon;
    case gesture_class::farewell: return farewell;
    default: return none;
  }
}

}  // namespace

// The streak, the previous event and the hand activity time are left alone; they age out through
// their own time limits.
void reset_gesture_decision(GestureDecision& d) {
  d.candidate = none;
  d.candidate_score = 0;
  d.last_emitted = none;
  d.last_fast_wave_time = -10;
  d.last_emit_time = -10;
  d.quiet_since = -10;
}

bool should_run_reversed(const GestureDecision& d, const GestureScores& forward, double t, double last_motion_time,
                         double farewell_time) {
  if (t - farewell_time < 0.27) return false;
  const Ranking r = rank(forward);
  // After an event settled by the reversed clip, push and beckon keep being checked that way for
  // 1.7 s, so the answer does not flip midway.
  const bool recent_reversal = d.last_reversed && t - d.last_emit_time < 1.7;
  if (recent_reversal && (r.best == gesture_class::push || r.best == gesture_class::beckon)) return true;
  const bool ambiguous = r.best == gesture_class::wave_a || r.best == gesture_class::wave_b ||
                         r.best == gesture_class::other_motion || r.best_score < 0.6f;
  return t - last_motion_time < 0.55 && t - d.last_fast_wave_time >= 0.45 && ambiguous;
}

InteractionEvent decide_gesture(GestureDecision& d, const GestureScores& forward, const GestureScores* reversed,
                                double t, const HandAnchor& anchor, double farewell_time, float farewell_confidence) {
  const Ranking r = rank(forward);
  if (is_hand_activity(r.best) && r.best_score >= 0.58f) d.hand_activity_time = t;

  int event = event_of_class(r.best);
  float score = r.best_score;
  bool from_reversal = false;
  // A best score of 0.70 with a second of 0.60 is dropped, as the lead is only 0.10.
  if (r.best_score < 0.64f || r.best_score - r.second_score < 0.15f ||
      (event == wave && t - d.last_fast_wave_time > 0.65))
    event = none;

  if (reversed) {
    const Ranking rr = rank(*reversed);
    if ((rr.best == gesture_class::push || rr.best == gesture_class::beckon) && rr.best_score > 0.94f) {
      // Played backwards, a push looks like a beckon and the other way round, so the winner is
      // swapped.
      const int flipped = rr.best == gesture_class::push ? beckon : push;
      const bool continues = d.last_reversed && t - d.last_emit_time < 1.7 && d.last_emitted == flipped &&
                             (event == push || event == beckon);
      if (event == none || continues) {
        event = flipped;
        score = rr.best_score;
        from_reversal = true;
      }
    }
  }

  if (t - d.streak_time > 0.82) d.streak_count = 0;
  // A swipe counts once two successive runs agree on it within 0.44 s.
  if ((event == left || event == right) && event == d.previous_event && t - d.previous_time < 0.44 &&
      score >= 0.72f) {
    const bool running = d.streak_count > 0;
    // The same direction does not count twice in a row: left, right, left makes 3, while left,
    // left stays at 1.
    if (!(running && event == d.last_counted)) {
      d.streak_minimum = running ? std::min(d.streak_minimum, score) : score;
      d.streak_count += 1;
      d.streak_time = t;
      d.last_counted = event;
    }
  }
  // Stored before the farewell substitution, so the streak keeps comparing the swipes themselves.
  d.previous_event = event;
  d.previous_time = t;

  if ((t - farewell_time < 0.27 || d.streak_count >= 3) && t - d.hand_activity_time > 0.55 &&
      (event == none || event == wave || event == left || event == right)) {
    event = farewell;
    score = d.streak_count >= 3 ? d.streak_minimum : farewell_confidence;
    from_reversal = false;
    // Being its own candidate lets a farewell pass the two-run check below at once; its evidence
    // already spans several strokes.
    if (d.candidate != farewell) {
      d.candidate = farewell;
      d.candidate_score = score;
      d.candidate_reversed = false;
    }
  }

  if (event == none) {
    d.candidate = none;
    if (d.quiet_since < -9) d.quiet_since = t;
    // More than 0.42 s without an event allows the same gesture to be emitted again.
    if (t - d.quiet_since > 0.42) d.last_emitted = none;
    return InteractionEvent{};
  }
  d.quiet_since = -10;
  if (d.candidate != event) {
    d.candidate = event;
    d.candidate_score = score;
    d.candidate_reversed = from_reversal;
    return InteractionEvent{};
  }
  // A different gesture needs no quiet spell, just 0.45 s since the last emission.
  if (d.last_emitted == event || t - d.last_emit_time < 0.45) return InteractionEvent{};
  InteractionEvent e;
  e.kind = event;
  e.x = anchor.x;
  e.y = anchor.y;
  e.time = t;
  // The mean of the candidate's first score and the current one: 0.7 and 0.8 give 0.75.
  e.confidence = std::clamp((score + d.candidate_score) / 2, 0.0f, 1.0f);
  d.last_emit_time = t;
  d.last_emitted = event;
  d.last_reversed = from_reversal || d.candidate_reversed;
  return e;
}

}  // namespace tidemere
