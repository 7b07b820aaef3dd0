/*
 * Exercises the settings panel and its guide page through the calls an input handler would make:
 * open, lay out, then navigate by key or click, and read the pending selection. Each layout
 * records the hit rectangles that the next click is tested against, so whatever opens a list or
 * changes what is shown needs a new layout before its new controls can be clicked. Keys, by
 * contrast, work on the focus order, which is derived from the panel and its context. The last
 * test covers how the interface language is chosen from the panel's pending value, the applied one
 * and the system's.
 */
#include "overlay/settings_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui_strings.h"
#include "overlay/interface_state.h"

namespace tidemere {
namespace {

// A sheet where every text has a 200 x 40 glyph, or one that lacks some.
GlyphTable full_sheet() {
  GlyphTable glyphs;
  glyphs.fill(GlyphRect{0, 0, 200, 40});
  return glyphs;
}

// An entry reset to an empty rectangle stands for a text that the sheet does not have.
GlyphTable sheet_without(std::initializer_list<int> missing) {
  GlyphTable glyphs = full_sheet();
  for (int text : missing) glyphs[static_cast<size_t>(text)] = {};
  return glyphs;
}

// An open panel, already laid out once in a 1280 x 720 window. The context keeps a pointer to this
// object's own glyph table, so a copied Fixture would still refer to the table of the original.
// Tests that need another sheet assign to `glyphs`, which leaves the pointer valid.
struct Fixture {
  GlyphTable glyphs = full_sheet();
  SettingsPanel panel;
  PanelContext context;
  explicit Fixture(bool guide = false, bool screen_saver_run = false) {
    context.glyphs = &glyphs;
    SceneSelection values;
    // Starts at the middle level, so that a click on either neighbouring population button is a
    // visible change.
    values.population_level = 1;
    open_panel(panel, guide, values, false, glyphs);
    panel.screen_saver_run = screen_saver_run;
    layout_panel(panel, context, 1280, 720);
  }
  int nav(int key) { return navigate_panel(panel, key, context); }
  // A click on the centre of the rectangle drawn for control `id`.
  int click_control(int id) {
    // Looks in the rectangles of the latest layout. A control missing from them fails the test and
    // yields -1 instead of a click at some arbitrary place.
    const auto hit = std::find_if(panel.hits.begin(), panel.hits.end(), [&](const PanelHit& h) { return h.id == id; });
    EXPECT_NE(hit, panel.hits.end()) << id;
    if (hit == panel.hits.end()) return -1;
    return click_units(hit->rect.x + hit->rect.width / 2, hit->rect.y + hit->rect.height / 2);
  }
  // Hit rectangles are in panel units, but click_panel takes fractions of the window, so the point
  // goes through the panel's transform. At 1280 x 720 the scale is 1 / 1100 and the offset about
  // 0.4645, so x = 340 becomes 0.3091 + 0.4645 = 0.7736, or pixel 990.
  int click_units(float x, float y) {
    const PanelTransform& t = panel.transform;
    return click_panel(panel, x * t.sx + t.ox, y * t.sy + t.oy, context);
  }
};

TEST(PanelTransform, ScalesAndPlacesBothPages) {
  // The scales agree with width / 1100, raised to at least 0.8 and then limited to what fits:
  // width / 599 and height / 598, or height / 576 for the guide. At 640 x 360 the first step gives
  // 0.58, the minimum raises it to 0.8, and the height brings it down to 360 / 598 = 0.602. The
  // limit has to come last, or a small window would cut the panel off.
  const struct {
    int width, height;
    bool guide;
    float k;          // panel units to pixels
    float left_px;    // panel's left edge in pixels
  } cases[] = {
      {1280, 720, false, 1280.0f / 1100, 1280 - 589 * 1280.0f / 1100},
      {1100, 2000, false, 1.0f, 1100 - 589.0f},
      {640, 360, false, 360.0f / 598, 640 - 589 * 360.0f / 598},      // height-bound
      {1280, 720, true, 1280.0f / 1100, (1280 - 575 * 1280.0f / 1100) / 2},  // guide: centred
      {1280, 560, true, 560.0f / 576, (1280 - 575 * 560.0f / 576) / 2},
      {500, 2000, false, 0.8f, 500 - 589 * 0.8f},                     // never below 0.8
      {450, 2000, false, 450.0f / 599, 450 - 589 * 450.0f / 599},     // unless it would not fit
  };
  for (const auto& c : cases) {
    SettingsPanel panel;
    panel.guide_page = c.guide;
    place_panel(panel, c.width, c.height);
    // The transform maps units to window fractions, so multiplying by the window size turns its
    // scale and offset back into pixels.
    EXPECT_NEAR(panel.transform.sx * c.width, c.k, 1e-4) << c.width << "x" << c.height;
    EXPECT_NEAR(panel.transform.sy * c.height, c.k, 1e-4) << c.width << "x" << c.height;
    EXPECT_NEAR(panel.transform.ox * c.width, c.left_px, 0.01) << c.width << "x" << c.height;
    const float hp = c.guide ? 548 : 570;
    // Both pages are centred vertically; only the horizontal placement differs, with the settings
    // at the right edge.
    EXPECT_NEAR(panel.transform.oy + panel.height / 2, 0.5f, 1e-5);
    EXPECT_NEAR(panel.height, hp * panel.transform.sy, 1e-6);
  }
}

TEST(PanelNavigation, FocusOrderFollowsWhatIsShown) {
  // The ids do not rise along the order, because they name controls and not positions. A control
  // added to the panel needs its place in this list as well as an id.
  const std::vector<int> settings = {12, 13, 17, 0, 1, 2, 3, 4, 5, 6, 7, 14, 8, 15, 16, 9, 19, 10, 11};
  Fixture desktop;
  EXPECT_EQ(panel_focus_order(desktop.panel, desktop.context), settings);

  // A screen saver has no full-screen button; an older sheet lacks the
  // screen-saver button, the mode buttons and the notices link; denied
  // devices add their notices.
  Fixture saver(false, true);
  std::vector<int> no_full_screen = settings;
  no_full_screen.erase(std::find(no_full_screen.begin(), no_full_screen.end(), 13));
  EXPECT_EQ(panel_focus_order(saver.panel, saver.context), no_full_screen);

  Fixture old;
  // Replaces the table in place, which the context sees through its pointer. The one missing
  // motion_follow glyph takes both mode buttons, 15 and 16, out of the order.
  old.glyphs = sheet_without({ui_key::set_screen_saver, ui_key::motion_follow, ui_key::open_source_notices});
  old.context.devices.camera_access_denied = true;
  old.context.devices.microphone_access_denied = true;
  // Each access notice, 41 and 42, comes directly after the device it belongs to, 8 and 9.
  EXPECT_EQ(panel_focus_order(old.panel, old.context),
            (std::vector<int>{12, 13, 0, 1, 2, 3, 4, 5, 6, 7, 14, 8, 41, 9, 42, 10, 11}));

  Fixture guide(true);
  EXPECT_EQ(panel_focus_order(guide.panel, guide.context), (std::vector<int>{8, 15, 16, 9, 40, 11}));
}

TEST(PanelNavigation, KeysMoveWrapAndActivate) {
  // In this table 1 means the key was handled inside the panel, 2 that a setting changed, 3 cancel
  // and 4 save. The results 7, 8 and 10 are requests for the caller and leave the panel open,
  // whereas 3 and 4 close it. List entries take focus ids from 20 for habitats and from 28 for
  // languages, so opening the language list at choice 0 puts the focus on 28.
  const struct {
    const char* name;
    bool guide;
    int focus;     // before, -1 none
    int key;
    int result;
    int focus_after;
    int list_after;
    bool open_after;
  } cases[] = {
      {"enter_without_focus_opens_habitat_list", false, -1, panel_nav::activate, 1, 20 + 0, 1, true},
      {"enter_without_focus_on_guide_views_aquarium", true, -1, panel_nav::activate, 4, -1, 0, false},
      {"tab_from_save_wraps_to_language", false, 11, panel_nav::next, 1, 12, 0, true},
      {"shift_tab_from_language_wraps_to_save", false, 12, panel_nav::previous, 1, 11, 0, true},
      {"next_from_nothing_is_first", false, -1, panel_nav::next, 1, 12, 0, true},
      {"previous_from_nothing_is_last", false, -1, panel_nav::previous, 1, 11, 0, true},
      {"back_cancels", false, 3, panel_nav::back, 3, 3, 0, false},
      {"enter_on_many", false, 3, panel_nav::activate, 2, 3, 0, true},
      {"enter_on_full_screen", false, 13, panel_nav::activate, 7, 13, 0, true},
      {"enter_on_screen_saver", false, 17, panel_nav::activate, 8, 17, 0, true},
      {"enter_on_notices", false, 19, panel_nav::activate, 10, 19, 0, true},
      {"enter_on_language_opens_its_list", false, 12, panel_nav::activate, 1, 28, 2, true},
      {"enter_on_check_box", true, 40, panel_nav::activate, 1, 40, 0, true},
      {"guide_next_from_save_wraps_to_camera", true, 11, panel_nav::next, 1, 8, 0, true},
  };
  for (const auto& c : cases) {
    Fixture f(c.guide);
    f.panel.focus = c.focus;
    EXPECT_EQ(f.nav(c.key), c.result) << c.name;
    // A negative value in the table leaves the focus unchecked.
    if (c.focus_after >= 0) {
      EXPECT_EQ(f.panel.focus, c.focus_after) << c.name;
    }
    EXPECT_EQ(f.panel.open_list, c.list_after) << c.name;
    EXPECT_EQ(f.panel.open, c.open_after) << c.name;
  }
}

TEST(PanelNavigation, ListsWrapAndCloseOntoTheirSelector) {
  Fixture f;
  f.panel.focus = 0;
  ASSERT_EQ(f.nav(panel_nav::activate), 1);  // habitat list, focus on the current choice
  // The focus starts on the current choice, 20 + 0. The list has the ids 20 to 27, so one step
  // back from its first entry lands on its last.
  EXPECT_EQ(f.panel.focus, 20);
  EXPECT_EQ(f.nav(panel_nav::previous), 1);
  EXPECT_EQ(f.panel.focus, 27);  // wraps to "Random (1 min)"
  EXPECT_EQ(f.nav(panel_nav::activate), 2);
  // The choice is the focus id less the list's base: 27 - 20 = 7.
  EXPECT_EQ(f.panel.habitat_choice, 7);
  EXPECT_EQ(f.panel.open_list, 0);
  EXPECT_EQ(pending_selection(f.panel).habitat_choice, 7);

  f.panel.focus = 12;
  f.nav(panel_nav::activate);
  f.nav(panel_nav::next);
  f.nav(panel_nav::next);
  EXPECT_EQ(f.panel.focus, 30);
  EXPECT_EQ(f.nav(panel_nav::back), 1);  // back closes the list only
  EXPECT_TRUE(f.panel.open);
  EXPECT_EQ(f.panel.open_list, 0);
  EXPECT_EQ(f.panel.focus, 12);
  // The focus had moved to 30, which activating would have turned into language 2. Going back
  // drops that.
  EXPECT_EQ(f.panel.language, 0);
}

TEST(PanelClicks, HitTheControlsTheyLandOn) {
  // Each row lists the whole selection expected after one click, so a click that also disturbs
  // another setting fails. Ids 1 to 3 are the population levels 0 to 2 and ids 4 to 7 the lighting
  // modes 0 to 3, which makes id 7 lighting mode 3.
  const struct {
    int id;
    int result;
    int population, lighting;
    bool camera, microphone, recognition, gestures;
  } cases[] = {
      {1, 2, 0, 0, false, false, false, false},  {3, 2, 2, 0, false, false, false, false},
      {5, 2, 1, 1, false, false, false, false},  {7, 2, 1, 3, false, false, false, false},
      {8, 2, 1, 0, true, false, false, false},   {9, 2, 1, 0, false, true, false, false},
      {14, 2, 1, 0, false, false, true, false},  {16, 2, 1, 0, false, false, false, true},
      {10, 3, 1, 0, false, false, false, false}, {11, 4, 1, 0, false, false, false, false},
      {13, 7, 1, 0, false, false, false, false}, {17, 8, 1, 0, false, false, false, false},
      {19, 10, 1, 0, false, false, false, false},
  };
  for (const auto& c : cases) {
    // A new panel for each row, since the device and mode settings would otherwise carry over from
    // one click to the next.
    Fixture f;
    EXPECT_EQ(f.click_control(c.id), c.result) << c.id;
    EXPECT_EQ(f.panel.focus, c.id);
    const SceneSelection s = pending_selection(f.panel);
    EXPECT_EQ(s.population_level, c.population) << c.id;
    EXPECT_EQ(s.lighting_mode, c.lighting) << c.id;
    EXPECT_EQ(s.camera, c.camera) << c.id;
    EXPECT_EQ(s.microphone, c.microphone) << c.id;
    EXPECT_EQ(s.debug_input, c.recognition) << c.id;
    EXPECT_EQ(s.gesture_mode, c.gestures) << c.id;
  }
  Fixture f;
  EXPECT_EQ(f.click_units(10, 300), 1);  // the panel's background
  // Outside the panel with no list open: the result is 1 and not 3, so a stray click does not
  // cancel.
  EXPECT_EQ(f.click_units(-50, -50), 1);
}

TEST(PanelClicks, OutsideAnOpenListClosesItWithoutActivatingBelow) {
  Fixture f;
  f.click_control(0);
  ASSERT_EQ(f.panel.open_list, panel_habitat_list);
  // Without this layout the hit rectangles would still be those of the closed list, and the click
  // below would not be tested against its entries.
  layout_panel(f.panel, f.context, 1280, 720);
  // The "Cancel" button lies outside the list, under no item.
  EXPECT_EQ(f.click_units(340, 531), 1);
  EXPECT_TRUE(f.panel.open);
  EXPECT_EQ(f.panel.open_list, 0);
  EXPECT_EQ(f.panel.focus, 0);
  // "Few" lies under the list's items: the item wins.
  f.click_control(0);
  layout_panel(f.panel, f.context, 1280, 720);
  EXPECT_EQ(f.click_units(250, 220), 2);  // item 1 spans y 204..239
  EXPECT_EQ(f.panel.habitat_choice, 1);
  // Still the starting level. Had the click gone through to the button beneath, this would be 0.
  EXPECT_EQ(f.panel.population_index, 1);
}

TEST(PanelClicks, GuideCheckBoxAndLanguageList) {
  Fixture guide(true);
  // The check box returns 1 rather than 2, as it is not part of the scene selection.
  EXPECT_EQ(guide.click_control(40), 1);
  EXPECT_TRUE(guide.panel.dont_show_again);
  layout_panel(guide.panel, guide.context, 1280, 720);
  EXPECT_EQ(guide.click_control(40), 1);
  EXPECT_FALSE(guide.panel.dont_show_again);

  Fixture f;
  f.click_control(12);
  layout_panel(f.panel, f.context, 1280, 720);
  EXPECT_EQ(f.click_control(28 + 5), 2);  // Deutsch
  EXPECT_EQ(f.panel.language, 5);
  EXPECT_EQ(f.panel.focus, 12);
}

// A sheet without the guide's title falls back to the settings page instead of showing a guide
// with no heading. The panel still opens, and the check box value passed in is kept.
TEST(PanelOpen, GuideNeedsItsTitleGlyph) {
  SettingsPanel panel;
  const GlyphTable old = sheet_without({ui_key::interact_with_fish});
  open_panel(panel, true, {}, true, old);
  EXPECT_TRUE(panel.open);
  EXPECT_FALSE(panel.guide_page);
  EXPECT_TRUE(panel.dont_show_again);
  EXPECT_EQ(panel.screen_saver_label, ui_key::set_screen_saver);
}

// The hint a device row shows, as the text of the label drawn below its title.
int row_hint(Fixture& f, int row_y) {
  // Lays the panel out again, so the hint reflects whatever the caller has just changed in the
  // fixture. The label is found by its position 24 units below the row's top, which is 399 for the
  // camera and 462 for the microphone; -1 means there is none.
  const OverlayList list = layout_panel(f.panel, f.context, 1280, 720);
  for (const OverlayItem& item : list.items)
    if (item.label && item.rect.x == 29 && item.rect.y == static_cast<float>(row_y + 24)) return item.text;
  return -1;
}

TEST(PanelDeviceRows, HintsFollowTheDeviceState) {
  // The camera stage counts only in gesture mode: stage 1 reads as a person in view with gestures
  // on, but as waiting for movement with them off. In a screen-saver run a device that is switched
  // on but has status 0 asks to be saved first.
  const struct {
    const char* name;
    bool microphone;
    bool on;
    int status;
    bool saver_run;
    bool gestures;
    int stage;
    double quiet_for;
    int hint;
  } cases[] = {
      {"camera_off_motion", false, false, 0, false, false, 0, 0, ui_key::move_hand_or_object},
      {"camera_off_gestures", false, false, 0, false, true, 0, 0, ui_key::camera_hint},
      {"camera_connecting", false, true, 1, false, true, 0, 0, ui_key::connecting},
      {"camera_denied_status", false, true, 4, false, true, 0, 0, ui_key::device_unavailable},
      {"camera_pose_missing", false, true, 5, false, true, 0, 0, ui_key::pose_unavailable},
      {"camera_running_nobody", false, true, 2, false, true, 0, 0, ui_key::camera_active},
      {"camera_running_person", false, true, 2, false, true, 1, 0, ui_key::person_in_view},
      {"camera_running_hand", false, true, 2, false, true, 2, 0, ui_key::hand_in_view},
      {"camera_running_motion", false, true, 2, false, false, 1, 0, ui_key::waiting_for_movement},
      {"camera_saved_later_in_saver", false, true, 0, true, true, 0, 0, ui_key::save_to_enable},
      {"microphone_off", true, false, 0, false, false, 0, 0, ui_key::microphone_hint},
      {"microphone_listening", true, true, 2, false, false, 0, 1.0, ui_key::listening},
      {"microphone_quiet", true, true, 2, false, false, 0, 2.6, ui_key::very_low_input},
      {"microphone_saved_later_in_saver", true, true, 0, true, false, 0, 0, ui_key::save_to_enable},
  };
  for (const auto& c : cases) {
    Fixture f(false, c.saver_run);
    f.panel.gesture_mode = c.gestures;
    DeviceStatus& d = f.context.devices;
    f.context.now = 100;
    if (c.microphone) {
      f.panel.microphone_on = c.on;
      d.microphone_status = c.status;
      // The low-input hint goes by the time since the last loud sound and not by the present
      // level, which is 0.5 in every microphone row. With 2.6 s of quiet the last loud time is
      // 97.4 and the hint appears; with 1 s it does not.
      d.microphone_loud_time = 100 - c.quiet_for;
      d.microphone_level = 0.5f;
    } else {
      f.panel.camera_on = c.on;
      d.camera_status = c.status;
      d.camera_stage = c.stage;
    }
    EXPECT_EQ(row_hint(f, c.microphone ? 438 : 375), c.hint) << c.name;
  }
}

TEST(PanelDeviceRows, QuietMicrophoneStillDrawsItsLevel) {
  Fixture f;
  f.panel.microphone_on = true;
  f.context.devices.microphone_status = 2;
  f.context.devices.microphone_level = 0.5f;
  f.context.now = 10;
  // Ten seconds without a loud sound, well past the point where the hint changes. The level bar
  // must be drawn beside the hint, not replaced by it.
  f.context.devices.microphone_loud_time = 0;
  const OverlayList list = layout_panel(f.panel, f.context, 1280, 720);
  const bool bar = std::any_of(list.items.begin(), list.items.end(), [](const OverlayItem& i) {
    return !i.label && i.rect.x == 225 && i.rect.width == 90 && i.style == 3;
  });
  EXPECT_TRUE(bar);
  EXPECT_EQ(row_hint(f, 438), ui_key::very_low_input);
}

TEST(PanelLayout, SelectionAndDenialShowInTheDrawing) {
  Fixture f;
  f.context.devices.camera_access_denied = true;
  // The fixture's own layout was made before access was denied, so only this one has the notice
  // among its hit rectangles, where the click at the end looks for it.
  const OverlayList list = layout_panel(f.panel, f.context, 1280, 720);
  // The selected population button ("Medium") is filled in the selected
  // colour, the others in the plain button colour.
  const auto fill_at = [&](float x, float y) {
    // Stays 0 when no button is filled at that place, so a button that has moved fails the
    // comparison too.
    uint32_t colour = 0;
    for (const OverlayItem& i : list.items)
      if (!i.label && i.rect.x == x && i.rect.y == y && i.style == 7) colour = i.colour;
    return colour;
  };
  EXPECT_EQ(fill_at(192, 200), 0xF0F5F7u);
  EXPECT_EQ(fill_at(311, 200), 0xC9EAF4u);
  EXPECT_EQ(fill_at(430, 200), 0xF0F5F7u);
  // A denied camera shows the access notice, a control of its own.
  EXPECT_TRUE(std::any_of(f.panel.hits.begin(), f.panel.hits.end(), [](const PanelHit& h) { return h.id == 41; }));
  EXPECT_EQ(f.click_control(41), panel_result::camera_notice);
}


TEST(InterfaceLanguage, PendingWhileOpenAppliedOtherwiseSystemForZero) {
  // Pending and applied languages count from 1, with 0 for the system's, while the system language
  // and the result are sheet numbers from 0. Pending 5 therefore gives sheet 4, but system
  // language 3 gives sheet 3. An unusable value falls through to the next source, ending at sheet
  // 1.
  const struct {
    bool open;
    int pending, applied, system;
    int sheet;
  } cases[] = {
      {true, 5, 2, 1, 4},   // "Deutsch" chosen in the open panel shows at once
      {false, 5, 2, 1, 1},  // closed (Cancel): the applied language again
      {false, 5, 0, 3, 3},  // 0 follows the system language
      {true, 0, 6, 0, 0},
      {false, 0, 9, 2, 2},  // out of range: the system language
      {false, 0, 0, 9, 1},  // and without a usable system language, English
  };
  for (const auto& c : cases) {
    InterfaceState state;
    state.panel.open = c.open;
    state.panel.language = c.pending;
    state.applied_language = c.applied;
    state.system_language = c.system;
    EXPECT_EQ(interface_language(state), c.sheet) << c.open << " " << c.pending << " " << c.applied;
  }
}

}  // namespace
}  // namespace tidemere
