/*
 * Checks the timing, layout and click handling of the scene bar, and which text the status line
 * shows. Pointer moves and layouts are fed to a SceneBar with times in seconds that the test
 * supplies, so a fade can be sampled at an exact moment without waiting. Order matters: a move
 * makes the bar visible, a layout then fills in its rectangle and hit areas, and clicks are aimed
 * at those areas. The status line is driven the same way, by recording events and then asking for
 * the text at a later time.
 */
#include "overlay/scene_bar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui_strings.h"
#include "overlay/status_line.h"

namespace tidemere {
namespace {

// One glyph size for every text, so no test here depends on which texts a sheet happens to hold.
GlyphTable full_sheet() {
  GlyphTable glyphs;
  glyphs.fill(GlyphRect{0, 0, 120, 40});
  return glyphs;
}

BarContext context_at(double now, int width = 1280, int height = 720) {
  BarContext c;
  c.width = width;
  c.height = height;
  c.now = now;
  return c;
}

// The bar after the pointer came to rest at (x, y) at time 10, laid out at `now`.
float visibility_at(float x, float y, double now) {
  const GlyphTable glyphs = full_sheet();
  SceneBar bar;
  bar_pointer_moved(bar, x, y, false, 10, false);
  // The first layout has to come before the sampled one: whether the pointer rests on the bar can
  // only be judged once the bar has a rectangle.
  layout_bar(bar, context_at(10.05), glyphs);  // learns its rectangle
  layout_bar(bar, context_at(now), glyphs);
  return bar.visibility;
}

TEST(SceneBar, FadesInStaysAndFadesOut) {
  // The table describes a fade of 0.18 s each way and a hold that ends 2.8 s after the move at 10.
  // So the bar is at half at 10.09, full at 10.18, starts to fade at 12.8, is at half again at
  // 12.89 and gone at 12.98. A pointer resting on the bar suspends the fade-out, which is why that
  // column is still 1 at 20.
  const struct {
    double now;
    float below;  // pointer in the aquarium
    float on;     // pointer resting on the bar
  } cases[] = {
      {10.0, 0.0f, 0.0f},    {10.09, 0.5f, 0.5f},  {10.18, 1.0f, 1.0f}, {12.7, 1.0f, 1.0f},
      {12.8, 1.0f, 1.0f},    {12.89, 0.5f, 1.0f},  {12.98, 0.0f, 1.0f}, {20.0, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(visibility_at(0.5f, 0.6f, c.now), c.below, 0.01) << c.now;
    EXPECT_NEAR(visibility_at(0.5f, 0.05f, c.now), c.on, 0.01) << c.now;
  }
}

TEST(SceneBar, MovingDuringTheFadeOutResumesFromItsLevel) {
  const GlyphTable glyphs = full_sheet();
  SceneBar bar;
  bar_pointer_moved(bar, 0.5f, 0.6f, false, 10, false);
  layout_bar(bar, context_at(10.5), glyphs);
  const float fading = bar_visibility(bar, 12.89, false);
  ASSERT_NEAR(fading, 0.5f, 0.01);
  // The second move must differ from the first point, because a move to the same point does not
  // count as activity.
  bar_pointer_moved(bar, 0.5f, 0.61f, false, 12.89, false);
  EXPECT_NEAR(bar_visibility(bar, 12.89, false), fading, 0.01);  // no jump
  // 0.21 s after the new move, more than a whole fade, so the bar is full again whatever level it
  // resumed from.
  EXPECT_NEAR(bar_visibility(bar, 13.1, false), 1.0f, 0.01);
  EXPECT_NEAR(bar_visibility(bar, 15.69, false), 1.0f, 0.01);  // a new 2.8 s
}

TEST(SceneBar, OffWhilePanelOpenOrInAScreenSaverAndResetByLeaving) {
  SceneBar bar;
  // With the last argument true the move is refused and leaves no trace: the same point is
  // accepted as new two lines further down.
  EXPECT_FALSE(bar_pointer_moved(bar, 0.5f, 0.5f, false, 10, true));
  EXPECT_EQ(bar_visibility(bar, 10.5, false), 0.0f);
  EXPECT_TRUE(bar_pointer_moved(bar, 0.5f, 0.5f, false, 10, false));
  EXPECT_FALSE(bar_pointer_moved(bar, 0.5f, 0.5f, false, 10.1, false));  // same point
  EXPECT_EQ(bar_visibility(bar, 10.5, true), 0.0f);
  EXPECT_GT(bar_visibility(bar, 10.5, false), 0.99f);
  // Coordinates of -1 mean the pointer has left. The bar then disappears at once instead of
  // fading, and its activity time goes back to -1.
  EXPECT_TRUE(bar_pointer_moved(bar, -1, -1, false, 10.6, false));
  EXPECT_EQ(bar_visibility(bar, 10.7, false), 0.0f);
  EXPECT_EQ(bar.activity, -1);
}

// The result is a delay in seconds from the given time, not a point in time. During a fade it is
// one frame at 30 per second, while the bar holds it is the time left until the fade-out, and with
// nothing to animate it is 15. At 11 the fade-out is due at 12.8, which gives 1.8.
TEST(SceneBar, RedrawsAreScheduledAroundTheFades) {
  const GlyphTable glyphs = full_sheet();
  SceneBar bar;
  EXPECT_EQ(next_bar_redraw(bar, 5, false), 15);
  bar_pointer_moved(bar, 0.5f, 0.6f, false, 10, false);
  EXPECT_NEAR(next_bar_redraw(bar, 10.05, false), 1.0 / 30, 1e-9);
  layout_bar(bar, context_at(11), glyphs);
  EXPECT_NEAR(next_bar_redraw(bar, 11, false), 1.8, 1e-9);
  EXPECT_NEAR(next_bar_redraw(bar, 12.9, false), 1.0 / 30, 1e-9);
  layout_bar(bar, context_at(13.5), glyphs);
  EXPECT_EQ(next_bar_redraw(bar, 13.5, false), 15);
  EXPECT_EQ(next_bar_redraw(bar, 11, true), 15);
}

TEST(SceneBar, CompactBelow760Pixels) {
  const GlyphTable glyphs = full_sheet();
  const struct {
    int width;
    float bar_width_units;
    float bar_height_units;
    float lights_y;  // day-and-night button's top, units
  } cases[] = {{759, 418, 111, 63}, {760, 816, 60, 8}, {1920, 816, 60, 8}};
  for (const auto& c : cases) {
    SceneBar bar;
    // The layout below uses the very time of this move and must already produce hit areas. With
    // the fourth argument false, the visibility at that moment would still be 0.
    bar_pointer_moved(bar, 0.5f, 0.02f, true, 10, false);
    const OverlayList list = layout_bar(bar, context_at(10, c.width, 720), glyphs);
    // The rectangle is in fractions of the window, so dividing by the transform's scale gives back
    // layout units that do not depend on the window size.
    EXPECT_NEAR(bar.rect.width / list.transform.sx, c.bar_width_units, 1e-3) << c.width;
    EXPECT_NEAR(bar.rect.height / list.transform.sy, c.bar_height_units, 1e-3) << c.width;
    const auto lights = std::find_if(bar.hits.begin(), bar.hits.end(),
                                     [](const BarHit& h) { return h.command == bar_command::lighting_item; });
    ASSERT_NE(lights, bar.hits.end());
    // A position, unlike a size, needs the offset taken off before the division. The button's top
    // moves from 8 to 63 units in the compact bar, which puts it in a second row.
    EXPECT_NEAR((lights->rect.y - list.transform.oy) / list.transform.sy, c.lights_y, 1e-3) << c.width;
    EXPECT_NEAR(bar.rect.x + bar.rect.width / 2, 0.5f, 1e-5);
  }
}

TEST(SceneBar, ClicksReturnCommandsAndOperateLists) {
  const GlyphTable glyphs = full_sheet();
  SceneBar bar;
  bar_pointer_moved(bar, 0.1f, 0.5f, false, 10, false);
  BarContext c = context_at(10.5);
  c.lighting_mode = 2;
  layout_bar(bar, c, glyphs);
  // Item -1 stands for the button itself, 0 and up for the entries of its open list. The hit areas
  // come from the latest layout, so list entries can be found only after a layout made with the
  // list open.
  const auto centre_of = [&](int command, int item) {
    const auto hit = std::find_if(bar.hits.begin(), bar.hits.end(),
                                  [&](const BarHit& h) { return h.command == command && h.item == item; });
    EXPECT_NE(hit, bar.hits.end()) << command << " " << item;
    return std::pair{hit->rect.x + hit->rect.width / 2, hit->rect.y + hit->rect.height / 2};
  };
  for (int command : {2, 3, 6, 7, 8, 9}) {
    const auto [x, y] = centre_of(command, -1);
    const BarClick click = bar_click(bar, x, y, 10.5);
    EXPECT_TRUE(click.consumed);
    EXPECT_EQ(click.command, command);
  }
  // The list button opens its list and consumes the click; an item returns
  // its command and closes it; a second press closes an open list.
  auto [lx, ly] = centre_of(bar_command::lighting_item, -1);
  EXPECT_EQ(bar_click(bar, lx, ly, 10.6).command, 0);
  EXPECT_EQ(bar.open_list, bar_command::lighting_item);
  layout_bar(bar, c, glyphs);
  const auto [ix, iy] = centre_of(bar_command::lighting_item, 3);
  const BarClick item = bar_click(bar, ix, iy, 10.7);
  EXPECT_EQ(item.command, bar_command::lighting_item);
  EXPECT_EQ(item.item, 3);
  EXPECT_EQ(bar.open_list, 0);
  // Outside an open list: closes it, consumed. Outside the bar otherwise: not.
  bar_click(bar, lx, ly, 10.8);
  EXPECT_TRUE(bar_click(bar, 0.9f, 0.9f, 10.9).consumed);
  EXPECT_EQ(bar.open_list, 0);
  EXPECT_FALSE(bar_click(bar, 0.9f, 0.9f, 11).consumed);
  EXPECT_TRUE(bar_click(bar, bar.rect.x + 0.001f, bar.rect.y + bar.rect.height / 2, 11).consumed);
  EXPECT_TRUE(close_bar_list(bar) == false);
}

TEST(SceneBar, PopulationReadsAsACountOnlyAtTheLevelsCount) {
  const GlyphTable glyphs = full_sheet();
  const struct {
    int count;
    int text;
  } cases[] = {{4, ui_key::animals_4}, {5, ui_key::few},     {10, ui_key::animals_10},
               {18, ui_key::medium},   {20, ui_key::many},   {28, ui_key::animals_28}};
  // A count of 4, 10 or 28 is shown as a number and the others as a word. The words agree with the
  // nearest of those counts: 18 is 8 away from 10 but 10 away from 28, so it reads as medium,
  // while 20 is closer to 28 and reads as many.
  for (const auto& c : cases) {
    SceneBar bar;
    bar_pointer_moved(bar, 0.5f, 0.02f, true, 10, false);
    BarContext context = context_at(10);
    context.animal_count = c.count;
    const OverlayList list = layout_bar(bar, context, glyphs);
    // The value label is recognised by its place in the wide layout, so moving it there means
    // changing these coordinates too.
    const auto value = std::find_if(list.items.begin(), list.items.end(), [](const OverlayItem& i) {
      return i.label && i.rect.x == 323 && i.rect.y == 39;
    });
    ASSERT_NE(value, list.items.end());
    EXPECT_EQ(value->text, c.text) << c.count;
  }
}

TEST(SceneBar, ColoursMixTheSceneAccentWithTheWater) {
  const BarColours reef_day = bar_colours(0, {0.0f, 0.46f, 0.82f}, 0);
  // caption = A x 0.17 + 0.83 with A = (0, 118, 208) / 255.
  EXPECT_EQ(reef_day.caption, 0xD4E8F7u);
  EXPECT_EQ(reef_day.text, 0xF6FAFDu);
  // background = (Wt x 0.48 + A x 0.52) x 0.29
  EXPECT_EQ(reef_day.background, 0x00223Cu);
  const BarColours jelly_night = bar_colours(6, {0.0f, 0.46f, 0.82f}, 1);
  EXPECT_NE(jelly_night.selected, reef_day.selected);
  // Only the red byte is compared: 13 x 0.44 + 142.8 is 148.5, which rounds to 149, or 0x95.
  EXPECT_EQ(jelly_night.hovered & 0xFF0000u, 0x950000u);  // (13 / 255 x 0.44 + 0.56) x 255
}

// ---- The status line --------------------------------------------------------------

TEST(StatusLine, KeepsTheEventThatMatters) {
  const struct {
    const char* name;
    int first;
    int second;
    double gap;
    int shown;  // type kept
  } cases[] = {
      {"knock_replaces_wave", 3, 5, 1.0, 5},
      {"person_after_wave_does_not", 3, 1, 1.0, 3},
      {"person_after_wave_later_does", 3, 1, 1.9, 1},
      {"second_person_within_4s_keeps_the_first", 1, 1, 3.0, 1},
      {"hand_after_clap_does_not", 4, 2, 0.5, 4},
  };
  for (const auto& c : cases) {
    StatusLine s;
    record_status_event(s, true, c.first, 100, 0.8f, 0, 0);
    record_status_event(s, true, c.second, 100 + c.gap, 0.8f, 0, 0);
    EXPECT_EQ(s.last_type, c.shown) << c.name;
    // With two events of the same type the type cannot tell which was kept, so the time has to.
    if (c.first == c.second) {
      EXPECT_EQ(s.time, 100) << c.name;
    }
  }
  // An event recorded with the flag false also clears what was there: type 4 is gone afterwards,
  // not merely left unreplaced.
  StatusLine off;
  record_status_event(off, true, 4, 1, -1, 0, 0);
  record_status_event(off, false, 5, 2, -1, 0, 0);
  EXPECT_EQ(off.last_type, 0);
}

TEST(StatusLine, MotionArrowAndConfidence) {
  // Octants are steps of 45 degrees counted from +x towards +y. The last row is off the diagonal
  // on purpose: (1, -0.9) lies at about -42 degrees, and the nearest step is -45, octant 7.
  const struct {
    float dx, dy;
    int octant;
  } arrows[] = {{1, 0, 0}, {1, 1, 1}, {0, 1, 2}, {-1, 0, 4}, {0, -1, 6}, {1, -0.9f, 7}};
  for (const auto& a : arrows) {
    StatusLine s;
    record_status_event(s, true, 11, 1, -1, a.dx, a.dy);
    EXPECT_EQ(s.octant, a.octant) << a.dx << "," << a.dy;
    EXPECT_EQ(s.confidence, -1);
  }
  StatusLine s;
  record_status_event(s, true, 6, 1, 0.874f, 0, 0);
  EXPECT_EQ(s.confidence, 87);
  record_status_event(s, true, 4, 5, 0.9f, 0, 0);  // claps carry none
  EXPECT_EQ(s.confidence, -1);
}

TEST(StatusLine, ShowsEventsThenTheCameraStage) {
  const GlyphTable glyphs = full_sheet();
  StatusLine s;
  StatusContext c;
  c.width = 1280;
  c.height = 720;
  c.messages_on = true;
  c.gesture_mode = true;
  record_status_event(s, true, 7, 10, 0.5f, 0, 0);
  c.now = 11.7;
  EXPECT_EQ(status_text(s, c), 40);
  const OverlayList line = layout_status(s, c, glyphs);
  // Box, text, confidence caption, "%", two digits.
  ASSERT_EQ(line.items.size(), 6u);
  // The digits are laid out from the units upwards, so 50 % gives the 0 first and the 5 second.
  EXPECT_EQ(line.items[4].text, ui_key::digit_0 + 0);
  EXPECT_EQ(line.items[5].text, ui_key::digit_0 + 5);
  c.now = 11.9;
  EXPECT_EQ(status_text(s, c), -1);
  c.camera_running = true;
  c.camera_stage = 1;
  c.now = 20;
  // This call is more than a check. It is the first to see the new stage, and the later results
  // count from it: shown 0.5 s afterwards, gone again after 2.7 s.
  EXPECT_EQ(status_text(s, c), -1);  // the stage just changed
  c.now = 20.5;
  EXPECT_EQ(status_text(s, c), ui_key::person_in_view);
  c.now = 22.7;
  EXPECT_EQ(status_text(s, c), -1);
  c.messages_on = false;
  // Back to a time at which the text was shown, so the empty list can only come from messages
  // being off.
  c.now = 20.5;
  EXPECT_TRUE(layout_status(s, c, glyphs).items.empty());
}

}  // namespace
}  // namespace tidemere
