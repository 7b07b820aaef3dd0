/*
 * Runs the scene director through keys, scene bar, settings panel and saved selections and checks
 * the scene, population and lighting that follow. Scenes 0 to 5 are reef layouts and 6 to 11
 * habitat scenes; habitat choices count 0 for the reef, 1 to 6 for those scenes and 7 for
 * rotation. Once life has started, a scene request loads at once until mark_frame_rendered is
 * called; after that it waits in pending_scene for apply_pending_scene. simulation_step drives the
 * rotation and lighting timers, and paused_update moves the day and night blend. A panel session
 * holds a restore point from begin_panel until it is cancelled or saved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "life/aquarium.h"
#include "tests/life/test_host.h"

namespace tidemere {
namespace {

using testing::TestHost;

struct Fixture {
  TestHost host;
  Aquarium aq = make_aquarium(12345);
  Fixture() {
    host.attach(aq);
    start_life(aq);
  }
};

TEST(Selection, StoredScenesAndCountsMapToHabitatsAndLevels) {
  struct SceneCase {
    int stored, habitat;
  };
  // Stored scenes outside 0 to 11 count as the nearest end, so 40 acts as 11 and -3 as 0. Scenes
  // below 6 share habitat 0; from there on the habitat is the scene less 5, as 9 gives 4.
  for (const SceneCase c : {SceneCase{4, 0}, SceneCase{9, 4}, SceneCase{40, 6}, SceneCase{-3, 0}, SceneCase{6, 1}}) {
    EXPECT_EQ(habitat_of_stored_scene(c.stored), c.habitat) << c.stored;
  }
  struct CountCase {
    int count, level, population;
  };
  // Counts up to 6 give level 0, 7 to 18 level 1 and 19 or more level 2. The levels stand for 4,
  // 10 and 28 animals, so a stored 7 comes back as 10.
  for (const CountCase c : {CountCase{6, 0, 4}, CountCase{7, 1, 10}, CountCase{18, 1, 10}, CountCase{19, 2, 28},
                            CountCase{100, 2, 28}, CountCase{-4, 0, 4}}) {
    EXPECT_EQ(level_of_count(c.count), c.level) << c.count;
    EXPECT_EQ(count_of_level(level_of_count(c.count)), c.population) << c.count;
  }
}

TEST(Director, HabitatKeysStepAmongTheSevenHabitats) {
  struct Case {
    int from_habitat;
    bool next;
    int scene;
  };
  // The keys go round from habitat 6 to the reef and from the reef back to 6 (scene 11) without
  // stopping at rotation. A scene of -1 accepts whichever reef layout comes up, since that depends
  // on the shuffled order.
  const Case cases[] = {{4, true, 10}, {4, false, 8}, {6, true, -1}, {0, false, 11}, {1, false, -1}, {5, true, 11}};
  for (const Case& c : cases) {
    Fixture f;
    habitat_key(f.aq, c.from_habitat);
    if (c.next) next_habitat_key(f.aq);
    else previous_habitat_key(f.aq);
    if (c.scene < 0) {
      EXPECT_LT(f.aq.director.scene, 6) << c.from_habitat;  // a reef layout
    } else {
      EXPECT_EQ(f.aq.director.scene, c.scene) << c.from_habitat;
    }
    EXPECT_FALSE(f.aq.director.rotating);
  }
}

TEST(Director, PopulationCyclesThroughThreeLevels) {
  struct Case {
    int from;
    bool up;
    int to;
  };
  // A step starts from the level of the count, not the count itself: 6 is level 0, so up gives 10,
  // and 19 is level 2, so down gives 10. Both ends wrap, 4 down to 28 and 28 up to 4.
  for (const Case c : {Case{4, false, 28}, Case{28, true, 4}, Case{10, true, 28}, Case{10, false, 4},
                       Case{6, true, 10}, Case{19, false, 10}}) {
    Fixture f;
    set_count(f.aq, c.from);
    if (c.up) population_up(f.aq);
    else population_down(f.aq);
    EXPECT_EQ(f.aq.director.count, c.to) << c.from;
    EXPECT_EQ(static_cast<int>(f.aq.school.fish.size()), c.to);
    // The scene bar's buttons do the same.
    set_count(f.aq, c.from);
    EXPECT_TRUE(scene_bar_action(f.aq, c.up ? 7 : 6, 0));
    EXPECT_EQ(f.aq.director.count, c.to);
  }
}

TEST(Director, ReefLayoutsCycleThroughAllSixWithoutRepeats) {
  Fixture f;
  std::vector<int> shown;
  for (int i = 0; i < 60; ++i) {
    habitat_key(f.aq, 0);
    shown.push_back(f.aq.director.scene);
    ASSERT_EQ(f.aq.school.layout, f.aq.director.scene);
  }
  // Blocks are counted from the first press, and a block must hold six different layouts. The loop
  // after this one also covers the joint between blocks, where a new order could begin with the
  // layout just shown.
  for (size_t block = 0; block + 6 <= shown.size(); block += 6) {
    std::set<int> seen(shown.begin() + block, shown.begin() + block + 6);
    EXPECT_EQ(seen.size(), 6u) << block;
  }
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << i;
}

TEST(Director, ChoosingTheShownHabitatDoesNothingButItsKeyMovesOn) {
  Fixture f;
  habitat_key(f.aq, 0);
  const int layout = f.aq.director.scene;
  // The generator is compared as well, because a random draw without a visible change would still
  // alter later layouts.
  const std::mt19937 generator = f.aq.director.generator;
  choose_habitat(f.aq, 0);
  EXPECT_EQ(f.aq.director.scene, layout);
  EXPECT_TRUE(f.aq.director.generator == generator);
  habitat_key(f.aq, 0);
  EXPECT_NE(f.aq.director.scene, layout);
  EXPECT_LT(f.aq.director.scene, 6);
}

TEST(Director, RotationShowsEveryHabitatOncePerSevenMinutes) {
  Fixture f;
  set_rotation(f.aq, true);
  std::vector<int> habitats{habitat_of_scene(f.aq.director.scene)};
  double since_change = 0;
  const double frame = 0.1;
  for (int i = 0; i < static_cast<int>(21 * 60 / frame); ++i) {
    const int before = f.aq.director.scene;
    simulation_step(f.aq, frame, false);
    since_change += frame;
    // A timer of exactly 0 counts as a change too, so a move that kept the same scene would be
    // recorded and fail the repeat check at the end.
    if (f.aq.director.scene != before || f.aq.director.rotation_timer == 0) {
      EXPECT_NEAR(since_change, 60.0, frame + 1e-9);
      since_change = 0;
      habitats.push_back(habitat_of_scene(f.aq.director.scene));
    }
  }
  ASSERT_GE(habitats.size(), 21u);
  // The list starts with the habitat shown when rotation began, so the first 21 entries are three
  // full rounds; a 22nd would belong to the next round and is left out.
  for (size_t block = 0; block + 7 <= 21; block += 7) {
    std::set<int> seen(habitats.begin() + block, habitats.begin() + block + 7);
    EXPECT_EQ(seen.size(), 7u) << block;
  }
  for (size_t i = 1; i < habitats.size(); ++i) EXPECT_NE(habitats[i], habitats[i - 1]) << i;
}

TEST(Director, ReefLayoutMovesOnEveryMinuteWithoutRotation) {
  Fixture f;
  habitat_key(f.aq, 0);
  int changes = 0;
  int last = f.aq.director.scene;
  for (int i = 0; i < 60 * 30 * 5; ++i) {  // five minutes at 30 frames per second
    simulation_step(f.aq, 1.0 / 30.0, false);
    if (f.aq.director.scene != last) {
      ++changes;
      last = f.aq.director.scene;
    }
  }
  // The fifth change falls on the five-minute mark itself, so rounding in the summed frame times
  // decides whether it is still counted.
  EXPECT_GE(changes, 4);
  EXPECT_LE(changes, 5);
  // A habitat-pack scene stays put.
  habitat_key(f.aq, 3);
  for (int i = 0; i < 30 * 70; ++i) simulation_step(f.aq, 1.0 / 30.0, false);
  EXPECT_EQ(f.aq.director.scene, 8);
}

TEST(Director, RotationTimerWaitsWhileThePanelIsOpenOrASceneIsPending) {
  Fixture f;
  habitat_key(f.aq, 0);
  const int layout = f.aq.director.scene;
  // 70 s with the panel flag set, longer than the minute that would otherwise bring a new layout.
  for (int i = 0; i < 700; ++i) simulation_step(f.aq, 0.1, true);
  EXPECT_EQ(f.aq.director.scene, layout);
  EXPECT_EQ(f.aq.director.rotation_timer, 0.0);
}

TEST(Director, DeferredRequestsGoThroughThePendingScene) {
  Fixture f;
  mark_frame_rendered(f.aq);
  const int current = f.aq.director.scene;
  habitat_key(f.aq, 2);
  EXPECT_EQ(f.aq.director.pending_scene, 7);
  EXPECT_EQ(f.aq.director.scene, current);
  EXPECT_EQ(shown_scene(f.aq), 7);
  request_scene(f.aq, current);  // back to what is shown: nothing to load
  EXPECT_EQ(f.aq.director.pending_scene, -1);
  habitat_key(f.aq, 5);
  f.aq.director.rotation_timer = 12.5;
  EXPECT_TRUE(apply_pending_scene(f.aq));
  EXPECT_EQ(f.aq.director.scene, 10);
  EXPECT_EQ(f.aq.director.pending_scene, -1);
  EXPECT_EQ(f.aq.director.rotation_timer, 12.5);
  EXPECT_FALSE(apply_pending_scene(f.aq));
}

TEST(Director, LoadingASceneResetsClocksAndBlocks) {
  Fixture f;
  simulation_step(f.aq, 0.1, false);
  f.aq.hand_block = 5;
  f.aq.minor_block = 6;
  // 40 acts as scene 11, which the host gets as habitat index 5; for a reef layout it gets -1.
  load_scene(f.aq, 40);
  EXPECT_EQ(f.aq.director.scene, 11);
  EXPECT_EQ(f.aq.clock, 0.0);
  EXPECT_EQ(f.aq.accumulator, 0.0);
  EXPECT_EQ(f.aq.hand_block, 0.0);
  EXPECT_EQ(f.aq.minor_block, 0.0);
  EXPECT_EQ(f.host.loads.back(), 5);
  EXPECT_EQ(f.aq.habitat.keep_aspect, 16.0f / 9.0f);
  load_scene(f.aq, -3);
  EXPECT_EQ(f.aq.director.scene, 0);
  EXPECT_EQ(f.host.loads.back(), -1);
  EXPECT_TRUE(f.aq.habitat.animals.empty());
}

TEST(Director, PopulationReachesHabitatAnimalsAndLaterTheSchool) {
  Fixture f;
  habitat_key(f.aq, 4);
  set_count(f.aq, 28);
  EXPECT_EQ(f.aq.habitat.animals.size(), 28u);
  habitat_key(f.aq, 0);
  EXPECT_EQ(f.aq.school.fish.size(), 28u);
}

TEST(Director, FixedStepsCarryTimeBetweenFrames) {
  Fixture f;
  // A frame of 0.01 s is shorter than a step, so it is just saved up; the second makes 0.02 s,
  // enough for one step with about 0.003 s left over.
  simulation_step(f.aq, 0.01, false);
  EXPECT_EQ(f.aq.clock, 0.0);
  simulation_step(f.aq, 0.01, false);
  EXPECT_EQ(f.aq.clock, step_seconds);
  // Long frames count as 0.15 s: never more than nine steps each, 0.15 s on average.
  load_scene(f.aq, 1);
  double before = 0;
  for (int i = 0; i < 40; ++i) {
    simulation_step(f.aq, 2.0, false);
    const long steps = std::lround((f.aq.clock - before) / step_seconds);
    // The step is 1/60 rounded to float, a little more than 1/60, so 0.15 s holds just under nine
    // steps. A frame may thus take eight and pass nearly a full step on to the next.
    EXPECT_GE(steps, 8);
    EXPECT_LE(steps, 9);
    before = f.aq.clock;
  }
  EXPECT_NEAR(f.aq.clock, 40 * 0.15, step_seconds);
  EXPECT_EQ(step_seconds, 0.01666666753590107);
}

TEST(Lighting, AutoFollowsTheLocalHour) {
  struct Case {
    int hour;
    bool night;
  };
  // Night runs from 19 through 6 and day from 7 through 18. Lighting modes are passed as numbers:
  // 0 automatic, 1 random minute, 2 night, 3 day.
  for (const Case c : {Case{18, false}, Case{19, true}, Case{6, true}, Case{7, false}, Case{0, true}, Case{23, true}}) {
    Fixture f;
    f.host.hour = c.hour;
    set_lighting(f.aq, 0);
    EXPECT_EQ(f.aq.director.night, c.night) << c.hour;
  }
}

TEST(Lighting, AutoSeesTheHourChangeWithinFifteenSeconds) {
  Fixture f;
  habitat_key(f.aq, 1);  // timers run once a habitat was chosen
  f.host.hour = 18;
  set_lighting(f.aq, 0);
  f.host.hour = 19;
  double waited = 0;
  while (!f.aq.director.night && waited < 20) {
    simulation_step(f.aq, 0.5, false);
    waited += 0.5;
  }
  EXPECT_TRUE(f.aq.director.night);
  EXPECT_NEAR(waited, 15.0, 0.5);
}

TEST(Lighting, RandomMinuteFlipsOncePerMinuteEvenWithLongFrames) {
  Fixture f;
  habitat_key(f.aq, 1);
  set_lighting(f.aq, 1);
  int flips = 0;
  bool night = f.aq.director.night;
  for (int i = 0; i < 100; ++i) {  // 10 minutes of 6-second frames
    // The 0.15 s limit on simulated time does not hold for this countdown: 6 s count in full, so
    // ten frames make one flip.
    simulation_step(f.aq, 6.0, false);
    if (f.aq.director.night != night) ++flips;
    night = f.aq.director.night;
  }
  EXPECT_EQ(flips, 10);
}

TEST(Lighting, ARandomFlipOvershotByNinetySecondsLeavesTheLighting) {
  Fixture f;
  habitat_key(f.aq, 1);
  set_lighting(f.aq, 1);
  const bool night = f.aq.director.night;
  // 150 s passes the marks at 60 and 120 s, and two flips cancel out; the next mark, at 180 s, is
  // 30 s away.
  simulation_step(f.aq, 150.0, false);
  EXPECT_EQ(f.aq.director.night, night);
  EXPECT_DOUBLE_EQ(f.aq.director.flip_countdown, 30.0);
}

TEST(Lighting, BlendMovesSmoothlyAndStopsExactly) {
  struct Case {
    bool key;  // the day/night key: fast
    double seconds;
  };
  // 8 s at 120 a second and 3 s at 320 a second both cover the full range of 960.
  for (const Case c : {Case{false, 8.0}, Case{true, 3.0}}) {
    Fixture f;
    if (c.key) day_night_key(f.aq);
    else set_lighting(f.aq, 2);
    ASSERT_TRUE(f.aq.director.night);
    const double speed = f.aq.director.blend_speed;
    int last = f.aq.director.blend;
    double t = 0;
    // Uneven frames, one of them empty, make the blend carry fractions. At 120 a second, 0.016 s
    // is 1.92, which moves 1 and carries 0.92; 0.033 s adds 3.96, and the 4.88 moves 4. Hence the
    // bound below allows one more than the whole part of speed * dt.
    const double frames[] = {0.016, 0.033, 0.007, 0.05, 0.0};
    for (int i = 0; last != night_blend_max; ++i) {
      const double dt = frames[i % 5];
      paused_update(f.aq, dt);
      t += dt;
      const int now = f.aq.director.blend;
      ASSERT_GE(now, last);
      ASSERT_LE(now - last, static_cast<int>(speed * dt) + 1);
      ASSERT_LE(now, night_blend_max);
      last = now;
      ASSERT_LT(t, c.seconds + 0.1);
    }
    EXPECT_NEAR(t, c.seconds, 0.06);
    EXPECT_EQ(f.aq.director.blend_carry, 0.0);
    set_lighting(f.aq, 3);
    for (int i = 0; i < 1000; ++i) paused_update(f.aq, 0.05);
    EXPECT_EQ(f.aq.director.blend, 0);
  }
}

TEST(Lighting, HugeFramesNeverPushTheBlendOutOfRange) {
  Fixture f;
  set_lighting(f.aq, 2);
  paused_update(f.aq, 1000.0);
  EXPECT_EQ(f.aq.director.blend, night_blend_max);
  set_lighting(f.aq, 3);
  paused_update(f.aq, 3.0);
  EXPECT_EQ(f.aq.director.blend, night_blend_max - 360);
  // At 120 a second this is 1.2e11 units, more than a 32-bit int can hold, and the blend must
  // still stop at 0.
  paused_update(f.aq, 1e9);
  EXPECT_EQ(f.aq.director.blend, 0);
}

TEST(Panel, CancelRestoresSceneOrdersAndGenerator) {
  Fixture f;
  habitat_key(f.aq, 0);
  mark_frame_rendered(f.aq);
  const int shown = f.aq.director.scene;
  // What would follow without the panel.
  Aquarium untouched = f.aq;
  // The copy takes the generator and the layout order with it, so its next reef layout is the one
  // the original must choose after cancelling.
  habitat_key(untouched, 0);
  const int would_follow = untouched.director.pending_scene;

  SceneSelection values;
  ASSERT_TRUE(begin_panel(f.aq, false, values));
  EXPECT_EQ(values.habitat_choice, 0);
  SceneSelection pending = values;
  // Going through the reef and the rotation moves their shuffled orders on, so cancelling has to
  // bring those back and not just the scene.
  for (int h : {3, 0, 7, 0, 5}) {
    pending.habitat_choice = h;
    panel_action(f.aq, 2, pending);
    apply_pending_scene(f.aq);
  }
  pending.lighting_mode = 2;
  panel_action(f.aq, 2, pending);
  EXPECT_TRUE(f.aq.director.night);
  for (int i = 0; i < 30; ++i) paused_update(f.aq, 0.1);  // the blend moves partly toward night
  const int partly = f.aq.director.blend;
  EXPECT_EQ(partly, 360);
  // Action 2 applies the values while the panel stays open, 3 cancels and 4 saves.
  const PanelOutcome out = panel_action(f.aq, 3, pending);
  EXPECT_TRUE(out.clear_status_event);
  EXPECT_FALSE(f.aq.director.restore_held);
  apply_pending_scene(f.aq);
  EXPECT_EQ(f.aq.director.scene, shown);
  EXPECT_FALSE(f.aq.director.rotating);
  EXPECT_EQ(f.aq.director.lighting, LightingMode::automatic);
  EXPECT_FALSE(f.aq.director.night);
  EXPECT_EQ(f.aq.director.blend, partly);  // not restored: it travels back
  paused_update(f.aq, 1.0);
  EXPECT_EQ(f.aq.director.blend, partly - 120);
  habitat_key(f.aq, 0);
  EXPECT_EQ(f.aq.director.pending_scene, would_follow);
}

TEST(Panel, OpeningTwiceKeepsTheFirstRestorePoint) {
  Fixture f;
  SceneSelection values;
  ASSERT_TRUE(begin_panel(f.aq, false, values));
  // Changed after opening, so a second begin_panel that took a new restore point would store 28
  // instead of 10.
  set_count(f.aq, 28);
  EXPECT_FALSE(begin_panel(f.aq, true, values));
  EXPECT_EQ(f.aq.director.restore.count, 10);
  panel_action(f.aq, 3, values);
  EXPECT_EQ(f.aq.director.count, 10);
  // Without a held restore point the panel's codes do nothing.
  SceneSelection other = values;
  other.population_level = 2;
  panel_action(f.aq, 2, other);
  EXPECT_EQ(f.aq.director.count, 10);
}

TEST(Panel, SavedKeepsLiveValuesAndStoresDevices) {
  Fixture f;
  SceneSelection values;
  ASSERT_TRUE(begin_panel(f.aq, false, values));
  SceneSelection pending = values;
  pending.population_level = 0;
  pending.camera = true;
  pending.language = 9;
  pending.debug_input = true;
  EXPECT_FALSE(panel_action(f.aq, 2, pending).clear_status_event);
  EXPECT_EQ(f.aq.director.count, 4);
  EXPECT_EQ(f.aq.director.language, 0);
  panel_action(f.aq, 4, pending);
  EXPECT_TRUE(f.aq.director.camera);
  EXPECT_FALSE(f.aq.director.restore_held);
  EXPECT_EQ(current_selection(f.aq).population_level, 0);
}

// Unlike the habitat keys, the bar's arrows include the rotation as an eighth stop between habitat
// 6 and the reef.
TEST(SceneBar, HabitatArrowsReachTheRotationAndLightingSpeedsUp) {
  Fixture f;
  habitat_key(f.aq, 6);
  EXPECT_TRUE(scene_bar_action(f.aq, 3, 0));  // next after 6 is the rotation
  EXPECT_TRUE(f.aq.director.rotating);
  EXPECT_EQ(current_selection(f.aq).habitat_choice, 7);
  EXPECT_TRUE(scene_bar_action(f.aq, 3, 0));  // and after the rotation the reef
  EXPECT_FALSE(f.aq.director.rotating);
  EXPECT_LT(f.aq.director.scene, 6);
  EXPECT_TRUE(scene_bar_action(f.aq, 5, 2));
  EXPECT_EQ(f.aq.director.blend_speed, 320.0);
  EXPECT_TRUE(scene_bar_action(f.aq, 5, 2));  // unchanged: speed stays
  EXPECT_TRUE(scene_bar_action(f.aq, 5, 1));
  EXPECT_EQ(f.aq.director.blend_speed, 120.0);
  EXPECT_FALSE(scene_bar_action(f.aq, 8, 0));
  EXPECT_FALSE(scene_bar_action(f.aq, 1, 0));
}

TEST(Selection, ApplyKeepsAShownHabitatAndStoresTheRest) {
  Fixture f;
  SceneSelection sel;
  sel.habitat_choice = 4;
  sel.population_level = 2;
  sel.lighting_mode = 3;
  sel.language = 7;
  sel.gesture_mode = true;
  apply_selection(f.aq, sel);
  EXPECT_EQ(f.aq.director.scene, 9);
  EXPECT_EQ(f.aq.director.count, 28);
  EXPECT_EQ(f.aq.habitat.animals.size(), 28u);
  EXPECT_EQ(f.aq.director.lighting, LightingMode::day);
  EXPECT_EQ(f.aq.director.language, 0);
  EXPECT_TRUE(f.aq.director.gesture_mode);
  const size_t loads = f.host.loads.size();
  apply_selection(f.aq, sel);
  EXPECT_EQ(f.host.loads.size(), loads);  // the habitat stays
  // Reading the selection back gives what was applied except the language, where 7 has become 0.
  EXPECT_EQ(current_selection(f.aq), (SceneSelection{4, 2, 3, false, false, 0, false, true}));
}

TEST(Selection, StartUpBeforeLifeIsReadyAppliesEverythingOnStart) {
  TestHost host;
  Aquarium aq = make_aquarium(7);
  host.attach(aq);
  SceneSelection sel;
  sel.habitat_choice = 3;
  sel.lighting_mode = 2;
  apply_selection(aq, sel);
  // Before start_life the choice is stored but the host is not asked to load. start_life then
  // loads it once, as index 2 for scene 8, and begins at full night without a fade.
  EXPECT_EQ(aq.director.scene, 8);
  EXPECT_TRUE(host.loads.empty());
  EXPECT_TRUE(aq.director.night);
  start_life(aq);
  EXPECT_EQ(aq.director.blend, night_blend_max);
  EXPECT_EQ(host.loads, std::vector<int>{2});
  EXPECT_EQ(aq.habitat.animals.size(), 10u);
}

}  // namespace
}  // namespace tidemere
