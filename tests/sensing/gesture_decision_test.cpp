/*
 * Feeds made-up class scores with explicit times to decide_gesture and checks which gesture kind
 * comes out of each run. The GestureDecision object carries the history from run to run, so the
 * order and spacing of the runs matter as much as the scores. The cases cover confirmation by a
 * second run, repeats, score limits, spacing between gestures, the two ways to a farewell, and the
 * use of a reversed clip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sensing/gesture_decision.h"

namespace tidemere {
namespace {

// These are the kinds that decide_gesture returns. They are numbered apart from the gesture_class
// values that index the scores, so the two must not be mixed.
constexpr int none = 0, wave = 3, left = 6, right = 7, push = 8, beckon = 9, farewell = 10;

// A negative winner leaves every class at 0.01, which stands for a quiet run.
GestureScores scores_for(int winner, float score = 0.9f) {
  GestureScores s{};
  s.fill(0.01f);
  if (winner >= 0) s[winner] = score;
  return s;
}

struct ModelRun {
  double t;
  int winner;
  float score;
};

// The decision state belongs to the caller, so a second call with the same d continues its history
// and needs later times. The null pointer means no reversed scores, and the default farewell time
// of -10 lies well before any run.
std::vector<int> decide_all(GestureDecision& d, const std::vector<ModelRun>& runs, double farewell_time = -10) {
  std::vector<int> out;
  for (const ModelRun& r : runs) {
    const auto forward = scores_for(r.winner, r.score);
    out.push_back(decide_gesture(d, forward, nullptr, r.t, {0.4f, 0.3f}, farewell_time, 0.8f).kind);
  }
  return out;
}

// The quiet run at 0.75 does not free the gesture, as push wins again at 1.0. The quiet runs from
// 1.5 to 2.0 do, and push then needs two new wins, at 2.25 and 2.5.
TEST(GestureDecision, AClassMustWinTwoRunsAndIsNotRepeatedUntilQuiet) {
  GestureDecision d;
  using V = std::vector<int>;
  EXPECT_EQ(decide_all(d, {{0.0, gesture_class::push, 0.9f}, {0.25, gesture_class::push, 0.9f}}), (V{none, push}));
  // Still pushing: no second push; a short quiet spell is not enough.
  EXPECT_EQ(decide_all(d, {{0.5, gesture_class::push, 0.9f}, {0.75, -1, 0}, {1.0, gesture_class::push, 0.9f},
                           {1.25, gesture_class::push, 0.9f}}),
            (V{none, none, none, none}));
  // Quiet for more than 0.42 s: the same gesture may come again.
  EXPECT_EQ(decide_all(d, {{1.5, -1, 0}, {1.75, -1, 0}, {2.0, -1, 0}, {2.25, gesture_class::push, 0.9f},
                           {2.5, gesture_class::push, 0.9f}}),
            (V{none, none, none, none, push}));
}

TEST(GestureDecision, WeakOrCloseScoresGiveNothing) {
  GestureDecision d;
  EXPECT_EQ(decide_all(d, {{0, gesture_class::beckon, 0.6f}, {0.25, gesture_class::beckon, 0.6f}}),
            (std::vector<int>{none, none}));
  GestureScores close = scores_for(gesture_class::beckon, 0.8f);
  // The 7 is a class index, not the kind named right above. The lead is only 0.8 - 0.7 = 0.1.
  close[7] = 0.7f;  // the runner-up within 0.15
  for (double t : {1.0, 1.25})
    EXPECT_EQ(decide_gesture(d, close, nullptr, t, {}, -10, 0).kind, none);
}

// wave_a and wave_b count as the same gesture, so one win of each makes the two runs. The first
// pair fails only for lack of wrist motion.
TEST(GestureDecision, AWaveNeedsAFastWristMotion) {
  GestureDecision d;
  EXPECT_EQ(decide_all(d, {{0, gesture_class::wave_a, 0.9f}, {0.25, gesture_class::wave_b, 0.9f}}),
            (std::vector<int>{none, none}));
  d.last_fast_wave_time = 0.3;
  EXPECT_EQ(decide_all(d, {{0.5, gesture_class::wave_a, 0.9f}, {0.75, gesture_class::wave_b, 0.9f}}),
            (std::vector<int>{none, wave}));
}

// Push comes at 0.2. Beckon has its two wins by 0.4, but that is only 0.2 s later; at 0.66 the gap
// is 0.46 s and it is let through.
TEST(GestureDecision, DifferentGesturesAreAtLeastPointFourFiveApart) {
  GestureDecision d;
  EXPECT_EQ(decide_all(d, {{0, gesture_class::push, 0.9f}, {0.2, gesture_class::push, 0.9f},
                           {0.3, gesture_class::beckon, 0.9f}, {0.4, gesture_class::beckon, 0.9f},
                           {0.66, gesture_class::beckon, 0.9f}}),
            (std::vector<int>{none, push, none, none, beckon}));
}

// The swipes are confirmed at 0.25, 0.75 and 1.25, each 0.5 s after the last, so the spacing rule
// does not hold them back. The third is reported as a farewell in place of a left swipe.
TEST(GestureDecision, ThreeAlternatingSwipesMakeAFarewell) {
  GestureDecision d;
  const auto out = decide_all(d, {{0.0, gesture_class::swipe_left, 0.9f}, {0.25, gesture_class::swipe_left, 0.9f},
                                  {0.5, gesture_class::swipe_right, 0.9f}, {0.75, gesture_class::swipe_right, 0.9f},
                                  {1.0, gesture_class::swipe_left, 0.9f}, {1.25, gesture_class::swipe_left, 0.9f}});
  EXPECT_EQ(out, (std::vector<int>{none, left, none, right, none, farewell}));
  // ... unless a hand-activity class won a run just before.
  GestureDecision busy;
  // The 8 in the run at 0.9 is a class index, not the kind push.
  auto runs = std::vector<ModelRun>{{0.0, gesture_class::swipe_left, 0.9f}, {0.25, gesture_class::swipe_left, 0.9f},
                               {0.5, gesture_class::swipe_right, 0.9f}, {0.75, gesture_class::swipe_right, 0.9f},
                               {0.9, 8, 0.9f}, {1.0, gesture_class::swipe_left, 0.9f},
                               {1.25, gesture_class::swipe_left, 0.9f}};
  const auto held = decide_all(busy, runs);
  EXPECT_EQ(std::count(held.begin(), held.end(), farewell), 0);
}

TEST(GestureDecision, TheFarewellDetectorMakesAFarewellAtOnce) {
  GestureDecision d;
  // No class wins here. The detector time, 0.1 s before the run, is enough, and no second run is
  // needed.
  EXPECT_EQ(decide_all(d, {{5.0, -1, 0}}, 4.9), (std::vector<int>{farewell}));
}

TEST(GestureDecision, AReversedClipTellsBeckonFromPush) {
  GestureDecision d;
  const GestureScores unsure = scores_for(gesture_class::other_motion, 0.5f);
  // A push played backwards looks like a beckon, so a push win on the reversed clip is reported as
  // beckon. It still takes two runs.
  const GestureScores reversed = scores_for(gesture_class::push, 0.97f);
  EXPECT_TRUE(should_run_reversed(d, unsure, 1.0, 0.9, -10));
  EXPECT_EQ(decide_gesture(d, unsure, &reversed, 1.0, {}, -10, 0).kind, none);
  EXPECT_EQ(decide_gesture(d, unsure, &reversed, 1.25, {}, -10, 0).kind, beckon);
  EXPECT_TRUE(d.last_reversed);
  // No reversed run when the crop has been still, or right after a farewell.
  EXPECT_FALSE(should_run_reversed(GestureDecision{}, unsure, 1.0, 0.2, -10));
  // The farewell at 0.8 is only 0.2 s old; the other inputs match the call that returned true.
  EXPECT_FALSE(should_run_reversed(GestureDecision{}, unsure, 1.0, 0.9, 0.8));
}

}  // namespace
}  // namespace tidemere
