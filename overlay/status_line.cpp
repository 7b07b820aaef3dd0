/*
 * Chooses one short text from the last kept event and the camera stage, then lays it out as a box
 * with labels. Events pass the filters of record_status_event into the shared StatusLine;
 * layout_status gets its text key from status_text, which also updates the stage timer there. A
 * recent event takes precedence over the stage text. Event times and the context's now are
 * subtracted from each other, so they must share one clock.
 */
#include "overlay/status_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "overlay/ui_keys.h"

namespace tidemere {
namespace {

constexpr int motion = 11;

int event_text(int type) {
  constexpr int texts[12] = {-1, 36, 37, 38, 41, 42, 39, 40, 85, 86, 106, 107};
  return type >= 1 && type <= 11 ? texts[type] : -1;
}

bool carries_confidence(int type) { return type == 2 || type == 3 || (type >= 6 && type <= 10); }

float glyph_width(const GlyphTable& glyphs, int text) {
  return text >= 0 && static_cast<size_t>(text) < glyphs.size() ? glyphs[static_cast<size_t>(text)].width : 0;
}

}  // namespace

void record_status_event(StatusLine& s, bool messages_on, int type, double time, float confidence, float dx,
                         float dy) {
  if (!messages_on) {
    s.last_type = 0;
    return;
  }
  if (type <= 0 || type > motion) return;
  int octant = s.octant;
  if (type == motion) {
    // Eighths of a turn, from -4 to 4. Adding 8 before the remainder keeps the octant in 0..7: dx
    // 0, dy -1 gives -2 and so 6, while -4 and 4 both become 4.
    const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 4 / std::numbers::pi;
    octant = static_cast<int>((std::lround(a) + 8) % 8);
  }
  // A dropped repeat leaves the stored time alone, so a steady stream of one type is shown again
  // once 4 seconds have passed.
  if (type <= 3 && type == s.last_type && time - s.time < 4) return;
  // Types 1 and 2 may not replace an event of type 3 to 10 during the 1.8 seconds it is on show.
  if (s.last_type >= 3 && s.last_type <= 10 && (type == 1 || type == 2) && time - s.time < 1.8) return;
  s.last_type = type;
  s.time = time;
  s.octant = octant;
  s.confidence = carries_confidence(type) && confidence >= 0 && confidence <= 1
                     ? static_cast<int>(std::lround(confidence * 100))
                     : -1;
}

int status_text(StatusLine& s, const StatusContext& c) {
  if (!c.messages_on) return -1;
  // Runs before the event check, so a stage's time also counts while an event hides its text.
  if (c.camera_running && c.camera_stage != s.stage) {
    s.stage = c.camera_stage;
    s.stage_time = c.now;
  }
  if (s.last_type != 0 && c.now - s.time <= (s.last_type == motion ? 0.55 : 1.8)) return event_text(s.last_type);
  const double since = c.now - s.stage_time;
  if (c.camera_running && since >= 0.4 && since <= 2.6) {
    if (!c.gesture_mode) return ui_key::waiting_for_movement;
    return s.stage == 0 ? ui_key::camera_active : s.stage == 1 ? ui_key::person_in_view : ui_key::hand_in_view;
  }
  return -1;
}

OverlayList layout_status(StatusLine& s, const StatusContext& c, const GlyphTable& glyphs) {
  int text = status_text(s, c);
  if (text < 0) return {};
  // Event and stage keys do not overlap, so equality proves an event was chosen. This must be
  // settled before the fallback below changes the key.
  const bool showing_event = s.last_type != 0 && text == event_text(s.last_type);
  const bool is_motion = showing_event && s.last_type == motion;
  if (!has_glyph(glyphs, text)) text = ui_key::fast_wave;
  const float w = static_cast<float>(std::max(c.width, 1));
  const float h = static_cast<float>(std::max(c.height, 1));
  const float k = std::clamp(w / 1280.0f, 0.7f, 1.7f);
  OverlayList out;
  PanelTransform& t = out.transform;
  t.sx = k / w;
  t.sy = k / h;
  float l = std::min(glyph_width(glyphs, text) / 2 + 28, 280.0f) + (is_motion ? 30.0f : 0.0f);
  const bool confidence = showing_event && s.confidence >= 0 && has_glyph(glyphs, ui_key::gesture_confidence);
  if (confidence) l = std::max(l, glyph_width(glyphs, ui_key::gesture_confidence) / 2 + 76);
  const float height = confidence ? 54.0f : 32.0f;
  t.ox = 1 - (l + 12) * t.sx;
  t.oy = 6 * t.sy;
  // Where the box would overlap the bar horizontally, it moves below it.
  if (c.bar_visible && t.ox < c.bar_rect.x + c.bar_rect.width && t.ox + l * t.sx > c.bar_rect.x)
    t.oy = c.bar_rect.y + c.bar_rect.height + 6 * t.sy;
  out.box({0, 0, l, height}, 0x123547, 8, 0.9f);
  out.label(text, is_motion ? (l - 26) / 2 : l / 2, 16, 0xFFFFFF, true, is_motion ? l - 46 : l - 20);
  if (is_motion) out.label(ui_key::arrow_first + s.octant, l - 19, 16, 0xA2E5EF, true, 24);
  if (confidence) {
    out.label(ui_key::gesture_confidence, 12, 38, 0xC5E4EB, false, l - 65);
    const std::string digits = std::to_string(s.confidence);
    float right = l - 12;
    // Places glyphs from the right edge leftwards, hence the percent sign first and the digits
    // reversed: 75 is put as %, 5, 7.
    const auto put = [&](int glyph) {
      const float gw = glyph_width(glyphs, glyph) / 2;
      right -= gw;
      out.label(glyph, right, 38, 0xFFFFFF, false, gw);
    };
    put(ui_key::percent);
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) put(ui_key::digit_0 + (*d - '0'));
  }
  return out;
}

}  // namespace tidemere
