/*
 * Turns the arm keypoints of successive frames into at most one interaction event per frame.
 * track_pose keeps a track for each arm, feeds the wrist's position relative to its shoulder to
 * detect_swipe, and gathers candidate swipe, wave and hand events before choosing one by priority
 * and by the time since earlier events. Frames must arrive in time order, because speeds and gaps
 * come from the stored previous time. filter_pose_event and hand_anchor keep no state of their
 * own.
 */
#include "sensing/pose_tracker.h"

#include <algorithm>
#include <cmath>

namespace tidemere {
namespace {

// A NaN coordinate fails these comparisons and so counts as outside.
bool inside(const Keypoint& k) { return k.x >= 0 && k.x <= 1 && k.y >= 0 && k.y <= 1; }

void empty_track(ArmTrack& arm) {
  // With t at 0 or later the next gap is far above 0.65 s, so track_pose starts the arm afresh.
  arm.previous_time = -10;
  arm.fast_count = 0;
  clear_swipe_history(arm.swipe);
}

InteractionEvent event_at(InteractionKind kind, float x, float y, double t, float confidence) {
  InteractionEvent e;
  e.kind = static_cast<int32_t>(kind);
  e.x = x;
  e.y = y;
  e.time = t;
  e.confidence = confidence;
  return e;
}

}  // namespace

void clear_swipe_history(SwipeDetector& detector) {
  // last_swipe_time stays, so samples from before the last swipe still cannot count towards a new
  // one.
  detector.count = 0;
  detector.last_direction = 0;
}

int detect_swipe(SwipeDetector& d, const SwipeSample& sample, float threshold) {
  if (d.count == static_cast<int>(d.history.size())) {
    std::rotate(d.history.begin(), d.history.begin() + 1, d.history.end());
    d.count -= 1;
  }
  d.history[d.count++] = sample;

  const SwipeSample& newest = d.history[d.count - 1];
  float path = 0, sum_dx = 0, score_sum = newest.score, score_max = newest.score;
  int walked = 1;
  for (int k = d.count - 2; k >= 0; --k) {
    const SwipeSample& older = d.history[k];
    // The walk goes back at most 0.55 s and stops at samples older than the last swipe, so one
    // movement is not counted twice.
    if (newest.time - older.time > 0.55 || older.time < d.last_swipe_time) break;
    const SwipeSample& next = d.history[k + 1];
    path += std::hypot(next.x - older.x, next.y - older.y);
    sum_dx += std::abs(next.x - older.x);
    score_sum += older.score;
    score_max = std::max(score_max, older.score);
    walked += 1;
    // A swipe needs three samples: px compares the second-newest with an older one, and would be 0
    // at the first step.
    if (k > d.count - 3) continue;  // from the third-newest sample on
    const float dx = newest.x - older.x;
    const float px = d.history[d.count - 2].x - older.x;
    const bool same_sign = (dx > 0 && px > 0) || (dx < 0 && px < 0);
    if (!same_sign || std::abs(px) < 0.012f || score_max < 0.28f) continue;
    const float reach = std::abs(dx);
    // The net sideways move must reach the threshold, average 0.18 widths per second, keep 77 % of
    // all sideways travel and exceed the vertical move. Over 0.5 s the speed test alone asks for
    // 0.09.
    if (reach < threshold || reach < 0.18f * static_cast<float>(newest.time - older.time) ||
        reach < 0.77f * sum_dx || reach < 1.08f * std::abs(newest.y - older.y))
      continue;
    const int direction = dx > 0 ? 1 : -1;
    // The same direction is not reported again until last_direction is reset, by a cleared history
    // or by a resting arm in track_pose.
    if (direction == d.last_direction) continue;
    d.last_direction = direction;
    d.last_swipe_time = newest.time;
    // Mean score times straightness: a mean of 0.8 with reach 0.2 over a path of 0.25 gives 0.64.
    d.confidence = std::clamp(score_sum / walked * reach / std::max(path, 1e-6f), 0.0f, 1.0f);
    return direction;
  }
  return 0;
}

InteractionEvent track_pose(PoseTracker& tracker, const std::array<ArmPose, 2>& arms, double t, float aspect) {
  const ArmPose& left = arms[0];
  const ArmPose& right = arms[1];
  float d = 0.36f;
  if (left.shoulder.score >= 0.32f && right.shoulder.score >= 0.32f && inside(left.shoulder) && inside(right.shoulder))
    d = std::abs(left.shoulder.x - right.shoulder.x);
  // The swipe threshold grows with the shoulder distance, so nearer people must move further. The
  // default 0.36 gives 0.0828; a distance of 0.2 gives 0.046, raised to 0.065.
  const float m = std::clamp(0.23f * d, 0.065f, 0.105f);

  tracker.presence = 0;
  int shoulders = 0;
  float shoulder_x = 0, shoulder_y = 0;
  InteractionEvent swipe, fast_wave, hand;
  float best_hand = -10;
  for (int side = 0; side < 2; ++side) {
    const Keypoint& s = arms[side].shoulder;
    const Keypoint& w = arms[side].wrist;
    ArmTrack& arm = tracker.arms[side];
    const bool s_valid = s.score >= 0.32f && inside(s);
    if (s_valid) {
      shoulders += 1;
      shoulder_x += 1 - s.x;
      shoulder_y += s.y;
    }
    if (!(s_valid && w.score >= 0.18f && inside(w))) {
      // A wrist lost for up to 0.26 s keeps its track, which bridges short dropouts; a score near
      // zero drops it at once.
      if (t - arm.previous_time > 0.26 || w.score <= 0.01f) empty_track(arm);
      continue;
    }
    tracker.presence = 2;
    const float wx = 1 - w.x, wy = w.y, sx = 1 - s.x, sy = s.y;
    const double dt = t - arm.previous_time;
    // Taking the shoulder away keeps a walking body from looking like a swipe. The aspect factor
    // brings y to frame widths, the unit of x.
    const SwipeSample sample{wx - sx, (wy - sy) * aspect, w.score, t};
    // No speed can be taken from a first sample, a repeated time or a long gap, so this frame only
    // seeds the track.
    if (dt <= 0 || dt > 0.65) {
      empty_track(arm);
      arm.wx = wx, arm.wy = wy, arm.sx = sx, arm.sy = sy;
      arm.previous_time = t;
      arm.last_moving_time = t;
      detect_swipe(arm.swipe, sample, m);
      continue;
    }
    // A gap between 0.35 and 0.65 s still yields a speed, but the older samples no longer form one
    // movement.
    if (dt > 0.35) {
      arm.fast_count = 0;
      clear_swipe_history(arm.swipe);
    }
    const float dwx = wx - arm.wx, dwy = wy - arm.wy;
    const float rel_x = dwx - (sx - arm.sx), rel_y = dwy - (sy - arm.sy);
    const float u = std::hypot(dwx, dwy) / static_cast<float>(dt);
    const float r = std::hypot(rel_x, rel_y) / static_cast<float>(dt);
    // Counts consecutive fast frames; one slower frame returns it to 0, and a wave needs at least
    // two.
    arm.fast_count = (r > 1.2f && u > 0.8f) ? arm.fast_count + 1 : 0;
    if (u > 0.35f) arm.last_moving_time = t;
    // An arm at rest relative to its shoulder may swipe in the same direction again.
    if (t - arm.last_moving_time > 0.38 && r < 0.08f) arm.swipe.last_direction = 0;

    const int direction = detect_swipe(arm.swipe, sample, m);
    if (direction != 0)
      swipe = event_at(direction > 0 ? InteractionKind::right : InteractionKind::left, wx, wy, t, arm.swipe.confidence);

    const float vertical = std::abs(rel_y) * aspect, horizontal = std::abs(rel_x);
    if (arm.fast_count > 1 && vertical > 1.4f * horizontal)
      fast_wave = event_at(InteractionKind::wave, wx, wy, t, w.score * vertical / std::hypot(horizontal, vertical));

    const float h = (sy - wy) + 0.12f * w.score;
    // The wrist must have been still for 0.3 s, which also holds for a newly found one, as its
    // track starts as moving. Of two candidates the higher wrist wins, with a small bonus for its
    // score.
    if (w.score >= 0.32f && inside(w) && t - arm.last_moving_time >= 0.3 && h > best_hand) {
      best_hand = h;
      hand = event_at(InteractionKind::hand, wx, wy, t, w.score);
    }
    arm.wx = wx, arm.wy = wy, arm.sx = sx, arm.sy = sy;
    arm.previous_time = t;
  }

  bool new_person = false;
  float px = 0, py = 0;
  if (shoulders > 0) {
    tracker.presence = std::max(tracker.presence, 1);
    new_person = t - tracker.last_seen_time > 1.5;
    tracker.last_seen_time = t;
    px = shoulder_x / shoulders;
    py = shoulder_y / shoulders;
  }

  // The order of these checks is the priority: swipe, wave, person, hand. Swipes and waves share
  // last_swipe_time, which then holds back waves, hands and moved persons for 1.2 s.
  if (swipe.kind && t - tracker.last_swipe_time >= 0.125) {
    tracker.last_swipe_time = t;
    return swipe;
  }
  if (fast_wave.kind && t - tracker.last_swipe_time > 1.2) {
    tracker.last_swipe_time = t;
    return fast_wave;
  }
  if (shoulders > 0) {
    // Both shoulders are required, because losing one shifts the mean position without any real
    // movement.
    const bool moved = shoulders == 2 && t - tracker.last_person_time > 1.2 && t - tracker.last_swipe_time > 1.2 &&
                       std::hypot(px - tracker.last_person_x, py - tracker.last_person_y) > 0.17f;
    if (new_person || moved) {
      tracker.last_person_time = t;
      tracker.last_person_x = px;
      tracker.last_person_y = py;
      return event_at(InteractionKind::person, px, py, t, -1);
    }
  }
  if (hand.kind && t - tracker.last_hand_time > 0.65 && t - tracker.last_swipe_time > 1.2) {
    tracker.last_hand_time = t;
    return hand;
  }
  return InteractionEvent{};
}

InteractionEvent filter_pose_event(const InteractionEvent& event, double t, double last_emit_time,
                                   double& last_fast_wave_time) {
  const auto kind = static_cast<InteractionKind>(event.kind);
  if (kind == InteractionKind::wave) {
    last_fast_wave_time = t;
    return InteractionEvent{};
  }
  // Swipes found from the pose are dropped too, as only person and hand can pass.
  if ((kind == InteractionKind::person || kind == InteractionKind::hand) && t - last_emit_time > 0.85) return event;
  return InteractionEvent{};
}

HandAnchor hand_anchor(const std::array<ArmPose, 2>& arms) {
  float x = 0, y = 0, score = -1;
  float best = -1e9f;
  for (const ArmPose& arm : arms) {
    if (arm.wrist.score < 0.28f) continue;
    // Height above the shoulder counts for less than the score: 0.5 higher adds 0.15.
    const float rank = (arm.shoulder.y - arm.wrist.y) * 0.3f + arm.wrist.score;
    if (rank > best) {
      best = rank;
      x = arm.wrist.x, y = arm.wrist.y, score = arm.wrist.score;
    }
  }
  // Still -1 when no wrist scored 0.28. The weaker shoulder's score then decides, since the
  // mid-point needs both.
  if (score < 0) {
    x = (arms[0].shoulder.x + arms[1].shoulder.x) / 2;
    y = (arms[0].shoulder.y + arms[1].shoulder.y) / 2;
    score = std::min(arms[0].shoulder.score, arms[1].shoulder.score);
  }
  if (score < 0.18f) return {};
  return {std::clamp(1 - x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

}  // namespace tidemere
