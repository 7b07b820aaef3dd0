// The whole path from a sensor reading or a replayed event to the animals:
// admission and cool-downs, the response of either kind of scene, and what
// a scene change does to a response under way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "life/aquarium.h"
#include "life/interaction.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

constexpr int width = 1280, height = 720;

// Positions are fractions of the frame, with 0, 0 at the top left. The time matters for replay,
// which delivers the event at that second; events handed straight to camera leave it at 0.
InteractionEvent event_of(InteractionKind kind, float x, float y, double time = 0, float vx = 0, float vy = 0) {
  InteractionEvent e;
  e.kind = static_cast<int32_t>(kind);
  e.x = x;
  e.y = y;
  e.time = time;
  e.vx = vx;
  e.vy = vy;
  return e;
}

// An aquarium in a chosen scene whose record_event hook keeps the admitted events and the clock at
// which they were answered. The hook captures this, so a Fixture must stay where it was built: in
// a copy the hook would still write to the first object.
struct Fixture {
  testing::TestHost host;
  Aquarium aq = make_aquarium(7);
  std::vector<InteractionEvent> recorded;
  std::vector<double> recorded_at;  // simulation clock of each record

  explicit Fixture(int scene = 0, int count = 10) {
    host.attach(aq);
    aq.host.record_event = [this](const InteractionEvent& e) {
      recorded.push_back(e);
      recorded_at.push_back(aq.clock);
    };
    start_life(aq);
    load_scene(aq, scene);
    set_count(aq, count);
  }
  void camera(const InteractionEvent& e) {
    SensorSnapshot cam;
    cam.event = e;
    // The frame time stays at 100.0 here and in replay, yet cool-downs run out in the tests below,
    // because they follow the simulation steps and not this argument.
    react(aq, cam, SensorSnapshot{}, width, height, 100.0);
  }
  // Scripted steps as a capture run takes them: replayed events, then life.
  void replay(const std::vector<InteractionEvent>& events, int ticks) {
    // deliver_replay moves next past what it has handed over, so an event arrives once. Both next
    // and the tick count begin at zero in each call: a second replay reads its event times from
    // its own start, whatever the simulation clock shows.
    size_t next = 0;
    for (int tick = 0; tick < ticks; ++tick) {
      deliver_replay(aq, events, next, tick / 60.0, width, height, 100.0);
      simulation_step(aq, step_seconds, false);
    }
  }
  int fish_in(Activity a) const {
    int n = 0;
    for (const Fish& f : aq.school.fish) n += f.activity == a ? 1 : 0;
    return n;
  }
  int animals_with(bool HabitatAnimal::*flag) const {
    int n = 0;
    for (const HabitatAnimal& a : aq.habitat.animals) n += (a.*flag && a.response_timer > 0) ? 1 : 0;
    return n;
  }
};

// Limits for reef targets in tank units. The test below applies them to the whole school,
// including fish that did not answer.
bool inside_tank(Vec3 p) {
  return p.x >= -0.56f && p.x <= 0.56f && p.y >= 0.1f && p.y <= 0.53f && p.z >= -0.39f && p.z <= 0.24f;
}

struct Point {
  const char* name;
  float x, y;
  bool centre;
};
const Point points[] = {
    {"centre", 0.5f, 0.5f, true}, {"top left", 0, 0, false},     {"top right", 1, 0, false},
    {"bottom left", 0, 1, false}, {"bottom right", 1, 1, false},
};

TEST(Reactions, ReefSchoolAnswersEveryKindAnywhereInTheFrame) {
  struct Row {
    InteractionKind kind;
    Activity activity;
    // Fewest fish that must show the activity for an event at the centre and at a corner, and the
    // most allowed at either. A row with 10, 10, 10 demands the whole school wherever the event
    // is; a wave or a motion may find no fish from a corner, hence their 0.
    int min_centre, min_corner, max;
  };
  const Row rows[] = {
      {InteractionKind::person, Activity::gathering, 10, 10, 10},
      {InteractionKind::beckon, Activity::gathering, 10, 10, 10},
      {InteractionKind::hand, Activity::approach, 1, 1, 4},
      {InteractionKind::wave, Activity::startle, 1, 0, 10},
      {InteractionKind::clap, Activity::startle, 10, 10, 10},
      {InteractionKind::knock, Activity::startle, 10, 10, 10},
      {InteractionKind::farewell, Activity::startle, 10, 10, 10},
      {InteractionKind::left, Activity::guided, 1, 1, 10},
      {InteractionKind::right, Activity::guided, 1, 1, 10},
      {InteractionKind::push, Activity::guided, 1, 1, 10},
      {InteractionKind::motion, Activity::feeding, 1, 0, 3},
  };
  for (const Row& r : rows) {
    for (const Point& p : points) {
      Fixture f;
      f.replay({}, 90);  // the school spreads out first
      if (r.kind == InteractionKind::motion) {
        // A held target: followers join after their own delay.
        for (int i = 0; i < 30; ++i) {
          f.camera(event_of(r.kind, p.x, p.y, 0, 0.1f, -0.1f));
          simulation_step(f.aq, step_seconds, false);
        }
      } else {
        f.camera(event_of(r.kind, p.x, p.y));
      }
      const std::string what = std::to_string(static_cast<int>(r.kind)) + " at " + p.name;
      // Apart from motion, no simulation step has run since the event, so the activity must have
      // been set inside react itself.
      const int n = f.fish_in(r.activity);
      EXPECT_GE(n, p.centre ? r.min_centre : r.min_corner) << what;
      EXPECT_LE(n, r.max) << what;
      for (const Fish& fish : f.aq.school.fish) EXPECT_TRUE(inside_tank(fish.target)) << what;
      // Motion does not block further motion, so its 30 frames give 30 records; the other kinds
      // are sent once.
      EXPECT_EQ(f.recorded.size(), r.kind == InteractionKind::motion ? 30u : 1u) << what;
    }
  }
}

TEST(Reactions, HabitatAnimalsAnswerEveryKindAnywhereInTheFrame) {
  using Flag = bool HabitatAnimal::*;
  struct Row {
    InteractionKind kind;
    Flag flag;  // null: a plain attraction (no flag set)
    int min_centre;
  };
  const Row rows[] = {
      {InteractionKind::person, &HabitatAnimal::gather, 1},   {InteractionKind::beckon, &HabitatAnimal::gather, 1},
      {InteractionKind::hand, nullptr, 1},                    {InteractionKind::wave, &HabitatAnimal::away, 1},
      {InteractionKind::clap, &HabitatAnimal::away, 10},      {InteractionKind::knock, &HabitatAnimal::away, 10},
      {InteractionKind::farewell, &HabitatAnimal::away, 10},  {InteractionKind::left, &HabitatAnimal::directed, 1},
      {InteractionKind::right, &HabitatAnimal::directed, 1},  {InteractionKind::push, &HabitatAnimal::directed, 1},
      {InteractionKind::motion, &HabitatAnimal::follow, 1},
  };
  for (int habitat = 0; habitat < 6; ++habitat) {
    for (const Row& r : rows) {
      for (const Point& p : points) {
        Fixture f(first_habitat_scene + habitat);
        ASSERT_EQ(f.aq.habitat.animals.size(), 10u);
        f.replay({}, 30);
        if (r.kind == InteractionKind::motion) {
          for (int i = 0; i < 30; ++i) {
            f.camera(event_of(r.kind, p.x, p.y, 0, 0.1f, -0.1f));
            simulation_step(f.aq, step_seconds, false);
          }
        } else {
          f.camera(event_of(r.kind, p.x, p.y));
        }
        const std::string what =
            std::to_string(static_cast<int>(r.kind)) + " at " + p.name + " in habitat " + std::to_string(habitat);
        int answered = 0;
        for (const HabitatAnimal& a : f.aq.habitat.animals) {
          if (!(a.response_timer > 0)) continue;
          ++answered;
          if (r.flag) {
            // An animal that answers must carry the flag of its row, so one reacting in the wrong
            // way fails the test even when enough others are right.
            EXPECT_TRUE(a.*r.flag) << what;
          }
          EXPECT_LE(std::fabs(a.target.x), 343.0f) << what;
          EXPECT_LE(std::fabs(a.target.y), 177.3f) << what;
          EXPECT_GE(a.target.z, -224.0f) << what;
        }
        // Habitat 5 has no kind-1 swimmer; still, its floaters answer.
        if (p.centre) {
          // Corners have no minimum, because the animals may be out of reach there; the flag and
          // range checks above still hold for those that answer.
          EXPECT_GE(answered, r.min_centre) << what;
        }
        // The school is never touched outside its own scenes.
        EXPECT_EQ(f.fish_in(Activity::startle) + f.fish_in(Activity::guided), 0) << what;
      }
    }
  }
}

TEST(Reactions, CoolDownsDecideWhichEventsAreAnswered) {
  struct Step {
    double time;
    InteractionKind kind;
    bool answered;
  };
  const Step script[] = {
      {0.0, InteractionKind::clap, true},      // hands blocked to 2.4, minor events to 0.85
      {0.5, InteractionKind::wave, false},     // minor
      {0.5, InteractionKind::knock, true},     // the same tick: loud sounds pass; hands to 2.9, minor to 1.35
      {1.0, InteractionKind::motion, false},
      {1.5, InteractionKind::motion, true},
      {2.0, InteractionKind::hand, false},
      {3.0, InteractionKind::hand, true},
      {3.0, InteractionKind::left, true},      // hands to 6.1
      {3.0, InteractionKind::hand, false},     // blocked by the left in its own tick
      {4.0, InteractionKind::push, true},      // hands to 7.1, minor to 5.5
      {5.0, InteractionKind::person, false},
      {5.0, InteractionKind::beckon, true},    // not a minor event; minor to 6.5, hands to 8.5
      {6.0, InteractionKind::right, true},     // hands to 9.1
      {7.0, InteractionKind::wave, true},
      {9.0, InteractionKind::hand, false},
      {9.25, InteractionKind::hand, true},
      {9.25, InteractionKind::farewell, true},
  };
  for (int scene : {0, first_habitat_scene + 3}) {
    Fixture f(scene);
    std::vector<InteractionEvent> events;
    std::vector<double> expected;
    for (const Step& s : script) {
      events.push_back(event_of(s.kind, 0.5f, 0.5f, s.time));
      // Events are compared by time alone, and times may repeat: 3.0 is expected twice, for the
      // hand and the left, and a third 3.0 would show that the blocked hand got through.
      if (s.answered) expected.push_back(s.time);
    }
    f.replay(events, static_cast<int>(10 * 60));
    std::vector<double> answered;
    for (const InteractionEvent& e : f.recorded) answered.push_back(e.time);
    EXPECT_EQ(answered, expected) << "scene " << scene;
    EXPECT_EQ(f.aq.events_admitted, expected.size());
    EXPECT_EQ(f.aq.last_event.kind, static_cast<int32_t>(InteractionKind::farewell));
  }
}

TEST(Reactions, ReplayedEventsArriveAtTheirTicks) {
  Fixture f;
  const std::vector<InteractionEvent> events{
      event_of(InteractionKind::right, 0.5f, 0.5f, 0.0),  event_of(InteractionKind::wave, 0.5f, 0.5f, 0.5),
      event_of(InteractionKind::clap, 0.5f, 0.5f, 0.5),   event_of(InteractionKind::knock, 0.5f, 0.5f, 0.51),
      event_of(InteractionKind::motion, 0.5f, 0.5f, 1.5, 0.5f, 0),  // after the clap's 0.85 s
  };
  f.replay(events, 91);
  ASSERT_EQ(f.recorded.size(), 5u);
  // The simulation clock when each was answered: steps before it.
  const double ticks[] = {0, 30, 30, 31, 90};
  // An event waits for the first tick at or after its time: 0.51 s is past tick 30 (0.5 s), so the
  // knock comes at tick 31. The motion at 1.5 s needs tick 90, hence the 91 ticks.
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(f.recorded_at[i], ticks[i] * step_seconds, 1e-9) << i;
  // Had the clap gone first, its block on minor events would have refused the wave.
  EXPECT_EQ(f.recorded[1].kind, static_cast<int32_t>(InteractionKind::wave)) << "file order within a tick";
  EXPECT_EQ(f.recorded[4].vx, 0.5f);
  // A replayed clap comes through the camera; the microphone stays silent.
  EXPECT_EQ(f.aq.sensing.meter, 0.0f);
  EXPECT_EQ(f.aq.sensing.microphone_status, 0);
}

TEST(Reactions, TwoEventsOfOneFrameAnsweredCameraFirst) {
  // A hand seen by the camera and a clap heard in the same frame: the clap,
  // answered second, scatters everyone the hand drew closer.
  Fixture both;
  both.replay({}, 60);
  SensorSnapshot cam, mic;
  cam.event = event_of(InteractionKind::hand, 0.5f, 0.5f);
  mic.status = sensor_status::running;
  mic.event = event_of(InteractionKind::clap, 0.5f, 0.5f);
  react(both.aq, cam, mic, width, height, 5.0);
  EXPECT_EQ(both.recorded.size(), 2u);
  EXPECT_EQ(both.fish_in(Activity::startle), 10);

  // The other way round a hand after a clap is ignored.
  Fixture reverse;
  reverse.replay({}, 60);
  cam.event = event_of(InteractionKind::clap, 0.5f, 0.5f);
  mic.event = event_of(InteractionKind::hand, 0.5f, 0.5f);
  react(reverse.aq, cam, mic, width, height, 5.0);
  EXPECT_EQ(reverse.recorded.size(), 1u);

  // Left then right in one tick: the later one sets the swim.
  Fixture sides;
  sides.replay({}, 60);
  std::vector<float> x;
  // Start positions are kept because the replay below delivers both events and also runs a step. A
  // right swim has its target at a larger x, so a left that won would fail the comparison.
  for (const Fish& fish : sides.aq.school.fish) x.push_back(fish.x);
  sides.replay({event_of(InteractionKind::left, 0.5f, 0.5f, 0), event_of(InteractionKind::right, 0.5f, 0.5f, 0)}, 1);
  for (size_t i = 0; i < x.size(); ++i) {
    const Fish& fish = sides.aq.school.fish[i];
    if (fish.activity == Activity::guided) {
      EXPECT_GT(fish.target.x, x[i]) << i;
    }
  }
}

TEST(Reactions, ASceneChangeEndsTheResponseUnderWay) {
  struct Case {
    int from, to;
    InteractionKind kind;
  };
  const Case cases[] = {
      {0, 1, InteractionKind::person},
      {0, first_habitat_scene, InteractionKind::clap},
      {first_habitat_scene, first_habitat_scene + 2, InteractionKind::left},
      {first_habitat_scene + 1, 2, InteractionKind::push},
      {first_habitat_scene + 4, first_habitat_scene + 5, InteractionKind::beckon},
  };
  for (const Case& c : cases) {
    Fixture f(c.from);
    // The event lands on tick 6 of 30, so the scene changes about 0.4 s into the response.
    f.replay({event_of(c.kind, 0.5f, 0.5f, 0.1)}, 30);
    ASSERT_EQ(f.recorded.size(), 1u);
    // Each kind in the table blocks hands, a person included; otherwise the zero after the load
    // would prove nothing.
    EXPECT_GT(f.aq.hand_block, 0.0);
    load_scene(f.aq, c.to);
    EXPECT_EQ(f.aq.hand_block, 0.0);
    EXPECT_EQ(f.aq.minor_block, 0.0);
    f.replay({}, 60);
    if (c.to < first_habitat_scene) {
      EXPECT_EQ(f.fish_in(Activity::gathering) + f.fish_in(Activity::startle) + f.fish_in(Activity::guided), 0)
          << c.from << " -> " << c.to;
    } else {
      for (const HabitatAnimal& a : f.aq.habitat.animals) EXPECT_FALSE(a.response_timer > 0) << c.from << " -> " << c.to;
    }
    // The new scene answers at once; no cool-down carries over.
    f.camera(event_of(InteractionKind::hand, 0.5f, 0.5f));
    EXPECT_EQ(f.recorded.size(), 2u) << c.from << " -> " << c.to;
  }
}

TEST(Reactions, ClicksAnswerLikeAHandWithoutCoolDowns) {
  for (int scene : {0, first_habitat_scene}) {
    Fixture f(scene);
    f.replay({event_of(InteractionKind::clap, 0.9f, 0.9f, 0)}, 200);  // hands blocked, yet a click works
    approach_click(f.aq, 640, 360, width, height);
    // The one record is the clap; approach_click does not go through the record hook.
    EXPECT_TRUE(f.recorded.size() == 1u) << "a click is not shown on the status line";
    if (scene == 0) {
      EXPECT_GE(f.fish_in(Activity::approach), 1);
    } else {
      int attracted = 0;
      // Animals still answering the clap carry the away flag; a timer above 3 s without it marks a
      // fresh attraction by the click.
      for (const HabitatAnimal& a : f.aq.habitat.animals) attracted += a.response_timer > 3.0f && !a.away;
      EXPECT_GE(attracted, 1);
    }
  }
}

TEST(Reactions, MicrophoneMeter) {
  // With status 2 the meter takes the larger of its old value times 0.86 and the level on a
  // logarithmic scale, where a factor of ten is worth 0.25: level 1 gives 1, 0.1 gives 0.75 and
  // 0.001 gives 0.25. At 0.0004 the scale gives about 0.15, less than 0.645 * 0.86 = 0.5547, so
  // the fall continues. Status 4 drops the meter to 0 whatever the level.
  struct Frame {
    int status;
    float level;
    float meter;
    double loud_time;
  };
  // Read one after another; the meter falls by 14 % a frame after a sound.
  const Frame frames[] = {
      {2, 1.0f, 1.0f, 1},         {2, 0.0f, 0.86f, 1},          {2, 0.0f, 0.7396f, 1},
      {2, 0.1f, 0.75f, 4},        {2, 0.00001f, 0.645f, 4},      {2, 0.0004f, 0.5547f, 4},
      {4, 1.0f, 0.0f, 7},         {2, 0.00001f, 0.0f, 7},        {2, 0.001f, 0.25f, 9},
  };
  Fixture f;
  for (size_t i = 0; i < std::size(frames); ++i) {
    SensorSnapshot mic;
    mic.status = frames[i].status;
    mic.level = frames[i].level;
    // Time is the frame's number from 1, so loud_time names the last frame that moved it. A level
    // of 0.001 does so and 0.0004 does not; the frame with status 4 also moves it, to 7.
    react(f.aq, SensorSnapshot{}, mic, width, height, static_cast<double>(i + 1));
    EXPECT_NEAR(f.aq.sensing.meter, frames[i].meter, 1e-3f) << i;
    EXPECT_EQ(f.aq.sensing.last_loud_time, frames[i].loud_time) << i;
    EXPECT_EQ(f.aq.sensing.microphone_status, frames[i].status);
  }
  SensorSnapshot cam;
  cam.status = 2;
  cam.presence = 1;
  react(f.aq, cam, SensorSnapshot{}, width, height, 20);
  EXPECT_EQ(f.aq.sensing.camera_status, 2);
  EXPECT_EQ(f.aq.sensing.camera_presence, 1);
  EXPECT_TRUE(f.recorded.empty());
}

}  // namespace
}  // namespace tidemere
