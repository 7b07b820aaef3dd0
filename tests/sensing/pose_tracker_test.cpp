#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sensing/pose_tracker.h"

namespace tidemere {
namespace {

constexpr int none = 0, person = 1, hand = 2, wave = 3, left = 6, right = 7;

// A viewer facing the camera: shoulders at image x 0.35 and 0.65, y 0.6;
// wrists given per frame (image coordinates, score).
std::array<ArmPose, 2> viewer(float lwx = 0, float lwy = 0, float lws = 0, float rwx = 0, float rwy = 0,
                              float rws = 0) {
  std::array<ArmPose, 2> arms;
  arms[0].shoulder = {0.65f, 0.6f, 0.9f};  // the viewer's left shoulder is on the image's right
  arms[1].shoulder = {0.35f, 0.6f, 0.9f};
  arms[0].wrist = {lwx, lwy, lws};
  arms[1].wrist = {rwx, rwy, rws};
  return arms;
}

std::vector<int> kinds_over(PoseTracker& tracker, double from, double to, double step,
                            const std::function<std::array<ArmPose, 2>(double)>& pose) {
  std::vector<int> kinds;
  for (double t = from; t < to; t += step) {
    const int k = track_pose(tracker, pose(t), t, 0.75f).kind;
    if (k) kinds.push_back(k);
  }
  return kinds;
}

TEST(PoseTracker, APersonIsAnnouncedOnceWhileStandingStill) {
  PoseTracker tracker;
  auto still = [](double) { return viewer(); };
  EXPECT_EQ(kinds_over(tracker, 0, 5, 1 / 12.0, still), std::vector<int>{person});
  EXPECT_EQ(tracker.presence, 1);
  // Gone for less than 1.5 s: no new announcement; longer: announced again.
  EXPECT_TRUE(kinds_over(tracker, 6.2, 7, 1 / 12.0, still).empty());
  EXPECT_EQ(kinds_over(tracker, 8.8, 9.5, 1 / 12.0, still), std::vector<int>{person});
}

TEST(PoseTracker, APersonWhoMovesFarIsAnnouncedAgainAtMostEverySecondAndAHalf) {
  PoseTracker tracker;
  track_pose(tracker, viewer(), 0, 0.75f);
  auto shifted = [](double t) {
    auto arms = viewer();
    const float dx = t < 1.0 ? 0 : 0.25f;  // steps 0.25 to the side at t = 1
    arms[0].shoulder.x -= dx;
    arms[1].shoulder.x -= dx;
    return arms;
  };
  const auto kinds = kinds_over(tracker, 0.1, 3, 0.1, shifted);
  EXPECT_EQ(kinds, std::vector<int>{person});  // at t > 1.2, once
}

TEST(PoseTracker, ARaisedStillHandRepeatsAtMostEveryPointSixFiveSeconds) {
  PoseTracker tracker;
  auto raised = [](double) { return viewer(0.7f, 0.3f, 0.8f); };
  std::vector<double> times;
  for (double t = 0; t < 3; t += 1 / 12.0) {
    const auto e = track_pose(tracker, raised(t), t, 0.75f);
    if (e.kind == hand) times.push_back(t);
  }
  ASSERT_GE(times.size(), 3u);
  for (size_t k = 1; k < times.size(); ++k) EXPECT_GT(times[k] - times[k - 1], 0.65 - 1e-9);
  EXPECT_EQ(tracker.presence, 2);
}

TEST(PoseTracker, AnArmSwipeIsReportedWithItsDirectionAndHoldsBackHands) {
  PoseTracker tracker;
  // The right wrist sweeps across the image from x 0.2 to 0.8 in half a
  // second: mirrored, that is toward the screen's left.
  std::vector<int> kinds;
  for (int k = 0; k <= 18; ++k) {
    const double t = k / 12.0;
    const float x = k < 6 ? 0.2f : std::min(0.8f, 0.2f + (k - 6) * 0.1f);
    kinds.push_back(track_pose(tracker, viewer(0, 0, 0, x, 0.55f, 0.8f), t, 0.75f).kind);
  }
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), left), kinds.end());
  EXPECT_EQ(std::find(kinds.begin(), kinds.end(), right), kinds.end());
  // A still raised hand right after the swipe is held back for 1.2 s.
  const double swipe = tracker.last_swipe_time;
  for (double t = swipe + 0.1; t < swipe + 1.15; t += 1 / 12.0)
    EXPECT_NE(track_pose(tracker, viewer(0, 0, 0, 0.8f, 0.3f, 0.8f), t, 0.75f).kind, hand) << t;
}

TEST(PoseTracker, AFastUpAndDownWristIsAFastWave) {
  PoseTracker tracker;
  bool seen = false;
  for (int k = 0; k < 24; ++k) {
    const double t = k / 12.0;
    const float y = (k % 2) ? 0.25f : 0.45f;  // 0.2 up and down every frame
    seen |= track_pose(tracker, viewer(0.75f, y, 0.8f), t, 0.75f).kind == wave;
  }
  EXPECT_TRUE(seen);
}

TEST(PoseFilter, FastWavesOnlyMarkTimeAndPoseEventsWaitForGestures) {
  double fast = -10;
  InteractionEvent e;
  e.kind = wave;
  EXPECT_EQ(filter_pose_event(e, 3.0, -10, fast).kind, none);
  EXPECT_EQ(fast, 3.0);
  e.kind = hand;
  EXPECT_EQ(filter_pose_event(e, 3.0, 2.2, fast).kind, none);  // a gesture 0.8 s ago
  EXPECT_EQ(filter_pose_event(e, 3.0, 2.1, fast).kind, hand);
  e.kind = left;
  EXPECT_EQ(filter_pose_event(e, 3.0, -10, fast).kind, none);
}

TEST(HandAnchor, RaisedWristElseShouldersElseCentre) {
  auto arms = viewer(0.7f, 0.3f, 0.8f, 0.3f, 0.7f, 0.9f);
  HandAnchor a = hand_anchor(arms);  // the raised left wrist wins over the lower right
  EXPECT_FLOAT_EQ(a.x, 1 - 0.7f);
  EXPECT_FLOAT_EQ(a.y, 0.3f);
  a = hand_anchor(viewer());
  EXPECT_FLOAT_EQ(a.x, 0.5f);
  EXPECT_FLOAT_EQ(a.y, 0.6f);
  auto faint = viewer();
  faint[0].shoulder.score = 0.1f;
  a = hand_anchor(faint);
  EXPECT_FLOAT_EQ(a.x, 0.5f);
  EXPECT_FLOAT_EQ(a.y, 0.5f);
}

}  // namespace
}  // namespace tidemere
