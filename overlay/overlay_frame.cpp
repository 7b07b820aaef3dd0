/*
 * Lays out one frame's interface as plain lists, then draws them in that order. draw_overlay picks
 * the glyph sheet of the current language and passes its rectangles to the layout, so text is
 * measured with the sheet it is drawn from. Layout also writes to the interface state, for example
 * the panel's flags and hit rectangles, so calling it has effects beyond the returned lists.
 */
#include "overlay/overlay_frame.h"

#include "overlay/snapshot_fade.h"

namespace tidemere {

std::vector<OverlayList> layout_interface(InterfaceState& state, const GlyphTable& glyphs, const OverlayDraw& draw,
                                          const OverlayTarget& target) {
  std::vector<OverlayList> lists;
  SettingsPanel& panel = state.panel;
  if (panel.open) {
    // The panel's layout reads these two flags from the panel itself, so they are copied in before
    // layout_panel runs.
    panel.screen_saver_run = state.screen_saver_run;
    panel.full_screen = state.full_screen;
    const PanelContext context{&glyphs, state.devices, target.now};
    lists.push_back(layout_panel(panel, context, target.width, target.height));
  } else if (!state.screen_saver_run) {
    BarContext bar;
    bar.width = target.width;
    bar.height = target.height;
    bar.scene_kind = draw.habitat_number;
    bar.animal_count = draw.population;
    bar.water = draw.tint;
    bar.night = draw.night;
    bar.habitat_choice = state.habitat_choice;
    bar.lighting_mode = state.lighting_mode;
    bar.full_screen = state.full_screen;
    bar.now = target.now;
    lists.push_back(layout_bar(state.bar, bar, glyphs));
  }
  StatusContext status;
  status.width = target.width;
  status.height = target.height;
  // A status clock of 0 or more stands in for the frame's time; a negative one selects target.now.
  status.now = state.status_clock >= 0 ? state.status_clock : target.now;
  status.messages_on = state.messages_on;
  status.camera_running = state.devices.camera_status == 2;
  status.camera_stage = state.devices.camera_stage;
  status.gesture_mode = state.gesture_mode;
  status.bar_visible = !panel.open && state.bar.visibility > 0;
  status.bar_rect = state.bar.rect;
  lists.push_back(layout_status(state.status, status, glyphs));
  return lists;
}

void draw_overlay(const OverlayRenderer& renderer, const std::array<GlyphSheet, language_sheet_count>& sheets,
                  InterfaceState* state, const OverlayDraw& draw, const OverlayTarget& target) {
  if (draw.snapshot != nullptr) {
    draw_snapshot_fade(renderer, *draw.snapshot, static_cast<float>(target.width) / static_cast<float>(target.height));
    // No interface is baked into the picture of the scene being left.
    if (draw.snapshot->capturing) return;
  }
  if (state == nullptr || target.width <= 0 || target.height <= 0) return;
  const GlyphSheet& sheet = sheets[static_cast<size_t>(interface_language(*state))];
  const std::vector<OverlayList> lists = layout_interface(*state, sheet.glyphs, draw, target);
  bool applied = false;
  for (const OverlayList& list : lists) {
    if (list.items.empty()) continue;
    // Applied at the first list with items, so a frame with nothing to show leaves the pipeline
    // alone.
    if (!applied) gpu::apply_pipeline(renderer.plain);
    applied = true;
    draw_overlay_list(renderer, sheet, sheets[0].view, list);
  }
}

}  // namespace tidemere
