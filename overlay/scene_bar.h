// The scene bar: a translucent strip at the top of the frame with the most
// used controls, faded in by pointer activity and out again 2.8 s after it,
// coloured after the scene. Like the panel it lays itself out into an
// OverlayList and keeps hit records (in target fractions) for clicks.
#pragma once

#include <array>
#include <vector>

#include "overlay/overlay_list.h"

namespace tidemere {

// Commands returned to the window.
namespace bar_command {
inline constexpr int none = 0;
inline constexpr int previous_habitat = 2;
inline constexpr int next_habitat = 3;
inline constexpr int habitat_item = 4;
inline constexpr int lighting_item = 5;
inline constexpr int fewer = 6;
inline constexpr int more = 7;
inline constexpr int settings = 8;
inline constexpr int full_screen = 9;
}  // namespace bar_command

// How long the bar stays after the last pointer activity, and how long its
// fades take.
inline constexpr double bar_linger_seconds = 2.8;
inline constexpr double bar_fade_seconds = 0.18;

struct BarHit {
  QuadRect rect;  // target fractions
  int command = 0;
  int item = -1;  // list item; -1 for a button
};

struct SceneBar {
  double activity = -1;  // last pointer activity; -1 inactive
  double fade_start = 0;
  float pointer_x = -1;
  float pointer_y = -1;
  float visibility = 0;  // of the last layout
  QuadRect rect;         // where the bar was last laid out, target fractions
  int open_list = 0;     // 0, 4 habitat list, 5 day-and-night list
  std::vector<BarHit> hits;
};

struct BarClick {
  bool consumed = false;
  int command = 0;
  int item = 0;
};

// What the bar shows and how it is coloured.
struct BarContext {
  int width = 0;  // target pixels
  int height = 0;
  int scene_kind = 0;  // 0 reef, 1..6 habitats
  int animal_count = 10;
  std::array<float, 3> water{0.0f, 0.46f, 0.82f};
  float night = 0;  // 0 day .. 1 night
  int habitat_choice = 0;  // 0..7
  int lighting_mode = 0;   // 0..3
  bool full_screen = false;
  double now = 0;
};

// `blocked`: the panel is open or this is a screen saver; the bar is off.
bool bar_pointer_moved(SceneBar& bar, float x, float y, bool forced, double now, bool blocked);
void reset_bar(SceneBar& bar);
float bar_visibility(const SceneBar& bar, double now, bool blocked);
double next_bar_redraw(const SceneBar& bar, double now, bool blocked);
BarClick bar_click(SceneBar& bar, float x, float y, double now);
bool close_bar_list(SceneBar& bar);

// The bar's colours for a scene (0xRRGGBB), in the order background,
// caption, text, plain, selected and hovered button.
struct BarColours {
  uint32_t background, caption, text, plain, selected, hovered;
};
BarColours bar_colours(int scene_kind, const std::array<float, 3>& water, float night);

// Lays the bar out (its rectangle first, then the visibility at context.now)
// and refills the hit records. Empty when the bar is not visible.
OverlayList layout_bar(SceneBar& bar, const BarContext& context, const GlyphTable& glyphs);

}  // namespace tidemere
