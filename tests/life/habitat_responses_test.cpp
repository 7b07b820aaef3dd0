/*
 * Checks how clicks, waves, claps, gathering, directed swims and followed motion turn into
 * targets, timers and flags on the animals. The response functions are called directly on habitats
 * made by habitat_of, and habitat_step isn't run, so each test reads what was written and not the
 * movement that follows. Points come in as fractions of the frame and are turned into habitat
 * units around the centre. The timer matters most: it says how long a response lasts, and its
 * value shows which one was taken.
 */
#include "life/habitat_responses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tidemere {
namespace {

constexpr float wide = 16.0f / 9.0f;

struct Placed {
  uint32_t kind;
  Vec3 position;
};

// A habitat whose animal i has kind and position of row i; model i has
// length 100 and every animal scale 0.5 (body 50).
HabitatLife habitat_of(const std::vector<Placed>& placed, int habitat = 0) {
  HabitatLife life;
  life.pack.habitat_index = habitat;
  for (size_t i = 0; i < placed.size(); ++i) {
    life.pack.models.push_back({placed[i].kind, 100, 40});
    // Roster entry, model and animal share the index i, so row i of the input can be followed
    // straight through.
    life.pack.roster.push_back(i);
    HabitatAnimal a;
    a.model = i;
    // Animals begin at home; tests about the difference between the two move the position
    // afterwards.
    a.home = a.position = placed[i].position;
    a.scale = 0.5f;
    a.tempo = 1.0f;
    // The phase grows with the index, which leaves animal 0 at 0 and removes the phase from the
    // expected values of one-animal cases.
    a.phase = 0.3f * static_cast<float>(i);
    life.animals.push_back(a);
  }
  return life;
}

void expect_near(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(HabitatResponses, FramePointsInHabitatUnits) {
  struct Case {
    float x, y, aspect;
    Vec3 expected;
  };
  // The frame is 394 units high at any aspect, so y always ends at 197, while x ends at 197 *
  // aspect, about 350.2 for 16:9. The top edge is negative.
  const Case cases[] = {{0.5f, 0.5f, wide, {0, 0, 0}},
                        {0, 0, wide, {-197 * wide, -197, 0}},
                        {1, 0, wide, {197 * wide, -197, 0}},
                        {0, 1, 1.0f, {-197, 197, 0}},
                        {1, 1, 1.0f, {197, 197, 0}}};
  for (const Case& c : cases) expect_near(frame_to_habitat(c.x, c.y, c.aspect), c.expected, "point");
}

TEST(HabitatResponses, AttractAndScatterReachAndFlags) {
  // The click at the centre: (0, 0) in habitat units.
  struct Case {
    const char* name;
    Placed animal;
    bool away, strong;
    bool moved;
    Vec3 target;  // when moved
    float timer;
  };
  // Animals are drawn to a point 62 in front of the click, not to the click itself. From (100, 0,
  // 0) that is about 117.7 away, so a move of 60 covers 0.51 of the line and ends near (49, 0,
  // 31.6).
  const float r60 = 60.0f / std::sqrt(100.0f * 100.0f + 62.0f * 62.0f);
  const float r9 = 9.0f / std::sqrt(100.0f * 100.0f + 62.0f * 62.0f);
  // The timer tells the responses apart: 3.4 for a click, 1.6 for a wave, 2.4 for a clap. A click
  // reaches an animal at 100 but not at 140, while a clap still moves one at 300. In the
  // near-point row a full 60 would overshoot a point only 10 away, so the move ends on it. In the
  // floater row z stops at the limit of -224.
  const Case cases[] = {
      {"swimmer within reach comes 60 closer", {1, {100, 0, 0}}, false, false, true, {100 - 100 * r60, 0, 62 * r60}, 3.4f},
      {"others come 9 closer", {13, {100, 0, 0}}, false, false, true, {100 - 100 * r9, 0, 62 * r9}, 3.4f},
      {"140 away nobody comes", {1, {140, 0, 0}}, false, false, false, {}, 0},
      {"wave pushes away", {1, {100, 0, 0}}, true, false, true, {100 + 100 * r60, 0, -62 * r60}, 1.6f},
      {"near point stops on it", {1, {10, 0, 62}}, false, false, true, {0, 0, 62}, 3.4f},
      {"clap darts a far swimmer sideways", {1, {300, 50, 0}}, true, true, true, {322, 50 + std::sin(0.0f) * 18, -138}, 2.4f},
      {"clap darts a floater, held inside", {8, {-300, 0, -200}}, true, true, true, {-322, 0, -224}, 2.4f},
      {"clap pushes a bottom dweller its 9", {13, {300, 0, 0}}, true, true, true,
       {300 + 300 * (9.0f / std::hypot(300.0f, 62.0f)), 0, -62 * (9.0f / std::hypot(300.0f, 62.0f))}, 2.4f},
  };
  for (const Case& c : cases) {
    HabitatLife life = habitat_of({c.animal});
    HabitatAnimal& a = life.animals[0];
    a.directed = a.gather = a.follow = true;  // cleared by any response
    attract_or_scatter(life, 0.5f, 0.5f, wide, c.away, c.strong);
    if (!c.moved) {
      // The timer began at 0, so 0 here means that the animal was passed over.
      EXPECT_EQ(a.response_timer, 0.0f) << c.name;
      continue;
    }
    expect_near(a.target, c.target, c.name);
    EXPECT_EQ(a.response_timer, c.timer) << c.name;
    EXPECT_EQ(a.away, c.away) << c.name;
    EXPECT_FALSE(a.directed || a.gather || a.follow) << c.name;
  }
}

TEST(HabitatResponses, BusyAnimalsIgnoreAClickButNotAWave) {
  struct Case {
    bool directed, away;
    float timer;
    bool click_moves;
  };
  // A directed swim blocks a click for as long as it has time left. A scatter blocks it at 1.2 but
  // no longer at 1.1, so its last second or so can be cut short. Without either flag even 2.0
  // seconds left don't count as busy.
  const Case cases[] = {{true, false, 0.5f, false}, {true, false, 0.0f, true}, {false, true, 1.2f, false},
                        {false, true, 1.1f, true},  {false, false, 2.0f, true}};
  for (const Case& c : cases) {
    for (bool away : {false, true}) {
      HabitatLife life = habitat_of({{1, {50, 0, 0}}});
      HabitatAnimal& a = life.animals[0];
      a.directed = c.directed;
      a.away = c.away;
      a.response_timer = c.timer;
      attract_or_scatter(life, 0.5f, 0.5f, wide, away, false);
      // A changed timer is proof enough, because a click writes 3.4 and a wave 1.6, and no row
      // starts with either value.
      const bool moved = a.response_timer != c.timer;
      EXPECT_EQ(moved, away || c.click_moves) << c.directed << c.away << c.timer << " away " << away;
    }
  }
}

TEST(HabitatResponses, ShellsWithdrawAndAnchoredAnimalsOnlyLean) {
  HabitatLife shells = habitat_of({{7, {40, 10, 20}}});
  shells.animals[0].base_heading = 0.0f;
  // The position is set apart from home at (40, 10, 20) to show that the shell's target is worked
  // out from home, wherever the animal is now.
  shells.animals[0].position = {60, 30, 40};
  attract_or_scatter(shells, 0.5f, 0.5f, wide, false, false);
  // Along the body (length 50) toward home, and back by min(0.47 x 50, 30).
  expect_near(shells.animals[0].target, {40 - 27, 10, 20 - 23.5f}, "shell");

  for (uint32_t kind : {5u, 6u, 16u}) {
    HabitatLife rapids = habitat_of({{kind, {0, 0, 0}}}, 2);
    // The animal already stands 30 from home, so a target worked out from its position alone would
    // miss the limit of 16 that habitat 2 puts on these kinds. The same push in habitat 1 is left
    // unlimited.
    rapids.animals[0].position = {30, 0, 0};
    attract_or_scatter(rapids, 0.6f, 0.5f, wide, true, true);
    EXPECT_LE(length(rapids.animals[0].target - rapids.animals[0].home), 16.0f + 1e-3f) << kind;
    HabitatLife elsewhere = habitat_of({{kind, {0, 0, 0}}}, 1);
    elsewhere.animals[0].position = {30, 0, 0};
    attract_or_scatter(elsewhere, 0.6f, 0.5f, wide, true, true);
    EXPECT_GT(length(elsewhere.animals[0].target - elsewhere.animals[0].home), 16.0f) << kind;
  }
}

TEST(HabitatResponses, GatherSpiralsAroundTheClampedPoint) {
  struct Case {
    float x, y;
    float cx, cy;
  };
  // Centre and the four corners of a wide frame.
  const Case cases[] = {{0.5f, 0.5f, 0, 0}, {0, 0, -190, -54}, {1, 0, 190, -54}, {0, 1, -190, 50}, {1, 1, 190, 50}};
  for (const Case& c : cases) {
    HabitatLife life = habitat_of({{1, {0, 0, 0}}, {13, {100, 0, 0}}, {8, {-100, 20, -50}}, {1, {200, 0, 0}}});
    // A marker value: if the bottom dweller were gathered too, its 0.25 would be overwritten by
    // 4.4.
    life.animals[1].response_timer = 0.25f;
    gather(life, c.x, c.y, wide);
    const auto spiral = [&](int j) {
      // The square root spreads the animals evenly over the disc: j = 0 lies 50.2 from the centre
      // and j = 3 lies 132.8. Both j and the 4 count all animals, so the bottom dweller leaves its
      // place on the spiral empty.
      const float r = std::sqrt((j + 0.5f) / 4.0f) * 142.0f;
      return Vec3{std::cos(2.4f * j) * r + c.cx, std::sin(2.4f * j) * r * 0.7f + c.cy, 160.0f - 12.0f * (j % 4)};
    };
    expect_near(life.animals[0].target, spiral(0), "kind 1 on the spiral");
    expect_near(life.animals[3].target, spiral(3), "kind 1 on the spiral");
    // The floater covers 36 percent of the way from where it is: in z, 0.64 * -50 + 0.36 * 136 =
    // 16.96.
    expect_near(life.animals[2].target, Vec3{-100, 20, -50} * 0.64f + spiral(2) * 0.36f, "floater part way");
    EXPECT_EQ(life.animals[1].response_timer, 0.25f) << "a bottom dweller does not gather";
    for (int j : {0, 2, 3}) {
      EXPECT_EQ(life.animals[j].response_timer, 4.4f);
      EXPECT_TRUE(life.animals[j].gather && !life.animals[j].away && !life.animals[j].directed);
    }
  }
}

TEST(HabitatResponses, SidewaysAndAwaySwimsOfSwimmersOnly) {
  struct Case {
    int direction;
    Placed animal;
    float target_x;
  };
  // Limit w = 343 - 25 = 318.
  const Case cases[] = {{-1, {1, {0, 0, 0}}, -162},  {+1, {1, {0, 0, 0}}, 162},  {+1, {1, {250, 0, 0}}, 318},
                        {-1, {1, {-318, 0, 0}}, -318}, {+1, {8, {0, 0, 0}}, 48}, {-1, {19, {300, 0, 0}}, 252}};
  for (const Case& c : cases) {
    HabitatLife life = habitat_of({c.animal, {13, {0, 0, 0}}});
    swim_sideways(life, c.direction);
    const HabitatAnimal& a = life.animals[0];
    EXPECT_FLOAT_EQ(a.target.x, c.target_x);
    // The duration varies with direction, phase and place, so a group doesn't turn back all at
    // once. For x = 250 going right, l = 1 + 0 + 3 = 4, and 3.55 + 0.42 * sin(12) is about 3.32
    // seconds.
    const float l = c.direction + a.phase + 0.012f * c.animal.position.x;
    EXPECT_FLOAT_EQ(a.response_timer, 3.55f + 0.42f * std::sin(3 * l));
    EXPECT_EQ(a.response_length, a.response_timer);
    EXPECT_TRUE(a.directed && !a.away && !a.gather && !a.follow);
    EXPECT_EQ(life.animals[1].response_timer, 0.0f) << "non-swimmers stay";
  }
  HabitatLife back = habitat_of({{1, {0, 0, 100}}, {9, {0, 0, -200}}, {1, {0, 0, -100}}, {14, {0, 0, 0}}});
  swim_away(back);
  // Swimming away takes 185 off z, down to -224 at the lowest: 100 becomes -85, while -200 and
  // -100 both end at -224.
  const float expected_z[] = {-85, -224, -224};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(back.animals[i].target.z, expected_z[i]) << i;
    EXPECT_EQ(back.animals[i].response_timer, 3.6f);
    EXPECT_EQ(back.animals[i].response_length, 0.0f);
    EXPECT_TRUE(back.animals[i].directed);
  }
  EXPECT_EQ(back.animals[3].response_timer, 0.0f);
}

// Ten kind-1 swimmers in a row at y = 0, 20 units apart, from x = 0.
HabitatLife row_of_swimmers(int n) {
  std::vector<Placed> placed;
  for (int i = 0; i < n; ++i) placed.push_back({1, {20.0f * i, 0, 42}});
  return habitat_of(placed);
}

TEST(HabitatResponses, MotionFollowKeepsAFewNearest) {
  struct Case {
    int swimmers;
    int busy;     // the first `busy` are scattering
    int kept_at_most;
  };
  // The limit depends on the free swimmers, not on the total: 10 with 6 busy leaves 4 and allows
  // 2, just like a school of 4, and 7 busy leaves 3 and allows 1.
  const Case cases[] = {{10, 0, 3}, {4, 0, 2}, {3, 0, 1}, {10, 6, 2}, {10, 7, 1}};
  for (const Case& c : cases) {
    HabitatLife life = row_of_swimmers(c.swimmers);
    for (int i = 0; i < c.busy; ++i) {
      life.animals[i].away = true;
      life.animals[i].response_timer = 2;
    }
    // The point at (0, 0): x = 0.5 at the frame's centre.
    for (int step = 0; step < 60; ++step) follow_motion(life, 0.5f, 0.5f, wide, step / 30.0);
    int seen = 0;
    // This counts the animals that followed at any time in the two seconds, so a choice that kept
    // switching between swimmers would exceed the limit as well.
    for (const HabitatAnimal& a : life.animals) seen += a.last_follow_time >= 0 ? 1 : 0;
    EXPECT_LE(seen, c.kept_at_most) << c.swimmers << " " << c.busy;
    EXPECT_GE(seen, 1) << "the nearest free swimmer follows";
    // The row starts at the point and the busy animals come first, so index c.busy is the nearest
    // one that is free.
    const HabitatAnimal& nearest = life.animals[c.busy];
    EXPECT_TRUE(nearest.follow) << c.swimmers << " " << c.busy;
    EXPECT_GT(nearest.response_timer, 0.7f);
  }
}

TEST(HabitatResponses, AFollowerThatStaysCloseRests) {
  HabitatLife life = row_of_swimmers(1);
  double now = 0;
  double rest_began = -1;
  // The loop ends at the first rest or after 16 seconds. The -1 stands for no rest yet, which the
  // assertion below depends on.
  for (int step = 0; step < 60 * 8 && rest_began < 0; ++step, now += 1.0 / 30) {
    follow_motion(life, 0.5f, 0.5f, wide, now);
    if (life.animals[0].follow_pause_until > now) rest_began = now;
  }
  const HabitatAnimal& a = life.animals[0];
  // With tempo 1, q is about 0.77, so the rest should begin after some 5.39 seconds and last about
  // 2.34. The tolerance of 0.05 on the beginning covers one step of 1/30.
  const float q = 0.5f * std::cos(a.tempo) + 0.5f;
  ASSERT_GT(rest_began, 0) << "never rested";
  EXPECT_NEAR(rest_began, 2.2 * q + 3.7, 0.05);
  EXPECT_NEAR(a.follow_pause_until - rest_began, 1.8 + 0.7 * q, 1e-6);
  // While resting a new target is not taken up.
  const double seen = a.last_follow_time;
  // Half a second into the rest is well before its end, so an unchanged last_follow_time shows
  // that the call passed the animal over.
  follow_motion(life, 0.5f, 0.5f, wide, rest_began + 0.5);
  EXPECT_EQ(life.animals[0].last_follow_time, seen);
}

}  // namespace
}  // namespace tidemere
