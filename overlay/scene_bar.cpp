/*
 * Runs a fading control bar whose whole state sits in one SceneBar, shared by pointer handling,
 * timing, clicks and layout. Pointer events set the activity and fade times, and the visibility
 * for a given moment is computed from those two. layout_bar turns that visibility into alphas,
 * draws the bar and records what can be clicked. bar_click answers from those records and the
 * stored visibility, so a layout must have run before a click can find anything. An open list or a
 * pointer resting on the bar holds off the fade-out.
 */
#include "overlay/scene_bar.h"

#include <algorithm>
#include <cmath>

#include "overlay/ui_keys.h"

namespace tidemere {
namespace {

struct Rgb {
  float r, g, b;
};

// Day and night accents per scene kind, 0..255.
constexpr std::array<std::array<Rgb, 2>, 7> scene_accents = {{
    {{{0, 118, 208}, {41, 47, 58}}},
    {{{65, 65, 34}, {38, 45, 24}}},
    {{{154, 106, 28}, {117, 79, 22}}},
    {{{37, 103, 105}, {21, 66, 74}}},
    {{{28, 150, 184}, {19, 103, 137}}},
    {{{90, 91, 4}, {74, 65, 3}}},
    {{{30, 110, 163}, {13, 55, 103}}},
}};

uint32_t pack(Rgb c) {
  const auto channel = [](float v) {
    // Clamping comes before the scaling so that a channel above 1 cannot spill into the
    // neighbouring byte of the packed colour.
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

Rgb mix(Rgb a, float ka, Rgb b, float kb) { return {a.r * ka + b.r * kb, a.g * ka + b.g * kb, a.b * ka + b.b * kb}; }
// With k + add equal to 1 this blends towards white by add; with add at 0 it only darkens.
Rgb lift(Rgb a, float k, float add) { return {a.r * k + add, a.g * k + add, a.b * k + add}; }

bool inside(const QuadRect& r, float x, float y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// Tests the rectangle of the last layout. An open list hangs below that rectangle, which is why
// callers check open_list as well.
bool pointer_inside(const SceneBar& bar) { return inside(bar.rect, bar.pointer_x, bar.pointer_y); }

float smooth(float c) { return c * c * (3 - 2 * c); }

// Draws in panel units, while hit records are stored in target fractions. v multiplies each alpha,
// so the bar, its buttons and its list fade together.
struct BarLayout {
  SceneBar& bar;
  const BarContext& context;
  const GlyphTable& glyphs;
  BarColours colours;
  float v = 0;
  OverlayList out;

  QuadRect to_target(QuadRect r) const { return map_panel_rect(out.transform, r); }

  // A bar button: its hit record and its backing box.
  void button(QuadRect r, int command, int item, bool selected) {
    const QuadRect target = to_target(r);
    // The record is added whatever the button looks like. A list entry carries its index in item
    // and a plain button -1, which is how bar_click tells a list's button from its entries, as
    // both use the same command.
    bar.hits.push_back({target, command, item});
    if (inside(target, bar.pointer_x, bar.pointer_y)) {
      out.box(r, colours.hovered, 8, 0.37f * v);
    } else if (selected) {
      out.box(r, colours.selected, 8, 0.17f * v);
    } else {
      out.box(r, colours.plain, 8, 0.12f * v);
    }
  }

  void symbol_button(QuadRect r, int command, int text) {
    button(r, command, -1, false);
    out.label(text, r.x + 16, r.y + 19, colours.text, true, 25, v);
  }

  void list_button(QuadRect r, int command, int caption, int value) {
    button(r, command, -1, bar.open_list == command);
    out.label(caption, r.x + r.width / 2, r.y + 10, colours.caption, true, r.width - 12, v);
    out.label(value, r.x + (r.width - 15) / 2, r.y + 30, colours.text, true, r.width - 28, v);
    out.label(ui_key::list_chevron, r.x + r.width - 11, r.y + 30, colours.caption, true, 10, v);
  }

  void two_line_button(QuadRect r, int command, int top, int bottom) {
    button(r, command, -1, true);
    out.label(top, r.x + r.width / 2, r.y + 11, colours.caption, true, r.width - 10, v);
    out.label(bottom, r.x + r.width / 2, r.y + 30, colours.text, true, r.width - 10, v);
  }

  void open_list(float bar_height, QuadRect list_button) {
    const bool habitat = bar.open_list == bar_command::habitat_item;
    const int columns = habitat ? 2 : 1;
    const int items = habitat ? 8 : 4;
    // Both lists have four rows (8 entries in two columns, or 4 in one), so the space below the
    // bar, in panel units, is split by 4. A target 200 pixels high at scale 0.95 is 210.5 units:
    // less 10 above the bar, 60 for it and 15 spare leaves 125.5, or rows of 31.4.
    const float row = std::clamp(((1 - bar.rect.y) / out.transform.sy - bar_height - 15) / 4, 16.0f, 34.0f);
    const float width = habitat ? 360.0f : std::max(list_button.width, 156.0f);
    const float x = habitat ? 8.0f : list_button.x;
    out.box({x, bar_height + 3, width, 4 * row + 8}, colours.background, 9, 0.95f * v);
    const float column = (width - 8) / static_cast<float>(columns);
    const int current = habitat ? context.habitat_choice : context.lighting_mode;
    for (int i = 0; i < items; ++i) {
      const QuadRect r{x + 4 + static_cast<float>(i % columns) * column,
                       bar_height + 7 + static_cast<float>(i / columns) * row, column - 2, row - 2};
      button(r, bar.open_list, i, i == current);
      if (i == current) out.box({r.x + 3, r.y + 4, 3, r.height - 8}, colours.text, 1, v);
      // Entry 7 has its own text; the others rely on the text ids being consecutive in list order.
      const int text = habitat ? (i == 7 ? ui_key::lighting_random : ui_key::tropical_reef + i) : ui_key::lighting_auto + i;
      out.label(text, r.x + r.width / 2, r.y + r.height / 2, colours.text, true, column - 20, v);
    }
  }
};

// Picks the level by range, then shows the exact-count text only if the count is that level's own
// number. 10 gives level 1 and animals_4 + 1, while 12 is also level 1 but gives few + 1.
int population_value_text(int count) {
  const int level = count < 7 ? 0 : count < 19 ? 1 : 2;
  constexpr int counts[3] = {4, 10, 28};
  return count == counts[level] ? ui_key::animals_4 + level : ui_key::few + level;
}

}  // namespace

void reset_bar(SceneBar& bar) {
  bar.pointer_x = bar.pointer_y = -1;
  bar.activity = -1;
  bar.visibility = 0;
  bar.open_list = 0;
  bar.hits.clear();
}

bool bar_pointer_moved(SceneBar& bar, float x, float y, bool forced, double now, bool blocked) {
  // A repeated event at the same position is ignored, so a resting pointer does not keep renewing
  // the activity time.
  if (blocked || (x == bar.pointer_x && y == bar.pointer_y && !forced)) return false;
  if (x < 0 || y < 0) {
    reset_bar(bar);
    return true;
  }
  if (forced) {
    // Backdating the start by a full fade makes the bar completely visible at once.
    bar.fade_start = now - bar_fade_seconds;
  } else if (bar.activity < 0) {
    bar.fade_start = now;
  } else if (bar.open_list == 0 && !pointer_inside(bar)) {
    // Coming back during the fade-out resumes from the level it reached.
    const double h = bar.activity + bar_linger_seconds;
    // Uses the pointer position from before this event. With activity at 10 and now at 12.86, 0.12
    // s of the fade-out is left, so the fade-in starts 0.12 s in the past at the same level. Once
    // the fade-out has ended the rest clamps to 0 and the fade starts afresh.
    if (now > h) bar.fade_start = now - std::clamp(h + bar_fade_seconds - now, 0.0, bar_fade_seconds);
  }
  bar.activity = now;
  bar.pointer_x = x;
  bar.pointer_y = y;
  return true;
}

float bar_visibility(const SceneBar& bar, double now, bool blocked) {
  if (blocked || bar.activity < 0) return 0;
  // b is the time since the fade-in began, capped by the time left until the fade-out ends, so
  // whichever is smaller sets the level. With both times at 10, now at 12.89 gives min(2.89,
  // 0.09), half of the fade and a visibility of 0.5.
  double b = now - bar.fade_start;
  if (bar.open_list == 0 && !pointer_inside(bar))
    b = std::min(b, bar.activity + bar_linger_seconds + bar_fade_seconds - now);
  return smooth(static_cast<float>(std::clamp(b / bar_fade_seconds, 0.0, 1.0)));
}

// Returns the seconds to wait before the next redraw: a short tick while a fade runs, otherwise
// the time to the next change or the idle period.
double next_bar_redraw(const SceneBar& bar, double now, bool blocked) {
  constexpr double idle = 15;
  constexpr double tick = 1.0 / 30;
  if (blocked || bar.activity < 0) return idle;
  if (now - bar.fade_start < bar_fade_seconds) return tick;
  // Catches changes that no running fade explains, such as a list closing long after the last
  // activity, when the last drawn level is out of date.
  if (std::abs(bar_visibility(bar, now, blocked) - bar.visibility) > 0.001f) return tick;
  if (bar.open_list != 0 || pointer_inside(bar)) return idle;
  if (now < bar.activity + bar_linger_seconds) return bar.activity + bar_linger_seconds - now;
  if (now < bar.activity + bar_linger_seconds + bar_fade_seconds) return tick;
  return idle;
}

BarClick bar_click(SceneBar& bar, float x, float y, double now) {
  // A bar last drawn invisible takes no clicks, so they pass through to the caller unconsumed.
  if (bar.visibility <= 0) return {};
  for (const BarHit& hit : bar.hits) {
    if (!inside(hit.rect, x, y)) continue;
    const bool list_button = (hit.command == bar_command::habitat_item || hit.command == bar_command::lighting_item) &&
                             hit.item < 0;
    if (list_button) {
      // Pressing the button of the open list closes it; pressing the other one switches lists
      // directly.
      bar.open_list = bar.open_list == hit.command ? 0 : hit.command;
      return {true, 0, 0};
    }
    if (bar.open_list != 0) {
      bar.open_list = 0;
      // Restarts the linger time, since the bar may have been held visible by the list alone and
      // would otherwise vanish with it.
      bar.activity = now;
    }
    return {true, hit.command, std::max(hit.item, 0)};
  }
  // A click that misses the records while a list is open only closes the list. It is consumed
  // without a command, even outside the bar.
  if (bar.open_list != 0) {
    bar.open_list = 0;
    bar.activity = now;
    return {true, 0, 0};
  }
  return {inside(bar.rect, x, y), 0, 0};
}

bool close_bar_list(SceneBar& bar) {
  if (bar.open_list == 0) return false;
  bar.open_list = 0;
  return true;
}

BarColours bar_colours(int scene_kind, const std::array<float, 3>& water, float n) {
  const auto& row = scene_accents[static_cast<size_t>(std::clamp(scene_kind, 0, 6))];
  const Rgb a = {(row[0].r * (1 - n) + row[1].r * n) / 255, (row[0].g * (1 - n) + row[1].g * n) / 255,
                 (row[0].b * (1 - n) + row[1].b * n) / 255};
  // At full night water keeps 20% of its red, 31% of its green and 47% of its blue, so it shifts
  // towards blue as it darkens.
  const Rgb wt = {water[0] * (1 - n + 0.2f * n), water[1] * (1 - n + 0.31f * n), water[2] * (1 - n + 0.47f * n)};
  BarColours c;
  c.background = pack(lift(mix(wt, 0.48f, a, 0.52f), 0.29f, 0));
  // For kind 0 by day the accent (0, 118, 208) becomes (212, 232, 247), packed as 0xD4E8F7.
  c.caption = pack(lift(a, 0.17f, 0.83f));
  c.text = pack(lift(a, 0.035f, 0.965f));
  c.plain = pack(lift(wt, 0.61f, 0.39f));
  c.selected = pack(lift(a, 0.67f, 0.33f));
  c.hovered = pack(lift(a, 0.44f, 0.56f));
  return c;
}

OverlayList layout_bar(SceneBar& bar, const BarContext& context, const GlyphTable& glyphs) {
  const float w = static_cast<float>(std::max(context.width, 1));
  const float h = static_cast<float>(std::max(context.height, 1));
  const bool compact = context.width < 760;
  const float bw = compact ? 418 : 816;
  const float bh = compact ? 111 : 60;
  // Pixels per panel unit. The last two terms shrink the bar below the 0.95 minimum when the
  // target is too small. At 1920 x 1080 the width term gives 1.5, so the 816 unit bar covers 1224
  // pixels.
  const float k = std::min({std::clamp(w / 1280.0f, 0.95f, 1.65f), w / (bw + 16), h / (bh + 24)});
  BarLayout l{bar, context, glyphs, bar_colours(context.scene_kind, context.water, context.night), 0, {}};
  l.out.transform.sx = k / w;
  l.out.transform.sy = k / h;
  l.out.transform.ox = (1 - l.out.transform.sx * bw) / 2;
  l.out.transform.oy = 10 * l.out.transform.sy;
  bar.rect = {l.out.transform.ox, l.out.transform.oy, l.out.transform.sx * bw, l.out.transform.sy * bh};
  // Cleared before the early return below, so an invisible bar leaves no stale records. The
  // rectangle must already be set, because the visibility tests the pointer against it.
  bar.hits.clear();
  l.v = bar.visibility = bar_visibility(bar, context.now, false);
  if (l.v <= 0) return {};
  const float v = l.v;
  const BarColours& c = l.colours;
  l.out.box({0, 0, bw, bh}, c.background, 16, 0.59f * v);
  l.out.box({16, 0, bw - 32, 1}, c.text, 0, 0.45f * v);
  l.out.box({236, 12, 1, 36}, c.caption, 0, 0.28f * v);
  if (compact) {
    l.out.box({14, 59, bw - 28, 1}, c.caption, 0, 0.23f * v);
  } else {
    l.out.box({410, 12, 1, 36}, c.caption, 0, 0.28f * v);
  }
  l.symbol_button({8, 10, 32, 40}, bar_command::previous_habitat, ui_key::previous);
  l.symbol_button({196, 10, 32, 40}, bar_command::next_habitat, ui_key::next);
  const int choice = context.habitat_choice;
  l.list_button({45, 8, 146, 44}, bar_command::habitat_item, ui_key::habitat,
                choice == 7 ? ui_key::lighting_random : ui_key::tropical_reef + std::clamp(choice, 0, 6));
  l.symbol_button({245, 10, 32, 40}, bar_command::fewer, ui_key::minus);
  l.symbol_button({370, 10, 32, 40}, bar_command::more, ui_key::plus);
  l.out.label(ui_key::population_keys, 323, 19, c.caption, true, 87, v);
  l.out.label(population_value_text(context.animal_count), 323, 39, c.text, true, 87, v);
  const QuadRect lights = compact ? QuadRect{8, 63, 136, 44} : QuadRect{420, 8, 138, 44};
  l.list_button(lights, bar_command::lighting_item, ui_key::day_and_night,
                ui_key::lighting_auto + std::clamp(context.lighting_mode, 0, 3));
  const float ws = compact ? 98 : 103;
  const float l0 = lights.x + lights.width + 6;
  l.two_line_button({l0, lights.y, ws, 44}, bar_command::settings, ui_key::space_key, ui_key::settings);
  const float x9 = l0 + ws + 6;
  // The last button takes what is left up to an 8 unit margin: 816 - 8 - 673 = 135 wide, or 418 -
  // 8 - 254 = 156 in the compact form.
  l.two_line_button({x9, lights.y, bw - 8 - x9, 44}, bar_command::full_screen,
                    context.full_screen ? ui_key::escape_key : ui_key::full_screen_keys,
                    context.full_screen ? ui_key::exit_full_screen : ui_key::full_screen);
  if (bar.open_list != 0) l.open_list(bh, bar.open_list == bar_command::habitat_item ? QuadRect{45, 8, 146, 44} : lights);
  // out is a member of a local, so without the move the return would copy the list.
  return std::move(l.out);
}

}  // namespace tidemere
