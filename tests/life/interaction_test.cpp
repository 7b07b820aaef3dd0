/*
 * Checks which interaction events are let in and what they do to the reef school. admit_event
 * decides on an event and sets the cool-downs, while respond_reef moves the fish and is called
 * separately, so admission and response can be tested apart. A test builds a seeded aquarium of
 * ten fish, sends it an event or a click, then counts fish by activity or asks whether a later
 * event is admitted.
 */
#include "life/interaction.h"

#include <gtest/gtest.h>

#include "life/aquarium.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

struct Fixture {
  testing::TestHost host;
  Aquarium aq = make_aquarium(99);
  Fixture() {
    host.attach(aq);
    start_life(aq);
    set_count(aq, 10);
  }
  void advance(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) simulation_step(aq, step_seconds, false);
  }
  int in(Activity a) const {
    int n = 0;
    for (const Fish& f : aq.school.fish) n += f.activity == a ? 1 : 0;
    return n;
  }
};

constexpr int clap = static_cast<int>(InteractionKind::clap);
constexpr int hand = static_cast<int>(InteractionKind::hand);
constexpr int person = static_cast<int>(InteractionKind::person);

TEST(Interaction, ClapScattersAllAndBlocksHandsAndPeople) {
  Fixture f;
  ASSERT_TRUE(admit_event(f.aq, clap, 1280, 720));
  respond_reef(f.aq, clap, 0.5f, 0.5f, 0, 0, 16.0f / 9.0f);
  EXPECT_EQ(f.in(Activity::startle), 10);
  struct Case {
    double at;
    int kind;
    bool admitted;
  };
  // Times after the clap; each row is checked on a fresh copy.
  const Case cases[] = {{0.5, hand, false}, {0.5, person, false}, {1.0, person, true},
                        {2.0, hand, false}, {2.5, hand, true},    {0.1, clap, true}};
  for (const Case& c : cases) {
    // The copy keeps the clap's cool-downs and takes whatever this row sets, so an admitted clap
    // or person cannot block the row after it.
    Aquarium copy = f.aq;
    for (int i = 0; i < static_cast<int>(c.at * 60 + 0.5); ++i) simulation_step(copy, step_seconds, false);
    EXPECT_EQ(admit_event(copy, c.kind, 1280, 720), c.admitted) << c.at << " " << c.kind;
  }
}

TEST(Interaction, EmptyEventsAndEmptyWindowsAreIgnored) {
  Fixture f;
  EXPECT_FALSE(admit_event(f.aq, 0, 1280, 720));
  EXPECT_FALSE(admit_event(f.aq, hand, 0, 720));
  EXPECT_FALSE(admit_event(f.aq, 12, 1280, 720));
  EXPECT_TRUE(admit_event(f.aq, hand, 1280, 720));
  EXPECT_EQ(f.aq.hand_block, 0.0);  // a hand sets no cool-down
}

TEST(Interaction, ClickBringsTheNearestFishCloser) {
  Fixture f;
  approach_click(f.aq, 640, 360, 1280, 720);
  EXPECT_GE(f.in(Activity::approach), 1);
  EXPECT_LE(f.in(Activity::approach), 4);
  Fixture empty;
  approach_click(empty.aq, 640, 360, 1280, 0);
  EXPECT_EQ(empty.in(Activity::approach), 0);
}

TEST(Interaction, SceneLoadClearsCoolDowns) {
  Fixture f;
  ASSERT_TRUE(admit_event(f.aq, clap, 1280, 720));
  EXPECT_FALSE(admit_event(f.aq, hand, 1280, 720));
  // No frame has been marked as rendered, so the key loads the scene at once and the cool-downs
  // are gone by the next call.
  habitat_key(f.aq, 0);
  EXPECT_TRUE(admit_event(f.aq, hand, 1280, 720));
}

TEST(Interaction, HabitatScenesLeaveTheSchoolAlone) {
  Fixture f;
  habitat_key(f.aq, 2);
  const std::vector<Fish> before = f.aq.school.fish;
  // Called directly, past admission, so it is the response itself that must leave the fish alone
  // in a habitat scene.
  respond_reef(f.aq, clap, 0.5f, 0.5f, 0, 0, 1.0f);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(f.aq.school.fish[i].activity, before[i].activity);
}

}  // namespace
}  // namespace tidemere
