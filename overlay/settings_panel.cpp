/*
 * Holds the state logic of a modal panel: opening it on given values, placing it, moving the
 * focus, and turning keys and clicks into changes of the pending values. Keys and clicks both end
 * in activate_control, which edits the panel and returns a result code for the caller to carry
 * out. An open list takes over input until an entry is chosen or the list is closed. Clicks depend
 * on the transform from place_panel and on the hit rectangles of the current layout, which
 * open_panel clears.
 */
#include "overlay/settings_panel.h"

#include <algorithm>

#include "overlay/ui_keys.h"

namespace tidemere {
namespace {

// With no glyph table every text counts as absent, so the optional controls drop out of the focus
// order.
bool sheet_has(const PanelContext& context, int text) {
  return context.glyphs != nullptr && has_glyph(*context.glyphs, text);
}

bool in_open_list(const SettingsPanel& panel, int id) {
  if (panel.open_list == panel_habitat_list) return id >= panel_id::habitat_item && id < panel_id::habitat_item + 8;
  if (panel.open_list == panel_language_list)
    return id >= panel_id::language_item && id < panel_id::language_item + 7;
  return false;
}

int selector_of_open_list(const SettingsPanel& panel) {
  return panel.open_list == panel_language_list ? panel_id::language : panel_id::habitat;
}

// The focus goes back to the control that opened the list. It has to be set first, because the
// selector is derived from open_list.
void close_list(SettingsPanel& panel) {
  panel.focus = selector_of_open_list(panel);
  panel.open_list = 0;
}

// One step through `order` with wrap-around; from outside the order, next
// starts at its first entry and previous at its last.
int step_focus(const std::vector<int>& order, int focus, bool forward) {
  if (order.empty()) return -1;
  const auto at = std::find(order.begin(), order.end(), focus);
  const int n = static_cast<int>(order.size());
  if (at == order.end()) return forward ? order.front() : order.back();
  const int i = static_cast<int>(at - order.begin());
  // Going back adds n - 1 instead of subtracting 1, which keeps the remainder from turning
  // negative: with 4 entries, index 0 becomes 3 % 4 = 3.
  return order[static_cast<size_t>((i + (forward ? 1 : n - 1)) % n)];
}

bool inside(const QuadRect& r, float x, float y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

}  // namespace

void open_panel(SettingsPanel& panel, bool guide_requested, const SceneSelection& values, bool hide_guide_setting,
                const GlyphTable& glyphs) {
  // If the sheet lacks the guide's title, a request for the guide opens the settings page instead.
  panel.guide_page = guide_requested && has_glyph(glyphs, ui_key::interact_with_fish);
  // The choices are clamped here because they are later added to base ids to find the focused list
  // entry.
  panel.habitat_choice = std::clamp(values.habitat_choice, 0, rotation_choice);
  panel.population_index = std::clamp(values.population_level, 0, 2);
  panel.lighting_mode = std::clamp(values.lighting_mode, 0, 3);
  panel.camera_on = values.camera;
  panel.microphone_on = values.microphone;
  panel.language = std::clamp(values.language, 0, ui_language_count);
  panel.recognition_messages = values.debug_input;
  panel.gesture_mode = values.gesture_mode;
  panel.dont_show_again = hide_guide_setting;
  panel.screen_saver_label = ui_key::set_screen_saver;
  panel.open = true;
  panel.open_list = 0;
  panel.focus = -1;
  // Rectangles from an earlier opening may belong to the other page, so none can be clicked until
  // the next layout fills them.
  panel.hits.clear();
}

// Builds the selection from the pending values alone. dont_show_again is not part of it and must
// be read from the panel.
SceneSelection pending_selection(const SettingsPanel& panel) {
  SceneSelection s;
  s.habitat_choice = panel.habitat_choice;
  s.population_level = panel.population_index;
  s.lighting_mode = panel.lighting_mode;
  s.camera = panel.camera_on;
  s.microphone = panel.microphone_on;
  s.language = panel.language;
  s.debug_input = panel.recognition_messages;
  s.gesture_mode = panel.gesture_mode;
  return s;
}

void place_panel(SettingsPanel& panel, int width, int height) {
  const float w = static_cast<float>(std::max(width, 1));
  const float h = static_cast<float>(std::max(height, 1));
  const float hp = panel.guide_page ? 548.0f : 570.0f;
  // Pixels per panel unit: it grows with the width but not below 0.8, unless the height or a
  // narrow target forces it smaller. A settings page at 400 x 800 gets min(0.8, 1.34, 0.67) =
  // 0.67.
  const float k = std::min({std::max(w / 1100.0f, 0.8f), h / (hp + 28.0f), w / 599.0f});
  PanelTransform& t = panel.transform;
  t.sx = k / w;
  t.sy = k / h;
  // The guide is centred, while the settings page sits 14 units from the right edge (589 = 575 +
  // 14). At 1100 x 1200 the scale is 1 and the panel spans pixels 511 to 1086.
  t.ox = panel.guide_page ? (1 - 575 * t.sx) / 2 : 1 - 589 * t.sx;
  t.oy = (1 - hp * t.sy) / 2;
  panel.width = 575 * t.sx;
  panel.height = hp * t.sy;
}

// Lists the controls that can take the focus now, in stepping order. It is rebuilt for each step,
// so a notice that has gone is no longer found and step_focus restarts from an end of the order.
std::vector<int> panel_focus_order(const SettingsPanel& panel, const PanelContext& context) {
  const bool modes = sheet_has(context, ui_key::motion_follow);
  std::vector<int> order;
  // Shared by both pages, so the device controls keep the same order on each. A notice follows its
  // own device only while access is denied.
  const auto devices = [&] {
    order.push_back(panel_id::camera);
    if (modes) order.insert(order.end(), {panel_id::motion_follow, panel_id::gestures});
    if (context.devices.camera_access_denied) order.push_back(panel_id::camera_notice);
    order.push_back(panel_id::microphone);
    if (context.devices.microphone_access_denied) order.push_back(panel_id::microphone_notice);
  };
  if (panel.guide_page) {
    devices();
    order.insert(order.end(), {panel_id::dont_show, panel_id::save});
    return order;
  }
  order.push_back(panel_id::language);
  if (!panel.screen_saver_run) order.push_back(panel_id::full_screen);
  if (sheet_has(context, ui_key::set_screen_saver)) order.push_back(panel_id::screen_saver);
  // Ids 0 to 7 are consecutive: the habitat selector, three population levels and four lighting
  // modes. Renumbering them would break this loop and the range tests in activate_control.
  for (int id = panel_id::habitat; id <= 7; ++id) order.push_back(id);
  order.push_back(panel_id::recognition);
  devices();
  if (sheet_has(context, ui_key::open_source_notices)) order.push_back(panel_id::notices);
  order.insert(order.end(), {panel_id::cancel, panel_id::save});
  return order;
}

int activate_control(SettingsPanel& panel, int id, const PanelContext& context) {
  using namespace panel_id;
  if (id == habitat) {
    panel.open_list = panel_habitat_list;
    // The focus starts on the current choice, so activating again right away keeps the value.
    panel.focus = habitat_item + panel.habitat_choice;
    return panel_result::redraw;
  }
  if (id == language) {
    panel.open_list = panel_language_list;
    panel.focus = language_item + panel.language;
    return panel_result::redraw;
  }
  if (id >= few && id <= 3) {
    panel.population_index = id - few;
    return panel_result::apply;
  }
  if (id >= lighting_auto && id <= 7) {
    panel.lighting_mode = id - lighting_auto;
    return panel_result::apply;
  }
  if (id >= habitat_item && id < habitat_item + 8) {
    // Choosing an entry stores its offset from the first id (23 gives choice 3), closes the list
    // and returns the focus to its selector.
    panel.habitat_choice = id - habitat_item;
    panel.open_list = 0;
    panel.focus = habitat;
    return panel_result::apply;
  }
  if (id >= language_item && id < language_item + 7) {
    panel.language = id - language_item;
    panel.open_list = 0;
    panel.focus = language;
    return panel_result::apply;
  }
  // Unqualified names here are control ids, a separate numbering from the results: cancel is id 10
  // but returns result 3.
  switch (id) {
    case camera: panel.camera_on = !panel.camera_on; return panel_result::apply;
    case microphone: panel.microphone_on = !panel.microphone_on; return panel_result::apply;
    case recognition: panel.recognition_messages = !panel.recognition_messages; return panel_result::apply;
    case motion_follow: panel.gesture_mode = false; return panel_result::apply;
    case gestures: panel.gesture_mode = true; return panel_result::apply;
    // Only closes the panel. The pending values stay as edited, so undoing a previewed change is
    // left to the caller.
    case cancel: panel.open = false; panel.open_list = 0; return panel_result::cancel;
    case save: panel.open = false; panel.open_list = 0; return panel_result::save;
    case full_screen: return panel_result::full_screen;
    case screen_saver: return panel_result::screen_saver;
    case notices: return panel_result::notices;
    case dont_show: panel.dont_show_again = !panel.dont_show_again; return panel_result::redraw;
    case camera_notice:
      // Checked again because the focus can still be on the notice after access has been granted.
      return context.devices.camera_access_denied ? panel_result::camera_notice : panel_result::redraw;
    case microphone_notice:
      return context.devices.microphone_access_denied ? panel_result::microphone_notice : panel_result::redraw;
    default: return panel_result::redraw;
  }
}

int navigate_panel(SettingsPanel& panel, int key, const PanelContext& context) {
  if (!panel.open) return panel_result::not_open;
  if (panel.open_list == 0) {
    if (key == panel_nav::back) {
      panel.open = false;
      return panel_result::cancel;
    }
    if (key == panel_nav::activate) {
      // With nothing focused, activate falls back to a default: save on the guide page, the
      // habitat selector on the settings page.
      const int id = panel.focus >= 0 ? panel.focus : panel.guide_page ? panel_id::save : panel_id::habitat;
      return activate_control(panel, id, context);
    }
    // Any key other than back, activate and next steps backwards.
    panel.focus = step_focus(panel_focus_order(panel, context), panel.focus, key == panel_nav::next);
    return panel_result::redraw;
  }
  // With a list open, back closes just the list; a second press is needed to cancel the panel.
  if (key == panel_nav::back) {
    close_list(panel);
    return panel_result::redraw;
  }
  if (key == panel_nav::activate) return activate_control(panel, panel.focus >= 0 ? panel.focus : panel_id::habitat, context);
  const int first = panel.open_list == panel_habitat_list ? panel_id::habitat_item : panel_id::language_item;
  const int count = panel.open_list == panel_habitat_list ? 8 : 7;
  std::vector<int> items(static_cast<size_t>(count));
  // Stepping stays within the list and wraps there, so next on the last habitat entry, 27, goes to
  // 20.
  for (int i = 0; i < count; ++i) items[static_cast<size_t>(i)] = first + i;
  panel.focus = step_focus(items, panel.focus, key == panel_nav::next);
  return panel_result::redraw;
}

int click_panel(SettingsPanel& panel, float x, float y, const PanelContext& context) {
  if (!panel.open) return panel_result::not_open;
  const PanelTransform& t = panel.transform;
  // Guards the divisions below, which undo the transform to bring the click from target fractions
  // to panel units.
  if (t.sx <= 0 || t.sy <= 0) return panel_result::redraw;
  const float px = (x - t.ox) / t.sx;
  const float py = (y - t.oy) / t.sy;
  // Hits are stored in drawing order, so walking them backwards finds the topmost control first.
  for (auto hit = panel.hits.rbegin(); hit != panel.hits.rend(); ++hit) {
    // With a list open the search ends at the first hit that is not one of its entries, so
    // controls drawn beneath cannot be reached. This relies on the entries being stored last.
    if (panel.open_list != 0 && !in_open_list(panel, hit->id)) break;
    if (!inside(hit->rect, px, py)) continue;
    panel.focus = hit->id;
    return activate_control(panel, hit->id, context);
  }
  // A click beside the entries closes the list and changes no value.
  if (panel.open_list != 0) close_list(panel);
  return panel_result::redraw;
}

}  // namespace tidemere
