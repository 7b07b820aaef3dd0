/*
 * Checks how trace rows are filled, first from one hand-built fish, then from one hand-built
 * habitat animal, then from a whole aquarium. The first two set the fields directly and compare
 * the row made from them. The last attaches the test host, starts life, steps the simulation and
 * reads the rows before and after a habitat is chosen.
 */
#include "life/trace_row.h"

#include <gtest/gtest.h>

#include "life/aquarium.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

TEST(Trace, FishRowCarriesPoseMotionPhasesAndBend) {
  Fish f;
  f.activity = Activity::guided;
  f.x = 0.1f;
  f.y = 0.2f;
  f.z = -0.3f;
  f.yaw = 1.5f;
  f.pitch = 0.1f;
  f.bank = -0.05f;
  f.speed = 0.07f;
  f.drive = 0.6f;
  f.turn = 0.3f;
  f.swim_phase = 2.0f;
  f.fin_phase = 3.0f;
  f.breath_phase = 4.0f;
  f.mesh_kind = 33;
  // The scene goes in as 4 and comes out as 5, since rows count scenes from one; the fish id 7
  // passes through unchanged.
  const TraceRow r = fish_trace_row(f, 7, 4, 12.5);
  const BodyBend b = body_bend(f);
  EXPECT_EQ(r.seconds, 12.5);
  EXPECT_EQ(r.activity, "guided");
  EXPECT_EQ(r.x, 0.1f);
  EXPECT_EQ(r.z, -0.3f);
  EXPECT_EQ(r.yaw, 1.5f);
  EXPECT_EQ(r.bank, -0.05f);
  EXPECT_EQ(r.turn, 0.3f);
  EXPECT_EQ(r.fin_phase, 3.0f);
  EXPECT_EQ(r.breath_phase, 4.0f);
  EXPECT_EQ(r.midbody, b.midbody);
  EXPECT_EQ(r.peduncle, b.peduncle);
  EXPECT_EQ(r.tail, b.tail);
  EXPECT_EQ(r.scene, 5);
  EXPECT_EQ(r.fish_id, 7);
  EXPECT_EQ(r.mesh_kind, 33);
}

TEST(Trace, HabitatActivityNamesFollowTheResponseState) {
  struct Case {
    uint32_t kind;
    float timer;
    bool away, directed, gather, follow;
    std::string_view name;
  };
  // A timer at zero gives cruise even with away set, so the flags count only while a response
  // runs. With follow set, directed turns the name into feeding; without it, directed outranks
  // gather and gives guided.
  const Case cases[] = {
      {1, 0.0f, true, false, false, true, "cruise"},
      {1, 1.0f, true, false, false, true, "startle"},
      {1, 1.0f, false, true, false, true, "feeding"},
      {13, 1.0f, false, false, false, true, "drift"},
      {13, 1.0f, false, true, true, false, "guided"},
      {13, 1.0f, false, false, true, false, "gathering"},
      {13, 1.0f, false, false, false, false, "approach"},
  };
  for (const Case& c : cases) {
    HabitatLife life;
    life.pack.habitat_index = 3;
    life.pack.models = {{c.kind, 100, 50}};
    life.pack.roster = {0};
    HabitatAnimal a;
    a.response_timer = c.timer;
    a.away = c.away;
    a.directed = c.directed;
    a.gather = c.gather;
    a.follow = c.follow;
    a.motion = {3, 4, 0};
    a.heading = 0.7f;
    a.drift = 0.02f;
    a.sway = 0.3f;
    // Speed is the length of the motion, so {3, 4, 0} gives 5. Habitat index 3 becomes scene 10,
    // an offset of 7.
    const TraceRow r = habitat_trace_row(life, a, 2, 1.0);
    EXPECT_EQ(r.activity, c.name);
    EXPECT_EQ(r.speed, 5.0f);
    EXPECT_EQ(r.yaw, 0.7f);
    EXPECT_EQ(r.bank, 0.02f);
    EXPECT_EQ(r.drive, 0.3f);
    EXPECT_EQ(r.pitch, 0.0f);
    EXPECT_EQ(r.scene, 10);
    EXPECT_EQ(r.fish_id, 2);
    EXPECT_EQ(r.mesh_kind, static_cast<int>(c.kind));
  }
}

TEST(Trace, RowsFollowTheCurrentScene) {
  testing::TestHost host;
  Aquarium aq = make_aquarium(3);
  host.attach(aq);
  start_life(aq);
  set_count(aq, 10);
  for (int i = 0; i < 30; ++i) simulation_step(aq, 1.0 / 60.0, false);
  const auto reef = trace_rows(aq);
  ASSERT_EQ(reef.size(), 10u);
  EXPECT_EQ(reef[9].fish_id, 9);
  EXPECT_EQ(reef[0].scene, aq.director.scene + 1);
  EXPECT_EQ(reef[0].seconds, aq.clock);
  habitat_key(aq, 6);
  const auto habitat = trace_rows(aq);
  // The count of 10 set on the reef carries over, though the host's rosters list only four to six
  // kinds.
  ASSERT_EQ(habitat.size(), 10u);
  EXPECT_EQ(habitat[0].scene, 12);
  EXPECT_EQ(habitat[0].activity, "cruise");
}

}  // namespace
}  // namespace tidemere
