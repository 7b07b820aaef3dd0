// The settings page and the guide page laid out in panel units (575 wide),
// with the colours and box styles of the panel.
#include <algorithm>

#include "overlay/ui_keys.h"
#include "overlay/settings_panel.h"

namespace tidemere {
namespace {

namespace colour {
constexpr uint32_t accent = 0x127CA0;
constexpr uint32_t heading = 0x203F51;
constexpr uint32_t hint = 0x506E7C;
constexpr uint32_t panel = 0xF9FCFD;
constexpr uint32_t shadow = 0x16384A;
constexpr uint32_t divider = 0xD6E4E8;
constexpr uint32_t button = 0xF0F5F7;
constexpr uint32_t selected_button = 0xC9EAF4;
constexpr uint32_t selected_text = 0x0A5975;
constexpr uint32_t focus_ring = 0x4096B0;
constexpr uint32_t switch_off = 0xC7D6DD;
constexpr uint32_t notice = 0xE4F2F6;
constexpr uint32_t guide_table = 0xEAF5F7;
constexpr uint32_t check_off = 0xB4CBD2;
constexpr uint32_t level_track = 0xD5E5E8;
constexpr uint32_t list_frame = 0x9BB6C1;
// The settled pair colours the screen saver button once the screen saver has been set.
constexpr uint32_t settled_button = 0xE9EDEF;
constexpr uint32_t settled_text = 0x596C74;
constexpr uint32_t white = 0xFFFFFF;
}  // namespace colour

// The microphone counts as quiet when nothing loud came for this long.
constexpr double quiet_microphone_seconds = 2.5;

// Working state of one layout_panel call; it holds references, so it must not outlive them. The
// helpers append to out and to panel.hits together, and both keep call order: what is laid out
// later is drawn on top, and its hit rectangle comes later in the list.
struct Layout {
  SettingsPanel& panel;
  const PanelContext& context;
  OverlayList& out;

  // Optional controls are shown only when the sheet has their text; without a glyph table there is
  // no text at all.
  bool has(int text) const { return context.glyphs != nullptr && has_glyph(*context.glyphs, text); }
  bool focused(int id) const { return panel.focus == id; }
  void hit(QuadRect r, int id) { panel.hits.push_back({r, id}); }

  // The focus ring is a box 2 units larger on each side, drawn first so the button leaves just its
  // rim showing. A primary button ignores selected. The text gets 7 units of margin on each side,
  // so a 115 wide button leaves 101.
  void button(int id, QuadRect r, int text, bool selected, bool primary = false) {
    if (focused(id)) out.box({r.x - 2, r.y - 2, r.width + 4, r.height + 4}, colour::focus_ring, 9);
    out.box(r, primary ? colour::accent : selected ? colour::selected_button : colour::button, 7);
    out.label(text, r.x + r.width / 2, r.y + r.height / 2,
              primary ? colour::white : selected ? colour::selected_text : colour::heading, true, r.width - 14);
    hit(r, id);
  }

  // The track spans 498 to 546 and the knob is 20 wide, 3 units from either end: 498 + 3 = 501
  // when off, 546 - 3 - 20 = 523 when on. The hit rectangle is separate so that a row can react
  // beyond its switch.
  void switch_control(int id, float y_track, bool on, QuadRect hit_rect) {
    if (focused(id)) out.box({496, y_track - 2, 52, 30}, colour::accent, 15);
    out.box({498, y_track, 48, 26}, on ? colour::accent : colour::switch_off, 13);
    out.box({on ? 523.0f : 501.0f, y_track + 3, 20, 20}, colour::white, 10);
    hit(hit_rect, id);
  }

  // The glyph width is looked up without a range check, so text must be a valid glyph index.
  // Without a maximum height a label is drawn at half size at most, hence w / 2: a 300 pixel glyph
  // covers 150 units and gets a 148 unit underline.
  void footer_link(int text, int id, float x, float y) {
    const float w = context.glyphs != nullptr ? (*context.glyphs)[static_cast<size_t>(text)].width : 0;
    const QuadRect area{x - 5, y - 20, w / 2 + 10, 40};
    if (focused(id)) out.box(area, colour::notice, 5);
    out.label(text, x, y, colour::accent, false, 520);
    out.box({x + 1, y + 8, w / 2 - 2, 1}, colour::accent, 0, 0.6f);
    hit(area, id);
  }

  void device_row(int d, float y);
  void settings_page();
  void guide_page();
};

// Row 0 is the camera, any other the microphone. The hint a is settled in steps, each overriding
// the one before: the idle hint, the running text, a problem or connecting message, then details
// of the running device.
void Layout::device_row(int d, float y) {
  const DeviceStatus& dev = context.devices;
  const bool camera = d == 0;
  const bool on = camera ? panel.camera_on : panel.microphone_on;
  const int status = camera ? dev.camera_status : dev.microphone_status;
  const bool running = on && status == 2;
  int a = camera ? (panel.gesture_mode ? ui_key::camera_hint : ui_key::move_hand_or_object) : ui_key::microphone_hint;
  if (running) a = camera ? ui_key::hand_in_view : ui_key::listening;
  // Switched on but not running (status 2). Status 3, 4 and 5 have their own messages and other
  // values read as connecting. Status 0 in a screen saver run is left out, because the row then
  // shows save_to_enable further down.
  if (on && status != 2 && !(panel.screen_saver_run && status == 0)) {
    a = status == 3 ? ui_key::access_denied
        : status == 4 ? ui_key::device_unavailable
        : status == 5 ? ui_key::pose_unavailable
                      : ui_key::connecting;
  }
  if (camera && running) {
    a = dev.camera_stage == 0 ? ui_key::camera_active : dev.camera_stage == 1 ? ui_key::person_in_view : ui_key::hand_in_view;
    // Outside gesture mode the camera stage does not matter, so this replaces whichever text was
    // picked from it.
    if (!panel.gesture_mode) a = ui_key::waiting_for_movement;
  }
  if (!camera && running) {
    out.box({225, y - 3, 180, 7}, colour::level_track, 3);
    // With now at 10, a last loud time of 7 is 3 seconds ago and counts as quiet; 7.5 is exactly
    // 2.5 and does not yet.
    if (context.now - dev.microphone_loud_time > quiet_microphone_seconds) a = ui_key::very_low_input;
    // A level of 0.5 fills 90 of the 180 units. Levels above 1 stop at the full track, and 0.01 or
    // less draws no bar.
    if (dev.microphone_level > 0.01f)
      out.box({225, y - 3, 180 * std::min(dev.microphone_level, 1.0f), 7}, colour::accent, 3);
  }
  // The buttons and the level bar start at x 225, so the device name is then held to 188 units,
  // ending at 217 at the latest.
  const bool mode_buttons = camera && has(ui_key::motion_follow);
  out.label(camera ? ui_key::camera : ui_key::microphone, 29, y, colour::heading, false,
            mode_buttons || (!camera && running) ? 188 : 460);
  if (mode_buttons) {
    button(panel_id::motion_follow, {225, y - 15, 128, 30}, ui_key::motion_follow, !panel.gesture_mode);
    button(panel_id::gestures, {358, y - 15, 123, 30}, ui_key::gestures, panel.gesture_mode);
  }
  const bool denied = camera ? dev.camera_access_denied : dev.microphone_access_denied;
  // Denied access replaces the hint line with a notice that can be focused and clicked, so a hit
  // is recorded for it.
  if (denied) {
    const int id = camera ? panel_id::camera_notice : panel_id::microphone_notice;
    if (focused(id)) out.box({27, y + 9, 456, 31}, colour::accent, 8);
    out.box({29, y + 11, 452, 27}, colour::notice, 7);
    out.label(ui_key::access_denied, 39, y + 24, colour::accent, false, 404, 1, 15);
    out.label(121, 465, y + 24, colour::accent, true, 18);
    hit({29, y + 11, 452, 27}, id);
  } else {
    const int text = on && status == 0 && panel.screen_saver_run ? ui_key::save_to_enable : a;
    out.label(text, 29, y + 24, colour::hint, false, 460, 1, 15);
  }
  // Laid out in both cases, so the device can still be switched while access is denied.
  switch_control(camera ? panel_id::camera : panel_id::microphone, y - 4, on, {498, y - 4, 48, 26});
}

void Layout::settings_page() {
  out.label(ui_key::title_mark, 28, 44, colour::accent, false, 520);
  // Text numbers of the languages follow use_system_language in order, so language 0 shows that
  // text and language 3 the one three further on. The list at the end of the page counts the same
  // way.
  button(panel_id::language, {370, 26, 176, 36}, ui_key::use_system_language + panel.language, false);
  out.label(ui_key::aquarium, 29, 90, colour::accent, false, 520);
  if (!panel.screen_saver_run)
    button(panel_id::full_screen, {112, 70, 199, 40}, panel.full_screen ? ui_key::exit_full_screen : ui_key::full_screen,
           false);
  if (has(ui_key::set_screen_saver)) {
    // Once set, the button is drawn in settled colours without button(), so focus and hit have to
    // be handled here as well.
    if (panel.screen_saver_set) {
      if (focused(panel_id::screen_saver)) out.box({318, 68, 230, 44}, colour::accent, 9);
      out.box({320, 70, 226, 40}, colour::settled_button, 7);
      out.label(panel.screen_saver_label, 433, 90, colour::settled_text, true, 212);
      hit({320, 70, 226, 40}, panel_id::screen_saver);
    } else {
      button(panel_id::screen_saver, {320, 70, 226, 40}, panel.screen_saver_label, false);
    }
  }
  out.box({29, 117, 517, 1}, colour::divider, 0);
  out.label(ui_key::habitat, 29, 150, colour::heading, false, 520);
  // The rotation choice has no text in the run that starts at tropical_reef, so it uses
  // lighting_random instead.
  button(panel_id::habitat, {192, 129, 354, 42},
         panel.habitat_choice == rotation_choice ? ui_key::lighting_random : ui_key::tropical_reef + panel.habitat_choice,
         false);
  out.label(ui_key::list_chevron, 517, 150, colour::accent, false, 520);
  if (panel.habitat_choice == 0) out.label(ui_key::reef_layouts_random, 192, 184, colour::hint, false, 520);
  out.label(ui_key::population, 29, 220, colour::heading, false, 520);
  // Buttons are 115 wide at a step of 119, so they start at 192, 311 and 430 with gaps of 4.
  for (int i = 0; i < 3; ++i)
    button(panel_id::few + i, {192.0f + 119.0f * static_cast<float>(i), 200, 115, 40}, ui_key::few + i,
           i == panel.population_index);
  out.label(ui_key::day_and_night, 29, 275, colour::heading, false, 520);
  // Widths differ but the gaps are again 4, and the last button ends at 476 + 70 = 546, the right
  // edge of the dividers.
  const QuadRect lights[4] = {{192, 255, 68, 40}, {264, 255, 135, 40}, {403, 255, 69, 40}, {476, 255, 70, 40}};
  for (int i = 0; i < 4; ++i)
    button(panel_id::lighting_auto + i, lights[i], ui_key::lighting_auto + i, i == panel.lighting_mode);
  out.label(ui_key::interaction, 29, 330, colour::accent, false, 520);
  out.label(ui_key::recognition_messages, 228, 328, colour::hint, false, 252);
  // The hit rectangle starts at 222 and so takes in the text as well as the switch.
  switch_control(panel_id::recognition, 315, panel.recognition_messages, {222, 311, 324, 34});
  out.box({29, 347, 517, 1}, colour::divider, 0);
  device_row(0, 375);
  device_row(1, 438);
  out.box({29, 491, 517, 1}, colour::divider, 0);
  if (has(ui_key::open_source_notices)) footer_link(ui_key::open_source_notices, panel_id::notices, 29, 531);
  button(panel_id::cancel, {301, 511, 95, 40}, ui_key::cancel, false);
  button(panel_id::save, {406, 511, 140, 40}, ui_key::save_and_return, false, true);
  // Open lists come last so that they cover the controls beneath them. Seven rows at a step of 37
  // end at 64 + 222 + 35 = 321, inside the box that ends at 329.
  if (panel.open_list == panel_language_list) {
    out.box({361, 60, 186, 269}, colour::white, 8);
    for (int j = 0; j < 7; ++j)
      button(panel_id::language_item + j, {365, 64 + 37.0f * static_cast<float>(j), 178, 35},
             ui_key::use_system_language + j, j == panel.language);
  }
  if (panel.open_list == panel_habitat_list) {
    out.box({189, 162, 360, 309}, colour::list_frame, 9);
    out.box({190, 163, 358, 307}, colour::white, 8);
    // The eighth row ends at 167 + 259 + 35 = 461, inside the white box that ends at 470.
    for (int j = 0; j < 8; ++j)
      button(panel_id::habitat_item + j, {195, 167 + 37.0f * static_cast<float>(j), 348, 35},
             j == rotation_choice ? ui_key::lighting_random : ui_key::tropical_reef + j, j == panel.habitat_choice);
  }
}

void Layout::guide_page() {
  out.label(ui_key::title_mark, 29, 41, colour::accent, false, 520);
  out.label(ui_key::interact_with_fish, 65, 41, colour::heading, false, 475);
  out.label(ui_key::guide_devices_hint, 29, 82, colour::hint, false, 516);
  out.box({24, 107, 527, 196}, colour::guide_table, 12);
  if (!panel.gesture_mode && has(ui_key::motion_follow)) {
    out.label(ui_key::motion_follow, 40, 133, colour::accent, false, 496);
    // Each pair holds the text numbers of the left and right column.
    const int rows[3][2] = {{109, 110}, {111, 112}, {92, 103}};
    for (int r = 0; r < 3; ++r) {
      const float y = 172.0f + 44.0f * static_cast<float>(r);
      out.label(rows[r][0], 40, y, colour::heading, false, 235);
      out.label(rows[r][1], 285, y, colour::heading, false, 248);
    }
  } else {
    out.label(ui_key::gesture_guide_hint, 40, 133, colour::accent, false, 496);
    if (has(ui_key::fish_swim_closer)) {
      const int rows[7][2] = {{89, 99}, {97, 100}, {90, 101}, {91, 102}, {105, 103}, {92, 103}, {98, 104}};
      float y = 156;
      for (const auto& row : rows) {
        // A row whose left text is missing is skipped before y advances, so no gap is left. With
        // all seven rows the last sits at 156 + 6 x 22 = 288, still inside the table, which ends
        // at 303.
        if (!has(row[0])) continue;
        out.label(row[0], 40, y, colour::heading, false, 232);
        out.label(row[1], 285, y, colour::heading, false, 251);
        y += 22;
      }
    } else {
      // Sheets without fish_swim_closer get four lines in a single column across the table.
      const int texts[4] = {89, 90, 91, 92};
      for (int i = 0; i < 4; ++i) out.label(texts[i], 40, 173 + 34.0f * static_cast<float>(i), colour::heading, false, 496);
    }
  }
  device_row(0, 336);
  device_row(1, 404);
  out.box({29, 455, 517, 1}, colour::divider, 0);
  if (focused(panel_id::dont_show)) out.box({27, 483, 28, 28}, colour::accent, 7);
  out.box({30, 486, 22, 22}, panel.dont_show_again ? colour::accent : colour::check_off, 5);
  if (panel.dont_show_again) {
    out.label(ui_key::check_mark, 41, 497, colour::white, true, 20);
  } else {
    // Unticked, a white square 2 units smaller on each side leaves the outer box visible as a
    // border.
    out.box({32, 488, 18, 18}, colour::white, 4);
  }
  out.label(ui_key::dont_show_again, 62, 497, colour::heading, false, 230);
  // Covers the box and much of its label, so a click on the words works too.
  hit({25, 477, 255, 40}, panel_id::dont_show);
  button(panel_id::save, {371, 474, 175, 46}, ui_key::view_aquarium, false, true);
}

}  // namespace

OverlayList layout_panel(SettingsPanel& panel, const PanelContext& context, int width, int height) {
  // Must run before panel.transform is copied into the list.
  place_panel(panel, width, height);
  OverlayList out;
  out.transform = panel.transform;
  // Hits are rebuilt on each layout, so they match the controls of the page and lists now shown.
  panel.hits.clear();
  const float hp = panel.guide_page ? 548.0f : 570.0f;
  // Drawn before the panel, the shadow shows 3 units past its left and right edges and 5 below it.
  out.box({-3, 3, 581, hp + 2}, colour::shadow, 19, 0.16f);
  out.box({0, 0, 575, hp}, colour::panel, 17);
  Layout layout{panel, context, out};
  if (panel.guide_page) {
    layout.guide_page();
  } else {
    layout.settings_page();
  }
  return out;
}

}  // namespace tidemere
