// The settings panel and the interaction guide, drawn inside the aquarium
// frame. The panel edits pending values; the window hands it navigation keys
// and clicks and carries out the result codes it returns. Layout is plain
// data (an OverlayList plus hit rectangles), so everything here but the
// final draw runs without a GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "life/scene_selection.h"
#include "overlay/overlay_list.h"

namespace tidemere {

// What the sensing side reports about the two devices, copied in by the
// shell every frame. Statuses: 0 off, 1 connecting, 2 running, 3 access
// denied, 4 unavailable, 5 pose recognition unavailable.
struct DeviceStatus {
  int camera_status = 0;
  int microphone_status = 0;
  int camera_stage = 0;  // 0 nobody, 1 person, 2 hand
  bool camera_access_denied = false;
  bool microphone_access_denied = false;
  float microphone_level = 0;  // 0..1
  double microphone_loud_time = -1e9;  // monotonic seconds of the last loud enough input
};

// Result codes returned to the window.
namespace panel_result {
inline constexpr int not_open = 0;
inline constexpr int redraw = 1;
inline constexpr int apply = 2;
inline constexpr int cancel = 3;
inline constexpr int save = 4;
inline constexpr int full_screen = 7;
inline constexpr int screen_saver = 8;
inline constexpr int notices = 10;
inline constexpr int camera_notice = 11;
inline constexpr int microphone_notice = 12;
}  // namespace panel_result

// Navigation keys.
namespace panel_nav {
inline constexpr int next = 0;
inline constexpr int previous = 1;
inline constexpr int activate = 6;
inline constexpr int back = 7;
}  // namespace panel_nav

// Control ids.
namespace panel_id {
inline constexpr int habitat = 0;
inline constexpr int few = 1;  // 1..3 population, 4..7 lighting
inline constexpr int lighting_auto = 4;
inline constexpr int camera = 8;
inline constexpr int microphone = 9;
inline constexpr int cancel = 10;
inline constexpr int save = 11;
inline constexpr int language = 12;
inline constexpr int full_screen = 13;
inline constexpr int recognition = 14;
inline constexpr int motion_follow = 15;
inline constexpr int gestures = 16;
inline constexpr int screen_saver = 17;
inline constexpr int notices = 19;
inline constexpr int habitat_item = 20;   // 20..27
inline constexpr int language_item = 28;  // 28..34
inline constexpr int dont_show = 40;
inline constexpr int camera_notice = 41;
inline constexpr int microphone_notice = 42;
}  // namespace panel_id

// Open lists.
inline constexpr int panel_habitat_list = 1;
inline constexpr int panel_language_list = 2;

struct PanelHit {
  QuadRect rect;  // panel units
  int id = -1;
};

struct SettingsPanel {
  bool open = false;
  bool guide_page = false;
  // Pending values.
  int habitat_choice = 0;    // 0..7
  int population_index = 1;  // 0..2
  int lighting_mode = 0;     // 0..3
  bool camera_on = false;
  bool microphone_on = false;
  int language = 0;  // 0 system, 1..6
  bool recognition_messages = false;
  bool gesture_mode = false;
  bool dont_show_again = false;
  int screen_saver_label = 122;
  bool screen_saver_set = false;
  bool screen_saver_run = false;
  bool full_screen = false;
  int open_list = 0;
  int focus = -1;
  std::vector<PanelHit> hits;  // filled while laying out, in drawing order
  PanelTransform transform;
  float width = 0;  // panel size in target fractions
  float height = 0;
};

// What the panel reads besides its own state: the current sheet's glyphs
// (rows and controls without their glyph are left out) and the devices.
struct PanelContext {
  const GlyphTable* glyphs = nullptr;
  DeviceStatus devices;
  double now = 0;  // monotonic seconds, for the microphone's quiet hint
};

// Opens the panel on the values the director hands over. The guide page is
// shown only when asked for and the sheet has the guide's title.
void open_panel(SettingsPanel& panel, bool guide_requested, const SceneSelection& values, bool hide_guide_setting,
                const GlyphTable& glyphs);
// The pending values, for the director's live preview and the save.
SceneSelection pending_selection(const SettingsPanel& panel);

// Sets the panel transform for a target of W x H pixels.
void place_panel(SettingsPanel& panel, int width, int height);

std::vector<int> panel_focus_order(const SettingsPanel& panel, const PanelContext& context);
int activate_control(SettingsPanel& panel, int id, const PanelContext& context);
int navigate_panel(SettingsPanel& panel, int key, const PanelContext& context);
// x, y: fractions of the target.
int click_panel(SettingsPanel& panel, float x, float y, const PanelContext& context);

// Lays the open panel out for a W x H target: sets the transform, refills
// the hit rectangles and returns what to draw.
OverlayList layout_panel(SettingsPanel& panel, const PanelContext& context, int width, int height);

}  // namespace tidemere
