/*
 * Runs each response of a school, such as gathering, scattering, swimming aside or following a
 * moving point, and checks the activity, target and timer the fish receive. Most tests build a
 * school, place some fish by hand, call the response and read the fish back without any simulation
 * step in between. Following builds up over time, so its tests call follow once per frame with an
 * advancing clock. The last test covers the conversion of screen points to tank positions.
 */
#include "life/fish_responses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/life/test_layouts.h"

namespace tidemere {
namespace {

FishSchool school_of(int count, const ReefLayout& layout = ReefLayout{}) {
  FishSchool school;
  populate(school, layout, 0, count);
  return school;
}

int count_in(const FishSchool& school, Activity activity) {
  int n = 0;
  for (const Fish& f : school.fish) n += f.activity == activity ? 1 : 0;
  return n;
}

// The limits themselves count as inside. The front of the box is at z = 0.24 and the back at
// -0.39.
bool inside_target_box(Vec3 t) {
  return t.x >= -0.56f && t.x <= 0.56f && t.y >= 0.1f && t.y <= 0.53f && t.z >= -0.39f && t.z <= 0.24f;
}

TEST(Responses, GatherFormsADiscInFrontOfTheClampedPoint) {
  FishSchool school = school_of(10);
  gather(school, {0.9f, 0.05f, 0.0f});
  for (int i = 0; i < 10; ++i) {
    const Fish& f = school.fish[i];
    EXPECT_EQ(f.activity, Activity::gathering);
    EXPECT_EQ(f.timer, 4.4f);
    // The point (0.9, 0.05) is clamped to (0.32, 0.24). The square root of the index spreads the
    // fish evenly over the disc's area, and 2.4 radians per fish keeps them from lining up. Fish 0
    // has r = 0.21 * sqrt(0.05), about 0.047, and so lands at x = 0.367.
    const float r = 0.21f * std::sqrt((i + 0.5f) / 10.0f);
    EXPECT_NEAR(f.target.x, 0.32f + r * std::cos(2.4f * i), 1e-6f);
    EXPECT_NEAR(f.target.y, 0.24f + 0.43f * r * std::sin(2.4f * i), 1e-6f);
    // Four depth layers, from 0.24 back to 0.192, keep neighbours in the order from sharing a
    // plane.
    EXPECT_FLOAT_EQ(f.target.z, 0.24f - 0.016f * (i % 4));
  }
}

TEST(Responses, ApproachMovesAtMostTheFourNearest) {
  struct Case {
    int fish, moved;
  };
  for (const Case c : {Case{3, 3}, Case{10, 4}}) {
    FishSchool school = school_of(c.fish);
    approach(school, ReefLayout{}, {0.0f, 0.3f, 5.0f});
    EXPECT_EQ(count_in(school, Activity::approach), c.moved) << c.fish;
    for (const Fish& f : school.fish) {
      if (f.activity != Activity::approach) continue;
      EXPECT_TRUE(inside_target_box(f.target));
      // Up to three steps of 0.027 away from the front plane, although the point given lies far
      // outside the tank at z = 5.
      EXPECT_NEAR(f.target.z, 0.24f, 0.027f * 3 + 1e-6f);
    }
  }
}

TEST(Responses, ApproachSkipsGuidedAndFranticFishButKeepsTheirPlace) {
  FishSchool school = school_of(6);
  for (Fish& f : school.fish) {
    f.x = 0.5f;  // all far away ...
    f.y = 0.3f;
    f.z = 0.2f;
  }
  school.fish[2].x = 0.0f;  // ... except the nearest two
  school.fish[4].x = 0.01f;
  school.fish[2].activity = Activity::guided;
  const float timer2 = school.fish[2].timer;
  approach(school, ReefLayout{}, {0.0f, 0.3f, 0.24f});
  EXPECT_EQ(school.fish[2].activity, Activity::guided);
  EXPECT_EQ(school.fish[2].timer, timer2);
  EXPECT_EQ(school.fish[4].activity, Activity::approach);
  // Fish 2 is nearest and still counts as first although it isn't moved. If it were left out of
  // the ranking, fish 4 would get the timer of the first place.
  EXPECT_FLOAT_EQ(school.fish[4].timer, 5.3f);  // second place
}

TEST(Responses, GlobalScatterStartlesEveryFishOutwardAndBack) {
  FishSchool school = school_of(10);
  const Vec3 clap{0.0f, 0.3f, 0.24f};
  const std::vector<Fish> before = school.fish;
  scatter(school, ReefLayout{}, clap, true);
  for (size_t i = 0; i < school.fish.size(); ++i) {
    const Fish& f = school.fish[i];
    EXPECT_EQ(f.activity, Activity::startle);
    EXPECT_EQ(f.timer, 2.6f);
    EXPECT_TRUE(inside_target_box(f.target));
    // Fish left of the clap must go further left and the rest further right. The tolerance admits
    // a target at the fish's own x.
    if (before[i].x < clap.x) {
      EXPECT_LT(f.target.x, before[i].x + 1e-6f);
    }
    else EXPECT_GT(f.target.x, before[i].x - 1e-6f);
    // At most 0.11 in front of the back limit, so z is -0.28 or less.
    EXPECT_LE(f.target.z, 0.055f * 2 - 0.39f + 1e-6f);
  }
}

TEST(Responses, LocalScatterOnlyReachesFishNearThePoint) {
  FishSchool school = school_of(4);
  school.fish[0].x = -0.5f;
  school.fish[0].y = 0.3f;
  school.fish[1].x = 0.5f;
  school.fish[1].y = 0.3f;
  // Remembered because the starting activity comes from populate and isn't fixed here.
  const Activity far_activity = school.fish[1].activity;
  scatter(school, ReefLayout{}, {-0.45f, 0.3f, 0.2f}, false);
  EXPECT_EQ(school.fish[0].activity, Activity::startle);
  EXPECT_EQ(school.fish[0].timer, 1.5f);
  EXPECT_EQ(school.fish[1].activity, far_activity);
}

TEST(Responses, SwimSideRestartsGuidedSwimsAndLeavesFishAtTheWall) {
  FishSchool school = school_of(4);
  // Already at the left edge of the target box, so this fish has no room to go further left.
  school.fish[3].x = -0.56f;
  const Fish wall = school.fish[3];
  swim_side(school, ReefLayout{}, -1);
  for (int i = 0; i < 3; ++i) {
    const Fish& f = school.fish[i];
    EXPECT_EQ(f.activity, Activity::guided);
    EXPECT_LT(f.target.x, f.x);
    EXPECT_GE(f.guide_duration, 3.13f);
    EXPECT_LE(f.guide_duration, 3.97f);
    EXPECT_EQ(f.timer, f.guide_duration);
  }
  EXPECT_EQ(school.fish[3].activity, wall.activity);
  EXPECT_EQ(school.fish[3].target, wall.target);
  // A second "left" one second later restarts the swim of every fish that can still go left.
  for (Fish& f : school.fish) f.timer -= 1.0f;
  swim_side(school, ReefLayout{}, -1);
  // After the second was taken off above, the timers match the durations only if the new call
  // started the swims afresh.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(school.fish[i].timer, school.fish[i].guide_duration);
}

TEST(Responses, SwimAwayHeadsForTheBack) {
  FishSchool school = school_of(5);
  swim_away(school, ReefLayout{});
  for (const Fish& f : school.fish) {
    EXPECT_EQ(f.activity, Activity::guided);
    EXPECT_EQ(f.timer, 3.6f);
    EXPECT_EQ(f.guide_duration, 0.0f);
    // The back zone ends at 0.09 - 0.39 = -0.30, but a fish already deeper, say at -0.35, must not
    // be brought forward.
    EXPECT_LE(f.target.z, std::min(f.z, 0.045f * 2 - 0.39f) + 1e-6f);
  }
}

TEST(Responses, MotionFollowTakesAFewNearestFish) {
  struct Case {
    int fish, most;
  };
  for (const Case c : {Case{28, 6}, Case{10, 3}, Case{4, 2}}) {
    FishSchool school = school_of(c.fish);
    for (Fish& f : school.fish) {  // everybody close to the target
      f.x = 0.0f;
      f.y = 0.3f;
      f.z = 0.1f;
    }
    int most_feeding = 0;
    double t = 1.0;
    for (int frame = 0; frame < 120; ++frame, t += 1.0 / 60.0) {
      follow(school, ReefLayout{}, {0.02f, 0.3f, 0.1f}, t);
      // The highest count over the 120 frames is kept, so it doesn't matter in which frame the
      // fish join. Two seconds is also shorter than the 3.7 seconds a follower stays engaged at
      // the least.
      most_feeding = std::max(most_feeding, count_in(school, Activity::feeding));
    }
    EXPECT_EQ(most_feeding, c.most) << c.fish;
  }
}

TEST(Responses, AFollowerThatHoversOnTheTargetRestsAWhile) {
  FishSchool school = school_of(1);
  Fish& f = school.fish[0];
  f.x = 0.0f;
  f.y = 0.3f;
  f.z = 0.1f;
  double t = 1.0;
  // Negative means no rest seen yet; the loop ends at the first frame with a rest, or after ten
  // seconds, and then the ASSERT below fails.
  double rest_from = -1;
  for (int frame = 0; frame < 60 * 10 && rest_from < 0; ++frame, t += 1.0 / 60.0) {
    follow(school, ReefLayout{}, {0.0f, 0.3f, 0.1f}, t);
    if (f.follow_rest_until > t) rest_from = t;
  }
  ASSERT_GT(rest_from, 0.0);
  // The clock starts at 1.0, so that is subtracted to get the time spent following.
  EXPECT_GT(rest_from - 1.0, 3.7);  // engaged for 3.7 .. 5.9 s
  EXPECT_LT(rest_from - 1.0, 6.0);
  EXPECT_GE(f.follow_rest_until - rest_from, 1.8 - 1e-9);
  EXPECT_LE(f.follow_rest_until - rest_from, 2.5 + 1e-9);
}

TEST(Responses, ScreenPointsLandOnTheirPlanes) {
  struct Case {
    float x, y;
    bool motion;
    float z;
  };
  for (const Case c : {Case{0.5f, 0.5f, false, 0.24f}, Case{0.1f, 0.9f, false, 0.24f}, Case{0.7f, 0.2f, true, 0.1f}}) {
    const Vec3 p = screen_to_tank(c.x, c.y, 16.0f / 9.0f, c.motion);
    EXPECT_NEAR(p.z, c.z, 1e-5f);
    // At x = 0.5 both sides are false, so the middle counts as not right of centre.
    EXPECT_EQ(p.x > 0, c.x > 0.5f);
  }
  const Vec3 centre = screen_to_tank(0.5f, 0.5f, 1.0f, false);
  EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
  // The squares of 0.0638693 and 0.9979583 add up to 1, so they are the sine and cosine of one
  // downward tilt. Over a depth of 1.61 the view drops by about 0.103, which puts y near 0.312.
  EXPECT_NEAR(centre.y, 0.415f - 0.0638693f * 1.61f / 0.9979583f, 1e-5f);
}

}  // namespace
}  // namespace tidemere
